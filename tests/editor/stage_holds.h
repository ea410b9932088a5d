#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "editor/background_jobs.h"

namespace quillon::testing
{
/** Holds the audio analysis or the render of chosen files at their progress reports (through the stage
    progress hook) until released; counts the reports that reached the hook. Releases everything when it goes. */
class HeldStages
{
  public:
    HeldStages()
    {
        setStageProgressHook(
            [this](const char* stage, const std::string& path, float)
            {
                std::unique_lock lock(mutex);
                const std::string key = std::string(stage) + "|" + path;
                ++arrived[key];
                auto [ordinal, isNew] = ordinals.try_emplace(std::this_thread::get_id(), 0);
                if (isNew)
                    ordinal->second = ++jobsSeen[key];
                const int job = ordinal->second;
                changed.notify_all();
                changed.wait(lock, [&] { return held.count(key) == 0 || releasedJobs.count({key, job}) != 0; });
            });
    }
    ~HeldStages()
    {
        {
            const std::lock_guard lock(mutex);
            held.clear();
            changed.notify_all();
        }
        setStageProgressHook({});
    }
    void hold(const std::string& stage, const std::string& path)
    {
        const std::lock_guard lock(mutex);
        held[stage + "|" + path] = true;
    }
    void release(const std::string& stage, const std::string& path)
    {
        const std::lock_guard lock(mutex);
        held.erase(stage + "|" + path);
        changed.notify_all();
    }
    /** Lets the job that reached the hook n-th (1 for the first) for this stage and file go on; the others stay
        held. */
    void releaseJob(const std::string& stage, const std::string& path, int n)
    {
        const std::lock_guard lock(mutex);
        releasedJobs.insert({stage + "|" + path, n});
        changed.notify_all();
    }
    /** Jobs of this stage and file that have reached the hook so far. */
    int jobs(const std::string& stage, const std::string& path)
    {
        const std::lock_guard lock(mutex);
        const auto found = jobsSeen.find(stage + "|" + path);
        return found == jobsSeen.end() ? 0 : found->second;
    }
    int arrivals(const std::string& stage, const std::string& path)
    {
        const std::lock_guard lock(mutex);
        const auto found = arrived.find(stage + "|" + path);
        return found == arrived.end() ? 0 : found->second;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, bool> held;
    std::map<std::string, int> arrived;
    std::map<std::thread::id, int> ordinals;
    std::map<std::string, int> jobsSeen;
    std::set<std::pair<std::string, int>> releasedJobs;
};
} // namespace quillon::testing

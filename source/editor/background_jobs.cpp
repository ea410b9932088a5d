#include "editor/background_jobs.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/background_job_registry.h"

namespace quillon
{
bool launchJobThread(std::function<void()> job, bool backgroundPriority)
{
    BackgroundJobRegistry& registry = BackgroundJobRegistry::processWide();
    registry.jobStarted();
    auto body = [&registry, work = std::move(job)]() mutable {
        try
        {
            work();
        }
        catch (...)
        {
            // The workers report their failures in their records; whatever escapes ends this job only.
        }
        // What the job captured goes first: the registry's count falls only once none of it is left to release.
        work = nullptr;
        registry.jobFinished();
    };
    // A plain detached thread, not the framework's self-deleting one: that one can finish a short job and delete
    // itself while the launching thread still holds its start lock, which the launcher then releases freed.
    try
    {
        std::thread([backgroundPriority, run = std::move(body)]() mutable {
            if (backgroundPriority)
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10); // best effort
            run();
        }).detach();
        return true;
    }
    catch (...)
    {
        // The system refused a thread (or its memory): the job never runs.
        registry.jobFinished();
        return false;
    }
}

namespace
{
std::mutex stageHookMutex;

std::function<void(const char*, const std::string&, float)>& stageHook()
{
    static std::function<void(const char*, const std::string&, float)> hook;
    return hook;
}
} // namespace

void setStageProgressHook(std::function<void(const char* stage, const std::string& path, float fraction)> hook)
{
    const std::lock_guard lock(stageHookMutex);
    stageHook() = std::move(hook);
}

void runStageProgressHook(const char* stage, const std::string& path, float fraction)
{
    std::function<void(const char*, const std::string&, float)> hook;
    {
        const std::lock_guard lock(stageHookMutex);
        hook = stageHook();
    }
    if (hook)
        hook(stage, path, fraction);
}

int progressPercent(double fraction)
{
    if (std::isnan(fraction))
        return -1;
    return static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
}

bool AnalysisProgressThrottle::shouldPost(double fraction)
{
    const int percent = progressPercent(fraction);
    if (percent < 0 || percent == lastPosted)
        return false;
    lastPosted = percent;
    return true;
}

bool RenderProgressThrottle::shouldPost(double fraction)
{
    const int percent = progressPercent(fraction);
    if (percent < lastPosted + 2)
        return false;
    lastPosted = percent;
    return true;
}
} // namespace quillon

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/background_job_registry.h"

namespace quillon
{
/** Runs a job once on a one-shot thread of its own, at normal priority or, in the plug-in, at background
    priority. The job is counted in the process-wide job registry from before its thread starts until it has
    returned and released everything it captured; nothing ever joins or waits for the thread, except the
    unload of the code it runs. An exception that escapes the job ends the job and nothing else. False, and
    nothing runs, when no thread could be started. */
bool launchJobThread(std::function<void()> job, bool backgroundPriority);

/** Hands a result back to the message thread: `handler` (owning the result) runs there once, with the
    component, and only while the component still exists. Called on a job thread; the safe pointer is only
    copied there, never resolved. When the message loop is gone the handler is released without running. */
template <typename ComponentType, typename Handler>
void handBack(const juce::Component::SafePointer<ComponentType>& target, Handler&& handler)
{
    juce::MessageManager::callAsync(
        [target, run = std::forward<Handler>(handler)]() mutable {
            if (ComponentType* component = target.getComponent())
                run(*component);
        });
}

/** For tests only: when set, the audio analysis ("analysis") and the render ("render") call it on their job
    thread at every progress report, with the file's path and the fraction, before anything else, so that a test
    can hold a job back at a known point. */
void setStageProgressHook(std::function<void(const char* stage, const std::string& path, float fraction)> hook);
/** Calls the hook, if any (job thread). */
void runStageProgressHook(const char* stage, const std::string& path, float fraction);

/** Whole percent of a progress fraction, truncated (0..100; a fraction that is not a number gives -1). */
int progressPercent(double fraction);

/** The audio analysis posts a progress only when its whole percent differs from the last one it posted. */
struct AnalysisProgressThrottle
{
    int lastPosted = -1;
    /** True when this fraction is to be posted (then remembered as the last one posted). */
    bool shouldPost(double fraction);
};

/** The render posts a progress only when its whole percent has advanced by at least 2 since the last one
    posted; its starter already posted 0. */
struct RenderProgressThrottle
{
    int lastPosted = 0;
    bool shouldPost(double fraction);
};

/** A job's cancel flag is still clear (a job without a flag is cancelled only with every other) and the jobs
    have not been told to stop because their code is about to go. */
inline bool stillWanted(const std::shared_ptr<std::atomic<bool>>& cancelFlag)
{
    return (cancelFlag == nullptr || !cancelFlag->load()) && !BackgroundJobRegistry::processWide().stopRequested();
}

/** Whether a render result is still the one to apply, in the order of the tests: its cancel flag is clear, it
    was made from the editor's current audio analysis (the same object), and, in the standalone program, with
    the head-related set the playback engine holds now (the same object; none and none count as the same). */
template <typename Analysis, typename HrtfSet>
bool renderResultWanted(const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                        const std::shared_ptr<const Analysis>& jobAnalysis,
                        const std::shared_ptr<const Analysis>& currentAnalysis, bool standalone,
                        const std::shared_ptr<const HrtfSet>& jobSet, const std::shared_ptr<const HrtfSet>& engineSet)
{
    if (!stillWanted(cancelFlag) || jobAnalysis != currentAnalysis)
        return false;
    return !standalone || jobSet == engineSet;
}

/** The open requests of one editor: every file the user opens (and the restore of the processor's file) takes
    a new number, and a result of a file-opening job is applied only while its number is still the newest, so
    that of two files opened in quick succession the one chosen last stays, whichever job ends last.
    Message thread. */
class OpenRequests
{
  public:
    /** A new request; the earlier ones are stale from now on. */
    std::uint64_t next() noexcept { return ++newest; }
    /** The newest request (0 before the first). */
    std::uint64_t current() const noexcept { return newest; }
    bool isNewest(std::uint64_t request) const noexcept { return request == newest; }

  private:
    std::uint64_t newest = 0;
};
} // namespace quillon

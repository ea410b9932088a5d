#include "editor/background_jobs.h"

#include <algorithm>
#include <cmath>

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
    const auto priority = backgroundPriority ? juce::Thread::Priority::background : juce::Thread::Priority::normal;
    if (juce::Thread::launch(priority, std::move(body)))
        return true;
    registry.jobFinished();
    return false;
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

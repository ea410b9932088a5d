#include "engine/background_job_registry.h"

namespace quillon
{
namespace
{
/** Destroyed when the module is unloaded (or the program ends): waits for the jobs of the registry, which
    itself is never destroyed. */
struct ExitWait
{
    BackgroundJobRegistry& registry;
    ~ExitWait()
    {
        registry.requestStop();
        registry.waitUntilIdle(BackgroundJobRegistry::exitWait);
    }
};
} // namespace

BackgroundJobRegistry::~BackgroundJobRegistry()
{
    waitUntilIdle(exitWait);
}

void BackgroundJobRegistry::jobStarted()
{
    const std::lock_guard lock(mutex);
    ++count;
}

void BackgroundJobRegistry::jobFinished()
{
    const std::lock_guard lock(mutex);
    if (count > 0)
        --count;
    // Notified under the lock: a waiter that wakes up and returns may let the registry go (tests own theirs).
    if (count == 0)
        idle.notify_all();
}

std::int32_t BackgroundJobRegistry::running() const
{
    const std::lock_guard lock(mutex);
    return count;
}

bool BackgroundJobRegistry::waitUntilIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    return idle.wait_for(lock, timeout, [this] { return count == 0; });
}

void BackgroundJobRegistry::requestStop() noexcept
{
    stopping.store(true);
}

bool BackgroundJobRegistry::stopRequested() const noexcept
{
    return stopping.load();
}

void BackgroundJobRegistry::clearStopRequest() noexcept
{
    stopping.store(false);
}

BackgroundJobRegistry& BackgroundJobRegistry::processWide()
{
    static BackgroundJobRegistry* const registry = new BackgroundJobRegistry();
    static const ExitWait exitWaiter{*registry};
    return *registry;
}
} // namespace quillon

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quillon
{
/** Counts the background jobs that are running, so that whoever is about to unload the code they run (the last
    processor going, the module's exit) can tell them to stop and then wait for them: a job still running module
    code when a host unloads the plug-in would crash the host. Jobs are never waited for otherwise. Thread-safe. */
class BackgroundJobRegistry
{
  public:
    BackgroundJobRegistry() = default;
    /** Waits, at most `exitWait`, for the jobs still counted. */
    ~BackgroundJobRegistry();

    BackgroundJobRegistry(const BackgroundJobRegistry&) = delete;
    BackgroundJobRegistry& operator=(const BackgroundJobRegistry&) = delete;

    /** The longest wait at unload: a job that hangs longer is left running. */
    static constexpr std::chrono::milliseconds exitWait{10000};

    /** Counts a job before its thread starts (so that a wait that follows cannot miss it). */
    void jobStarted();
    /** The job's last step on its own thread, after everything it held has been released. */
    void jobFinished();
    /** Jobs counted now. */
    std::int32_t running() const;
    /** Returns true once no job is counted, false when the time ran out first. */
    bool waitUntilIdle(std::chrono::milliseconds timeout) const;

    /** The code is about to be unloaded (the last processor goes, the module exits): every job sees it at its
        next step and gives up, so that the wait that follows is short. */
    void requestStop() noexcept;
    bool stopRequested() const noexcept;
    /** A processor came after the last one went (a host adds a plug-in again): jobs may run to their end again. */
    void clearStopRequest() noexcept;

    /** The one registry of the process. It stays alive until the process ends, so that a job that outlives
        the wait still finds it; the module's exit waits for it as its destructor would. */
    static BackgroundJobRegistry& processWide();

  private:
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::int32_t count = 0;
    std::atomic<bool> stopping{false};
};
} // namespace quillon

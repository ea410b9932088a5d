#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon
{
/** A fixed set of worker threads that runs rounds of independent tasks: `start` hands out the tasks of a
    round, the caller may do other work meanwhile, and `finish` joins in until every task has run.

    Each task index runs exactly once per round, on some thread; which thread does not matter to a caller
    whose tasks touch disjoint state. One round at a time; used from one thread. */
class ParallelTasks
{
  public:
    /** Starts `workers` threads (0: the calling thread does all the work in `finish`); throws
        `std::system_error` when the system refuses one (the threads already started are joined first). */
    explicit ParallelTasks(std::size_t workers);
    ~ParallelTasks();

    ParallelTasks(const ParallelTasks&) = delete;
    ParallelTasks& operator=(const ParallelTasks&) = delete;

    /** Starts a round running task(0) .. task(count - 1). The function must stay alive until `finish`. */
    void start(std::size_t count, std::function<void(std::size_t)> task);

    /** Runs tasks of the round on the calling thread until all have finished; rethrows the first exception a
        task threw (the other tasks still ran). */
    void finish();

    /** The worker count to use for this machine: one less than its hardware threads, at least 0. */
    static std::size_t defaultWorkers();

  private:
    /** Drops the tasks not yet started and joins every thread. */
    void stop();
    void workerLoop();
    bool runOne(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(std::size_t)> task_;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

/** A ParallelTasks of that many workers, or of none (the calling thread then does all the work in `finish`)
    when the system refuses a thread: for work that is only faster on several threads, never different. */
std::unique_ptr<ParallelTasks> parallelTasksOrNone(std::size_t workers);
} // namespace quillon

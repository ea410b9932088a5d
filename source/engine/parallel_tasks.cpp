/*
 * Runs indexed tasks on worker threads that sleep until a round begins. start publishes the round
 * under the mutex and wakes them; the workers, and the caller inside finish, then claim indices
 * one by one through runOne. The shared counters change only under that mutex, and a round is over
 * when no index is left to claim and no task is running. Each start needs its finish before the
 * next one.
 */
#include "engine/parallel_tasks.h"

#include <system_error>

namespace quillon
{
ParallelTasks::ParallelTasks(std::size_t workers)
{
    try
    {
        threads_.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { workerLoop(); });
    }
    catch (...)
    {
        // A thread the system refused: the ones started must end, or their destruction ends the program.
        stop();
        throw;
    }
}

ParallelTasks::~ParallelTasks()
{
    stop();
}

void ParallelTasks::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Tasks of an unfinished round are dropped; the running ones end before the threads are joined.
        next_ = count_;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

std::size_t ParallelTasks::defaultWorkers()
{
    const auto hardware = std::thread::hardware_concurrency();
    return hardware > 1 ? hardware - 1 : 0;
}

void ParallelTasks::start(std::size_t count, std::function<void(std::size_t)> task)
{
    {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
        count_ = count;
        next_ = 0;
        error_ = nullptr;
    }
    wake_.notify_all();
}

// Called with the lock held and returns with it held. The lock is open only while the task itself
// runs; the index is claimed before that, so two threads cannot get the same one.
bool ParallelTasks::runOne(std::unique_lock<std::mutex>& lock)
{
    if (next_ >= count_)
        return false;
    const auto index = next_++;
    ++running_;
    lock.unlock();
    std::exception_ptr error;
    try
    {
        task_(index);
    }
    catch (...)
    {
        error = std::current_exception();
    }
    lock.lock();
    if (error && !error_)
        error_ = error;
    if (--running_ == 0 && next_ >= count_)
        done_.notify_all();
    return true;
}

void ParallelTasks::finish()
{
    std::unique_lock lock(mutex_);
    while (runOne(lock))
    {
    }
    done_.wait(lock, [this] { return running_ == 0 && next_ >= count_; });
    // Cleared only after the wait, because running tasks call it without the lock.
    task_ = nullptr;
    if (error_)
    {
        auto error = error_;
        error_ = nullptr;
        std::rethrow_exception(error);
    }
}

void ParallelTasks::workerLoop()
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        // The predicate also catches a round that started before this worker first waited.
        wake_.wait(lock, [this] { return stopping_ || next_ < count_; });
        if (stopping_)
            return;
        while (runOne(lock))
        {
        }
    }
}
std::unique_ptr<ParallelTasks> parallelTasksOrNone(std::size_t workers)
{
    try
    {
        return std::make_unique<ParallelTasks>(workers);
    }
    catch (const std::system_error&)
    {
        return std::make_unique<ParallelTasks>(0);
    }
}
} // namespace quillon

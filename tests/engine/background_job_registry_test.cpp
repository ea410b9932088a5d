// The process-wide count of background jobs that the unload of the program's code waits for: a held job keeps
// the wait going until it returns, the wait gives up at its bound, and a registry going away waits for its jobs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/background_job_registry.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;

TEST(BackgroundJobRegistry, WaitLastsUntilTheHeldJobReturnsAndGivesUpAtItsBound)
{
    BackgroundJobRegistry registry;
    // With no job started the wait succeeds at once, even with a bound of zero.
    EXPECT_TRUE(registry.waitUntilIdle(0ms));

    std::promise<void> release;
    std::atomic<bool> returned{false};
    // The count is raised before the thread exists; raised inside the thread, it could still be 0
    // when the wait begins.
    registry.jobStarted();
    std::thread job([&registry, &returned, held = release.get_future()]() mutable {
        held.wait();
        // The flag is set before the job reports its end, so a wait that ends properly must find
        // it true.
        returned.store(true);
        registry.jobFinished();
    });
    EXPECT_EQ(registry.running(), 1);
    EXPECT_FALSE(registry.waitUntilIdle(50ms)) << "the job is still held";

    // The release comes from a second thread because this one is blocked in the wait. 100 ms is
    // far below the 10 s bound.
    std::thread releaser([&release] {
        std::this_thread::sleep_for(100ms);
        release.set_value();
    });
    EXPECT_TRUE(registry.waitUntilIdle(10s));
    EXPECT_TRUE(returned.load()) << "the wait ended before the job had returned";
    EXPECT_EQ(registry.running(), 0);
    releaser.join();
    job.join();
}

TEST(BackgroundJobRegistry, EveryJobOfManyThreadsIsWaitedFor)
{
    BackgroundJobRegistry registry;
    constexpr int jobs = 16;
    std::atomic<int> returned{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < jobs; ++index)
    {
        registry.jobStarted();
        threads.emplace_back([&registry, &returned, index] {
            // Sleeps of 0, 5, 10 and 15 ms make the jobs end out of order, so the wait must follow
            // the count and not the last job started.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (index % 4)));
            returned.fetch_add(1);
            registry.jobFinished();
        });
    }
    EXPECT_TRUE(registry.waitUntilIdle(10s));
    EXPECT_EQ(returned.load(), jobs);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(BackgroundJobRegistry, RegistryGoingAwayWaitsForItsJob)
{
    auto registry = std::make_unique<BackgroundJobRegistry>();
    std::atomic<bool> returned{false};
    registry->jobStarted();
    // The job captures the registry itself, not the unique_ptr, which is already null while
    // reset() runs the destructor.
    std::thread job([&registry = *registry, &returned] {
        std::this_thread::sleep_for(100ms);
        returned.store(true);
        registry.jobFinished();
    });
    // The destructor has to block until the job has reported its end, or the job would call into a
    // destroyed object.
    registry.reset();
    EXPECT_TRUE(returned.load());
    job.join();
}

TEST(BackgroundJobRegistry, OneRegistryForTheWholeProcess)
{
    BackgroundJobRegistry* fromHere = &BackgroundJobRegistry::processWide();
    BackgroundJobRegistry* fromThere = nullptr;
    // Joining at once makes the pointer written by the other thread safe to read below.
    std::thread([&fromThere] { fromThere = &BackgroundJobRegistry::processWide(); }).join();
    EXPECT_EQ(fromHere, fromThere);
}
} // namespace
} // namespace quillon

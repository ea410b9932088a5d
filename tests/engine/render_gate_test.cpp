// The hand-over between the audio thread's blocks and the message thread's reconfiguration: suspend never
// returns while a block that may have seen rendering enabled is running, however long it runs.

#include "engine/render_gate.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace quillon;
using namespace std::chrono_literals;

TEST(RenderGate, SuspendWaitsForTheBlockInProgressHoweverLongItRuns)
{
    struct Case
    {
        const char* what;
        std::chrono::milliseconds blockLength;
    };
    // Shorter than the 250 ms give-up, and longer: a stalled callback must not share the state either.
    const Case cases[] = {{"a block of 80 ms", 80ms}, {"a block of 600 ms", 600ms}};
    for (const Case& c : cases)
    {
        RenderGate gate;
        gate.enable();
        std::atomic<bool> inside{false};
        std::atomic<bool> ended{false};
        std::thread audio(
            [&]
            {
                const RenderGate::Block block(gate);
                EXPECT_TRUE(block.renderEnabled());
                inside = true;
                std::this_thread::sleep_for(c.blockLength);
                ended = true;
            });
        while (!inside)
            std::this_thread::yield();
        gate.suspend();
        EXPECT_TRUE(ended.load()) << c.what << ": suspend returned while the block ran";
        EXPECT_FALSE(gate.isEnabled());
        audio.join();

        // Blocks after the suspension see it.
        const RenderGate::Block later(gate);
        EXPECT_FALSE(later.renderEnabled()) << c.what;
    }
}

TEST(RenderGate, WithoutBlocksSuspendGivesUpAfter250Milliseconds)
{
    RenderGate gate;
    gate.enable();
    const auto start = std::chrono::steady_clock::now();
    gate.suspend();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(gate.blocksEnded(), 0);
    EXPECT_FALSE(gate.blockRunning());
}

TEST(RenderGate, ARunningDeviceEndsTheWaitAtTheNextBlock)
{
    RenderGate gate;
    gate.enable();
    std::atomic<bool> stop{false};
    std::atomic<int> enabledAfterSuspend{0};
    std::atomic<bool> suspended{false};
    std::thread audio(
        [&]
        {
            while (!stop)
            {
                const RenderGate::Block block(gate);
                if (block.renderEnabled() && suspended)
                    ++enabledAfterSuspend;
                std::this_thread::sleep_for(2ms);
            }
        });
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    gate.suspend();
    suspended = true;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    std::this_thread::sleep_for(20ms);
    stop = true;
    audio.join();
    EXPECT_EQ(enabledAfterSuspend.load(), 0);
    EXPECT_GT(gate.blocksEnded(), 5);
}

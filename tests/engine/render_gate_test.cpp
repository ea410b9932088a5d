// The hand-over between the audio thread's blocks and the message thread's reconfiguration: suspend never
// returns while a block that may have seen rendering enabled is running, however long it runs, and it returns at
// once when none is.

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

TEST(RenderGate, WithNoBlockRunningSuspendReturnsAtOnce)
{
    struct Case
    {
        const char* what;
        bool enabledBefore; ///< rendering switched on before every suspension
        int blocksFirst;    ///< blocks the device ran before it stopped
    };
    // A processor that never played, a stopped device, a device stopped after it ran, a second suspension.
    const Case cases[] = {{"rendering never enabled", false, 0},
                          {"enabled, the device never called", true, 0},
                          {"enabled, the device stopped after 3 blocks", true, 3},
                          {"already suspended", false, 3}};
    constexpr int suspensions = 20;
    for (const Case& c : cases)
    {
        RenderGate gate;
        gate.enable();
        for (int i = 0; i < c.blocksFirst; ++i)
        {
            const RenderGate::Block block(gate);
        }
        gate.suspend();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < suspensions; ++i)
        {
            if (c.enabledBefore)
                gate.enable();
            gate.suspend();
        }
        // A wait of its own per call would add up to seconds here; none at all takes microseconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << c.what;
        EXPECT_FALSE(gate.isEnabled()) << c.what;
        EXPECT_EQ(gate.blocksEnded(), c.blocksFirst) << c.what;
        const RenderGate::Block later(gate);
        EXPECT_FALSE(later.renderEnabled()) << c.what;
    }
}

TEST(RenderGate, NoBlockRendersWhileTheMessageThreadReconfigures)
{
    // A device calling back without pause while the message thread suspends, reconfigures and enables again:
    // a block that may render never overlaps a reconfiguration.
    RenderGate gate;
    gate.enable();
    std::atomic<bool> reconfiguring{false};
    std::atomic<bool> stop{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> rendered{0};
    std::thread audio(
        [&]
        {
            while (!stop)
            {
                const RenderGate::Block block(gate);
                if (!block.renderEnabled())
                    continue;
                ++rendered;
                for (int spin = 0; spin < 200; ++spin)
                    if (reconfiguring.load())
                        ++overlaps;
            }
        });
    for (int cycle = 0; cycle < 2000; ++cycle)
    {
        gate.suspend();
        reconfiguring = true;
        std::this_thread::yield();
        reconfiguring = false;
        gate.enable();
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(rendered.load(), 0);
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

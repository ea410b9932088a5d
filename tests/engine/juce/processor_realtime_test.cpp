// processBlock runs on the audio thread (the device callback, the host's processing thread): it never allocates
// and never takes a lock, in the plug-in (pass-through, play head, publication, reset, metering switched off and
// on) and in the standalone program (the engine playing a file, paused, at its end). The program counts what the
// calling thread allocates and locks while the stream thread reads the file.

#include "engine/processor.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/speaker_layouts.h"
#include "support/heap_counter.h"
#include "support/lock_counter.h"
#include "support/made_processor.h"
#include "support/playback_files.h"

namespace quillon
{
namespace
{
using namespace quillon::testing;

/** Allocations and locks of this thread during the work. */
template <typename Work> std::pair<std::size_t, std::size_t> countsOf(Work&& work)
{
    const std::size_t allocations = threadAllocations();
    const std::size_t locks = threadLocks();
    work();
    return {threadAllocations() - allocations, threadLocks() - locks};
}

struct Head final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds(3.5);
        info.setIsPlaying(true);
        return info;
    }
};
} // namespace

TEST(QuillonAudioProcessorRealtime, PluginBlocksNeitherAllocateNorLock)
{
    const auto processor = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    processor->prepareToPlay(44100.0, 1024);
    Head head;
    processor->setPlayHead(&head);
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    for (int size : {1, 64, 441, 512, 1024})
    {
        buffer.setSize(2, size, false, false, true);
        const auto [allocations, locks] = countsOf(
            [&]
            {
                for (int block = 0; block < 200; ++block)
                {
                    for (int i = 0; i < size; ++i)
                        buffer.setSample(0, i, 0.1f * std::sin(0.05f * static_cast<float>(block * size + i)));
                    processor->meterResetRequested.store(block == 50);
                    processor->meteringEnabled.store(block < 120 || block > 150);
                    processor->processBlock(buffer, midi);
                }
            });
        EXPECT_EQ(allocations, 0u) << "blocks of " << size;
        if (lockCountingAvailable())
            EXPECT_EQ(locks, 0u) << "blocks of " << size;
    }
    EXPECT_EQ(processor->hostTimeSeconds.load(), 3.5);
    processor->setPlayHead(nullptr);
}

TEST(QuillonAudioProcessorRealtime, StandaloneBlocksNeitherAllocateNorLock)
{
    const BedFile file = writeBedFile({"L", "R", "C", "LFE", "Ls", "Rs"}, 48000, 48000.0);
    const auto processor = makeProcessor(juce::AudioProcessor::wrapperType_Standalone);
    constexpr int blockSize = 512;
    processor->prepareToPlay(48000.0, blockSize);
    processor->setPlaybackOutput(outputIndexOf("5.1"));
    std::string error;
    ASSERT_TRUE(processor->loadPlaybackFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
    processor->engine.play();

    juce::AudioBuffer<float> buffer(16, blockSize);
    juce::MidiBuffer midi;
    int blocks = 0;
    const auto [allocations, locks] = countsOf(
        [&]
        {
            // The whole second of the file, its end, then paused blocks and a reset while paused.
            while (blocks < 200)
            {
                // The stream thread keeps ahead (a sleep neither allocates nor locks).
                const auto& engine = processor->engine;
                for (int waited = 0; waited < 5000 && engine.isPlaying() && !engine.isEndOfFile() &&
                                     engine.getBufferedFrames() < std::uint64_t{blockSize};
                     ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                processor->meterResetRequested.store(blocks == 150);
                processor->processBlock(buffer, midi);
                ++blocks;
            }
        });
    EXPECT_FALSE(processor->engine.isPlaying()) << "the file played to its end";
    EXPECT_EQ(allocations, 0u);
    if (lockCountingAvailable())
        EXPECT_EQ(locks, 0u);
}
} // namespace quillon

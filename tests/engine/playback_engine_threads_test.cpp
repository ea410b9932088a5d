// The playback engine's three threads at once: a thread plays the audio thread at block sizes from 1 to 4096
// while the message thread seeks, changes the output, the HRIR set, the headphone profiles, the trims, the
// crossfeed and the stereo version, and the stream thread reads the file. Run under ThreadSanitizer by the test
// command, which then sees every access the hand-overs fail to order.

#include "engine/playback_engine.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/builtin_hrir.h"
#include "engine/stereo_track.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;

// Drives one engine from two test threads while it is being reconfigured and checks what comes
// out. The audio lambda renders blocks without pause and counts samples that are not finite or
// exceed 8 in magnitude, while the test's own thread runs 150 steps of 5 ms, cycling through ten
// kinds of change. The two share the engine and three atomics: the stop flag, the block count and
// the bad sample count. Stop has to be set and the thread joined before the final checks, since
// the lambda works on the test's locals by reference.
TEST(PlaybackEngineThreads, TheAudioThreadPlaysWhileTheMessageThreadReconfigures)
{
    const std::vector<std::string> labels = {"L", "R", "C", "LFE", "Ls", "Rs"};
    const BedFile file = writeBedFile(labels, 3 * 48000, 48000.0,
                                      [](std::uint64_t f, int c) { return 0.2f * std::sin(0.01f * (f + 100 * c)); });
    auto reference = std::make_shared<StereoTrack>();
    reference->left.assign(2 * 48000, 0.1f);
    reference->right.assign(2 * 48000, -0.1f);

    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
    engine.prepare(48000.0, 4096, 0);
    engine.play();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> badSamples{0};
    std::thread audio(
        [&]
        {
            std::mt19937 random(11);
            std::uniform_int_distribution<int> size(1, 4096);
            DeviceBlock block(16, 4096);
            const int fixedSizes[] = {1, 4096, 512, 2};
            while (!stop)
            {
                // Only this thread raises the count, so k is the index of the block about to be
                // rendered. The first four blocks take the fixed sizes 1, 4096, 512 and 2, so the
                // extremes are covered on every run.
                const long k = blocks.load();
                const int frames = k < 4 ? fixedSizes[k] : size(random);
                engine.renderBlock(block.data(), 16, frames);
                // The finiteness test is needed next to the limit because a NaN compares false
                // with 8.
                for (const auto& channel : block.buffers)
                    for (int i = 0; i < frames; ++i)
                        if (!std::isfinite(channel[static_cast<size_t>(i)]) ||
                            std::abs(channel[static_cast<size_t>(i)]) > 8.0f)
                            ++badSamples;
                ++blocks;
                if (!engine.isPlaying())
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    std::mt19937 random(5);
    const int outputCount = static_cast<int>(outputChoices().size());
    for (int step = 0; step < 150; ++step)
    {
        switch (step % 10)
        {
        case 0:
            // The file lasts 3 seconds, so targets up to 3.5 also cover seeks past its end.
            engine.seek(std::uniform_real_distribution<double>(0.0, 3.5)(random));
            break;
        case 1:
            // The audio thread keeps asking for up to 4096 frames, so a block can be longer than
            // the size prepared here.
            engine.prepare(48000.0, std::uniform_int_distribution<int>(1, 4096)(random), step % outputCount);
            break;
        case 2:
            engine.setHrtf(step % 20 == 2 ? builtinHrtfSetKey : "");
            break;
        case 3:
        {
            HeadphoneProfile profile;
            profile.preampDb = -2.0;
            profile.bands.push_back(EqBand{EqBandType::PK, true, 1000.0 + step, 3.0, 1.0});
            engine.setHeadphoneProfiles(profile, profile, step % 20 == 3);
            break;
        }
        case 4:
            engine.setTrims(-0.5f * static_cast<float>(step % 7), -1.0f);
            break;
        case 5:
            // Step 5 installs the two-second reference, step 15 removes it, step 25 installs it
            // again.
            engine.setStereoReference(step % 20 == 5 ? reference : nullptr);
            break;
        case 6:
            engine.listenToReference = !engine.listenToReference;
            // Runs from -1400 frames at step 6 to 12600 at step 146, so both signs of the offset
            // occur.
            engine.referenceOffsetFrames = step * 100 - 2000;
            engine.setCrossfeed(step % 3 != 0, 0.1f * static_cast<float>(step % 11));
            break;
        case 7:
            engine.soloMute.setTrack(step % 6, step % 2 == 0 ? SoloMuteState::soloBit : SoloMuteState::muteBit);
            engine.soloMute.markChanged();
            engine.binauralGainDb = -1.5f - static_cast<float>(step % 4);
            break;
        case 8:
            (void)engine.getMeterSnapshot();
            (void)engine.getPositionSeconds();
            break;
        case 9:
            engine.play();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reopening and preparing while the audio thread still runs.
    ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
    // Blocks of up to 4096 frames go on arriving against this prepared size of 256.
    engine.prepare(48000.0, 256, 1);
    engine.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    audio.join();
    // Without a minimum of blocks, a count of zero bad samples would prove nothing; more than ten
    // also means that the four fixed sizes have run.
    EXPECT_GT(blocks.load(), 10);
    EXPECT_EQ(badSamples.load(), 0);
}

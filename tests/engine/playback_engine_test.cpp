// The playback engine's streaming and transport: the ring and its refills, seeks with and without a running
// device, the end of the file, rate mismatch, pieces of a long block, solo and mute on open, HRIR selection.
// The test thread plays the audio thread; files are written in code with samples that name their frame.

#include "engine/playback_engine.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "engine/builtin_hrir.h"
#include "engine/frame_stream.h"
#include "support/bw64_writer.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;
using namespace std::chrono_literals;

namespace
{
// Passing two labels makes a two-channel file, which is why the checks on the streaming tests read
// device buffers 0 and 1.
const std::vector<std::string> stereoLabels = {"L", "R"};

/** An engine playing a stereo bed file to the Stereo output at 48 kHz, its ring filled. */
struct StereoPlayer
{
    // The engine is given the same rate as the file, so nothing it plays is silenced for a rate
    // mismatch. Construction ends with a full ring and a stopped transport: each test then knows
    // how many frames are waiting and must call play() itself. blockSize is the largest piece the
    // engine renders at once, not a limit on the block a test may ask for.
    explicit StereoPlayer(std::uint64_t frames, int blockSize = 512) : file(writeBedFile(stereoLabels, frames))
    {
        std::string error;
        EXPECT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
        engine.prepare(48000.0, blockSize, outputIndexOf("Stereo"));
        EXPECT_TRUE(waitForFullRing());
    }

    // Polls because the stream thread fills the ring at its own pace. Meant for a play position
    // before the end of the file: with no frame left, the unsigned left - 1 would wrap, the room
    // limit would apply, and an empty ring could never pass it.
    bool waitForFullRing()
    {
        // Full: less room than a stream step, or everything to the end.
        return waitUntil(
            [&]
            {
                const std::uint64_t left = engine.getTotalFrames() - engine.getPlayPosition();
                // At 48 kHz the ring has 96000 slots, so this is 91904. Twenty-two steps (90112
                // frames) do not pass it and twenty-three (94208) do, which is the point where no
                // further whole step fits. A file of 1000 frames is full by the other limit
                // instead: more than 999 buffered.
                const std::uint64_t room = engine.getRingCapacity() - PlaybackEngine::streamStepFrames;
                return engine.getBufferedFrames() > std::min(room, left - 1);
            });
    }

    /** Renders one block and checks that channel 0 holds frames [from, from + count) and then silence. */
    void expectFrames(DeviceBlock& block, std::uint64_t from, int count)
    {
        // The caller must have rendered the block already; this only compares it. The comparison
        // runs over the whole block, so samples after count must be exact zeros. A failed ASSERT
        // leaves this helper, not the test that called it.
        for (int i = 0; i < block.frames(); ++i)
        {
            const float left = i < count ? frameMark(from + static_cast<std::uint64_t>(i), 0) : 0.0f;
            const float right = i < count ? frameMark(from + static_cast<std::uint64_t>(i), 1) : 0.0f;
            ASSERT_EQ(block.buffers[0][static_cast<size_t>(i)], left) << "sample " << i;
            ASSERT_EQ(block.buffers[1][static_cast<size_t>(i)], right) << "sample " << i;
        }
    }

    // Declared before the engine so that it is built first, ready for the constructor to open, and
    // destroyed last, after the engine that reads it.
    BedFile file;
    PlaybackEngine engine;
};

// Demands exact zeros. Blocks checked with it are best filled with another value or with sound
// beforehand, so that a callback that leaves the buffer untouched does not pass for silence.
bool silent(const DeviceBlock& block)
{
    for (const auto& channel : block.buffers)
        for (float x : channel)
            if (x != 0.0f)
                return false;
    return true;
}
} // namespace

TEST(PlaybackEngineFiles, OpeningSetsTheRingAndTheFormat)
{
    struct Case
    {
        const char* what;
        double rate;
        int channels;
        std::uint64_t ringFrames;
    };
    // Two seconds at 48 kHz are 96000 frames, which is not a multiple of the 4096-frame step: the
    // ring size is not rounded to steps. At 100 Hz two seconds would be 200 frames, less than one
    // step, so the ring gets 8192, two steps. At 4 GHz they would be 8e9 frames, so the limit on
    // samples, shared among 8 channels, decides.
    const std::vector<Case> cases = {
        {"48 kHz: two seconds", 48000.0, 2, 96000},
        {"44.1 kHz: two seconds", 44100.0, 1, 88200},
        {"a tiny rate: whole stream steps all the same", 100.0, 1, 8192},
        {"a rate of 4 GHz: the ring stays bounded", 4.0e9, 8, PlaybackEngine::maximumRingSamples / 8},
    };
    for (const Case& c : cases)
    {
        // The labels may repeat here because the checks depend on how many there are, not on what
        // they say.
        std::vector<std::string> labels(static_cast<size_t>(c.channels), "L");
        const BedFile file = writeBedFile(labels, 100, c.rate);
        PlaybackEngine engine;
        std::string error;
        ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << c.what << ": " << error;
        EXPECT_EQ(engine.getRingCapacity(), c.ringFrames) << c.what;
        EXPECT_EQ(engine.getChannelCount(), c.channels) << c.what;
        EXPECT_EQ(engine.getFileRate(), c.rate) << c.what;
        EXPECT_EQ(engine.getTotalFrames(), 100u) << c.what;
        EXPECT_FALSE(engine.isRenderEnabled()) << c.what << ": rendering waits for prepare";
        EXPECT_FALSE(engine.isPlaying()) << c.what;
    }
}

TEST(PlaybackEngineFiles, FilesThatDoNotPlayAreRefusedWithTheirReason)
{
    const std::string frames = encodeFrames(std::vector<float>(64, 0.25f), SampleCoding::float32);
    // Builds a wave file from a format and the shared sample data, so that the refused files
    // differ in their format fields alone.
    const auto wave = [&](FormatFields format) {
        return writeTemporaryWave(
            WaveFileBuilder(WaveForm::riff).chunk("fmt ", fmtPayload(format)).chunk("data", frames));
    };
    FormatFields noRate = formatFor(SampleCoding::float32, 1);
    noRate.sampleRate = 0;
    FormatFields manyChannels = formatFor(SampleCoding::float32, 1025);
    const TemporaryFile missing(".wav");
    const TemporaryFile notWave = TemporaryFile::withBytes("this is not a wave file");
    const TemporaryFile withoutRate = wave(noRate);
    const TemporaryFile tooManyChannels = wave(manyChannels);
    struct Case
    {
        const char* what;
        std::string path;
        const char* error;
    };
    // A null error means that the wording is left open: the case then asks only for some reason,
    // while the others compare the exact text.
    const std::vector<Case> cases = {
        {"no such file", missing.utf8(), "cannot open file"},
        {"not a wave file", notWave.utf8(), nullptr},
        {"no sample rate", withoutRate.utf8(), "cannot open audio"},
        {"more channels than the engine plays", tooManyChannels.utf8(), "cannot open audio"},
    };
    const BedFile good = writeBedFile(stereoLabels, 1000);
    for (const Case& c : cases)
    {
        PlaybackEngine engine;
        std::string error;
        // A good file is opened first so that the refusal has something to close. Without it, the
        // checks below would pass on an engine that had never held a file.
        ASSERT_TRUE(engine.openFile(good.file.utf8(), good.analysis, nullptr, error));
        engine.soloMute.setTrack(0, SoloMuteState::muteBit);
        EXPECT_FALSE(engine.openFile(c.path, good.analysis, nullptr, error)) << c.what;
        if (c.error != nullptr)
        {
            EXPECT_EQ(error, c.error) << c.what;
        }
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(engine.isFileLoaded()) << c.what << ": the previous file is closed";
        EXPECT_FALSE(engine.play()) << c.what;
        // Preparing normally enables rendering; with no file loaded it must not.
        engine.prepare(48000.0, 512, 0);
        EXPECT_FALSE(engine.isRenderEnabled()) << c.what;
        DeviceBlock block(2, 64, 0.5f);
        // The false result tells the device code that nothing was rendered. A loaded file that is
        // merely paused or at the wrong rate gives true and silence instead.
        EXPECT_FALSE(engine.renderBlock(block.data(), 2, 64)) << c.what;
    }
}

TEST(PlaybackEngineFiles, PlayableFramesAreCutByTheBlockAlignment)
{
    struct Case
    {
        const char* what;
        std::uint64_t declared, fileSize, dataOffset;
        std::uint32_t blockAlignment;
        std::uint64_t frames;
    };
    // The result is the smaller of the declared count and the whole frames between the data offset
    // and the end of the file. 803 bytes at 8 a frame give 100 with 3 left over, 405 give 50, and
    // 59 at 6 a frame give 9. An alignment of 0 must not be divided by, and an offset of 44 in a
    // file of 40 bytes must not wrap the unsigned subtraction.
    const std::vector<Case> cases = {
        {"the file holds what it declares", 100, 44 + 800, 44, 8, 100},
        {"a cut file: the whole frames it holds", 100, 44 + 803, 44, 8, 100},
        {"a cut file: fewer frames", 100, 44 + 405, 44, 8, 50},
        {"block alignment 0: nothing", 100, 10000, 44, 0, 0},
        {"data starting past the end", 100, 40, 44, 8, 0},
        {"24-bit stereo: 6 bytes a frame", 10, 44 + 59, 44, 6, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playableFrameCount(c.declared, c.fileSize, c.dataOffset, c.blockAlignment), c.frames) << c.what;
}

TEST(PlaybackEngineFiles, OpeningClearsEverySoloAndMute)
{
    const BedFile file = writeBedFile(stereoLabels, 1000);
    PlaybackEngine engine;
    // Track 3 and speaker 31 lie beyond the two channels of the file, so clearing only the flags
    // the new file uses would not be enough.
    engine.soloMute.setTrack(3, SoloMuteState::soloBit);
    engine.soloMute.setSpeaker(31, SoloMuteState::muteBit);
    engine.soloMute.markChanged();
    // Read after markChanged, so that the increase checked at the end can come only from openFile.
    const auto counter = engine.soloMute.changeCounter.load();
    std::string error;
    ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error));
    for (const auto& flag : engine.soloMute.trackFlags)
        EXPECT_EQ(flag.load(), 0);
    for (const auto& flag : engine.soloMute.speakerFlags)
        EXPECT_EQ(flag.load(), 0);
    EXPECT_GT(engine.soloMute.changeCounter.load(), counter) << "the renderer reads the cleared flags";
}

TEST(PlaybackEngineStreaming, TheRingKeepsTwoSecondsAheadAndRefillsInWholeSteps)
{
    // Three seconds are 144000 frames, more than the ring holds, so the end of the file cannot be
    // what stops the filling.
    StereoPlayer player(3 * 48000);
    PlaybackEngine& engine = player.engine;
    // Paused, the ring fills in steps of 4096 frames while a whole step fits: 23 steps of the 96000 slots.
    EXPECT_EQ(engine.getBufferedFrames(), 23u * 4096u);
    // The false result says that the transport was not playing before the call.
    ASSERT_FALSE(engine.play());

    // Taking frames up to 4095 free slots: no refill.
    const int belowStep = 4095 - (96000 - 23 * 4096);
    DeviceBlock block(2, belowStep);
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, belowStep));
    player.expectFrames(block, 0, belowStep);
    // Gives the stream thread time to refill too early; without the pause, the check could run
    // before a wrong refill showed.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(engine.getBufferedFrames(), 96000u - 4095u);
    // One more frame makes room for a whole step, which fills the ring to exactly two seconds ahead.
    DeviceBlock one(2, 1);
    // 91905 frames are buffered before this call and 91904 after it; adding a step of 4096 gives
    // exactly 96000.
    ASSERT_TRUE(engine.renderBlock(one.data(), 2, 1));
    EXPECT_TRUE(waitUntil([&] { return engine.getBufferedFrames() == 96000u; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(engine.getBufferedFrames(), 96000u) << "never more than the ring";
    EXPECT_EQ(engine.getPlayPosition(), static_cast<std::uint64_t>(belowStep + 1));
    EXPECT_NEAR(engine.getPositionSeconds(), (belowStep + 1) / 48000.0, 1e-12);
    EXPECT_EQ(engine.getUnderrunCount(), 0u);
}

TEST(PlaybackEngineStreaming, ABlockLongerThanThePieceSizeIsRenderedInPieces)
{
    StereoPlayer player(20000, 256);
    ASSERT_EQ(player.engine.getMaxBlockSize(), 256);
    player.engine.play();
    // With pieces of at most 256 frames, 1000 frames take three full pieces and one of 232. The
    // frame marks would show a piece that was repeated, skipped or written at the wrong offset.
    DeviceBlock block(2, 1000);
    ASSERT_TRUE(player.engine.renderBlock(block.data(), 2, 1000));
    player.expectFrames(block, 0, 1000);
    EXPECT_EQ(player.engine.getPlayPosition(), 1000u);
}

TEST(PlaybackEngineStreaming, TheEndOfTheFileMidBlockPlaysWhatIsLeftAndStops)
{
    StereoPlayer player(2500);
    player.engine.play();
    DeviceBlock first(2, 2000);
    ASSERT_TRUE(player.engine.renderBlock(first.data(), 2, 2000));
    player.expectFrames(first, 0, 2000);
    // True although 500 frames have yet to be played: the flag speaks of the stream thread having
    // read everything, not of the transport having finished.
    ASSERT_TRUE(player.engine.isEndOfFile());

    // The fill value proves that the engine writes the silence after frame 2500 itself and does
    // not leave old data in the device buffer.
    DeviceBlock last(2, 2000, 0.75f);
    ASSERT_TRUE(player.engine.renderBlock(last.data(), 2, 2000));
    player.expectFrames(last, 2000, 500);
    EXPECT_FALSE(player.engine.isPlaying()) << "the end of the file stops the transport";
    EXPECT_EQ(player.engine.getUnderrunCount(), 0u) << "the end is not an underrun";

    // play() at the end starts again from 0.
    EXPECT_FALSE(player.engine.play());
    DeviceBlock again(2, 64);
    EXPECT_TRUE(waitUntil(
        [&]
        {
            // A callback of zero frames lets the pending seek be answered without taking anything
            // from the ring. The count can therefore settle at the full 2500 even though the
            // transport is already playing.
            player.engine.renderBlock(again.data(), 2, 0);
            return !player.engine.isSeekPending() && player.engine.getBufferedFrames() == 2500u;
        }));
    ASSERT_TRUE(player.engine.renderBlock(again.data(), 2, 64));
    player.expectFrames(again, 0, 64);
}

TEST(PlaybackEngineStreaming, OutputsPastTheRenderedOnesAndPastTheLayoutAreSilent)
{
    StereoPlayer player(5000);
    player.engine.play();
    // Seventy outputs against the two of the Stereo layout: outputs 2 to 69 start at 0.5 and must
    // each be cleared.
    DeviceBlock block(70, 300, 0.5f);
    ASSERT_TRUE(player.engine.renderBlock(block.data(), 70, 300));
    player.expectFrames(block, 0, 300);
    for (int c = 2; c < 70; ++c)
        for (float x : block.buffers[static_cast<size_t>(c)])
            ASSERT_EQ(x, 0.0f) << "output " << c;
}

TEST(PlaybackEngineTransport, ADeviceAtAnotherRateGetsSilenceAndTheTransportStaysStopped)
{
    const BedFile file = writeBedFile(stereoLabels, 10000);
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error));
    engine.prepare(44100.0, 512, outputIndexOf("Stereo"));
    EXPECT_TRUE(engine.isRateMismatched());
    EXPECT_TRUE(engine.play()) << "play() answers true and does nothing";
    EXPECT_FALSE(engine.isPlaying());
    DeviceBlock block(2, 512, 0.5f);
    // True here means that the block was dealt with, by silence, as opposed to the false given
    // when no file is loaded.
    EXPECT_TRUE(engine.renderBlock(block.data(), 2, 512));
    EXPECT_TRUE(silent(block));

    // Within 0.5 Hz the rates match.
    engine.prepare(48000.4, 512, outputIndexOf("Stereo"));
    EXPECT_FALSE(engine.isRateMismatched());
}

TEST(PlaybackEngineTransport, OpeningAndPreparingWithTheDeviceStoppedCostsNoWait)
{
    // The standalone program without a running device: every file opened is opened, prepared and given its
    // stereo reference on the message thread, and nothing there waits for a callback that never comes.
    const BedFile file = writeBedFile(stereoLabels, 1000);
    PlaybackEngine engine;
    std::string error;
    constexpr int files = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < files; ++round)
    {
        ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
        engine.prepare(48000.0, 512, 1);
        engine.setStereoReference(nullptr);
        EXPECT_TRUE(engine.isRenderEnabled()) << "file " << round;
    }
    // Ten rounds of three calls make thirty calls, so the limit allows about 83 ms for each on
    // average. A wait of 100 ms in every call would add up to 3000 ms and fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << "three calls per file, each without a wait";

    // The device that starts afterwards renders at once.
    DeviceBlock block(2, 512, 0.5f);
    EXPECT_TRUE(engine.renderBlock(block.data(), 2, 512));
}

TEST(PlaybackEngineTransport, SeeksWithAndWithoutARunningDevice)
{
    struct Case
    {
        const char* what;
        bool deviceRunning;
        double seconds;
        std::uint64_t frame;
    };
    // At 48 kHz, 1.5 s is frame 72000. Negative times and NaN both go to frame 0, and 0.5 s plus
    // 0.4 of a frame is 24000.4, which is cut to 24000.
    const std::vector<Case> cases = {
        {"device running", true, 1.5, 72000},
        {"device stopped: carried out after 60 ms without callbacks", false, 1.5, 72000},
        {"a time before the start", true, -3.0, 0},
        {"not a number", true, std::nan(""), 0},
        {"a fraction of a frame is cut", false, 0.5 + 0.4 / 48000.0, 24000},
    };
    for (const Case& c : cases)
    {
        StereoPlayer player(4 * 48000);
        PlaybackEngine& engine = player.engine;
        engine.play();
        DeviceBlock block(2, 256, 0.5f);
        // Moves the play position to 256 first, so that a seek to 0 has something to change.
        ASSERT_TRUE(engine.renderBlock(block.data(), 2, 256));

        engine.seek(c.seconds);
        // The position reports the target at once, while the seek is still pending, so a display
        // does not jump back to the old place.
        EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), static_cast<double>(c.frame) / 48000.0) << c.what;
        // The stopped case makes no callback until the seek is done, since a callback would answer
        // the seek and hide the path that does without one.
        if (c.deviceRunning)
        {
            ASSERT_TRUE(engine.renderBlock(block.data(), 2, 256));
            EXPECT_TRUE(silent(block)) << c.what << ": a pending seek silences the output";
        }
        EXPECT_TRUE(waitUntil([&] { return !engine.isSeekPending(); })) << c.what;
        EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), static_cast<double>(c.frame) / 48000.0) << c.what;
        EXPECT_TRUE(waitUntil([&] { return engine.getBufferedFrames() >= 20000; })) << c.what;
        // play() is not called again: the transport keeps running across the seek and the first
        // sounding frame is the target.
        ASSERT_TRUE(engine.renderBlock(block.data(), 2, 256));
        player.expectFrames(block, c.frame, 256);
        EXPECT_EQ(engine.getPlayPosition(), c.frame + 256) << c.what;
    }
}

TEST(PlaybackEngineTransport, ASeekPastTheEndEndsTheFileAtOnceAndPlayRewinds)
{
    StereoPlayer player(10000);
    PlaybackEngine& engine = player.engine;
    // 100 s would be frame 4800000; the file ends at 10000.
    engine.seek(100.0);
    EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), 10000.0 / 48000.0) << "clamped to the file";
    ASSERT_TRUE(waitUntil([&] { return !engine.isSeekPending(); }));
    EXPECT_TRUE(engine.isEndOfFile());
    EXPECT_EQ(engine.getBufferedFrames(), 0u);

    // False because the transport was stopped, but the call also issues a seek to 0, which the
    // waiting below lets finish before the ring is checked.
    EXPECT_FALSE(engine.play());
    EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return !engine.isSeekPending() && engine.getBufferedFrames() == 10000u; }));
    DeviceBlock block(2, 128);
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 128));
    player.expectFrames(block, 0, 128);
}

TEST(PlaybackEngineTransport, StopRewindsAndPauseKeepsThePlace)
{
    StereoPlayer player(20000);
    PlaybackEngine& engine = player.engine;
    EXPECT_FALSE(engine.play());
    EXPECT_TRUE(engine.play()) << "play() answers whether it was playing";
    DeviceBlock block(2, 500);
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 500));
    EXPECT_TRUE(engine.pause());
    EXPECT_FALSE(engine.pause());
    // A paused callback still returns true and writes silence, but takes no frames, so the
    // position stays at 500 and playback resumes there.
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 500));
    EXPECT_TRUE(silent(block)) << "paused";
    EXPECT_EQ(engine.getPlayPosition(), 500u);
    engine.play();
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 500));
    player.expectFrames(block, 500, 500);

    engine.stop();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), 0.0);
    ASSERT_TRUE(waitUntil(
        [&]
        {
            // Stands in for a running device, which answers the rewind. The transport is stopped,
            // so the one frame asked for is not taken from the ring and the count can reach all
            // 20000.
            engine.renderBlock(block.data(), 2, 1);
            return !engine.isSeekPending() && engine.getBufferedFrames() == 20000u;
        }));
    engine.play();
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 500));
    player.expectFrames(block, 0, 500);
}

TEST(PlaybackEngineHrtf, ASelectionThatFailsFallsBackToTheModel)
{
    const std::string missing = "/nonexistent/folder/set.sofa";
    {
        PlaybackEngine engine;
        // With no file open there is no rate to build a set for, so the load serves only to find
        // out whether the selection works. A failure is returned as text and the selection is not
        // kept.
        const std::string error = engine.setHrtf(missing);
        EXPECT_FALSE(error.empty()) << "without a file the selection is test-loaded";
        EXPECT_EQ(engine.getHrtfSelection(), "");
        EXPECT_EQ(engine.getHrtfSet(), nullptr);
        EXPECT_EQ(engine.setHrtf(builtinHrtfSetKey), "");
        EXPECT_EQ(engine.getHrtfSelection(), builtinHrtfSetKey);
        EXPECT_EQ(engine.getHrtfSet(), nullptr) << "the test set is not kept";
    }
    StereoPlayer player(1000);
    PlaybackEngine& engine = player.engine;
    // The same failure with a file loaded must leave the engine able to render, which the check of
    // isRenderEnabled confirms.
    EXPECT_FALSE(engine.setHrtf(missing).empty());
    EXPECT_EQ(engine.getHrtfSelection(), "");
    EXPECT_EQ(engine.getHrtfSet(), nullptr) << "the model plays";
    EXPECT_TRUE(engine.isRenderEnabled());

    EXPECT_EQ(engine.setHrtf(builtinHrtfSetKey), "");
    const auto set = engine.getHrtfSet();
    // Stops the test here on a null set, because the next lines dereference it.
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->builtIn);
    EXPECT_DOUBLE_EQ(set->sampleRate, 48000.0);
    // Changes the block size and the output but not the rate. Comparing the pointers shows that
    // the set was kept, not rebuilt with equal contents.
    engine.prepare(48000.0, 256, 0);
    EXPECT_EQ(engine.getHrtfSet(), set) << "a set built for the file's rate is kept over a prepare";

    EXPECT_EQ(engine.setHrtf(""), "");
    EXPECT_EQ(engine.getHrtfSet(), nullptr);
}

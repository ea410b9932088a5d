// The playback engine's output stage: the A/B crossfade against the stereo version, the reference's offset,
// the trims, the crossfeed on headphones and the meters of A and B.

#include "engine/playback_engine.h"

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/loudness_meter.h"
#include "engine/stereo_track.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;

namespace
{
// Renders known signals through a real engine and compares single output samples with values
// worked out by hand. A is the file being played, B the stereo version installed in memory, and
// each test makes them differ so that a sample tells which one is heard, at what gain and from
// which frame. AbPlayer opens the file, prepares at 48 kHz, waits for buffered audio and starts
// playback; its render then advances the play position block by block. Settings go straight to the
// engine between renders, so their order relative to render decides at which sample a change
// begins.
constexpr float levelA = 0.5f;

/** A stereo version whose left sample is its frame's mark, its right the negative mark. */
std::shared_ptr<const StereoTrack> markedReference(std::uint64_t frames)
{
    auto track = std::make_shared<StereoTrack>();
    track->name = "stereo.wav";
    track->sampleRate = track->fileSampleRate = 48000.0;
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        // The mark depends on the frame number, so comparing a sample for equality shows which
        // reference frame was heard.
        track->left.push_back(frameMark(f, 0));
        track->right.push_back(frameMark(f, 1));
    }
    return track;
}

/** An engine playing a file of constant level A on L and R (or silence) to an output. */
struct AbPlayer
{
    // Wraps the level in a function that ignores frame and channel, then leaves all the work to
    // the other constructor.
    AbPlayer(const std::string& output, float level = levelA)
        : AbPlayer(output, [level](std::uint64_t, int) { return level; })
    {
    }

    AbPlayer(const std::string& output, const std::function<float(std::uint64_t, int)>& sample)
        : file(writeBedFile({"L", "R"}, 4 * 48000, 48000.0, sample))
    {
        std::string error;
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so a
        // failed open is only recorded here.
        EXPECT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
        // Tests below render up to 20000 frames in one call, far more than the 512 prepared here,
        // and still expect every sample to be right.
        engine.prepare(48000.0, 512, outputIndexOf(output));
        // Playback starts only with more than 90000 frames in the ring, so the first blocks do not
        // depend on how fast the stream thread reads.
        EXPECT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 90000; }));
        engine.play();
    }

    /** The next n frames of outputs 0 and 1 (once the ring holds them). */
    DeviceBlock render(int n)
    {
        // Near the end of the file the ring can never hold n more frames, so the wait asks for no
        // more than what is left: with 100 frames to go, a render of 512 waits for 100.
        const std::uint64_t left = engine.getTotalFrames() - engine.getPlayPosition();
        EXPECT_TRUE(waitUntil([&] { return engine.getBufferedFrames() >= std::min<std::uint64_t>(n, left); }));
        DeviceBlock block(2, n);
        EXPECT_TRUE(engine.renderBlock(block.data(), 2, n));
        return block;
    }

    // Declared before the engine, so the file is written before the engine exists and is destroyed
    // after it.
    BedFile file;
    PlaybackEngine engine;
};
} // namespace

TEST(PlaybackOutputStage, SwitchingRampsOver20MillisecondsBothWays)
{
    AbPlayer player("Stereo");
    PlaybackEngine& engine = player.engine;
    auto reference = std::make_shared<StereoTrack>();
    reference->left.assign(4 * 48000, 0.25f);
    reference->right.assign(4 * 48000, 0.25f);
    engine.setStereoReference(reference);

    DeviceBlock a = player.render(100);
    EXPECT_EQ(a.buffers[0][99], levelA) << "A alone before the switch";

    engine.listenToReference = true;
    DeviceBlock toB = player.render(1000);
    // 20 ms at 48 kHz are 960 samples. Sample i has already taken i + 1 steps: sample 0 is at
    // 1/960, sample 479 exactly halfway at 0.375, sample 958 one step short of B.
    const float step = 1.0f / 960.0f;
    for (int i : {0, 1, 479, 958})
    {
        const float mix = step * static_cast<float>(i + 1);
        EXPECT_NEAR(toB.buffers[0][static_cast<size_t>(i)], (1.0f - mix) * levelA + mix * 0.25f, 1e-5f) << i;
    }
    EXPECT_NEAR(toB.buffers[0][959], 0.25f, 1e-5f) << "all B after 960 samples at 48 kHz";
    // Past the ramp the comparison is exact: B must come through unmixed, with no remainder of A
    // or rounding from the ramp.
    EXPECT_EQ(toB.buffers[0][961], 0.25f);
    EXPECT_EQ(toB.buffers[1][999], 0.25f);

    engine.listenToReference = false;
    DeviceBlock toA = player.render(1000);
    // The way back mirrors the first ramp, with the same 0.375 at its middle.
    EXPECT_NEAR(toA.buffers[0][479], 0.5f * levelA + 0.5f * 0.25f, 1e-4f);
    EXPECT_NEAR(toA.buffers[0][959], levelA, 1e-5f);
    EXPECT_EQ(toA.buffers[0][961], levelA);
    EXPECT_EQ(toA.buffers[0][999], levelA);
}

TEST(PlaybackOutputStage, AReferenceInstalledWhileListeningToBStartsOnBAndRemovingItGoesBackToA)
{
    AbPlayer player("Stereo", 0.0f);
    PlaybackEngine& engine = player.engine;
    // Set before the reference is there, so that no switch happens while B is audible. The file is
    // silent, so a ramp from A would show as marks scaled down.
    engine.listenToReference = true;
    engine.setStereoReference(markedReference(4 * 48000));
    DeviceBlock b = player.render(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(b.buffers[0][static_cast<size_t>(i)], frameMark(static_cast<std::uint64_t>(i), 0)) << "no ramp";

    engine.setStereoReference(nullptr);
    EXPECT_FALSE(engine.listenToReference.load()) << "removing the reference switches to A";
    // Nothing is rendered between the removal and this installation. If the switch had stayed on
    // B, sample 63 below would carry a mark instead of A's silence.
    engine.setStereoReference(markedReference(4 * 48000));
    DeviceBlock next = player.render(64);
    EXPECT_EQ(next.buffers[0][63], 0.0f) << "the next reference starts on A";
}

TEST(PlaybackOutputStage, TheOffsetAlignsTheReference)
{
    struct Case
    {
        const char* what;
        std::int64_t offset;
        std::int64_t firstReferenceFrame; ///< Heard at play position 0; negative: silence until it is 0.
    };
    const std::vector<Case> cases = {
        {"no offset", 0, 0},
        {"one second later", 48000, 48000},
        {"one second earlier: silent for the first second", -48000, -48000},
    };
    for (const Case& c : cases)
    {
        AbPlayer player("Stereo", 0.0f);
        PlaybackEngine& engine = player.engine;
        engine.listenToReference = true;
        engine.referenceOffsetFrames = c.offset;
        // Three seconds are 144000 frames. With an offset of 48000, the two seconds played below
        // use up exactly the frames 48000 to 143999.
        engine.setStereoReference(markedReference(3 * 48000));
        for (std::int64_t frame = 0; frame < 2 * 48000; frame += 4000)
        {
            DeviceBlock block = player.render(4000);
            for (int i = 0; i < 4000; i += 37)
            {
                // The reference frame is the play position plus the offset. At -48000, position
                // 47999 gives -1 and is silent, and position 48000 plays reference frame 0.
                const std::int64_t r = c.firstReferenceFrame + frame + i;
                const float expected = r >= 0 ? frameMark(static_cast<std::uint64_t>(r), 0) : 0.0f;
                ASSERT_EQ(block.buffers[0][static_cast<size_t>(i)], expected) << c.what << " at " << frame + i;
            }
        }
        // Past the end of the reference B is silence.
        if (c.offset > 0)
        {
            // The play position is now 96000, so with the offset this block begins at reference
            // frame 144000, one past the last.
            DeviceBlock past = player.render(4000);
            EXPECT_EQ(past.buffers[0][3999], 0.0f) << c.what;
        }
    }
}

TEST(PlaybackOutputStage, TrimsAreAtMostZeroDecibels)
{
    struct Case
    {
        const char* what;
        float trimA, trimB;
        float gainA, gainB;
    };
    // The gains are 10^(dB / 20): -6 dB gives 0.501187 and -20 dB gives 0.1. The last case gives A
    // and B different trims, so mixing them up would show.
    const std::vector<Case> cases = {
        {"none", 0.0f, 0.0f, 1.0f, 1.0f},
        {"+3 dB is kept at 0 dB", 3.0f, 3.0f, 1.0f, 1.0f},
        {"-6 dB", -6.0f, -6.0f, 0.501187f, 0.501187f},
        {"not a number is 0 dB", std::nanf(""), -20.0f, 1.0f, 0.1f},
    };
    for (const Case& c : cases)
    {
        AbPlayer player("Stereo");
        PlaybackEngine& engine = player.engine;
        auto reference = std::make_shared<StereoTrack>();
        reference->left.assign(48000, 0.25f);
        reference->right.assign(48000, 0.25f);
        engine.setStereoReference(reference);
        engine.setTrims(c.trimA, c.trimB);
        // The last of 1000 samples lies beyond a 960 sample ramp, so it shows the settled gain
        // even if the trim fades in.
        EXPECT_NEAR(player.render(1000).buffers[0][999], levelA * c.gainA, 1e-5f) << c.what;
        engine.listenToReference = true;
        // The switch to B needs its own 960 samples, which 2000 leave well behind.
        EXPECT_NEAR(player.render(2000).buffers[1][1999], 0.25f * c.gainB, 1e-5f) << c.what;
    }
}

TEST(PlaybackOutputStage, TrimAndOffsetChangesWhileListeningRampOver20Milliseconds)
{
    // Level match on or off and the trim and offset nudges arrive while the user listens: each reaches the
    // output over the A/B ramp (960 samples at 48 kHz), never as a step.
    struct Case
    {
        const char* what;
        bool listenToB;
        float trimA, trimB;         ///< Set before listening.
        float newTrimA, newTrimB;   ///< Set while listening.
        std::int64_t newOffset;     ///< Frames; 0 keeps the alignment.
    };
    const std::vector<Case> cases = {
        {"level match lowers A", false, 0.0f, 0.0f, -6.0f, 0.0f, 0},
        {"level match off raises A again", false, -6.0f, 0.0f, 0.0f, 0.0f, 0},
        {"a trim nudge on B", true, 0.0f, -3.0f, 0.0f, -12.0f, 0},
        {"an offset nudge of 480 frames", true, 0.0f, 0.0f, 0.0f, 0.0f, 480},
        {"an offset nudge back", true, 0.0f, 0.0f, 0.0f, 0.0f, -480},
    };
    constexpr int ramp = 960;
    for (const Case& c : cases)
    {
        // A: a constant level; B: a slow ramp, so that two alignments of it differ by a known amount.
        AbPlayer player("Stereo");
        PlaybackEngine& engine = player.engine;
        auto reference = std::make_shared<StereoTrack>();
        for (int f = 0; f < 4 * 48000; ++f)
        {
            // One frame is worth 0.000001, so moving the alignment by 480 frames changes the level
            // by 0.00048, small but well above the tolerances below.
            reference->left.push_back(0.1f + 1e-6f * static_cast<float>(f));
            reference->right.push_back(0.1f + 1e-6f * static_cast<float>(f));
        }
        // A base of 1000 keeps the reference index positive when the last case moves the offset
        // back to 520.
        engine.referenceOffsetFrames = 1000;
        engine.setStereoReference(reference);
        engine.setTrims(c.trimA, c.trimB);
        engine.listenToReference = c.listenToB;
        // Lets the switch to B and the first trims finish their ramps, so that only the changes
        // made below are measured.
        player.render(4000);
        const std::uint64_t start = engine.getPlayPosition();

        engine.setTrims(c.newTrimA, c.newTrimB);
        engine.referenceOffsetFrames = 1000 + c.newOffset;
        const DeviceBlock block = player.render(2000);

        // The settled output at a play position for a given offset and trim: the trimmed reference
        // frame when B is heard, the trimmed constant when A is.
        const auto expected = [&](std::int64_t offset, float trimDb, std::uint64_t frame)
        {
            const float gain = std::pow(10.0f, trimDb / 20.0f);
            return c.listenToB ? gain * reference->left[static_cast<size_t>(static_cast<std::int64_t>(frame) + offset)]
                               : gain * levelA;
        };
        // The two ends are taken at the play positions where the ramp begins and ends, so for B
        // the difference includes the reference's own rise over those 960 frames.
        const float before = expected(1000, c.listenToB ? c.trimB : c.trimA, start);
        const float after = expected(1000 + c.newOffset, c.listenToB ? c.newTrimB : c.newTrimA, start + ramp);
        // An even ramp spreads the change over 960 samples; 5 percent and a small constant allow
        // for curvature and rounding. Lowering A by 6 dB moves it by about 0.249, so about 0.00026
        // per sample, and a change made at once would exceed the limit many times over.
        const float largestStep = std::fabs(after - before) / ramp * 1.05f + 2e-6f;
        // Starting from the value before the change means that a jump on the very first sample is
        // caught too.
        float previous = before;
        for (int i = 0; i < 2000; ++i)
        {
            const float sample = block.buffers[0][static_cast<size_t>(i)];
            if (std::fabs(sample - previous) > largestStep)
            {
                ADD_FAILURE() << c.what << ": a step of " << sample - previous << " at sample " << i;
                // One report per case is enough; a bad ramp could otherwise fail on hundreds of
                // samples.
                break;
            }
            previous = sample;
        }
        // Sample 479 has taken 480 of the 960 steps, so it should sit midway. This also rules out
        // a ramp that is smooth but much shorter or longer.
        EXPECT_NEAR(block.buffers[0][ramp / 2 - 1], 0.5f * (before + after), std::fabs(after - before) * 0.02f + 1e-5f)
            << c.what << ": halfway through the ramp";
        EXPECT_NEAR(block.buffers[0][1999],
                    expected(1000 + c.newOffset, c.listenToB ? c.newTrimB : c.newTrimA, start + 1999), 1e-5f)
            << c.what << ": the new setting once the ramp is over";
    }
}

TEST(PlaybackOutputStage, CrossfeedLevelsOnHeadphonesAndNoneOnSpeakers)
{
    // A reference on the left only, the programme silent: what reaches the right ear is the crossfeed. Once the
    // smoothing and the low-pass have settled on a constant signal, right = g / (1 + g) and left = 1 / (1 + g).
    struct Case
    {
        const char* what;
        const char* output;
        bool on;
        float amount;
        float gainDb; ///< The opposite ear's level below 700 Hz; 0 = no crossfeed.
    };
    // The expected level rises evenly with the strength, from -16 dB at 0 through -10 dB at 0.5 to
    // -4 dB at 1. Strength 0 is therefore still a crossfeed; only the switch or a speaker output
    // removes it.
    const std::vector<Case> cases = {
        {"strength 0", "Binaural (headphones)", true, 0.0f, -16.0f},
        {"the default strength", "Binaural (headphones)", true, 0.5f, -10.0f},
        {"strength 1", "Binaural (headphones)", true, 1.0f, -4.0f},
        {"beyond 1 is 1", "Binaural (headphones)", true, 7.0f, -4.0f},
        {"switched off", "Binaural (headphones)", false, 0.5f, 0.0f},
        {"on speakers, whatever the switch", "Stereo", true, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AbPlayer player(c.output, 0.0f);
        PlaybackEngine& engine = player.engine;
        auto reference = std::make_shared<StereoTrack>();
        reference->left.assign(4 * 48000, 0.5f);
        reference->right.assign(4 * 48000, 0.0f);
        engine.listenToReference = true;
        engine.setCrossfeed(c.on, c.amount);
        engine.setStereoReference(reference);
        // Three blocks give 12288 frames, about a quarter of a second, for the switch, the
        // smoothing and the filter to settle before the levels are read.
        player.render(4096);
        player.render(4096);
        player.render(4096);
        const DeviceBlock settled = player.render(256);
        // Zero in the table stands for no crossfeed, not for a gain of 1, hence the special case:
        // left stays 0.5 and right 0. At -10 dB g is 0.316, which gives about 0.120 on the right
        // and 0.380 on the left, together still 0.5.
        const float g = c.gainDb == 0.0f ? 0.0f : std::pow(10.0f, c.gainDb / 20.0f);
        EXPECT_NEAR(settled.buffers[1][255], 0.5f * g / (1.0f + g), 1e-4f) << c.what;
        EXPECT_NEAR(settled.buffers[0][255], 0.5f / (1.0f + g), 1e-4f) << c.what;
    }
}

TEST(PlaybackOutputStage, TheMetersMeasureAAsRenderedAndBAsAlignedTheSnapshotAddsTheTrims)
{
    // Both channels carry the same sine, so one buffer can serve as left and right when the
    // comparison meter is fed.
    const auto programmeSample = [](std::uint64_t f, int) { return 0.1f * std::sin(0.05f * static_cast<float>(f)); };
    AbPlayer player("Stereo", programmeSample);
    PlaybackEngine& engine = player.engine;
    // -1000 is how the snapshot reports that there is no measurement yet.
    EXPECT_EQ(engine.getMeterSnapshot().outputMomentary, -1000.0f);
    player.render(4800);
    EXPECT_EQ(engine.getMeterSnapshot().outputMomentary, -1000.0f) << "without a reference the meters are not fed";

    auto reference = std::make_shared<StereoTrack>();
    for (int f = 0; f < 4 * 48000; ++f)
    {
        reference->left.push_back(0.3f * std::sin(0.13f * static_cast<float>(f)));
        reference->right.push_back(0.2f * std::sin(0.07f * static_cast<float>(f)));
    }
    const std::int64_t offset = 1000;
    engine.referenceOffsetFrames = offset;
    engine.setStereoReference(reference);
    engine.setTrims(-3.0f, -6.0f);
    engine.listenToReference = true; // neither the A/B position nor the trims change what is measured

    // Two separate meters get the samples that the engine should be measuring, without any trim,
    // and serve as the expected values.
    LoudnessMeter peerA, peerB;
    peerA.truePeakEnabled = peerB.truePeakEnabled = false;
    peerA.prepare(48000.0, {1.0f, 1.0f});
    peerB.prepare(48000.0, {1.0f, 1.0f});
    std::vector<float> programme(20000);
    const auto playAndMeasure = [&](int k)
    {
        // 4800 frames were played before the reference arrived and were not metered, so the
        // comparison meters also begin at frame 4800.
        const int start = 4800 + k * 20000;
        player.render(20000);
        for (int i = 0; i < 20000; ++i)
            programme[static_cast<size_t>(i)] = programmeSample(static_cast<std::uint64_t>(start + i), 0);
        const float* a[2] = {programme.data(), programme.data()};
        peerA.processPlanar(a, 2, 20000);
        // B is read at the play position plus the offset, as the engine aligns it. The last round
        // ends at 165800, inside the 192000 reference frames.
        const float* b[2] = {reference->left.data() + offset + start, reference->right.data() + offset + start};
        peerB.processPlanar(b, 2, 20000);
    };
    for (int k = 0; k < 5; ++k)
        playAndMeasure(k);
    // 100000 frames: momentary values, no short-term one yet (3 s).
    const EngineMeterSnapshot early = engine.getMeterSnapshot();
    // Makes sure that the comparison meters hold real values, so that the checks below do not
    // compare placeholders.
    ASSERT_GT(peerA.momentaryLufs, -999.0f);
    ASSERT_GT(peerB.momentaryLufs, -999.0f);
    // Loudness shifts by exactly the trim in dB, so the trim can be added to the measured value
    // afterwards: 3 less for A, 6 less for B.
    EXPECT_NEAR(early.outputMomentary, peerA.momentaryLufs - 3.0f, 0.001f);
    EXPECT_NEAR(early.referenceMomentary, peerB.momentaryLufs - 6.0f, 0.001f);
    EXPECT_EQ(early.outputShortTerm, -1000.0f) << "no value stays no value, whatever the trim";
    EXPECT_EQ(early.referenceShortTerm, -1000.0f);
    // Three more rounds bring the total to 160000 frames, or 3.3 seconds, enough to fill the
    // short-term window.
    for (int k = 5; k < 8; ++k)
        playAndMeasure(k);
    const EngineMeterSnapshot snapshot = engine.getMeterSnapshot();
    ASSERT_GT(peerA.shortTermLufs, -999.0f);
    EXPECT_NEAR(snapshot.outputShortTerm, peerA.shortTermLufs - 3.0f, 0.001f);
    EXPECT_NEAR(snapshot.referenceShortTerm, peerB.shortTermLufs - 6.0f, 0.001f);

    // A new reference, or a prepare, starts the meters over.
    engine.setStereoReference(reference);
    EXPECT_EQ(engine.getMeterSnapshot().referenceMomentary, -1000.0f);
    EXPECT_EQ(engine.getMeterSnapshot().outputShortTerm, -1000.0f);
}

/*
 * Checks the peaking equaliser and the renderer that turns speaker feeds into two ear signals. The
 * renderer has two paths, a model of delays and head shadow and a convolution with measured or
 * made-up responses; prepare chooses between them from the set given beforehand, so a test sets
 * the set first, then prepares, then processes. The LFE takes neither path but a low-pass of its
 * own. Expected signals are rebuilt sample by sample from the same filter parts, and other tests
 * cover gain ramps, silence, and samples that are not finite.
 */
#include "engine/binaural_renderer.h"

#include "engine/eq_design.h"
#include "engine/peaking_eq.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "support/speaker_feeds.h"
#include "support/test_hrtf_set.h"

using namespace quillon;
using quillon::testing::makeTestHrtfSet;

namespace
{
// Part of the renderer's output gain: a setting of 0 dB reads back as this value and not as 1.
constexpr float kMinus3Db = 0.70710677f;

using Feeds = quillon::testing::SpeakerFeeds;

struct Ears
{
    // Filled with ones so that a sample the renderer leaves unwritten, or adds to, can't pass for
    // silence.
    explicit Ears(int frames) : left(frames, 1.0f), right(frames, 1.0f) {}
    std::vector<float> left, right;
};

// Renders the 12 feeds in calls of callFrames frames (frames a multiple of it).
void processInCalls(BinauralRenderer& renderer, const Feeds& feeds, int frames, int callFrames, Ears& ears)
{
    // If frames were not a multiple of callFrames, the last call would read and write past the end
    // of the buffers.
    for (int start = 0; start < frames; start += callFrames)
    {
        // The renderer takes pointers to the start of a call, so each of the 12 channels is moved
        // on by the frames already done.
        std::vector<const float*> shifted;
        for (const float* p : feeds.pointers)
            shifted.push_back(p + start);
        renderer.process(shifted.data(), 12, callFrames, ears.left.data() + start, ears.right.data() + start);
    }
}
} // namespace

TEST(PeakingEq, GivesItsGainAtTheCentreAndNoneFarAway)
{
    struct Case
    {
        double rate, frequency, gainDb, q;
    };
    for (const Case c :
         {Case{48000, 3500, 3, 0.8}, Case{48000, 600, -3, 0.6}, Case{44100, 650, -4, 0.5}, Case{96000, 1000, 12, 2}})
    {
        const Biquad eq = designPeakingEq(c.rate, c.frequency, c.gainDb, c.q);
        EXPECT_NEAR(biquadResponseAt(eq, c.frequency, c.rate), c.gainDb, 1e-6) << c.frequency;
        // 5 Hz lies far below every centre used here, so hardly any of the gain may be left.
        EXPECT_NEAR(biquadResponseAt(eq, 5.0, c.rate), 0.0, 0.05) << c.frequency;
        // In a peaking filter both of these come from the centre frequency alone, whatever the
        // gain, so they must be the same number.
        EXPECT_EQ(eq.b1, eq.a1);
    }
    // 0 dB is the identity; a frequency above 0.45 fs is held there.
    const Biquad flat = designPeakingEq(48000, 1000, 0, 0.7);
    EXPECT_DOUBLE_EQ(flat.b0, 1.0);
    EXPECT_DOUBLE_EQ(flat.b2, flat.a2);
    // 30000 Hz lies above half the rate; it must give the same filter as 0.45 x 48000 = 21600 Hz.
    const Biquad high = designPeakingEq(48000, 30000, 6, 1);
    const Biquad held = designPeakingEq(48000, 0.45 * 48000, 6, 1);
    EXPECT_EQ(high.b0, held.b0);
    EXPECT_EQ(high.a2, held.a2);
}

TEST(BinauralModel, SpeakerLAt48kHzHasItsDelaysAndShadow)
{
    BinauralRenderer renderer;
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    renderer.prepare(48000.0, layout, 512);
    // No set was given, so prepare has to choose the model.
    ASSERT_FALSE(renderer.usesHrir());
    const auto& models = renderer.speakerModels();
    ASSERT_EQ(models.size(), 12u);

    struct Case
    {
        const char* speaker;
        float leftDelay, leftGain, rightDelay, rightGain;
    };
    // L is 70 degrees from the left ear and 130 from the right; R mirrors it.
    for (const Case c : {Case{"L", 8.06f, 1.0f, 20.79f, 0.4771f}, Case{"R", 20.79f, 0.4771f, 8.06f, 1.0f}})
    {
        // The delays are in samples. L reaches the right ear 20.79 - 8.06 = 12.73 samples late,
        // about 0.27 ms at 48 kHz, and with a gain of 0.4771, about 6.4 dB down.
        const auto& model = models[static_cast<size_t>(layout.indexOf(c.speaker))];
        EXPECT_TRUE(model.enabled);
        EXPECT_NEAR(model.left.delay, c.leftDelay, 0.005f) << c.speaker;
        EXPECT_NEAR(model.left.gain, c.leftGain, 0.00005f) << c.speaker;
        EXPECT_NEAR(model.right.delay, c.rightDelay, 0.005f) << c.speaker;
        EXPECT_NEAR(model.right.gain, c.rightGain, 0.00005f) << c.speaker;
    }
    EXPECT_FALSE(models[3].enabled) << "the LFE takes no model";
}

TEST(BinauralModel, DelaysAndShadowStayBoundedAtEveryRate)
{
    // The widest layout plus a speaker straight behind the left ear's opposite side.
    SpeakerLayout layout = findSpeakerLayout("9.1.4");
    // Far to the right and slightly behind, it has one of the longest ways round to the left ear.
    layout.speakers.push_back(Speaker{"Behind", 0.98f, -0.17f, 0.0f, false});
    for (const double rate : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0})
    {
        BinauralRenderer renderer;
        renderer.prepare(rate, layout, 256);
        for (const auto& model : renderer.speakerModels())
            for (const auto* ear : {&model.left, &model.right})
            {
                EXPECT_GE(ear->delay, 0.0f) << rate;
                // Delays in samples grow with the rate: the 20.79 of L at 48 kHz would be about
                // 166 at 384 kHz, so the highest rate is the one that tests this bound.
                EXPECT_LE(ear->delay, 254.0f) << rate;
                // 0.316 is -10 dB, the deepest shadow allowed.
                EXPECT_GE(ear->gain, 0.316f) << rate;
                EXPECT_LE(ear->gain, 1.0f) << rate;
            }
    }
}

TEST(BinauralModel, AnImpulseOnLReachesTheNearEarFirstAndLouderThenDiesAway)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    BinauralRenderer renderer;
    renderer.prepare(48000.0, layout, 512);
    Feeds feeds(12, 512);
    feeds.buffers[0][0] = 1.0f;
    Ears ears(512);
    renderer.process(feeds.pointers.data(), 12, 512, ears.left.data(), ears.right.data());
    const auto firstAbove = [](const std::vector<float>& x, float level)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs(x[i]) > level)
                return static_cast<int>(i);
        return -1;
    };
    const auto energy = [](const std::vector<float>& x)
    {
        double e = 0;
        for (float v : x)
            e += double(v) * v;
        return e;
    };
    // Delays of 8.06 and 20.79 samples are first heard at the whole sample below each.
    EXPECT_EQ(firstAbove(ears.left, 0.01f), 8);
    EXPECT_EQ(firstAbove(ears.right, 0.01f), 20);
    EXPECT_GT(energy(ears.left), 2.0 * energy(ears.right));

    // Then it dies away to exact silence: the recursive filters would otherwise settle into subnormal
    // numbers, at many times the normal cost per sample. The caller's floating-point mode is left alone.
    feeds.buffers[0][0] = 0.0f;
    // 400 blocks of 512 samples are a little over 4 s of silence.
    for (int block = 0; block < 400; ++block)
        renderer.process(feeds.pointers.data(), 12, 512, ears.left.data(), ears.right.data());
    EXPECT_EQ(ears.left, std::vector<float>(512, 0.0f));
    EXPECT_EQ(ears.right, std::vector<float>(512, 0.0f));
    // A subnormal number. If the renderer had left the processor flushing such values to zero, the
    // product below would be 0. Volatile keeps the compiler from working it out beforehand.
    volatile float tiny = 1e-39f;
    EXPECT_NE(tiny * 1.0f, 0.0f);
}

TEST(BinauralRenderer, OutputGainIsHeldToItsRange)
{
    struct Case
    {
        float gainDb;
        float expected;
    };
    // The range is -60 to +12 dB: 20 acts as 12, while -100 and minus infinity act as -60, so the
    // gain never quite reaches zero.
    for (const Case c :
         {Case{20.0f, std::pow(10.0f, 12.0f / 20.0f) * kMinus3Db},
          Case{12.0f, std::pow(10.0f, 12.0f / 20.0f) * kMinus3Db},
          Case{-100.0f, std::pow(10.0f, -60.0f / 20.0f) * kMinus3Db},
          Case{-std::numeric_limits<float>::infinity(), std::pow(10.0f, -3.0f) * kMinus3Db}, Case{0.0f, kMinus3Db}})
    {
        BinauralRenderer renderer;
        // With true the gain applies at once, so target and current value must agree before
        // anything is processed.
        renderer.setOutputGain(c.gainDb, true);
        EXPECT_FLOAT_EQ(renderer.targetOutputGain(), c.expected) << c.gainDb;
        EXPECT_FLOAT_EQ(renderer.currentOutputGain(), c.expected) << c.gainDb;
    }
    EXPECT_NEAR(std::pow(10.0f, 12.0f / 20.0f) * kMinus3Db, 2.815f, 0.001f);

    BinauralRenderer renderer;
    EXPECT_FLOAT_EQ(renderer.currentOutputGain(), std::pow(10.0f, -1.5f / 20.0f) * kMinus3Db) << "at construction";
    renderer.setOutputGain(std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_FLOAT_EQ(renderer.currentOutputGain(), std::pow(10.0f, -1.5f / 20.0f) * kMinus3Db) << "NaN is ignored";
    // With false only the target moves; the current gain waits for the next process call.
    renderer.setOutputGain(6.0f, false);
    EXPECT_FLOAT_EQ(renderer.currentOutputGain(), std::pow(10.0f, -1.5f / 20.0f) * kMinus3Db) << "ramps later";
    renderer.prepare(48000.0, findSpeakerLayout("Stereo"), 64);
    Feeds feeds(2, 64);
    Ears ears(64);
    renderer.process(feeds.pointers.data(), 2, 64, ears.left.data(), ears.right.data());
    // The ramp spans one call, here 64 frames, however large the step.
    EXPECT_FLOAT_EQ(renderer.currentOutputGain(), renderer.targetOutputGain());
}

TEST(BinauralRenderer, FallsBackToTheModelUnlessTheSetMatchesTheRate)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    struct Case
    {
        double setRate;
        int irLength;
        bool hrir;
    };
    // The rates must differ by less than half a hertz: 48000.49 still matches and 48000.5 does
    // not. A set with no response samples is turned down even at the right rate.
    for (const Case c :
         {Case{48000.0, 64, true}, Case{48000.49, 64, true}, Case{47999.51, 64, true}, Case{48000.5, 64, false},
          Case{47999.5, 64, false}, Case{44100.0, 64, false}, Case{48000.0, 0, false}})
    {
        BinauralRenderer renderer;
        renderer.setHrtfSet(makeTestHrtfSet(c.setRate, layout, c.irLength));
        renderer.prepare(48000.0, layout, 128);
        EXPECT_EQ(renderer.usesHrir(), c.hrir) << c.setRate << " " << c.irLength;
        EXPECT_EQ(renderer.hrirLength(), c.hrir ? c.irLength : 0);
    }
    BinauralRenderer renderer;
    renderer.setHrtfSet(makeTestHrtfSet(48000.0, layout, 32));
    renderer.prepare(48000.0, layout, 128);
    EXPECT_TRUE(renderer.usesHrir());
    renderer.setHrtfSet(nullptr);
    EXPECT_TRUE(renderer.usesHrir()) << "a new set takes effect at the next prepare";
    renderer.prepare(48000.0, layout, 128);
    EXPECT_FALSE(renderer.usesHrir());
}

// An impulse on each speaker in turn comes out as that speaker's pair through the path's fixed 650 Hz
// equaliser, times the output gain, sample for sample; the impulse lands mid-chunk so that the convolution
// history carries across chunks and process calls.
TEST(BinauralRenderer, AnImpulseThroughTheHrirPathGivesEachSpeakersPair)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    // Calls of 350 frames are cut into chunks of 100, 100, 100 and 50. The impulse at 150 falls in
    // the middle of the second chunk, and its 256 samples run on to frame 405, past the start of
    // the second call at 350.
    constexpr int irLength = 256, blockSize = 100, frames = 700, impulseAt = 150, callFrames = 350;
    const auto set = makeTestHrtfSet(48000.0, layout, irLength);
    const FloatBiquad eq = FloatBiquad::from(designPeakingEq(48000.0, 650.0, -4.0, 0.5));
    for (int speaker = 0; speaker < layout.speakerCount(); ++speaker)
    {
        if (layout.speakers[static_cast<size_t>(speaker)].isLfe)
            continue; // the LFE takes the low-pass instead (below)
        BinauralRenderer renderer;
        renderer.setHrtfSet(set);
        renderer.setOutputGain(-6.0f, true);
        renderer.prepare(48000.0, layout, blockSize);
        // Set without a ramp, so one constant holds for all 700 frames.
        const float gain = renderer.currentOutputGain();
        Feeds feeds(12, frames);
        feeds.buffers[static_cast<size_t>(speaker)][impulseAt] = 1.0f;
        Ears ears(frames);
        processInCalls(renderer, feeds, frames, callFrames, ears);
        // A speaker without a pair in the set is expected to be silent.
        const HrirPair* pair = set->findHrirPair(layout.speakers[static_cast<size_t>(speaker)].name);
        FloatBiquadState left, right;
        for (int i = 0; i < frames; ++i)
        {
            const int t = i - impulseAt;
            const bool inside = pair != nullptr && t >= 0 && t < irLength;
            const float l = inside ? pair->left[static_cast<size_t>(t)] : 0.0f;
            const float r = inside ? pair->right[static_cast<size_t>(t)] : 0.0f;
            // Equality holds only because the steps are taken in the renderer's order, equaliser
            // first and then gain; swapping them could change the rounding.
            ASSERT_EQ(ears.left[static_cast<size_t>(i)], runBiquad(eq, left, l) * gain) << speaker << " @" << i;
            ASSERT_EQ(ears.right[static_cast<size_t>(i)], runBiquad(eq, right, r) * gain) << speaker << " @" << i;
        }
    }
}

TEST(BinauralRenderer, ASilentFeedStopsCostingConvolution)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    constexpr int irLength = 64, blockSize = 32;
    BinauralRenderer renderer;
    renderer.setHrtfSet(makeTestHrtfSet(48000.0, layout, irLength));
    renderer.prepare(48000.0, layout, blockSize);
    Feeds feeds(12, blockSize);
    Ears ears(blockSize);
    const auto run = [&]
    { renderer.process(feeds.pointers.data(), 12, blockSize, ears.left.data(), ears.right.data()); };

    // One sound on L, then silence everywhere. Speakers silent since prepare convolve their zero history
    // until the silence outlasts one response plus one chunk (64 + 32 samples); L convolves the sound's tail
    // one chunk longer.
    feeds.buffers[0][5] = 1.0f;
    // Eleven speakers convolve, as the LFE does not. After two chunks the others have been silent
    // for 64 samples and at the third for 96, which ends their work; L fell silent one chunk later
    // and runs for one more.
    std::vector<std::uint64_t> perChunk;
    for (int chunk = 0; chunk < 6; ++chunk)
    {
        const std::uint64_t before = renderer.convolvedChunks();
        run();
        perChunk.push_back(renderer.convolvedChunks() - before);
        // The sound is there for the first chunk only.
        feeds.buffers[0][5] = 0.0f;
    }
    EXPECT_EQ(perChunk, (std::vector<std::uint64_t>{11, 11, 1, 0, 0, 0}));
    // No convolution output remains; what is left is the equaliser's tail, far below any audible level.
    for (int chunk = 0; chunk < 200; ++chunk)
        run();
    for (int i = 0; i < blockSize; ++i)
    {
        EXPECT_LT(std::abs(ears.left[static_cast<size_t>(i)]), 1e-30f);
        EXPECT_LT(std::abs(ears.right[static_cast<size_t>(i)]), 1e-30f);
    }
    // 11 + 11 + 1: the 200 silent chunks added none.
    EXPECT_EQ(renderer.convolvedChunks(), 23u);
    // Index 5 is neither L nor the LFE, but a speaker that has been idle since the second chunk.
    feeds.buffers[5][0] = 0.5f;
    run();
    EXPECT_EQ(renderer.convolvedChunks(), 24u) << "a sound wakes its speaker at once";
}

// The LFE bypasses both paths through its low-pass, without the -3 dB of the output gain, and follows the
// gain ramp, which runs over the whole block even when the HRIR path cuts it into chunks.
TEST(BinauralRenderer, TheLfeFollowsTheRampOfTheWholeBlock)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    constexpr int frames = 300;
    for (const bool hrir : {false, true})
    {
        BinauralRenderer renderer;
        if (hrir)
            renderer.setHrtfSet(makeTestHrtfSet(48000.0, layout, 16));
        // Chunks of 64 cut the 300 frames into four full ones and one of 44. A ramp restarted in
        // each chunk would differ from the one expected below.
        renderer.prepare(48000.0, layout, 64);
        ASSERT_EQ(renderer.usesHrir(), hrir);
        // Jump to -20 dB, then ask for 0 dB with a ramp, so that the next call runs from about
        // 0.0707 to 0.7071.
        renderer.setOutputGain(-20.0f, true);
        const float from = renderer.currentOutputGain();
        renderer.setOutputGain(0.0f, false);
        const float to = renderer.targetOutputGain();
        Feeds feeds(12, frames);
        for (int i = 0; i < frames; ++i)
            feeds.buffers[3][static_cast<size_t>(i)] = std::sin(0.01f * static_cast<float>(i));
        Ears ears(frames);
        renderer.process(feeds.pointers.data(), 12, frames, ears.left.data(), ears.right.data());

        const FloatBiquad lowPass = FloatBiquad::from(designLowPassBiquad(48000.0, 120.0, std::sqrt(0.5)));
        FloatBiquadState state;
        for (int i = 0; i < frames; ++i)
        {
            const float w = runBiquad(lowPass, state, feeds.buffers[3][static_cast<size_t>(i)]);
            // Counting from i + 1 puts the first frame one step along already and the last exactly
            // on the target.
            const float g = from + static_cast<float>(i + 1) * ((to - from) / frames);
            // The division takes the -3 dB back out of the output gain, so at the end of the ramp
            // the LFE passes at its full low-passed level.
            EXPECT_FLOAT_EQ(ears.left[static_cast<size_t>(i)], w * g / kMinus3Db) << hrir << " @" << i;
            EXPECT_FLOAT_EQ(ears.right[static_cast<size_t>(i)], w * g / kMinus3Db) << hrir << " @" << i;
        }
    }
}

TEST(BinauralRenderer, WithoutAnLfeInReachNoLowPassSignalIsAdded)
{
    struct Case
    {
        const char* layout;
        int speakersPassed;
    };
    // Stereo has no LFE; on 5.1 the LFE (index 3) lies beyond the three feeds passed.
    for (const Case c : {Case{"Stereo", 2}, Case{"5.1", 3}})
    {
        SpeakerLayout layout = findSpeakerLayout(c.layout);
        BinauralRenderer renderer;
        renderer.prepare(48000.0, layout, 128);
        Feeds feeds(6, 128);
        // The buffer at index 3 is full of ones in both cases, so a renderer that read beyond the
        // feeds it was told of would be heard.
        for (auto& x : feeds.buffers[3])
            x = 1.0f;
        Ears ears(128);
        renderer.process(feeds.pointers.data(), c.speakersPassed, 128, ears.left.data(), ears.right.data());
        for (int i = 0; i < 128; ++i)
        {
            EXPECT_EQ(ears.left[static_cast<size_t>(i)], 0.0f) << c.layout;
            EXPECT_EQ(ears.right[static_cast<size_t>(i)], 0.0f) << c.layout;
        }
    }
}

// Float files may hold NaN or infinite samples. The renderer takes them as silence on both paths, on a
// speaker and on the LFE: the output is what a zero there gives, and the filters do not keep the bad value.
TEST(BinauralRenderer, ASampleThatIsNotANumberIsSilence)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    constexpr int frames = 512, callFrames = 128;
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // Renders a tone on L and the LFE with one chosen sample in each, so that the same call gives
    // both the reference and the bad input.
    const auto render = [&](bool hrir, float at40, float at41)
    {
        BinauralRenderer renderer;
        if (hrir)
            renderer.setHrtfSet(makeTestHrtfSet(48000.0, layout, 64));
        renderer.prepare(48000.0, layout, 64);
        Feeds feeds(12, frames);
        for (int i = 0; i < frames; ++i)
        {
            const float tone = 0.25f * std::sin(0.05f * static_cast<float>(i));
            feeds.buffers[0][static_cast<size_t>(i)] = tone; // L
            feeds.buffers[3][static_cast<size_t>(i)] = tone; // LFE
        }
        // Both samples lie in the first of four calls; a filter that kept the bad value would
        // spoil everything after it.
        feeds.buffers[0][40] = at40;
        feeds.buffers[3][41] = at41;
        Ears ears(frames);
        processInCalls(renderer, feeds, frames, callFrames, ears);
        return ears;
    };
    for (const bool hrir : {false, true})
    {
        // The reference has zeros at these two frames, not the tone, since a bad sample must count
        // as silence.
        const Ears silence = render(hrir, 0.0f, 0.0f);
        for (const float sample : bad)
        {
            const Ears ears = render(hrir, sample, sample);
            for (int i = 0; i < frames; ++i)
            {
                // A NaN is not equal even to itself, so one that reached the output would fail
                // here too.
                ASSERT_EQ(ears.left[static_cast<size_t>(i)], silence.left[static_cast<size_t>(i)])
                    << (hrir ? "HRIR " : "model ") << sample << " @" << i;
                ASSERT_EQ(ears.right[static_cast<size_t>(i)], silence.right[static_cast<size_t>(i)])
                    << (hrir ? "HRIR " : "model ") << sample << " @" << i;
            }
        }
    }
}

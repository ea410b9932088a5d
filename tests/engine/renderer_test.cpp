/*
 * Drives the renderer with small hand-made plans and constant or sine inputs, and compares its
 * output samples with expected levels. A test builds routes and object tracks with the helpers,
 * prepares a renderer for a named output and passes an interleaved Input through render, which
 * returns freshly filled Outputs. The renderer keeps its gains from one call to the next, so the
 * chunk length given to prepare and the number of earlier calls decide which samples are still
 * ramping. Many checks therefore read the last frame of a chunk, or use chunks of one frame, where
 * the target is reached at once.
 */
#include "engine/renderer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/output_choice_labelled.h"

#include "model/spatial_analysis.h"
#include "support/test_hrtf_set.h"

using namespace quillon;

namespace
{
// Lies outside the levels these tests render, so a sample still holding it was not written.
constexpr float garbage = 7.0f;
constexpr double rate = 48000.0;

OutputChoice choiceNamed(const std::string& label)
{
    return quillon::testing::outputChoiceLabelled(label);
}

/** Interleaved input of `channels` tracks, each holding a constant level (0 unless set). */
struct Input
{
    // Silent until setLevel is called, so a test sets just the tracks it routes.
    Input(int channelCount, int frameCount) : channels(channelCount), frames(frameCount)
    {
        samples.assign(static_cast<size_t>(channels) * static_cast<size_t>(frames), 0.0f);
    }
    void setLevel(int track, float level)
    {
        // Frames follow one another with their tracks side by side: with 2 channels, track 1 of
        // frame 3 is sample 3 * 2 + 1 = 7.
        for (int f = 0; f < frames; ++f)
            samples[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(track)] = level;
    }
    int channels, frames;
    std::vector<float> samples;
};

/** Output channels pre-filled with a value the renderer must overwrite or leave alone. */
struct Outputs
{
    Outputs(int count, int frames) : buffers(static_cast<size_t>(count), std::vector<float>(frames, garbage))
    {
        // The pointers address the heap storage of the inner vectors. Moving an Outputs keeps them
        // valid, but a copy would still point into the buffers of its source.
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    float at(int channel, int frame) const { return buffers[static_cast<size_t>(channel)][static_cast<size_t>(frame)]; }
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

// The plan's fileChannelCount keeps its default; the channel count reaches the renderer with the
// process call instead.
RoutingPlan planOf(std::vector<RouteEntry> entries, std::shared_ptr<const SpatialAnalysis> spatial = nullptr)
{
    RoutingPlan plan;
    plan.entries = std::move(entries);
    plan.spatial = std::move(spatial);
    return plan;
}

RouteEntry speakerRoute(int track, int speaker)
{
    // The object and the position keep the defaults of RouteEntry.
    RouteEntry e;
    e.track = track;
    e.speaker = speaker;
    return e;
}

RouteEntry objectRoute(int track, int object)
{
    RouteEntry e;
    e.track = track;
    e.object = object;
    return e;
}

// The move towards a keyframe begins at its time and lasts `interpolation` seconds: time 1 with
// interpolation 1 means moving from 1 s to 2 s. With 0 there is no glide.
ObjectKeyframe keyframe(double time, float x, float y, float z, float gain = 1.0f, double interpolation = 0.0)
{
    ObjectKeyframe k;
    k.time = time;
    k.x = x;
    k.y = y;
    k.z = z;
    k.gain = gain;
    k.interpolationLength = interpolation;
    return k;
}

std::shared_ptr<const SpatialAnalysis> spatialOf(std::vector<ObjectTrack> objects)
{
    auto spatial = std::make_shared<SpatialAnalysis>();
    spatial->objects = std::move(objects);
    return spatial;
}

ObjectTrack objectTrack(const char* id, std::vector<ObjectKeyframe> keyframes, float gain = 1.0f, bool muted = false)
{
    ObjectTrack track;
    track.id = id;
    track.name = id;
    track.keyframes = std::move(keyframes);
    track.gain = gain;
    track.muted = muted;
    return track;
}

// Takes the expected gains from the layout's own panning, one per speaker. Tests built on it check
// where and when the renderer applies the gains, not the panning formula. The last two arguments
// have to agree with the panning the renderer does, or the expected values drift from its output.
std::vector<float> distanceGainsOf(const SpeakerLayout& layout, float x, float y, float z)
{
    std::vector<float> gains(layout.speakers.size());
    layout.distanceGains(x, y, z, gains.data(), 12.0f, 0.12f);
    return gains;
}

/** Renders `input` in one process call and returns the outputs. */
Outputs render(Renderer& renderer, const Input& input, int outputCount, double start = 0.0)
{
    // New buffers full of garbage for this call, so output of an earlier render cannot pass for
    // output of this one.
    Outputs outputs(outputCount, input.frames);
    renderer.process(input.samples.data(), input.channels, input.frames, start, outputs.pointers.data(), outputCount);
    return outputs;
}
} // namespace

TEST(Renderer, BedTracksGoStraightToTheirSpeakersAndUnusedOutputsAreCleared)
{
    Renderer renderer;
    // The 100 frames of input exceed the 64 prepared, so the call runs over a chunk boundary, and
    // the levels must hold across it.
    renderer.prepare(rate, 64, planOf({speakerRoute(0, 0), speakerRoute(1, 9)}), choiceNamed("7.1.4"));
    Input input(2, 100);
    input.setLevel(0, 0.5f);
    input.setLevel(1, -0.25f);
    const Outputs out = render(renderer, input, 40);
    for (int f = 0; f < 100; ++f)
    {
        // Exact from frame 0: a track sent straight to a speaker does not fade in after prepare,
        // unlike the object gains tested further down.
        EXPECT_EQ(out.at(0, f), 0.5f);
        EXPECT_EQ(out.at(9, f), -0.25f);
        // 7.1.4 has 12 speakers, yet channels 12 to 31 must be zeroed too, so that no stale
        // samples stay in the host's buffers.
        for (int o = 1; o < 32; ++o)
        {
            if (o == 9)
                continue;
            ASSERT_EQ(out.at(o, f), 0.0f) << "channel " << o << " is cleared";
        }
        for (int o = 32; o < 40; ++o)
            ASSERT_EQ(out.at(o, f), garbage) << "only 32 outputs are written";
    }
}

TEST(Renderer, FixedPositionsArePannedByDistance)
{
    // A bed "Lss" on 5.1 at its bed position, a route the layout lacks with no position (front centre).
    RouteEntry side;
    side.track = 0;
    side.x = -1.0f;
    side.y = 0.0f;
    // Only the track is set, so the position stays at its default, which the expected gains take
    // to be (0, 1, 0).
    RouteEntry centre;
    centre.track = 1;
    struct Case
    {
        RouteEntry route;
        std::vector<float> expected;
    };
    // The literal gains of the side route pin the panning itself: most of the sound is in Ls
    // (index 4), and the squares add up to about 1, with 0.986 squared giving 0.972. The centre
    // route uses the layout's own figures.
    const SpeakerLayout layout = findSpeakerLayout("5.1");
    for (const Case& c :
         {Case{side, {0.141f, 0.029f, 0.071f, 0.0f, 0.986f, 0.035f}}, Case{centre, distanceGainsOf(layout, 0, 1, 0)}})
    {
        Renderer renderer;
        renderer.prepare(rate, 64, planOf({c.route}), choiceNamed("5.1"));
        // Two tracks, because the second case reads track 1.
        Input input(2, 64);
        input.setLevel(c.route.track, 1.0f);
        const Outputs out = render(renderer, input, 6);
        // Frame 63 is the last of the 64-frame chunk, where a gain that ramps up after prepare has
        // arrived.
        for (int s = 0; s < 6; ++s)
            EXPECT_NEAR(out.at(s, 63), c.expected[static_cast<size_t>(s)], 0.0005f) << s;
        // Read in the middle of the chunk, so the LFE is shown to be silent while gains may still
        // be ramping.
        EXPECT_EQ(out.at(3, 10), 0.0f) << "no panned sound reaches the LFE";
    }
}

TEST(Renderer, TheLfeFeedsOnlyTheLfeAndIsDroppedOnStereo)
{
    // Carries no speaker, just the dropped flag. Without the flag such a route would be panned
    // from front centre, as the test above shows, and the LFE would be heard in the stereo pair.
    RouteEntry dropped;
    dropped.track = 0;
    dropped.dropped = true;
    struct Case
    {
        const char* output;
        RouteEntry route;
        int outputs;
    };
    for (const Case& c : {Case{"5.1", speakerRoute(0, 3), 6}, Case{"Stereo", dropped, 2}})
    {
        Renderer renderer;
        renderer.prepare(rate, 32, planOf({c.route}), choiceNamed(c.output));
        Input input(1, 32);
        input.setLevel(0, 0.75f);
        const Outputs out = render(renderer, input, c.outputs);
        // Stereo has no channel 3, so both of its outputs are expected to be zero.
        for (int o = 0; o < c.outputs; ++o)
            EXPECT_EQ(out.at(o, 31), o == 3 ? 0.75f : 0.0f) << c.output << " " << o;
    }
}

TEST(Renderer, ObjectsFollowTheirTrajectoryWithGainsRampedPerChunk)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    // Object 0 moves from L to R over the second second; object 1 is quieter and still; object 2 is muted;
    // object 3 has an infinite block gain.
    const auto spatial =
        spatialOf({objectTrack("AO_1", {keyframe(0.0, -1, 1, 0), keyframe(1.0, 1, 1, 0, 1.0f, 1.0)}),
                   objectTrack("AO_2", {keyframe(0.0, 0, -1, 1, 0.5f)}, 0.5f),
                   objectTrack("AO_3", {keyframe(0.0, 0, 1, 0)}, 1.0f, true),
                   objectTrack("AO_4", {keyframe(0.0, 0, 1, 0, std::numeric_limits<float>::infinity())})});
    // At 48000 Hz, 480 frames last 0.01 s, so the middle of a chunk lies 0.005 s after its start.
    constexpr int block = 480; // 10 ms chunks
    struct Case
    {
        const char* what;
        int object;
        double start;
        std::vector<float> gains; // reached at the end of the chunk
    };
    // Gains are worked out for the middle of a chunk and reached at its end. Starting at 1.495
    // puts the middle at 1.5 s; object 0 moves from x = -1 to x = 1 between 1 s and 2 s, so it is
    // then at x = 0, front centre. Starting at 0.5 finds it before its move, still at L.
    const std::vector<Case> cases = {
        {"still at its first keyframe", 0, 0.5, distanceGainsOf(layout, -1, 1, 0)},
        {"halfway through its move, at the chunk's middle", 0, 1.495, distanceGainsOf(layout, 0, 1, 0)},
        {"block gain times object gain", 1, 0.0, distanceGainsOf(layout, 0, -1, 1)},
        {"a muted object is silent", 2, 0.0, std::vector<float>(12, 0.0f)},
        {"a gain beyond the float range (hostile ADM) is silent, not infinite", 3, 0.0, std::vector<float>(12, 0.0f)},
    };
    for (const Case& c : cases)
    {
        Renderer renderer;
        renderer.prepare(rate, block, planOf({objectRoute(0, c.object)}, spatial), choiceNamed("7.1.4"));
        Input input(1, block);
        input.setLevel(0, 1.0f);
        // The same chunk twice on one renderer: the first call ramps from silence to the target,
        // and the second starts from the gains the first one reached.
        const Outputs first = render(renderer, input, 12, c.start);
        const Outputs second = render(renderer, input, 12, c.start);
        // Object 1 has a block gain of 0.5 and an object gain of 0.5, which multiply to 0.25.
        const float scale = c.object == 1 ? 0.25f : 1.0f;
        for (int s = 0; s < 12; ++s)
        {
            const float a = c.gains[static_cast<size_t>(s)] * scale;
            EXPECT_NEAR(first.at(s, block - 1), a, 1e-4f) << c.what << " " << s;
            // The first chunk after prepare ramps up from 0: sample m has m / n of the gain.
            EXPECT_NEAR(first.at(s, 0), a / block, 1e-6f) << c.what << " " << s;
            // Index 239 is the 240th sample of 480, so half the gain is reached.
            EXPECT_NEAR(first.at(s, block / 2 - 1), a * 0.5f, 1e-5f) << c.what << " " << s;
            // The target has not changed, so the second chunk is level from its first sample. A
            // ramp restarted from 0 would give a / 480 here.
            EXPECT_NEAR(second.at(s, 0), a, 1e-4f) << c.what << " " << s;
        }
    }
}

TEST(Renderer, ObjectsBeforeTheirFirstKeyframeStandWhereTheyStart)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    // The first keyframe is at 5 s and the chunk is rendered at 0 s, so the object must be placed
    // with no earlier keyframe to start from.
    const auto spatial = spatialOf({objectTrack("AO_1", {keyframe(5.0, 1, -1, 0), keyframe(6.0, -1, 1, 0)})});
    Renderer renderer;
    // With a chunk of one frame, the ramp's first sample is also its last: 1 / 1 of the gain.
    renderer.prepare(rate, 1, planOf({objectRoute(0, 0)}, spatial), choiceNamed("7.1.4"));
    Input input(1, 1);
    input.setLevel(0, 1.0f);
    const Outputs out = render(renderer, input, 12, 0.0);
    const std::vector<float> expected = distanceGainsOf(layout, 1, -1, 0);
    for (int s = 0; s < 12; ++s)
        EXPECT_FLOAT_EQ(out.at(s, 0), expected[static_cast<size_t>(s)]) << "a one-frame chunk jumps to its target";
}

TEST(Renderer, SoloAndMuteApplyAtTheNextChunkAfterTheCounterMoves)
{
    // Tracks 0..3 on L, R, C, Ls of 5.1; track 300 on Rs (beyond the flags).
    Renderer renderer;
    // One-frame chunks make a change of solo or mute take full effect in the next render, with no
    // ramp left over to make a silenced speaker look audible.
    renderer.prepare(
        rate, 1,
        planOf({speakerRoute(0, 0), speakerRoute(1, 1), speakerRoute(2, 2), speakerRoute(3, 4), speakerRoute(300, 5)}),
        choiceNamed("5.1"));
    SoloMuteState state;
    // The renderer keeps the pointer and reads the state again on later renders, so the state has
    // to live until it is replaced or detached.
    renderer.setSoloMute(&state);
    // 301 channels, so that track 300 exists in the input.
    Input input(301, 1);
    for (int t : {0, 1, 2, 3, 300})
        input.setLevel(t, 1.0f);
    // Renders one frame and lists the speakers that are not silent. Each track has a speaker of
    // its own, so the list also tells which tracks are heard.
    const auto audibleSpeakers = [&]
    {
        const Outputs out = render(renderer, input, 6);
        std::vector<int> audible;
        for (int s = 0; s < 6; ++s)
            if (out.at(s, 0) != 0.0f)
                audible.push_back(s);
        return audible;
    };
    using Speakers = std::vector<int>;
    EXPECT_EQ(audibleSpeakers(), (Speakers{0, 1, 2, 4, 5}));
    state.setTrack(3, SoloMuteState::soloBit);
    EXPECT_EQ(audibleSpeakers(), (Speakers{0, 1, 2, 4, 5})) << "bytes without the counter change nothing";
    // Edits become visible through the counter, so a group of edits ends with markChanged and the
    // renderer takes them up together.
    state.markChanged();
    // Track 3 feeds speaker 4. Track 300 has no flag that could mark it as not soloed, so the solo
    // does not silence it.
    EXPECT_EQ(audibleSpeakers(), (Speakers{4, 5})) << "solo of track 3; track 300 stays audible";
    state.setTrack(3, SoloMuteState::soloBit | SoloMuteState::muteBit);
    state.markChanged();
    // Mute wins over solo on the same track, while its solo still silences tracks 0 to 2.
    EXPECT_EQ(audibleSpeakers(), (Speakers{5})) << "soloed and muted";
    state.clearAll();
    state.setSpeaker(1, SoloMuteState::muteBit);
    state.markChanged();
    EXPECT_EQ(audibleSpeakers(), (Speakers{0, 2, 4, 5})) << "speaker 1 muted";
    state.clearAll();
    state.markChanged();
    EXPECT_EQ(audibleSpeakers(), (Speakers{0, 1, 2, 4, 5})) << "cleared";
    // Null detaches the state, and the tracks play as if nothing were soloed or muted.
    renderer.setSoloMute(nullptr);
    EXPECT_EQ(audibleSpeakers(), (Speakers{0, 1, 2, 4, 5}));
}

TEST(Renderer, ABlockIsTheSameAsItsChunksWithTimesAdvanced)
{
    // Both keyframes stand at time 0: the first gives the starting point, the second a glide of 20
    // ms away from it. The block runs from 1 ms to about 21.8 ms, so the gains change in several
    // chunks and the move ends inside the last one.
    const auto spatial =
        spatialOf({objectTrack("AO_1", {keyframe(0.0, -1, 1, 0), keyframe(0.0, 1, -1, 1, 1.0f, 0.02)})});
    const OutputChoice output = choiceNamed("7.1.4");
    Input input(2, 1000);
    for (int f = 0; f < 1000; ++f)
    {
        input.samples[static_cast<size_t>(2 * f)] = std::sin(0.05f * static_cast<float>(f));
        input.samples[static_cast<size_t>(2 * f + 1)] = 0.5f;
    }
    Renderer whole, chunked;
    // Two renderers with the same preparation, since gains carry over from chunk to chunk and one
    // renderer could not start afresh for both runs.
    for (Renderer* r : {&whole, &chunked})
        r->prepare(rate, 256, planOf({objectRoute(0, 0), speakerRoute(1, 2)}, spatial), output);
    const Outputs a = render(whole, input, 12, 0.001);
    Outputs b(12, 1000);
    // Chunks start at 0, 256, 512 and 768, the last with 232 frames. The input pointer advances by
    // two samples a frame and the time by start / rate: the second chunk begins at 0.001 + 256 /
    // 48000, about 0.00633 s.
    for (int start = 0; start < 1000; start += 256)
    {
        std::vector<float*> pointers;
        for (auto& buffer : b.buffers)
            pointers.push_back(buffer.data() + start);
        chunked.processChunk(input.samples.data() + 2 * start, 2, std::min(256, 1000 - start), 0.001 + start / rate,
                             pointers.data(), 12);
    }
    // Exact equality, so the split inside process must give the same chunk bounds and times as
    // this loop; even a rounding difference in the gains could fail the test.
    EXPECT_EQ(a.buffers, b.buffers);
}

TEST(Renderer, TheBinauralOutputRendersTheVirtualSpeakersToTwoEars)
{
    const OutputChoice output = outputChoices()[0];
    const auto set = quillon::testing::makeTestHrtfSet(rate, output.layout, 64);
    Renderer renderer;
    renderer.binaural().setHrtfSet(set);
    renderer.prepare(rate, 128, planOf({speakerRoute(0, 0), speakerRoute(1, 8)}), output);
    // Without this check both renderers might be using the model, and the comparison would say
    // nothing about the set's filters.
    ASSERT_TRUE(renderer.binaural().usesHrir());
    Input input(2, 300);
    for (int f = 0; f < 300; ++f)
    {
        input.samples[static_cast<size_t>(2 * f)] = std::sin(0.1f * static_cast<float>(f));
        input.samples[static_cast<size_t>(2 * f + 1)] = std::cos(0.03f * static_cast<float>(f));
    }
    // Four outputs although binaural fills two, to see that the spare ones are cleared.
    const Outputs out = render(renderer, input, 4);

    // The same feeds straight through a binaural renderer of its own.
    BinauralRenderer reference;
    reference.setHrtfSet(set);
    // The same set and chunk length as the renderer under test, so that the two can match bit for
    // bit.
    reference.prepare(rate, output.layout, 128);
    // Silent except for virtual speakers 0 and 8, which the plan feeds from tracks 0 and 1.
    std::vector<std::vector<float>> feeds(12, std::vector<float>(300, 0.0f));
    for (int f = 0; f < 300; ++f)
    {
        feeds[0][static_cast<size_t>(f)] = input.samples[static_cast<size_t>(2 * f)];
        feeds[8][static_cast<size_t>(f)] = input.samples[static_cast<size_t>(2 * f + 1)];
    }
    std::vector<float> left(300), right(300);
    // Chunks of 128, 128 and 44 frames. The pointers are built again for each one because they
    // have to advance with it.
    for (int start = 0; start < 300; start += 128)
    {
        std::vector<const float*> pointers;
        for (auto& feed : feeds)
            pointers.push_back(feed.data() + start);
        reference.process(pointers.data(), 12, std::min(128, 300 - start), left.data() + start, right.data() + start);
    }
    EXPECT_EQ(out.buffers[0], left);
    EXPECT_EQ(out.buffers[1], right);
    EXPECT_EQ(out.buffers[2], std::vector<float>(300, 0.0f));
    EXPECT_EQ(out.buffers[3], std::vector<float>(300, 0.0f));
}

// Float files may hold NaN or infinite samples: such a sample is silence, on a speaker output and through the
// ears, whose filters would otherwise hold it for good.
TEST(Renderer, ASampleThatIsNotANumberIsSilence)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const float sample : bad)
        for (const int choice : {0, 4})
        {
            // Index 0 is the binaural choice, whose filters remember past samples; the other index
            // covers a speaker output.
            const OutputChoice output = outputChoices()[static_cast<size_t>(choice)];
            Renderer renderer;
            renderer.prepare(rate, 64, planOf({speakerRoute(0, 0), speakerRoute(1, 3)}), output);
            // Ten chunks of 64 frames. The bad sample falls in the first, so the other nine would
            // show anything it left behind.
            Input input(2, 640);
            input.setLevel(0, 0.25f);
            input.setLevel(1, 0.25f);
            // With two tracks, samples 20 and 21 are frame 10 of tracks 0 and 1.
            input.samples[20] = sample;     // track 0 (L)
            input.samples[20 + 1] = sample; // track 1 (LFE)
            const Outputs out = render(renderer, input, output.channelCount());
            for (int o = 0; o < output.channelCount(); ++o)
                for (int f = 0; f < input.frames; ++f)
                    ASSERT_TRUE(std::isfinite(out.at(o, f))) << output.label << " " << sample << " " << o << " @" << f;
        }
}

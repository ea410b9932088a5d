/*
 * Checks how one ADM objects block turns into a keyframe, how polar positions turn into x, y and
 * z, and how a track of keyframes gives its state at a time and marks short spikes. Small builders
 * make the blocks and tracks in memory, so no audio file is needed. The track tests fill keyframes
 * directly and don't go through the block conversion, so a failure there points at the track code
 * alone. The last tests also bound the cost: no heap use per state query and a limited look-ahead
 * per keyframe.
 */
#include "model/object_track.h"

#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace quillon;

namespace
{
// Times are fractions, so 1.5 s is written exactly as seconds(3, 2); a single argument means whole
// seconds.
adm::Time seconds(std::int64_t numerator, std::int64_t denominator = 1)
{
    return adm::Time{numerator, denominator};
}

// Without a distance the field stays absent rather than 1. The table case for azimuth -30 relies
// on this: it expects a point at radius 1, so the conversion itself has to supply the default.
adm::ObjectsBlock polarBlock(float azimuth, float elevation, std::optional<float> distance = std::nullopt)
{
    adm::ObjectsBlock block;
    block.position = adm::SphericalPosition{azimuth, elevation, distance};
    return block;
}

// Without z the field stays absent, and the table expects the conversion to read it as 0.
adm::ObjectsBlock cartesianBlock(float x, float y, std::optional<float> z = std::nullopt)
{
    adm::ObjectsBlock block;
    block.position = adm::CartesianPosition{x, y, z};
    return block;
}

/** A track of keyframes at these times and x positions (y and z 0). */
ObjectTrack trackOf(const std::vector<std::pair<double, float>>& timesAndX)
{
    ObjectTrack track;
    for (const auto& [time, x] : timesAndX)
    {
        ObjectKeyframe keyframe;
        keyframe.time = time;
        keyframe.x = x;
        track.keyframes.push_back(keyframe);
    }
    return track;
}
} // namespace

TEST(KeyframeFromBlock, TableOfBlocks)
{
    struct Case
    {
        std::string what;
        adm::ObjectsBlock block;
        // The expected values in the order that add() takes them: time, x, y, z, then gain,
        // interpolation and the three extents. The polar flag sits between them here but is passed
        // to add() separately.
        double time, x, y, z;
        bool polar;
        double gain, interpolation, extentX, extentY, extentZ;
    };
    std::vector<Case> cases;
    // The list must hold nine values, because the indexes up to 8 are not checked. Passing them as
    // one list keeps each case on a single line.
    const auto add = [&](std::string what, adm::ObjectsBlock block, std::vector<double> expected, bool polar)
    {
        cases.push_back({std::move(what), std::move(block), expected[0], expected[1], expected[2], expected[3], polar,
                         expected[4], expected[5], expected[6], expected[7], expected[8]});
    };

    adm::ObjectsBlock timed;
    timed.rtime = seconds(3, 2);
    add("no position, rtime 1.5 s", timed, {1.5, 0, 0, 0, 1, 0, 0, 0, 0}, false);

    // The three sizes differ so that a mix-up of axes shows: width 0.2 goes to X, depth 0.3 to Y
    // and height 0.1 to Z.
    auto sized = cartesianBlock(0.5f, -0.25f);
    sized.width = 0.2f;
    sized.height = 0.1f;
    sized.depth = 0.3f;
    add("cartesian without Z, sizes as extents", sized, {0, 0.5, -0.25, 0, 1, 0, 0.2, 0.3, 0.1}, false);

    auto negative = cartesianBlock(0.0f, 1.0f, 0.5f);
    negative.width = -0.4f;
    negative.depth = -1.0f;
    add("cartesian, negative sizes give no extent", negative, {0, 0, 1, 0.5, 1, 0, 0, 0, 0}, false);

    add("polar azimuth 90 is left", polarBlock(90.0f, 0.0f, 1.0f), {0, -1, 0, 0, 1, 0, 0, 0, 0}, true);
    // Positive azimuth turns left while x grows to the right, so x is minus the sine: -sin(-30°) =
    // 0.5 and y = cos(-30°) = 0.866.
    add("polar azimuth -30", polarBlock(-30.0f, 0.0f), {0, 0.5, 0.8660254, 0, 1, 0, 0, 0, 0}, true);
    add("polar elevation 90, distance 0.5", polarBlock(0.0f, 90.0f, 0.5f), {0, 0, 0, 0.5, 1, 0, 0, 0, 0}, true);

    // An angular width becomes the sine of half the angle times the distance: sin(30°) * 1 = 0.5.
    // The same value is expected on X and Y, while height alone feeds Z.
    auto wide = polarBlock(0.0f, 0.0f);
    wide.width = 60.0f;
    wide.height = 0.0f;
    wide.depth = 0.0f;
    add("polar width 60 at distance 1", wide, {0, 0, 1, 0, 1, 0, 0.5, 0.5, 0}, true);

    // Width 400 is limited to 180, giving sin(90°) * 2 = 2. Height 90 gives sin(45°) * 2 =
    // 1.4142135. Without the limit, half of 400° would have a negative sine.
    auto clamped = polarBlock(0.0f, 0.0f, 2.0f);
    clamped.width = 400.0f;
    clamped.height = 90.0f;
    add("polar width clamped to 180, height 90, distance 2", clamped, {0, 0, 2, 0, 1, 0, 2, 2, 1.4142135}, true);

    // Depth is a length, not an angle: half of 3 gives 1.5 on X and Y, and Z stays 0. The negative
    // width and height must not reduce that.
    auto deep = polarBlock(0.0f, 0.0f);
    deep.width = -10.0f;
    deep.height = -10.0f;
    deep.depth = 3.0f;
    add("polar depth counts half, negative angles none", deep, {0, 0, 1, 0, 1, 0, 1.5, 1.5, 0}, true);

    // Decibels are taken as amplitude: 10^(-6/20) = 0.5011872.
    auto decibels = cartesianBlock(0.0f, 0.0f);
    decibels.gain = adm::Gain{-6.0, adm::GainUnit::decibels};
    add("gain in dB made linear", decibels, {0, 0, 0, 0, 0.5011872, 0, 0, 0, 0}, false);

    auto linear = cartesianBlock(0.0f, 0.0f);
    linear.gain = adm::Gain{0.25, adm::GainUnit::linear};
    add("linear gain", linear, {0, 0, 0, 0, 0.25, 0, 0, 0, 0}, false);

    // Duration and interpolation length are both set, so the case shows which one wins: with
    // jumpPosition the 0.1 s is used, not the 1 s.
    auto jump = cartesianBlock(0.0f, 0.0f);
    jump.duration = seconds(1);
    jump.jumpPosition = true;
    jump.interpolationLength = 0.1;
    add("jumpPosition with interpolationLength", jump, {0, 0, 0, 0, 1, 0.1, 0, 0, 0}, false);

    // A jump without a length is immediate; the duration of 1 s must not be used in its place.
    auto jumpWithout = jump;
    jumpWithout.interpolationLength.reset();
    add("jumpPosition without interpolationLength", jumpWithout, {0, 0, 0, 0, 1, 0, 0, 0, 0}, false);

    // The interpolation length of 0.1 is still set here and has to be ignored once jumpPosition is
    // false.
    auto noJump = jump;
    noJump.jumpPosition = false;
    add("jumpPosition false: the duration", noJump, {0, 0, 0, 0, 1, 1, 0, 0, 0}, false);

    auto durationOnly = cartesianBlock(0.0f, 0.0f);
    durationOnly.duration = seconds(1, 8);
    add("no jumpPosition: the duration", durationOnly, {0, 0, 0, 0, 1, 0.125, 0, 0, 0}, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectKeyframe k = keyframeFromBlock(c.block);
        EXPECT_DOUBLE_EQ(k.time, c.time);
        // Positions, gain and extents pass through float or trigonometry, so they get a tolerance;
        // time and interpolation length are compared as doubles.
        EXPECT_NEAR(k.x, c.x, 1e-6);
        EXPECT_NEAR(k.y, c.y, 1e-6);
        EXPECT_NEAR(k.z, c.z, 1e-6);
        EXPECT_EQ(k.polar, c.polar);
        EXPECT_NEAR(k.gain, c.gain, 1e-6);
        EXPECT_DOUBLE_EQ(k.interpolationLength, c.interpolation);
        EXPECT_NEAR(k.extentX, c.extentX, 1e-6);
        EXPECT_NEAR(k.extentY, c.extentY, 1e-6);
        EXPECT_NEAR(k.extentZ, c.extentZ, 1e-6);
        EXPECT_FALSE(k.glitch);
    }
}

// The keyframe keeps the sizes exactly as the block gave them, even where the extents made from
// them are limited or dropped. A size that the block leaves out reads as 0.
TEST(KeyframeFromBlock, KeepsTheGivenSizes)
{
    auto block = polarBlock(0.0f, 0.0f);
    block.width = 400.0f;
    block.height = -5.0f;
    const ObjectKeyframe k = keyframeFromBlock(block);
    EXPECT_EQ(k.width, 400.0f);
    EXPECT_EQ(k.height, -5.0f);
    EXPECT_EQ(k.depth, 0.0f);
}

TEST(PolarToCartesian, AxesOfTheFrame)
{
    struct Case
    {
        float azimuth, elevation, distance, x, y, z;
    };
    // The last row uses both angles at once: x = -sin(30°) * cos(30°) = -0.433, y = cos(30°) *
    // cos(30°) = 0.75 and z = sin(30°) = 0.5.
    const std::vector<Case> cases = {
        {0, 0, 1, 0, 1, 0},
        {90, 0, 1, -1, 0, 0},
        {-90, 0, 1, 1, 0, 0},
        {180, 0, 2, 0, -2, 0},
        {0, 90, 1, 0, 0, 1},
        {0, -30, 1, 0, 0.8660254f, -0.5f},
        {30, 30, 1, -0.4330127f, 0.75f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Start values that no case expects, so an output left unwritten fails the comparison.
        float x = 9, y = 9, z = 9;
        polarToCartesian(c.azimuth, c.elevation, c.distance, x, y, z);
        EXPECT_NEAR(x, c.x, 1e-6) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(y, c.y, 1e-6) << c.azimuth << " " << c.elevation;
        EXPECT_NEAR(z, c.z, 1e-6) << c.azimuth << " " << c.elevation;
    }
}

// Position moves from the previous keyframe to the new one over the new keyframe's interpolation
// length, counted from its time. Gain is not interpolated: halfway through the move it already has
// the new value 0.25.
TEST(ObjectTrackStateAt, InterpolationAndTolerance)
{
    // Keyframes at 2 s (x 0) and 3 s (x 1) as an object starting at 2 s with blocks at rtime 0 and 1 s gives.
    const auto trackWith = [](double interpolation)
    {
        ObjectTrack track = trackOf({{2.0, 0.0f}, {3.0, 1.0f}});
        track.keyframes[0].interpolationLength = 1.0; // never used: the first keyframe has no predecessor
        track.keyframes[0].gain = 0.5f;
        track.keyframes[1].interpolationLength = interpolation;
        track.keyframes[1].gain = 0.25f;
        track.keyframes[1].y = 2.0f;
        return track;
    };
    struct Case
    {
        std::string what;
        double interpolation;
        double t;
        bool found;
        float x, y, gain;
    };
    // At 3.05 s with 0.1 s of interpolation the move is 0.05 / 0.1 = half done, so x is 0.5 and y
    // is 1. The cases around 0.5 ns and 2 ns enclose the time tolerance: a query 0.5 ns early
    // already counts as the keyframe's start, one 2 ns early does not.
    const std::vector<Case> cases = {
        {"jump with 0.1 s: halfway at 0.05 s", 0.1, 3.05, true, 0.5f, 1.0f, 0.25f},
        {"jump with 0.1 s: there at 0.1 s", 0.1, 3.1, true, 1.0f, 2.0f, 0.25f},
        {"jump with 0.1 s: stays after", 0.1, 3.5, true, 1.0f, 2.0f, 0.25f},
        {"duration 1 s: halfway at 0.5 s", 1.0, 3.5, true, 0.5f, 1.0f, 0.25f},
        {"duration 1 s: there at 1 s", 1.0, 4.0, true, 1.0f, 2.0f, 0.25f},
        {"no interpolation: there at once", 0.0, 3.0, true, 1.0f, 2.0f, 0.25f},
        {"before the second keyframe", 0.1, 2.999, true, 0.0f, 0.0f, 0.5f},
        {"first keyframe is never interpolated", 0.1, 2.5, true, 0.0f, 0.0f, 0.5f},
        {"0.5 ns before the first keyframe", 0.1, 2.0 - 0.5e-9, true, 0.0f, 0.0f, 0.5f},
        {"2 ns before the first keyframe", 0.1, 2.0 - 2e-9, false, 0.0f, 0.0f, 0.0f},
        {"0.5 ns before the second keyframe starts it", 0.0, 3.0 - 0.5e-9, true, 1.0f, 2.0f, 0.25f},
        {"time not a number", 0.1, std::nan(""), false, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectTrack track = trackWith(c.interpolation);
        ObjectKeyframe out;
        // A wrong answer ends the test here, since the state is only worth comparing when one was
        // found.
        ASSERT_EQ(track.stateAt(c.t, out), c.found);
        if (!c.found)
            continue;
        EXPECT_NEAR(out.x, c.x, 1e-6);
        EXPECT_NEAR(out.y, c.y, 1e-6);
        EXPECT_EQ(out.gain, c.gain);
    }
    // A track without keyframes has no state at any time and must say so instead of reading a
    // first element.
    ObjectKeyframe out;
    EXPECT_FALSE(ObjectTrack{}.stateAt(0.0, out));
}

// Queries the state 60010 times from -0.01 s to 59.999 s over keyframes 50 ms apart that end at
// 49.95 s. This covers times before the first keyframe, inside moves and after the last one.
TEST(ObjectTrackStateAt, MakesNoAllocation)
{
    std::vector<std::pair<double, float>> keyframes;
    for (int i = 0; i < 1000; ++i)
        keyframes.emplace_back(i * 0.05, static_cast<float>(i % 7));
    ObjectTrack track = trackOf(keyframes);
    // The length equals the spacing, so each keyframe after the first is still moving until the
    // next one starts and the interpolating path is the one measured.
    for (auto& keyframe : track.keyframes)
        keyframe.interpolationLength = 0.05;
    ObjectKeyframe out;
    float sum = 0.0f;
    // The track and the output are built before this point, so only allocations made by the
    // queries are counted.
    const auto heap = quillon::testing::heapCountsOf(
        [&]
        {
            for (int i = -10; i < 60000; ++i)
                if (track.stateAt(i * 0.001, out))
                    sum += out.x;
        });
    EXPECT_EQ(heap.allocations, 0u);
    // A sum above zero shows that the queries did find states; otherwise zero allocations would
    // prove nothing.
    EXPECT_GT(sum, 0.0f);
}

TEST(ObjectTrackMarkGlitches, SpikesThatComeBack)
{
    struct Case
    {
        std::string what;
        std::vector<float> x;
        double spacing;
        std::vector<bool> glitches;
        // One time per spike, that of its first keyframe, even when several keyframes are marked.
        std::vector<double> glitchTimes;
    };
    // The return cases show how near the start value a spike must come back: after an excursion of
    // 0.5, 0.17 counts as back and 0.19 does not. In the window case the keyframes are 40 ms
    // apart, so the spike starts at 0.04 s and returns at 0.16 s, 0.12 s later and past the window
    // of 0.1 s.
    const std::vector<Case> cases = {
        {"out 0.5 and back within 10 ms", {0, 0.5f, 0}, 0.01, {false, true, false}, {0.01}},
        {"the same with 200 ms spacing", {0, 0.5f, 0}, 0.2, {false, false, false}, {}},
        {"back only to 0.19 after 0.5", {0, 0.5f, 0.19f}, 0.01, {false, false, false}, {}},
        {"back to 0.17 after 0.5", {0, 0.5f, 0.17f}, 0.01, {false, true, false}, {0.01}},
        {"two keyframes only", {0, 0.5f}, 0.01, {false, false}, {}},
        {"a jump of 0.1 is no spike", {0, 0.1f, 0}, 0.01, {false, false, false}, {}},
        {"a two-keyframe spike", {0, 0.5f, 0.6f, 0}, 0.01, {false, true, true, false}, {0.01}},
        {"two spikes in a row", {0, 0.5f, 0, 0.5f, 0}, 0.01, {false, true, false, true, false}, {0.01, 0.03}},
        {"return after the window", {0, 0.5f, 0.5f, 0.5f, 0}, 0.04, {false, false, false, false, false}, {}},
        {"a step that stays", {0, 1, 1, 1}, 0.01, {false, false, false, false}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<double, float>> keyframes;
        for (std::size_t i = 0; i < c.x.size(); ++i)
            keyframes.emplace_back(static_cast<double>(i) * c.spacing, c.x[i]);
        ObjectTrack track = trackOf(keyframes);
        // A leftover time from an earlier run; the size check below fails if marking adds to the
        // list instead of replacing it.
        track.glitchTimes = {99.0};
        for (auto& keyframe : track.keyframes)
            keyframe.glitch = true; // earlier marks are cleared
        track.markGlitches(0.1, 0.15f);
        std::vector<bool> glitches;
        for (const auto& keyframe : track.keyframes)
            glitches.push_back(keyframe.glitch);
        EXPECT_EQ(glitches, c.glitches);
        ASSERT_EQ(track.glitchTimes.size(), c.glitchTimes.size());
        for (std::size_t i = 0; i < c.glitchTimes.size(); ++i)
            EXPECT_NEAR(track.glitchTimes[i], c.glitchTimes[i], 1e-12);
    }
}

TEST(ObjectTrackMarkGlitches, LooksAheadABoundedNumberOfKeyframes)
{
    // A spike of n keyframes within 0.1 s, then back: found while n fits the look-ahead.
    const auto spike = [](std::size_t n)
    {
        std::vector<std::pair<double, float>> keyframes = {{0.0, 0.0f}};
        for (std::size_t i = 1; i <= n; ++i)
            keyframes.emplace_back(static_cast<double>(i) * 1e-5, 0.5f);
        keyframes.emplace_back(static_cast<double>(n + 1) * 1e-5, 0.0f);
        return trackOf(keyframes);
    };
    // These two lengths sit on either side of the limit: one keyframe fewer than the look-ahead is
    // still found, exactly the look-ahead is not.
    ObjectTrack inside = spike(maxGlitchLookahead - 1);
    inside.markGlitches(0.1, 0.15f);
    EXPECT_EQ(inside.glitchTimes.size(), 1u);
    ObjectTrack beyond = spike(maxGlitchLookahead);
    beyond.markGlitches(0.1, 0.15f);
    EXPECT_TRUE(beyond.glitchTimes.empty());

    // A hostile track: 100000 keyframes at one time, each a jump from the one before, never coming back. Without
    // the bound every keyframe would scan all those after it.
    std::vector<std::pair<double, float>> keyframes;
    // Each step is 1, above the threshold of 0.15, so every keyframe after the first could start a
    // spike, and equal times mean the window never closes. An unbounded search would make about 5
    // billion comparisons.
    for (int i = 0; i < 100000; ++i)
        keyframes.emplace_back(0.0, static_cast<float>(i));
    ObjectTrack hostile = trackOf(keyframes);
    hostile.markGlitches(0.1, 0.15f);
    EXPECT_TRUE(hostile.glitchTimes.empty());
}

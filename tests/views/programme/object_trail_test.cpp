#include "views/programme/object_trail.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "editor/theme.h"

using namespace quillon;

namespace
{
/** A track of `count` keyframes evenly spread over [start, end], moving along x. */
ObjectTrack evenTrack(int count, double start, double end)
{
    ObjectTrack track;
    for (int i = 0; i < count; ++i)
    {
        ObjectKeyframe k;
        k.time = count > 1 ? start + (end - start) * i / (count - 1) : start;
        k.x = -1.0f + 2.0f * float(i) / float(std::max(count - 1, 1));
        track.keyframes.push_back(k);
    }
    return track;
}

void markGlitch(ObjectTrack& track, std::initializer_list<std::size_t> indices)
{
    for (std::size_t i : indices)
        track.keyframes[i].glitch = true;
}
} // namespace

TEST(TrailFigure, SegmentCountsStayBelowOneHundredAndTwenty)
{
    struct Case
    {
        int keyframesInWindow;
        std::size_t segments;
        std::size_t lastJoined; // index of the last keyframe the trail reaches
    };
    const Case cases[] = {{2, 1, 1},       {50, 49, 49},    {100, 99, 99},   {119, 118, 118},  {120, 119, 119},
                          {239, 238, 238}, {240, 119, 238}, {480, 119, 476}, {1200, 119, 1190}};
    for (const Case& c : cases)
    {
        // The window [6, 10] s holds every keyframe; the view time is the last one's.
        const ObjectTrack track = evenTrack(c.keyframesInWindow, 6.0, 10.0);
        const TrailFigure figure = trailFigure(track, 10.0, 4.0);
        ASSERT_EQ(figure.segments.size(), c.segments) << c.keyframesInWindow;
        EXPECT_EQ(figure.segments.front().from, 0u);
        EXPECT_EQ(figure.segments.back().to, c.lastJoined) << c.keyframesInWindow;
        EXPECT_TRUE(figure.glitchRuns.empty());
    }
}

TEST(TrailFigure, TheWindowIsFoundByTimeAndAgesFadeTheSegments)
{
    // Keyframes every 0.5 s from 0 to 20 s; at 10 s the window holds 6.0 .. 10.0 (9 keyframes).
    const ObjectTrack track = evenTrack(41, 0.0, 20.0);
    const TrailFigure figure = trailFigure(track, 10.0, 4.0);
    ASSERT_EQ(figure.segments.size(), 8u);
    EXPECT_EQ(figure.segments.front().from, 12u);
    EXPECT_EQ(figure.segments.back().to, 20u);
    EXPECT_FLOAT_EQ(figure.segments.back().alpha, 0.85f); // its keyframe lies at the view time
    EXPECT_FLOAT_EQ(figure.segments.front().alpha, 0.85f * (1.0f - 3.5f / 4.0f));

    // Between keyframes the trail ends at the last keyframe, not at the interpolated position.
    const TrailFigure between = trailFigure(track, 10.3, 4.0);
    EXPECT_EQ(between.segments.back().to, 20u);
    EXPECT_EQ(between.segments.front().from, 13u); // 6.3 s: the first keyframe at or after is 6.5 s

    // A keyframe exactly one window old can start the trail; each segment takes the age of its end.
    const TrailFigure old = trailFigure(evenTrack(3, 2.0, 6.0), 10.0, 8.0);
    ASSERT_EQ(old.segments.size(), 2u);
    EXPECT_FLOAT_EQ(old.segments[0].alpha, 0.85f * (1.0f - 6.0f / 8.0f));
    EXPECT_FLOAT_EQ(old.segments[1].alpha, 0.85f * (1.0f - 4.0f / 8.0f));
}

TEST(TrailFigure, NothingForShortWindowsOrAllGlitches)
{
    // Fewer than two keyframes in the track.
    EXPECT_TRUE(trailFigure(evenTrack(1, 9.0, 9.0), 10.0, 4.0).segments.empty());
    EXPECT_TRUE(trailFigure(ObjectTrack{}, 10.0, 4.0).segments.empty());

    // A window holding one keyframe, although the track has many before it.
    ObjectTrack sparse = evenTrack(100, 0.0, 5.0);
    ObjectKeyframe late;
    late.time = 9.5;
    sparse.keyframes.push_back(late);
    const TrailFigure single = trailFigure(sparse, 10.0, 4.0);
    EXPECT_TRUE(single.segments.empty());
    EXPECT_TRUE(single.glitchRuns.empty());

    // Every keyframe of the window is a glitch: not even the glitch runs are drawn.
    ObjectTrack glitchy = evenTrack(10, 0.0, 9.0);
    markGlitch(glitchy, {6, 7, 8, 9});
    const TrailFigure allGlitch = trailFigure(glitchy, 9.0, 3.0);
    EXPECT_TRUE(allGlitch.segments.empty());
    EXPECT_TRUE(allGlitch.glitchRuns.empty());

    // A window of no length, or a time that is not a number.
    EXPECT_TRUE(trailFigure(evenTrack(10, 0.0, 9.0), 9.0, 0.0).segments.empty());
    EXPECT_TRUE(trailFigure(evenTrack(10, 0.0, 9.0), std::nan(""), 4.0).segments.empty());
}

TEST(TrailFigure, GlitchRunsAreBridgedAndMarked)
{
    // Keyframes at 0, 1, ..., 10 s; the view time 10 s and a window of 4 s holds 6 .. 10.
    ObjectTrack track = evenTrack(11, 0.0, 10.0);
    markGlitch(track, {8});
    TrailFigure figure = trailFigure(track, 10.0, 4.0);
    // The solid trail bridges keyframe 8: 6-7, 7-9, 9-10.
    ASSERT_EQ(figure.segments.size(), 3u);
    EXPECT_EQ(figure.segments[1].from, 7u);
    EXPECT_EQ(figure.segments[1].to, 9u);
    ASSERT_EQ(figure.glitchRuns.size(), 1u);
    EXPECT_EQ(figure.glitchRuns[0].first, 7u);
    EXPECT_EQ(figure.glitchRuns[0].last, 9u);
    EXPECT_FLOAT_EQ(figure.glitchRuns[0].alpha, 0.25f + 0.7f * 0.5f);

    // A run at the view time, reaching past the window to the end of the track, then one that ends the track.
    ObjectTrack reaching = evenTrack(16, 0.0, 15.0);
    markGlitch(reaching, {10, 11, 12});
    figure = trailFigure(reaching, 10.0, 4.0);
    ASSERT_EQ(figure.glitchRuns.size(), 1u);
    EXPECT_EQ(figure.glitchRuns[0].first, 9u);
    EXPECT_EQ(figure.glitchRuns[0].last, 13u); // the first keyframe after the run, outside the window
    EXPECT_FLOAT_EQ(figure.glitchRuns[0].alpha, 0.95f);
    markGlitch(reaching, {13, 14, 15});
    figure = trailFigure(reaching, 10.0, 4.0);
    ASSERT_EQ(figure.glitchRuns.size(), 1u);
    EXPECT_EQ(figure.glitchRuns[0].last, 15u); // no keyframe after it: the run's own last one

    // A run starting the window begins at the keyframe before it; one starting the track at itself. Runs a
    // window old or older fade to 0.25. The trail starts at the first keyframe that is not a glitch.
    ObjectTrack early = evenTrack(11, 0.0, 10.0);
    markGlitch(early, {0, 1, 5});
    figure = trailFigure(early, 4.0, 4.0);
    ASSERT_EQ(figure.glitchRuns.size(), 1u);
    EXPECT_EQ(figure.glitchRuns[0].first, 0u);
    EXPECT_EQ(figure.glitchRuns[0].last, 2u);
    EXPECT_FLOAT_EQ(figure.glitchRuns[0].alpha, 0.25f);
    EXPECT_EQ(figure.segments.front().from, 2u);
    figure = trailFigure(early, 9.0, 4.0);
    ASSERT_EQ(figure.glitchRuns.size(), 1u);
    EXPECT_EQ(figure.glitchRuns[0].first, 4u);
    EXPECT_EQ(figure.glitchRuns[0].last, 6u);

    // Two runs in one window, each its own polyline.
    ObjectTrack twoRuns = evenTrack(11, 0.0, 10.0);
    markGlitch(twoRuns, {7, 9});
    figure = trailFigure(twoRuns, 10.0, 4.0);
    ASSERT_EQ(figure.glitchRuns.size(), 2u);
    EXPECT_EQ(figure.glitchRuns[1].first, 8u);
    EXPECT_EQ(figure.glitchRuns[1].last, 10u);
}

TEST(TrailFigure, PositionsThatAreNotFiniteAreNeverJoined)
{
    ObjectTrack track = evenTrack(11, 0.0, 10.0);
    track.keyframes[6].x = std::numeric_limits<float>::quiet_NaN();
    track.keyframes[8].y = std::numeric_limits<float>::infinity();
    const TrailFigure figure = trailFigure(track, 10.0, 4.0);
    for (const TrailSegment& s : figure.segments)
    {
        EXPECT_NE(s.from, 6u);
        EXPECT_NE(s.to, 6u);
        EXPECT_NE(s.from, 8u);
        EXPECT_NE(s.to, 8u);
    }
    ASSERT_EQ(figure.segments.size(), 2u); // 7-9, 9-10

    // Drawing such a figure through a projection leaves the bad points out instead of painting NaN paths.
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics g(image);
    ObjectTrack glitchy = track;
    glitchy.keyframes[7].glitch = true;
    const TrailFigure withRun = trailFigure(glitchy, 10.0, 4.0);
    ASSERT_FALSE(withRun.glitchRuns.empty());
    int projected = 0;
    drawTrailFigure(g, glitchy, withRun, juce::Colours::white,
                    [&](const ObjectKeyframe& k)
                    {
                        ++projected;
                        return juce::Point<float>{32.0f + 30.0f * k.x, 32.0f - 30.0f * k.y};
                    });
    EXPECT_GT(projected, 0);
}

TEST(TrailFigure, GlitchRunsAreDrawnAsRedDashesThroughTheirKeyframes)
{
    applyTheme(false);
    // A spike out to x = 0.8 at 8 s, between keyframes on the centre line.
    ObjectTrack track = evenTrack(11, 0.0, 10.0);
    for (ObjectKeyframe& k : track.keyframes)
        k.x = 0.0f;
    track.keyframes[8].x = 0.8f;
    track.keyframes[8].glitch = true;
    TrailFigure figure = trailFigure(track, 10.0, 4.0);
    figure.segments.clear(); // only the run
    ASSERT_EQ(figure.glitchRuns.size(), 1u);

    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        drawTrailFigure(g, track, figure, juce::Colours::white,
                        [](const ObjectKeyframe& k) {
                            return juce::Point<float>{10.0f + 180.0f * k.x, 10.0f + 8.0f * float(k.time - 6.0)};
                        });
    }
    // Along the way out (from (10, 18) to (154, 26)) some dashes are painted, in red; nothing far from it.
    int painted = 0;
    for (int x = 14; x < 150; ++x)
    {
        const int y = int(std::lround(18.0 + 8.0 * (x - 10) / 144.0));
        for (int dy = -1; dy <= 1; ++dy)
            if (image.getPixelAt(x, y + dy).getAlpha() > 0)
            {
                ++painted;
                const juce::Colour pixel = image.getPixelAt(x, y + dy);
                EXPECT_GT(int(pixel.getRed()), int(pixel.getGreen()) + 60) << x; // red, not the white trail colour
                break;
            }
    }
    EXPECT_GT(painted, 40);
    EXPECT_LT(painted, 120); // dashed, not solid
    EXPECT_EQ(image.getPixelAt(100, 80).getAlpha(), 0);
}

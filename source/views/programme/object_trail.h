#pragma once

// The fading trail of an object over the last seconds before the view time, with its position glitches marked:
// which keyframes it joins and how faint each piece is (a pure function), and the drawing of that figure through
// a page's own projection. The spatial page and the 3-D page draw their trails from it.

#include <cstddef>
#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/object_track.h"

namespace quillon
{
/** A piece of the solid trail: from one keyframe to a later one (indices into the track's keyframes), at the
    alpha of its end's age: 0.85 at the view time, 0 one window earlier. */
struct TrailSegment
{
    std::size_t from = 0;
    std::size_t to = 0;
    float alpha = 0.0f;
};

/** A run of glitch keyframes as a polyline over the consecutive keyframes first..last: the keyframe before the
    run, the run, and the first keyframe after it (wherever it lies); alpha 0.95 for a run starting at the view
    time down to 0.25 for one a window old or older. */
struct TrailGlitchRun
{
    std::size_t first = 0;
    std::size_t last = 0;
    float alpha = 0.0f;
};

struct TrailFigure
{
    std::vector<TrailSegment> segments;
    std::vector<TrailGlitchRun> glitchRuns;
};

/** The trail of a track at the view time `now` over `window` seconds. The window holds the keyframes from the
    first at or after now - window to the last at or before now (found by bisection); with fewer than two of
    them, or none usable, the figure is empty. The solid trail starts at the window's first keyframe that is not
    a glitch and joins every s-th keyframe after it (s = max(1, n / 120) for n keyframes in the window, so fewer
    than 240 segments), passing over glitch keyframes on that grid, which the next segment bridges. Every run of
    glitch keyframes starting in the window becomes a glitch polyline. A keyframe whose position is not finite
    is treated as a glitch for the solid trail and left out of the polylines, so nothing is drawn through it. */
TrailFigure trailFigure(const ObjectTrack& track, double now, double window);

/** Where a page puts a keyframe's position on the screen. */
using TrailProjection = std::function<juce::Point<float>(const ObjectKeyframe&)>;

/** Draws a figure of that track: each segment 5 px wide at a quarter of its alpha then 1.6 px at its alpha, in
    the colour, flat ends; each glitch run dashed (4 px on, 3 off, 1.4 px, mitred, flat ends) in the theme's red.
    Points the projection puts at a non-finite place are left out. */
void drawTrailFigure(juce::Graphics& g, const ObjectTrack& track, const TrailFigure& figure, juce::Colour colour,
                     const TrailProjection& project);
} // namespace quillon

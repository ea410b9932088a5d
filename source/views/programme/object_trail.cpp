/*
 * Works in two stages that share keyframe indices: the first picks which keyframes of a track to
 * join and how strongly, the second projects them and strokes the result. The selection bisects on
 * time, so the keyframes must be sorted by it. Its figure holds indices and not positions, so it
 * has to be drawn with the same track, unchanged since. Solid segments go out as one batch, then
 * each glitch run is dashed on top of them.
 */
#include "views/programme/object_trail.h"

#include <algorithm>
#include <cmath>

#include "editor/theme.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/paint_recording.h"

namespace quillon
{
namespace
{
bool finitePosition(const ObjectKeyframe& k)
{
    return std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z);
}

bool solidPoint(const ObjectKeyframe& k)
{
    return !k.glitch && finitePosition(k);
}

bool finitePoint(juce::Point<float> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

TrailFigure trailFigure(const ObjectTrack& track, double now, double window)
{
    TrailFigure figure;
    const std::vector<ObjectKeyframe>& keys = track.keyframes;
    // Written as a negation so that a NaN window is refused too; this also keeps the division by
    // the window below well defined.
    if (keys.size() < 2 || !std::isfinite(now) || !(window > 0.0) || !std::isfinite(window))
        return figure;

    const auto byTime = [](const ObjectKeyframe& k, double t) { return k.time < t; };
    // Both ends are inclusive: with keyframes at 0, 1, 2, 3 and 4 s, now 3 and a window of 2, low
    // is 1 and high is 3.
    const auto lowIt = std::lower_bound(keys.begin(), keys.end(), now - window, byTime);
    const auto highIt =
        std::upper_bound(keys.begin(), keys.end(), now, [](double t, const ObjectKeyframe& k) { return t < k.time; });
    if (highIt - lowIt < 2)
        return figure;
    const std::size_t low = std::size_t(lowIt - keys.begin());
    const std::size_t high = std::size_t(highIt - keys.begin()) - 1; // last keyframe at or before now
    const std::size_t count = high - low + 1;
    // Up to 239 keyframes the step stays 1; 600 give a step of 5 and at most 119 segments.
    const std::size_t step = std::max<std::size_t>(1, count / 120);

    std::size_t start = low;
    while (start <= high && !solidPoint(keys[start]))
        ++start;
    if (start > high)
        return figure;

    const auto freshness = [&](std::size_t i)
    { return 1.0f - float(std::clamp((now - keys[i].time) / window, 0.0, 1.0)); };

    figure.segments.reserve((high - start) / step);
    std::size_t previous = start;
    for (std::size_t j = start + step; j <= high; j += step)
        if (solidPoint(keys[j]))
        {
            // The age is that of the segment's later end: half a window old gives 0.85 * 0.5 =
            // 0.425.
            figure.segments.push_back({previous, j, 0.85f * freshness(j)});
            previous = j;
        }

    for (std::size_t i = low; i <= high;)
    {
        if (!keys[i].glitch)
        {
            ++i;
            continue;
        }
        std::size_t runEnd = i;
        // The run is followed to its end even past the view time, which also ends the outer loop.
        while (runEnd + 1 < keys.size() && keys[runEnd + 1].glitch)
            ++runEnd;
        // Neighbours are clamped to the track: glitches at 4 and 5 of ten keyframes give 3..6,
        // while a run at the very start or end has no keyframe to join on that side.
        figure.glitchRuns.push_back(
            {i > 0 ? i - 1 : i, runEnd + 1 < keys.size() ? runEnd + 1 : runEnd, 0.25f + 0.7f * freshness(i)});
        i = runEnd + 1;
    }
    return figure;
}

void drawTrailFigure(juce::Graphics& g, const ObjectTrack& track, const TrailFigure& figure, juce::Colour colour,
                     const TrailProjection& project)
{
    const std::vector<ObjectKeyframe>& keys = track.keyframes;
    std::vector<BoxedLineStrokes> strokes;
    strokes.reserve(figure.segments.size());
    for (const TrailSegment& segment : figure.segments)
    {
        const juce::Point<float> a = project(keys[segment.from]);
        const juce::Point<float> b = project(keys[segment.to]);
        // Must come before the box is made, since a non-finite corner has no integer container.
        // The box's margin of 4 px covers half the wider stroke, 2.5 px, and its smoothing.
        if (!finitePoint(a) || !finitePoint(b))
            continue;
        // The software renderer builds every fill over the whole clip's height; clipped to the segment's own
        // box (which holds all of both strokes) a fill costs what the segment covers, for the same pixels.
        strokes.push_back({juce::Rectangle<float>(a, b).expanded(4.0f).getSmallestIntegerContainer(),
                           {a, b},
                           withAlphaFactor(colour, 0.25f * segment.alpha),
                           withAlphaFactor(colour, segment.alpha),
                           5.0f,
                           1.6f});
    }
    drawBoxedLineStrokes(g, strokes);

    const float dashes[] = {4.0f, 3.0f};
    const juce::PathStrokeType stroke(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (const TrailGlitchRun& run : figure.glitchRuns)
    {
        juce::Path polyline;
        bool started = false; // a path holding only its start point still counts as empty
        for (std::size_t i = run.first; i <= run.last; ++i)
        {
            // The line then runs straight between the neighbours that remain.
            if (!finitePosition(keys[i]))
                continue;
            const juce::Point<float> p = project(keys[i]);
            if (!finitePoint(p))
                continue;
            if (started)
                polyline.lineTo(p);
            else
                polyline.startNewSubPath(p);
            started = true;
        }
        if (polyline.isEmpty())
            continue;
        // Undoes this run's clip on every way out of the iteration, so the next run starts from
        // the full clip.
        const juce::Graphics::ScopedSaveState saved(g);
        if (!clipToFigure(g, polyline.getBounds(), 4.0f))
            continue;
        juce::Path dashed;
        stroke.createDashedStroke(dashed, polyline, dashes, 2);
        g.setColour(withAlphaFactor(ThemeColours::red, run.alpha));
        g.fillPath(dashed);
    }
}
} // namespace quillon

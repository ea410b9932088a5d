// The two plots of the spatial page: the top view with its density map, collision and focus lines, labels and
// chips, and the side view; both with trails, size halos and markers.

#include "views/programme/spatial_view.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/object_trail.h"
#include "views/programme/spatial_density.h"
#include "views/programme/spatial_drawing_helpers.h"

namespace quillon
{
namespace
{
// Object positions and sizes here are in cube units, each axis running from -1 to 1, while this
// window is in seconds and is handed to trailFigure together with the current time. Both views use
// the same value, so their trails cover the same stretch of time.
constexpr double trailWindowSeconds = 4.0;
// Since an extent is half the halo's width in cube units, a plot 400 px wide draws a size at this
// floor as 0.005 * 400 = 2 px, and a smaller one would vanish under its own marker.
constexpr float sizeFloor = 0.005f;

// One bad coordinate rejects the whole position, even where a view projects only two of the three.
// Markers, halos, focus lines and object chips ask this before projecting, because NaN or infinity
// would otherwise end up in pixel coordinates.
bool finitePosition(const ObjectKeyframe& k)
{
    return std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z);
}

float largestExtent(const ObjectKeyframe& k)
{
    // No finiteness test happens here, so callers have to judge the extents or the result
    // themselves before relying on it.
    return std::max({k.extentX, k.extentY, k.extentZ});
}

/** A size halo is drawn only for a size the view can draw. */
bool hasDrawableSize(const ObjectKeyframe& k)
{
    // All three extents must be finite although each view draws only two, so an object shows its
    // halo in both views or in neither. The floor applies to the largest one: extents of 0.3, 0
    // and 0 pass, and the top view then gets an ellipse with no height.
    return std::isfinite(k.extentX) && std::isfinite(k.extentY) && std::isfinite(k.extentZ) &&
           largestExtent(k) >= sizeFloor;
}

/** The extent as a radius: a size that is not finite or negative counts as none. */
float usableExtent(const ObjectKeyframe& k)
{
    // Zero is the neutral value for collisionPairs, which subtracts this from a distance; a
    // negative extent passed through would widen the gap and hide a collision.
    const float e = largestExtent(k);
    return std::isfinite(e) && e > 0.0f ? e : 0.0f;
}

void paintPlotBackground(juce::Graphics& g, juce::Rectangle<float> area, float brighten)
{
    // The gradient runs from the centre to the bottom right corner, so the plain panel colour is
    // reached only at the corners and the middle of each edge is still slightly brighter.
    setRadialBackdropFill(g,
                          juce::ColourGradient(ThemeColours::panelAlt.brighter(brighten), area.getCentre(),
                                               ThemeColours::panel, area.getBottomRight(), true),
                          area);
    g.fillRoundedRectangle(area, 4.0f);
}

void paintFrame(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The corner radius matches the 4 px of paintPlotBackground; change both together or the
    // outline will leave the edge of the fill.
    juce::Path frame;
    frame.addRoundedRectangle(area, 4.0f);
    drawGlowPath(g, frame, ThemeColours::accent, 1.0f, 0.55f);
}

juce::Font captionFont()
{
    return appFont(10.5f, juce::Font::bold, 0.12f);
}

juce::Font defaultSans(float height, int style)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), height, style);
}

/** Whether a figure drawn within these bounds can touch the pixels being painted: figures entirely outside the
    clip are skipped, which changes no pixel and spares their rasterising when only part of the page is repainted. */
struct ClipTest
{
    // The clip is read once, at construction, so a test belongs at the start of a paint method,
    // before any narrower clip is set. It also holds only for the Graphics and origin it was built
    // from.
    explicit ClipTest(const juce::Graphics& g) : clip(g.getClipBounds().toFloat()) {}
    bool operator()(juce::Rectangle<float> bounds) const { return clip.intersects(bounds); }
    juce::Rectangle<float> clip;
};

/** The bounds of a round marker of that radius with its halo (3.2 radii) and a pixel of smoothing. */
juce::Rectangle<float> markerBounds(juce::Point<float> centre, float radius)
{
    // A radius of 5 gives a reach of 3.2 * 5 + 2 = 18 px and so a box 36 px wide. An estimate
    // smaller than what is really drawn would leave cut-off halos after a partial repaint.
    const float reach = 3.2f * std::abs(radius) + 2.0f;
    return {centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach};
}

/** How far the glows of the frames and front bars reach outside a plot (6 x 3 px wide at the widest). */
constexpr float glowReach = 12.0f;

/** The size halos, then the markers, of the objects in the order given, through a view's projection: an active
    object's halo and marker at full strength when focused and a quarter otherwise; a hollow ring for one that has
    not started. */
template <typename Project, typename HaloSize, typename Radius>
void paintObjectFigures(juce::Graphics& g, const ClipTest& visible,
                        const std::vector<SpatialView::ObjectState>& ordered, const std::function<bool(int)>& focused,
                        Project project, HaloSize haloSize, Radius radiusOf, float ringThickness)
{
    // Halos get a pass of their own so that no object's halo can cover the marker of another,
    // whatever the order of the list.
    for (const SpatialView::ObjectState& s : ordered)
    {
        if (!s.active || !finitePosition(s.state) || !hasDrawableSize(s.state))
            continue;
        const juce::Point<float> size = haloSize(s.state);
        // The halo size is a full width and height, centred on the object. The views pass extent
        // times plot size, and as the plot spans two cube units, an extent of 0.2 in a 400 px plot
        // gives 80 px, which reaches 0.2 units to either side.
        const juce::Rectangle<float> ellipse = juce::Rectangle<float>(size.x, size.y).withCentre(project(s.state));
        if (!visible(ellipse.expanded(5.0f)))
            continue;
        juce::Path halo;
        halo.addEllipse(ellipse);
        drawSizeHalo(g, halo, objectColourForIndex(s.objectIndex), focused(s.objectIndex) ? 1.0f : 0.25f);
    }
    // This pass also takes objects that have not started, which the halo pass leaves out. The
    // radius is asked for only after the position test, so a radius function may use the
    // coordinates without checking them.
    for (const SpatialView::ObjectState& s : ordered)
    {
        if (!finitePosition(s.state))
            continue;
        const juce::Point<float> p = project(s.state);
        const float r = radiusOf(s.state);
        if (!visible(markerBounds(p, r)))
            continue;
        const juce::Colour colour = objectColourForIndex(s.objectIndex);
        if (s.active)
            drawHaloMarker(g, p, r, colour, focused(s.objectIndex) ? 1.0f : 0.25f);
        else
        {
            // The saved state confines the clip set for this ring to this one object; without it
            // the following markers would be cut to the ring's bounds. The ring's strength does
            // not depend on the focus, unlike that of active markers.
            const juce::Graphics::ScopedSaveState saved(g);
            g.setColour(colour.withAlpha(juce::uint8(0x8C)));
            if (clipToFigure(g, {p.x - r, p.y - r, 2.0f * r, 2.0f * r}, ringThickness))
                g.drawEllipse(p.x - r, p.y - r, 2.0f * r, 2.0f * r, ringThickness);
        }
    }
}

// The list is taken by value, so the caller's own list keeps its track order, on which the chips'
// precedence and the indices from collisionPairs depend. The stable sort keeps objects with equal
// keys in track order, so they do not swap places from one paint to the next.
std::vector<SpatialView::ObjectState> sortedBy(std::vector<SpatialView::ObjectState> states,
                                               bool (*before)(const SpatialView::ObjectState&,
                                                              const SpatialView::ObjectState&))
{
    std::stable_sort(states.begin(), states.end(), before);
    return states;
}
} // namespace

juce::String SpatialView::elideText(const juce::String& text, int maxCharacters)
{
    if (text.length() <= maxCharacters)
        return text;
    // With a limit of 8, a label of 8 characters stays whole and one of 9 becomes its first 7 plus
    // the dots. The lower bound of 0 keeps a limit below 1 from asking for a negative length,
    // leaving just the dots.
    return text.substring(0, std::max(maxCharacters - 1, 0)) + "...";
}

juce::Rectangle<float> SpatialView::speakerLabelBounds(juce::Point<float> p, float x, float y, float width)
{
    // The front and back walls are tested before the side walls, so a corner speaker at x = -1, y
    // = 1 gets its label above and not beside it. The 0.99 limits let a position that is only just
    // short of the wall count as on it.
    if (y >= 0.99f)
        return {p.x - width / 2.0f, p.y - 25.0f, width, 14.0f};
    if (y <= -0.99f)
        return {p.x - width / 2.0f, p.y + 11.0f, width, 14.0f};
    // The label's right edge ends 13 px left of the speaker: at p.x = 100 with a width of 30 it
    // spans 57 to 87, centred on the speaker's height. The branch for the right wall mirrors this.
    if (x <= -0.99f)
        return {p.x - 13.0f - width, p.y - 7.0f, width, 14.0f};
    if (x >= 0.99f)
        return {p.x + 13.0f, p.y - 7.0f, width, 14.0f};
    return {p.x - width / 2.0f, p.y + 11.0f, width, 14.0f};
}

bool SpatialView::intersectsPlacedLabel(const std::vector<juce::Rectangle<float>>& placed,
                                        juce::Rectangle<float> bounds)
{
    // Written as negated comparisons so that a NaN size is turned away as well as a zero or
    // negative one. Such a rectangle counts as free.
    if (!(bounds.getWidth() > 0.0f) || !(bounds.getHeight() > 0.0f))
        return false;
    return std::any_of(placed.begin(), placed.end(),
                       [&](const juce::Rectangle<float>& r)
                       {
                           // Rectangles that merely share an edge give an intersection with zero
                           // width or height, so labels may touch without one being dropped.
                           const juce::Rectangle<float> overlap = r.getIntersection(bounds);
                           return overlap.getWidth() > 0.0f && overlap.getHeight() > 0.0f;
                       });
}

std::vector<std::pair<std::size_t, std::size_t>> SpatialView::collisionPairs(const std::vector<ObjectState>& states,
                                                                             float threshold)
{
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Starting j after i yields each pair once and never pairs an object with itself. The results
    // index the list passed in, not the programme's tracks, so they are valid only with that same
    // list in the same order.
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const ObjectKeyframe& a = states[i].state;
        if (!states[i].active || !finitePosition(a))
            continue;
        const float ea = usableExtent(a);
        for (std::size_t j = i + 1; j < states.size(); ++j)
        {
            const ObjectKeyframe& b = states[j].state;
            if (!states[j].active || !finitePosition(b))
                continue;
            const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            // With a distance of 0.3 and extents of 0.1 and 0.12 the gap is 0.08, a collision at a
            // threshold of 0.1. The distance includes height, so two markers that coincide in the
            // top view get no line when they are far enough apart vertically. Overlapping sizes
            // give a negative gap.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) - ea - usableExtent(b) < threshold)
                pairs.emplace_back(i, j);
        }
    }
    return pairs;
}

juce::Image SpatialView::densityMap(const std::vector<ObjectState>& states) const
{
    // Only the horizontal position goes into the map, so height has no influence, and neither has
    // the focus: active objects outside it still add density. The collision slider's value is
    // passed on, so moving it changes the map as well as the lines.
    std::vector<juce::Point<float>> positions;
    positions.reserve(states.size());
    for (const ObjectState& s : states)
        if (s.active)
            positions.emplace_back(s.state.x, s.state.y);
    return densityImage(densityCells(positions, collisionThreshold));
}

void SpatialView::drawTrails(juce::Graphics& g, const ObjectTrack& track, double now, double window,
                             juce::Colour colour, Projection projection) const
{
    // The figure is worked out from the track in time and is the same for both views; only the
    // projection handed to drawTrailFigure differs.
    const TrailFigure figure = trailFigure(track, now, window);
    if (figure.segments.empty() && figure.glitchRuns.empty())
        return;
    // These projections take no plot rectangle, whereas the markers are placed from the area given
    // to the paint method. The two mappings have to agree, or trails will no longer end at their
    // markers.
    if (projection == Projection::top)
        drawTrailFigure(g, track, figure, colour, [this](const ObjectKeyframe& k) { return topViewPoint(k.x, k.y); });
    else
        drawTrailFigure(g, track, figure, colour, [this](const ObjectKeyframe& k) { return sideViewPoint(k.y, k.z); });
}

void SpatialView::paintTopViewUnderlay(juce::Graphics& g, juce::Rectangle<float> area,
                                       const std::vector<ObjectState>& states) const
{
    // The cube's range of -1 to 1 is stretched over the plot, with y flipped because pixels grow
    // downwards. For l = 20 and w = 400, x = 0.5 lands at 20 + 1.5 / 2 * 400 = 320; for t = 50 and
    // h = 400, y = 0.5 lands at 150.
    const float l = area.getX(), t = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto px = [&](float x) { return l + (x + 1.0f) / 2.0f * w; };
    const auto py = [&](float y) { return t + (1.0f - y) / 2.0f * h; };

    paintPlotBackground(g, area, 0.15f);

    // Grid lines lie every quarter unit from -0.75 to 0.75; those at -1 and 1 are left to the
    // frame.
    for (int i = -3; i <= 3; ++i)
    {
        const float v = float(i) / 4.0f;
        // The remainder of a negative odd number is -1 in C++, so the test is against 0; comparing
        // with 1 would miss the lines at -3 and -1.
        const bool centre = i == 0, odd = (i % 2) != 0;
        g.setColour(centre ? ThemeColours::track.brighter(0.15f) : odd ? ThemeColours::card : ThemeColours::track);
        const float thickness = centre ? 1.0f : 0.6f;
        drawLineClipped(g, {px(v), t, px(v), t + h}, thickness);
        drawLineClipped(g, {l, py(v), l + w, py(v)}, thickness);
    }

    {
        // The scope ends the clip and the resampling quality with the image, before the frame,
        // whose glow reaches outside the plot and would be cut off by this clip.
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(area.getSmallestIntegerContainer());
        // JUCE draws images with the opacity of the current fill, so it is set here and does not
        // depend on the grid colour used last.
        g.setOpacity(1.0f);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImage(densityMap(states), area, juce::RectanglePlacement::stretchToFit);
    }

    // From here on everything lies over the density map, so frame, captions, rings and ticks stay
    // readable where the map is dense.
    paintFrame(g, area);
    drawGlowLine(g, {l + 0.3f * w, t, l + 0.7f * w, t}, ThemeColours::accent, 3.0f, 1.0f);

    g.setFont(captionFont());
    g.setColour(ThemeColours::textDim);
    g.drawText(localisedText("FRONT", "AVANT"), juce::Rectangle<float>(l, t + 8.0f, w, 14.0f),
               juce::Justification::centred, true);
    g.drawText(localisedText("BACK", "ARRIÈRE"), juce::Rectangle<float>(l, t + h - 22.0f, w, 14.0f),
               juce::Justification::centred, true);
    // The rectangles for L and R span the full height, which centres the letters vertically, and
    // both stay 18 px inside their edge.
    g.drawText("L", juce::Rectangle<float>(l + 18.0f, t, 14.0f, h), juce::Justification::centredLeft, true);
    g.drawText("R", juce::Rectangle<float>(l + w - 32.0f, t, 14.0f, h), juce::Justification::centredRight, true);

    {
        const juce::PathStrokeType ringStroke(0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
        const float dashes[] = {2.0f, 5.0f};
        // Each pair is a scale and an opacity. The scale is relative to the plot, so the outer
        // ring touches all four edges and the inner one lies halfway, at 0.5 cube units from the
        // listener; in a plot that is not square both become ellipses.
        const std::pair<float, float> rings[] = {{0.5f, 0.16f}, {1.0f, 0.1f}};
        for (const auto& [scale, alpha] : rings)
        {
            juce::Path ring, dashed;
            ring.addEllipse(juce::Rectangle<float>(w * scale, h * scale).withCentre(area.getCentre()));
            // createDashedStroke writes the outline of the dashes, which is why the result is
            // filled and not stroked. Its last argument is the number of entries in the dash array
            // and must change with it.
            ringStroke.createDashedStroke(dashed, ring, dashes, 2);
            g.setColour(withAlphaFactor(ThemeColours::accent, alpha));
            g.fillPath(dashed);
        }
    }

    g.setColour(withAlphaFactor(ThemeColours::accent, 0.45f));
    // Unlike the grid, the ticks include both ends. Even steps, the half units, get the long 6 px
    // tick and the quarters between them 3.5 px.
    for (int k = -4; k <= 4; ++k)
    {
        const float v = float(k) / 4.0f;
        const float tick = (k % 2) == 0 ? 6.0f : 3.5f;
        drawLineClipped(g, {px(v), t, px(v), t + tick}, 1.0f);
        drawLineClipped(g, {px(v), t + h, px(v), t + h - tick}, 1.0f);
        drawLineClipped(g, {l, py(v), l + tick, py(v)}, 1.0f);
        drawLineClipped(g, {l + w, py(v), l + w - tick, py(v)}, 1.0f);
    }

    // The marker grows with the plot, 6 px at a width of 400, and stops shrinking at 5 px, below a
    // width of about 333.
    drawListenerMarker(g, area.getCentre(), std::max(0.015f * w, 5.0f));
}

// Layers are painted from back to front: underlay, collision lines, focus lines, trails, halos and
// markers, bed speakers, and finally the texts. The states must belong to the current analysis,
// because their object indices are used on its tracks without a range check.
void SpatialView::paintTopView(juce::Graphics& g, juce::Rectangle<float> area,
                               const std::vector<ObjectState>& states) const
{
    const float l = area.getX(), t = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto px = [&](float x) { return l + (x + 1.0f) / 2.0f * w; };
    const auto py = [&](float y) { return t + (1.0f - y) / 2.0f * h; };
    const ClipTest visible(g);

    if (visible(area.expanded(glowReach)))
        paintTopViewUnderlay(g, area, states);
    // The caption sits 30 px above the plot, beyond the reach of its glow, so it needs a clip test
    // separate from the underlay's.
    if (visible({l, t - 44.0f, w, 14.0f}))
    {
        g.setFont(captionFont());
        g.setColour(ThemeColours::accent);
        g.drawText(localisedText("TOP VIEW", "VUE DE DESSUS"), juce::Rectangle<float>(l, t - 44.0f, w, 14.0f),
                   juce::Justification::centredLeft, true);
    }

    // Pairs are drawn whatever the focus. Their positions need no further check, since
    // collisionPairs returns only active objects with finite coordinates.
    for (const auto& [i, j] : collisionPairs(states, collisionThreshold))
    {
        const juce::Point<float> a{px(states[i].state.x), py(states[i].state.y)};
        const juce::Point<float> b{px(states[j].state.x), py(states[j].state.y)};
        if (visible(juce::Rectangle<float>(a, b).expanded(6.0f)))
            drawGlowLine(g, {a, b}, ThemeColours::pink, 1.6f, 1.0f);
    }

    // A focus of -1 means all objects, and then there is no single object to draw lines from. The
    // focused object's state is fetched again from its track, and without one at the current time
    // no lines are drawn.
    if (focusIndex >= 0 && std::size_t(focusIndex) < analysis.objects.size())
    {
        ObjectKeyframe focused;
        if (analysis.objects[std::size_t(focusIndex)].stateAt(currentTime, focused) && finitePosition(focused))
        {
            g.setColour(withAlphaFactor(ThemeColours::violet, 0.4f));
            for (const ObjectState& s : states)
                if (s.active && s.objectIndex != focusIndex && finitePosition(s.state))
                    drawLineClipped(g, {px(focused.x), py(focused.y), px(s.state.x), py(s.state.y)}, 0.8f);
        }
    }

    for (const ObjectState& s : states)
        if (s.active && isFocused(s.objectIndex))
            drawTrails(g, analysis.objects[std::size_t(s.objectIndex)], currentTime, trailWindowSeconds,
                       objectColourForIndex(s.objectIndex), Projection::top);

    // Painting the lowest first leaves the highest object on top, as seen from above. The original
    // list remains in track order for the chips further down.
    const std::vector<ObjectState> lowestFirst =
        sortedBy(states, [](const ObjectState& a, const ObjectState& b) { return a.state.z < b.state.z; });
    paintObjectFigures(
        g, visible, lowestFirst, [this](int i) { return isFocused(i); },
        [&](const ObjectKeyframe& k) {
            return juce::Point<float>{px(k.x), py(k.y)};
        },
        [&](const ObjectKeyframe& k) {
            return juce::Point<float>{k.extentX * w, k.extentY * h};
        },
        // 3 px at the floor to 7 px at the top; a height outside the cube keeps the nearest of the two.
        [](const ObjectKeyframe& k) { return 2.0f * std::clamp(k.z, -1.0f, 1.0f) + 5.0f; }, 1.4f);

    for (const SpeakerPosition& sp : analysis.speakers)
        if (std::isfinite(sp.x) && std::isfinite(sp.y) && visible(markerBounds({px(sp.x), py(sp.y)}, 15.0f)))
            drawBedSpeakerMarker(g, {px(sp.x), py(sp.y)}, 15.0f);

    // Speaker labels and object chips share this list, and whoever comes first keeps the space.
    // Speakers are placed first, so a chip gives way to a speaker label and, among chips, the
    // earlier track wins.
    std::vector<juce::Rectangle<float>> placed;
    const juce::Font labelFont = defaultSans(11.0f, juce::Font::bold);
    g.setFont(labelFont);
    g.setColour(ThemeColours::orange);
    for (const SpeakerPosition& sp : analysis.speakers)
    {
        if (!std::isfinite(sp.x) || !std::isfinite(sp.y))
            continue;
        const juce::String text = elideText(toJuceString(sp.label), 8);
        const juce::Rectangle<float> bounds =
            speakerLabelBounds({px(sp.x), py(sp.y)}, sp.x, sp.y, labelFont.getStringWidthFloat(text) + 6.0f);
        if (intersectsPlacedLabel(placed, bounds))
            continue;
        // The place is taken even when the label lies outside the clip. If only visible labels
        // were recorded, a partial repaint could let through a label that a full repaint drops.
        placed.push_back(bounds);
        if (visible(bounds.expanded(2.0f)))
            g.drawText(text, bounds, juce::Justification::centred, false);
    }

    const juce::Font chipFont = defaultSans(11.5f, juce::Font::plain);
    // Objects that have not started get a chip too, since only focus and position are tested. The
    // chip begins 10 px right of the object and is centred on its height; its text is measured
    // with the same font that is passed on for drawing.
    for (const ObjectState& s : states)
    {
        if (!isFocused(s.objectIndex) || !finitePosition(s.state))
            continue;
        const juce::String text = elideText(toJuceString(analysis.objects[std::size_t(s.objectIndex)].name), 22);
        const juce::Rectangle<float> bounds(px(s.state.x) + 10.0f, py(s.state.y) - 8.0f,
                                            chipFont.getStringWidthFloat(text) + 18.0f, 16.0f);
        if (intersectsPlacedLabel(placed, bounds))
            continue;
        placed.push_back(bounds);
        if (visible(bounds.expanded(2.0f)))
            drawObjectChip(g, bounds, chipFont, text, objectColourForIndex(s.objectIndex));
    }
}

void SpatialView::paintSideView(juce::Graphics& g, juce::Rectangle<float> area,
                                const std::vector<ObjectState>& states) const
{
    // Here the horizontal axis is the cube's y, reversed so that the front is at the left: y = 1
    // falls on the left edge and y = 0.5 a quarter of the way across. The vertical axis is z, with
    // the top of the room at the top.
    const float l = area.getX(), t = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto px = [&](float y) { return l + (1.0f - y) / 2.0f * w; };
    const auto py = [&](float z) { return t + (1.0f - z) / 2.0f * h; };
    const ClipTest visible(g);
    // One test decides for everything inside the plot and its glow. Texts outside it are handled
    // separately, as they can need repainting when the plot does not.
    const bool plotVisible = visible(area.expanded(glowReach));

    if (plotVisible)
        paintPlotBackground(g, area, 0.1f);

    for (int i = -3; i <= 3 && plotVisible; ++i)
    {
        const float v = float(i) / 4.0f;
        g.setColour((i % 2) != 0 ? ThemeColours::card : ThemeColours::track);
        drawLineClipped(g, {px(v), t, px(v), t + h}, 0.6f);
        drawLineClipped(g, {l, py(v), l + w, py(v)}, 0.6f);
    }

    {
        struct Layer
        {
            float z;
            const char* english;
            const char* french;
            float alpha;
        };
        // The three heights map to the top edge, the middle and the bottom edge, at 0, 100 and 200
        // px in a plot 200 px high. The ear line is the strongest because it marks the listener's
        // height.
        const Layer layers[] = {
            {1.0f, "Top", "Haut", 0.18f}, {0.0f, "Ear", "Oreilles", 0.35f}, {-1.0f, "Floor", "Sol", 0.18f}};
        g.setFont(defaultSans(10.5f, juce::Font::plain));
        for (const Layer& layer : layers)
        {
            const float y = py(layer.z);
            if (plotVisible)
            {
                g.setColour(withAlphaFactor(ThemeColours::accent, layer.alpha));
                drawLineClipped(g, {l, y, l + w, y}, 1.0f);
            }
            // The names stand 18 px to the right of the plot, outside the 12 px that plotVisible
            // covers, so each has its own test.
            const juce::Rectangle<float> name(l + w + 18.0f, y - 7.0f, 44.0f, 14.0f);
            if (visible(name))
            {
                g.setColour(ThemeColours::textDim);
                g.drawText(localisedText(layer.english, layer.french), name, juce::Justification::centredLeft, false);
            }
        }
    }

    if (plotVisible)
    {
        paintFrame(g, area);
        drawGlowLine(g, {l, t + 0.35f * h, l, t + 0.65f * h}, ThemeColours::accent, 3.0f, 1.0f);
    }

    g.setFont(captionFont());
    g.setColour(ThemeColours::violet);
    // The caption may run on over the layer names' column, which is empty at its height, to the page's edge.
    g.drawText(localisedText("SIDE VIEW - HEIGHT", "VUE DE CÔTÉ - HAUTEUR"),
               juce::Rectangle<float>(l, t - 44.0f, std::max(w, float(getWidth()) - l - 16.0f), 14.0f),
               juce::Justification::centredLeft, true);
    g.setColour(ThemeColours::textDim);
    g.drawText(localisedText("FRONT", "AVANT"), juce::Rectangle<float>(l + 2.0f, t + h + 6.0f, w, 14.0f),
               juce::Justification::centredLeft, true);
    // Shifting the rectangle by 2 px to the left puts its right edge 2 px inside the plot,
    // mirroring the inset of the front caption.
    g.drawText(localisedText("BACK", "ARRIÈRE"), juce::Rectangle<float>(l - 2.0f, t + h + 6.0f, w, 14.0f),
               juce::Justification::centredRight, true);

    if (plotVisible)
        drawHaloMarker(g, area.getCentre(), 5.0f, ThemeColours::text, 0.85f);

    for (const SpeakerPosition& sp : analysis.speakers)
        if (std::isfinite(sp.y) && std::isfinite(sp.z) && visible(markerBounds({px(sp.y), py(sp.z)}, 11.0f)))
            drawBedSpeakerMarker(g, {px(sp.y), py(sp.z)}, 11.0f);

    for (const ObjectState& s : states)
        if (s.active && isFocused(s.objectIndex))
            drawTrails(g, analysis.objects[std::size_t(s.objectIndex)], currentTime, trailWindowSeconds,
                       objectColourForIndex(s.objectIndex), Projection::side);

    // With the front at the left, this view looks from the listener's left towards the right, so
    // the largest x is farthest away and is painted first.
    const std::vector<ObjectState> farthestFirst =
        sortedBy(states, [](const ObjectState& a, const ObjectState& b) { return a.state.x > b.state.x; });
    // Markers have one fixed radius here, since height is already visible as the vertical
    // position; the top view has to express it through size.
    paintObjectFigures(
        g, visible, farthestFirst, [this](int i) { return isFocused(i); },
        [&](const ObjectKeyframe& k) {
            return juce::Point<float>{px(k.y), py(k.z)};
        },
        [&](const ObjectKeyframe& k) {
            return juce::Point<float>{k.extentY * w, k.extentZ * h};
        },
        [](const ObjectKeyframe&) { return 4.5f; }, 1.3f);

    // Painted last so that no marker covers it. The ring's radius of 8 px clears the 4.5 px
    // marker, and it appears for a hovered object whether or not it is active or in focus. With
    // nothing hovered the index is -1, which matches no track.
    for (const ObjectState& s : states)
        if (s.objectIndex == hoverObject && finitePosition(s.state))
        {
            g.setColour(ThemeColours::text);
            g.drawEllipse(px(s.state.y) - 8.0f, py(s.state.z) - 8.0f, 16.0f, 16.0f, 1.5f);
        }
}
} // namespace quillon

// The 3-D page's picture: the room, the scene items sorted by depth, the captions and hover box, the header,
// frame, legend and hint; and the figures drawn by functions of their own (trails, the low-frequency unit, size
// hulls). Every room point reaches the screen through the view's projection.

#include "views/programme/view_3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "model/number_text.h"
#include "views/programme/banded_paint.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/object_trail.h"
#include "views/programme/spatial_drawing_helpers.h"

namespace quillon
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr double trailWindowSeconds = 4.0;
// In room units; an object whose largest extent is below this gets no size halo.
constexpr float smallestExtent = 0.005f;

bool finitePoint(juce::Point<float> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finitePosition(const ObjectKeyframe& k)
{
    return std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z);
}

// The proximity test treats each object as a sphere of this radius, which is simpler than the
// distance between two ellipsoids.
float largestExtent(const ObjectKeyframe& k)
{
    return std::max({k.extentX, k.extentY, k.extentZ});
}

/** Each one's left below the other's right, each one's top below the other's bottom, all sizes positive. */
bool boxesIntersect(juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return a.getWidth() > 0.0f && a.getHeight() > 0.0f && b.getWidth() > 0.0f && b.getHeight() > 0.0f &&
           a.getX() < b.getRight() && b.getX() < a.getRight() && a.getY() < b.getBottom() && b.getY() < a.getBottom();
}

// Boxes that merely share an edge do not count as overlapping, so captions may stand directly side
// by side.
bool intersectsAny(const std::vector<View3D::SceneCaption>& placed, juce::Rectangle<float> box)
{
    return std::any_of(placed.begin(), placed.end(),
                       [&](const View3D::SceneCaption& c) { return boxesIntersect(c.box, box); });
}

/** A dashed straight line as one fill of all its dashes (flat ends), which the dashes never overlap: the same
    picture as a fill per dash at a fraction of the cost. */
void fillDashedLine(juce::Graphics& g, juce::Line<float> line, const float* dashes, int dashCount, float thickness)
{
    const juce::Graphics::ScopedSaveState saved(g);
    // The helper narrows the clip to the line's surroundings and tells whether anything is left to
    // draw. The saved state above puts the old clip back on return.
    if (!clipToFigure(g, {line.getStart(), line.getEnd()}, thickness + 2.0f))
        return;
    juce::Path path;
    path.startNewSubPath(line.getStart());
    path.lineTo(line.getEnd());
    juce::Path dashed;
    juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke(dashed, path, dashes, dashCount);
    g.fillPath(dashed);
}

// Objects have a colour by their index in the analysis, so it stays the same however the depth
// sorting moves them.
juce::Colour itemColour(const View3D::SceneItem& item)
{
    return item.kind == View3D::SceneItem::object ? objectColourForIndex(item.index) : ThemeColours::orange;
}

// Used both to measure the captions and to draw them. Two different fonts would make the text
// overflow boxes that were checked for overlap.
juce::Font speakerCaptionFont()
{
    return appFont(10.5f, juce::Font::bold);
}

juce::Font chipFont()
{
    return appFont(11.5f);
}

juce::String levelNowText(float db)
{
    return localisedText("Level now: ", "Niveau à cet instant : ") + localisedNumberText(db, 1) + " dBFS";
}

/** The unit's corners and faces (toward the listener, back, left, right, top, bottom). */
struct RoomPoint
{
    float x, y, z;
};
// The middle of the box below: (-0.71 - 0.53) / 2 = -0.62, (0.71 + 0.89) / 2 = 0.8 and (-1 - 0.82)
// / 2 = -0.91. The hit test in lfeUnitAt repeats these numbers.
constexpr RoomPoint lfeCentre{-0.62f, 0.8f, -0.91f};
constexpr float lfeLeft = -0.71f, lfeRight = -0.53f, lfeFront = 0.71f, lfeBack = 0.89f, lfeFloor = -1.0f,
                lfeTop = -0.82f;
// The row number is the face number used by lfeFaceOrder and drawLfeUnit, and row 0 must stay the
// front because the cone is drawn on it. The corners of each row follow the outline, so the path
// never crosses itself.
constexpr RoomPoint lfeFaces[6][4] = {{{lfeLeft, lfeFront, lfeFloor},
                                       {lfeRight, lfeFront, lfeFloor},
                                       {lfeRight, lfeFront, lfeTop},
                                       {lfeLeft, lfeFront, lfeTop}},
                                      {{lfeLeft, lfeBack, lfeFloor},
                                       {lfeRight, lfeBack, lfeFloor},
                                       {lfeRight, lfeBack, lfeTop},
                                       {lfeLeft, lfeBack, lfeTop}},
                                      {{lfeLeft, lfeFront, lfeFloor},
                                       {lfeLeft, lfeBack, lfeFloor},
                                       {lfeLeft, lfeBack, lfeTop},
                                       {lfeLeft, lfeFront, lfeTop}},
                                      {{lfeRight, lfeFront, lfeFloor},
                                       {lfeRight, lfeBack, lfeFloor},
                                       {lfeRight, lfeBack, lfeTop},
                                       {lfeRight, lfeFront, lfeTop}},
                                      {{lfeLeft, lfeFront, lfeTop},
                                       {lfeRight, lfeFront, lfeTop},
                                       {lfeRight, lfeBack, lfeTop},
                                       {lfeLeft, lfeBack, lfeTop}},
                                      {{lfeLeft, lfeFront, lfeFloor},
                                       {lfeRight, lfeFront, lfeFloor},
                                       {lfeRight, lfeBack, lfeFloor},
                                       {lfeLeft, lfeBack, lfeFloor}}};
} // namespace

float View3D::markerRadius(float depth, float zoomFactor)
{
    // Falls linearly with depth: at depth 0 and zoom 1 the radius is 8.5 - 1.7 * 4 / 3.4 = 6.5 px.
    // Both inputs are clamped, so markers stay usable at extreme depths and zooms.
    return (8.5f - (std::clamp(depth, -1.7f, 1.7f) + 1.7f) * 4.0f / 3.4f) * std::clamp(zoomFactor, 0.7f, 1.6f);
}

juce::String View3D::chipText(const juce::String& name)
{
    return name.length() > 24 ? name.substring(0, 23) + "..." : name;
}

std::vector<View3D::LfeRing> View3D::lfeRings(float level)
{
    std::vector<LfeRing> rings;
    // Written as a negation so that a NaN level gives no rings either.
    if (!(level > 0.0f))
        return rings;
    const float c = 0.5f * level + 0.7f;
    // At level 1 the factor c is 1.2, which gives radii of about 0.248, 0.346 and 0.443 with
    // alphas 1, 0.75 and 0.5. A lower level both shrinks and fades the rings.
    for (int i = 1; i <= 3; ++i)
        rings.push_back({(0.9f * float(i) + 1.4f) * 0.09f * c, (1.0f - 0.25f * float(i - 1)) * level});
    return rings;
}

std::vector<View3D::LegendRow> View3D::legendRows(juce::Rectangle<float> area, int lowFrequencyChannels, bool anyExtent)
{
    // The rows stand to the left of the area when their 236 px fit there, otherwise just inside
    // its left edge. An area starting at 224 puts them at 230.
    const float lx = area.getX() <= 246.0f ? area.getX() + 6.0f : area.getX() - 236.0f;
    // Each optional row adds the same 18 px that the row step uses, so the last row always ends 18
    // px above the bottom of the area.
    const float height = (lowFrequencyChannels < 1 ? 86.0f : 104.0f) + (anyExtent ? 18.0f : 0.0f);
    float y = area.getBottom() - height;
    std::vector<LegendRow> rows;
    const auto add = [&](LegendRow::Kind kind)
    {
        rows.push_back({kind, {lx, y, 236.0f, 14.0f}});
        y += 18.0f;
    };
    add(LegendRow::heading);
    add(LegendRow::bed);
    add(LegendRow::objects);
    if (anyExtent)
        add(LegendRow::sizeHalo);
    if (lowFrequencyChannels >= 1)
        add(LegendRow::lowFrequency);
    add(LegendRow::hint);
    return rows;
}

std::vector<View3D::SceneItem> View3D::sceneItems() const
{
    std::vector<SceneItem> items;
    items.reserve(analysis.objects.size() + analysis.speakers.size() + 1);
    for (std::size_t i = 0; i < analysis.objects.size(); ++i)
    {
        SceneItem item;
        item.kind = SceneItem::object;
        item.index = int(i);
        // Skipped objects leave gaps in the numbering: item.index refers to the analysis list, not
        // to the position in items.
        if (!displayedState(analysis.objects[i], item.state, item.active))
            continue;
        items.push_back(item);
    }
    for (std::size_t i = 0; i < analysis.speakers.size(); ++i)
    {
        SceneItem item;
        item.kind = SceneItem::speaker;
        item.index = int(i);
        item.state.x = analysis.speakers[i].x;
        item.state.y = analysis.speakers[i].y;
        item.state.z = analysis.speakers[i].z;
        items.push_back(item);
    }
    // The listener keeps the default state and an index of -1, so its index must not be used to
    // look anything up.
    SceneItem listener;
    listener.kind = SceneItem::listener;
    items.push_back(listener);

    for (SceneItem& item : items)
    {
        item.depth = depthOf(item.state.x, item.state.y, item.state.z);
        // A position that is not a number sorts as the farthest, so that the order stays strict.
        if (std::isnan(item.depth))
            item.depth = std::numeric_limits<float>::infinity();
    }
    // Farthest first, so that drawing in list order lets near markers cover far ones.
    // sceneCaptions walks the same list backwards to serve the nearest objects first.
    std::sort(items.begin(), items.end(), [](const SceneItem& a, const SceneItem& b) { return a.depth > b.depth; });
    return items;
}

// Placement is greedy: a caption is kept only if its box is clear of all those already placed, and
// one that finds no room is dropped rather than moved. Speakers come first, so an object's chip
// never displaces a speaker's label. The result depends on the order of items, which must be the
// sorted list of sceneItems.
std::vector<View3D::SceneCaption> View3D::sceneCaptions(const std::vector<SceneItem>& items) const
{
    std::vector<SceneCaption> placed;
    const juce::Font speakerFont = speakerCaptionFont();
    for (const SceneItem& item : items)
    {
        if (item.kind != SceneItem::speaker)
            continue;
        const juce::Point<float> q = project(item.state.x, item.state.y, item.state.z);
        if (!finitePoint(q))
            continue;
        // Labels are cut to 8 characters before measuring, so the box fits the text that is really
        // drawn.
        const juce::String text = toJuceString(analysis.speakers[std::size_t(item.index)].label).substring(0, 8);
        const float w = speakerFont.getStringWidthFloat(text) + 6.0f;
        // Centred under the marker, starting 8.5 px below its centre.
        const juce::Rectangle<float> box(q.x - w / 2.0f, q.y + 8.5f, w, 13.0f);
        if (!intersectsAny(placed, box))
            placed.push_back({SceneItem::speaker, item.index, text, box});
    }
    const juce::Font font = chipFont();
    // From the back of the list, which holds the nearest items: when two chips collide, the one
    // closer to the viewer stays.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        if (it->kind != SceneItem::object)
            continue;
        const juce::Point<float> q = project(it->state.x, it->state.y, it->state.z);
        if (!finitePoint(q))
            continue;
        const juce::String text = chipText(toJuceString(analysis.objects[std::size_t(it->index)].name));
        // To the right of the marker and centred on its height. The width beyond the text belongs
        // to the chip's own decoration and margins.
        const juce::Rectangle<float> box(q.x + 10.0f, q.y - 8.0f, font.getStringWidthFloat(text) + 18.0f, 16.0f);
        if (!intersectsAny(placed, box))
            placed.push_back({SceneItem::object, it->index, text, box});
    }
    return placed;
}

// Builds the box afresh from the hover indices and the current time, so its position and level
// follow playback without a mouse movement. The branches keep the priority of mouseMove: object,
// speaker, unit. The indices are checked against the lists again because they were stored by an
// earlier event.
std::optional<View3D::HoverInfo> View3D::hoverInfo() const
{
    if (hoverObject >= 0 && std::size_t(hoverObject) < analysis.objects.size())
    {
        const ObjectTrack& track = analysis.objects[std::size_t(hoverObject)];
        ObjectKeyframe state;
        bool active = false;
        if (displayedState(track, state, active))
        {
            HoverInfo info;
            info.title = toJuceString(track.name);
            // An object that has not started is shown at its first keyframe, so the title adds
            // when that keyframe comes.
            if (!active)
                info.title << localisedText(" (starts at ", " (commence à ")
                           << juce::String(formatDecimal(track.keyframes.front().time, 2)) << " s)";
            info.detail = positionReadout(state.x, state.y, state.z);
            const juce::String size = objectSizeText(state);
            if (size.isNotEmpty())
                info.detail << "   " << size;
            info.colour = objectColourForIndex(hoverObject);
            info.anchor = project(state.x, state.y, state.z);
            return info;
        }
    }
    if (hoverSpeaker >= 0 && std::size_t(hoverSpeaker) < analysis.speakers.size())
    {
        const SpeakerPosition& sp = analysis.speakers[std::size_t(hoverSpeaker)];
        // The initialiser follows the member order of HoverInfo: title, detail, colour, anchor.
        HoverInfo info{speakerHoverLabel(sp), positionReadout(sp.x, sp.y, sp.z), ThemeColours::orange,
                       project(sp.x, sp.y, sp.z)};
        float db = -1000.0f;
        speakerLevelAt(hoverSpeaker, currentTime, db);
        // The display level returned by the call is not needed here, only db. The value -1000,
        // meaning no level, and anything else at or below -150 dB add no text.
        if (db > -150.0f)
            info.detail << "  " << levelNowText(db);
        return info;
    }
    if (hoverLfe && analysis.lfeCount >= 1)
    {
        HoverInfo info{localisedText("LFE (subwoofer)", "LFE (caisson de grave)"),
                       localisedText("Low-frequency effects channel: not positioned, sent to the subwoofer(s).",
                                     "Canal d'effets basses fréquences : non positionné, envoyé au(x) caisson(s) de "
                                     "grave."),
                       ThemeColours::orange, project(lfeCentre.x, lfeCentre.y, lfeCentre.z)};
        // Same threshold as for a speaker: without a measurable level the box shows only the
        // description.
        float db = -1000.0f;
        lfeLevelAt(currentTime, db);
        if (db > -150.0f)
            info.detail << "  " << levelNowText(db);
        return info;
    }
    return std::nullopt;
}

// Samples the ellipsoid's surface at 8 by 16 points, projects them and takes their convex hull in
// screen space. The outline is therefore a polygon close to the true silhouette. The path is empty
// when fewer than three points project to finite coordinates.
juce::Path View3D::extentHullPath(const ObjectKeyframe& state) const
{
    std::array<juce::Point<float>, 128> points;
    std::size_t count = 0;
    for (int u = 0; u < 8; ++u)
    {
        // Dividing by 7 makes the eight steps run from pole to pole, both included. Each pole is
        // thus sampled 16 times at nearly the same point, which the hull removes.
        const float theta = float(u) * pi / 7.0f;
        const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
        for (int j = 0; j < 16; ++j)
        {
            const float phi = float(j) * twoPi / 16.0f;
            const juce::Point<float> p =
                project(state.x + state.extentX * sinTheta * std::cos(phi),
                        state.y + state.extentY * sinTheta * std::sin(phi), state.z + state.extentZ * cosTheta);
            // Points are packed without gaps, so only the first count entries of the array are
            // valid afterwards.
            if (finitePoint(p))
                points[count++] = p;
        }
    }
    juce::Path path;
    if (count < 3)
        return path;
    // The chain below relies on this order by x and then y; only the filled part may be sorted.
    std::sort(points.begin(), points.begin() + std::ptrdiff_t(count),
              [](juce::Point<float> a, juce::Point<float> b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });

    // Monotone chain: the lower chain forwards, the upper chain backwards.
    std::array<juce::Point<float>, 257> hull;
    // Number of points now in hull, used as a stack. The two chains hold at most 128 points each,
    // so 257 places suffice.
    std::size_t k = 0;
    const auto turnsRight = [&](juce::Point<float> c)
    {
        const juce::Point<float> a = hull[k - 2], b = hull[k - 1];
        // The cross product of a to b and a to c. Zero counts as a turn too, which drops points on
        // a straight edge and duplicates: for (0,0), (1,0), (2,0) it is 0 and the middle point
        // goes. Needs at least two points on the stack.
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) <= 0.0f;
    };
    for (std::size_t i = 0; i < count; ++i)
    {
        while (k >= 2 && turnsRight(points[i]))
            --k;
        hull[k++] = points[i];
    }
    // The upper chain may remove only its own points; this bound protects the finished lower chain
    // and the point where the two meet.
    const std::size_t lowerSize = k + 1;
    // Starts at the last point but one, because the last already ends the lower chain. Testing
    // before decrementing lets the unsigned index reach 0 without wrapping round.
    for (std::size_t i = count - 1; i-- > 0;)
    {
        while (k >= lowerSize && turnsRight(points[i]))
            --k;
        hull[k++] = points[i];
    }
    --k; // the last point is the first again
    if (k < 2)
        return path;
    // When all points lie on one line the hull has just two corners, and the closed path is a line
    // there and back.
    path.startNewSubPath(hull[0]);
    for (std::size_t i = 1; i < k; ++i)
        path.lineTo(hull[i]);
    path.closeSubPath();
    return path;
}

// Sorts the faces by the mean depth of their four corners, measured with the same rotation as the
// projection.
std::array<int, 6> View3D::lfeFaceOrder() const
{
    std::array<float, 6> depth{};
    for (int f = 0; f < 6; ++f)
    {
        float sum = 0.0f;
        for (const RoomPoint& c : lfeFaces[f])
            sum += depthOf(c.x, c.y, c.z);
        depth[std::size_t(f)] = sum / 4.0f;
    }
    std::array<int, 6> order{0, 1, 2, 3, 4, 5};
    // A stable sort keeps the table's order for faces of equal depth, so the result is the same on
    // every paint.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return depth[std::size_t(a)] > depth[std::size_t(b)]; });
    return order;
}

void View3D::drawTrails(juce::Graphics& g, const ObjectTrack& track, double now, double window,
                        juce::Colour colour) const
{
    // The trail is worked out in room coordinates and projected only while drawing, through the
    // function passed below, so it turns and zooms with the rest of the scene.
    const TrailFigure figure = trailFigure(track, now, window);
    if (figure.segments.empty() && figure.glitchRuns.empty())
        return;
    drawTrailFigure(g, track, figure, colour, [this](const ObjectKeyframe& k) { return project(k.x, k.y, k.z); });
}

// Draws from back to front: the level rings on the floor, the box with its cone, then the tag on
// top. One level, read at the view time, drives both the rings and the strength of the cone.
void View3D::drawLfeUnit(juce::Graphics& g) const
{
    float db = -1000.0f;
    const float level = lfeLevelAt(currentTime, db);

    for (const LfeRing& ring : lfeRings(level))
    {
        juce::Path circle;
        // The 49th point repeats the angle of the first, which closes the ring without
        // closeSubPath. The rings lie flat on the floor at z = -1.
        for (int k = 0; k <= 48; ++k)
        {
            const float phi = float(k) / 48.0f * twoPi;
            const juce::Point<float> p =
                project(lfeCentre.x + ring.radius * std::cos(phi), lfeCentre.y + ring.radius * std::sin(phi), -1.0f);
            k == 0 ? circle.startNewSubPath(p) : circle.lineTo(p);
        }
        drawGlowPath(g, circle, ThemeColours::orange, 1.2f, ring.alpha);
    }

    // A circle in the plane of the front face: x and z vary while y stays at lfeFront. Projecting
    // every point gives it the right perspective.
    const auto conePath = [this](float radius)
    {
        juce::Path circle;
        for (int k = 0; k <= 32; ++k)
        {
            const float phi = float(k) / 32.0f * twoPi;
            const juce::Point<float> p =
                project(lfeCentre.x + radius * std::cos(phi), lfeFront, lfeCentre.z + radius * std::sin(phi));
            k == 0 ? circle.startNewSubPath(p) : circle.lineTo(p);
        }
        circle.closeSubPath();
        return circle;
    };

    // Each face is filled before the next nearer one, so the almost opaque near faces hide the far
    // ones.
    for (const int f : lfeFaceOrder())
    {
        juce::Path face;
        for (int c = 0; c < 4; ++c)
        {
            const RoomPoint& corner = lfeFaces[f][c];
            const juce::Point<float> p = project(corner.x, corner.y, corner.z);
            c == 0 ? face.startNewSubPath(p) : face.lineTo(p);
        }
        face.closeSubPath();
        g.setColour(ThemeColours::panel.withAlpha(juce::uint8(235)));
        g.fillPath(face);
        g.setColour(ThemeColours::orange.withAlpha(juce::uint8(191)));
        g.strokePath(face, juce::PathStrokeType(1.0f));

        // The cone is drawn right after its own face and not after the loop, so faces nearer to
        // the viewer cover it when the room is seen from behind.
        if (f != 0)
            continue;
        for (const float radius : {0.0648f, 0.027f})
        {
            const juce::Path circle = conePath(radius);
            // Separates the two radii: only the outer circle is filled, the inner one is just
            // outlined. The fill's alpha runs from 0.1 at level 0 to 0.65 at level 1.
            if (radius > 0.045f)
            {
                g.setColour(withAlphaFactor(ThemeColours::orange, lfeConeFillAlpha(level)));
                g.fillPath(circle);
            }
            g.setColour(ThemeColours::orange.withAlpha(juce::uint8(230)));
            g.strokePath(circle, juce::PathStrokeType(1.0f));
        }
    }

    const juce::Font font = appFont(10.5f, juce::Font::bold);
    const juce::String tag = "LFE";
    const float w = font.getStringWidthFloat(tag) + 6.0f;
    // The tag hangs below the middle of the front face's lower edge and follows it as the camera
    // turns.
    const juce::Point<float> a = project(lfeCentre.x, lfeFront, lfeFloor);
    const juce::Rectangle<float> box(a.x - w / 2.0f, a.y + 3.5f, w, 13.0f);
    g.setColour(ThemeColours::background.withAlpha(juce::uint8(191)));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(ThemeColours::orange);
    g.setFont(font);
    g.drawText(tag, box, juce::Justification::centred, false);
}

// The boxes come from legendRows, which also decides which optional rows exist; this method only
// fills them. Each row starts from a plain text setting that its case may override.
void View3D::drawLegend(juce::Graphics& g, juce::Rectangle<float> area, int lowFrequencyChannels, bool anyExtent) const
{
    const juce::Font rowFont = appFont(11.0f);
    for (const LegendRow& row : legendRows(area, lowFrequencyChannels, anyExtent))
    {
        const juce::Rectangle<float> b = row.box;
        // The first 22 px are left to the marker, and 22 + 214 fills the row's 236 px.
        const juce::Rectangle<float> besideMarker(b.getX() + 22.0f, b.getY(), 214.0f, 14.0f);
        const float midY = b.getY() + 7.0f;
        juce::String text;
        juce::Rectangle<float> textBox = b;
        juce::Colour colour = ThemeColours::text;
        // Set again for every row, because the heading switches to another font.
        g.setFont(rowFont);
        switch (row.kind)
        {
        case LegendRow::heading:
            text = localisedText("LEGEND", "LÉGENDE");
            colour = ThemeColours::textFaint;
            g.setFont(appFont(10.0f, juce::Font::bold, 0.12f));
            break;
        case LegendRow::bed:
            drawBedSpeakerMarker(g, {b.getX() + 6.0f, midY}, 9.0f);
            text = localisedText("Bed (speaker)", "Bed (enceinte)");
            colour = ThemeColours::orange;
            textBox = besideMarker;
            break;
        case LegendRow::objects:
            // Three dots 6 px apart, at 3, 9 and 15 px, in the colours of the first three objects.
            for (int i = 0; i < 3; ++i)
                drawHaloMarker(g, {b.getX() + 3.0f + 6.0f * float(i), midY}, 2.6f, objectColourForIndex(i), 1.0f);
            text = localisedText("Object (one colour each)", "Objet (une couleur chacun)");
            textBox = besideMarker;
            break;
        case LegendRow::sizeHalo:
        {
            juce::Path halo;
            // The sample is 16 px wide around 9 px, so it spans 1 to 17 px and stays clear of the
            // text at 22.
            halo.addEllipse(juce::Rectangle<float>(16.0f, 11.0f).withCentre({b.getX() + 9.0f, midY}));
            drawSizeHalo(g, halo, objectColourForIndex(0), 1.0f);
            drawHaloMarker(g, {b.getX() + 9.0f, midY}, 2.4f, objectColourForIndex(0), 1.0f);
            text = localisedText("Halo: object size", "Halo : taille de l'objet");
            textBox = besideMarker;
            break;
        }
        case LegendRow::lowFrequency:
            text = localisedText("LFE: subwoofer (not positioned)", "LFE : caisson (non positionné)");
            colour = ThemeColours::orange.withAlpha(juce::uint8(204));
            break;
        case LegendRow::hint:
            text = localisedText("Hover a marker for its full name", "Survoler un repère pour son nom complet");
            colour = ThemeColours::textFaint;
            break;
        }
        g.setColour(colour);
        g.drawText(text, textBox, juce::Justification::centredLeft, false);
    }
}

// Paints the empty room in layers, each over the one before: backdrop, floor, grid and rings, the
// screen on the front wall, the dashed rectangle at half height, the twelve edges and finally the
// captions. Apart from the backdrop, every figure is given in room coordinates from -1 to 1 and
// projected corner by corner.
void View3D::paintRoom(juce::Graphics& g) const
{
    const juce::Rectangle<float> s = sceneArea;
    const float cx = s.getCentreX(), cy = s.getCentreY();
    const auto P = [this](float x, float y, float z) { return project(x, y, z); };
    // Corners must be given in order round the outline; a crossed order would fill a bow tie.
    const auto quad = [&](RoomPoint a, RoomPoint b, RoomPoint c, RoomPoint d)
    {
        juce::Path path;
        path.startNewSubPath(P(a.x, a.y, a.z));
        path.lineTo(P(b.x, b.y, b.z));
        path.lineTo(P(c.x, c.y, c.z));
        path.lineTo(P(d.x, d.y, d.z));
        path.closeSubPath();
        return path;
    };

    setRadialBackdropFill(g,
                          juce::ColourGradient(ThemeColours::panelAlt.brighter(0.12f), cx, cy, ThemeColours::background,
                                               cx + 0.6f * s.getWidth(), cy, true),
                          s);
    g.fillRect(s);

    g.setColour(withAlphaFactor(ThemeColours::panelAlt, 0.9f));
    g.fillPath(quad({-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}));

    // Nine lines in each direction, a quarter of a unit apart from -1 to 1. The even ones, at 0,
    // 0.5 and 1 on either side, are stronger.
    for (int i = -4; i <= 4; ++i)
    {
        const float u = float(i) / 4.0f;
        g.setColour(withAlphaFactor(ThemeColours::accent, i % 2 == 0 ? 0.22f : 0.1f));
        drawLineClipped(g, {P(u, 1, -1), P(u, -1, -1)}, 0.7f);
        drawLineClipped(g, {P(1, u, -1), P(-1, u, -1)}, 0.7f);
    }

    const juce::PathStrokeType ringStroke(0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Circles on the floor around the listener's place; the one of radius 1 touches the walls.
    for (const auto& [radius, alpha] : {std::pair{0.5f, 0.22f}, std::pair{1.0f, 0.12f}})
    {
        juce::Path ring;
        for (int k = 0; k <= 64; ++k)
        {
            const float phi = float(k) / 64.0f * twoPi;
            const juce::Point<float> p = P(radius * std::cos(phi), radius * std::sin(phi), -1.0f);
            k == 0 ? ring.startNewSubPath(p) : ring.lineTo(p);
        }
        g.setColour(withAlphaFactor(ThemeColours::accent, alpha));
        g.strokePath(ring, ringStroke);
    }

    const juce::Path screen = quad({-0.45f, 1, -0.25f}, {0.45f, 1, -0.25f}, {0.45f, 1, 0.45f}, {-0.45f, 1, 0.45f});
    g.setColour(withAlphaFactor(ThemeColours::accent, 0.1f));
    g.fillPath(screen);
    drawGlowPath(g, screen, ThemeColours::accent, 1.0f, 0.8f);

    const float earDashes[] = {4.0f, 4.0f};
    const RoomPoint ear[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    g.setColour(withAlphaFactor(ThemeColours::violet, 0.45f));
    // Walks round the rectangle at z = 0; the remainder joins the last corner to the first.
    for (int k = 0; k < 4; ++k)
    {
        const RoomPoint a = ear[k], b = ear[(k + 1) % 4];
        fillDashedLine(g, {P(a.x, a.y, a.z), P(b.x, b.y, b.z)}, earDashes, 2, 0.8f);
    }

    const auto edge = [&](RoomPoint a, RoomPoint b)
    {
        // The mean depth of both ends sets the edge's strength: an alpha of 0.85 at -1.5 or
        // nearer, 0.575 at 0 and 0.3 at 1.5 or farther. The clamp keeps the alpha within those
        // limits.
        const float m = std::clamp((depthOf(a.x, a.y, a.z) + depthOf(b.x, b.y, b.z)) / 2.0f, -1.5f, 1.5f);
        drawGlowLine(g, {P(a.x, a.y, a.z), P(b.x, b.y, b.z)}, ThemeColours::accent, 1.0f,
                     0.85f - (m + 1.5f) * 0.55f / 3.0f);
    };
    // Three pairs of loops, one for each axis, with four parallel edges each.
    for (const float z : {-1.0f, 1.0f})
        for (const float y : {-1.0f, 1.0f})
            edge({-1, y, z}, {1, y, z});
    for (const float z : {-1.0f, 1.0f})
        for (const float x : {-1.0f, 1.0f})
            edge({x, -1, z}, {x, 1, z});
    for (const float y : {-1.0f, 1.0f})
        for (const float x : {-1.0f, 1.0f})
            edge({x, y, -1}, {x, y, 1});

    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(10.5f, juce::Font::bold, 0.12f));
    // The captions stand slightly outside the walls, at 1.12 instead of 1, so they do not sit on
    // the edges.
    const struct
    {
        juce::String text;
        RoomPoint at;
    } captions[] = {{localisedText("FRONT", "AVANT"), {0, 1.12f, -1}},
                    {localisedText("BACK", "ARRIÈRE"), {0, -1.12f, -1}},
                    {"R", {1.12f, 0, -1}},
                    {"L", {-1.12f, 0, -1}},
                    {localisedText("TOP", "HAUT"), {0, 0, 1.08f}}};
    for (const auto& caption : captions)
    {
        const juce::Point<float> p = P(caption.at.x, caption.at.y, caption.at.z);
        // Truncating gives the box whole-pixel coordinates, so the text does not shift by
        // fractions of a pixel as the camera moves.
        g.drawText(caption.text, juce::Rectangle<float>(std::trunc(p.x) - 32.0f, std::trunc(p.y) - 8.0f, 64.0f, 16.0f),
                   juce::Justification::centred, true);
    }
}

// Works in separate passes over the same list: shadows and drop lines, proximity lines, trails,
// size halos, markers, then captions. A single pass would let the trail or shadow of one item
// cover the marker of another. Within the marker pass the list's order puts near items over far
// ones, so the list must be sorted farthest first.
void View3D::paintItems(juce::Graphics& g, const std::vector<SceneItem>& items) const
{
    const float shadowDashes[] = {3.0f, 3.0f};
    for (const SceneItem& item : items)
    {
        if (item.kind == SceneItem::listener)
            continue;
        // The foot of the item on the floor straight below it. The shadow and the dashed line to
        // it show the height, which a perspective view alone leaves ambiguous.
        const juce::Point<float> f = project(item.state.x, item.state.y, -1.0f);
        const juce::Point<float> q = project(item.state.x, item.state.y, item.state.z);
        if (!finitePoint(f) || !finitePoint(q))
            continue;
        {
            const juce::Rectangle<float> shadow = juce::Rectangle<float>(12.0f, 5.0f).withCentre(f);
            // The inner block ends the saved state here, so the clip around the shadow does not
            // cut off the dashed line that follows.
            const juce::Graphics::ScopedSaveState saved(g);
            g.setColour(withAlphaFactor(juce::Colour(0xFF000000), 0.35f));
            if (clipToFigure(g, shadow, 2.0f))
                g.fillEllipse(shadow);
        }
        g.setColour(withAlphaFactor(itemColour(item), 0.35f));
        fillDashedLine(g, {q, f}, shadowDashes, 2, 1.0f);
    }

    for (std::size_t a = 0; a < items.size(); ++a)
    {
        const SceneItem& first = items[a];
        // Objects that have not started are left out, because the position shown for them is one
        // they will take only later.
        if (first.kind != SceneItem::object || !first.active || !finitePosition(first.state))
            continue;
        // Starting at a + 1 visits each pair once and never compares an object with itself.
        for (std::size_t b = a + 1; b < items.size(); ++b)
        {
            const SceneItem& second = items[b];
            if (second.kind != SceneItem::object || !second.active || !finitePosition(second.state))
                continue;
            const float d = std::hypot(first.state.x - second.state.x, first.state.y - second.state.y,
                                       first.state.z - second.state.z);
            // The distance is reduced by both sizes: centres 0.5 apart with extents 0.1 and 0.2
            // leave a gap of 0.2 for the threshold. The gap turns negative when the spheres
            // overlap.
            if (d - largestExtent(first.state) - largestExtent(second.state) < analysis.proximityThreshold)
                drawGlowLine(g,
                             {project(first.state.x, first.state.y, first.state.z),
                              project(second.state.x, second.state.y, second.state.z)},
                             ThemeColours::pink, 1.6f, 1.0f);
        }
    }

    for (const SceneItem& item : items)
        if (item.kind == SceneItem::object && item.active)
            drawTrails(g, analysis.objects[std::size_t(item.index)], currentTime, trailWindowSeconds, itemColour(item));

    // The hull is computed only for started objects of noticeable size, since each one costs 128
    // projections and a sort.
    for (const SceneItem& item : items)
        if (item.kind == SceneItem::object && item.active && largestExtent(item.state) >= smallestExtent &&
            finitePosition(item.state))
            drawSizeHalo(g, extentHullPath(item.state), itemColour(item), 1.0f);

    for (const SceneItem& item : items)
    {
        const juce::Point<float> q = project(item.state.x, item.state.y, item.state.z);
        if (!finitePoint(q))
            continue;
        // Uses the depth stored by sceneItems, so the marker's size agrees with its place in the
        // order.
        const float r = markerRadius(item.depth, zoom);
        const juce::Colour colour = itemColour(item);
        if (item.kind == SceneItem::listener)
            drawHaloMarker(g, q, r + 1.0f, ThemeColours::text, 0.9f);
        else if (item.kind == SceneItem::speaker)
        {
            float db = -1000.0f;
            const float level = speakerLevelAt(item.index, currentTime, db);
            // At level 0 the speaker shows only its plain marker, without a faint disc.
            if (level > 0.0f)
            {
                // A diameter: with r = 6.5 and level 1 the disc is 2.5 * 13 = 32.5 px wide. The
                // ring below reaches 3 * 13 = 39 px and is larger than the disc at every level.
                const float fill = (0.9f * level + 1.6f) * 2.0f * r;
                {
                    const juce::Rectangle<float> disc = juce::Rectangle<float>(fill, fill).withCentre(q);
                    const juce::Graphics::ScopedSaveState saved(g);
                    g.setColour(withAlphaFactor(ThemeColours::orange, 0.22f * level + 0.1f));
                    if (clipToFigure(g, disc, 2.0f))
                        g.fillEllipse(disc);
                }
                const float ring = (1.1f * level + 1.9f) * 2.0f * r;
                juce::Path glow;
                glow.addEllipse(juce::Rectangle<float>(ring, ring).withCentre(q));
                drawGlowPath(g, glow, ThemeColours::orange, 1.0f, 0.75f * level);
            }
            drawBedSpeakerMarker(g, q, 2.0f * r + 2.0f);
        }
        else if (item.active)
            drawHaloMarker(g, q, r, colour, 1.0f);
        else
        {
            // A hollow, half-transparent circle of the normal marker size marks an object that has
            // not started yet.
            const juce::Rectangle<float> outline = juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre(q);
            const juce::Graphics::ScopedSaveState saved(g);
            g.setColour(colour.withAlpha(juce::uint8(0x8C)));
            if (clipToFigure(g, outline, 2.0f))
                g.drawEllipse(outline, 1.4f);
        }
    }

    const juce::Font speakerFont = speakerCaptionFont();
    const juce::Font font = chipFont();
    // Captions come last so that no marker covers them. The fonts must be those used by
    // sceneCaptions for measuring.
    for (const SceneCaption& caption : sceneCaptions(items))
    {
        if (caption.kind == SceneItem::speaker)
        {
            g.setColour(ThemeColours::orange);
            g.setFont(speakerFont);
            g.drawText(caption.text, caption.box, juce::Justification::centred, false);
        }
        else
            drawObjectChip(g, caption.box, font, caption.text, objectColourForIndex(caption.index));
    }
}

void View3D::paint(juce::Graphics& g)
{
    // paintPage is const and works from the page's state alone, so each call made by the helper
    // yields the same picture.
    paintInBands(g, [this](juce::Graphics& page) { paintPage(page); });
}

void View3D::paintPage(juce::Graphics& g) const
{
    g.fillAll(ThemeColours::background);
    // Low-frequency channels alone do not count as a scene: without objects and speakers only the
    // hint text appears.
    if (analysis.objects.empty() && analysis.speakers.empty())
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(14.0f));
        g.drawText(localisedText("Load an ADM file to see object positions in 3D.",
                                 "Charger un fichier ADM pour voir la position des objets en 3D."),
                   getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // The scene stays in its own area: zoomed in, the room would otherwise run over the camera rows above it.
    const juce::Graphics::ScopedSaveState sceneOnly(g);
    g.reduceClipRegion(sceneArea.getSmallestIntegerContainer());
    paintRoom(g);
    // Drawn before the items, so markers and captions near the unit stay visible.
    if (analysis.lfeCount >= 1)
        drawLfeUnit(g);
    const std::vector<SceneItem> items = sceneItems();
    paintItems(g, items);

    // The box lies over all markers. Its anchor may not be finite if the position is not, and then
    // no box is drawn.
    if (const std::optional<HoverInfo> info = hoverInfo(); info && finitePoint(info->anchor))
        drawInfoBox(g, info->title, info->anchor, float(getWidth()), info->colour, info->detail);

    const float sx = sceneArea.getX(), sy = sceneArea.getY(), sw = sceneArea.getWidth(), sh = sceneArea.getHeight();
    g.setColour(ThemeColours::accent);
    g.setFont(appFont(10.5f, juce::Font::bold, 0.12f));
    // The maximum with 0 keeps the width from turning negative when the scene is narrower than the
    // margins.
    g.drawText(localisedText("3D VIEW", "VUE 3D"),
               juce::Rectangle<float>(sx + 14.0f, sy + 10.0f, std::max(sw - 28.0f, 0.0f), 14.0f).toNearestInt(),
               juce::Justification::centredLeft, false);

    drawCardPanel(g, {sx + 6.0f, sy + 6.0f, std::max(sw - 12.0f, 0.0f), std::max(sh - 12.0f, 0.0f)},
                  ThemeColours::accent, 0.0f);

    // With the scene starting at x = 8 the area starts at 224, so legendRows puts the legend at
    // 230. Ending the area 36 px above the scene's bottom keeps the rows clear of the mouse hint
    // below.
    drawLegend(g, {sx + 216.0f, sy, sw - 216.0f, sh - 36.0f}, analysis.lfeCount, anyObjectHasExtent(analysis.objects));

    g.setColour(ThemeColours::textFaint);
    g.setFont(appFont(11.0f));
    g.drawText(localisedText("Drag to rotate - wheel to zoom - double-click to reset",
                             "Glisser pour tourner - molette pour zoomer - double-clic pour réinitialiser"),
               juce::Rectangle<float>(sx + 24.0f, sy + sh - 24.0f, std::max(sw - 48.0f, 0.0f), 18.0f).toNearestInt(),
               juce::Justification::centredLeft, false);
}
} // namespace quillon

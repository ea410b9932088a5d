/*
 * Shows objects and bed speakers at one moment from above and from the side, with hover boxes, a
 * focus choice and a legend. The current time, set by the slider or by setTime, gives each object
 * its state through activeObjectsAt, which feeds both painting and hit testing. resized sets the
 * two view areas that the point mappings and the mouse handlers rely on. A new analysis or
 * duration passes through updateTimeRange, which settles range, time and slider visibility before
 * it refreshes texts and layout.
 */
#include "views/programme/spatial_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "model/number_text.h"
#include "views/programme/banded_paint.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/spatial_drawing_helpers.h"

namespace quillon
{
namespace
{
// Pixel distances within which a marker can be picked. The hover margin exceeds both reaches, so a
// marker on the edge of a view can be picked from outside it over its full reach.
constexpr float objectReach = 14.0f;
constexpr float speakerReach = 12.0f;
constexpr float hoverMargin = 16.0f;

bool finitePoint(juce::Point<float> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

juce::String staticPositionsText()
{
    return localisedText("Time: static positions (no position automation in this file)",
                         "Temps : positions fixes (aucune automation de position dans ce fichier)");
}

// Used both to fill the first item and to rename it after a language switch, so the two cannot
// differ.
juce::String allObjectsText()
{
    return localisedText("All objects", "Tous les objets");
}
} // namespace

SpatialView::SpatialView()
{
    timeLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    collisionLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);

    timeSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    timeSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 20);
    // Only a starting range; updateTimeRange replaces it.
    timeSlider.setRange(0.0, 1.0, 0.001);
    timeSlider.setTextValueSuffix(" s");
    // Runs for the user's moves only, since the code here sets the slider without notification. A
    // time passed to setTime is therefore not reported back through onTimeChanged.
    timeSlider.onValueChange = [this]
    {
        currentTime = timeSlider.getValue();
        repaint();
        if (onTimeChanged)
            onTimeChanged(currentTime);
    };

    collisionSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    collisionSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 20);
    collisionSlider.setRange(0.02, 0.5, 0.005);
    collisionSlider.setValue(collisionThreshold, juce::dontSendNotification);
    collisionSlider.onValueChange = [this]
    {
        collisionThreshold = float(collisionSlider.getValue());
        repaint();
    };

    // Item ids are 1 for all objects and index + 2 for an object, so id 5 gives object 3 and id 1
    // gives -1, no focus. An empty selection has id 0 and also ends up negative.
    focusBox.onChange = [this]
    {
        focusIndex = focusBox.getSelectedId() - 2;
        repaint();
    };

    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&timeLabel, &timeSlider, &collisionLabel, &collisionSlider, &focusBox})
        addAndMakeVisible(control);
    updateTexts();
}

SpatialView::~SpatialView() = default;

void SpatialView::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    // The threshold is kept as the analysis gives it, while the slider limits what it shows to
    // 0.02 to 0.5. The two can differ until the user moves the slider.
    collisionThreshold = analysis.proximityThreshold;
    collisionSlider.setValue(collisionThreshold, juce::dontSendNotification);

    // A negative time makes updateTimeRange start at the beginning of the new range; otherwise it
    // would keep the old time, limited to the new range. It has to be set before that call.
    currentTime = -1.0;
    updateTimeRange();

    // Objects without a name get no item, but the ids still follow the object index: names "A", ""
    // and "C" give ids 2 and 4.
    focusBox.clear(juce::dontSendNotification);
    focusBox.addItem(allObjectsText(), 1);
    for (std::size_t i = 0; i < analysis.objects.size(); ++i)
        if (!analysis.objects[i].name.empty())
            focusBox.addItem(toJuceString(analysis.objects[i].name), int(i) + 2);
    focusBox.setSelectedId(1, juce::dontSendNotification);

    // The old indices refer to the replaced lists. The box was set without notification, so its
    // callback does not reset the focus.
    focusIndex = hoverObject = hoverSpeaker = -1;
    repaint();
}

// Resets the time fields directly instead of calling updateTimeRange, so the slider stays visible
// without a range unless the time controls are hidden. The programme duration is dropped too,
// whereas setSpatialAnalysis keeps it; the collision threshold stays.
void SpatialView::clear()
{
    analysis = SpatialAnalysis{};
    focusBox.clear(juce::dontSendNotification);
    focusIndex = hoverObject = hoverSpeaker = -1;
    hasMotion = hasTimeRange = false;
    programmeDuration = timeMin = timeMax = currentTime = 0.0;
    timeLabel.setText(localisedText("Time", "Temps"), juce::dontSendNotification);
    timeSlider.setVisible(showTimeControls);
    // Comes after the visibility change, because the layout of the time row depends on it.
    resized();
    repaint();
}

void SpatialView::setProgrammeDuration(double seconds)
{
    // Zero stands for no known duration: negative, infinite and NaN values end there, and the
    // range then comes from the keyframes alone.
    programmeDuration = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    updateTimeRange();
    repaint();
}

void SpatialView::hideTimeControls()
{
    showTimeControls = false;
    updateTimeRange();
}

void SpatialView::setTime(double seconds)
{
    // NaN has to be refused here: both comparisons below would be false for it and it would become
    // the current time. Infinite values are simply limited to the range.
    if (!hasTimeRange || std::isnan(seconds))
        return;
    currentTime = seconds < timeMin ? timeMin : std::min(seconds, timeMax);
    timeSlider.setValue(currentTime, juce::dontSendNotification);
    repaint();
}

void SpatialView::updateTimeRange()
{
    analysis.timeRange(timeMin, timeMax);
    // Taken before the duration widens the range. With all keyframes at 0 and a duration of 60 s
    // the range becomes 0 to 60, yet nothing moves, and updateTexts needs to tell these apart.
    hasMotion = timeMin < timeMax;
    if (programmeDuration > 0.0)
    {
        // Keyframes from 5 to 80 s in a 60 s programme give 0 to 80, so late keyframes stay within
        // reach.
        timeMin = 0.0;
        timeMax = std::max(timeMax, programmeDuration);
    }
    hasTimeRange = timeMin < timeMax;

    if (currentTime < 0.0 || currentTime < timeMin)
        currentTime = timeMin;
    else
        currentTime = hasTimeRange ? std::min(currentTime, timeMax) : timeMin;

    // The slider needs an end above its start, so an empty range is given one step of 0.001.
    timeSlider.setRange(timeMin, std::max(timeMin + 0.001, timeMax), 0.001);
    timeSlider.setValue(currentTime, juce::dontSendNotification);
    timeSlider.setVisible(hasTimeRange && showTimeControls);
    // The label stays when the slider goes, because it then carries the static-positions text.
    timeLabel.setVisible(showTimeControls);

    // The texts read the flags set above, and resized reads the slider's visibility, so both come
    // last.
    updateTexts();
    resized();
}

void SpatialView::updateTexts()
{
    // Without a range the label itself says that positions are static. With a range but no motion
    // the slider is of use, so the label stays short and the same text moves to the tooltip.
    const bool staticPositions = !hasTimeRange && !analysis.objects.empty();
    timeLabel.setText(staticPositions ? staticPositionsText() : localisedText("Time", "Temps"),
                      juce::dontSendNotification);
    timeSlider.setTooltip(hasTimeRange && !hasMotion ? staticPositionsText() : juce::String());
    collisionLabel.setText("Collision <", juce::dontSendNotification);
    focusBox.setTextWhenNothingSelected(localisedText("Focus: all objects", "Focus : tous les objets"));
    if (focusBox.getNumItems() > 0)
    {
        // The box shows the text of its selected item as it was when selected: shown again, the item keeps its
        // selection and reads in the new language.
        const bool allSelected = focusBox.getSelectedId() == 1;
        // Only this item is translated; the others are object names.
        focusBox.changeItemText(1, allObjectsText());
        if (allSelected)
            focusBox.setSelectedId(1, juce::dontSendNotification);
    }
    repaint();
}

// Returns a state for every object that has keyframes, including inactive ones, which are marked
// as such. Objects without keyframes are left out, so a place in the list is not an object index;
// use objectIndex.
std::vector<SpatialView::ObjectState> SpatialView::activeObjectsAt() const
{
    std::vector<ObjectState> states;
    states.reserve(analysis.objects.size());
    for (std::size_t i = 0; i < analysis.objects.size(); ++i)
    {
        const ObjectTrack& track = analysis.objects[i];
        if (track.keyframes.empty())
            continue;
        ObjectState record;
        record.objectIndex = int(i);
        record.active = track.stateAt(currentTime, record.state);
        // An inactive object is placed at its first keyframe, so it can still be hovered and its
        // box can say when it starts.
        if (!record.active)
            record.state = track.keyframes.front();
        states.push_back(record);
    }
    return states;
}

// Maps -1..1 to the area with x to the right and y = 1 (front) at the top: in an area from 100,
// 400 wide, x = 0.5 lands at 100 + 0.75 x 400 = 400. Nothing is limited, so coordinates beyond ±1
// fall outside the area.
juce::Point<float> SpatialView::topViewPoint(float x, float y) const
{
    return {topViewArea.getX() + (x + 1.0f) / 2.0f * topViewArea.getWidth(),
            topViewArea.getY() + (1.0f - y) / 2.0f * topViewArea.getHeight()};
}

// The front is at the left here: y = 1 maps to the left edge, and z = 1 to the top.
juce::Point<float> SpatialView::sideViewPoint(float y, float z) const
{
    return {sideViewArea.getX() + (1.0f - y) / 2.0f * sideViewArea.getWidth(),
            sideViewArea.getY() + (1.0f - z) / 2.0f * sideViewArea.getHeight()};
}

// Returns the index of the nearest object in either view, or -1 when none is closer than
// objectReach. On a tie the earlier object wins.
int SpatialView::objectAt(juce::Point<float> point) const
{
    int best = -1;
    float bestDistance = objectReach;
    for (const ObjectState& s : activeObjectsAt())
    {
        const juce::Point<float> top = topViewPoint(s.state.x, s.state.y);
        const juce::Point<float> side = sideViewPoint(s.state.y, s.state.z);
        // Both points must be finite, so an object with a bad z cannot be picked in the top view
        // either, although z plays no part there.
        if (!finitePoint(top) || !finitePoint(side))
            continue;
        const float distance = std::min(point.getDistanceFrom(top), point.getDistanceFrom(side));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = s.objectIndex;
        }
    }
    return best;
}

// Works like objectAt, with the shorter speakerReach.
int SpatialView::speakerAt(juce::Point<float> point) const
{
    int best = -1;
    float bestDistance = speakerReach;
    for (std::size_t i = 0; i < analysis.speakers.size(); ++i)
    {
        const SpeakerPosition& sp = analysis.speakers[i];
        const juce::Point<float> top = topViewPoint(sp.x, sp.y);
        const juce::Point<float> side = sideViewPoint(sp.y, sp.z);
        if (!finitePoint(top) || !finitePoint(side))
            continue;
        const float distance = std::min(point.getDistanceFrom(top), point.getDistanceFrom(side));
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

void SpatialView::mouseMove(const juce::MouseEvent& event)
{
    const juce::Point<float> p = event.position;
    int object = -1, speaker = -1;
    if (topViewArea.expanded(hoverMargin).contains(p) || sideViewArea.expanded(hoverMargin).contains(p))
    {
        object = objectAt(p);
        // Objects go before speakers, even when a speaker is closer. At most one of the two is
        // set, so a single hover box appears.
        speaker = object < 0 ? speakerAt(p) : -1;
    }
    // Repaints only when the hovered item changes, not on every mouse move.
    if (object != hoverObject || speaker != hoverSpeaker)
    {
        hoverObject = object;
        hoverSpeaker = speaker;
        repaint();
    }
}

void SpatialView::mouseExit(const juce::MouseEvent&)
{
    if (hoverObject < 0 && hoverSpeaker < 0)
        return;
    hoverObject = hoverSpeaker = -1;
    repaint();
}

void SpatialView::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<float> p = event.position;
    // Without a programme the views are not shown, so there is nothing to click on.
    if ((analysis.objects.empty() && analysis.speakers.empty()) ||
        (!topViewArea.contains(p) && !sideViewArea.contains(p)))
        return;
    const int object = objectAt(p);
    // The click goes through the focus box, so focusIndex is changed in one place, its callback. A
    // click on an empty spot in a view selects id 1 and so clears the focus.
    focusBox.setSelectedId(object >= 0 ? object + 2 : 1, juce::sendNotificationAsync);
}

void SpatialView::resized()
{
    const float w = float(std::max(getWidth() - 16, 0));
    float y = 8.0f;
    float left = float(std::max(getHeight() - 16, 0));
    // Hands out rows from the top and never more than is left. With a height of 50 and the time
    // controls shown, 34 px are usable: the first row takes 26, the gap 4, and the second row gets
    // the last 4.
    const auto take = [&](float height)
    {
        const float taken = std::min(height, left);
        const juce::Rectangle<float> row(8.0f, y, w, taken);
        y += taken;
        left -= taken;
        return row;
    };

    if (showTimeControls)
    {
        juce::Rectangle<int> row = take(26.0f).toNearestInt();
        // With the slider hidden the label takes the whole row, leaving room for the long
        // static-positions text.
        timeLabel.setBounds(timeSlider.isVisible() ? row.removeFromLeft(44) : row);
        timeSlider.setBounds(row);
        take(4.0f);
    }
    juce::Rectangle<int> row = take(26.0f).toNearestInt();
    collisionLabel.setBounds(row.removeFromLeft(80));
    focusBox.setBounds(row.removeFromRight(200));
    collisionSlider.setBounds(row.withTrimmedRight(8));
    take(6.0f);

    const float legendHeight = std::min(w >= 980.0f ? 22.0f : 42.0f, left);
    legendArea = {20.0f, y + left - legendHeight, std::max(w - 24.0f, 0.0f), legendHeight};
    left -= legendHeight;
    left -= std::min(4.0f, left);

    const float y0 = y, ph = left;
    const float plotWidth = std::max(w - 68.0f, 0.0f);
    const float plotHeight = std::max(ph - 68.0f, 0.0f);
    // The views are l and 0.42 l wide and 0.72 l high; the fixed 216 px include the 160 between
    // them. With 932 x 400 px, width allows 716 / 1.42 = 504 and height 400 / 0.72 = 556, so l is
    // 504. It never drops below 60, even when there is less room.
    const float l = std::max(60.0f, std::min((plotWidth - 216.0f) / 1.42f, plotHeight / 0.72f));
    topViewArea = {42.0f + (plotWidth - (1.42f * l + 216.0f)) / 2.0f, y0 + 34.0f + (plotHeight - 0.72f * l) / 2.0f, l,
                   0.72f * l};
    // Placed from topViewArea, which has to be set first.
    sideViewArea = {topViewArea.getRight() + 160.0f, topViewArea.getY(), 0.42f * l, 0.72f * l};
}

std::vector<SpatialView::LegendItem> SpatialView::legendLayout() const
{
    const juce::Font font = appFont(11.5f);
    // extra is the room for the figure left of the text plus some spare. It has to keep up with
    // textLeft in paintLegend: 18 there goes with 26 here, 22 with 30, and no figure with 4.
    struct Entry
    {
        LegendItem::Kind kind;
        juce::String text;
        float extra;
    };
    std::vector<Entry> entries{
        {LegendItem::Kind::bed, localisedText("Bed (speaker)", "Bed (enceinte)"), 26.0f},
        {LegendItem::Kind::object, localisedText("Object (one colour each)", "Objet (une couleur chacun)"), 30.0f}};
    if (anyObjectHasExtent(analysis.objects))
        entries.push_back(
            {LegendItem::Kind::sizeHalo, localisedText("Halo: object size", "Halo : taille de l'objet"), 30.0f});
    if (analysis.lfeCount >= 1)
        entries.push_back({LegendItem::Kind::lfe,
                           localisedText("LFE: subwoofer (not positioned)", "LFE : caisson (non positionné)"), 4.0f});
    entries.push_back({LegendItem::Kind::hint,
                       localisedText("Hover a marker for its full name", "Survoler un repère pour son nom complet"),
                       4.0f});

    std::vector<LegendItem> items;
    float x = legendArea.getX(), y = legendArea.getY();
    for (const Entry& entry : entries)
    {
        const float width = font.getStringWidthFloat(entry.text) + entry.extra;
        // An entry already at the start of a line stays there even if it is too wide, since
        // wrapping it would only leave an empty line.
        if (!items.empty() && x + width > legendArea.getRight() && x > legendArea.getX())
        {
            x = legendArea.getX();
            y += 20.0f;
        }
        items.push_back({entry.kind, entry.text, {x, y, width, 20.0f}});
        x += width + 18.0f;
    }
    return items;
}

void SpatialView::paintLegend(juce::Graphics& g) const
{
    g.setFont(appFont(11.5f));
    for (const LegendItem& item : legendLayout())
    {
        const juce::Rectangle<float> b = item.bounds;
        const float midY = b.getY() + 10.0f;
        float textLeft = 0.0f;
        juce::Colour textColour = ThemeColours::text;
        switch (item.kind)
        {
        case LegendItem::Kind::bed:
            drawBedSpeakerMarker(g, {b.getX() + 6.0f, midY}, 9.0f);
            textLeft = 18.0f;
            textColour = ThemeColours::orange;
            break;
        case LegendItem::Kind::object:
            // Three dots at 3, 9 and 15 px in the colours of the first three objects; the last
            // ends at 17.6, before the text at 22.
            for (int i = 0; i < 3; ++i)
                drawHaloMarker(g, {b.getX() + 3.0f + 6.0f * float(i), midY}, 2.6f, objectColourForIndex(i), 1.0f);
            textLeft = 22.0f;
            break;
        case LegendItem::Kind::sizeHalo:
        {
            juce::Path halo;
            halo.addEllipse(b.getX() + 1.0f, midY - 5.5f, 16.0f, 11.0f);
            drawSizeHalo(g, halo, objectColourForIndex(0), 1.0f);
            drawHaloMarker(g, {b.getX() + 9.0f, midY}, 2.4f, objectColourForIndex(0), 1.0f);
            textLeft = 22.0f;
            break;
        }
        case LegendItem::Kind::lfe:
            textColour = ThemeColours::orange.withAlpha(juce::uint8(0xCC));
            break;
        case LegendItem::Kind::hint:
            textColour = ThemeColours::textDim;
            break;
        }
        // Set after the figure, because the figures choose colours of their own.
        g.setColour(textColour);
        g.drawText(item.text, b.withTrimmedLeft(textLeft), juce::Justification::centredLeft, false);
    }
}

// Searches the list by objectIndex, as objects without keyframes are missing from it. With no
// hovered object (-1) nothing matches and no box results.
std::optional<SpatialView::HoverBox> SpatialView::objectHoverBox(const std::vector<ObjectState>& states) const
{
    for (const ObjectState& s : states)
    {
        if (s.objectIndex != hoverObject)
            continue;
        const ObjectTrack& track = analysis.objects[std::size_t(s.objectIndex)];
        HoverBox box;
        box.title = toJuceString(track.name);
        if (!s.active)
            box.title << localisedText(" (starts at ", " (commence à ")
                      << juce::String(formatDecimal(track.keyframes.front().time, 2)) << " s)";
        box.detail = positionReadout(s.state.x, s.state.y, s.state.z);
        const juce::String size = objectSizeText(s.state);
        if (size.isNotEmpty())
            box.detail << "   " << size;
        box.colour = objectColourForIndex(s.objectIndex);
        // The anchor is in the top view even when the pointer found the object in the side view.
        box.anchor = topViewPoint(s.state.x, s.state.y);
        if (finitePoint(box.anchor))
            return box;
    }
    return std::nullopt;
}

std::optional<SpatialView::HoverBox> SpatialView::speakerHoverBox() const
{
    if (hoverSpeaker < 0 || std::size_t(hoverSpeaker) >= analysis.speakers.size())
        return std::nullopt;
    const SpeakerPosition& sp = analysis.speakers[std::size_t(hoverSpeaker)];
    HoverBox box{speakerHoverLabel(sp), positionReadout(sp.x, sp.y, sp.z), ThemeColours::orange,
                 topViewPoint(sp.x, sp.y)};
    if (!finitePoint(box.anchor))
        return std::nullopt;
    return box;
}

// Both boxes are asked for, and an empty one is skipped. The limit is the full page width, so a
// box may reach past the views.
void SpatialView::paintHoverBoxes(juce::Graphics& g, const std::vector<ObjectState>& states) const
{
    const float rightLimit = float(getWidth());
    for (const std::optional<HoverBox>& box : {objectHoverBox(states), speakerHoverBox()})
        if (box)
            drawInfoBox(g, box->title, box->anchor, rightLimit, box->colour, box->detail);
}

void SpatialView::paint(juce::Graphics& g)
{
    paintInBands(g, [this](juce::Graphics& page) { paintPage(page); });
}

void SpatialView::paintPage(juce::Graphics& g) const
{
    g.fillAll(ThemeColours::background);
    if (analysis.objects.empty() && analysis.speakers.empty())
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain));
        g.drawText(localisedText("Load an ADM file to analyze spatial density & collisions.",
                                 "Charger un fichier ADM pour analyser la densité spatiale et les collisions."),
                   getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    // Computed once, so both views and the hover box show the same moment.
    const std::vector<ObjectState> states = activeObjectsAt();
    paintTopView(g, topViewArea, states);
    paintSideView(g, sideViewArea, states);
    // Comes after both views, so the box lies over their markers.
    paintHoverBoxes(g, states);
    paintLegend(g);
}
} // namespace quillon

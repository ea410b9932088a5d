/*
 * Draws a programme's bed lanes and objects as rows against a time axis, and lets clicks on M/S
 * pairs edit a solo and mute record that the page points to but does not own. New data goes to the
 * content component, which rebuilds its rows; the page then lays itself out again, because the row
 * count decides the content's height. Flags are not cached: painting reads them from the record
 * each time, so a change only needs a repaint. Clicks on rows and on speaker chips both end in
 * `notifySoloMuteChanged`, which refreshes the controls and then calls the listener.
 */
#include "views/programme/timeline_view.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
// Left of the axis sit the name and the M/S pair, which ends at 114 + 42 = 156. Downwards, the
// density curve fills 8 to 70, the ruler labels 76 to 90, and the rows start at 92, so moving one
// of these values means checking its neighbours.
constexpr float leftColumn = 164.0f;
constexpr float densityTop = 8.0f;
constexpr float densityBaseline = 70.0f;
constexpr float firstRowTop = 92.0f;
constexpr float dimmedAlpha = 0.35f;

// Scans the whole record, including tracks and speakers that have no row or chip, so the clear
// button is also enabled for a flag the page does not show.
bool anyFlagSet(const SoloMuteState& state)
{
    for (const auto& flag : state.trackFlags)
        if (flag.load(std::memory_order_relaxed) != 0)
            return true;
    for (const auto& flag : state.speakerFlags)
        if (flag.load(std::memory_order_relaxed) != 0)
            return true;
    return false;
}

std::uint8_t trackFlagsOf(const SoloMuteState* state, int track)
{
    // A row without a track carries -1 and lands here too: it reads as neither muted nor soloed.
    if (state == nullptr || track < 0 || track >= SoloMuteState::trackFlagCount)
        return 0;
    return state->trackFlags[static_cast<size_t>(track)].load(std::memory_order_relaxed);
}

std::uint8_t speakerFlagsOf(const SoloMuteState* state, int speaker)
{
    if (state == nullptr || speaker < 0 || speaker >= SoloMuteState::speakerFlagCount)
        return 0;
    return state->speakerFlags[static_cast<size_t>(speaker)].load(std::memory_order_relaxed);
}

/** The solo and mute rule of the renderer, as the page shows it: dimmed when muted, or when something of the
    group is soloed and this one is not. */
bool silencedBy(std::uint8_t flags, bool anySolo)
{
    // Mute wins: a byte with both bits set is silenced even though it is soloed. A byte of 0 is
    // silenced only while something else in its group is soloed.
    return (flags & SoloMuteState::muteBit) != 0 || (anySolo && (flags & SoloMuteState::soloBit) == 0);
}

/** A number in its shortest form (at most six significant digits), a decimal point whatever the locale. */
juce::String shortestNumber(double value)
{
    std::ostringstream out;
    // A new stream takes the global locale, which may write a decimal comma or group the digits.
    out.imbue(std::locale::classic());
    out.precision(6);
    out << value;
    return juce::String(out.str());
}
} // namespace

// ---------------------------------------------------------------------------------------------------- the page

TimelineView::TimelineView() : content(*this), strip(*this)
{
    strip.clearButton.onClick = [this] { clearSoloMute(); };
    strip.updateTexts();
    // The false keeps ownership here: the content is a member, and a viewport that owned it would
    // delete it as well.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);
    // Added without being shown; the strip appears once `setSoloMuteTarget` gets a record.
    addChildComponent(strip);
}

TimelineView::~TimelineView() = default;

// The content replaces its rows but does not change its own size, so the layout has to run
// afterwards. This and `setLanes` may come in either order, as each rebuilds the rows from the
// data held by then.
void TimelineView::setSpatialAnalysis(SpatialAnalysis analysis)
{
    content.setSpatialAnalysis(std::move(analysis));
    resized();
}

// Only the analysis is dropped. The lanes stay stored, but without objects `rebuildRows` makes no
// rows, so they do not show until an analysis with objects arrives.
void TimelineView::clear()
{
    content.setSpatialAnalysis(SpatialAnalysis{});
    resized();
}

void TimelineView::setLanes(std::vector<BedLane> lanes, std::vector<int> objectTrackIndices)
{
    content.setLanes(std::move(lanes), std::move(objectTrackIndices));
    resized();
}

void TimelineView::setSoloMuteTarget(SoloMuteState* target, juce::StringArray speakerNames, bool virtualSpeakers)
{
    // The pointer is kept as it is, so the record must outlive its use here or be replaced by
    // another call, with null for none.
    soloMute = target;
    strip.speakerNames = std::move(speakerNames);
    strip.virtualSpeakers = virtualSpeakers;
    strip.repaint();
    // Names and visibility must be set before `resized`, which gives the strip room only if it is
    // visible and derives its height from the number of names.
    strip.setVisible(target != nullptr);
    resized();
    updateSoloMuteControls();
}

void TimelineView::setPlayheadTime(double seconds)
{
    // Moves under 0.1 ms are dropped to save repaints. Without objects the page shows only its
    // hint, so there is no playhead to move.
    if (content.analysis.objects.empty() || std::abs(seconds - content.playhead) < 1e-4)
        return;
    const int height = content.getHeight();
    // The old strip must be marked before `playhead` changes, or the line would stay behind at its
    // former place. Seven pixels from x - 3 cover the 1.5 px line even though x is cut to a whole
    // number. A negative playhead means none is drawn.
    if (content.playhead >= 0.0)
        content.repaint(static_cast<int>(content.timeToX(content.playhead)) - 3, 0, 7, height);
    content.playhead = seconds;
    content.repaint(static_cast<int>(content.timeToX(seconds)) - 3, 0, 7, height);
}

void TimelineView::updateSoloMuteControls()
{
    strip.clearButton.setEnabled(soloMute != nullptr && anyFlagSet(*soloMute));
    strip.repaint();
    content.repaint();
}

// The XOR flips one bit and leaves the other, so mute and solo can both be set: 1 (mute) with bit
// 2 (solo) gives 3, and a second click on S gives 1 again.
void TimelineView::toggleSoloMute(bool speakerByte, int index, std::uint8_t bit)
{
    if (soloMute == nullptr || index < 0)
        return;
    // The bytes are atomics of the engine's record: read, flip, store, then publish through the counter.
    if (speakerByte && index < SoloMuteState::speakerFlagCount)
    {
        soloMute->setSpeaker(index, static_cast<std::uint8_t>(speakerFlagsOf(soloMute, index) ^ bit));
        soloMute->markChanged();
    }
    else if (!speakerByte && index < SoloMuteState::trackFlagCount)
    {
        soloMute->setTrack(index, static_cast<std::uint8_t>(trackFlagsOf(soloMute, index) ^ bit));
        soloMute->markChanged();
    }
    notifySoloMuteChanged();
}

void TimelineView::clearSoloMute()
{
    if (soloMute != nullptr)
    {
        soloMute->clearAll();
        soloMute->markChanged();
    }
    notifySoloMuteChanged();
}

void TimelineView::notifySoloMuteChanged()
{
    // The controls are refreshed first, so the listener already finds the clear button in its new
    // state.
    updateSoloMuteControls();
    if (onSoloMuteChanged)
        onSoloMuteChanged();
}

void TimelineView::updateTexts()
{
    strip.updateTexts();
    content.repaint();
}

// The strip is placed first and may take up to the full height; the viewport gets what is left.
// The viewport's bounds must be set before its visible height is read, and `viewportHeight` before
// `rowHeight` is called, since row heights are fitted to it.
void TimelineView::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    int stripHeight = 0;
    if (strip.isVisible())
    {
        stripHeight = std::min(height, strip.preferredHeight());
        strip.setBounds(0, 0, width, stripHeight);
    }
    viewport.setBounds(0, stripHeight, width, height - stripHeight);
    content.viewportHeight = viewport.getMaximumVisibleHeight();
    const int rows = static_cast<int>(content.rows.size());
    // Twice: the vertical scroll bar shows or hides with the content's height, which changes the visible width.
    for (int pass = 0; pass < 2; ++pass)
        content.setSize(std::max(0, viewport.getMaximumVisibleWidth()),
                        std::max(static_cast<int>(content.rowHeight() * static_cast<float>(rows) + 100.0f),
                                 content.viewportHeight));
}

void TimelineView::drawSoloMuteButtons(juce::Graphics& g, juce::Rectangle<float> area, std::uint8_t flags)
{
    // Two halves with a 4 px gap: an area 42 wide gives 19 + 4 + 19. The clamps keep the widths
    // from going negative in an area narrower than the gap.
    const float half = (area.getWidth() - 4.0f) / 2.0f;
    juce::Rectangle<float> rest = area;
    const juce::Rectangle<float> mute = rest.removeFromLeft(std::clamp(half, 0.0f, rest.getWidth()));
    rest.removeFromLeft(std::min(rest.getWidth(), 4.0f));
    const juce::Rectangle<float> solo = rest.removeFromLeft(std::clamp(half, 0.0f, rest.getWidth()));

    const auto drawHalf =
        [&g, flags](juce::Rectangle<float> box, std::uint8_t bit, juce::Colour active, const char* letter)
    {
        const bool set = (flags & bit) != 0;
        g.setColour(set ? active : ThemeColours::control);
        g.fillRoundedRectangle(box, 3.0f);
        g.setColour(set ? active : ThemeColours::outline);
        // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
        // box.
        g.drawRoundedRectangle(box.getX() + 0.5f, box.getY() + 0.5f, std::max(box.getWidth() - 1.0f, 0.0f),
                               std::max(box.getHeight() - 1.0f, 0.0f), 3.0f, 1.0f);
        g.setColour(set ? ThemeColours::background : ThemeColours::textDim);
        g.setFont(appFont(10.5f, juce::Font::bold));
        g.drawText(letter, box, juce::Justification::centred, false);
    };
    drawHalf(mute, SoloMuteState::muteBit, ThemeColours::pink, "M");
    drawHalf(solo, SoloMuteState::soloBit, ThemeColours::yellow, "S");
}

int TimelineView::soloMuteHitTest(juce::Rectangle<float> pair, juce::Point<float> point)
{
    // The grown box is 22 px high while a row may be only 20, so it can reach 1 px into the rows
    // above and below. That does no harm to the row clicks, because `mouseDown` picks the row from
    // y before it tests the pair.
    const juce::Rectangle<float> grown = pair.expanded(1.0f, 3.0f);
    if (!grown.contains(point))
        return -1;
    // Splitting at the middle of the pair shares the gap between the buttons out to both, so a
    // click there still counts.
    return point.x < pair.getX() + pair.getWidth() / 2.0f ? 0 : 1;
}

// ------------------------------------------------------------------------------------------------- the rows

TimelineView::Content::Content(TimelineView& page) : owner(page) {}

void TimelineView::Content::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    // A new programme hides the playhead until the next `setPlayheadTime`.
    playhead = -1.0;
    density = activeObjectCounts(analysis);
    // The axis ends at the latest finite keyframe time of all objects. With no keyframe after 0 it
    // stays 0, and `timeToX` then puts every time at the left end.
    duration = 0.0;
    for (const ObjectTrack& object : analysis.objects)
        for (const ObjectKeyframe& keyframe : object.keyframes)
            if (std::isfinite(keyframe.time) && keyframe.time > duration)
                duration = keyframe.time;
    // The peak scales the density curve to its full height; at 0 the curve is not drawn, which
    // also avoids dividing by zero.
    peakCount = 0;
    for (const ActiveObjectCount& point : density)
        peakCount = std::max(peakCount, static_cast<int>(point.count));
    rebuildRows();
    repaint();
}

void TimelineView::Content::setLanes(std::vector<BedLane> lanes, std::vector<int> tracks)
{
    bedLanes = std::move(lanes);
    objectTracks = std::move(tracks);
    rebuildRows();
    repaint();
}

void TimelineView::Content::rebuildRows()
{
    rows.clear();
    // Bed lanes alone make no rows: `paint` shows the hint instead of the timeline whenever there
    // are no objects.
    if (analysis.objects.empty())
        return;
    for (const BedLane& lane : bedLanes)
        rows.push_back({"Bed " + toJuceString(lane.displayName), -1, lane.trackIndex});
    // The track list may be shorter than the object list, for instance before `setLanes` has been
    // called. With 3 objects and 2 entries the third row gets -1, so it has no M/S pair and is not
    // dimmed.
    for (size_t i = 0; i < analysis.objects.size(); ++i)
        rows.push_back({toJuceString(analysis.objects[i].name), static_cast<int>(i),
                        i < objectTracks.size() ? objectTracks[i] : -1});
}

// Shares the height left after 92 px above the rows and 8 below. At a viewport height of 500, 12
// rows get floor(400 / 12) = 33 px each and fit; 5 rows stop at 34 and leave space; 30 rows would
// get 13, are held at 20 and make the page scroll. The maximum with 1 avoids dividing by zero when
// there are no rows.
float TimelineView::Content::rowHeight() const
{
    const float count = static_cast<float>(std::max<size_t>(1, rows.size()));
    return std::clamp(std::floor((static_cast<float>(viewportHeight) - 100.0f) / count), 20.0f, 34.0f);
}

float TimelineView::Content::trackWidth() const
{
    // The axis leaves 12 px free on the right: a width of 1000 gives 824, from 164 to 988.
    return std::max(0.0f, std::max(0.0f, static_cast<float>(getWidth()) - leftColumn) - 12.0f);
}

// Times outside the programme stick to the ends of the axis, and a NaN goes to the left end. With
// an axis 824 wide and a duration of 60, 30 s lands at 164 + 412 = 576. The negated comparison
// also catches a NaN duration.
float TimelineView::Content::timeToX(double seconds) const
{
    if (!(duration > 0.0) || !std::isfinite(duration))
        return leftColumn;
    const double ratio = seconds / duration;
    const double clamped = std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 1.0);
    return leftColumn + static_cast<float>(static_cast<double>(trackWidth()) * clamped);
}

// `paint` draws the pair from its own copy of these numbers, so the two must change together or
// clicks will miss the buttons. Row 0 at a height of 34 gives y = 92 + 17 - 8 = 101.
juce::Rectangle<float> TimelineView::Content::rowPairBounds(int row) const
{
    const float height = rowHeight();
    return {114.0f, firstRowTop + static_cast<float>(row) * height + height / 2.0f - 8.0f, 42.0f, 16.0f};
}

std::vector<double> TimelineView::Content::rulerTicks(double duration)
{
    if (!std::isfinite(duration))
        return {0.0};
    double step = 1.0;
    if (duration > 0.0)
    {
        // An eighth of the duration is split into a power of ten and a mantissa from 1 up to 10,
        // and the mantissa is rounded to 1, 2, 5 or 10. For 100 s: rough 12.5, power 10, mantissa
        // 1.25, step 10, so 11 ticks. For 180 s: rough 22.5, mantissa 2.25, step 20, so 10 ticks
        // from 0 to 180.
        const double rough = duration / 8.0;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        const double mantissa = rough / power;
        step = power * (mantissa < 1.5 ? 1.0 : mantissa < 3.5 ? 2.0 : mantissa < 7.5 ? 5.0 : 10.0);
    }
    // A duration so small that its step underflows would tick for ever: one tick at 0, and never more ticks
    // than a ruler can show. The rounding allowance never reaches half a step.
    if (!std::isfinite(step) || !(step > 0.0))
        return {0.0};
    const double allowance = std::min(1e-9, 0.5 * step);
    std::vector<double> ticks;
    for (int k = 0; k < maxRulerTicks; ++k)
    {
        // Multiplying instead of adding the step up keeps rounding errors from growing along the
        // ruler. The allowance saves a last tick that rounding has pushed just past the duration.
        const double t = static_cast<double>(k) * step;
        if (!(t <= duration + allowance))
            break;
        ticks.push_back(t);
    }
    return ticks;
}

// The duration, not the tick, picks the form, so seconds and minutes do not mix on one ruler. From
// 60 s on the steps are at least 10 s, so rounding to whole seconds loses nothing. Minutes do not
// roll over into hours: 3600 s reads "60:00".
juce::String TimelineView::Content::rulerLabel(double seconds, double duration)
{
    if (duration < 60.0)
        return (seconds < 10.0 ? juce::String(seconds, 1) : shortestNumber(seconds)) + " s";
    const long long whole = std::llround(seconds);
    return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
}

std::vector<TimelineView::Content::RulerLabel> TimelineView::Content::rulerLabels() const
{
    // Each label starts 3 px right of its tick, moved left as far as it must to end inside the page; one that
    // would touch the label before it is left out, except the axis's end, which the one before it gives way to.
    constexpr int gap = 4;
    const juce::Font font = appFont(11.0f);
    const int right = getWidth();
    std::vector<RulerLabel> labels;
    const std::vector<double> ticks = rulerTicks(duration);
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const juce::String text = rulerLabel(ticks[i], duration);
        const int width = static_cast<int>(std::ceil(font.getStringWidthFloat(text))) + 1;
        // The inner minimum pulls a label back from the right edge; the outer maximum wins on a
        // page narrower than the label, which then starts at 0.
        const int x = std::max(0, std::min(static_cast<int>(timeToX(ticks[i])) + 3, right - width));
        const bool last = i + 1 == ticks.size();
        // The size check keeps the first label, the one at 0, from giving way. If the last label
        // still touches it, the test below leaves the last one out instead.
        while (last && labels.size() > 1 && labels.back().bounds.getRight() + gap > x)
            labels.pop_back();
        if (labels.empty() || labels.back().bounds.getRight() + gap <= x)
            labels.push_back({text, {x, 76, width, 14}});
    }
    return labels;
}

// Looks only at tracks that have a row, so a solo on any other track does not dim the page.
// Speaker solos do not count here either.
bool TimelineView::Content::anyRowSoloed() const
{
    const SoloMuteState* state = owner.soloMute;
    if (state != nullptr)
        for (const TimelineRow& row : rows)
            if ((trackFlagsOf(state, row.trackIndex) & SoloMuteState::soloBit) != 0)
                return true;
    return false;
}

float TimelineView::Content::rowAlpha(int row) const
{
    return rowAlpha(row, anyRowSoloed());
}

// The caller passes in the solo state so that `paint` works it out once instead of scanning all
// rows again for each row. A row without a track stays at full strength even while another is
// soloed.
float TimelineView::Content::rowAlpha(int row, bool anySolo) const
{
    const SoloMuteState* state = owner.soloMute;
    if (state == nullptr || row < 0 || row >= static_cast<int>(rows.size()))
        return 1.0f;
    const int track = rows[static_cast<size_t>(row)].trackIndex;
    if (track < 0)
        return 1.0f;
    return silencedBy(trackFlagsOf(state, track), anySolo) ? dimmedAlpha : 1.0f;
}

void TimelineView::Content::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    g.fillAll(ThemeColours::background);
    if (analysis.objects.empty())
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(juce::Font(14.0f));
        g.drawText(localisedText("Load an ADM file to see the object activity timeline.",
                                 "Charger un fichier ADM pour voir l'activité des objets dans le temps."),
                   getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const float axisWidth = trackWidth();
    const float axisEnd = leftColumn + axisWidth;

    for (const double t : rulerTicks(duration))
        if (height - 16 > 0)
        {
            g.setColour(ThemeColours::card);
            g.fillRect(static_cast<int>(timeToX(t)), 8, 1, height - 16);
        }
    g.setFont(appFont(11.0f));
    g.setColour(ThemeColours::textDim);
    for (const RulerLabel& label : rulerLabels())
        g.drawText(label.text, label.bounds, juce::Justification::centredLeft, false);

    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(11.5f));
    g.drawFittedText(localisedText("Density - active objects (peak ", "Densité - objets actifs (max ") +
                         juce::String(peakCount) + ")",
                     4, 8, 156, 32, juce::Justification::topLeft, 2);

    if (peakCount > 0 && !density.empty())
    {
        // A staircase that starts and ends on the baseline so it can be filled: each count holds
        // until the next point's time, the last one to the end of the axis. With a peak of 4, a
        // count of 2 lies at 70 - 2 / 4 * 62 = 39 and a count of 4 at 8.
        juce::Path curve;
        curve.startNewSubPath(timeToX(density.front().time), densityBaseline);
        for (size_t i = 0; i < density.size(); ++i)
        {
            const float y = densityBaseline - static_cast<float>(density[i].count) / static_cast<float>(peakCount) *
                                                  (densityBaseline - densityTop);
            const float nextX = i + 1 < density.size() ? timeToX(density[i + 1].time) : axisEnd;
            curve.lineTo(timeToX(density[i].time), y);
            curve.lineTo(nextX, y);
        }
        curve.lineTo(axisEnd, densityBaseline);
        curve.closeSubPath();
        g.setGradientFill(juce::ColourGradient(ThemeColours::accent.withAlpha(0.45f), 0.0f, densityTop,
                                               ThemeColours::violet.withAlpha(0.05f), 0.0f, densityBaseline, false));
        g.fillPath(curve);
        drawGlowPath(g, curve, ThemeColours::accent, 1.2f, 0.8f);
    }

    if (axisWidth > 0.0f)
    {
        g.setColour(ThemeColours::outline);
        g.fillRect(juce::Rectangle<float>(leftColumn, densityBaseline, axisWidth, 1.0f));
    }

    const SoloMuteState* state = owner.soloMute;
    const bool anySolo = anyRowSoloed();
    const float rh = rowHeight();
    const juce::Rectangle<int> clip = g.getClipBounds();
    // The margin of 2 px keeps ticks that lie only partly inside the repainted area, such as the
    // playhead's narrow strips.
    const float clipLeft = static_cast<float>(clip.getX()) - 2.0f;
    const float clipRight = static_cast<float>(clip.getRight()) + 2.0f;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const TimelineRow& row = rows[i];
        const float y = firstRowTop + static_cast<float>(i) * rh;
        const float mid = y + rh / 2.0f;
        const bool hasTrack = state != nullptr && row.trackIndex >= 0;
        const std::uint8_t rowFlags = hasTrack ? trackFlagsOf(state, row.trackIndex) : std::uint8_t{0};
        const float alpha = rowAlpha(static_cast<int>(i), anySolo);
        const bool bed = row.objectIndex < 0;

        if (i % 2 == 1)
        {
            g.setColour(ThemeColours::panel);
            g.fillRoundedRectangle(2.0f, y + 1.0f, std::max(static_cast<float>(width) - 4.0f, 0.0f),
                                   std::max(rh - 2.0f, 0.0f), 3.0f);
        }
        const juce::Colour base = bed ? ThemeColours::orange : objectColourForIndex(row.objectIndex);
        const juce::Colour colour = base.withMultipliedAlpha(alpha);

        g.setColour(colour);
        if (bed)
            g.drawRect(juce::Rectangle<float>(6.0f, mid - 4.0f, 8.0f, 8.0f), 1.5f);
        else
            g.fillEllipse(6.0f, mid - 4.0f, 8.0f, 8.0f);

        g.setColour(ThemeColours::text.withMultipliedAlpha(alpha));
        g.setFont(appFont(rh >= 28.0f ? 13.0f : 12.0f));
        // With a pair the name ends at 110, just before the pair at 114; without one it may run to
        // 158, short of the axis at 164.
        g.drawText(row.name, 20, static_cast<int>(y), hasTrack ? 90 : 138, static_cast<int>(rh),
                   juce::Justification::centredLeft, true);

        if (hasTrack)
            drawSoloMuteButtons(g, {114.0f, mid - 8.0f, 42.0f, 16.0f}, rowFlags);

        if (bed)
        {
            // A bed has no keyframes here, so its bar runs along the whole axis, 5 px high in a
            // row of 20 and 6 at most. The `continue` is essential: a bed's object index is -1 and
            // must not reach the lookup below.
            const float q = std::min(rh * 0.25f, 6.0f);
            g.setColour(colour.withMultipliedAlpha(0.45f));
            g.fillRoundedRectangle(leftColumn, mid - q / 2.0f, axisWidth, q, 2.0f);
            continue;
        }
        const std::vector<ObjectKeyframe>& keyframes = analysis.objects[static_cast<size_t>(row.objectIndex)].keyframes;
        // One keyframe has no length and is drawn as a diamond, two or more as a bar with a tick
        // each; an object with none shows only its name and controls.
        if (keyframes.size() == 1)
        {
            const float x0 = timeToX(keyframes.front().time);
            juce::Path diamond;
            diamond.startNewSubPath(x0, mid - 4.0f);
            diamond.lineTo(x0 + 4.0f, mid);
            diamond.lineTo(x0, mid + 4.0f);
            diamond.lineTo(x0 - 4.0f, mid);
            diamond.closeSubPath();
            g.setColour(colour);
            g.fillPath(diamond);
        }
        else if (keyframes.size() >= 2)
        {
            // First and last keyframe are taken as the ends of the bar, which relies on the
            // keyframes being in time order. The minimum of 3 px keeps a very short span visible.
            const float x0 = timeToX(keyframes.front().time);
            const float x1 = timeToX(keyframes.back().time);
            const float bh = std::min(rh * 0.4f, 12.0f);
            // `withAlpha` replaces the opacity instead of scaling it, so the dimming has to be
            // multiplied in: 0.35 normally, 0.35 * 0.35 = 0.1225 for a silenced row. The ticks use
            // the stronger `colour` and stand out from the bar.
            g.setColour(base.withAlpha(dimmedAlpha * alpha));
            g.fillRoundedRectangle(x0, mid - bh / 2.0f, std::max(x1 - x0, 3.0f), bh, 3.0f);
            g.setColour(colour);
            // Only the ticks the repaint can show: a long object has one per keyframe.
            for (const ObjectKeyframe& keyframe : keyframes)
            {
                const float xk = timeToX(keyframe.time);
                if (xk >= clipLeft && xk <= clipRight)
                    g.fillRect(juce::Rectangle<float>(xk - 0.5f, mid - bh / 2.0f, 1.5f, bh));
            }
        }
    }

    // Drawn last so that the line lies over the rows and the curve.
    if (playhead >= 0.0)
    {
        const float x = timeToX(playhead);
        g.setColour(ThemeColours::orange);
        g.drawLine(x, 8.0f, x, static_cast<float>(height) - 8.0f, 1.5f);
    }
}

void TimelineView::Content::mouseDown(const juce::MouseEvent& event)
{
    if (owner.soloMute == nullptr || rows.empty())
        return;
    const float rh = rowHeight();
    const juce::Point<float> at = event.position;
    // The row stays a double until its range is checked, so a click above the first row gives a
    // negative value and is rejected before the cast. At a row height of 34, y = 130 gives
    // floor(38 / 34) = 1, the second row.
    const double row = std::floor((at.y - firstRowTop) / rh);
    if (!(row >= 0.0) || row >= static_cast<double>(rows.size()))
        return;
    const int index = static_cast<int>(row);
    const int track = rows[static_cast<size_t>(index)].trackIndex;
    if (track < 0)
        return;
    const int half = soloMuteHitTest(rowPairBounds(index), at);
    if (half >= 0)
        owner.toggleSoloMute(false, track, half == 0 ? SoloMuteState::muteBit : SoloMuteState::soloBit);
}

// --------------------------------------------------------------------------------------- the speaker strip

TimelineView::SpeakerStrip::SpeakerStrip(TimelineView& page) : owner(page)
{
    addAndMakeVisible(clearButton);
}

void TimelineView::SpeakerStrip::updateTexts()
{
    clearButton.setButtonText(localisedText("Clear solo / mute", "Tout effacer"));
    clearButton.setTooltip(localisedText("Listen to everything again: clears every solo and mute (tracks and speakers)",
                                         "Tout réécouter : efface tous les solos et mutes (pistes et enceintes)"));
    repaint();
}

int TimelineView::SpeakerStrip::columnCount(int width)
{
    // 296 = 10 left margin + 150 title + 120 button + 16 gap; a chip takes 90.
    return std::max(1, std::max(width - 296, 90) / 90);
}

int TimelineView::SpeakerStrip::preferredHeight() const
{
    // The page's width is used because `TimelineView::resized` asks for this height before it
    // gives the strip its own bounds. Eight speakers at 800 px need 2 rows, so 2 * 26 + 12 = 64;
    // no speakers still take one row, 38.
    const int columns = columnCount(owner.getWidth());
    const int count = speakerNames.size();
    const int rowsNeeded = std::max(1, (count + columns - 1) / columns);
    return rowsNeeded * 26 + 12;
}

juce::Rectangle<float> TimelineView::SpeakerStrip::chipBounds(int index) const
{
    // Chips fill a row from left to right before starting the next: with 5 columns, index 6 is in
    // column 1 of row 1, at x = 250 and y = 32.
    const int columns = columnCount(getWidth());
    return {160.0f + 90.0f * static_cast<float>(index % columns), 6.0f + 26.0f * static_cast<float>(index / columns),
            76.0f, 22.0f};
}

juce::String TimelineView::SpeakerStrip::title() const
{
    return virtualSpeakers ? localisedText("Virtual speakers:", "Enceintes virtuelles :")
                           : localisedText("Speakers:", "Enceintes :");
}

float TimelineView::SpeakerStrip::chipAlpha(int index) const
{
    const SoloMuteState* state = owner.soloMute;
    if (state == nullptr)
        return 1.0f;
    // Only the speakers on show count, and track solos are left out: tracks and speakers are two
    // separate solo groups.
    bool anySolo = false;
    for (int i = 0; i < speakerNames.size(); ++i)
        anySolo = anySolo || (speakerFlagsOf(state, i) & SoloMuteState::soloBit) != 0;
    return silencedBy(speakerFlagsOf(state, index), anySolo) ? dimmedAlpha : 1.0f;
}

void TimelineView::SpeakerStrip::resized()
{
    clearButton.setBounds(getWidth() - 130, 6, 120, 22);
}

void TimelineView::SpeakerStrip::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    g.fillAll(ThemeColours::background);
    if (width > 0)
    {
        g.setColour(ThemeColours::outline);
        g.fillRect(0, height - 1, width, 1);
    }
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(12.0f));
    g.drawText(title(), 10, 6, 142, 22, juce::Justification::centredLeft, true);

    const SoloMuteState* state = owner.soloMute;
    for (int i = 0; i < speakerNames.size(); ++i)
    {
        const juce::Rectangle<float> chip = chipBounds(i);
        const std::uint8_t chipFlags = speakerFlagsOf(state, i);
        const float alpha = chipAlpha(i);
        g.setColour(ThemeColours::text.withMultipliedAlpha(alpha));
        g.setFont(appFont(12.0f, juce::Font::bold));
        g.drawText(speakerNames[i], chip.withWidth(29.0f), juce::Justification::centredRight, true);
        // The offsets must agree with the hit box in `mouseDown`, which repeats them with a
        // margin.
        drawSoloMuteButtons(g, {chip.getX() + 34.0f, chip.getY() + 3.0f, 42.0f, 16.0f}, chipFlags);
    }
}

void TimelineView::SpeakerStrip::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<float> at = event.position;
    for (int i = 0; i < speakerNames.size(); ++i)
    {
        const juce::Rectangle<float> chip = chipBounds(i);
        // The same area as a grown M/S pair: 34 - 1 across and 42 + 2 wide, 3 - 3 down and 16 + 6
        // high. The split at 55 is the middle of the pair, 34 + 21. Chips are 90 px apart, so
        // these boxes do not overlap and the first hit can end the loop.
        const juce::Rectangle<float> pair(chip.getX() + 33.0f, chip.getY(), 44.0f, 22.0f);
        if (!pair.contains(at))
            continue;
        SoloMuteState* state = owner.soloMute;
        if (state == nullptr)
            return;
        const std::uint8_t bit = at.x < chip.getX() + 55.0f ? SoloMuteState::muteBit : SoloMuteState::soloBit;
        if (i < SoloMuteState::speakerFlagCount)
        {
            state->setSpeaker(i, static_cast<std::uint8_t>(speakerFlagsOf(state, i) ^ bit));
            state->markChanged();
        }
        owner.notifySoloMuteChanged();
        return;
    }
}
} // namespace quillon

/*
 * Draws one waveform lane per audio channel against a shared time axis, with a ruler above, a time
 * scroll bar below, zoom buttons and click-to-seek. An analysis arrives through setAnalysis, and
 * setView then keeps the visible window (viewStart, viewLength) within its duration. The inner
 * Lanes component sits in a viewport that scrolls it vertically; it holds no state of its own here
 * and reads the window, playhead, expanded lane and object indices from its owner. Wheel, button,
 * scroll bar and playhead changes to the window go through setView, so its limits hold for the
 * ruler and the bars alike. A change of analysis or of the expanded lane has to be followed by
 * resized(), because the height of Lanes depends on both.
 */
#include "views/programme/waveform_view.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include <juce_audio_basics/juce_audio_basics.h>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "model/number_text.h"
#include "qc/report_numbers.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
constexpr int nameColumn = WaveformView::nameColumnWidth;
/** Fewest envelope points a window shows, so that a zoom never goes below what the envelope resolves. */
constexpr double minimumWindowPoints = 64.0;
// Stands in for the duration when there is no analysis or its duration is not positive, so the
// time window keeps a length that can be divided by.
constexpr double defaultLength = 1.0;
constexpr double defaultMinimumLength = 0.01;
/** The tick labels want about this much room each. */
constexpr int tickSpacing = 110;
/** Decibels from full scale down to the lane's centre. */
constexpr float barRangeDb = 54.0f;
// Amplitude under which a bar has no height. 20 * log10(0.002) is about -53.98 dB, just inside the
// 54 dB of barRangeDb, so bars grow from zero without a jump; change the two together.
constexpr float silentBelow = 0.002f;

/** An envelope index from a point position: 0 for anything not above 0 (not a number included), n at or past n. */
int clampedIndex(double position, int n)
{
    // Written as a negated comparison because every comparison with a not-a-number is false, which
    // sends it here rather than into the integer cast.
    if (!(position > 0.0))
        return 0;
    // Tested before the cast, since converting a double too large for int is undefined.
    if (position >= double(n))
        return n;
    return int(position);
}

// A negative count is treated as no channels, so callers can use the result directly as a loop
// bound.
int channelCount(const AudioAnalysis& a)
{
    return std::max<int>(a.channels, 0);
}

/** The points of a channel's envelope that both of its lists hold; 0 when the channel has none. */
int envelopePoints(const AudioAnalysis& a, int channel)
{
    const auto c = std::size_t(channel);
    if (c >= a.envelopeMin.size() || c >= a.envelopeMax.size())
        return 0;
    const std::size_t n = std::min(a.envelopeMin[c].size(), a.envelopeMax[c].size());
    // Positions in the envelope are ints from here on, so a longer list is cut to what an int can
    // index.
    return int(std::min<std::size_t>(n, std::size_t(std::numeric_limits<int>::max())));
}

// Null when the analysis has no row for the channel; the track list may be shorter than the
// channel count, so callers test the result. The pointer refers into the analysis and lives no
// longer than it.
const TrackRow* trackRow(const AudioAnalysis& a, int channel)
{
    return channel >= 0 && std::size_t(channel) < a.tracks.size() ? &a.tracks[std::size_t(channel)] : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Lanes

WaveformView::Lanes::Lanes(WaveformView& owner) : view(owner) {}

int WaveformView::Lanes::heightOfLane(int lane) const
{
    return lane == view.expandedLane ? expandedLaneHeight : laneHeight;
}

// Only one lane can be expanded, so every lane above it, and the expanded lane itself, starts at a
// plain multiple of laneHeight; the lanes below are pushed down by the extra height.
int WaveformView::Lanes::laneTop(int lane) const
{
    const int expanded = view.expandedLane;
    const bool below = expanded >= 0 && expanded < lane;
    return lane * laneHeight + (below ? expandedLaneHeight - laneHeight : 0);
}

// The sum is made in 64 bits and capped, so a huge channel count cannot overflow the component's
// int height. An expanded index outside the count adds nothing.
int WaveformView::Lanes::totalHeight(int laneCount) const
{
    if (laneCount <= 0)
        return 0;
    const bool expandedInside = view.expandedLane >= 0 && view.expandedLane < laneCount;
    const long long total = (long long)laneCount * laneHeight + (expandedInside ? expandedLaneHeight - laneHeight : 0);
    return int(std::min<long long>(total, std::numeric_limits<int>::max()));
}

// The inverse of laneTop: the lane under a y in this component's coordinates, or -1 above the
// first lane, below the last, or without an analysis.
int WaveformView::Lanes::laneAt(int y) const
{
    if (view.analysis == nullptr || y < 0)
        return -1;
    const int expanded = view.expandedLane;
    int lane = y / laneHeight;
    // The plain division holds down to the start of the expanded lane; past that, the extra height
    // has to come off first. With heights of, say, 40 and 120 and lane 1 expanded, y = 170 divides
    // to 4, but 170 - 40 - 120 leaves 10, which is lane 2.
    if (expanded >= 0 && lane > expanded)
    {
        const long long afterExpanded = (long long)y - laneTop(expanded) - expandedLaneHeight;
        lane = afterExpanded < 0 ? expanded : expanded + 1 + int(afterExpanded / laneHeight);
    }
    return lane < channelCount(*view.analysis) ? lane : -1;
}

// Expands the lane, or collapses it if it was the expanded one. The index must change before
// resized(), which sizes this component from it through totalHeight.
void WaveformView::Lanes::toggleExpanded(int lane)
{
    view.expandedLane = view.expandedLane == lane ? -1 : lane;
    view.resized();
    view.repaint();
    repaint();
}

juce::Colour WaveformView::Lanes::laneColour(int lane) const
{
    // A lane linked to a spatial object takes that object's colour, whatever its track kind; the
    // kind decides only when the stored index is -1 or absent.
    if (lane >= 0 && std::size_t(lane) < view.laneObjects.size() && view.laneObjects[std::size_t(lane)] >= 0)
        return objectColourForIndex(view.laneObjects[std::size_t(lane)]);
    const TrackRow* row = view.analysis != nullptr ? trackRow(*view.analysis, lane) : nullptr;
    if (row == nullptr)
        return ThemeColours::textDim;
    if (row->kind == TrackKind::speaker)
        return ThemeColours::orange;
    if (row->kind == TrackKind::lfe)
    {
        const juce::Colour o = ThemeColours::orange;
        // Scales each colour component to about 71 percent and truncates, so 255 becomes 182; the
        // alpha is kept.
        const auto darker = [](juce::uint8 v) { return juce::uint8(float(v) * 0.71428573f); };
        return juce::Colour(darker(o.getRed()), darker(o.getGreen()), darker(o.getBlue()), o.getAlpha());
    }
    return ThemeColours::textDim;
}

juce::String WaveformView::Lanes::laneTypeTag(TrackKind kind)
{
    switch (kind)
    {
    case TrackKind::speaker:
        return "BED";
    case TrackKind::lfe:
        return "LFE";
    case TrackKind::object:
        return "OBJ";
    case TrackKind::unrecognised:
        return "TRK";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return {};
}

// Maps a signed amplitude to a signed bar length from -1 to 1 on a decibel scale. 1.0 gives 1, and
// 0.1 is -20 dB, giving 1 - 20 / 54, or about 0.63. Values beyond full scale are held at 1.
float WaveformView::Lanes::amplitudeToBar(float value)
{
    const float magnitude = std::abs(value);
    // Also catches a not-a-number, and keeps zero away from the logarithm.
    if (!(magnitude >= silentBelow))
        return 0.0f;
    const float bar = std::clamp(20.0f * std::log10(magnitude) / barRangeDb + 1.0f, 0.0f, 1.0f);
    return value < 0.0f ? -bar : bar;
}

// The time at an x in this component's coordinates; left of the name column it falls before
// viewStart. The axis is taken as at least one pixel wide to avoid a division by zero.
// timeAxisWidth uses the same width, which keeps the ruler aligned with the bars.
double WaveformView::Lanes::timeAtX(float x) const
{
    const float fraction = (x - float(nameColumn)) / float(std::max(getWidth() - nameColumn, 1));
    return double(fraction) * view.viewLength + view.viewStart;
}

void WaveformView::Lanes::addEnvelopeBars(juce::RectangleList<int>& bars, int lane, int top, int height,
                                          juce::Rectangle<int> clip) const
{
    // Needs a non-null analysis, which paint has checked before it calls paintLane.
    const AudioAnalysis& a = *view.analysis;
    const int n = envelopePoints(a, lane);
    if (n <= 0 || !(a.sampleRate > 0.0) || a.samplesPerPoint <= 0)
        return; // nothing to draw but the centre line
    const double pointsPerSecond = a.sampleRate / double(a.samplesPerPoint);
    const std::vector<float>& minimum = a.envelopeMin[std::size_t(lane)];
    const std::vector<float>& maximum = a.envelopeMax[std::size_t(lane)];
    const float centre = float(top) + 0.5f * float(height);
    const float half = 0.45f * float(height);

    const int end = std::min(clip.getRight(), getWidth());
    for (int x = std::max(nameColumn, clip.getX()); x < end; ++x)
    {
        // The start is rounded down and the end up, so no point between two columns is skipped,
        // and each column reads at least one. At 100 points per second, a column from 1.003 s to
        // 1.043 s reads points 100 to 104; zoomed in to 1.003 s to 1.005 s, it reads point 100
        // alone.
        const int i0 = clampedIndex(timeAtX(float(x)) * pointsPerSecond, n);
        const int i1 =
            std::clamp(std::max(clampedIndex(std::ceil(timeAtX(float(x + 1)) * pointsPerSecond), n), i0 + 1), 0, n);
        if (i0 >= n)
            break; // the envelope ends before this column
        // The framework's vectorised scans: a fitted long programme puts hundreds of points under each column.
        const float lo = std::min(0.0f, juce::FloatVectorOperations::findMinimum(minimum.data() + i0, i1 - i0));
        // Bringing zero into both extremes makes every bar touch the centre line, even where the
        // signal stays on one side of it.
        const float hi = std::max(0.0f, juce::FloatVectorOperations::findMaximum(maximum.data() + i0, i1 - i0));
        const float bh = amplitudeToBar(hi), bl = amplitudeToBar(lo);
        // Whole pixels: a column is one pixel wide, and its ends snapped to the pixel grid cost nothing to fill.
        const float barTop = centre - bh * half;
        const int y1 = juce::roundToInt(barTop);
        // At least one pixel high, so silence still shows as a line. In a lane 80 high at top 0,
        // the centre is 40 and half is 36; extremes of 1 and -0.1 give a top of 4 and an end of
        // 62.67, rounded to 63.
        const int y2 = std::max(juce::roundToInt(barTop + std::max((bh - bl) * half, 1.0f)), y1 + 1);
        bars.addWithoutMerging({x, y1, 1, y2 - y1});
    }
}

void WaveformView::Lanes::paintLane(juce::Graphics& g, int lane, juce::Rectangle<int> clip) const
{
    const AudioAnalysis& a = *view.analysis;
    const int top = laneTop(lane), h = heightOfLane(lane), w = getWidth();
    const bool expanded = lane == view.expandedLane;
    const juce::Colour colour = laneColour(lane);
    const TrackRow* row = trackRow(a, lane);

    g.setColour(expanded ? ThemeColours::control : lane % 2 == 0 ? ThemeColours::panel : ThemeColours::background);
    g.fillRect(0, top, w, h);
    if (expanded)
    {
        g.setColour(colour.withAlpha(juce::uint8(153)));
        g.drawRect(
            juce::Rectangle<float>(0.5f, float(top) + 0.5f, float(std::max(w - 1, 0)), float(std::max(h - 1, 0))),
            1.0f);
    }
    drawHaloMarker(g, {12.0f, float(top) + 17.0f}, 3.5f, colour, 1.0f);
    if (row != nullptr)
    {
        g.setColour(ThemeColours::text);
        g.setFont(appFont(12.0f));
        // The name and tag are centred in laneHeight, not in h, so they stay put when the lane
        // expands and leave the room beneath for the inspector text.
        g.drawText(toJuceString(row->name), 24, top, 126, laneHeight, juce::Justification::centredLeft, true);
        g.setColour(row->kind == TrackKind::object ? colour : ThemeColours::orange);
        g.setFont(appFont(9.5f, juce::Font::bold, 0.12f));
        g.drawText(laneTypeTag(row->kind), 150, top, 34, laneHeight, juce::Justification::centredRight, false);
    }
    if (w > nameColumn)
    {
        g.setColour(ThemeColours::card);
        g.fillRect(nameColumn, int(float(top) + 0.5f * float(h)), w - nameColumn, 1);
    }
    // One column never overlaps another: the bars are gathered unmerged, on whole pixels, and filled at once, which
    // costs far less than filling them as one path (no edges to sort, no partial pixels).
    juce::RectangleList<int> bars;
    // One rectangle at most for each visible pixel column; the outer max covers a clip that lies
    // wholly inside the name column.
    bars.ensureStorageAllocated(std::max(0, std::min(clip.getRight(), w) - std::max(nameColumn, clip.getX())));
    addEnvelopeBars(bars, lane, top, h, clip);
    if (!clip.isEmpty() && !bars.isEmpty())
    {
        g.setColour(withAlphaFactor(colour, expanded ? 0.95f : 0.75f));
        g.fillRectList(bars);
    }
    if (expanded)
    {
        g.setColour(ThemeColours::text);
        g.setFont(appFont(11.0f));
        // The text describes view.expandedLane, which is this lane whenever expanded is true.
        g.drawFittedText(view.channelInspectorText(), 10, top + laneHeight, 174, h - 40, juce::Justification::topLeft,
                         6);
    }
}

void WaveformView::Lanes::paint(juce::Graphics& g)
{
    const AudioAnalysis* a = view.shownAnalysis();
    if (a == nullptr)
        return;
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int count = channelCount(*a);
    // The first lane that can reach the clip: the lane at its top edge (lanes above it end before it).
    int lane = std::max(clip.getY(), 0) / laneHeight;
    // Below an expanded lane the plain division overshoots, so laneAt corrects it. It answers -1
    // under the last lane; the max then starts from the expanded lane, and the loop's own test
    // skips lanes that end above the clip.
    if (view.expandedLane >= 0 && lane > view.expandedLane)
        lane = std::max(view.expandedLane, laneAt(std::max(clip.getY(), 0)));
    if (lane < 0)
        lane = count; // below the last lane
    for (; lane < count && laneTop(lane) <= clip.getBottom(); ++lane)
        if (laneTop(lane) + heightOfLane(lane) >= clip.getY())
            paintLane(g, lane, clip);

    // A negative time means there is no playhead; clear sets -1.
    if (view.playheadTime >= 0.0)
    {
        const int w = getWidth();
        const float x = float(nameColumn + (view.playheadTime - view.viewStart) / view.viewLength * (w - nameColumn));
        if (x >= float(nameColumn))
            drawGlowLine(g, {x, 0.0f, x, float(getHeight())}, ThemeColours::accent, 1.2f, 1.0f);
    }
}

void WaveformView::Lanes::mouseDown(const juce::MouseEvent& e)
{
    const int lane = laneAt(juce::roundToInt(std::floor(e.position.y)));
    const float x = e.position.x;
    if (x >= float(nameColumn) && view.analysis != nullptr)
    {
        // Read before setPlayheadTime, which may move the window and so change what time this x
        // stands for. The result is held between 0 and the duration, and onSeek receives the
        // stored value. A click under the last lane seeks too, since no lane is needed.
        const double t = timeAtX(x);
        view.setPlayheadTime(t < 0.0 ? 0.0 : std::min(view.analysis->durationSeconds, t));
        if (view.onSeek)
            view.onSeek(view.playheadTime);
    }
    if (lane >= 0 && x < float(nameColumn))
        toggleExpanded(lane);
}

void WaveformView::Lanes::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int lane = laneAt(juce::roundToInt(std::floor(e.position.y)));
    if (lane >= 0 && e.position.x >= float(nameColumn))
        toggleExpanded(lane);
}

void WaveformView::Lanes::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // zoomAbout expects x in the page's coordinates, while this event carries those of the lanes,
    // hence the conversion.
    if (e.mods.isCtrlDown())
        view.zoomAbout(e.getEventRelativeTo(&view).position.x, wheel);
    else if (e.mods.isShiftDown())
        view.scrollBy(wheel);
    else
        juce::Component::mouseWheelMove(e, wheel); // on to the viewport (vertical scroll), or further to the page
}

// ---------------------------------------------------------------------------------------------------------------
// The page

WaveformView::WaveformView() : lanes(std::make_unique<Lanes>(*this))
{
    // Both zoom buttons keep the centre of the window: from 0 to 100 s, zooming in shows 25 to 75
    // s. setView then applies the limits.
    zoomInButton.onClick = [this] { setView(viewStart + 0.25 * viewLength, 0.5 * viewLength); };
    zoomOutButton.onClick = [this] { setView(viewStart - 0.5 * viewLength, 2.0 * viewLength); };
    fitButton.onClick = [this] { setView(0.0, analysis != nullptr ? analysis->durationSeconds : defaultLength); };
    hintLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    hintLabel.setFont(appFont(12.0f));
    scrollBar.setAutoHide(false);
    scrollBar.addListener(this);
    viewport.setScrollBarsShown(true, false);
    // False leaves ownership with the lanes pointer; the viewport must not delete the component.
    viewport.setViewedComponent(lanes.get(), false);
    for (juce::Component* child : std::initializer_list<juce::Component*>{&zoomInButton, &zoomOutButton, &fitButton,
                                                                          &hintLabel, &scrollBar, &viewport})
        addAndMakeVisible(child);
    updateScrollBar();
    updateTexts();
}

WaveformView::~WaveformView()
{
    // Detaches the listener and the lanes first, so that neither the scroll bar nor the viewport
    // refers to something already destroyed, in whichever order the members go.
    scrollBar.removeListener(this);
    viewport.setViewedComponent(nullptr, false);
}

// The analysis only if it succeeded, otherwise null; it decides between drawing waveforms and
// showing the message. The pointer is borrowed and valid until the analysis is replaced or
// cleared.
const AudioAnalysis* WaveformView::shownAnalysis() const
{
    return analysis != nullptr && analysis->ok ? analysis.get() : nullptr;
}

double WaveformView::totalLength() const
{
    return analysis != nullptr && analysis->durationSeconds > 0.0 ? analysis->durationSeconds : defaultLength;
}

// Replaces the analysis, collapses any expanded lane and shows the full duration. It also empties
// the message, so a text meant to accompany a new analysis has to be set after this call.
void WaveformView::setAnalysis(std::shared_ptr<const AudioAnalysis> newAnalysis, const SpatialAnalysis& spatial)
{
    analysis = std::move(newAnalysis);
    message = {};
    expandedLane = -1;
    laneObjects.clear();
    if (analysis != nullptr)
    {
        laneObjects.reserve(analysis->tracks.size());
        for (const TrackRow& row : analysis->tracks)
        {
            // laneObjects runs parallel to the tracks and holds positions in spatial.objects, with
            // -1 for a track that has no object id or no match. The first match wins if ids
            // repeat.
            std::int32_t index = -1;
            if (!row.objectId.empty())
            {
                const auto found = std::find_if(spatial.objects.begin(), spatial.objects.end(),
                                                [&](const ObjectTrack& o) { return o.id == row.objectId; });
                if (found != spatial.objects.end())
                    index = std::int32_t(found - spatial.objects.begin());
            }
            laneObjects.push_back(index);
        }
    }
    setView(0.0, totalLength());
    resized();
    repaint();
}

void WaveformView::clear()
{
    analysis = nullptr;
    laneObjects.clear();
    expandedLane = -1;
    playheadTime = -1.0;
    message = {};
    resized();
    repaint();
}

void WaveformView::setMessage(const juce::String& text)
{
    message = text;
    repaint();
}

void WaveformView::setView(double start, double length)
{
    const double total = totalLength();
    const bool resolved = analysis != nullptr && analysis->sampleRate > 0.0 && analysis->samplesPerPoint > 0;
    const double minimum = resolved ? double(analysis->samplesPerPoint) * minimumWindowPoints / analysis->sampleRate
                                    : defaultMinimumLength;
    // The shortest window is 64 envelope points, for example 0.64 s at 48000 Hz with 480 samples
    // per point. A programme shorter than that lowers the limit to its own length, so the window
    // never exceeds the total.
    const double floor = std::min(total, minimum);
    viewLength = length < floor ? floor : std::min(total, length);
    // Uses the length just limited, so the window's end cannot pass the end of the programme.
    viewStart = start < 0.0 ? 0.0 : std::min(std::max(total - viewLength, 0.0), start);
    updateScrollBar();
    lanes->repaint();
    repaint();
}

void WaveformView::updateScrollBar()
{
    // The limits go first because the scroll bar constrains its current range to them.
    // Notifications stay off because scrollBarMoved calls setView, which comes back here.
    scrollBar.setRangeLimits(0.0, totalLength(), juce::dontSendNotification);
    scrollBar.setCurrentRange(viewStart, viewLength, juce::dontSendNotification);
}

void WaveformView::scrollBarMoved(juce::ScrollBar*, double newRangeStart)
{
    setView(newRangeStart, viewLength);
}

void WaveformView::setPlayheadTime(double seconds)
{
    playheadTime = seconds;
    // When the playhead leaves the window, the window jumps so that the playhead sits a tenth of
    // the way in: with 10 s visible, a playhead at 42 s starts the window at 41 s.
    if (analysis != nullptr && (seconds < viewStart || seconds > viewStart + viewLength))
        setView(seconds - 0.1 * viewLength, viewLength);
    lanes->repaint();
    repaint(rulerArea());
}

juce::Rectangle<int> WaveformView::rulerArea() const
{
    return {viewport.getX(), viewport.getY() - rulerHeight, viewport.getWidth(), rulerHeight};
}

void WaveformView::updateTexts()
{
    hintLabel.setText(localisedText("Amplitude in dB   -   Ctrl + wheel: zoom   Shift + wheel: scroll   click: seek   "
                                    "double-click / name: inspect",
                                    "Amplitude en dB   -   Ctrl + molette : zoom   Maj + molette : défiler   clic : se "
                                    "placer   double-clic / nom : détails"),
                      juce::dontSendNotification);
    repaint();
}

// Zooms while the time under the pointer stays at the same x. With a window from 10 to 30 s and
// the pointer at 15 s, a factor of 0.8 gives a length of 16 s and a start of 15 - 0.25 * 16 = 11
// s.
void WaveformView::zoomAbout(float x, const juce::MouseWheelDetails& wheel)
{
    const double pointer =
        double(x - float(viewport.getX() + nameColumn)) / double(timeAxisWidth()) * viewLength + viewStart;
    const double factor = wheel.deltaY > 0.0f ? 0.8 : 1.25;
    const double length = viewLength * factor;
    setView(pointer - (pointer - viewStart) / viewLength * length, length);
}

void WaveformView::scrollBy(const juce::MouseWheelDetails& wheel)
{
    // A horizontal wheel movement takes precedence over a vertical one; a delta of 1 moves by half
    // a window.
    const double delta = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
    setView(viewStart - delta * viewLength * 0.5, viewLength);
}

void WaveformView::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown())
        zoomAbout(e.getEventRelativeTo(this).position.x, wheel);
    else
        scrollBy(wheel);
}

void WaveformView::resized()
{
    const int W = std::max(0, getWidth() - 16), H = std::max(0, getHeight() - 16);
    int remaining = W;
    // Hands out width until none is left, so controls shrink to nothing instead of overlapping.
    // With W = 100, the fit button gets 48, zoom out 30, zoom in the last 14, and the hint none.
    const auto take = [&remaining](int n)
    {
        const int taken = std::min(n, remaining);
        remaining -= taken;
        return taken;
    };
    const int h1 = std::min(H, 26);
    int right = 8 + W;
    const auto placeFromRight = [&](juce::Component& c, int width)
    {
        const int taken = take(width);
        right -= taken;
        c.setBounds(right, 8, taken, h1);
    };
    placeFromRight(fitButton, 48);
    right -= take(4);
    placeFromRight(zoomOutButton, 30);
    right -= take(4);
    placeFromRight(zoomInButton, 30);
    hintLabel.setBounds(8, 8, remaining - std::min(remaining, 10), h1);

    const int h2 = std::min(H - h1, 30);
    const int y0 = 8 + h1 + h2;
    const int R = H - h1 - h2;
    const int h3 = std::min(R, 14);
    scrollBar.setBounds(8 + nameColumn, 8 + H - h3, std::max(0, W - nameColumn), h3);
    // What is left after the button row, the ruler's room and the scroll bar, less a gap of 2.
    // With H = 200 the viewport is 128 high and ends at 192, and the scroll bar starts at 194.
    viewport.setBounds(8, y0, W, (R - h3) - std::min(R - h3, 2));

    const int laneCount = analysis != nullptr ? channelCount(*analysis) : 0;
    // Twice: the vertical scroll bar shows or hides with the lanes' height, which changes the visible width.
    for (int pass = 0; pass < 2; ++pass)
        lanes->setSize(std::max(0, viewport.getMaximumVisibleWidth()),
                       std::max(lanes->totalHeight(laneCount), viewport.getMaximumVisibleHeight()));
}

// Rounds length / count to 1, 2, 5 or 10 times a power of ten. A 60 s window with 10 ticks wanted
// asks for 6 s and gets 5. The lower bound of 1e-6 keeps the logarithm finite.
double WaveformView::niceTickStep(double length, int count)
{
    const double s = length / double(std::max(count, 1));
    const double p = std::pow(10.0, std::floor(std::log10(std::max(1e-6, s))));
    const double r = s / p;
    return p * (r < 1.5 ? 1.0 : r < 3.5 ? 2.0 : r < 7.5 ? 5.0 : 10.0);
}

int WaveformView::rulerTickCount(int viewportWidth)
{
    return std::max(2, (viewportWidth - nameColumn) / tickSpacing);
}

juce::String WaveformView::timeLabel(double seconds)
{
    return juce::String(formatMinutesSeconds(seconds));
}

juce::String WaveformView::channelInspectorText() const
{
    if (analysis == nullptr || expandedLane < 0 || expandedLane >= channelCount(*analysis))
        return {};
    const auto c = std::size_t(expandedLane);
    // A channel without measured levels falls back to a default ChannelLevels, so the text keeps
    // its layout.
    const ChannelLevels levels = c < analysis->channelLevels.size() ? analysis->channelLevels[c] : ChannelLevels{};
    const TrackRow* row = trackRow(*analysis, expandedLane);
    const juce::String newLine = "\n";
    return localisedText("Channel ", "Canal ") + juce::String(expandedLane + 1) + newLine + "True peak  " +
           juce::String(formatValueWithUnit(levels.truePeakDb, "dBTP", 0)) + newLine +
           localisedText("Sample pk  ", "Crête éch. ") +
           juce::String(formatValueWithUnit(levels.samplePeakDb, "dBFS", 0)) + newLine + "RMS        " +
           juce::String(formatValueWithUnit(levels.rmsDb, "dBFS", 0)) + newLine + "BS.1770 w  " +
           (row != nullptr ? juce::String(formatFixed(row->weight, 2, 0)) : juce::String("-"));
}

int WaveformView::timeAxisWidth() const
{
    // At least 1 because callers divide by it. It follows the lanes' width rather than the
    // viewport's, as a visible vertical scroll bar narrows the lanes.
    return std::max(lanes->getWidth() - nameColumn, 1);
}

void WaveformView::paintRuler(juce::Graphics& g) const
{
    const int vx = viewport.getX(), vy = viewport.getY(), vw = viewport.getWidth();
    const double axis = double(timeAxisWidth());
    g.setColour(ThemeColours::panel);
    g.fillRect(vx, vy - rulerHeight, vw, rulerHeight);
    g.setColour(ThemeColours::accent);
    g.setFont(appFont(10.0f, juce::Font::bold, 0.12f));
    g.drawText("WAVEFORMS", vx + 8, vy - rulerHeight, 174, rulerHeight, juce::Justification::centredLeft, false);

    const int count = rulerTickCount(vw);
    const double step = niceTickStep(viewLength, count);
    const double end = viewStart + viewLength;
    g.setFont(appFont(10.5f));
    // Bounded: the window holds about count steps; the cap only guards against rounding that would not advance.
    int ticks = 0;
    // Starts at the first multiple of the step inside the window, so ticks stay on round times
    // while scrolling: a start of 12.3 s with a step of 5 s puts the first at 15 s.
    for (double t = std::ceil(viewStart / step) * step; t <= end && ticks < 4 * count + 8; t += step, ++ticks)
    {
        const int x = int(((t - viewStart) / viewLength) * axis + double(vx + nameColumn));
        g.setColour(ThemeColours::outline);
        g.fillRect(x, vy - 8, 1, 8);
        g.setColour(ThemeColours::textDim);
        g.drawText(timeLabel(t), x + 3, vy - rulerHeight, 70, 20, juce::Justification::centredLeft, false);
    }
    if (viewStart <= playheadTime && playheadTime <= end)
    {
        const float x = float((playheadTime - viewStart) / viewLength * axis + double(vx + nameColumn));
        drawGlowLine(g, {x, float(vy - rulerHeight), x, float(vy)}, ThemeColours::accent, 1.2f, 1.0f);
    }
    if (vw > 0)
    {
        g.setColour(ThemeColours::outline);
        g.fillRect(vx, vy, vw, 1);
    }
}

void WaveformView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background);
    // Only the ruler is drawn here; the lanes are a child component and paint themselves. Without
    // a usable analysis they draw nothing, which leaves the message below visible.
    if (shownAnalysis() != nullptr)
    {
        paintRuler(g);
        return;
    }
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(14.0f));
    g.drawText(message.isNotEmpty()
                   ? message
                   : localisedText("Load an ADM file to see its channel waveforms.",
                                   "Charger un fichier ADM pour voir les formes d'onde de ses canaux."),
               getLocalBounds(), juce::Justification::centred, true);
}
} // namespace quillon

// The Waveforms page and its lanes: the window's clamping, zoom and scroll, the playhead re-windowing, the ruler's
// ticks and labels, lane geometry, colours, tags and bars, the channel summary in both languages, analyses whose
// lists are shorter than their channel count, real files' analyses, and the mouse and wheel through the page's and
// the lanes' own handlers; snapshots of the named states.

#include "views/programme/waveform_view.h"

#include <cmath>
#include <string>
#include <vector>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "views/programme/drawing_helpers.h"
#include "views/support/page_bench.h"

namespace quillon
{
/** The page's children, for the tests. */
struct WaveformViewInspection
{
    static juce::TextButton& zoomIn(WaveformView& v) { return v.zoomInButton; }
    static juce::TextButton& zoomOut(WaveformView& v) { return v.zoomOutButton; }
    static juce::TextButton& fit(WaveformView& v) { return v.fitButton; }
    static juce::Label& hint(WaveformView& v) { return v.hintLabel; }
    static juce::ScrollBar& scrollBar(WaveformView& v) { return v.scrollBar; }
    static juce::Viewport& viewport(WaveformView& v) { return v.viewport; }
    static WaveformView::Lanes& lanes(WaveformView& v) { return *v.lanes; }
};
} // namespace quillon

using namespace quillon;
using quillon::testing::PageTest;
using Inspect = quillon::WaveformViewInspection;
using Lanes = WaveformView::Lanes;

namespace
{
constexpr int pageWidth = 1290 + 16;
constexpr int pageHeight = 640;

/** An analysis of `channels` channels over `seconds`: a 7.1.4-like bed row first, then objects AO_1001, ...;
    channel c swings at (c + 1) x 0.5 Hz up to 0.9 of full scale. */
std::shared_ptr<AudioAnalysis> syntheticAnalysis(int channels, double seconds, double rate = 48000.0,
                                                 int samplesPerPoint = 64)
{
    auto a = std::make_shared<AudioAnalysis>();
    a->ok = true;
    a->sampleRate = rate;
    a->channels = channels;
    a->durationSeconds = seconds;
    a->frames = std::uint64_t(seconds * rate);
    a->samplesPerPoint = samplesPerPoint;
    const int points = int(std::ceil(seconds * rate / samplesPerPoint));
    for (int c = 0; c < channels; ++c)
    {
        TrackRow row;
        row.index = c;
        row.kind = c == 3 ? TrackKind::lfe : c < 4 ? TrackKind::speaker : TrackKind::object;
        row.name = c < 4 ? std::string(c == 3 ? "LFE" : "M+0" + std::to_string(c)) : "Object " + std::to_string(c);
        row.objectId = row.kind == TrackKind::object ? "AO_" + std::to_string(1001 + c - 4) : std::string();
        a->tracks.push_back(row);
        a->channelLevels.push_back({-1.0f - float(c), -1.5f - float(c), -20.0f - float(c)});
        std::vector<float> lo(static_cast<std::size_t>(points)), hi(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i)
        {
            const double t = double(i) * samplesPerPoint / rate;
            const float level = float(0.9 * std::abs(std::sin(3.14159265 * (c + 1) * 0.5 * t)));
            lo[std::size_t(i)] = -level;
            hi[std::size_t(i)] = level;
        }
        a->envelopeMin.push_back(std::move(lo));
        a->envelopeMax.push_back(std::move(hi));
    }
    return a;
}

SpatialAnalysis objectsNamed(const std::vector<std::string>& ids)
{
    SpatialAnalysis spatial;
    for (const std::string& id : ids)
    {
        ObjectTrack o;
        o.id = id;
        o.name = id;
        spatial.objects.push_back(o);
    }
    return spatial;
}

/** A wheel event at a position of the component, sent to its own handler. */
void wheel(juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, float deltaX, float deltaY)
{
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                             position, juce::Time::getCurrentTime(), 1, false);
    juce::MouseWheelDetails details{};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    component.mouseWheelMove(e, details);
}

void doubleClick(juce::Component& component, juce::Point<float> position)
{
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 2,
                             false);
    component.mouseDoubleClick(e);
}

class WaveformViewTest : public PageTest
{
  protected:
    void show(int width = pageWidth, int height = pageHeight) { mount(view, width, height); }

    /** Clicks a header button through its own mouse handlers. */
    void press(juce::TextButton& button)
    {
        quillon::testing::PointerDriver pointer(view);
        pointer.click(button.getBounds().getCentre().toFloat());
        quillon::testing::pumpMessagesFor(std::chrono::milliseconds(2));
    }

    /** A point of the lanes in the page's coordinates. */
    juce::Point<float> inLanes(float x, float y)
    {
        return view.getLocalPoint(&Inspect::lanes(view), juce::Point<float>(x, y));
    }

    std::pair<double, double> window() const { return {view.getViewStart(), view.getViewLength()}; }

    WaveformView view;
};

TEST_F(WaveformViewTest, WindowIsClampedToTheProgrammeAndTheEnvelopeResolution)
{
    show();
    // Without an analysis the programme counts as 1 s and the shortest window as 0.01 s.
    press(Inspect::fit(view));
    EXPECT_DOUBLE_EQ(view.getViewStart(), 0.0);
    EXPECT_DOUBLE_EQ(view.getViewLength(), 1.0);
    press(Inspect::zoomIn(view));
    EXPECT_DOUBLE_EQ(view.getViewStart(), 0.25);
    EXPECT_DOUBLE_EQ(view.getViewLength(), 0.5);
    for (int i = 0; i < 12; ++i)
        press(Inspect::zoomIn(view));
    EXPECT_DOUBLE_EQ(view.getViewLength(), 0.01);
    EXPECT_GE(view.getViewStart(), 0.0);
    EXPECT_LE(view.getViewStart() + view.getViewLength(), 1.0 + 1e-12);

    struct Case
    {
        const char* what;
        double seconds;
        double start, length;
        double expectedStart, expectedLength;
    };
    const Case cases[] = {
        {"64 points at 48 kHz and 64 samples per point", 10.0, 3.0, 0.001, 3.0, 64.0 * 64.0 / 48000.0},
        {"a programme shorter than 64 points", 0.05, 0.0, 0.001, 0.0, 0.05},
        {"a programme shorter than 64 points, zoomed out", 0.05, -1.0, 40.0, 0.0, 0.05},
        {"a start before 0", 10.0, -2.0, 4.0, 0.0, 4.0},
        {"a window past the end", 10.0, 8.0, 4.0, 6.0, 4.0},
        {"longer than the programme", 10.0, 3.0, 25.0, 0.0, 10.0},
        {"not a number", 10.0, std::nan(""), std::nan(""), 0.0, 10.0},
    };
    for (const Case& test : cases)
    {
        view.setAnalysis(syntheticAnalysis(2, test.seconds), {});
        view.setView(test.start, test.length);
        EXPECT_NEAR(view.getViewStart(), test.expectedStart, 1e-9) << test.what;
        EXPECT_NEAR(view.getViewLength(), test.expectedLength, 1e-9) << test.what;
        // The scroll bar follows the window, without calling back.
        EXPECT_NEAR(Inspect::scrollBar(view).getCurrentRangeStart(), view.getViewStart(), 1e-9) << test.what;
        EXPECT_NEAR(Inspect::scrollBar(view).getCurrentRangeSize(), view.getViewLength(), 1e-9) << test.what;
    }

    // Zooming in stops at 64 points; "-" on the whole programme changes nothing.
    view.setAnalysis(syntheticAnalysis(2, 10.0), {});
    for (int i = 0; i < 12; ++i)
        press(Inspect::zoomIn(view));
    EXPECT_NEAR(view.getViewLength(), 0.085333333, 1e-6);
    press(Inspect::fit(view));
    const auto whole = window();
    EXPECT_EQ(whole, std::make_pair(0.0, 10.0));
    press(Inspect::zoomOut(view));
    EXPECT_EQ(window(), whole);
    press(Inspect::zoomIn(view));
    EXPECT_EQ(window(), std::make_pair(2.5, 5.0)); // half the length, the same centre
    press(Inspect::zoomOut(view));
    EXPECT_EQ(window(), whole);
}

TEST_F(WaveformViewTest, ScrollBarMovesTheWindowAndTheWindowMovesTheScrollBar)
{
    show();
    view.setAnalysis(syntheticAnalysis(2, 30.0), {});
    view.setView(0.0, 10.0);
    juce::ScrollBar& bar = Inspect::scrollBar(view);
    EXPECT_DOUBLE_EQ(bar.getMaximumRangeLimit(), 30.0);
    bar.setCurrentRangeStart(12.0, juce::sendNotificationSync);
    EXPECT_EQ(window(), std::make_pair(12.0, 10.0));
    bar.setCurrentRangeStart(25.0, juce::sendNotificationSync); // the bar keeps its range inside its limits
    EXPECT_EQ(window(), std::make_pair(20.0, 10.0));
}

TEST_F(WaveformViewTest, PlayheadOutsideTheWindowMovesIt)
{
    show();
    view.setAnalysis(syntheticAnalysis(2, 30.0), {});
    EXPECT_EQ(window(), std::make_pair(0.0, 30.0));
    EXPECT_LT(view.getPlayheadTime(), 0.0);

    view.setView(0.0, 10.0);
    view.setPlayheadTime(25.0); // [24, 34] clamped to the end
    EXPECT_EQ(window(), std::make_pair(20.0, 10.0));
    EXPECT_DOUBLE_EQ(view.getPlayheadTime(), 25.0);
    view.setPlayheadTime(22.0); // inside
    EXPECT_EQ(window(), std::make_pair(20.0, 10.0));
    view.setPlayheadTime(-1.0); // none: the window goes back to the start
    EXPECT_EQ(window(), std::make_pair(0.0, 10.0));
    EXPECT_LT(view.getPlayheadTime(), 0.0);
    view.setPlayheadTime(5.0);
    EXPECT_EQ(window(), std::make_pair(0.0, 10.0));
    view.setPlayheadTime(12.5); // lands at 10 % of the window
    EXPECT_EQ(window(), std::make_pair(11.5, 10.0));

    // A new analysis shows the whole programme and keeps the playhead; clear forgets it and keeps the window.
    view.setAnalysis(syntheticAnalysis(2, 30.0), {});
    EXPECT_DOUBLE_EQ(view.getPlayheadTime(), 12.5);
    view.setView(4.0, 2.0);
    view.clear();
    EXPECT_LT(view.getPlayheadTime(), 0.0);
    EXPECT_EQ(window(), std::make_pair(4.0, 2.0));
    // Without an analysis the playhead does not move the window.
    view.setPlayheadTime(0.5);
    EXPECT_EQ(window(), std::make_pair(4.0, 2.0));
}

TEST_F(WaveformViewTest, RulerTicksAndLabels)
{
    struct TickCase
    {
        int viewportWidth;
        double length;
        double step;
    };
    const TickCase ticks[] = {
        {1290, 60.0, 5.0},    {1290, 7.0, 0.5},  {1290, 0.3, 0.02}, {1290, 180.0, 20.0},
        {1290, 0.0853, 0.01}, {200, 60.0, 20.0}, {200, 1.0, 0.5},   {100, 10.0, 5.0},
    };
    for (const TickCase& test : ticks)
        EXPECT_NEAR(WaveformView::niceTickStep(test.length, WaveformView::rulerTickCount(test.viewportWidth)),
                    test.step, 1e-12)
            << test.viewportWidth << " px, " << test.length << " s";
    EXPECT_EQ(WaveformView::rulerTickCount(1290), 10);
    EXPECT_EQ(WaveformView::rulerTickCount(200), 2);

    struct LabelCase
    {
        double seconds;
        const char* text;
    };
    const LabelCase labels[] = {
        {0.0, "0:00.0"},   {65.0, "1:05.0"}, {600.0, "10:00.0"},
        {59.96, "1:00.0"}, {0.05, "0:00.1"}, {3599.97, "60:00.0"},
    };
    for (int language : {0, 1}) // a decimal point in both languages
    {
        uiLanguage.store(language);
        for (const LabelCase& test : labels)
            EXPECT_EQ(WaveformView::timeLabel(test.seconds).toStdString(), test.text) << test.seconds;
    }
}

TEST_F(WaveformViewTest, LaneGeometry)
{
    show();
    const Lanes& lanes = Inspect::lanes(view);
    EXPECT_EQ(lanes.laneAt(0), -1); // no analysis
    view.setAnalysis(syntheticAnalysis(14, 2.0), {});
    EXPECT_EQ(lanes.totalHeight(14), 476);
    EXPECT_EQ(lanes.totalHeight(0), 0);
    EXPECT_EQ(lanes.totalHeight(-3), 0);
    struct Case
    {
        int y;
        int lane;
    };
    for (const Case& test : {Case{0, 0}, Case{33, 0}, Case{34, 1}, Case{475, 13}, Case{476, -1}, Case{-1, -1}})
        EXPECT_EQ(lanes.laneAt(test.y), test.lane) << test.y;
    EXPECT_EQ(lanes.getHeight(), std::max(476, Inspect::viewport(view).getMaximumVisibleHeight()));

    Inspect::lanes(view).toggleExpanded(2);
    EXPECT_EQ(view.getExpandedLane(), 2);
    EXPECT_EQ(lanes.totalHeight(14), 574);
    EXPECT_EQ(lanes.totalHeight(2), 68); // the expanded lane below them does not count
    EXPECT_EQ(lanes.totalHeight(3), 200);
    for (const Case& test : {Case{67, 1}, Case{68, 2}, Case{199, 2}, Case{200, 3}, Case{573, 13}, Case{574, -1}})
        EXPECT_EQ(lanes.laneAt(test.y), test.lane) << test.y << " with lane 2 expanded";
    EXPECT_EQ(lanes.getHeight(), std::max(574, Inspect::viewport(view).getMaximumVisibleHeight()));
    Inspect::lanes(view).toggleExpanded(2);
    EXPECT_EQ(view.getExpandedLane(), -1);
}

TEST_F(WaveformViewTest, LaneColoursTagsAndBars)
{
    struct BarCase
    {
        float value;
        float bar;
    };
    const BarCase bars[] = {{1.0f, 1.0f},   {0.5f, 0.8885f}, {0.1f, 0.6296f}, {0.001f, 0.0f},       {-0.5f, -0.8885f},
                            {0.002f, 0.0f}, {-4.0f, -1.0f},  {0.0019f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const BarCase& test : bars)
        EXPECT_NEAR(Lanes::amplitudeToBar(test.value), test.bar, 1e-3) << test.value;

    EXPECT_EQ(Lanes::laneTypeTag(TrackKind::speaker), "BED");
    EXPECT_EQ(Lanes::laneTypeTag(TrackKind::lfe), "LFE");
    EXPECT_EQ(Lanes::laneTypeTag(TrackKind::object), "OBJ");
    EXPECT_EQ(Lanes::laneTypeTag(TrackKind::unrecognised), "TRK");
    EXPECT_EQ(Lanes::laneTypeTag(TrackKind(7)), "");

    show();
    // Objects AO_1001 to AO_1003 own lanes 4 to 6; AO_1003 is missing from the programme, AO_1002 is there twice.
    view.setAnalysis(syntheticAnalysis(7, 1.0), objectsNamed({"AO_1002", "AO_1001", "AO_1002", "ao_1003"}));
    EXPECT_EQ(view.getLaneObjects(), (std::vector<std::int32_t>{-1, -1, -1, -1, 1, 0, -1}));
    const Lanes& lanes = Inspect::lanes(view);
    for (bool light : {false, true})
    {
        useLook(light, 0);
        EXPECT_EQ(lanes.laneColour(0), ThemeColours::orange);
        EXPECT_EQ(lanes.laneColour(3).getARGB(), light ? 0xFF874D00u : 0xFFAB762Du);
        EXPECT_EQ(lanes.laneColour(4), objectColourForIndex(1));
        EXPECT_EQ(lanes.laneColour(5), objectColourForIndex(0));
        EXPECT_EQ(lanes.laneColour(6), ThemeColours::textDim);
        EXPECT_EQ(lanes.laneColour(7), ThemeColours::textDim); // no such lane
        EXPECT_EQ(lanes.laneColour(-1), ThemeColours::textDim);
    }
}

TEST_F(WaveformViewTest, ChannelSummaryInBothLanguages)
{
    show();
    auto a = syntheticAnalysis(3, 1.0);
    a->channelLevels[1] = {-1000.0f, -0.26f, -23.04f};
    a->tracks[1].weight = 1.41f;
    view.setAnalysis(a, {});
    EXPECT_EQ(view.channelInspectorText(), "");
    Inspect::lanes(view).toggleExpanded(1);
    EXPECT_EQ(view.channelInspectorText().toStdString(), "Channel 2\n"
                                                         "True peak  - dBTP\n"
                                                         "Sample pk  -0.3 dBFS\n"
                                                         "RMS        -23.0 dBFS\n"
                                                         "BS.1770 w  1.41");
    uiLanguage.store(1);
    EXPECT_EQ(view.channelInspectorText().toStdString(), "Canal 2\n"
                                                         "True peak  - dBTP\n"
                                                         "Crête éch. -0.3 dBFS\n"
                                                         "RMS        -23.0 dBFS\n"
                                                         "BS.1770 w  1.41");
    view.clear();
    EXPECT_EQ(view.channelInspectorText(), "");
}

TEST_F(WaveformViewTest, ShortListsArePaintedWithoutReadingPastThem)
{
    // Four channels, but rows, levels and envelopes for fewer, and envelopes of unequal lengths.
    auto a = syntheticAnalysis(4, 2.0);
    a->tracks.resize(2);
    a->channelLevels.resize(1);
    a->envelopeMin.resize(3);
    a->envelopeMax.resize(2);
    a->envelopeMax[1].resize(a->envelopeMax[1].size() / 2);
    show();
    view.setAnalysis(a, {});
    EXPECT_EQ(view.getLaneObjects().size(), 2u);
    EXPECT_EQ(Inspect::lanes(view).laneAt(3 * 34 + 1), 3);
    EXPECT_EQ(Inspect::lanes(view).laneColour(3), ThemeColours::textDim);
    for (int lane : {1, 3})
    {
        if (view.getExpandedLane() != lane)
            Inspect::lanes(view).toggleExpanded(lane);
        EXPECT_TRUE(view.channelInspectorText().startsWith("Channel " + juce::String(lane + 1)));
        EXPECT_TRUE(view.channelInspectorText().contains("True peak  - dBTP")) << lane;
    }
    EXPECT_TRUE(view.channelInspectorText().endsWith("BS.1770 w  -")); // no row for lane 3
    const juce::Image image = quillon::testing::snapshot(view, "waveforms", "short-lists");
    // Lane 1 has bars only over the first half of its points; the rest of it is the centre line.
    const juce::Rectangle<int> lanesArea =
        view.getLocalArea(&Inspect::lanes(view), Inspect::lanes(view).getLocalBounds());
    const int centre = lanesArea.getY() + 34 + 17;
    const juce::Colour tone = Inspect::lanes(view).laneColour(1);
    const auto nearest = [&](int x)
    {
        return quillon::testing::nearestOf(image.getPixelAt(lanesArea.getX() + 190 + x, centre - 5),
                                           {tone, ThemeColours::background, ThemeColours::panel});
    };
    EXPECT_EQ(nearest(300), 0); // 0.55 s: a bar
    EXPECT_NE(nearest(900), 0); // 1.64 s: past the shorter list
    // With a zero-length or malformed envelope resolution nothing is drawn past the centre line, and no crash.
    auto broken = syntheticAnalysis(2, 2.0);
    broken->samplesPerPoint = 0;
    view.setAnalysis(broken, {});
    EXPECT_EQ(view.getViewLength(), 2.0);
    view.setView(0.0, 0.0);
    EXPECT_GT(view.getViewLength(), 0.0);
    quillon::testing::snapshot(view, "waveforms", "no-envelope-resolution");
}

TEST_F(WaveformViewTest, PressInTheNameColumnExpandsAndRightOfItSeeks)
{
    show();
    view.setAnalysis(syntheticAnalysis(6, 30.0), {});
    view.setView(10.0, 5.0);
    std::vector<double> seeks;
    view.onSeek = [&](double t) { seeks.push_back(t); };
    quillon::testing::PointerDriver pointer(view);
    Lanes& lanes = Inspect::lanes(view);

    pointer.press(inLanes(189.0f, 34.0f + 10.0f)); // the name of lane 1
    EXPECT_EQ(pointer.target(), &lanes);
    pointer.release();
    EXPECT_EQ(view.getExpandedLane(), 1);
    EXPECT_TRUE(seeks.empty());
    EXPECT_LT(view.getPlayheadTime(), 0.0);

    pointer.click(inLanes(190.0f, 34.0f + 50.0f)); // inside the expanded lane, at the start of the time axis
    EXPECT_EQ(view.getExpandedLane(), 1);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks.back(), 10.0);
    EXPECT_DOUBLE_EQ(view.getPlayheadTime(), 10.0);

    const int w = lanes.getWidth();
    pointer.click(inLanes(190.0f + 0.5f * float(w - 190), 5.0f)); // the middle of the window
    ASSERT_EQ(seeks.size(), 2u);
    EXPECT_NEAR(seeks.back(), 12.5, 1e-5);

    pointer.click(inLanes(100.0f, 34.0f + 60.0f)); // the expanded lane's name collapses it
    EXPECT_EQ(view.getExpandedLane(), -1);
    EXPECT_EQ(seeks.size(), 2u);

    // Past the end of the programme (a press carried beyond the lanes' edge): the duration.
    view.setView(25.0, 5.0);
    quillon::testing::PointerDriver onLanes(lanes);
    onLanes.click({float(w + 400), 10.0f});
    ASSERT_EQ(seeks.size(), 3u);
    EXPECT_DOUBLE_EQ(seeks.back(), 30.0);
    EXPECT_DOUBLE_EQ(view.getPlayheadTime(), 30.0);
    // Before the start of the window: the window's start; below the last lane: seeks but expands nothing.
    onLanes.click({190.0f, 6 * 34.0f + 5.0f});
    EXPECT_EQ(view.getExpandedLane(), -1);
    EXPECT_DOUBLE_EQ(seeks.back(), 25.0);

    // A double click right of the name column toggles; in the name column it does nothing more than the press.
    doubleClick(lanes, {400.0f, 2 * 34.0f + 3.0f});
    EXPECT_EQ(view.getExpandedLane(), 2);
    doubleClick(lanes, {400.0f, 2 * 34.0f + 3.0f});
    EXPECT_EQ(view.getExpandedLane(), -1);
    doubleClick(lanes, {100.0f, 2 * 34.0f + 3.0f});
    EXPECT_EQ(view.getExpandedLane(), -1);

    // Without an analysis nothing happens; with a failed one a press still sets the playhead.
    view.clear();
    seeks.clear();
    onLanes.click({400.0f, 10.0f});
    EXPECT_TRUE(seeks.empty());
    auto failed = syntheticAnalysis(2, 3.0);
    failed->ok = false;
    view.setAnalysis(failed, {});
    onLanes.click({float(lanes.getWidth() + 10), 10.0f});
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks.back(), 3.0);
}

TEST_F(WaveformViewTest, WheelZoomsScrollsOrGoesOnToTheViewport)
{
    show(pageWidth, 300); // 14 lanes do not fit: the viewport scrolls
    view.setAnalysis(syntheticAnalysis(14, 60.0), {});
    view.setView(10.0, 20.0);
    Lanes& lanes = Inspect::lanes(view);
    const int w = lanes.getWidth();
    const float middle = 190.0f + 0.5f * float(w - 190);

    // Ctrl + wheel on the lanes: the time under the pointer stays where it is.
    const double pointerTime = 10.0 + 20.0 * (300.0 - 190.0) / double(w - 190);
    wheel(lanes, {300.0f, 40.0f}, juce::ModifierKeys::ctrlModifier, 0.0f, 0.5f);
    EXPECT_NEAR(view.getViewLength(), 16.0, 1e-9);
    EXPECT_NEAR((pointerTime - view.getViewStart()) / view.getViewLength(), (300.0 - 190.0) / double(w - 190), 1e-6);
    wheel(lanes, {middle, 40.0f}, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0.0f, -0.5f);
    EXPECT_NEAR(view.getViewLength(), 20.0, 1e-9);

    // Shift + wheel: half a window per unit, a positive delta towards the start; a horizontal delta wins.
    view.setView(20.0, 10.0);
    wheel(lanes, {middle, 40.0f}, juce::ModifierKeys::shiftModifier, 0.0f, 1.0f);
    EXPECT_EQ(window(), std::make_pair(15.0, 10.0));
    wheel(lanes, {middle, 40.0f}, juce::ModifierKeys::shiftModifier, -0.5f, 1.0f);
    EXPECT_EQ(window(), std::make_pair(17.5, 10.0));

    // A plain wheel scrolls the lanes vertically and leaves the time alone.
    juce::Viewport& viewport = Inspect::viewport(view);
    ASSERT_GT(lanes.getHeight(), viewport.getMaximumVisibleHeight());
    wheel(lanes, {middle, 40.0f}, {}, 0.0f, -1.0f);
    EXPECT_GT(viewport.getViewPositionY(), 0);
    EXPECT_EQ(window(), std::make_pair(17.5, 10.0));

    // On the page outside the lanes: Ctrl zooms about the pointer, otherwise the wheel scrolls time.
    const float pageMiddle = float(viewport.getX()) + middle; // the middle of the lanes' time axis
    wheel(view, {pageMiddle, 20.0f}, juce::ModifierKeys::ctrlModifier, 0.0f, 1.0f);
    EXPECT_NEAR(view.getViewStart() + 0.5 * view.getViewLength(), 22.5, 1e-9);
    EXPECT_NEAR(view.getViewLength(), 8.0, 1e-9);
    wheel(view, {pageMiddle, 20.0f}, {}, 0.0f, -1.0f);
    EXPECT_NEAR(view.getViewStart(), 22.5, 1e-9);
}

TEST_F(WaveformViewTest, LanesMeetObjectsByIdentifierByteForByte)
{
    SpatialAnalysis spatial = objectsNamed({"AO_1001", "AO_1002 ", "AO_1003"});
    auto a = syntheticAnalysis(7, 1.0);
    a->tracks[4].objectId = "AO_1002"; // the programme's has a trailing blank
    a->tracks[5].objectId = "AO_1003";
    a->tracks[6].objectId = "";
    a->tracks[0].objectId = "AO_1001"; // a bed row owned by an object takes its colour
    view.setAnalysis(a, spatial);
    EXPECT_EQ(view.getLaneObjects(), (std::vector<std::int32_t>{0, -1, -1, -1, -1, 2, -1}));
    view.setAnalysis(nullptr, spatial);
    EXPECT_TRUE(view.getLaneObjects().empty());
}

TEST_F(WaveformViewTest, TextsAndEmptyStates)
{
    show();
    quillon::testing::snapshot(view, "waveforms", "empty");
    view.setMessage("Analysing audio... 42%");
    EXPECT_EQ(view.getMessage(), "Analysing audio... 42%");
    quillon::testing::snapshot(view, "waveforms", "message");
    view.clear();
    EXPECT_TRUE(view.getMessage().isEmpty());
    view.setMessage("x");
    view.setAnalysis(syntheticAnalysis(1, 1.0), {});
    EXPECT_TRUE(view.getMessage().isEmpty());

    EXPECT_EQ(Inspect::hint(view).getText(), "Amplitude in dB   -   Ctrl + wheel: zoom   Shift + wheel: scroll   "
                                             "click: seek   double-click / name: inspect");
    uiLanguage.store(1);
    view.updateTexts();
    EXPECT_EQ(Inspect::hint(view).getText(),
              juce::String::fromUTF8("Amplitude en dB   -   Ctrl + molette : zoom   Maj + molette : défiler   "
                                     "clic : se placer   double-clic / nom : détails"));

    // Layout: hint, "+", "-", "Fit" from left to right; the scroll bar under the time axis.
    EXPECT_EQ(Inspect::fit(view).getBounds(), juce::Rectangle<int>(pageWidth - 8 - 48, 8, 48, 26));
    EXPECT_EQ(Inspect::zoomOut(view).getRight(), Inspect::fit(view).getX() - 4);
    EXPECT_EQ(Inspect::zoomIn(view).getRight(), Inspect::zoomOut(view).getX() - 4);
    EXPECT_EQ(Inspect::viewport(view).getBounds(),
              juce::Rectangle<int>(8, 64, pageWidth - 16, pageHeight - 8 - 64 - 16));
    EXPECT_EQ(Inspect::scrollBar(view).getBounds(),
              juce::Rectangle<int>(198, pageHeight - 8 - 14, pageWidth - 16 - 190, 14));
}

class WaveformFilesTest : public WaveformViewTest
{
  protected:
    const quillon::testing::PageRecords& records(const std::string& relative)
    {
        return quillon::testing::pageRecords(relative);
    }
};

TEST_F(WaveformFilesTest, EarTestFile)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath("adm-wav/ear/test_bwf.wav"));
    const auto& file = records("adm-wav/ear/test_bwf.wav");
    ASSERT_TRUE(file.analysis->ok) << file.analysis->error;
    show();
    view.setAnalysis(file.analysis, *file.spatial);
    const Lanes& lanes = Inspect::lanes(view);
    ASSERT_EQ(file.analysis->channels, 4);
    EXPECT_EQ(lanes.laneAt(4 * 34 - 1), 3);
    EXPECT_EQ(lanes.laneAt(4 * 34), -1);
    EXPECT_NEAR(view.getViewLength(), file.analysis->durationSeconds, 1e-12);

    int objectLanes = 0, lfeLanes = 0;
    for (int lane = 0; lane < 4; ++lane)
    {
        const TrackRow& row = file.analysis->tracks[std::size_t(lane)];
        const std::int32_t object = view.getLaneObjects()[std::size_t(lane)];
        if (row.kind == TrackKind::object)
        {
            ++objectLanes;
            ASSERT_GE(object, 0) << row.name;
            EXPECT_EQ(file.spatial->objects[std::size_t(object)].id, row.objectId);
            EXPECT_EQ(lanes.laneColour(lane), objectColourForIndex(object));
        }
        if (row.kind == TrackKind::lfe)
        {
            ++lfeLanes;
            EXPECT_EQ(lanes.laneColour(lane).getARGB(), 0xFFAB762Du);
        }
    }
    EXPECT_GE(objectLanes, 1);
    EXPECT_EQ(lfeLanes, 1);
    quillon::testing::snapshot(view, "waveforms", "fitted");

    Inspect::lanes(view).toggleExpanded(0);
    EXPECT_TRUE(view.channelInspectorText().startsWith("Channel 1\nTrue peak  "));
    quillon::testing::snapshot(view, "waveforms", "lane-expanded");
    useLook(false, 1);
    view.updateTexts();
    EXPECT_TRUE(view.channelInspectorText().startsWith("Canal 1\n"));
    quillon::testing::expectLegibleTexts(view, "waveforms", "french");
    useLook(true, 0);
    view.updateTexts();
    view.setPlayheadTime(0.1);
    quillon::testing::expectReadableTexts(view, "waveforms", "light");
    useLook(false, 0);

    // Zoomed to the shortest window, a column covers less than one envelope point: every column of a sounding
    // lane still gets its bar, so the lane has no gaps.
    Inspect::lanes(view).toggleExpanded(0);
    view.setPlayheadTime(-1.0);
    for (int i = 0; i < 12; ++i)
        press(Inspect::zoomIn(view));
    const double pointsShown = view.getViewLength() * file.analysis->sampleRate / file.analysis->samplesPerPoint;
    ASSERT_LT(pointsShown, double(lanes.getWidth() - 190));
    const juce::Image image = quillon::testing::snapshot(view, "waveforms", "deep-zoom");
    const juce::Rectangle<int> area = view.getLocalArea(&Inspect::lanes(view), lanes.getLocalBounds());
    for (int lane = 0; lane < 4; ++lane)
    {
        const int top = area.getY() + lane * 34;
        const juce::Colour fill = lane % 2 == 0 ? ThemeColours::panel : ThemeColours::background;
        int columnsWithBar = 0;
        for (int x = area.getX() + 190; x < area.getRight(); ++x)
        {
            bool bar = false;
            for (int y = top + 1; y < top + 33 && !bar; ++y)
                bar = quillon::testing::nearestOf(image.getPixelAt(x, y),
                                                  {lanes.laneColour(lane), ThemeColours::card, fill}) == 0;
            columnsWithBar += bar ? 1 : 0;
        }
        EXPECT_EQ(columnsWithBar, area.getWidth() - 190) << "lane " << lane;
    }
}

TEST_F(WaveformFilesTest, NestedObjectsAndAnEmptyTrackList)
{
    const std::string nesting = "adm-wav/eps/nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav";
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath(nesting));
    const auto& nested = records(nesting);
    ASSERT_TRUE(nested.analysis->ok) << nested.analysis->error;
    show();
    view.setAnalysis(nested.analysis, *nested.spatial);
    ASSERT_EQ(view.getLaneObjects().size(), std::size_t(nested.analysis->channels));
    for (int lane = 0; lane < nested.analysis->channels; ++lane)
    {
        const TrackRow& row = nested.analysis->tracks[std::size_t(lane)];
        const std::int32_t object = view.getLaneObjects()[std::size_t(lane)];
        if (object >= 0)
            EXPECT_EQ(nested.spatial->objects[std::size_t(object)].id, row.objectId) << lane;
        else
            for (const ObjectTrack& o : nested.spatial->objects)
                EXPECT_NE(o.id, row.objectId) << lane;
    }
    quillon::testing::snapshot(view, "waveforms", "nesting");

    const std::string zero = "adm-wav/eps/chna-zero-tracks.wav";
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath(zero));
    const auto& empty = records(zero);
    // A file whose metadata does not parse has no geometry: the page then gets an empty one, as from the editor.
    view.setAnalysis(empty.analysis, empty.spatial != nullptr ? *empty.spatial : SpatialAnalysis{});
    if (empty.analysis->ok)
    {
        ASSERT_EQ(empty.analysis->tracks.size(), 1u);
        EXPECT_EQ(empty.analysis->tracks[0].kind, TrackKind::unrecognised);
        EXPECT_EQ(Lanes::laneTypeTag(empty.analysis->tracks[0].kind), "TRK");
        EXPECT_EQ(Inspect::lanes(view).laneColour(0), ThemeColours::textDim);
        EXPECT_EQ(Inspect::lanes(view).laneAt(20), 0);
        EXPECT_EQ(Inspect::lanes(view).laneAt(40), -1);
    }
    quillon::testing::snapshot(view, "waveforms", "zero-tracks");
}
} // namespace

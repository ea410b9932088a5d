// The Timeline page on real programmes: its rows, ruler, layout and the solo and mute it writes into the
// engine's record, driven through the page's own mouse handlers, down to what the renderer lets through.

#include "views/programme/timeline_view.h"

#include <cmath>
#include <limits>
#include <memory>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/renderer.h"
#include "engine/routing_plan.h"
#include "support/fixtures.h"
#include "support/output_choice_labelled.h"
#include "views/support/page_bench.h"

using namespace quillon;

namespace
{
using quillon::testing::PageTest;
using quillon::testing::PointerDriver;
using quillon::testing::pumpMessagesUntil;
using quillon::testing::expectLegibleTexts;
using quillon::testing::expectReadableTexts;
using quillon::testing::snapshot;
namespace support = quillon::testing;

// Builds timeline pages from a real file's records or from made-up keyframes, then reads back the
// rows, ruler, strip and layout they produce. Objects arrive through setSpatialAnalysis and bed
// lanes with track numbers through setLanes; setSoloMuteTarget hands over the SoloMuteState that
// clicks write to. That record is the shared state: its flag bytes hold the solo and mute bits,
// its counter tells of changes, and both the page and the renderer read it. Code that alters it
// from outside must call updateSoloMuteControls before the page's controls follow.
class TimelinePage : public PageTest
{
};

/** A left click at a point of one part of the page, pressed through the page as the pointer does. */
void clickAt(TimelineView& page, juce::Component& part, juce::Point<float> at)
{
    // The driver works in page coordinates, while callers give points inside the part.
    // getLocalPoint converts them, taking in the part's place below the strip and any scrolling.
    PointerDriver(page).click(page.getLocalPoint(&part, at));
}

const std::string bedFile = "adm-wav/ear/test_bwf.wav";

/** The bed lanes as the editor builds them from the track table: speaker and LFE tracks, in table order. */
std::vector<BedLane> bedLanesOf(const AudioAnalysis& analysis)
{
    // Each lane carries the table's own track index, not its place in this list: the two differ as
    // soon as a row of another kind is skipped.
    std::vector<BedLane> lanes;
    for (const TrackRow& row : analysis.tracks)
        if (row.kind == TrackKind::speaker || row.kind == TrackKind::lfe)
            lanes.push_back({row.name, row.index});
    return lanes;
}

std::vector<int> objectTracksOf(const support::PageRecords& file)
{
    // The map holds 32-bit integers and setLanes takes plain ints, so the entries are copied over.
    // Entry i belongs to object i, which the row test below relies on.
    const std::vector<std::int32_t> map = trackOutputMap(*file.analysis, file.spatial);
    return {map.begin(), map.end()};
}

/** A programme of objects named O1, O2 ..., each with keyframes at the given times. */
SpatialAnalysis objectsWithKeyframes(const std::vector<std::vector<double>>& times)
{
    SpatialAnalysis spatial;
    for (size_t i = 0; i < times.size(); ++i)
    {
        ObjectTrack object;
        // The counter starts at 0, so the first object gets AO_1001 and the name O1. An inner list
        // without times gives an object without keyframes.
        object.id = juce::String("AO_" + juce::String(1001 + i)).toStdString();
        object.name = juce::String("O" + juce::String(i + 1)).toStdString();
        for (const double t : times[i])
        {
            ObjectKeyframe keyframe;
            keyframe.time = t;
            object.keyframes.push_back(keyframe);
        }
        spatial.objects.push_back(object);
    }
    return spatial;
}

/** The page as the editor fills it for an opened file: its geometry, its bed lanes and object tracks. */
void showProgramme(TimelineView& page, const support::PageRecords& file)
{
    // The order of these two calls is free; RealProgrammeRowsInEitherOrderOfTheSetters holds the
    // page to that.
    page.setSpatialAnalysis(*file.spatial);
    page.setLanes(bedLanesOf(*file.analysis), objectTracksOf(file));
}

/** The page of the EAR file in a 900 x 500 tab, with the record the standalone program's engine would hand it. */
class TimelineOfTheEarFile : public TimelinePage
{
  protected:
    void SetUp() override
    {
        TimelinePage::SetUp();
        QUILLON_REQUIRE_FIXTURE(support::fixturePath(bedFile));
        // A fatal failure in SetUp keeps googletest from running the test body, so no test works
        // on a page filled from a failed analysis.
        ASSERT_TRUE(file.analysis->ok) << file.analysis->error;
        mount(page, 900, 500);
        showProgramme(page, file);
    }

    // A reference, bound when the fixture is constructed: the records belong to pageRecords and
    // have to outlive the test.
    const support::PageRecords& file = support::pageRecords(bedFile);
    // Declared before the page so that it is destroyed after it: the page keeps using the record
    // it was given by pointer.
    SoloMuteState state;
    TimelineView page;
};

int counterOf(const SoloMuteState& state)
{
    // The tests compare differences of this counter, not its value, so they don't depend on how
    // many changes came before.
    return state.changeCounter.load();
}

TEST_F(TimelinePage, RealProgrammeRowsInEitherOrderOfTheSetters)
{
    QUILLON_REQUIRE_FIXTURE(support::fixturePath(bedFile));
    const support::PageRecords& file = support::pageRecords(bedFile);
    ASSERT_TRUE(file.analysis->ok) << file.analysis->error;
    const std::vector<BedLane> lanes = bedLanesOf(*file.analysis);
    const std::vector<int> objectTracks = objectTracksOf(file);
    // Fatal, because the loops below index two lanes and two objects, and the four expected rows
    // are their sum.
    ASSERT_EQ(lanes.size(), 2u) << "the speaker and LFE tracks";
    ASSERT_EQ(file.spatial->objects.size(), 2u);

    TimelineView lanesFirst;
    mount(lanesFirst, 900, 420);
    lanesFirst.setLanes(lanes, objectTracks);
    EXPECT_TRUE(lanesFirst.getContent().rows.empty()) << "no rows before the objects, bed lanes included";
    lanesFirst.setSpatialAnalysis(*file.spatial);

    TimelineView objectsFirst;
    mount(objectsFirst, 900, 420);
    objectsFirst.setSpatialAnalysis(*file.spatial);
    objectsFirst.setLanes(lanes, objectTracks);

    // Both pages must end up alike: first the bed rows, marked by an object index of -1, then one
    // row for each object in file order with its track from the map.
    for (TimelineView* page : {&lanesFirst, &objectsFirst})
    {
        const std::vector<TimelineRow>& rows = page->getContent().rows;
        ASSERT_EQ(rows.size(), 4u);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(rows[i].name, "Bed " + toJuceString(lanes[i].displayName));
            EXPECT_EQ(rows[i].objectIndex, -1);
            EXPECT_EQ(rows[i].trackIndex, lanes[i].trackIndex);
        }
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(rows[2 + i].name, toJuceString(file.spatial->objects[i].name));
            EXPECT_EQ(rows[2 + i].objectIndex, static_cast<int>(i));
            EXPECT_EQ(rows[2 + i].trackIndex, objectTracks[i]);
        }
        EXPECT_EQ(page->getContent().peakCount, 2);
        EXPECT_GT(page->getContent().duration, 0.0);
    }
    snapshot(objectsFirst, "timeline", "ear_file_plugin");
    useLook(true, 1);
    objectsFirst.updateTexts();
    expectLegibleTexts(objectsFirst, "timeline", "ear_file_plugin_french_light");
    // Back to the dark English look, so that the later snapshot does not inherit the light French
    // one.
    useLook(false, 0);

    objectsFirst.setPlayheadTime(0.1);
    EXPECT_DOUBLE_EQ(objectsFirst.getContent().playhead, 0.1);
    // This is 0.00005 s away from the playhead, half the smallest move that counts.
    objectsFirst.setPlayheadTime(0.10005);
    EXPECT_DOUBLE_EQ(objectsFirst.getContent().playhead, 0.1) << "moves under 1e-4 s are ignored";
    objectsFirst.clear();
    EXPECT_TRUE(objectsFirst.getContent().rows.empty());
    // -1 stands for no playhead, as 0.0 is a real position at the start of the programme.
    EXPECT_DOUBLE_EQ(objectsFirst.getContent().playhead, -1.0);
    objectsFirst.setPlayheadTime(1.0);
    EXPECT_DOUBLE_EQ(objectsFirst.getContent().playhead, -1.0) << "no playhead without objects";
    snapshot(objectsFirst, "timeline", "empty");
}

TEST_F(TimelinePage, RulerTicksAndLabels)
{
    using Content = TimelineView::Content;
    struct Case
    {
        double duration;
        std::vector<const char*> labels;
    };
    // The step grows with the duration: 0.2 s for 2 s, 1 s for 8 s, 5 s for 30 s and 10 s for 75
    // s. Ticks stop at the last whole step, so 75 s ends at 1:10 because 1:20 lies past the end.
    // The 30 s ruler drops the decimal from 10 s on, and the 75 s one writes minutes and seconds.
    const Case cases[] = {
        {8.0, {"0.0 s", "1.0 s", "2.0 s", "3.0 s", "4.0 s", "5.0 s", "6.0 s", "7.0 s", "8.0 s"}},
        {30.0, {"0.0 s", "5.0 s", "10 s", "15 s", "20 s", "25 s", "30 s"}},
        {75.0, {"0:00", "0:10", "0:20", "0:30", "0:40", "0:50", "1:00", "1:10"}},
        {0.0, {"0.0 s"}},
        {2.0, {"0.0 s", "0.2 s", "0.4 s", "0.6 s", "0.8 s", "1.0 s", "1.2 s", "1.4 s", "1.6 s", "1.8 s", "2.0 s"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<double> ticks = Content::rulerTicks(c.duration);
        // Fatal, since the loop uses the tick index to read the expected labels.
        ASSERT_EQ(ticks.size(), c.labels.size()) << c.duration;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_EQ(Content::rulerLabel(ticks[i], c.duration), c.labels[i]) << c.duration << " tick " << i;
    }
    useLook(false, 1);
    EXPECT_EQ(Content::rulerLabel(2.5, 8.0), "2.5 s") << "a decimal point in French too";
    useLook(false, 0);

    // Durations that once kept the ruler ticking for ever.
    for (const double duration : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  1e-320, 4.9e-324, 1e-12, 1e300})
    {
        // The durations are picked to break a loop that adds steps up to the end. 4.9e-324 is the
        // smallest positive double, so an eighth of it rounds to 0 and a step of 0 gets nowhere;
        // comparisons with NaN are false, and infinity is never reached. The result must still
        // start at 0, stay finite and keep within maxRulerTicks.
        const std::vector<double> ticks = Content::rulerTicks(duration);
        EXPECT_GE(ticks.size(), 1u) << duration;
        EXPECT_LE(ticks.size(), static_cast<size_t>(Content::maxRulerTicks)) << duration;
        EXPECT_EQ(ticks.front(), 0.0) << duration;
        for (const double t : ticks)
            EXPECT_TRUE(std::isfinite(t)) << duration;
    }
    // 1e-320 is roughly 2000 times the smallest double, so an eighth of it can still be
    // represented, though coarsely. That is why several ticks are expected here and not just the
    // one at 0.
    const std::vector<double> tiny = Content::rulerTicks(1e-320);
    EXPECT_GE(tiny.size(), 2u);
    EXPECT_LE(tiny.size(), 14u) << "about eight steps of a tiny programme, as of any other";
    EXPECT_LE(tiny.back(), 1e-320);
}

TEST_F(TimelinePage, RowHeightsShareTheVisibleHeight)
{
    struct Case
    {
        int objects;
        int height;
        float rowHeight;
        int contentHeight;
    };
    // The numbers fit 100 px of height outside the rows. 20 objects in 500 px share 400 px, 20 px
    // each. 2 objects would get 200 px each and stop at 34. 40 objects would get 10 px, are held
    // at 20, and so need 40 x 20 + 100 = 900 px, more than the page shows. 7 objects in 400 px
    // would get about 43 px and stop at 34 too.
    const Case cases[] = {{20, 500, 20.0f, 500}, {2, 500, 34.0f, 500}, {40, 500, 20.0f, 900}, {7, 400, 34.0f, 400}};
    for (const Case& c : cases)
    {
        TimelineView page;
        mount(page, 700, c.height);
        page.setSpatialAnalysis(objectsWithKeyframes(
            std::vector<std::vector<double>>(static_cast<size_t>(c.objects), std::vector<double>{0.0, 4.0})));
        EXPECT_FLOAT_EQ(page.getContent().rowHeight(), c.rowHeight) << c.objects;
        EXPECT_EQ(page.getContent().getHeight(), c.contentHeight) << c.objects;
    }

    // Every keyframe at 0: everything sits on the axis's left edge and the ruler has the single label.
    TimelineView page;
    mount(page, 700, 300);
    page.setSpatialAnalysis(objectsWithKeyframes({{0.0, 0.0}, {0.0}}));
    EXPECT_EQ(page.getContent().duration, 0.0);
    // With a duration of 0 a plain time / duration would divide by zero; 3 s must land on the left
    // edge like any other time.
    EXPECT_FLOAT_EQ(page.getContent().timeToX(3.0), 164.0f);
    snapshot(page, "timeline", "all_keyframes_at_zero");
}

TEST_F(TimelinePage, ContentFillsWhatTheScrollBarLeavesAsRowsComeAndGo)
{
    // Each step from the one before on the same page: many rows show the vertical scroll bar, few hide it.
    struct Step
    {
        int objects;
        int height;
        bool scrolls;
    };
    // The bar depends on height as well as row count: 40 rows at their smallest need 900 px, which
    // scrolls in 500 and 400 px but fits in 1200. Going back and forth on one page catches a width
    // left over from the previous step.
    const Step steps[] = {{40, 500, true}, {3, 500, false}, {40, 500, true}, {40, 1200, false}, {40, 400, true}};
    TimelineView page;
    mount(page, 900, 500);
    for (const Step& step : steps)
    {
        // The size changes before the objects do, so the page first lays out the old rows at the
        // new height and must then settle again for the new ones.
        page.setSize(900, step.height);
        page.setSpatialAnalysis(objectsWithKeyframes(
            std::vector<std::vector<double>>(static_cast<size_t>(step.objects), std::vector<double>{0.0, 3.0})));
        const TimelineView::Content& content = page.getContent();
        // The parent is the viewport's inner holder, whose size already leaves out the scroll bar,
        // so it measures what can be seen.
        const int visibleWidth = content.getParentComponent()->getWidth();
        SCOPED_TRACE(std::to_string(step.objects) + " rows in " + std::to_string(step.height) + " px");
        EXPECT_EQ(content.getHeight() > content.getParentComponent()->getHeight(), step.scrolls);
        // The vertical bar takes 16 px, leaving 884 of the 900.
        EXPECT_EQ(visibleWidth, step.scrolls ? 900 - 16 : 900);
        EXPECT_EQ(content.getWidth(), visibleWidth) << "the axis ends where the page shows it";
        ASSERT_FALSE(content.rulerLabels().empty());
        EXPECT_LE(content.rulerLabels().back().bounds.getRight(), visibleWidth);
    }
    snapshot(page, "timeline", "scrolled_rows");
}

TEST_F(TimelinePage, RulerLabelsStayInsideAndApartAtEveryWidth)
{
    struct Case
    {
        double duration;
        int width;
    };
    // Durations from each label style meet widths from roomy to tight. The number of labels is not
    // checked: what counts is that the first and last remain and that those shown are whole and
    // apart.
    const Case cases[] = {{3.0, 1000}, {3.0, 560}, {3.0, 300}, {8.0, 400}, {2.0, 560}, {2.0, 330}, {59.9, 560},
                          {75.0, 560}, {3600.0, 400}, {30.0, 250}};
    for (const Case& c : cases)
    {
        TimelineView page;
        mount(page, c.width, 400);
        // One object with keyframes at 0 and at the wanted time is enough to make the programme
        // that long.
        page.setSpatialAnalysis(objectsWithKeyframes({{0.0, c.duration}}));
        const TimelineView::Content& content = page.getContent();
        const std::vector<TimelineView::Content::RulerLabel> labels = content.rulerLabels();
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.width) + " px");
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front().text, TimelineView::Content::rulerLabel(0.0, c.duration));
        EXPECT_EQ(labels.back().text, TimelineView::Content::rulerLabel(content.rulerTicks(c.duration).back(),
                                                                        c.duration))
            << "the end of the axis keeps its label";
        const juce::Font font = appFont(11.0f);
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const juce::Rectangle<int>& box = labels[i].bounds;
            EXPECT_GE(box.getX(), 0) << labels[i].text;
            EXPECT_LE(box.getRight(), content.getWidth()) << labels[i].text;
            // The measured text width is fractional, so the box is compared as a float: a box of
            // 30 px would cut a text of 30.4 px.
            EXPECT_GE(static_cast<float>(box.getWidth()), font.getStringWidthFloat(labels[i].text))
                << labels[i].text << " is cut";
            if (i > 0)
                EXPECT_GE(box.getX(), labels[i - 1].bounds.getRight() + 4)
                    << labels[i - 1].text << " and " << labels[i].text << " collide";
        }
        // The duration goes into the name in tenths, so 3.0 s gives ruler_30_560 and no decimal
        // point ends up in the file name.
        if (c.width == 560)
            snapshot(page, "timeline", "ruler_" + std::to_string(static_cast<int>(c.duration * 10)) + "_560");
    }
}

TEST_F(TimelinePage, SpeakerStripTakesWhatItsChipsNeed)
{
    juce::StringArray speakers;
    for (const char* name : {"L", "R", "C", "LFE", "Ls", "Rs", "Lb", "Rb", "Ltf", "Rtf", "Ltb", "Rtb", "Lw", "Rw"})
        speakers.add(name);
    SoloMuteState state;
    struct Case
    {
        int width;
        int columns;
        int stripHeight;
    };
    // A row of chips takes 26 px and the strip 12 px more. The 14 speakers in 3 columns need 5
    // rows, 5 x 26 + 12 = 142; in 1 column 14 rows, 376; and in 10 columns 2 rows, 64.
    for (const Case& c : {Case{600, 3, 142}, Case{380, 1, 376}, Case{1200, 10, 64}})
    {
        TimelineView page;
        mount(page, c.width, 600);
        page.setSpatialAnalysis(objectsWithKeyframes({{0.0, 1.0}}));
        page.setSoloMuteTarget(&state, speakers, false);
        EXPECT_EQ(TimelineView::SpeakerStrip::columnCount(c.width), c.columns) << c.width;
        EXPECT_EQ(page.getSpeakerStrip().getHeight(), c.stripHeight) << c.width;
        EXPECT_EQ(page.getViewport().getY(), c.stripHeight) << c.width;
        // The rows get what the strip leaves, so the two heights always add up to the 600 px of
        // the page.
        EXPECT_EQ(page.getViewport().getHeight(), 600 - c.stripHeight) << c.width;
        snapshot(page, "timeline", "strip_" + std::to_string(c.width));
    }

    TimelineView page;
    mount(page, 600, 600);
    // The last argument changes the strip's title to virtual speakers; a null record, tried next,
    // hides the strip even though speaker names are passed.
    page.setSoloMuteTarget(&state, speakers, true);
    EXPECT_EQ(page.getSpeakerStrip().title(), "Virtual speakers:");
    page.setSoloMuteTarget(nullptr, speakers, false);
    EXPECT_FALSE(page.getSpeakerStrip().isVisible()) << "the plug-in shows no strip";
    EXPECT_EQ(page.getViewport().getY(), 0);
}

TEST_F(TimelineOfTheEarFile, ClicksOnPairsToggleOneBitAndTellTheEditor)
{
    int notifications = 0;
    page.onSoloMuteChanged = [&notifications] { ++notifications; };

    TimelineView::Content& content = page.getContent();
    // Clicked before any record is set: it must neither reach a record nor notify.
    clickAt(page, content, content.rowPairBounds(0).getCentre());
    EXPECT_EQ(notifications, 0) << "no record, no pairs";

    juce::StringArray speakers{"L", "R", "C", "LFE", "Ls", "Rs"};
    page.setSoloMuteTarget(&state, speakers, false);
    EXPECT_FALSE(page.getSpeakerStrip().clearButton.isEnabled());

    const int row = 0;
    const int track = content.rows[row].trackIndex;
    // In content coordinates, so the strip above the rows does not shift it; clickAt does the
    // conversion.
    const juce::Rectangle<float> pair = content.rowPairBounds(row);
    struct Click
    {
        const char* what;
        juce::Point<float> at;
        std::uint8_t flagsAfter;
        bool changes;
    };
    // The flags add up from click to click: mute on, mute off, solo on, then mute on beside it.
    // The area that reacts is a little larger than the pair: 0.5 px to the left and 2.5 px above
    // still hit, while 2 px to the left or 4 px above miss and must leave flags, counter and
    // notifications alone.
    const Click clicks[] = {
        {"left half: mute", {pair.getX() + 2.0f, pair.getCentreY()}, SoloMuteState::muteBit, true},
        {"left half again: unmuted", {pair.getX() + 2.0f, pair.getCentreY()}, 0, true},
        {"right half: solo", {pair.getRight() - 2.0f, pair.getCentreY()}, SoloMuteState::soloBit, true},
        {"1 px left of the pair still counts",
         {pair.getX() - 0.5f, pair.getY() - 2.5f},
         SoloMuteState::soloBit | SoloMuteState::muteBit,
         true},
        {"2 px left of the pair",
         {pair.getX() - 2.0f, pair.getCentreY()},
         SoloMuteState::soloBit | SoloMuteState::muteBit,
         false},
        {"4 px above the pair",
         {pair.getCentreX(), pair.getY() - 4.0f},
         SoloMuteState::soloBit | SoloMuteState::muteBit,
         false},
        {"the name of the row", {40.0f, pair.getCentreY()}, SoloMuteState::soloBit | SoloMuteState::muteBit, false},
    };
    for (const Click& c : clicks)
    {
        const int counterBefore = counterOf(state);
        const int notificationsBefore = notifications;
        clickAt(page, content, c.at);
        // The byte is found by the row's track index, not by the row number.
        EXPECT_EQ(state.trackFlags[static_cast<size_t>(track)].load(), c.flagsAfter) << c.what;
        EXPECT_EQ(counterOf(state) - counterBefore, c.changes ? 1 : 0) << c.what;
        EXPECT_EQ(notifications - notificationsBefore, c.changes ? 1 : 0) << c.what;
    }
    EXPECT_TRUE(page.getSpeakerStrip().clearButton.isEnabled());

    // The strip: chip 4 (Ls), its mute then its solo.
    TimelineView::SpeakerStrip& strip = page.getSpeakerStrip();
    const juce::Rectangle<float> chip = strip.chipBounds(4);
    clickAt(page, strip, {chip.getX() + 40.0f, chip.getCentreY()});
    EXPECT_EQ(state.speakerFlags[4].load(), SoloMuteState::muteBit);
    clickAt(page, strip, {chip.getX() + 70.0f, chip.getCentreY()});
    EXPECT_EQ(state.speakerFlags[4].load(), SoloMuteState::muteBit | SoloMuteState::soloBit);
    const int counterBefore = counterOf(state);
    clickAt(page, strip, {chip.getX() + 10.0f, chip.getCentreY()});
    EXPECT_EQ(counterOf(state), counterBefore) << "the chip's name is no button";
    // Chip 4 carries both bits here and mute wins over solo. Chip 0 carries none and dims just
    // because chip 4 is soloed.
    EXPECT_EQ(strip.chipAlpha(4), 0.35f) << "muted";
    EXPECT_EQ(strip.chipAlpha(0), 0.35f) << "another speaker soloed";
    snapshot(page, "timeline", "ear_file_standalone_solo_mute");

    // The clear button puts every byte back to zero, once.
    const int notificationsBefore = notifications;
    const int counterBeforeClear = counterOf(state);
    clickAt(page, strip, strip.clearButton.getBounds().getCentre().toFloat());
    // The button's click may arrive through the message loop, so the test waits for the
    // notification before it reads the record.
    ASSERT_TRUE(pumpMessagesUntil([&] { return notifications > notificationsBefore; }));
    // Clearing counts as one change, although a track byte and a speaker byte were both set.
    EXPECT_EQ(counterOf(state), counterBeforeClear + 1);
    for (const auto& flag : state.trackFlags)
        EXPECT_EQ(flag.load(), 0);
    for (const auto& flag : state.speakerFlags)
        EXPECT_EQ(flag.load(), 0);
    EXPECT_FALSE(strip.clearButton.isEnabled());

    // Set elsewhere (the editor's own clear command, a new file): the button follows once told.
    state.setSpeaker(31, SoloMuteState::muteBit);
    // Speaker 31 has no chip on this strip of six, yet its bit must enable the clear button: the
    // button follows the whole record, not just the chips shown.
    state.markChanged();
    page.updateSoloMuteControls();
    EXPECT_TRUE(strip.clearButton.isEnabled());

    // Indices beyond the record change nothing but still tell the editor.
    const int before = notifications;
    // 256 and 32 are the first indices past the end of the track and speaker flags. The first
    // argument picks the list: false for tracks, true for speakers.
    page.toggleSoloMute(false, 256, SoloMuteState::muteBit);
    page.toggleSoloMute(true, 32, SoloMuteState::soloBit);
    EXPECT_EQ(notifications, before + 2);
    page.toggleSoloMute(false, -1, SoloMuteState::muteBit);
    EXPECT_EQ(notifications, before + 2) << "a negative index is no change at all";
}

TEST_F(TimelinePage, RowsDimByTheRenderersRule)
{
    SoloMuteState state;
    TimelineView page;
    mount(page, 800, 400);
    page.setSpatialAnalysis(objectsWithKeyframes({{0.0, 2.0}, {1.0, 3.0}, {0.5}}));
    page.setLanes({}, {0, 1}); // the third object has no track
    page.setSoloMuteTarget(&state, {"L", "R"}, false);
    const TimelineView::Content& content = page.getContent();

    struct Step
    {
        const char* what;
        std::uint8_t first, second;
        float alphas[3];
    };
    // A mute dims its row whether or not it is soloed, and a solo dims the other rows that have a
    // track and no solo of their own. The third row stays at 1.0 throughout, since without a track
    // no flag applies to it.
    const Step steps[] = {
        {"nothing set", 0, 0, {1.0f, 1.0f, 1.0f}},
        {"first soloed", SoloMuteState::soloBit, 0, {1.0f, 0.35f, 1.0f}},
        {"first soloed and muted", SoloMuteState::soloBit | SoloMuteState::muteBit, 0, {0.35f, 0.35f, 1.0f}},
        {"second muted", 0, SoloMuteState::muteBit, {1.0f, 0.35f, 1.0f}},
        {"both soloed", SoloMuteState::soloBit, SoloMuteState::soloBit, {1.0f, 1.0f, 1.0f}},
    };
    for (const Step& s : steps)
    {
        // The bytes are written first and the change is marked after them, so whoever reacts to
        // the counter finds the new flags.
        state.setTrack(0, s.first);
        state.setTrack(1, s.second);
        state.markChanged();
        page.updateSoloMuteControls();
        for (int row = 0; row < 3; ++row)
            EXPECT_FLOAT_EQ(content.rowAlpha(row), s.alphas[row]) << s.what << ", row " << row;
    }
    // Leaves the second row in a state that dims it to 0.35. The 1.0 expected after the record is
    // taken away therefore shows that the page has let go of it.
    state.setTrack(0, SoloMuteState::soloBit);
    state.setTrack(1, 0);
    snapshot(page, "timeline", "first_row_soloed");
    page.setSoloMuteTarget(nullptr, {}, false);
    EXPECT_FLOAT_EQ(content.rowAlpha(1), 1.0f) << "without a record every row is plain";
}

TEST_F(TimelineOfTheEarFile, ATrackSoloedOnThePageIsTheOnlyOneTheRendererLetsThrough)
{
    // No speakers are passed, so the track flags alone decide what is heard.
    page.setSoloMuteTarget(&state, {}, false);

    const OutputChoice output = support::outputChoiceLabelled("7.1.4");
    const int channels = file.analysis->channels;
    constexpr int frames = 256;
    const auto render = [&](const SoloMuteState* soloMute, int onlyTrack)
    {
        // A new renderer for each call keeps gains or history of one run out of the next, which
        // the exact comparison below needs.
        Renderer renderer;
        renderer.prepare(48000.0, frames, buildRoutingPlan(*file.analysis, file.spatial, output), output);
        renderer.setSoloMute(soloMute);
        std::vector<float> input(static_cast<size_t>(channels * frames), 0.0f);
        // The input is interleaved, sample t of frame f at f * channels + t. Each track holds its
        // own constant level, 0.25 for track 0 and 0.5 for track 1, so letting through the wrong
        // track changes the result. A negative onlyTrack feeds them all.
        for (int f = 0; f < frames; ++f)
            for (int t = 0; t < channels; ++t)
                if (onlyTrack < 0 || t == onlyTrack)
                    input[static_cast<size_t>(f * channels + t)] = 0.25f * static_cast<float>(t + 1);
        // The output has one buffer per channel, up to the renderer's maximum, so sound on a
        // channel outside the chosen layout would show up as well.
        std::vector<std::vector<float>> out(Renderer::maximumOutputs, std::vector<float>(frames, 0.0f));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back(channel.data());
        renderer.process(input.data(), channels, frames, 0.0, pointers.data(), Renderer::maximumOutputs);
        std::vector<float> last;
        // The input is constant, so one sample per channel is enough; the last of the 256 lies
        // furthest from anything that happens at the start of the block.
        for (const auto& channel : out)
            last.push_back(channel.back());
        return last;
    };

    const TimelineView::Content& content = page.getContent();
    ASSERT_GE(content.rows.size(), 1u);
    const int row = 0; // the first bed lane
    const int track = content.rows[row].trackIndex;
    // The pair is split at its centre, mute on the left and solo on the right, so 8 px to the
    // right lands on solo.
    clickAt(page, page.getContent(), content.rowPairBounds(row).getCentre() + juce::Point<float>(8.0f, 0.0f));
    ASSERT_EQ(state.trackFlags[static_cast<size_t>(track)].load(), SoloMuteState::soloBit);

    const std::vector<float> soloed = render(&state, -1);
    const std::vector<float> alone = render(nullptr, track);
    const std::vector<float> everything = render(nullptr, -1);
    // Compared exactly: soloing by flag must give the same floats as feeding silence on the other
    // tracks. The two checks after it rule out an empty success, where the solo changes nothing or
    // both results are silent.
    EXPECT_EQ(soloed, alone) << "every track but the soloed one is silenced";
    EXPECT_NE(soloed, everything);
    EXPECT_NE(alone, std::vector<float>(alone.size(), 0.0f)) << "the soloed track sounds";
}
} // namespace

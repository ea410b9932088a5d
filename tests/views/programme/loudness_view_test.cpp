// The Loudness page on real analyses: its states, the delivery profile and its limits, seeking in the graph,
// the live block and the painting rules, driven through the page's own controls and mouse handler.

#include "views/programme/loudness_view.h"

#include <cmath>
#include <limits>
#include <memory>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/binaural_calibration.h"
#include "support/fixtures.h"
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

class LoudnessPageTest : public PageTest
{
  protected:
    /** Another theme and language until the end of the scope, then the dark theme in English again. */
    struct ScopedLook
    {
        // Takes the language before the theme, the reverse of useLook.
        ScopedLook(LoudnessPageTest& fixture, int language, bool light) : test(fixture)
        {
            test.useLook(light, language);
        }
        // Runs on leaving the scope, also when a failed ASSERT returns early, so later tests do
        // not inherit French or the light theme.
        ~ScopedLook() { test.useLook(false, 0); }
        LoudnessPageTest& test;
    };
};

// Groups the tests of colours, level texts, bars, row layouts and curves under their own suite
// name, with ScopedLook still at hand. Most of them call static functions of the view with plain
// numbers and need no page.
class LoudnessPainting : public LoudnessPageTest
{
};

std::shared_ptr<const AudioAnalysis> analysisOf(const std::string& fixture)
{
    return support::pageRecords(fixture).analysis;
}

const std::string bedFile = "adm-wav/ear/test_bwf.wav";
const std::string objectsOnlyFile = "adm-wav/eps/jp_1_no_jump_position.wav";

/** The full-mix measurement of the render job on a file. */
std::shared_ptr<const MixRender> renderOf(const std::string& fixture)
{
    const support::PageRecords& records = support::pageRecords(fixture);
    const BinauralCalibration calibration =
        buildBinauralCalibration(records.path, *records.analysis, records.spatial, {}, -1.0f, nullptr);
    // The measurement is copied into an object of its own, because the calibration it belongs to
    // is gone when this function returns.
    return std::make_shared<const MixRender>(calibration.mixRender);
}

// Each unbroken run of a curve opens with one start element, so the count is the number of runs
// and a gap in the data raises it by one.
int countSubPaths(const juce::Path& path)
{
    int count = 0;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++count;
    return count;
}

// Records what the page reports to its owner. Clicks and seeks are kept in order with their
// arguments, so a test can check both how often a callback came and what it carried.
struct CallbackCounts
{
    int profileChanged = 0;
    int resetLive = 0;
    std::vector<bool> metering;
    std::vector<double> seeks;

    // The callbacks capture this object's address, so it has to stay where it is for as long as
    // the page may call them. Attaching late leaves earlier changes out of the counts.
    void attach(LoudnessView& page)
    {
        page.onProfileChanged = [this] { ++profileChanged; };
        page.onResetLive = [this] { ++resetLive; };
        page.onLiveMeteringChanged = [this](bool on) { metering.push_back(on); };
        page.onSeek = [this](double t) { seeks.push_back(t); };
    }
};

// Plausible readings around the initial limits: the integrated value sits exactly on the -18
// target and the true peak of -0.8 is above the -1 maximum. The 12 channels are those of 7.1.4 and
// stay the same whatever bus text is passed in.
LiveMeterSnapshot liveReadings(juce::String bus)
{
    LiveMeterSnapshot s;
    s.momentary = -16.4f;
    s.shortTerm = -19.2f;
    s.integrated = -18.0f;
    s.loudnessRange = 6.3f;
    s.truePeak = -0.8f;
    s.channelCount = 12;
    s.available = true;
    s.enabled = true;
    s.busDescription = std::move(bus);
    return s;
}

TEST_F(LoudnessPageTest, NewPageHoldsTheFirstBuiltInProfileWithTheInitialLimits)
{
    LoudnessView page;
    mount(page, 1100, 700);
    EXPECT_EQ(page.profile.name, "Immersive master - 7.1.4 monitoring");
    EXPECT_EQ(page.profile.monitoringLayout, "7.1.4");
    EXPECT_FLOAT_EQ(page.profile.maxIntegratedLufs, -18.0f);
    EXPECT_FLOAT_EQ(page.profile.maxTruePeakDbtp, -1.0f);
    EXPECT_DOUBLE_EQ(page.getTargetSlider().getValue(), -18.0);
    EXPECT_DOUBLE_EQ(page.getMaxSlider().getValue(), -1.0);
    // Ids in the profile box start at 1, so id 1 stands for profile index 0.
    EXPECT_EQ(page.getProfileBox().getSelectedId(), 1);
    EXPECT_EQ(page.getProfileBox().getNumItems(), 2);
    EXPECT_FALSE(page.getLiveMeteringToggle().isVisible()) << "hidden until the first snapshot";
    EXPECT_TRUE(page.getLiveMeteringToggle().getToggleState());
    // A negative time means that there is no playhead.
    EXPECT_DOUBLE_EQ(page.getPlayheadTime(), -1.0);
    snapshot(page, "loudness", "new_page");
}

TEST_F(LoudnessPageTest, ApplyProfileKeepsTheUsersLimitsAndIgnoresIndicesOutsideTheList)
{
    LoudnessView page;
    mount(page, 1100, 700);
    CallbackCounts calls;
    calls.attach(page);

    // With two profiles, 2 is the first index past the end, and -1 is what a JUCE combo box gives
    // as its index when nothing is selected.
    for (const int outside : {2, -1})
    {
        page.applyProfile(outside);
        EXPECT_EQ(calls.profileChanged, 0) << outside;
        EXPECT_EQ(page.profile.name, "Immersive master - 7.1.4 monitoring") << outside;
    }

    // The synchronous notification runs the listeners before setValue returns, so the count can be
    // read on the next line without running the message loop.
    page.getTargetSlider().setValue(-23.0, juce::sendNotificationSync);
    EXPECT_EQ(calls.profileChanged, 1) << "a slider move tells the editor";
    EXPECT_FLOAT_EQ(page.profile.maxIntegratedLufs, -23.0f);

    page.getProfileBox().setSelectedId(2, juce::sendNotificationSync);
    // Switching the profile also sets the sliders again. A total of 2 shows that this update does
    // not come back as further profile changes.
    EXPECT_EQ(calls.profileChanged, 2) << "one callback for the switch";
    EXPECT_EQ(page.profile.name, "Immersive master - 9.1.4 monitoring");
    EXPECT_EQ(page.profile.monitoringLayout, "9.1.4");
    EXPECT_FLOAT_EQ(page.profile.maxIntegratedLufs, -23.0f) << "the user's target survives";
    EXPECT_FLOAT_EQ(page.profile.maxTruePeakDbtp, -1.0f);
    EXPECT_DOUBLE_EQ(page.getTargetSlider().getValue(), -23.0);
    EXPECT_EQ(page.profile.maxObjectTracks, 118);

    page.getMaxSlider().setValue(-2.05, juce::sendNotificationSync);
    // -2.05 lies halfway between two steps of the slider and is rounded up to -2.0.
    EXPECT_NEAR(page.profile.maxTruePeakDbtp, -2.0f, 1e-4f) << "slider values lie on their 0.1 grid";
    page.getTargetSlider().setValue(-40.0, juce::sendNotificationSync);
    // -40 is below the slider's range and stops at its lower end, -30.
    EXPECT_FLOAT_EQ(page.profile.maxIntegratedLufs, -30.0f) << "and within their range";
}

TEST_F(LoudnessPageTest, LanguageSwitchRenamesTheProfileWithoutACallback)
{
    LoudnessView page;
    mount(page, 1100, 700);
    page.getProfileBox().setSelectedId(2, juce::sendNotificationSync);
    // Attached after the selection above, so that its callback is not counted and any count below
    // comes from the language switch.
    CallbackCounts calls;
    calls.attach(page);

    ScopedLook french(*this, 1, false);
    page.updateTexts();
    EXPECT_EQ(calls.profileChanged, 0);
    EXPECT_EQ(page.getProfileBox().getSelectedId(), 2) << "the selected entry stays";
    // Items are read by index from 0, while the selection above is an id from 1: this is the entry
    // that is not selected.
    EXPECT_EQ(page.getProfileBox().getItemText(0), juce::String::fromUTF8("Master immersif - écoute 7.1.4"));
    // The literal is split after the accented letter because the c that follows is a hexadecimal
    // digit and would otherwise be read as part of the escape.
    EXPECT_EQ(page.profile.name, "Master immersif - \xc3\xa9"
                                 "coute 9.1.4");
    EXPECT_EQ(page.getProfileLabel().getText(), "Profil");
    EXPECT_EQ(page.getResetLiveButton().getButtonText(), juce::String::fromUTF8("Remettre à zéro"));
}

TEST_F(LoudnessPageTest, AProfileAppliedByTheEditorKeepsItsNameThroughALanguageSwitch)
{
    // Applied without the list (as the editor may), the profile is still the one the list shows, so a new
    // language renames it after its own layout rather than after the list's first entry.
    LoudnessView page;
    mount(page, 1100, 700);
    page.applyProfile(1);
    EXPECT_EQ(page.getProfileBox().getSelectedId(), 2);
    ScopedLook french(*this, 1, false);
    page.updateTexts();
    EXPECT_EQ(page.profile.name, builtInDeliveryProfiles(1)[1].name);
    EXPECT_EQ(page.profile.monitoringLayout, "9.1.4");
}

TEST_F(LoudnessPageTest, ClicksInThePlotSeekWithinTheDuration)
{
    QUILLON_REQUIRE_FIXTURE(support::fixturePath(bedFile));
    const auto analysis = analysisOf(bedFile);
    ASSERT_TRUE(analysis->ok) << analysis->error;
    LoudnessView page;
    mount(page, 1100, 700);
    CallbackCounts calls;
    calls.attach(page);

    // The plot is the part of the graph block that maps to time. The clicks below are aimed at its
    // edges, which are given in the page's coordinates.
    const juce::Rectangle<float> plot = LoudnessView::plotArea(page.getGraphArea());
    // Keeps the near-edge click within its tolerance: 0.01 px of more than 100 px is less than
    // 1e-4 of the duration.
    ASSERT_GT(plot.getWidth(), 100.0f);
    PointerDriver(page).click(plot.getCentre());
    EXPECT_TRUE(calls.seeks.empty()) << "no analysis, no seeking";

    page.setAnalysis(analysis);
    const double duration = analysis->durationSeconds;
    struct Click
    {
        const char* what;
        juce::Point<float> at;
        bool seeks;
        double time;
    };
    // The plot is half open: its left and top edges belong to it, its right and bottom edges do
    // not. Time grows linearly from 0 at the left edge to the duration at the right one.
    const Click clicks[] = {
        {"left edge", {plot.getX(), plot.getCentreY()}, true, 0.0},
        {"middle", {plot.getCentreX(), plot.getCentreY()}, true, duration / 2.0},
        {"just inside the right edge", {plot.getRight() - 0.01f, plot.getY()}, true, duration},
        {"right edge", {plot.getRight(), plot.getCentreY()}, false, 0.0},
        {"bottom edge", {plot.getCentreX(), plot.getBottom()}, false, 0.0},
        {"left of the plot", {plot.getX() - 1.0f, plot.getCentreY()}, false, 0.0},
        {"in the file block", page.getFileArea().getCentre(), false, 0.0},
    };
    for (const Click& c : clicks)
    {
        // Emptied for each click, so that a seek from the one before cannot stand in for a missing
        // one.
        calls.seeks.clear();
        PointerDriver(page).click(c.at);
        // Stops the test before calls.seeks[0] is read from an empty list.
        ASSERT_EQ(calls.seeks.size(), c.seeks ? 1u : 0u) << c.what;
        if (c.seeks)
        {
            EXPECT_NEAR(calls.seeks[0], c.time, duration * 1e-4) << c.what;
            EXPECT_LE(calls.seeks[0], duration) << c.what;
            EXPECT_GE(calls.seeks[0], 0.0) << c.what;
        }
    }

    auto failed = std::make_shared<AudioAnalysis>();
    failed->error = "cannot open file";
    // Replaces the good analysis that made the clicks above seek, so the check shows that the
    // earlier duration is no longer used.
    page.setAnalysis(failed);
    calls.seeks.clear();
    PointerDriver(page).click(plot.getCentre());
    EXPECT_TRUE(calls.seeks.empty()) << "a failed analysis does not seek";
}

// Takes one page through the states in the order a user could meet them: failed analysis, bed
// without its render, bed with its render, objects only, and cleared. Reusing the page would
// reveal figures left over from the state before.
TEST_F(LoudnessPageTest, RealFilesInEveryStateOfTheFileData)
{
    QUILLON_REQUIRE_FIXTURE(support::fixturePath(bedFile));
    QUILLON_REQUIRE_FIXTURE(support::fixturePath(objectsOnlyFile));
    LoudnessView page;
    mount(page, 1180, 720);
    page.setLive(liveReadings("7.1.4 (playback output)"));

    // A file that cannot be read: its error, untranslated, in both languages.
    const auto unreadable =
        std::make_shared<const AudioAnalysis>(analyseAudioWithTracks("/nonexistent/quillon/missing.wav", {}, 0, {}));
    ASSERT_FALSE(unreadable->ok);
    EXPECT_EQ(unreadable->error, "cannot open file");
    page.setAnalysis(unreadable);
    snapshot(page, "loudness", "analysis_failed");
    {
        ScopedLook french(*this, 1, false);
        // The look changes behind the page's back, so it has to be told to draw again. The closing
        // brace then restores the dark English look for the next picture.
        page.repaint();
        expectLegibleTexts(page, "loudness", "analysis_failed_french");
    }

    // The bed of the EAR file, its render still measuring.
    const auto bed = analysisOf(bedFile);
    ASSERT_TRUE(bed->ok) << bed->error;
    ASSERT_TRUE(bed->hasBed);
    page.setAnalysis(bed);
    page.setPlayheadTime(bed->durationSeconds * 0.5);
    // The analysis comes first and the render later, so the page has to be drawable with a null
    // render.
    EXPECT_EQ(page.getRender(), nullptr);
    snapshot(page, "loudness", "bed_render_pending");

    // The render job's measurement arrives.
    const auto render = renderOf(bedFile);
    ASSERT_TRUE(render->ok);
    EXPECT_EQ(render->layout, "7.1.4");
    page.setRender(render);
    EXPECT_EQ(page.getRender(), render);
    snapshot(page, "loudness", "bed_rendered");
    {
        ScopedLook frenchLight(*this, 1, true);
        page.repaint();
        expectLegibleTexts(page, "loudness", "bed_rendered_french_light");
    }
    // Even the same analysis set again drops the render. A measurement therefore cannot be shown
    // beside a file it does not belong to, and the render has to be set after the analysis.
    page.setAnalysis(bed);
    EXPECT_EQ(page.getRender(), nullptr) << "a new analysis drops the render";
    EXPECT_DOUBLE_EQ(page.getPlayheadTime(), bed->durationSeconds * 0.5) << "the playhead stays";

    // Objects only: no bed figures and no bed curve.
    const auto objects = analysisOf(objectsOnlyFile);
    ASSERT_TRUE(objects->ok) << objects->error;
    EXPECT_FALSE(objects->hasBed);
    page.setAnalysis(objects);
    // With no bed, the bed member has no valid level at any point of the series, so not a single
    // run is started.
    EXPECT_TRUE(page.buildLoudnessPath(objects->loudnessSeries, &LoudnessPoint::bedShortTermLufs).isEmpty());
    snapshot(page, "loudness", "objects_only");

    // Clearing goes further than a new analysis: the playhead, which survived setAnalysis above,
    // is reset as well.
    page.clear();
    EXPECT_EQ(page.getAnalysis(), nullptr);
    EXPECT_DOUBLE_EQ(page.getPlayheadTime(), -1.0);
}

TEST_F(LoudnessPageTest, StatusTextStandsInForTheLoadPromptUntilAnAnalysisArrives)
{
    LoudnessView page;
    mount(page, 1100, 700);
    page.setStatusText("MP4 file: playback only");
    EXPECT_EQ(page.getStatusText(), "MP4 file: playback only");
    snapshot(page, "loudness", "status_text");
    // The call itself clears the text, even with a null analysis, so a status has to be set after
    // setAnalysis and not before.
    page.setAnalysis(nullptr);
    EXPECT_TRUE(page.getStatusText().isEmpty()) << "cleared by setAnalysis";
    page.setStatusText("again");
    page.clear();
    EXPECT_TRUE(page.getStatusText().isEmpty()) << "cleared by clear";
}

TEST_F(LoudnessPageTest, LiveBlockFollowsTheSnapshots)
{
    LoudnessView page;
    mount(page, 1100, 700);
    CallbackCounts calls;
    calls.attach(page);
    // Taken before the first setLive, while the live block has no readings to show.
    snapshot(page, "loudness", "live_plugin_tip");
    {
        ScopedLook french(*this, 1, false);
        page.repaint();
        expectLegibleTexts(page, "loudness", "live_plugin_tip_french");
    }

    // Both bounds are copied now because the first snapshot shows the toggle and lays the row out
    // again.
    const juce::Rectangle<int> resetBefore = page.getResetLiveButton().getBounds();
    const juce::Rectangle<int> sliderBefore = page.getMaxSlider().getBounds();
    page.setLive(liveReadings("Stereo (playback output)"));
    const juce::ToggleButton& toggle = page.getLiveMeteringToggle();
    ASSERT_TRUE(toggle.isVisible());
    EXPECT_EQ(toggle.getWidth(), 140);
    // The toggle's 140 px and this 8 px gap make up the 148 px that the controls row gives up for
    // the live switch.
    EXPECT_EQ(toggle.getRight() + 8, page.getResetLiveButton().getX()) << "left of Reset live";
    EXPECT_EQ(page.getResetLiveButton().getBounds(), resetBefore);
    EXPECT_LT(page.getMaxSlider().getRight(), sliderBefore.getRight()) << "the row is laid out again";
    snapshot(page, "loudness", "live_on");

    LiveMeterSnapshot off = liveReadings("7.1.4 bus");
    off.enabled = false;
    page.setLive(off);
    // The toggle follows the enabled flag of the snapshot, so the owner's state wins over what the
    // toggle showed before.
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(page.getLive().busDescription, "7.1.4 bus");
    snapshot(page, "loudness", "live_off");

    // The snapshot left the toggle off, so one click turns it on and the callback has to carry
    // true.
    PointerDriver(page).click(toggle.getBounds().getCentre().toFloat());
    // The wait lets the callback come through the message loop, and the ASSERT keeps metering[0]
    // from being read when none arrives.
    ASSERT_TRUE(pumpMessagesUntil([&] { return !calls.metering.empty(); }));
    EXPECT_TRUE(calls.metering[0]) << "the toggle's new state";
    PointerDriver(page).click(page.getResetLiveButton().getBounds().getCentre().toFloat());
    EXPECT_TRUE(pumpMessagesUntil([&] { return calls.resetLive == 1; }));

    LiveMeterSnapshot nan = liveReadings("x");
    nan.momentary = std::numeric_limits<float>::quiet_NaN();
    page.setLive(nan);
    // The reading is stored as it came, so it is the drawing code that has to cope with NaN; the
    // snapshot below makes it do so.
    EXPECT_TRUE(std::isnan(page.getLive().momentary));
    page.repaint();
    snapshot(page, "loudness", "live_nan_reading");
}

// One page is resized through all the widths, so the sliders have to change from bars to
// horizontal sliders and back, and not just start out right.
TEST_F(LoudnessPageTest, ControlsRowSwitchesTheSlidersBetweenBarsAndHorizontalSliders)
{
    LoudnessView page;
    struct Width
    {
        int width;
        juce::Slider::SliderStyle style;
        int textBox;
        bool secondRow;
    };
    // One row: what remains after 20 margin, 104 reset, 148 live switch, 52 label, the box and its 14 gap, and
    // the captions is at least 160 px, in bars below 380. Narrower, the limits take a row of their own, where
    // they have room for horizontal sliders.
    const Width widths[] = {
        {900, juce::Slider::LinearBar, 200, false},
        {1400, juce::Slider::LinearHorizontal, 90, false},
        {960, juce::Slider::LinearBar, 200, false},
        {700, juce::Slider::LinearHorizontal, 90, true},
        {560, juce::Slider::LinearHorizontal, 90, true},
    };
    for (const Width& w : widths)
    {
        // Mounting the same page again gives it the new width and so a new layout.
        mount(page, w.width, 640);
        for (juce::Slider* slider : {&page.getTargetSlider(), &page.getMaxSlider()})
        {
            EXPECT_EQ(slider->getSliderStyle(), w.style) << w.width;
            EXPECT_EQ(slider->getTextBoxWidth(), w.textBox) << w.width;
            // A slider that starts at or below the bottom of the profile box stands in a second
            // row.
            EXPECT_EQ(slider->getY() >= page.getProfileBox().getBottom(), w.secondRow) << w.width;
            EXPECT_LE(slider->getRight(), page.getWidth() - 10) << w.width;
        }
        snapshot(page, "loudness", "controls_" + std::to_string(w.width));
    }

    LoudnessView wideFromTheStart;
    mount(wideFromTheStart, 1400, 640);
    EXPECT_EQ(wideFromTheStart.getTargetSlider().getSliderStyle(), juce::Slider::LinearHorizontal);
    // Compare the 90 px at the same width above: that page had shown bars first and got its text
    // box on the way back. Here the style never changes, so the box is left alone.
    EXPECT_EQ(wideFromTheStart.getTargetSlider().getTextBoxWidth(), 80) << "keeps the text box it was built with";
}

TEST_F(LoudnessPageTest, BlocksShareThePage)
{
    LoudnessView page;
    mount(page, 1200, 800);
    // W = 1180, controls 26 high, gap 12: blocks from y 48, 742 high; the live block 0.32 W wide.
    const auto expectNear = [](juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
    {
        EXPECT_NEAR(actual.getX(), expected.getX(), 1e-3f) << what;
        EXPECT_NEAR(actual.getY(), expected.getY(), 1e-3f) << what;
        EXPECT_NEAR(actual.getWidth(), expected.getWidth(), 1e-3f) << what;
        EXPECT_NEAR(actual.getHeight(), expected.getHeight(), 1e-3f) << what;
    };
    // The live block is 0.32 * 1180 = 377.6 wide and ends at 1190, so it starts at 812.4. The
    // blocks are 14 apart: the file block is 812.4 - 14 - 10 = 788.4 wide, and the graph starts at
    // 48 + 230 + 14 = 292 and ends at 790.
    expectNear(page.getLiveArea(), {812.4f, 48.0f, 377.6f, 742.0f}, "live");
    expectNear(page.getFileArea(), {10.0f, 48.0f, 788.4f, 230.0f}, "file");
    expectNear(page.getGraphArea(), {10.0f, 292.0f, 788.4f, 498.0f}, "graph");

    // The margins use up a 10 by 10 page completely. The areas have to come out empty rather than
    // with negative sizes.
    mount(page, 10, 10);
    EXPECT_TRUE(page.getLiveArea().isEmpty());
    EXPECT_TRUE(page.getGraphArea().isEmpty());
}

TEST_F(LoudnessPainting, LevelsAgainstTheirLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float value, limit;
        bool pink;
        const char* text;
        const char* unit;
    };
    // A level that reaches its limit is already pink. Values of -999 and below, NaN and infinity
    // count as missing: they show as dashes and stay in the text colour even above the limit, as
    // -999 against -1000 does, while -998.9 is a real level. 3.25 is an exact tie and is rounded
    // to the even digit, 3.2.
    const Case cases[] = {
        {-18.0f, -18.0f, true, "-18.0 LUFS", "LUFS"},     {-18.1f, -18.0f, false, "-18.1 LUFS", "LUFS"},
        {-1.0f, -1.0f, true, "-1.0 dBTP", "dBTP"},        {-23.0f, -18.0f, false, "-23.0 LUFS", "LUFS"},
        {-1000.0f, -30.0f, false, "-- LUFS", "LUFS"},     {-999.0f, -1000.0f, false, "-- LUFS", "LUFS"},
        {nan, -18.0f, false, "-- LUFS", "LUFS"},          {inf, -18.0f, false, "-- dBTP", "dBTP"},
        {-998.9f, -1000.0f, true, "-998.9 LUFS", "LUFS"}, {3.25f, 0.0f, true, "3.2 dBTP", "dBTP"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LoudnessView::colourAgainstLimit(c.value, c.limit), c.pink ? ThemeColours::pink : ThemeColours::text)
            << c.value << " against " << c.limit;
        EXPECT_EQ(LoudnessView::formatLevel(c.value, c.unit), c.text) << c.value;
    }
    ScopedLook french(*this, 1, false);
    EXPECT_EQ(LoudnessView::formatLevel(-23.5f, "LUFS"), "-23.5 LUFS") << "a decimal point in French too";
}

// The bar is 600 px for 60 dB, so 10 px per dB: -5 fills (60 - 5) * 10 = 550. Values outside the
// scale stop at an empty or a full bar.
TEST_F(LoudnessPainting, LevelBarsSpanMinusSixtyToZero)
{
    const juce::Rectangle<float> bar(20.0f, 5.0f, 600.0f, 12.0f);
    struct Case
    {
        float value;
        float fillWidth;
    };
    const Case cases[] = {{-5.0f, 550.0f}, {-70.0f, 0.0f}, {-60.0f, 0.0f},
                          {0.0f, 600.0f},  {6.0f, 600.0f}, {-30.0f, 300.0f}};
    for (const Case& c : cases)
    {
        const juce::Rectangle<float> fill = LoudnessView::levelBarFill(bar, c.value);
        EXPECT_FLOAT_EQ(fill.getWidth(), c.fillWidth) << c.value;
        // The left edge stays put even when nothing is filled.
        EXPECT_FLOAT_EQ(fill.getX(), bar.getX()) << c.value;
    }
    EXPECT_TRUE(LoudnessView::levelBarFill(bar, -1000.0f).isEmpty()) << "a missing value fills nothing";
    EXPECT_TRUE(LoudnessView::levelBarFill(bar, std::numeric_limits<float>::quiet_NaN()).isEmpty());
    // 30 dB above the bottom of the scale is 300 px, plus the bar's own x of 20.
    EXPECT_FLOAT_EQ(LoudnessView::levelBarX(bar, -30.0f), 320.0f) << "a -30 target marks half the bar";
}

TEST_F(LoudnessPainting, LayoutSwitchesOfColumnsAndLiveRows)
{
    // A column's stat area is its height less 20 of margins, 20 of header and a 6 px gap; its inner width is
    // its width less 28.
    struct ColumnCase
    {
        float width, height;
        LoudnessView::ColumnRows rows;
    };
    // The height decides first: 156 - 20 - 20 - 6 = 110 is just enough for tall rows at either
    // width, and 155.5 is not. Among compact columns the inner width decides: 288 - 28 = 260 has
    // room for the pair, 287.5 does not.
    const ColumnCase columns[] = {
        {400.0f, 156.0f, LoudnessView::ColumnRows::tall},
        {200.0f, 156.0f, LoudnessView::ColumnRows::tall},
        {400.0f, 155.5f, LoudnessView::ColumnRows::compactWithPair},
        {288.0f, 120.0f, LoudnessView::ColumnRows::compactWithPair},
        {287.5f, 120.0f, LoudnessView::ColumnRows::compactWithMaxRow},
        {60.0f, 30.0f, LoudnessView::ColumnRows::compactWithMaxRow},
    };
    for (const ColumnCase& c : columns)
        EXPECT_EQ(LoudnessView::columnRowsFor({0.0f, 0.0f, c.width, c.height}), c.rows) << c.width << " x " << c.height;

    // The live block keeps 68 px of margins, 16 of bus line, 30 of note and a 4 px gap above its bars.
    struct LiveCase
    {
        float height;
        bool tall;
    };
    // 318 - 68 - 16 - 30 - 4 = 200 px for the bars is the least that gives tall rows.
    for (const LiveCase& c : {LiveCase{318.0f, true}, LiveCase{317.5f, false}, LiveCase{40.0f, false}})
        EXPECT_EQ(LoudnessView::liveRowsAreTall({0.0f, 0.0f, 300.0f, c.height}), c.tall) << c.height;

    // Through the page's own layout: a tall window gives tall rows everywhere, a short one compact rows.
    struct PageCase
    {
        int width, height;
        bool liveTall;
        LoudnessView::ColumnRows rows;
        const char* name;
    };
    // With one row of controls the blocks start at y 48 and end 10 above the bottom, so the live
    // block is 58 px shorter than the page: 842, 302 and 312 px, of which just the first reaches
    // 318.
    const PageCase pages[] = {
        {1400, 900, true, LoudnessView::ColumnRows::tall, "wide"},
        {900, 360, false, LoudnessView::ColumnRows::compactWithMaxRow, "narrow_and_short"},
        {1400, 370, false, LoudnessView::ColumnRows::compactWithPair, "wide_and_short"},
    };
    const auto bed = analysisOf(bedFile);
    for (const PageCase& p : pages)
    {
        LoudnessView page;
        mount(page, p.width, p.height);
        EXPECT_EQ(LoudnessView::liveRowsAreTall(page.getLiveArea()), p.liveTall) << p.name;
        // Both columns of the file block are checked, as their rows should line up side by side.
        const auto columnsOfPage = LoudnessView::fileColumns(page.getFileArea());
        EXPECT_EQ(LoudnessView::columnRowsFor(columnsOfPage.first), p.rows) << p.name;
        EXPECT_EQ(LoudnessView::columnRowsFor(columnsOfPage.second), p.rows) << p.name;
        // The layout checks above depend on the window size alone and hold without the file. Its
        // data just fills the picture.
        if (bed->ok)
        {
            page.setAnalysis(bed);
            page.setRender(renderOf(bedFile));
        }
        page.setLive(liveReadings("7.1.4 (playback output)"));
        snapshot(page, "loudness", std::string("layout_") + p.name);
    }
}

TEST_F(LoudnessPainting, CurvesBreakAtMissingAndNonFiniteValues)
{
    LoudnessView page;
    mount(page, 1100, 700);
    auto analysis = std::make_shared<AudioAnalysis>();
    analysis->ok = true;
    analysis->hasBed = true;
    analysis->durationSeconds = 1.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three runs remain: -20 and -21, then -22 and -23, then -24 by itself. The closing -999 is
    // missing too and opens no run.
    const float values[] = {-20.0f, -21.0f, -1000.0f, -22.0f, -23.0f, nan, -24.0f, -999.0f};
    for (size_t i = 0; i < std::size(values); ++i)
    {
        LoudnessPoint point;
        point.timeSeconds = 0.1 * static_cast<double>(i + 1);
        point.bedShortTermLufs = values[i];
        analysis->loudnessSeries.push_back(point);
    }
    // The series carries times but no total length, so the page needs the analysis, with its
    // duration, before it can place points across the plot.
    page.setAnalysis(analysis);
    const juce::Path bedCurve = page.buildLoudnessPath(analysis->loudnessSeries, &LoudnessPoint::bedShortTermLufs);
    EXPECT_EQ(countSubPaths(bedCurve), 3) << "gaps at -1000 and NaN";
    const juce::Rectangle<float> bounds = bedCurve.getBounds();
    // One NaN coordinate in the path would spread to its bounds, so finite bounds show that it was
    // left out.
    EXPECT_TRUE(std::isfinite(bounds.getX()) && std::isfinite(bounds.getWidth()));
    const juce::Rectangle<float> plot = LoudnessView::plotArea(page.getGraphArea());
    // The first point is at 0.1 s of a 1 s file, a tenth of the plot's width from its left edge.
    EXPECT_NEAR(bounds.getX(), plot.getX() + 0.1f * plot.getWidth(), 1e-3f);
    // The scale spans 50 dB up from -50, so -24 lies 26/50 of the height above the bottom. It is
    // the lowest level left, which also shows that a run of one point counts in the bounds.
    EXPECT_NEAR(bounds.getBottom(), plot.getBottom() - 26.0f / 50.0f * plot.getHeight(), 1e-3f) << "-24 LUFS";
    // The full-mix member was not filled in above, and its default counts as missing, so the same
    // series gives no curve.
    EXPECT_TRUE(page.buildLoudnessPath(analysis->loudnessSeries, &LoudnessPoint::fullMixShortTermLufs).isEmpty());
    // Twice the duration: the page has to draw itself with a playhead that lies beyond the right
    // edge of the plot.
    page.setPlayheadTime(2.0);
    snapshot(page, "loudness", "curve_with_gaps_playhead_past_the_end");
}
} // namespace

/*
 * Drives the mix analysis page without an editor: each test mounts a real view at a chosen size,
 * pushes in a report, a comparison state or level readouts, then reads back labels, visibility,
 * geometry, card lists and pixels. Data goes in through the view's setters, while clicks come out
 * only as callbacks, so a test that wants the page to change must push a new state itself. Reports
 * are either hand-made, read from a fixture file, or measured from a generated programme that is
 * built once and shared. Language and theme are switched with useLook, and a view already showing
 * needs updateTexts afterwards to pick them up.
 */
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/enum_index.h"
#include "qc/stereo_comparison_section.h"
#include "views/pages/mix_report_cards.h"

#include "mix_analysis_inspection.h"
#include "support/bed_and_objects_file.h"

namespace quillon
{
namespace
{
using Inspect = MixAnalysisInspection;
using testing::PointerDriver;

// Passed to each snapshot and text check, so all the images of this page are grouped under one
// name.
constexpr const char* page = "mix_analysis";

/** The panel state of each step of a comparison, as the editor builds it. */
StereoComparisonPanelState panelState(bool loaded, bool comparing, bool playback, bool levelMatched)
{
    // Fields not set here keep their defaults; tests that need an offset, a trim or a listening
    // side set them on the returned copy.
    StereoComparisonPanelState state;
    state.stereoLoaded = loaded;
    state.comparing = comparing;
    state.playbackAvailable = playback;
    state.levelMatched = levelMatched;
    // Comparing is tested first because both flags can be set: a new comparison can run while an
    // earlier stereo file is still loaded, and the running job's text must win.
    if (comparing)
        state.statusText = "Comparing with title_stereo.wav...";
    else if (loaded)
        state.statusText = "title_stereo.wav: offset +12.5 ms detected, level-matched on loudness (-1.0 dB on B).";
    // Only filled when playback exists, since the panel title names the immersive rendering only
    // in that case.
    if (playback)
        state.immersiveDescription = "binaural (spherical head)";
    return state;
}

/** A comparison with a stereo version 4 LU louder and 2 s shorter, aligned: what a real comparison job returns. */
StereoComparison louderShorterStereo()
{
    // The numbers must agree with each other: -16 against -20 LUFS gives the 4 LU gap, 0.5 s
    // against 2.5 s gives the 2 s difference, and the -4 in levelMatch is -20 minus -16. Change
    // one and the others must follow.
    StereoComparison c;
    c.ok = true;
    c.stereoName = "title_stereo.wav";
    c.stereoDurationSeconds = 0.5;
    c.immersiveDurationSeconds = 2.5;
    c.stereoFileRate = 44100.0;
    c.sampleRate = 48000.0;
    c.renderOutput = "7.1.4";
    c.stereoLoudness.integrated = -16.0f;
    c.stereoLoudness.loudnessRange = 3.0f;
    c.stereoLoudness.truePeak = -0.5f;
    c.renderLoudness.integrated = -20.0f;
    c.renderLoudness.loudnessRange = 9.0f;
    c.renderLoudness.truePeak = -3.0f;
    // Marks the alignment as found with high confidence, so the section is built for the aligned
    // case.
    c.alignment.found = true;
    c.alignment.confidence = 0.9f;
    c.levelMatch = {0.0f, -4.0f, 0.0f, 0.0f};
    return c;
}

/** A 7.1.4 bed with tones low on the front, mid on the sides and high above, and three objects placed around the
    room: a programme whose report fills every part of the Use of space chart. */
const MixAnalysisReport& generatedReport()
{
    // A function-local static runs the lambda on the first call only, so the costly write and
    // analysis happen once per test process. The result is const and shared: a test that wants to
    // add to it must take a copy.
    static const MixAnalysisReport report = []
    {
        using testing::GeneratedTone;
        const std::vector<GeneratedTone> bed = {{0.2, 110.0},   {0.2, 110.0},  {0.15, 220.0}, {0.3, 45.0},
                                                {0.1, 1000.0},  {0.1, 1000.0}, {0.05, 700.0}, {0.05, 700.0},
                                                {0.08, 6000.0}, {0.08, 6000.0}};
        const std::vector<testing::GeneratedObject> objects = {
            {"Violin", -0.6f, 0.9f, 0.3f, {0.2, 880.0}},
            {"Choir", 0.0f, -1.0f, 0.0f, {0.15, 330.0}},
            {"Bird", 0.3f, 0.2f, 1.0f, {0.1, 5000.0}},
        };
        // The file object lives until the lambda returns, after the report has been computed from
        // its path; the report is returned by value and does not depend on the lambda's locals.
        const auto file = testing::writeBedAndObjectsFile(bed, objects, 2.5);
        return testing::baseReportOfFile(file.utf8());
    }();
    return report;
}

// Returns a default, invalid report when the fixture is not on disk, which lets the caller skip
// its test instead of failing.
MixAnalysisReport earReport()
{
    // Existence is checked before the records are requested, so an absent file never reaches
    // pageRecords.
    const auto path = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    if (!std::filesystem::exists(path))
        return {};
    return testing::baseReportOf(testing::pageRecords("adm-wav/ear/test_bwf.wav"));
}

// GoogleTest constructs a new fixture for each test, so every test starts with a fresh view and no
// state, report or callback carries over from another.
class MixAnalysisViewTest : public testing::PageTest
{
  protected:
    // May be called again within a test to lay the same view out at another size; its report and
    // comparison state are not reset here.
    void show(int width, int height) { mount(view, width, height); }

    /** The top of the comparison panel, from the title label that starts 6 px inside it. */
    int panelHeight() { return view.getHeight() - 12 - (Inspect::comparisonTitleLabel(view).getY() - 6); }

    // Clicks through the page rather than on the control directly. The centre is converted to the
    // view's coordinates and the component found there must be the control itself, so a hidden,
    // covered or misplaced button fails the expectation. A disabled button still passes it, which
    // the load button test relies on.
    void clickOn(juce::Component& control)
    {
        const auto centre = view.getLocalPoint(&control, control.getLocalBounds().getCentre().toFloat());
        EXPECT_EQ(view.getComponentAt(centre), &control);
        PointerDriver(view).click(centre);
    }

    // Declared in the fixture so that it outlives the test body, including any callbacks there
    // that capture local variables.
    MixAnalysisView view;
};

// Pins the defaults before anything has been pushed in: the invitation text, the hidden controls,
// the short panel and the single empty-state card.
TEST_F(MixAnalysisViewTest, NewPageInvitesToLoadAStereoVersion)
{
    show(1000, 640);
    EXPECT_EQ(Inspect::titleLabel(view).getText(), "MIX ANALYSIS");
    EXPECT_TRUE(Inspect::legendLabel(view).getText().startsWith("MEASURED = exact data  |  ESTIMATED = computed"));
    EXPECT_EQ(Inspect::comparisonTitleLabel(view).getText(), "Immersive / stereo comparison");
    EXPECT_TRUE(Inspect::comparisonTextLabel(view).getText().startsWith("Load the stereo version of the same title"));
    EXPECT_EQ(Inspect::loadStereoButton(view).getButtonText(), "Load stereo version...");
    EXPECT_TRUE(Inspect::loadStereoButton(view).isEnabled());
    for (const auto& [name, control] : Inspect::hideablePanelControls(view))
        EXPECT_FALSE(control->isVisible()) << name;
    // 92 px is the panel without its playback controls; the next test expects 132 px once they
    // show.
    EXPECT_EQ(panelHeight(), 92);
    EXPECT_TRUE(view.getAbBoxArea().isEmpty());
    // Level matching starts on, so the first comparison is heard matched unless the user turns it
    // off.
    EXPECT_TRUE(view.getPanelState().levelMatched);
    EXPECT_FALSE(view.getReadouts().playing);
    EXPECT_FLOAT_EQ(view.getReadouts().stereoShortTerm, -1000.0f);

    // The report column: an empty-state card, the width of the viewport less its scroll bar and 6 px.
    const auto& viewport = Inspect::viewport(view);
    // The sum is 64 px, the space taken above the report column.
    EXPECT_EQ(viewport.getY(), 12 + 26 + 20 + 6);
    // The title label sits 6 px inside the panel and a 10 px gap separates panel and column. At
    // 640 px high the panel top is 640 - 12 - 92 = 536, so the viewport must end at 526.
    EXPECT_EQ(viewport.getBottom(), Inspect::comparisonTitleLabel(view).getY() - 6 - 10);
    EXPECT_EQ(Inspect::content(view).getWidth(), viewport.getWidth() - viewport.getScrollBarThickness() - 6);
    ASSERT_EQ(Inspect::content(view).getCards().size(), 1u);
    // The same 136 px is expected again after clearReport, which ties a cleared page to a new one.
    EXPECT_EQ(Inspect::content(view).getHeight(), 136);
    testing::snapshot(view, page, "new_page");
}

// Walks all sixteen combinations of the four flags, including ones a normal session may not reach,
// such as playback without a loaded file, so that no combination leaves a stray control on screen.
TEST_F(MixAnalysisViewTest, PanelControlsFollowTheComparisonFlags)
{
    show(1400, 700);
    // The three sets are disjoint and together name all twelve hideable controls. A control added
    // to the panel list but to none of the sets is expected to stay hidden in every combination.
    const std::set<std::string> loadedOnly = {"remove", "levelMatch"};
    const std::set<std::string> listening = {"listen", "offsetDown", "offset", "offsetUp", "offsetAuto"};
    const std::set<std::string> trimming = {"trimDown", "trim", "trimUp", "trimDefault", "trimEqual"};
    for (int flags = 0; flags < 16; ++flags)
    {
        // Each bit of the counter is one flag: 13 is 1 + 4 + 8, so loaded, playback and matched
        // are on and comparing is off, the one combination in which every control shows.
        const bool loaded = flags & 1, comparing = flags & 2, playback = flags & 4, matched = flags & 8;
        SCOPED_TRACE(::testing::Message() << "loaded " << loaded << " comparing " << comparing << " playback "
                                          << playback << " matched " << matched);
        StereoComparisonPanelState state = panelState(loaded, comparing, playback, matched);
        view.setComparisonState(state);
        // The conditions nest: b needs a, and c needs b. A running comparison therefore hides
        // everything, whatever the other flags say.
        const bool a = loaded && !comparing;
        const bool b = a && playback;
        const bool c = b && matched;
        for (const auto& [name, control] : Inspect::hideablePanelControls(view))
        {
            // Reads as a chain: the first set that holds the name decides which condition applies,
            // and only the last set falls through to the && with c.
            const bool expected = loadedOnly.count(name) ? a : listening.count(name) ? b : trimming.count(name) && c;
            EXPECT_EQ(control->isVisible(), expected) << name;
        }
        EXPECT_EQ(panelHeight(), b ? 132 : 92);
        // Only a running comparison disables the button; with nothing loaded it must stay usable,
        // as it is the way in.
        EXPECT_EQ(Inspect::loadStereoButton(view).isEnabled(), !comparing);
        EXPECT_EQ(Inspect::loadStereoButton(view).getButtonText(),
                  loaded ? "Other stereo file..." : "Load stereo version...");
        if (loaded || comparing)
        {
            EXPECT_EQ(Inspect::comparisonTextLabel(view).getText(), state.statusText);
        }
        else
        {
            EXPECT_TRUE(Inspect::comparisonTextLabel(view).getText().startsWith("Load the stereo version"));
        }
        // The title depends on playback alone, so the longer form is expected even with no stereo
        // file loaded.
        EXPECT_EQ(Inspect::comparisonTitleLabel(view).getText(),
                  playback ? juce::String::fromUTF8("Immersive / stereo comparison   \xc2\xb7   Immersive = binaural "
                                                    "(spherical head)   \xc2\xb7   Stereo = your file")
                           : juce::String("Immersive / stereo comparison"));
        // The page is 1400 px wide here, enough for the level boxes beside either row, so their
        // visibility depends on the flags and not on the width.
        EXPECT_EQ(view.getAbBoxArea().isEmpty(), !b);
    }

    // A status text of its own replaces the invitation even before a stereo version is loaded.
    StereoComparisonPanelState failed;
    failed.statusText = "Cannot read the stereo file.";
    view.setComparisonState(failed);
    EXPECT_EQ(Inspect::comparisonTextLabel(view).getText(), failed.statusText);
}

// The level boxes take what is left to the right of the longer control row: at least 240 px or
// they are not shown, and at most 520 px.
TEST_F(MixAnalysisViewTest, LevelBoxesNeedRoomAndFollowTheShorterRow)
{
    struct Case
    {
        const char* name;
        int width;
        bool levelMatched;
        bool shown;
        int rowEnd; // first free x of the longer row, from the rows' left edge
    };
    // Each width is followed by a 6 px gap, including the last one, so the sum is the first free
    // x: 660 + 24 = 684.
    const int row1 = 220 + 90 + 190 + 160 + 4 * 6;
    // The offset controls, a 24 px separation and the trim controls come to 738, which makes this
    // row the longer one. With level match off the trim controls vanish, it ends at 288, and the
    // 684 of the first row decides.
    const int row2 = 64 + 80 + 64 + 56 + 4 * 6 + 24 + 70 + 130 + 70 + 70 + 56 + 5 * 6;
    // With rows starting at x = 24 and an 18 px gap, a 1000 px page leaves 976 - (24 + 684 + 18) =
    // 250 px beside the first row but only 976 - (24 + 738 + 18) = 196 px beside the second. The
    // last two cases sit one pixel either side of the 240 px limit.
    const Case cases[] = {
        {"wide, both rows", 1400, true, true, row2},
        {"wide, level match off: the offset row is the shorter", 1400, false, true, row1},
        {"800 px, level match off: 250 px left", 1000, false, true, row1},
        {"too narrow for the boxes", 1000, true, false, row2},
        {"239 px left", 16 + 8 + row1 + 18 + 239 + 8 + 16, false, false, row1},
        {"240 px left", 16 + 8 + row1 + 18 + 240 + 8 + 16, false, true, row1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        show(c.width, 640);
        view.setComparisonState(panelState(true, false, true, c.levelMatched));
        const juce::Rectangle<int> area = view.getAbBoxArea();
        ASSERT_EQ(!area.isEmpty(), c.shown);
        // Hidden boxes have an empty area, so there is no geometry left to compare.
        if (!c.shown)
            continue;
        const int left = Inspect::loadStereoButton(view).getX();
        const int innerRight = c.width - 16 - 8;
        EXPECT_EQ(area.getX(), left + c.rowEnd + 18);
        // At 1400 px the second row leaves 1376 - 780 = 596 px, which is cut to 520; at 1000 px
        // the 250 px left are used whole.
        EXPECT_EQ(area.getWidth(), std::min(innerRight - area.getX(), 520));
        EXPECT_EQ(area.getY(), Inspect::loadStereoButton(view).getY());
        EXPECT_EQ(area.getBottom(), 640 - 12 - 6);
    }
}

// The page only reports a click; it does not apply it. Each button must call exactly its own
// callback and leave the displayed state as it was.
TEST_F(MixAnalysisViewTest, ButtonsCallTheirCallbacksAndNeverChangeThePage)
{
    show(1400, 640);
    // Loaded, playback and matched are all needed, because clickOn can only reach controls that
    // are visible.
    StereoComparisonPanelState state = panelState(true, false, true, true);
    state.listenToStereo = true;
    state.offsetMs = 12.5;
    state.immersiveLevelDb = 6.0f;
    state.defaultLevelDb = 5.0f;
    view.setComparisonState(state);

    // Unset callbacks: clicks do nothing.
    for (juce::TextButton* button : {&Inspect::loadStereoButton(view), &Inspect::listenButton(view),
                                     &Inspect::offsetUpButton(view), &Inspect::trimEqualButton(view)})
        clickOn(*button);

    std::vector<std::string> calls;
    view.onChooseStereoFile = [&calls] { calls.push_back("choose"); };
    view.onRemoveStereo = [&calls] { calls.push_back("remove"); };
    view.onOffsetAuto = [&calls] { calls.push_back("offset auto"); };
    view.onTrimDefault = [&calls] { calls.push_back("trim default"); };
    view.onTrimEqualLoudness = [&calls] { calls.push_back("trim equal"); };
    view.onListenStereoChanged = [&calls](bool on) { calls.push_back(on ? "listen stereo" : "listen immersive"); };
    view.onLevelMatchChanged = [&calls](bool on) { calls.push_back(on ? "match on" : "match off"); };
    view.onOffsetNudge = [&calls](double ms) { calls.push_back("offset " + juce::String(ms, 1).toStdString()); };
    view.onTrimNudge = [&calls](float db) { calls.push_back("trim " + juce::String(db, 1).toStdString()); };

    // Both toggles start on, so their first click sends the off value. The nudges send signed
    // steps, 10 ms for the offset and 0.5 dB for the trim, not the resulting totals.
    const std::pair<juce::TextButton*, const char*> clicks[] = {
        {&Inspect::loadStereoButton(view), "choose"},       {&Inspect::removeStereoButton(view), "remove"},
        {&Inspect::listenButton(view), "listen immersive"}, {&Inspect::levelMatchButton(view), "match off"},
        {&Inspect::offsetDownButton(view), "offset -10.0"}, {&Inspect::offsetUpButton(view), "offset 10.0"},
        {&Inspect::offsetAutoButton(view), "offset auto"},  {&Inspect::trimDownButton(view), "trim -0.5"},
        {&Inspect::trimUpButton(view), "trim 0.5"},         {&Inspect::trimDefaultButton(view), "trim default"},
        {&Inspect::trimEqualButton(view), "trim equal"},
    };
    for (const auto& [button, expected] : clicks)
    {
        // Cleared before each click, so comparing the whole vector proves one call and no others.
        calls.clear();
        const juce::String text = button->getButtonText();
        clickOn(*button);
        EXPECT_EQ(calls, std::vector<std::string>{expected});
        EXPECT_EQ(button->getButtonText(), text); // the page waits for the editor's new state
    }
    // Read after all eleven clicks, two of them on the toggles and four on nudges, to show that
    // none altered the stored state.
    EXPECT_TRUE(view.getPanelState().listenToStereo);
    EXPECT_TRUE(view.getPanelState().levelMatched);
    EXPECT_DOUBLE_EQ(view.getPanelState().offsetMs, 12.5);
    EXPECT_EQ(Inspect::offsetLabel(view).getText(), "+12.5 ms");

    // The toggles send the negation of the state shown.
    state.listenToStereo = false;
    // Both flags are now off, so the same two buttons must send the opposite values. Level match
    // off hides the trim controls but not these two.
    state.levelMatched = false;
    view.setComparisonState(state);
    calls.clear();
    clickOn(Inspect::listenButton(view));
    clickOn(Inspect::levelMatchButton(view));
    EXPECT_EQ(calls, (std::vector<std::string>{"listen stereo", "match on"}));

    // A disabled load button (a comparison running) sends nothing.
    view.setComparisonState(panelState(true, true, true, true));
    calls.clear();
    clickOn(Inspect::loadStereoButton(view));
    EXPECT_TRUE(calls.empty());
}

// Covers rounding and signs in both labels, and the trim's colour, with values just either side of
// what one decimal can show.
TEST_F(MixAnalysisViewTest, OffsetAndTrimTexts)
{
    show(1400, 640);
    struct Case
    {
        double offsetMs;
        float levelDb;
        const char* offsetText;
        const char* trimText;
        bool yellow;
    };
    // The offset always carries a sign, even for -0.0. The trim drops it only for an exact zero:
    // 0.04 still reads +0.0 yet stays in the plain colour, while 0.06 rounds to +0.1 and turns
    // yellow.
    const Case cases[] = {
        {0.0, 0.0f, "+0.0 ms", "Immersive 0.0 dB", false},      {12.5, 6.0f, "+12.5 ms", "Immersive +6.0 dB", true},
        {-30.0, 0.04f, "-30.0 ms", "Immersive +0.0 dB", false}, {-0.0, -0.0f, "+0.0 ms", "Immersive 0.0 dB", false},
        {0.04, -1.5f, "+0.0 ms", "Immersive -1.5 dB", true},    {6.0, 0.06f, "+6.0 ms", "Immersive +0.1 dB", true},
    };
    for (const Case& c : cases)
    {
        StereoComparisonPanelState state = panelState(true, false, true, true);
        state.offsetMs = c.offsetMs;
        state.immersiveLevelDb = c.levelDb;
        // Kept at 6 dB throughout. A trim equal to this default is still yellow, so the colour
        // marks a level away from 0 dB, not away from the default.
        state.defaultLevelDb = 6.0f;
        view.setComparisonState(state);
        EXPECT_EQ(Inspect::offsetLabel(view).getText(), c.offsetText);
        EXPECT_EQ(Inspect::trimLabel(view).getText(), c.trimText);
        EXPECT_EQ(Inspect::trimLabel(view).findColour(juce::Label::textColourId),
                  c.yellow ? ThemeColours::yellow : ThemeColours::text)
            << c.levelDb;
        // The tooltip gives the default level, not the current one, so it reads the same in every
        // case.
        EXPECT_TRUE(Inspect::trimDefaultButton(view).getTooltip().endsWith(": +6.0 dB"));
    }
    struct Db
    {
        float value;
        const char* text;
    };
    // The sign comes from the value before rounding, so 0.04 gives +0.0, while both zeros give 0.0
    // without a sign.
    for (const Db& d : {Db{6.0f, "+6.0 dB"}, Db{0.0f, "0.0 dB"}, Db{-0.0f, "0.0 dB"}, Db{-1.5f, "-1.5 dB"},
                        Db{0.04f, "+0.0 dB"}, Db{-12.0f, "-12.0 dB"}})
        EXPECT_EQ(formatSignedDb(d.value), d.text) << d.value;
}

TEST_F(MixAnalysisViewTest, ToggleColoursAndLanguageSwitch)
{
    show(1400, 640);
    StereoComparisonPanelState state = panelState(true, false, true, true);
    view.setComparisonState(state);
    EXPECT_EQ(Inspect::listenButton(view).getButtonText(), "Listening: IMMERSIVE");
    // The listening colours match the level bars: accent for the immersive side, violet for the
    // stereo side.
    EXPECT_EQ(Inspect::listenButton(view).findColour(juce::TextButton::textColourOffId), ThemeColours::accent);
    EXPECT_EQ(Inspect::levelMatchButton(view).findColour(juce::TextButton::textColourOffId), ThemeColours::green);
    state.listenToStereo = true;
    state.levelMatched = false;
    view.setComparisonState(state);
    EXPECT_EQ(Inspect::listenButton(view).getButtonText(), "Listening: STEREO");
    EXPECT_EQ(Inspect::listenButton(view).findColour(juce::TextButton::textColourOffId), ThemeColours::violet);
    EXPECT_EQ(Inspect::levelMatchButton(view).getButtonText(), "Level-matched: OFF");
    EXPECT_EQ(Inspect::levelMatchButton(view).findColour(juce::TextButton::textColourOffId), ThemeColours::pink);

    // A report with a note whose details the user opened.
    MixAnalysisReport report;
    report.valid = true;
    MixObservation note;
    note.key = "note";
    note.severity = ObservationSeverity::Note;
    note.title = {"A note", "Une remarque"};
    note.why = {"Because.", "Parce que."};
    report.observations.push_back(note);
    view.setReport(report);
    MixReportContent& content = Inspect::content(view);
    // The note's card is at index 6 in this report. If the layout gains or loses a card before it,
    // this index must change too.
    PointerDriver(content).click(content.getCards().at(6).bounds.getCentre());
    // Asserted so that the collapsed check at the end means something: it would pass trivially if
    // the click had missed the note.
    ASSERT_TRUE(content.isExpanded(expansionKey(note)));

    useLook(false, 1);
    // No new comparison state is pushed, so the French texts must come from the state the view
    // already holds, with stereo still selected and level match still off.
    view.updateTexts();
    EXPECT_EQ(Inspect::titleLabel(view).getText(), "ANALYSE DU MIX");
    EXPECT_TRUE(Inspect::legendLabel(view).getText().startsWith(juce::String::fromUTF8("MESURÉ = donnée exacte")));
    EXPECT_EQ(Inspect::listenButton(view).getButtonText(), juce::String::fromUTF8("Écoute : STÉRÉO"));
    EXPECT_EQ(Inspect::levelMatchButton(view).getButtonText(), "Niveau égal : NON");
    EXPECT_EQ(Inspect::loadStereoButton(view).getButtonText(), juce::String::fromUTF8("Autre fichier stéréo..."));
    EXPECT_EQ(Inspect::removeStereoButton(view).getButtonText(), "Retirer");
    EXPECT_TRUE(Inspect::listenButton(view).getTooltip().startsWith("Basculer entre le mix immersif"));
    EXPECT_TRUE(Inspect::offsetAutoButton(view).getTooltip().startsWith(juce::String::fromUTF8("Revenir au décalage")));
    EXPECT_TRUE(
        Inspect::comparisonTitleLabel(view).getText().startsWith(juce::String::fromUTF8("Comparaison immersif")));
    // The cards are laid out again, with the choices of before forgotten.
    EXPECT_FALSE(content.isExpanded(expansionKey(note)));
}

// Follows the order an analysis goes through: progress text with no report, then the report, then
// a later status, then clearing. The content height tells the empty card (136) from a valid report
// without findings (104).
TEST_F(MixAnalysisViewTest, ReportStatusAndClearing)
{
    show(1000, 640);
    MixReportContent& content = Inspect::content(view);
    view.setReportStatus("Audio analysis: 40 %");
    EXPECT_FALSE(view.hasReport());
    EXPECT_EQ(view.getStatusText(), "Audio analysis: 40 %");
    EXPECT_EQ(content.getCards().size(), 1u);

    MixAnalysisReport report;
    report.valid = true;
    view.setReport(report);
    EXPECT_TRUE(view.hasReport());
    // Setting a report also drops the progress text that preceded it.
    EXPECT_TRUE(view.getStatusText().isEmpty());
    EXPECT_EQ(content.getHeight(), 104);

    view.setReportStatus("Rendering..."); // keeps the report
    EXPECT_TRUE(view.hasReport());
    EXPECT_EQ(content.getHeight(), 104);

    view.clearReport();
    EXPECT_FALSE(view.hasReport());
    EXPECT_TRUE(view.getStatusText().isEmpty());
    EXPECT_EQ(content.getHeight(), 136);
}

/** Checks the card list of a real report: a heading per section with content, the tiles' counts and targets, the
    clickable findings. */
void expectListShowsReport(MixReportContent& content, const MixAnalysisReport& report)
{
    // One slot per severity, indexed through enumIndex; a fifth severity would need a larger array
    // and an entry in the list checked below.
    std::array<int, 4> counts{};
    std::size_t findings = 0;
    std::size_t withDetails = 0;
    for (const auto* list : {&report.observations, &report.comparisonObservations})
        for (const MixObservation& o : *list)
        {
            ++counts[enumIndex(o.severity)];
            ++findings;
            // The bool adds one per finding that has a why or a listen text, the only findings
            // expected to open on a click.
            withDetails += bilingualToString(o.why).isNotEmpty() || bilingualToString(o.listen).isNotEmpty();
        }
    std::size_t clickable = 0;
    for (const ReportCard& card : content.getCards())
        clickable += bool(card.onClick);
    std::size_t tilesWithCount = 0;
    for (int count : counts)
        tilesWithCount += count > 0;
    // For example, two notes with details and one info without give 2 clickable findings plus 2
    // tiles with a count, so 4 in all. Tiles showing zero must not react.
    EXPECT_EQ(clickable, withDetails + tilesWithCount);
    // A negative position means no card of that severity, so a tile has a scroll target exactly
    // when its count is above zero.
    for (const ObservationSeverity s : {ObservationSeverity::Info, ObservationSeverity::Note,
                                        ObservationSeverity::Important, ObservationSeverity::Check})
        EXPECT_EQ(content.firstCardYOf(s) >= 0.0f, counts[enumIndex(s)] > 0);
    EXPECT_GT(content.getCards().size(), 5 + findings);
    // The last card's bottom edge plus a 12 px margin, rounded to whole pixels, since card bounds
    // are floats and component heights are integers.
    EXPECT_EQ(content.getHeight(), int(std::lround(content.getCards().back().bounds.getBottom() + 12.0f)));
}

TEST_F(MixAnalysisViewTest, RealReportsInBothLanguages)
{
    const MixAnalysisReport ear = earReport();
    if (!ear.valid)
        GTEST_SKIP() << "the EAR test file is absent from the fixtures";
    // Requested after the skip, so a run without the fixture does not pay for generating the
    // programme here.
    const MixAnalysisReport& generated = generatedReport();
    ASSERT_TRUE(generated.valid);

    // The generated programme fills the whole chart: all four zones and the three band rows.
    std::vector<const MixMetric*> space;
    for (const MixMetric& m : generated.metrics)
        if (m.section == MixSection::UseOfSpace)
            space.push_back(&m);
    // Computed directly from the metrics, apart from the page, so its height can serve below as
    // the expected height of the chart card.
    const EnergyShareChart chart = energyShareChartOf(space);
    EXPECT_TRUE(chart.haveZones);
    EXPECT_EQ(chart.bandRows.size(), 3u);
    float shares = 0.0f;
    for (float share : chart.zoneShare)
        shares += share;
    // Zone shares are fractions of the whole energy, so they must add up to one, with a small
    // allowance for rounding.
    EXPECT_NEAR(shares, 1.0f, 0.01f);

    struct Case
    {
        const char* state;
        const MixAnalysisReport* report;
        int language;
    };
    const Case cases[] = {{"ear_test_file", &ear, 0},
                          {"ear_test_file_french", &ear, 1},
                          {"generated_714", &generated, 0},
                          {"generated_714_french", &generated, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        // Language, texts and size are set before the report, so its cards are built in the
        // language under test. The same view is reused, and setReport replaces the previous
        // report.
        useLook(false, c.language);
        view.updateTexts();
        show(1100, 760);
        view.setReport(*c.report);
        MixReportContent& content = Inspect::content(view);
        expectListShowsReport(content, *c.report);
        // The chart card and its table: no zone or band metric with values is left in a table.
        if (c.report == &generated)
        {
            // The chart card is recognised by its height alone, which must equal the computed one
            // exactly.
            bool chartFound = false;
            for (const ReportCard& card : content.getCards())
                chartFound = chartFound || card.bounds.getHeight() == chart.height;
            EXPECT_TRUE(chartFound);
        }
        testing::snapshot(view, page, c.state);
    }
}

TEST_F(MixAnalysisViewTest, SnapshotsOfNamedStates)
{
    // A copy, because the comparison section is added to it and the shared report must stay as the
    // other tests expect it.
    MixAnalysisReport report = generatedReport();
    ASSERT_TRUE(report.valid);
    addStereoComparisonSection(report, louderShorterStereo());
    ASSERT_TRUE(report.hasComparison);
    ASSERT_FALSE(report.comparisonObservations.empty());

    show(1280, 760);
    view.setReport(report);
    MixReportContent& content = Inspect::content(view);
    expectListShowsReport(content, report);

    view.setComparisonState(panelState(false, true, false, true));
    testing::snapshot(view, page, "comparing");

    // Loaded without playback: the comparison's results can be read, but there is nothing to
    // listen to, so no level boxes.
    view.setComparisonState(panelState(true, false, false, true));
    EXPECT_TRUE(view.getAbBoxArea().isEmpty());
    testing::snapshot(view, page, "plugin_stereo_loaded");

    StereoComparisonPanelState playing = panelState(true, false, true, true);
    playing.offsetMs = 12.5;
    playing.immersiveLevelDb = 6.0f;
    playing.defaultLevelDb = 6.0f;
    view.setComparisonState(playing);
    AbLevelReadouts readouts;
    readouts.playing = true;
    readouts.immersiveMomentary = -18.0f;
    readouts.immersiveShortTerm = -19.4f;
    readouts.stereoMomentary = -45.0f; // below the scale: an empty bar, its value still read
    readouts.stereoShortTerm = -1000.0f;
    view.setLevelReadouts(readouts);
    EXPECT_TRUE(view.getReadouts().playing);
    ASSERT_FALSE(view.getAbBoxArea().isEmpty());
    const juce::Image boxes = testing::snapshot(view, page, "standalone_playing");
    // Box A's bar is filled to (-18 + 40) / 40 of its width, box B's is empty: probe both bars' middles.
    const juce::Rectangle<int> area = view.getAbBoxArea();
    // Repeats the page's bar layout: two bars of at most 20 px with 4 px between them, centred in
    // the area. An area 60 px high gives b = 20 and starts 8 px down.
    const int b = std::min(20, (area.getHeight() - 4) / 2);
    const int start = area.getY() + (area.getHeight() - (2 * b + 4)) / 2;
    // 92 px on the left and 82 px on the right of each bar are kept out of it, so only what
    // remains is the scale.
    const int barLeft = area.getX() + 92;
    const int barWidth = area.getWidth() - 92 - 82;
    // Probes at 30 % of the bar, well inside the 55 % that -18 fills, so small layout or
    // antialiasing differences do not change the result.
    const int probeX = barLeft + int(barWidth * 0.3f);
    // nearestOf gives the index of the closest listed colour: 0 means the fill colour for the
    // first bar, and 1 below means the panel behind the empty second bar.
    EXPECT_EQ(testing::nearestOf(boxes.getPixelAt(probeX, start + b / 2), {ThemeColours::accent, ThemeColours::panel}),
              0);
    EXPECT_EQ(testing::nearestOf(boxes.getPixelAt(probeX, start + b + 4 + b / 2),
                                 {ThemeColours::violet, ThemeColours::panel}),
              1);

    playing.levelMatched = false;
    view.setComparisonState(playing);
    testing::snapshot(view, page, "level_match_off");

    // The whole column, with every finding closed, then every one open.
    auto clickAll = [&content](bool wantExpanded)
    {
        for (std::size_t i = 0; i < content.getCards().size(); ++i)
        {
            const ReportCard& card = content.getCards()[i];
            if (i < 4 || !card.onClick) // the tiles scroll
                continue;
            // Each click relays the list out: read the card again by index.
            const juce::Point<float> centre = card.bounds.getCentre();
            // The centre is copied and the height noted before the click, because the new layout
            // may invalidate the card reference.
            const int heightBefore = content.getHeight();
            PointerDriver(content).click(centre);
            const bool grew = content.getHeight() > heightBefore;
            // Closing when open was wanted, or the reverse, is undone by a second click, aimed at
            // the card's new bounds since its centre has moved. When collapsing, a card that was
            // already closed is thus opened and closed again.
            if (grew != wantExpanded)
                PointerDriver(content).click(content.getCards()[i].bounds.getCentre()); // it was the other way
        }
    };
    clickAll(false);
    testing::snapshot(content, page, "full_report_collapsed");
    clickAll(true);
    testing::snapshot(content, page, "full_report_expanded");

    useLook(false, 1);
    view.updateTexts();
    testing::expectLegibleTexts(view, page, "french");

    useLook(true, 0);
    view.updateTexts();
    testing::expectReadableTexts(view, page, "light");

    // Goes back to English and the non-light theme, so the narrow snapshot differs from the
    // earlier ones only by its size.
    useLook(false, 0);
    view.updateTexts();
    show(560, 700);
    // At 560 px the control row alone passes the right edge, so the boxes must vanish although
    // playback is on.
    EXPECT_TRUE(view.getAbBoxArea().isEmpty());
    testing::snapshot(view, page, "narrow");
}
} // namespace
} // namespace quillon

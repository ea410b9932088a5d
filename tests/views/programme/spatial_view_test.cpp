/*
 * Drives the spatial page as its host would: a programme goes in through setSpatialAnalysis, a
 * length through setProgrammeDuration and a moment through setTime, and the tests read back
 * states, hit results, layout and pixels. SpatialViewInspection reaches the page's members, and
 * the SpatialPage fixture mounts a fresh view for each test and hands it mouse events directly.
 * Hover changes are there when the handler returns, while a click changes the focus once the
 * message loop has run, so those tests pump messages before they check. Programmes come from
 * fixture files, written XML or trackAt.
 */
#include "views/programme/spatial_view.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "model/parsed_adm.h"
#include "support/adm_documents.h"
#include "views/programme/banded_paint.h"
#include "views/programme/drawing_helpers.h"
#include "views/support/page_bench.h"

namespace quillon
{
/** The page's own controls and state, as the tests read them. */
struct SpatialViewInspection
{
    // -1 stands for all objects; a value from 0 up is an index into the objects of the analysis.
    static int focusIndex(const SpatialView& v) { return v.focusIndex; }
    // -1 means that no object is hovered; hoverSpeaker uses the same value for no speaker.
    static int hoverObject(const SpatialView& v) { return v.hoverObject; }
    static int hoverSpeaker(const SpatialView& v) { return v.hoverSpeaker; }
    static double timeMin(const SpatialView& v) { return v.timeMin; }
    static double timeMax(const SpatialView& v) { return v.timeMax; }
    static bool hasTimeRange(const SpatialView& v) { return v.hasTimeRange; }
    static bool hasMotion(const SpatialView& v) { return v.hasMotion; }
    static float collisionThreshold(const SpatialView& v) { return v.collisionThreshold; }
    static juce::Rectangle<float> topViewArea(const SpatialView& v) { return v.topViewArea; }
    static juce::Rectangle<float> sideViewArea(const SpatialView& v) { return v.sideViewArea; }
    static juce::Rectangle<float> legendArea(const SpatialView& v) { return v.legendArea; }
    // The controls come back as live references, so a test can also work them: setValue on the
    // collision slider acts on the page itself.
    static juce::ComboBox& focusBox(SpatialView& v) { return v.focusBox; }
    static juce::Slider& timeSlider(SpatialView& v) { return v.timeSlider; }
    static juce::Slider& collisionSlider(SpatialView& v) { return v.collisionSlider; }
    static juce::Label& timeLabel(SpatialView& v) { return v.timeLabel; }
    static juce::Label& collisionLabel(SpatialView& v) { return v.collisionLabel; }
};
} // namespace quillon

using namespace quillon;
using namespace quillon::testing;
using Inspect = SpatialViewInspection;

namespace
{
constexpr const char* page = "spatial";

SpatialAnalysis glitchAndSizesProgramme()
{
    return spatialAnalysisOfXml(glitchAndSizesXml());
}

// The keyframes keep the order given, so the caller lists them by time. Fields other than time, x
// and y keep ObjectKeyframe's defaults. An empty name is allowed and makes an object without an
// item in the focus box.
ObjectTrack trackAt(const std::string& name, std::vector<std::pair<double, juce::Point<float>>> keys)
{
    ObjectTrack track;
    track.id = "AO_" + name;
    track.name = name;
    for (const auto& [t, p] : keys)
    {
        ObjectKeyframe k;
        k.time = t;
        k.x = p.x;
        k.y = p.y;
        track.keyframes.push_back(k);
    }
    return track;
}

// The fixed pixel positions in the tests, such as 600, 300, go with the 1200 x 760 mount. A test
// that resizes the view has to read the areas again afterwards.
class SpatialPage : public PageTest
{
  protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the view lives wholly inside
        // what PageTest sets up.
        PageTest::SetUp();
        view = std::make_unique<SpatialView>();
        view->hideTimeControls(); // as the editor builds it
        mount(*view, 1200, 760);
    }
    void TearDown() override
    {
        view.reset();
        PageTest::TearDown();
    }

    // A duration of 0 leaves the page's duration unset, which is a case of its own in the tests. A
    // failed ASSERT here leaves load but not the calling test, as gtest returns from the function
    // the assertion stands in.
    void load(const std::string& fixture, double duration = 0.0)
    {
        const PageRecords& records = pageRecords(fixture);
        ASSERT_TRUE(records.spatial) << fixture;
        view->setSpatialAnalysis(*records.spatial);
        if (duration > 0.0)
            view->setProgrammeDuration(duration);
    }

    // The handler is called directly, without the message queue, so the hover state can be checked
    // on the next line.
    void move(juce::Point<float> p) { view->mouseMove(mouseEventAt(*view, p)); }
    void press(juce::Point<float> p) { view->mouseDown(mouseEventAt(*view, p)); }
    // Where a test expects that nothing changes, there is no condition to wait for, so the loop
    // runs for a fixed 20 ms.
    void settle() { pumpMessagesFor(std::chrono::milliseconds(20)); }

    // Goes by objectIndex, so a test does not lean on the order of the states. The result refers
    // into the vector passed in, which must outlive it; a temporary would leave it dangling. A
    // missing index records a failure and gives the first state.
    const SpatialView::ObjectState& stateOf(const std::vector<SpatialView::ObjectState>& states, int index)
    {
        for (const auto& s : states)
            if (s.objectIndex == index)
                return s;
        ADD_FAILURE() << "no state for object " << index;
        return states.front();
    }

    std::unique_ptr<SpatialView> view;
};
} // namespace

TEST_F(SpatialPage, EmptyPageShowsItsInvitation)
{
    EXPECT_TRUE(view->activeObjectsAt().empty());
    EXPECT_FALSE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(view->objectAt({600, 300}), -1);
    EXPECT_EQ(view->speakerAt({600, 300}), -1);
    view->setTime(3.0); // no range: ignored
    EXPECT_EQ(view->getCurrentTime(), 0.0);
    move({600, 300});
    press({600, 300});
    // A focus change caused by the press would arrive through the message loop; without this pause
    // the check below would come too early to see it.
    settle();
    EXPECT_EQ(Inspect::focusIndex(*view), -1);
    snapshot(*view, page, "empty");
}

TEST_F(SpatialPage, EarTestFileBeforeAndAfterItsJump)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    // If the analysis did not succeed, 0 goes in and load sets no duration.
    load(file, pageRecords(file).analysis->ok ? pageRecords(file).analysis->durationSeconds : 0.0);
    const SpatialAnalysis& a = view->getAnalysis();
    ASSERT_EQ(a.objects.size(), 2u);
    EXPECT_EQ(a.lfeCount, 1);
    ASSERT_EQ(a.speakers.size(), 2u);
    EXPECT_EQ(Inspect::timeMin(*view), 0.0);
    EXPECT_NEAR(Inspect::timeMax(*view), 0.25, 1e-9);

    view->setTime(0.1);
    std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].active);
    EXPECT_NEAR(states[0].state.x, 0.0f, 1e-6);
    EXPECT_NEAR(states[0].state.y, 1.0f, 1e-6);
    // Straight ahead sits at the middle of the top view's front edge and the left edge of the side view.
    const juce::Rectangle<float> top = Inspect::topViewArea(*view), side = Inspect::sideViewArea(*view);
    EXPECT_EQ(view->topViewPoint(0.0f, 1.0f), juce::Point<float>(top.getCentreX(), top.getY()));
    // sideViewPoint takes y and z, unlike topViewPoint, which takes x and y.
    EXPECT_EQ(view->sideViewPoint(1.0f, 0.0f), juce::Point<float>(side.getX(), side.getCentreY()));
    snapshot(*view, page, "ear-before-jump");

    view->setTime(0.2);
    // The states belong to the moment of the call, so they are fetched again after setTime.
    states = view->activeObjectsAt();
    // x is sin 30 = 0.5 and y is cos 30 = 0.866, on the unit circle.
    EXPECT_NEAR(states[0].state.x, 0.5f, 1e-5); // 30 degrees to the right
    EXPECT_NEAR(states[0].state.y, 0.8660254f, 1e-5);
    snapshot(*view, page, "ear-after-jump");
}

TEST_F(SpatialPage, TimeRangeRules)
{
    // One keyframe time and no known duration: no range; the time stays at that keyframe.
    SpatialAnalysis still;
    still.objects.push_back(trackAt("Still", {{2.0, {0.1f, 0.2f}}}));
    view->setSpatialAnalysis(still);
    EXPECT_FALSE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(view->getCurrentTime(), 2.0);
    view->setTime(5.0);
    EXPECT_EQ(view->getCurrentTime(), 2.0);
    EXPECT_TRUE(Inspect::timeLabel(*view).getText().startsWith("Time: static positions"));
    ASSERT_EQ(view->activeObjectsAt().size(), 1u);
    EXPECT_TRUE(view->activeObjectsAt()[0].active);

    // The duration makes the range 0 .. 60 s; the slider says the positions stay fixed.
    view->setProgrammeDuration(60.0);
    EXPECT_TRUE(Inspect::hasTimeRange(*view));
    // A range that comes from the duration does not count as motion, since the keyframes still
    // hold a single time.
    EXPECT_FALSE(Inspect::hasMotion(*view));
    EXPECT_EQ(Inspect::timeMin(*view), 0.0);
    EXPECT_EQ(Inspect::timeMax(*view), 60.0);
    EXPECT_EQ(Inspect::timeLabel(*view).getText(), "Time");
    EXPECT_TRUE(Inspect::timeSlider(*view).getTooltip().startsWith("Time: static positions"));
    EXPECT_FALSE(Inspect::timeSlider(*view).isVisible()); // the editor hides the page's own time row

    // Times outside 0 .. 60 are clamped, 75 to 60 and -3 to 0, and the slider follows. None of
    // these calls may reach onTimeChanged: a host that passes the time both ways would get its own
    // change back.
    bool called = false;
    view->onTimeChanged = [&](double) { called = true; };
    for (const auto& [asked, shown] : {std::pair{75.0, 60.0}, {-3.0, 0.0}, {12.5, 12.5}})
    {
        view->setTime(asked);
        EXPECT_EQ(view->getCurrentTime(), shown) << asked;
        EXPECT_EQ(Inspect::timeSlider(*view).getValue(), shown) << asked;
    }
    EXPECT_FALSE(called);
    // Before its keyframe the object shows its first position, not active.
    view->setTime(1.0);
    EXPECT_FALSE(view->activeObjectsAt()[0].active);

    // A programme with a range of its own keeps the later of its last keyframe and the duration.
    SpatialAnalysis moving;
    // The keyframes alone would span 1 to 90 s. With the 60 s known, the range starts at 0 and
    // ends at max(90, 60) = 90, and the current time goes back to its start.
    moving.objects.push_back(trackAt("Moving", {{1.0, {0, 0}}, {90.0, {0.5f, 0}}}));
    view->setSpatialAnalysis(moving);
    EXPECT_EQ(Inspect::timeMin(*view), 0.0); // the duration stays known
    EXPECT_EQ(Inspect::timeMax(*view), 90.0);
    EXPECT_EQ(view->getCurrentTime(), 0.0);

    // Clearing forgets the range and the duration but keeps the collision distance.
    Inspect::collisionSlider(*view).setValue(0.25, juce::sendNotificationSync);
    view->clear();
    EXPECT_FALSE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(view->getProgrammeDuration(), 0.0);
    EXPECT_FLOAT_EQ(Inspect::collisionThreshold(*view), 0.25f);
    view->setSpatialAnalysis(moving);
    EXPECT_FLOAT_EQ(Inspect::collisionThreshold(*view), 0.1f); // the programme's own threshold
    // Once clear has dropped the duration, the range is that of the keyframes alone and starts at
    // 1 s instead of 0.
    EXPECT_EQ(Inspect::timeMin(*view), 1.0);
}

TEST_F(SpatialPage, DirectSpeakersOnlyTakesItsRangeFromTheDuration)
{
    const std::string file = "adm-wav/eps/nesting1b-same_for_directspeakers.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    // No duration is passed, so the page stays without a range until the explicit call below.
    load(file);
    EXPECT_TRUE(view->getAnalysis().objects.empty());
    EXPECT_FALSE(view->getAnalysis().speakers.empty());
    EXPECT_FALSE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(Inspect::timeLabel(*view).getText(), "Time"); // no object: nothing is static
    view->setProgrammeDuration(60.0);
    EXPECT_TRUE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(Inspect::timeMax(*view), 60.0);
    const SpeakerPosition& sp = view->getAnalysis().speakers.front();
    // Drawing position and hit test have to agree: the point that the top view maps the first
    // speaker to must give back its index.
    EXPECT_EQ(view->speakerAt(view->topViewPoint(sp.x, sp.y)), 0);
    snapshot(*view, page, "speakers-only");
}

TEST_F(SpatialPage, HoverFollowsMarkersAndAnObjectBeatsASpeaker)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    view->setTime(0.05);
    const juce::Rectangle<float> top = Inspect::topViewArea(*view);
    const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    const ObjectKeyframe& front = stateOf(states, 0).state;  // straight ahead, on the front edge
    const ObjectKeyframe& raised = stateOf(states, 1).state; // 30 degrees left, 30 up
    const SpeakerPosition& upper =
        view->getAnalysis().speakers[0]; // U-030: where the raised object is seen from the side
    const SpeakerPosition& wide = view->getAnalysis().speakers[1]; // M+045

    // Up to 16 px outside the top view the object in reach is hovered; beyond, nothing.
    const juce::Point<float> frontPoint = view->topViewPoint(front.x, front.y);
    move(frontPoint.translated(0, -13));
    EXPECT_EQ(Inspect::hoverObject(*view), 0);
    move({frontPoint.x, top.getY() - 17});
    EXPECT_EQ(Inspect::hoverObject(*view), -1);

    // In the side view the raised object and the upper speaker coincide: the object wins.
    move(view->sideViewPoint(raised.y, raised.z));
    EXPECT_EQ(Inspect::hoverObject(*view), 1);
    EXPECT_EQ(Inspect::hoverSpeaker(*view), -1);
    ASSERT_TRUE(view->objectHoverBox(states).has_value());
    EXPECT_EQ(view->objectHoverBox(states)->title, "unnamed");
    // For 30 degrees left and 30 up, x = -sin 30 * cos 30 = -0.43, y = cos 30 * cos 30 = 0.75 and
    // z = sin 30 = 0.50.
    EXPECT_TRUE(view->objectHoverBox(states)->detail.startsWith("x -0.43  y 0.75  z 0.50   az 30.0"));
    snapshot(*view, page, "hover-object");
    (void)upper;

    // A speaker within 12 px, not at 13.
    const juce::Point<float> widePoint = view->topViewPoint(wide.x, wide.y);
    move(widePoint.translated(11, 0));
    // The objects have to be out of reach at this point, since one of them would win over the
    // speaker.
    EXPECT_EQ(Inspect::hoverObject(*view), -1);
    EXPECT_EQ(Inspect::hoverSpeaker(*view), 1);
    ASSERT_TRUE(view->speakerHoverBox().has_value());
    EXPECT_EQ(view->speakerHoverBox()->colour, ThemeColours::orange);
    EXPECT_TRUE(view->speakerHoverBox()->title.endsWith(" (bed)"));
    snapshot(*view, page, "hover-speaker");
    move(widePoint.translated(13, 0));
    EXPECT_EQ(Inspect::hoverSpeaker(*view), -1);

    move(frontPoint);
    EXPECT_EQ(Inspect::hoverObject(*view), 0);
    // Leaving the page must clear the object and the speaker, or the last hover box would stay on
    // screen.
    view->mouseExit(mouseEventAt(*view, {0, 0}));
    EXPECT_EQ(Inspect::hoverObject(*view), -1);
    EXPECT_EQ(Inspect::hoverSpeaker(*view), -1);
}

TEST_F(SpatialPage, ClicksFocusObjectsOnceTheMessageLoopHasRun)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    view->setTime(0.05);
    const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    const ObjectKeyframe& raised = stateOf(states, 1).state;
    const juce::Rectangle<float> top = Inspect::topViewArea(*view);

    press(view->topViewPoint(raised.x, raised.y));
    EXPECT_EQ(Inspect::focusIndex(*view), -1); // the change arrives asynchronously
    ASSERT_TRUE(pumpMessagesUntil([&] { return Inspect::focusIndex(*view) == 1; }));
    // Item ids are the object index plus 2: id 1 is "All objects", and 0 is JUCE's value for
    // nothing selected. Object 1 therefore has id 3.
    EXPECT_EQ(Inspect::focusBox(*view).getSelectedId(), 3);
    snapshot(*view, page, "focused");

    // Outside both views nothing changes; on empty space inside one, "All objects".
    press({top.getX() - 5, top.getBottom() + 5});
    settle();
    EXPECT_EQ(Inspect::focusIndex(*view), 1);
    press({top.getX() + 10, top.getBottom() - 10});
    ASSERT_TRUE(pumpMessagesUntil([&] { return Inspect::focusIndex(*view) == -1; }));
    EXPECT_EQ(Inspect::focusBox(*view).getText(), "All objects");

    // An object without a name has no item: a click on it leaves nothing selected, which means all objects.
    SpatialAnalysis unnamed;
    unnamed.objects.push_back(trackAt("Named", {{0.0, {-0.5f, 0.0f}}}));
    unnamed.objects.push_back(trackAt("", {{0.0, {0.5f, 0.0f}}}));
    view->setSpatialAnalysis(unnamed);
    // The two items are "All objects" and "Named".
    EXPECT_EQ(Inspect::focusBox(*view).getNumItems(), 2);
    // Focusing the named object first gives the next click something to undo. If the focus were
    // still on all objects, the second wait would end at once and prove nothing.
    press(view->topViewPoint(-0.5f, 0.0f));
    ASSERT_TRUE(pumpMessagesUntil([&] { return Inspect::focusIndex(*view) == 0; }));
    press(view->topViewPoint(0.5f, 0.0f));
    // The condition asks for a negative index and not for -1, because an empty selection, id 0, is
    // not the same as the "All objects" item with id 1.
    ASSERT_TRUE(pumpMessagesUntil([&] { return Inspect::focusIndex(*view) < 0; }));
    EXPECT_EQ(Inspect::focusBox(*view).getSelectedId(), 0);
}

TEST_F(SpatialPage, InactiveObjectsSayWhenTheyStart)
{
    SpatialAnalysis later;
    later.objects.push_back(trackAt("Late voice", {{12.5, {0.25f, 0.5f}}, {20.0, {0.0f, 0.5f}}}));
    view->setSpatialAnalysis(later);
    // The 30 s make the range start at 0. With the keyframes alone it would start at 12.5 s, and
    // setTime(3.0) could not reach a moment before the object begins.
    view->setProgrammeDuration(30.0);
    view->setTime(3.0);
    const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states[0].active);
    EXPECT_EQ(states[0].state.time, 12.5); // shown at its first position
    // The hover box needs the object index set by this move as well as the states passed to it.
    move(view->topViewPoint(0.25f, 0.5f));
    const auto box = view->objectHoverBox(states);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->title, "Late voice (starts at 12.50 s)");
    // The title is made at the call, so the new language shows without updateTexts. The seconds
    // keep their decimal point in French.
    useLook(false, 1);
    EXPECT_EQ(view->objectHoverBox(states)->title, juce::String::fromUTF8("Late voice (commence à 12.50 s)"));
    // No density without an active object, no collision either.
    EXPECT_EQ(view->densityMap(states).getPixelAt(36, 36).getAlpha(), 0);
}

TEST_F(SpatialPage, CollisionsCountTheObjectsSizes)
{
    // The states differ in x alone, so the distance between two of them is the difference of their
    // x. The extent is the same on all three axes.
    const auto stateAt = [](int index, float x, float extent, bool active = true)
    {
        SpatialView::ObjectState s;
        s.objectIndex = index;
        s.state.x = x;
        s.state.extentX = s.state.extentY = s.state.extentZ = extent;
        s.active = active;
        return s;
    };
    struct Case
    {
        const char* what;
        std::vector<SpatialView::ObjectState> states;
        float threshold;
        std::size_t pairs;
    };
    // A pair counts when the distance less both extents is strictly below the threshold: 0.15 at
    // 0.15 gives none, while 0.15 - 0.05 - 0.05 = 0.05 is below 0.1. A comparison with NaN is
    // false, so such an object makes no pair. Three objects close together give the pairs 0-1, 0-2
    // and 1-2, not one group.
    const Case cases[] = {
        {"0.15 apart at 0.1", {stateAt(0, 0.0f, 0), stateAt(1, 0.15f, 0)}, 0.1f, 0},
        {"0.15 apart at 0.15", {stateAt(0, 0.0f, 0), stateAt(1, 0.15f, 0)}, 0.15f, 0},
        {"0.15 apart at 0.155", {stateAt(0, 0.0f, 0), stateAt(1, 0.15f, 0)}, 0.155f, 1},
        {"extents of 0.05", {stateAt(0, 0.0f, 0.05f), stateAt(1, 0.15f, 0.05f)}, 0.1f, 1},
        {"one inactive", {stateAt(0, 0.0f, 0.05f), stateAt(1, 0.15f, 0.05f, false)}, 0.1f, 0},
        {"not a number", {stateAt(0, 0.0f, 0), stateAt(1, std::numeric_limits<float>::quiet_NaN(), 0)}, 0.5f, 0},
        {"three together", {stateAt(0, 0.0f, 0), stateAt(1, 0.01f, 0), stateAt(2, 0.02f, 0)}, 0.1f, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpatialView::collisionPairs(c.states, c.threshold).size(), c.pairs) << c.what;
}

TEST_F(SpatialPage, LabelsAreElidedAndPlacedWithoutOverlap)
{
    EXPECT_EQ(SpatialView::elideText("Ltf", 8), "Ltf");
    // A text over the limit keeps limit - 1 characters and gets three dots, so ten characters at
    // limit 8 become 7 + 3. The limit thus applies to the text that comes in, not to the length of
    // the result. Exactly 8 characters stay whole.
    EXPECT_EQ(SpatialView::elideText("ABCDEFGHIJ", 8), "ABCDEFG...");
    EXPECT_EQ(SpatialView::elideText("ABCDEFGH", 8), "ABCDEFGH");
    const juce::String thirty = "Dialogue principal en francais";
    ASSERT_EQ(thirty.length(), 30);
    EXPECT_EQ(SpatialView::elideText(thirty, 22), thirty.substring(0, 21) + "...");

    struct Case
    {
        float x, y;
        juce::Rectangle<float> bounds;
    };
    const juce::Point<float> p{100, 100};
    // The label is 40 x 14 around the marker at (100, 100). At the front its bottom lies 11 px
    // above, at 89; at the rear its top lies 11 px below, at 111. At the left and right it stands
    // 13 px beside the marker, centred in height at 100 - 7 = 93. Inside the room it goes below.
    // In the corner (-1, 1) the front rule comes before the side rule.
    for (const Case& c : {Case{0.0f, 1.0f, {80, 75, 40, 14}}, Case{0.0f, -1.0f, {80, 111, 40, 14}},
                          Case{-1.0f, 0.0f, {47, 93, 40, 14}}, Case{1.0f, 0.0f, {113, 93, 40, 14}},
                          Case{0.3f, 0.2f, {80, 111, 40, 14}}, Case{-1.0f, 1.0f, {80, 75, 40, 14}}})
        EXPECT_EQ(SpatialView::speakerLabelBounds(p, c.x, c.y, 40.0f), c.bounds) << c.x << "," << c.y;

    const std::vector<juce::Rectangle<float>> placed{{0, 0, 20, 14}};
    EXPECT_TRUE(SpatialView::intersectsPlacedLabel(placed, {10, 5, 20, 14}));
    EXPECT_FALSE(SpatialView::intersectsPlacedLabel(placed, {20, 0, 20, 14})); // touching edges only
    // A label without width covers nothing, so it cannot collide even when its corner lies inside
    // a placed one.
    EXPECT_FALSE(SpatialView::intersectsPlacedLabel(placed, {5, 5, 0, 14}));   // no width
    EXPECT_FALSE(SpatialView::intersectsPlacedLabel({}, {5, 5, 10, 14}));
}

TEST_F(SpatialPage, TrailsGlitchesAndSizesOfAWrittenProgramme)
{
    const SpatialAnalysis programme = glitchAndSizesProgramme();
    ASSERT_EQ(programme.objects.size(), 3u);
    ASSERT_FALSE(programme.objects[0].glitchTimes.empty()) << "the spike is marked by the model";
    view->setSpatialAnalysis(programme);
    view->setTime(0.9);
    const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    EXPECT_GT(states[1].state.extentX, 0.1f);
    // The legend carries the size item once an object has a size.
    bool hasSizeItem = false;
    // The flag is gathered over the whole legend, so the test does not depend on where the size
    // item stands.
    for (const auto& item : view->legendLayout())
        hasSizeItem = hasSizeItem || item.kind == SpatialView::LegendItem::Kind::sizeHalo;
    EXPECT_TRUE(hasSizeItem);
    snapshot(*view, page, "glitch-and-sizes");
}

TEST_F(SpatialPage, PannedNoiseDrawsATrailOverItsSteps)
{
    const std::string file = "adm-wav/eps/panned_noise_adm.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    EXPECT_EQ(view->getAnalysis().objects.size(), 1u);
    view->setTime(6.0);
    snapshot(*view, page, "panned-noise-trail");
}

TEST_F(SpatialPage, JumpPositionFileWithInterpolation)
{
    const std::string file = "adm-wav/eps/jp_3_jump_position_interpolate.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    ASSERT_FALSE(view->getAnalysis().objects.empty());
    view->setTime(1.1);
    const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
    ObjectKeyframe expected;
    // The model's own stateAt supplies the reference. The comparison of x is exact, so the page
    // may not interpolate or round in a way of its own.
    ASSERT_TRUE(view->getAnalysis().objects[0].stateAt(1.1, expected));
    EXPECT_EQ(states[0].state.x, expected.x);
    snapshot(*view, page, "jump-position");
}

TEST_F(SpatialPage, LegendWrapsOnANarrowPage)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    // A copy, because an extent is written into it below, while pageRecords hands out its records
    // as a const reference.
    SpatialAnalysis programme = *pageRecords(file).spatial;
    view->setSpatialAnalysis(programme);
    view->setSize(1000, 700);
    // One line takes 22 px and a second adds 20, which gives the 42 px expected below.
    EXPECT_EQ(Inspect::legendArea(*view).getHeight(), 22.0f);
    std::vector<SpatialView::LegendItem> items = view->legendLayout();
    ASSERT_EQ(items.size(), 4u); // bed, objects, LFE, hint: no sizes in this file
    EXPECT_EQ(items.back().bounds.getY(), items.front().bounds.getY());

    // With a size the legend holds all five items; below 996 px the area has room for two lines, and the items
    // that do not fit go to the second (how many depends on the font's widths: on a 640 px page, never all).
    programme.objects[0].keyframes[0].extentX = 0.2f;
    view->setSpatialAnalysis(programme);
    view->setSize(900, 700);
    EXPECT_EQ(Inspect::legendArea(*view).getHeight(), 42.0f);
    view->setSize(640, 700);
    const juce::Rectangle<float> legend = Inspect::legendArea(*view);
    EXPECT_EQ(legend.getHeight(), 42.0f);
    snapshot(*view, page, "page-640");
    // The words differ in width between the languages, so the layout is asked for again in each
    // one.
    for (int language : {0, 1})
    {
        useLook(false, language);
        items = view->legendLayout();
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items.front().bounds.getY(), legend.getY());
        // One line step of 20 px down and, by the next check, at the left edge: the last item is
        // the first on the second line.
        EXPECT_EQ(items.back().bounds.getY(), legend.getY() + 20.0f) << language;
        EXPECT_EQ(items.back().bounds.getX(), legend.getX()) << language;
        for (const auto& item : items)
        {
            EXPECT_LE(item.bounds.getBottom(), legend.getBottom());
            // An item at the left edge may run past the right one, because wrapping could not give
            // it more room. The others have to end inside the legend.
            EXPECT_TRUE(item.bounds.getX() == legend.getX() || item.bounds.getRight() <= legend.getRight());
        }
    }
    useLook(false, 0);
    view->setSize(900, 700);
    snapshot(*view, page, "page-900");
}

TEST_F(SpatialPage, FrenchAndLight)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    useLook(false, 1);
    // useLook changes the language, but the controls hold their old texts until updateTexts sets
    // them again.
    view->updateTexts();
    // getItemText counts positions from 0 while the ids start at 1, so position 0 is the item with
    // id 1.
    EXPECT_EQ(Inspect::focusBox(*view).getItemText(0), "Tous les objets");
    EXPECT_EQ(Inspect::focusBox(*view).getText(), "Tous les objets"); // the shown selection follows
    EXPECT_EQ(Inspect::focusBox(*view).getSelectedId(), 1);
    EXPECT_EQ(Inspect::collisionLabel(*view).getText(), "Collision <");
    EXPECT_EQ(Inspect::focusBox(*view).getTextWhenNothingSelected(), "Focus : tous les objets");
    expectLegibleTexts(*view, page, "french");
    // Switches to the light palette and back to English in one step, so the checks below also
    // cover the way back from French.
    useLook(true, 0);
    // As the editor switches a theme: colour overrides follow the palette, the controls take the new look.
    recolourComponents(true, *view);
    view->sendLookAndFeelChange();
    view->updateTexts();
    EXPECT_EQ(Inspect::collisionLabel(*view).findColour(juce::Label::textColourId), ThemeColours::textDim);
    EXPECT_EQ(Inspect::focusBox(*view).getItemText(0), "All objects");
    expectReadableTexts(*view, page, "light");
}

TEST_F(SpatialPage, ThresholdSliderWidensTheDensity)
{
    SpatialAnalysis one;
    one.objects.push_back(trackAt("Centre", {{0.0, {0.0f, 0.0f}}}));
    view->setSpatialAnalysis(one);
    const auto states = view->activeObjectsAt();
    // Column 44 lies (44.5 - 36) / 36 = 0.236 right of the object. With the spread from the
    // density tests, sigma 0.16 at distance 0.1 gives an alpha of about 75 there, and sigma 0.8 at
    // distance 0.5 about 172. The states are the same in both calls; densityMap takes the
    // threshold from the page.
    const int narrow = view->densityMap(states).getPixelAt(36 + 8, 36).getAlpha();
    Inspect::collisionSlider(*view).setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(Inspect::collisionThreshold(*view), 0.5f);
    EXPECT_GT(view->densityMap(states).getPixelAt(36 + 8, 36).getAlpha(), narrow);
}

TEST_F(SpatialPage, APartialRepaintPaintsTheSamePixels)
{
    // What lies wholly outside the repainted region is skipped; the pixels inside must not change for it.
    SpatialAnalysis programme = glitchAndSizesProgramme();
    SpeakerPosition front;
    front.label = "C";
    front.y = 1.0f;
    programme.speakers.push_back(front);
    view->setSpatialAnalysis(programme);
    view->setTime(0.9);
    // The pointer is placed before the first picture and then left alone. A hover change between
    // the whole picture and a partial one would show up as a false difference.
    move(view->topViewPoint(programme.objects[1].keyframes[45].x, programme.objects[1].keyframes[45].y));
    const juce::Rectangle<float> top = Inspect::topViewArea(*view), side = Inspect::sideViewArea(*view);

    // On one thread, and in bands on the most threads (where the bands' own rounding adds a few levels).
    const int threadsBefore = pagePaintThreads();
    for (const auto& [threads, allowed] : {std::pair{1, 6}, std::pair{maxPagePaintThreads, 16}})
    {
        setPagePaintThreads(threads);
        juce::Image whole = transparentImage(view->getWidth(), view->getHeight());
        {
            // The inner block ends the Graphics object, and with it the drawing, before the pixels
            // are read.
            juce::Graphics g(whole);
            view->paint(g);
        }
        const std::vector<SpatialView::ObjectState> states = view->activeObjectsAt();
        const juce::Point<int> spiky = view->topViewPoint(states[0].state.x, states[0].state.y).toInt();
        // Besides the halo square these are a whole view, a part that cuts through one, a strip
        // across the page, a patch reaching past the top view's upper right corner and a small
        // square around the front speaker's point. Figures may cross such edges, so what is
        // skipped has to depend on the area a figure covers, not on its centre.
        const juce::Rectangle<int> regions[] = {
            // Only the halo of a marker reaches this square, 8 to 14 px right of its centre.
            juce::Rectangle<int>(spiky.x + 8, spiky.y - 3, 6, 6),
            side.toNearestInt(),
            top.withWidth(top.getWidth() / 3).toNearestInt(),
            juce::Rectangle<int>(0, int(top.getCentreY()) - 20, view->getWidth(), 40),
            juce::Rectangle<int>(int(top.getRight()) + 2, int(top.getY()) - 50, 150, 120),
            juce::Rectangle<int>(int(top.getCentreX()) - 7, int(top.getY()) - 9, 13, 13),
        };
        for (const juce::Rectangle<int>& region : regions)
        {
            juce::Image part = transparentImage(view->getWidth(), view->getHeight());
            {
                juce::Graphics g(part);
                // The test calls paint directly, so the clip region of the Graphics object is what
                // tells the page which part is wanted.
                g.reduceClipRegion(region);
                view->paint(g);
            }
            // The renderer itself fills a clipped gradient or image up to four levels differently; a figure left out
            // would differ by far more.
            int largest = 0;
            // Outside the region the partial picture stays transparent, so the comparison keeps to
            // the pixels inside it.
            for (int y = region.getY(); y < region.getBottom(); ++y)
                for (int x = region.getX(); x < region.getRight(); ++x)
                {
                    const juce::PixelARGB a = part.getPixelAt(x, y).getPixelARGB(),
                                          b = whole.getPixelAt(x, y).getPixelARGB();
                    // Walks through the four bytes of the packed pixel, alpha included. Both
                    // pictures pack them in the same order, so it does not matter which byte is
                    // which colour. The shift binds tighter than the mask, so 0xFF picks out the
                    // shifted byte.
                    for (int c = 0; c < 4; ++c)
                        largest = std::max(largest, std::abs(int(a.getNativeARGB() >> (8 * c) & 0xFF) -
                                                             int(b.getNativeARGB() >> (8 * c) & 0xFF)));
                }
            EXPECT_LE(largest, allowed) << region.toString() << " on " << threads << " threads";
        }
    }
    // The thread count is not part of the view and would carry over into the tests that follow.
    // The checks in the loop are EXPECT, which go on after a failure; a failed ASSERT there would
    // return before this line.
    setPagePaintThreads(threadsBefore);
}

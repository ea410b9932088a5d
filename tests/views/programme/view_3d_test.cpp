/*
 * Drives a mounted 3D page through its public calls and mouse handlers and compares the results
 * with numbers worked out by hand. Most tests feed a spatial analysis, built in place or loaded
 * from a fixture, then set a time or camera, ask the page where a room position lands in pixels,
 * and move the mouse there to see what it reports. Channel levels and a programme duration go in
 * after the analysis, since they refer to its speakers and extend its time range. Angles reach the
 * camera through slider notifications that need the message loop, so tests wait for them, while
 * zoom, time and hover can be read at once. Snapshots record the painted states beside the numeric
 * checks.
 */
#include "views/programme/view_3d.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "support/adm_documents.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/spatial_drawing_helpers.h"
#include "views/support/page_bench.h"

namespace quillon
{
/** The page's own controls and state, as the tests read them. */
struct View3DInspection
{
    // An index into the analysis's objects, or -1 when no object is under the mouse; hoverSpeaker
    // follows the same rule for speakers.
    static int hoverObject(const View3D& v) { return v.hoverObject; }
    static int hoverSpeaker(const View3D& v) { return v.hoverSpeaker; }
    static bool hoverLfe(const View3D& v) { return v.hoverLfe; }
    static double timeMin(const View3D& v) { return v.timeMin; }
    static double timeMax(const View3D& v) { return v.timeMax; }
    // A range does not imply motion: a static object in a 60 s programme gives hasTimeRange true
    // and hasMotion false.
    static bool hasTimeRange(const View3D& v) { return v.hasTimeRange; }
    static bool hasMotion(const View3D& v) { return v.hasMotion; }
    // One entry per speaker label that has a level series, not one per speaker, so look entries up
    // by name and not by speaker index.
    static const std::vector<View3D::SpeakerLevels>& speakerLevels(const View3D& v) { return v.speakerLevels; }
    static float speakerLevelMax(const View3D& v) { return v.speakerLevelMax; }
    static float lfeMax(const View3D& v) { return v.lfeMax; }
    static double levelHop(const View3D& v) { return v.levelHop; }
    // The controls are returned as mutable references so that a test can set a value with a
    // notification and run the page's own response to it.
    static juce::Slider& yawSlider(View3D& v) { return v.yawSlider; }
    static juce::Slider& pitchSlider(View3D& v) { return v.pitchSlider; }
    static juce::Slider& timeSlider(View3D& v) { return v.timeSlider; }
    static juce::Label& timeLabel(View3D& v) { return v.timeLabel; }
};
} // namespace quillon

using namespace quillon;
using namespace quillon::testing;
using Inspect = View3DInspection;

namespace
{
// Passed to the snapshot and text checks together with a state name; the state names differ from
// test to test, so no picture stands for two states.
constexpr const char* page = "3d";

// Each key is a time in seconds and an {x, y, z} position. Keyframes stay in the order given, so
// pass them by rising time. An empty list gives a track without keyframes, and extents keep their
// defaults.
ObjectTrack track(const std::string& name, std::vector<std::pair<double, std::array<float, 3>>> keys)
{
    ObjectTrack t;
    t.id = "AO_" + name;
    t.name = name;
    for (const auto& [time, p] : keys)
    {
        ObjectKeyframe k;
        k.time = time;
        k.x = p[0];
        k.y = p[1];
        k.z = p[2];
        t.keyframes.push_back(k);
    }
    return t;
}

// Room coordinates: x grows to the right, y towards the front wall and z upwards, with the walls
// at -1 and 1.
SpeakerPosition speaker(const std::string& label, float x, float y, float z)
{
    SpeakerPosition sp;
    sp.label = label;
    sp.x = x;
    sp.y = y;
    sp.z = z;
    return sp;
}

/** A track row with the level series of its channel. */
struct LevelTrack
{
    TrackKind kind;
    std::string name;
    std::vector<float> levels;
};

// Builds tracks and levelSeries in parallel: entry i of one belongs to entry i of the other. A row
// pushed onto tracks afterwards therefore has no series.
AudioAnalysis levelsOf(const std::vector<LevelTrack>& tracks, double hop)
{
    AudioAnalysis a;
    a.ok = true;
    a.seriesHopSeconds = hop;
    for (const LevelTrack& t : tracks)
    {
        TrackRow row;
        // Read before the push, so the rows are numbered from 0.
        row.index = int(a.tracks.size());
        row.kind = t.kind;
        row.name = t.name;
        a.tracks.push_back(row);
        a.levelSeries.push_back(t.levels);
    }
    return a;
}

// Gives each test a fresh page of a fixed size. The pixel positions written into the tests, such
// as the gap between the slider rows, depend on that size and on the hidden time controls.
class Page3D : public PageTest
{
  protected:
    void SetUp() override
    {
        PageTest::SetUp();
        view = std::make_unique<View3D>();
        view->hideTimeControls(); // as the editor builds it
        mount(*view, 1200, 800);
    }
    void TearDown() override
    {
        // The page goes first, in the reverse order of SetUp, so that it does not outlive what the
        // base fixture takes down.
        view.reset();
        PageTest::TearDown();
    }

    // Loads spatial data first, then levels and duration if the audio analysis succeeded. A failed
    // ASSERT here leaves this helper but not the calling test, which is why the callers check the
    // loaded analysis again.
    void load(const std::string& fixture)
    {
        const PageRecords& records = pageRecords(fixture);
        ASSERT_TRUE(records.spatial) << fixture;
        view->setSpatialAnalysis(*records.spatial);
        if (records.analysis && records.analysis->ok)
        {
            view->setChannelLevels(*records.analysis);
            view->setProgrammeDuration(records.analysis->durationSeconds);
        }
    }

    // Calls the handler directly, so the hover state can be read straight after it without pumping
    // messages.
    void move(juce::Point<float> p) { view->mouseMove(mouseEventAt(*view, p)); }

    /** Sets the camera through the sliders' own notification, as a drag does. */
    void camera(float yaw, float pitch)
    {
        // An asynchronous notification is delivered by the message loop, so the camera still has
        // its old angles when these two lines return.
        Inspect::yawSlider(*view).setValue(yaw, juce::sendNotificationAsync);
        Inspect::pitchSlider(*view).setValue(pitch, juce::sendNotificationAsync);
        // Waits for both angles together and compares them exactly, so pass values that the
        // sliders can hold without rounding or clamping.
        ASSERT_TRUE(pumpMessagesUntil([&] { return view->getYaw() == yaw && view->getPitch() == pitch; }));
    }

    juce::Point<float> centre() const { return view->getSceneArea().getCentre(); }

    std::unique_ptr<View3D> view;
};

bool finite(juce::Point<float> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
} // namespace

TEST_F(Page3D, EmptyPageShowsItsPrompt)
{
    EXPECT_TRUE(view->sceneItems().size() == 1u); // the listener alone
    EXPECT_EQ(view->objectAt(centre()), -1);
    EXPECT_EQ(view->speakerAt(centre()), -1);
    // The low-frequency unit has a fixed place, low at the front left. With no analysis set it is
    // not hit even at its exact centre.
    EXPECT_FALSE(view->lfeUnitAt(view->project(-0.62f, 0.8f, -0.91f)));
    EXPECT_FALSE(view->hoverInfo().has_value());
    snapshot(*view, page, "empty");
}

// The first object jumps between 0.1 s and 0.2 s from straight ahead to the right, so the same
// projection is checked on both sides of the jump.
TEST_F(Page3D, EarTestFileWithItsLevelsBeforeAndAfterTheJump)
{
    const std::string file = "adm-wav/ear/test_bwf.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    const SpatialAnalysis& a = view->getAnalysis();
    ASSERT_EQ(a.objects.size(), 2u);
    ASSERT_EQ(a.speakers.size(), 2u);
    EXPECT_EQ(a.lfeCount, 1);
    ASSERT_TRUE(view->hasChannelLevels());
    // Levels meet speakers by label: a speaker without a bed track of its own (the file's U-030) has none.
    const std::vector<TrackRow>& rows = pageRecords(file).analysis->tracks;
    int withLevels = 0;
    for (const SpeakerPosition& sp : a.speakers)
    {
        const bool hasTrack =
            std::any_of(rows.begin(), rows.end(),
                        [&](const TrackRow& r) { return r.kind == TrackKind::speaker && r.name == sp.label; });
        const bool hasSeries = std::any_of(Inspect::speakerLevels(*view).begin(), Inspect::speakerLevels(*view).end(),
                                           [&](const View3D::SpeakerLevels& s) { return s.name == sp.label; });
        EXPECT_EQ(hasSeries, hasTrack) << sp.label;
        withLevels += hasSeries ? 1 : 0;
    }
    // One of the two speakers must have a series; otherwise the loop above could pass with levels
    // missing for both.
    EXPECT_EQ(withLevels, 1);

    view->setTime(0.1);
    ObjectKeyframe state;
    ASSERT_TRUE(a.objects[0].stateAt(0.1, state));
    EXPECT_NEAR(state.y, 1.0f, 1e-6f);
    // Straight ahead at ear height, at yaw 0, lies on the vertical through the scene's centre.
    EXPECT_NEAR(view->project(state.x, state.y, state.z).x, centre().x, 1e-3f);
    snapshot(*view, page, "ear-before-jump");
    view->setTime(0.2);
    ASSERT_TRUE(a.objects[0].stateAt(0.2, state));
    EXPECT_GT(view->project(state.x, state.y, state.z).x, centre().x); // 30 degrees to the right
    snapshot(*view, page, "ear-after-jump");

    // Hover a speaker at a time when its level is known: "Level now" in the box.
    int loud = -1;
    // The value speakerLevelAt reports when it has no level for the speaker and time asked.
    float db = -1000.0f;
    // Looks through the first quarter second in 0.01 s steps for a speaker with a positive level
    // and leaves the page at that time. Setting loud ends both loops, so the page's time and the
    // speaker found belong together.
    for (double t = 0.0; loud < 0 && t < 0.25; t += 0.01)
        for (int i = 0; i < 2 && loud < 0; ++i)
            if (view->speakerLevelAt(i, t, db) > 0.0f)
            {
                view->setTime(t);
                loud = i;
            }
    ASSERT_GE(loud, 0);
    const SpeakerPosition& sp = a.speakers[std::size_t(loud)];
    move(view->project(sp.x, sp.y, sp.z));
    // Objects win over speakers, so this also requires that no object lies within reach of the
    // speaker at the chosen time.
    ASSERT_EQ(Inspect::hoverSpeaker(*view), loud);
    std::optional<View3D::HoverInfo> info = view->hoverInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->detail.contains("  Level now: ")) << info->detail;
    EXPECT_TRUE(info->detail.endsWith(" dBFS"));
    snapshot(*view, page, "hover-speaker-level");

    move(view->project(-0.62f, 0.8f, -0.91f));
    ASSERT_TRUE(Inspect::hoverLfe(*view));
    info = view->hoverInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, "LFE (subwoofer)");
    EXPECT_TRUE(info->detail.startsWith("Low-frequency effects channel: not positioned, sent to the subwoofer(s)."));
    snapshot(*view, page, "hover-lfe");
}

TEST_F(Page3D, PannedNoiseAtTheDefaultCamera)
{
    const std::string file = "adm-wav/eps/panned_noise_adm.wav";
    QUILLON_REQUIRE_FIXTURE(fixturePath(file));
    load(file);
    ASSERT_FALSE(view->getAnalysis().objects.empty());
    // Loading a programme leaves the camera at yaw 0, pitch 24 and zoom 1, the same values a
    // double click returns to.
    EXPECT_EQ(view->getYaw(), 0.0f);
    EXPECT_EQ(view->getPitch(), 24.0f);
    EXPECT_EQ(view->getZoom(), 1.0f);
    view->setTime(Inspect::timeMax(*view) / 2.0);
    for (const View3D::SceneItem& item : view->sceneItems())
        EXPECT_TRUE(finite(view->project(item.state.x, item.state.y, item.state.z)));
    snapshot(*view, page, "panned-noise-default-camera");
}

TEST_F(Page3D, SizesAndGlitchRunUnderEveryCamera)
{
    view->setSpatialAnalysis(spatialAnalysisOfXml(glitchAndSizesXml()));
    view->setTime(0.54); // just after the spike: the red detour in the trail
    snapshot(*view, page, "sizes-and-glitch-default-camera");

    const struct
    {
        // zoomWheel is the wheel movement per step: 0 leaves the zoom alone, and its sign also
        // decides how many steps are sent below.
        float yaw, pitch, zoomWheel;
        const char* state;
    } cameras[] = {{90, 24, 0, "yaw-90"},
                   {0, 85, 0, "pitch-85"},
                   {0, 24, -1, "zoom-0.5"},
                   {0, 24, 1, "zoom-3"},
                   {180, 24, 0, "lfe-back-face-nearer"}};
    SpatialAnalysis withLfe = spatialAnalysisOfXml(glitchAndSizesXml());
    withLfe.lfeCount = 1;
    view->setSpatialAnalysis(withLfe);
    // A new analysis can move the time to its own start, so the moment after the spike has to be
    // chosen again.
    view->setTime(0.54);
    for (const auto& c : cameras)
    {
        // camera() sets angles but not zoom. Without this reset the zoom-3 case would start from
        // the 0.5 left by the case before it, and the last camera would still be zoomed in.
        view->mouseDoubleClick(mouseEventAt(*view, centre(), 2));
        camera(c.yaw, c.pitch);
        // One step down is enough to reach 0.5, while four steps up are sent for the zoom-3
        // picture; a wheel of 0 skips the loop.
        for (int i = 0; i < (c.zoomWheel > 0 ? 4 : 1) && c.zoomWheel != 0; ++i)
        {
            juce::MouseWheelDetails wheel{};
            wheel.deltaY = c.zoomWheel;
            view->mouseWheelMove(mouseEventAt(*view, centre()), wheel);
        }
        snapshot(*view, page, c.state);
    }
    EXPECT_EQ(view->getZoom(), 1.0f); // the last camera had no wheel
    // At yaw 180 the back face is nearer than the face carrying the cone, so it is drawn after it and hides it.
    const std::array<int, 6> order = view->lfeFaceOrder();
    // The order lists faces as they are drawn, so an earlier position means painted first. Face 0
    // carries the cone and face 1 is the back: 0 comes before 1 here, and 1 before 0 once the
    // camera is at yaw 0.
    EXPECT_LT(std::find(order.begin(), order.end(), 0), std::find(order.begin(), order.end(), 1));
    camera(0, 24);
    const std::array<int, 6> front = view->lfeFaceOrder();
    EXPECT_LT(std::find(front.begin(), front.end(), 1), std::find(front.begin(), front.end(), 0));

    // The first argument chooses the light look and the second the language, with 1 for French.
    // updateTexts then renews the captions that the controls already hold.
    useLook(false, 1);
    view->updateTexts();
    expectLegibleTexts(*view, page, "french");
    useLook(true, 0);
    expectReadableTexts(*view, page, "light");
}

TEST_F(Page3D, CameraThroughTheViewsOwnHandlers)
{
    view->setSpatialAnalysis(spatialAnalysisOfXml(glitchAndSizesXml()));
    PointerDriver pointer(*view);
    const juce::Point<float> c = centre();
    // At y = 33 the point is above the scene, and the check below makes sure no child control
    // covers it, so the press reaches the page itself.
    const juce::Point<float> sliderGap{600.0f, 8.0f + 24.0f + 1.0f}; // between the yaw and pitch rows
    ASSERT_EQ(view->getComponentAt(sliderGap), view.get());
    const struct
    {
        // A pixel sideways turns the room by 0.4 degrees and a pixel down tilts it by 0.3. 1000 px
        // give 400, wrapped to 40; -500 px give -200, wrapped to 160. 250 px down give 24 + 75 =
        // 99, held at 85, and 200 px up give 24 - 60 = -36, held at -10.
        juce::Point<float> from, by;
        float yaw, pitch;
    } drags[] = {{c, {1000, 0}, 40, 24},          // 400 degrees, one turn less
                 {c, {2000, 0}, 80, 24},          // 800 degrees, two turns less
                 {c, {-500, 0}, 160, 24},         // -200 degrees
                 {c, {0, 200}, 0, 84},            // 24 + 60
                 {c, {0, 250}, 0, 85},            // stops at 85
                 {c, {0, -200}, 0, -10},          // stops at -10
                 {sliderGap, {300, 200}, 0, 24}}; // a drag from the slider rows does not turn the room
    for (const auto& d : drags)
    {
        // Drags add to the present angles, so each one has to start from the same camera for its
        // expected result to hold.
        camera(0, 24);
        pointer.drag(d.from, d.from + d.by);
        EXPECT_EQ(pointer.target(), nullptr);
        // The outcome of the wait is not checked here; the two expectations below report the angle
        // reached together with the drag that led to it.
        pumpMessagesUntil([&] { return view->getYaw() == d.yaw && view->getPitch() == d.pitch; },
                          std::chrono::milliseconds(500));
        EXPECT_EQ(view->getYaw(), d.yaw) << d.by.x << " " << d.by.y;
        EXPECT_EQ(view->getPitch(), d.pitch) << d.by.x << " " << d.by.y;
    }

    // The wheel: -1 halves past the lower bound, upward steps stop at 3; a double click resets everything.
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    view->mouseWheelMove(mouseEventAt(*view, c), wheel);
    EXPECT_EQ(view->getZoom(), 0.5f);
    wheel.deltaY = 0.5f;
    for (int i = 0; i < 10; ++i)
        view->mouseWheelMove(mouseEventAt(*view, c), wheel);
    EXPECT_EQ(view->getZoom(), 3.0f);
    // A NaN that got into the zoom would stay there and spread to every projected point, so such a
    // wheel event must leave the zoom unchanged.
    wheel.deltaY = std::numeric_limits<float>::quiet_NaN();
    view->mouseWheelMove(mouseEventAt(*view, c), wheel);
    EXPECT_EQ(view->getZoom(), 3.0f);
    camera(-120, 60);
    view->mouseDoubleClick(mouseEventAt(*view, c, 2));
    EXPECT_EQ(view->getZoom(), 1.0f);
    // The double click resets the zoom directly, as the line above reads at once, but the angles
    // go through the sliders and have to be waited for.
    EXPECT_TRUE(pumpMessagesUntil([&] { return view->getYaw() == 0.0f && view->getPitch() == 24.0f; }));

    // The camera survives a new programme and clearing.
    camera(30, 40);
    view->clear();
    view->setSpatialAnalysis(spatialAnalysisOfXml(glitchAndSizesXml()));
    EXPECT_EQ(view->getYaw(), 30.0f);
    EXPECT_EQ(view->getPitch(), 40.0f);
}

TEST_F(Page3D, ProjectionFollowsTheCameraAndStaysFinite)
{
    // base is the number of pixels per room unit at depth 0. It takes the smaller of two limits,
    // half of 95% of the scene's height or half of 62% of its width, so the room fits both ways.
    const juce::Point<float> c = centre();
    const float base =
        std::min(0.5f * 0.95f * view->getSceneArea().getHeight(), 0.5f * 0.62f * view->getSceneArea().getWidth());
    // Yaw 0, pitch 0: the centre of the room is the centre of the scene, +x to the right, +z up.
    camera(0, 0);
    EXPECT_EQ(view->project(0, 0, 0), c);
    EXPECT_NEAR(view->project(1, 0, 0).x, c.x + base, 1e-3f);
    // Heights are drawn at 0.52 of the horizontal scale, so the ceiling at z = 1 lies 0.52 x base
    // above the centre. Screen y grows downwards, hence the minus.
    EXPECT_NEAR(view->project(0, 0, 1).y, c.y - 0.52f * base, 1e-3f);
    // The front wall is farther: its point at x = 1 is drawn nearer the centre (divisor 0.26 x 0.8 + 1).
    EXPECT_NEAR(view->project(1, 1, 0).x, c.x + base / 1.208f, 1e-3f);
    // Yaw 90: the right wall is the far wall, the front lies to the left.
    camera(90, 0);
    // Depth grows away from the camera: after the turn, the wall at x = 1 stands one full unit
    // behind the centre of the room.
    EXPECT_NEAR(view->depthOf(1, 0, 0), 1.0f, 1e-6f);
    EXPECT_LT(view->project(0, 1, 0).x, c.x);

    for (const auto& [yaw, pitch] : {std::pair{0.0f, 24.0f}, {90.0f, 85.0f}, {180.0f, -10.0f}, {-45.0f, 60.0f}})
    {
        camera(yaw, pitch);
        // Positions far outside the room, on both sides of it, along each axis and along two
        // diagonals. Some of them lie well behind the camera, where the divisor has to be kept
        // from reaching zero.
        for (const float v : {-1000.0f, 1000.0f})
            for (const auto& p : {view->project(v, 0, 0), view->project(0, v, 0), view->project(0, 0, v),
                                  view->project(v, v, v), view->project(v, -v, v)})
                EXPECT_TRUE(finite(p)) << yaw << " " << pitch << " " << v;
    }
    // Far behind the camera, where the perspective divisor would cross zero.
    camera(0, 0);
    // With the divisor used above, depth -5 gives 1 - 5 x 0.208 = -0.04, just beyond the crossing
    // near -4.8. Without a lower bound, points around there would fly off or flip to the other
    // side.
    const juce::Point<float> behind = view->project(0, -5.0f, 0);
    EXPECT_TRUE(finite(behind));
    // An extent far beyond the room still gives a finite hull.
    ObjectKeyframe huge;
    // Extents are half sizes, so the ellipsoid reaches 500 units both ways and has points in front
    // of the camera and behind it.
    huge.extentX = huge.extentY = huge.extentZ = 500.0f;
    const juce::Rectangle<float> hull = view->extentHullPath(huge).getBounds();
    EXPECT_TRUE(std::isfinite(hull.getWidth()) && std::isfinite(hull.getHeight()));
}

TEST_F(Page3D, HitRadiiAndHoverPrecedence)
{
    SpatialAnalysis a;
    a.objects.push_back(track("Near front", {{0.0, {0.6f, 0.3f, 0.5f}}}));
    // Shares its position with the speaker "Ls", so both markers project to the same pixel and
    // only precedence can decide the hover.
    a.objects.push_back(track("On the speaker", {{0.0, {-0.6f, -0.6f, 0.0f}}}));
    a.speakers.push_back(speaker("Ls", -0.6f, -0.6f, 0.0f));
    a.speakers.push_back(speaker("R", 0.9f, -0.9f, 0.9f));
    a.lfeCount = 1;
    view->setSpatialAnalysis(a);
    // Projection depends on the camera and the page size, not on the programme, so these four
    // points stay valid when the analysis is replaced further down.
    const juce::Point<float> object = view->project(0.6f, 0.3f, 0.5f);
    const juce::Point<float> right = view->project(0.9f, -0.9f, 0.9f);
    const juce::Point<float> lfe = view->project(-0.62f, 0.8f, -0.91f);
    const juce::Point<float> shared = view->project(-0.6f, -0.6f, 0.0f);

    const struct
    {
        // The reach is 14 px for an object, 12 for a speaker and 18 for the unit, and the limit
        // itself is outside: 13.9 hits and 14.0 misses. The columns after the point are the
        // expected object index, speaker index and unit flag, with -1 for none.
        juce::Point<float> at;
        int object, speaker;
        bool lfe;
    } cases[] = {{object + juce::Point<float>(13.9f, 0), 0, -1, false},
                 {object + juce::Point<float>(0, 14.0f), -1, -1, false},
                 {right + juce::Point<float>(0, 11.9f), -1, 1, false},
                 {right + juce::Point<float>(-12.0f, 0), -1, -1, false},
                 {lfe + juce::Point<float>(17.9f, 0), -1, -1, true},
                 {lfe + juce::Point<float>(0, -18.0f), -1, -1, false},
                 {shared, 1, -1, false}}; // the object wins over the speaker under it
    for (const auto& c : cases)
    {
        move(c.at);
        EXPECT_EQ(Inspect::hoverObject(*view), c.object) << c.at.toString();
        EXPECT_EQ(Inspect::hoverSpeaker(*view), c.speaker) << c.at.toString();
        EXPECT_EQ(Inspect::hoverLfe(*view), c.lfe) << c.at.toString();
    }

    // From the object straight onto the unit: one move clears the one and sets the other.
    move(object);
    ASSERT_EQ(Inspect::hoverObject(*view), 0);
    move(lfe);
    EXPECT_EQ(Inspect::hoverObject(*view), -1);
    EXPECT_TRUE(Inspect::hoverLfe(*view));
    // Leaving the page clears the hover whatever position the event carries.
    view->mouseExit(mouseEventAt(*view, {0, 0}));
    EXPECT_FALSE(Inspect::hoverLfe(*view));

    // A speaker over the unit wins; without low-frequency channels the unit is never hit.
    a.speakers.push_back(speaker("Sub", -0.62f, 0.8f, -0.91f));
    view->setSpatialAnalysis(a);
    move(lfe);
    // The new speaker is the third, index 2. With the case of the shared point above, the order is
    // object, then speaker, then unit.
    EXPECT_EQ(Inspect::hoverSpeaker(*view), 2);
    EXPECT_FALSE(Inspect::hoverLfe(*view));
    a.speakers.pop_back();
    a.lfeCount = 0;
    view->setSpatialAnalysis(a);
    move(lfe);
    EXPECT_FALSE(Inspect::hoverLfe(*view));
}

TEST_F(Page3D, HoverBoxesAndCaptions)
{
    const std::string longName = "Dialogue principal avec reverb"; // 30 characters
    ASSERT_EQ(longName.size(), 30u);
    SpatialAnalysis a;
    a.objects.push_back(track("Late", {{12.5, {0.5f, 0.5f, 0.0f}}, {20.0, {0.4f, 0.5f, 0.0f}}}));
    a.objects.push_back(track(longName, {{0.0, {-0.4f, -0.2f, 0.3f}}}));
    a.objects.push_back(track("Hidden chip", {{0.0, {-1.1f, 1.0f, 0.9f}}})); // its chip falls on the caption
    a.speakers.push_back(speaker("Ltf", -1.0f, 1.0f, 1.0f));
    view->setSpatialAnalysis(a);
    // The duration makes the range start at 0. Without it the time could not go back to 3.0 if the
    // range began at a later first keyframe, and "Late", which starts at 12.5, has to be hovered
    // before its start.
    view->setProgrammeDuration(30.0);
    view->setTime(3.0);

    // Before its first keyframe the object is found at that keyframe and says when it starts.
    move(view->project(0.5f, 0.5f, 0.0f));
    ASSERT_EQ(Inspect::hoverObject(*view), 0);
    for (const auto& [language, title] :
         {std::pair{0, "Late (starts at 12.50 s)"}, std::pair{1, "Late (commence \xc3\xa0 12.50 s)"}})
    {
        // hoverInfo builds its text when it is called, so the new language shows without
        // updateTexts.
        useLook(false, language);
        const std::optional<View3D::HoverInfo> info = view->hoverInfo();
        ASSERT_TRUE(info);
        // The French title holds a two-byte UTF-8 letter; juce::String's plain char constructor
        // expects ASCII, so the conversion has to be explicit.
        EXPECT_EQ(info->title, juce::String::fromUTF8(title));
        EXPECT_EQ(info->detail, positionReadout(0.5f, 0.5f, 0.0f));
        EXPECT_EQ(info->anchor, view->project(0.5f, 0.5f, 0.0f));
    }
    useLook(false, 0);
    snapshot(*view, page, "hover-object-before-start");

    // A 30-character name: 23 characters and "..." in its chip, the whole name in the hover box.
    move(view->project(-0.4f, -0.2f, 0.3f));
    ASSERT_EQ(Inspect::hoverObject(*view), 1);
    EXPECT_EQ(view->hoverInfo()->title, juce::String(longName));
    const std::vector<View3D::SceneCaption> captions = view->sceneCaptions(view->sceneItems());
    // Returns null for a marker whose caption was left out. The pointer leads into captions, which
    // must stay unchanged while it is used.
    const auto captionOf = [&](int kind, int index) -> const View3D::SceneCaption*
    {
        for (const auto& c : captions)
            if (c.kind == kind && c.index == index)
                return &c;
        return nullptr;
    };
    ASSERT_NE(captionOf(View3D::SceneItem::object, 1), nullptr);
    EXPECT_EQ(captionOf(View3D::SceneItem::object, 1)->text, juce::String(longName.substr(0, 23) + "..."));
    // The speaker caption "Ltf" and a chip at the same place: the caption is drawn, the chip skipped.
    const float below = view->project(-1.1f, 1.0f, 0.9f).y - view->project(-1.0f, 1.0f, 1.0f).y;
    ASSERT_TRUE(below > 0.5f && below < 29.5f) << below;
    ASSERT_NE(captionOf(View3D::SceneItem::speaker, 0), nullptr);
    EXPECT_EQ(captionOf(View3D::SceneItem::speaker, 0)->text, "Ltf");
    EXPECT_EQ(captionOf(View3D::SceneItem::object, 2), nullptr);

    // The limit is 24 characters: a name of 24 stays whole, while one of 25 keeps its first 23,
    // here ending in a space, and gains "...".
    for (const auto& [name, chip] : {std::pair{"Exactly twenty-four char", "Exactly twenty-four char"},
                                     std::pair{"Twenty-five characters xx", "Twenty-five characters ..."}})
        EXPECT_EQ(View3D::chipText(name), juce::String(chip)) << name;

    // A speaker without level data shows its position alone.
    move(view->project(-1.0f, 1.0f, 1.0f) + juce::Point<float>(0, 13.0f)); // off the object, on the caption
    view->mouseExit(mouseEventAt(*view, {0, 0}));
    // With no objects in this programme, "Hidden chip" close by cannot take the hover from the
    // speaker.
    SpatialAnalysis speakersOnly;
    speakersOnly.speakers.push_back(speaker("Ltf", -1.0f, 1.0f, 1.0f));
    view->setSpatialAnalysis(speakersOnly);
    move(view->project(-1.0f, 1.0f, 1.0f));
    ASSERT_EQ(Inspect::hoverSpeaker(*view), 0);
    EXPECT_FALSE(view->hoverInfo()->detail.contains("Level now"));
    snapshot(*view, page, "speakers-only");
}

// Expected values follow one rule: a step's level is 1 + (dB - loudest) / 40, not below 0, so the
// scale covers the 40 dB under the loudest step.
TEST_F(Page3D, ChannelLevelsMergeByLabelAndScaleToTheLoudestStep)
{
    SpatialAnalysis a;
    a.speakers.push_back(speaker("L", -0.5f, 1.0f, 0.0f));
    a.speakers.push_back(speaker("R", 0.5f, 1.0f, 0.0f));
    a.speakers.push_back(speaker("C", 0.0f, 1.0f, 0.0f));
    a.lfeCount = 1;
    view->setSpatialAnalysis(a);

    AudioAnalysis audio = levelsOf({{TrackKind::speaker, "L", {-30, -20, -50}},
                                    {TrackKind::speaker, "L", {-40, -25, -21, -35}},
                                    {TrackKind::lfe, "LFE", {-60, -70}},
                                    {TrackKind::speaker, "R", {-20, -40, -60, -75}},
                                    {TrackKind::object, "Object", {0, 0}}},
                                   0.5);
    // tracks now has six rows but levelSeries five, so this row lies past the end of the series
    // and "C" must come out without levels.
    audio.tracks.push_back({9, TrackKind::speaker, "C", "", 1.0f}); // no series of its own
    view->setChannelLevels(audio);
    ASSERT_EQ(Inspect::speakerLevels(*view).size(), 2u);
    EXPECT_EQ(Inspect::speakerLevels(*view)[0].name, "L");
    // Tracks with the same label merge step by step, keeping the louder value: -30 over -40, -20
    // over -25, -21 over -50. The longer series supplies the last step, -35.
    EXPECT_EQ(Inspect::speakerLevels(*view)[0].levels, (std::vector<float>{-30, -20, -21, -35}));
    // The object track at 0 dB is not counted here; if it were, the speakers would be scaled
    // against 0 instead of -20.
    EXPECT_EQ(Inspect::speakerLevelMax(*view), -20.0f);
    EXPECT_EQ(Inspect::lfeMax(*view), -60.0f);
    EXPECT_EQ(Inspect::levelHop(*view), 0.5);

    const struct
    {
        // The step is the time divided by the hop, rounded down: 0.7 / 0.5 gives step 1, -40 dB,
        // and 1 - 20 / 40 = 0.5. At 1.9 the level is 0 but db still carries the measured -75;
        // -1000 means that there is no value at all.
        int speaker;
        double time;
        float level, db;
    } cases[] = {{1, 0.0, 1.0f, -20.0f},    {1, 0.7, 0.5f, -40.0f},   {1, 1.2, 0.0f, -60.0f},
                 {1, 1.9, 0.0f, -75.0f},    {1, 2.0, 0.0f, -1000.0f},                           // past the series
                 {1, -0.1, 0.0f, -1000.0f}, {0, 1.0, 0.975f, -21.0f}, {2, 0.0, 0.0f, -1000.0f}, // no series
                 {3, 0.0, 0.0f, -1000.0f}};                                                     // no speaker
    for (const auto& c : cases)
    {
        float db = 0.0f;
        EXPECT_FLOAT_EQ(view->speakerLevelAt(c.speaker, c.time, db), c.level) << c.speaker << " " << c.time;
        EXPECT_EQ(db, c.db) << c.speaker << " " << c.time;
    }
    float db = 0.0f;
    // The low-frequency channel is scaled to its own loudest step: 0.6 s is step 1 at -70 dB, and
    // against -60 that gives 1 - 10 / 40 = 0.75.
    EXPECT_FLOAT_EQ(view->lfeLevelAt(0.6, db), 0.75f);
    EXPECT_EQ(db, -70.0f);

    // Without a time range the time still moves for the levels; a hop that is not positive becomes 0.1 s.
    view->setTime(0.8);
    EXPECT_EQ(view->getCurrentTime(), 0.8);
    // A time is turned into a step through the hop, so a hop of 0 has to be replaced before any
    // level is looked up.
    view->setChannelLevels(levelsOf({{TrackKind::speaker, "L", {-200}}}, 0.0));
    EXPECT_EQ(Inspect::levelHop(*view), 0.1);
    EXPECT_EQ(view->speakerLevelAt(0, 0.0, db), 0.0f); // everything quieter than -150 dBFS
    EXPECT_EQ(db, -1000.0f);
    view->clear();
    EXPECT_FALSE(view->hasChannelLevels());
    EXPECT_EQ(view->getCurrentTime(), 0.0);
}

TEST_F(Page3D, TimeRangeCaptionsAndTooltip)
{
    SpatialAnalysis still;
    still.objects.push_back(track("Still", {{0.0, {0.1f, 0.2f, 0.0f}}}));
    view->setSpatialAnalysis(still);
    EXPECT_FALSE(Inspect::hasTimeRange(*view));
    EXPECT_EQ(Inspect::timeLabel(*view).getText(), "Time: static positions (no position automation in this file)");
    EXPECT_EQ(Inspect::timeSlider(*view).getTooltip(), "");

    // The duration alone creates a range. As nothing moves, the note about static positions goes
    // from the label to the slider's tooltip.
    view->setProgrammeDuration(60.0);
    EXPECT_TRUE(Inspect::hasTimeRange(*view));
    EXPECT_FALSE(Inspect::hasMotion(*view));
    EXPECT_EQ(Inspect::timeLabel(*view).getText(), "Time");
    EXPECT_EQ(Inspect::timeSlider(*view).getTooltip(), "Time: static positions (no position automation in this file)");
    EXPECT_FALSE(Inspect::timeSlider(*view).isVisible()); // the editor's time bar replaces it
    useLook(false, 1);
    view->updateTexts();
    EXPECT_EQ(Inspect::timeLabel(*view).getText(), "Temps");
    useLook(false, 0);

    bool called = false;
    // setTime moves the page and its slider without reporting back, so an owner that calls it in
    // answer to a time change does not start a loop.
    view->onTimeChanged = [&](double) { called = true; };
    // Times are held within the range of 0 to 60: 75 becomes 60 and -3 becomes 0.
    for (const auto& [asked, shown] : {std::pair{75.0, 60.0}, {-3.0, 0.0}, {12.5, 12.5}})
    {
        view->setTime(asked);
        EXPECT_EQ(view->getCurrentTime(), shown) << asked;
        EXPECT_EQ(Inspect::timeSlider(*view).getValue(), shown) << asked;
    }
    EXPECT_FALSE(called);

    // A moving programme starts at its first keyframe; with a duration at 0.
    SpatialAnalysis moving;
    moving.objects.push_back(track("Moving", {{2.0, {0, 0, 0}}, {9.0, {0.5f, 0, 0}}}));
    // Clearing drops the 60 s duration. With it the range would start at 0 instead of at the first
    // keyframe, 2.0.
    view->clear();
    view->setSpatialAnalysis(moving);
    EXPECT_EQ(view->getCurrentTime(), 2.0);
    EXPECT_TRUE(Inspect::hasMotion(*view));
    EXPECT_EQ(Inspect::timeSlider(*view).getTooltip(), "");
    // The range covers the duration and the keyframes alike: 5 s is shorter than the last keyframe
    // at 9 s, so the end stays at 9.
    view->setProgrammeDuration(5.0);
    EXPECT_EQ(Inspect::timeMin(*view), 0.0);
    EXPECT_EQ(Inspect::timeMax(*view), 9.0);

    // The page's own time row, when it shows one, reports the user's moves.
    View3D own;
    mount(own, 900, 600);
    own.setSpatialAnalysis(moving);
    double reported = -1.0;
    own.onTimeChanged = [&](double t) { reported = t; };
    ASSERT_TRUE(Inspect::timeSlider(own).isVisible());
    // A synchronous notification runs the callback inside setValue, so the reported time can be
    // read on the next line.
    Inspect::timeSlider(own).setValue(4.25, juce::sendNotificationSync);
    EXPECT_EQ(reported, 4.25);
    EXPECT_EQ(own.getCurrentTime(), 4.25);
}

// The radius is 6.5 - 2 x depth / 1.7, with depth held within -1.7 and 1.7, times the zoom held
// within 0.7 and 1.6. Depth 0.85 at zoom 2 gives (6.5 - 1) x 1.6 = 8.8; zoom 0.5 counts as 0.7 and
// gives 4.55.
TEST_F(Page3D, MarkerRadii)
{
    const struct
    {
        float depth, zoom, radius;
    } cases[] = {{0.0f, 1.0f, 6.5f},  {0.85f, 1.0f, 5.5f}, {-1.7f, 1.0f, 8.5f}, {-3.0f, 1.0f, 8.5f},
                 {1.7f, 1.0f, 4.5f},  {5.0f, 1.0f, 4.5f},  {0.0f, 3.0f, 10.4f}, {0.0f, 0.5f, 4.55f},
                 {0.85f, 2.0f, 8.8f}, {0.0f, 0.7f, 4.55f}};
    for (const auto& c : cases)
        EXPECT_NEAR(View3D::markerRadius(c.depth, c.zoom), c.radius, 1e-5f) << c.depth << " " << c.zoom;
    // The listener's marker (radius r + 1 at depth 0) and a speaker's square (2r + 2 at depth 0.85).
    EXPECT_NEAR(View3D::markerRadius(0.0f, 1.0f) + 1.0f, 7.5f, 1e-6f);
    EXPECT_NEAR(2.0f * View3D::markerRadius(0.85f, 1.0f) + 2.0f, 13.0f, 1e-5f);
    // The listener always stands at depth 0.
    const std::vector<View3D::SceneItem> items = view->sceneItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, View3D::SceneItem::listener);
    EXPECT_EQ(items[0].depth, 0.0f);
}

TEST_F(Page3D, SceneItemsSortFarthestFirst)
{
    SpatialAnalysis a;
    a.objects.push_back(track("Front", {{0.0, {0.0f, 0.9f, 0.0f}}}));
    a.objects.push_back(track("Empty", {}));
    a.objects.push_back(track("Back", {{1.0, {0.0f, -0.9f, 0.0f}}, {2.0, {0.0f, -0.8f, 0.0f}}}));
    a.speakers.push_back(speaker("C", 0.0f, 1.0f, 0.0f));
    view->setSpatialAnalysis(a);
    view->setTime(0.5); // no range of its own: the time stays at the first keyframe
    const std::vector<View3D::SceneItem> items = view->sceneItems();
    // Two objects, the speaker and the listener, which is always part of the scene.
    ASSERT_EQ(items.size(), 4u); // the object without keyframes is skipped
    // Painting in this order lets nearer markers cover farther ones. Equal depths are allowed.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_GE(items[i - 1].depth, items[i].depth);
    EXPECT_EQ(items.front().kind, View3D::SceneItem::speaker); // the front wall is the farthest at yaw 0
    EXPECT_EQ(items.back().kind, View3D::SceneItem::object);
    // The index counts in the analysis's own object list, so the skipped empty object still takes
    // number 1 and "Back" stays 2.
    EXPECT_EQ(items.back().index, 2);
}

TEST_F(Page3D, HullOfAKnownEllipsoid)
{
    // A turned and tilted camera, so that the outline does not line up with the room's axes.
    camera(30, 40);
    ObjectKeyframe state;
    state.x = 0.2f;
    state.y = -0.1f;
    state.z = 0.3f;
    state.extentX = 0.3f;
    state.extentY = 0.2f;
    state.extentZ = 0.1f;
    const juce::Path hull = view->extentHullPath(state);

    // Every sample of the ellipsoid lies inside the hull or on it, and the hull's box is the samples' box.
    juce::Point<float> lowest{1e9f, 1e9f}, highest{-1e9f, -1e9f};
    const float pi = juce::MathConstants<float>::pi;
    // theta runs from pole to pole with both ends included, hence the division by 7 for 8 rings;
    // phi leaves out the full turn, which would repeat the first column. A hull built on a finer
    // grid could reach beyond these samples, so the two grids have to agree.
    for (int u = 0; u < 8; ++u)
        for (int j = 0; j < 16; ++j)
        {
            const float theta = float(u) * pi / 7.0f, phi = float(j) * 2.0f * pi / 16.0f;
            const juce::Point<float> p =
                view->project(state.x + 0.3f * std::sin(theta) * std::cos(phi),
                              state.y + 0.2f * std::sin(theta) * std::sin(phi), state.z + 0.1f * std::cos(theta));
            lowest = {std::min(lowest.x, p.x), std::min(lowest.y, p.y)};
            highest = {std::max(highest.x, p.x), std::max(highest.y, p.y)};
            // Samples that are corners of the hull lie exactly on its edge, where rounding can
            // make contains() fail, so a distance under 0.01 px from the outline counts as well.
            juce::Point<float> onOutline;
            hull.getNearestPoint(p, onOutline);
            EXPECT_TRUE(hull.contains(p, 0.01f) || onOutline.getDistanceFrom(p) < 0.01f) << u << " " << j;
        }
    EXPECT_NEAR(hull.getBounds().getX(), lowest.x, 1e-3f);
    EXPECT_NEAR(hull.getBounds().getRight(), highest.x, 1e-3f);
    EXPECT_NEAR(hull.getBounds().getY(), lowest.y, 1e-3f);
    EXPECT_NEAR(hull.getBounds().getBottom(), highest.y, 1e-3f);

    // Its corners turn one way only: a convex outline.
    std::vector<juce::Point<float>> corners;
    // A closing element has no point of its own, so reading x1 and y1 from it would add a false
    // corner.
    for (juce::Path::Iterator it(hull); it.next();)
        if (it.elementType != juce::Path::Iterator::closePath)
            corners.push_back({it.x1, it.y1});
    ASSERT_GE(corners.size(), 3u);
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        // The indices wrap round, so the turns at the closing edge are checked too. The cross
        // product must be strictly positive, which also rules out repeated corners and three
        // corners in a line.
        const auto a = corners[i], b = corners[(i + 1) % corners.size()], c = corners[(i + 2) % corners.size()];
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f) << i;
    }
}

TEST_F(Page3D, LowFrequencyRingsAndLegendRows)
{
    // At level 0 no ring is drawn, but the cone keeps a faint fill of 0.1. At full level there are
    // three rings, 0.0972 apart, each a quarter less opaque than the one inside it.
    EXPECT_TRUE(View3D::lfeRings(0.0f).empty());
    EXPECT_FLOAT_EQ(View3D::lfeConeFillAlpha(0.0f), 0.1f);
    const std::vector<View3D::LfeRing> full = View3D::lfeRings(1.0f);
    ASSERT_EQ(full.size(), 3u);
    const float radii[] = {0.2484f, 0.3456f, 0.4428f}, alphas[] = {1.0f, 0.75f, 0.5f};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(full[i].radius, radii[i], 1e-6f) << i;
        EXPECT_FLOAT_EQ(full[i].alpha, alphas[i]) << i;
    }
    EXPECT_FLOAT_EQ(View3D::lfeConeFillAlpha(1.0f), 0.65f);

    using Row = View3D::LegendRow;
    const struct
    {
        // Rows are 14 px high and follow each other every 18 px, ending 18 px above the bottom.
        // Four rows need 14 + 3 x 18 + 18 = 86 px, and each optional row adds 18: 104, then 122.
        // Two low-frequency channels still share one row.
        int lfe;
        bool extent;
        float height;
        std::vector<Row::Kind> kinds;
    } cases[] = {{0, false, 86, {Row::heading, Row::bed, Row::objects, Row::hint}},
                 {1, false, 104, {Row::heading, Row::bed, Row::objects, Row::lowFrequency, Row::hint}},
                 {0, true, 104, {Row::heading, Row::bed, Row::objects, Row::sizeHalo, Row::hint}},
                 {2, true, 122, {Row::heading, Row::bed, Row::objects, Row::sizeHalo, Row::lowFrequency, Row::hint}}};
    const juce::Rectangle<float> area(224.0f, 65.0f, 968.0f, 691.0f); // the paint's area at the usual scene left
    for (const auto& c : cases)
    {
        const std::vector<Row> rows = View3D::legendRows(area, c.lfe, c.extent);
        ASSERT_EQ(rows.size(), c.kinds.size());
        EXPECT_EQ(rows.front().box.getY(), area.getBottom() - c.height);
        EXPECT_EQ(rows.back().box.getBottom(), area.getBottom() - 18.0f);
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].kind, c.kinds[i]) << i;
            EXPECT_EQ(rows[i].box.getX(), 230.0f); // 222 px into a scene at 8
            EXPECT_EQ(rows[i].box.getHeight(), 14.0f);
        }
    }
    EXPECT_EQ(View3D::legendRows({300, 0, 500, 400}, 0, false).front().box.getX(), 64.0f);
}

TEST_F(Page3D, ZoomedSceneLeavesTheCameraRowsAlone)
{
    // The yaw and pitch rows sit above the scene; however far the wheel zooms and the camera turns, the page's own
    // paint leaves their pixels as its background, as without a scene.
    SpatialAnalysis withLfe = spatialAnalysisOfXml(glitchAndSizesXml());
    withLfe.lfeCount = 1;
    view->setSpatialAnalysis(withLfe);
    view->setTime(0.54);
    const struct
    {
        float yaw, pitch;
        int wheelSteps;
    } cases[] = {{0, 24, 0}, {0, 24, 4}, {0, 85, 4}, {90, 5, 4}, {-135, 60, 3}};
    for (const auto& c : cases)
    {
        view->mouseDoubleClick(mouseEventAt(*view, centre(), 2));
        camera(c.yaw, c.pitch);
        for (int i = 0; i < c.wheelSteps; ++i)
        {
            juce::MouseWheelDetails wheel{};
            wheel.deltaY = 1.0f;
            view->mouseWheelMove(mouseEventAt(*view, centre()), wheel);
        }
        // The image starts transparent and is kept in memory by the software renderer, so its
        // pixels can be read back one by one.
        juce::Image image(juce::Image::ARGB, view->getWidth(), view->getHeight(), true, juce::SoftwareImageType());
        {
            // The inner block ends the Graphics object before the pixels are read, so the drawing
            // is complete by then. Calling paint directly draws no child controls, so the sliders
            // in these rows do not count as touched.
            juce::Graphics g(image);
            view->paint(g);
        }
        const int rowsBottom = int(view->getSceneArea().getY());
        // Makes sure the loop below has real rows to look at; with a scene starting at the top it
        // would find nothing and pass.
        ASSERT_GT(rowsBottom, 50);
        int touched = 0;
        for (int y = 0; y < rowsBottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                touched += image.getPixelAt(x, y) != ThemeColours::background ? 1 : 0;
        EXPECT_EQ(touched, 0) << "yaw " << c.yaw << ", pitch " << c.pitch << ", zoom " << view->getZoom();
    }
    snapshot(*view, page, "zoomed-below-the-camera-rows");
}

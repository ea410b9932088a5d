/*
 * Feeds small hand-written object tracks to addSpatialCoherenceItems and checks the metrics and
 * observations it adds to a MixAnalysisReport. A test lists positions as Point values, objectTrack
 * turns them into an ObjectTrack, withObjects puts the tracks into a SpatialAnalysis, and run
 * applies the default thresholds to a fresh report. Items are then looked up by key, and a null
 * result is the expected outcome where a rule must stay quiet. The expected texts are compared
 * whole, in English and often in French, so a changed limit, rounding or wording shows up here.
 */
#include "qc/mix_coherence_rules.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::metricWithKey;
using quillon::testing::observationWithKey;

// Shorthand for one keyframe, filled by position in the tables below: time, x, y, z, gain, extent,
// glitch. The defaults let a row stop early, so {0.1, 0.5f} is a keyframe at full gain with no
// size. Reordering the floats would still compile and silently change what many cases test.
struct Point
{
    double time;
    float x;
    float y = 0.0f;
    float z = 0.0f;
    float gain = 1.0f;
    float extent = 0.0f;
    // Takes the keyframe out of the motion, speed and size results. It adds no jump instant: those
    // live in ObjectTrack::glitchTimes, which the jump tests fill themselves.
    bool glitch = false;
};

// Copies the points in the given order, without sorting or checking them, and leaves glitchTimes
// untouched. An empty list gives a track with no keyframes, which MovingAndStaticObjects relies
// on.
ObjectTrack objectTrack(std::string name, const std::vector<Point>& points)
{
    ObjectTrack track;
    // The id has to be built before the next statement moves the name away; afterwards the
    // parameter's content is unspecified.
    track.id = "AO_" + name;
    track.name = std::move(name);
    for (const Point& p : points)
    {
        ObjectKeyframe k;
        k.time = p.time;
        k.x = p.x;
        k.y = p.y;
        k.z = p.z;
        k.gain = p.gain;
        // A point carries one extent, stored on the x axis. Tests about the other axes set them on
        // the finished keyframe.
        k.extentX = p.extent;
        k.glitch = p.glitch;
        track.keyframes.push_back(k);
    }
    return track;
}

// Each call starts from an empty report, so a missing key means that the rule added nothing for
// this input. The limits quoted in the expected texts hold for default-constructed thresholds, and
// a changed default has to be followed in the tables.
MixAnalysisReport run(const SpatialAnalysis& spatial)
{
    MixAnalysisReport report;
    addSpatialCoherenceItems(report, spatial, MixAnalysisThresholds{});
    return report;
}

SpatialAnalysis withObjects(std::vector<ObjectTrack> objects)
{
    SpatialAnalysis spatial;
    spatial.objects = std::move(objects);
    return spatial;
}

TEST(CoherenceRules, FastMovementsAtMostOncePerSecondPerObject)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<Point>> objects;
        std::size_t fastCount; // 0: no "coh.fast"
        // The instants after merging across objects, so there can be fewer of them than fastCount:
        // movements at 1.0, 1.04 and 2.0 count as three but leave 1.0 and 2.0.
        std::vector<double> times;
        // Expected peak speed over all objects. It is checked in the quiet cases too, because the
        // metric is reported whether or not the limit is passed.
        const char* speed;
    };
    const Case cases[] = {
        {"half a unit in 0.1 s", {{{0.0, 0.0f}, {0.1, 0.5f}}}, 1, {0.0}, "5.0 units/s"},
        // 1.1 - 1.0 is a little more than 0.1 in double: still one window.
        {"the window holds a gap of 0.1 s written as a sum", {{{1.0, 0.0f}, {1.1, 0.5f}}}, 1, {1.0}, "5.0 units/s"},
        {"a second burst 0.8 s later is not counted again",
         {{{0.0, 0.0f}, {0.1, 0.5f}, {0.8, 0.5f}, {0.9, 0.0f}}},
         1,
         {0.0},
         "5.0 units/s"},
        {"a second burst 1.2 s later is",
         {{{0.0, 0.0f}, {0.1, 0.5f}, {1.2, 0.5f}, {1.3, 0.0f}}},
         2,
         {0.0, 1.2},
         "5.0 units/s"},
        {"0.35 units in 0.1 s is not fast", {{{0.0, 0.0f}, {0.1, 0.35f}}}, 0, {}, "3.5 units/s"},
        // The distance is divided by 0.1 s, not by the real gap.
        {"0.3 units in 0.05 s is not fast", {{{0.0, 0.0f}, {0.05, 0.3f}}}, 0, {}, "3.0 units/s"},
        {"keyframes 0.2 s apart give no speed", {{{0.0, 0.0f}, {0.2, 1.0f}}}, 0, {}, "0.0 units/s"},
        {"the farthest keyframe of the window counts",
         {{{0.0, 0.0f}, {0.05, 0.2f}, {0.1, 0.6f}}},
         1,
         {0.0},
         "6.0 units/s"},
        {"a jump marked as a glitch is no movement",
         {{{0.0, 0.0f}, {0.05, 0.9f, 0.0f, 0.0f, 1.0f, 0.0f, true}, {0.1, 0.0f}}},
         0,
         {},
         "0.0 units/s"},
        // Each object has its own once-per-second limit; their instants closer than 0.05 s then merge.
        {"two objects moving at nearly the same time",
         {{{1.0, 0.0f}, {1.1, 0.5f}}, {{1.04, 0.0f}, {1.14, -0.5f}}, {{2.0, 0.0f}, {2.1, 0.5f}}},
         3,
         {1.0, 2.0},
         "5.0 units/s"},
    };
    for (const Case& c : cases)
    {
        std::vector<ObjectTrack> objects;
        for (std::size_t i = 0; i < c.objects.size(); ++i)
            objects.push_back(objectTrack(std::to_string(i + 1), c.objects[i]));
        const auto report = run(withObjects(objects));
        // The lookup returns a pointer that the next line dereferences, so a missing metric has to
        // end the test here.
        ASSERT_NE(metricWithKey(report, "objects.speed"), nullptr) << c.name;
        EXPECT_EQ(metricWithKey(report, "objects.speed")->value.en, c.speed) << c.name;
        const auto* o = observationWithKey(report, "coh.fast");
        if (c.fastCount == 0)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->title.en, std::to_string(c.fastCount) + " very fast movement(s) (over 4 units/s).") << c.name;
        // Exact comparison of doubles works because an instant is expected to be the time of the
        // keyframe that starts the movement, such as 1.2, and not a computed value.
        EXPECT_EQ(o->times, c.times) << c.name;
    }
}

TEST(CoherenceRules, DenseKeyframesAreMeasuredOverTheWholeWindow)
{
    // A steady sweep along x written with keyframes a few milliseconds or less apart: its speed is measured
    // over the full 0.1 s window, however many keyframes the window holds.
    struct Case
    {
        const char* name;
        double step;          // seconds between keyframes
        double unitsPerSecond; // of the sweep
        const char* speed;
        bool fast;
    };
    const Case cases[] = {
        {"10 ms apart", 0.010, 6.0, "6.0 units/s", true},
        {"1 ms apart", 0.001, 6.0, "6.0 units/s", true},
        {"0.25 ms apart", 0.00025, 6.0, "6.0 units/s", true},
        {"1 ms apart, slow", 0.001, 3.0, "3.0 units/s", false},
    };
    for (const Case& c : cases)
    {
        std::vector<Point> points;
        // The cast truncates, so 0.5 is added to round to the nearest count; a quotient a hair
        // under 250 would otherwise lose a keyframe. The steps give 25, 250 and 1000 intervals,
        // and at 0.25 ms a 0.1 s window spans about 400 keyframes.
        const int count = static_cast<int>(0.25 / c.step + 0.5); // a quarter of a second of movement
        // Both ends are included. The sweep starts at x = -0.5, and at 6 units/s it ends at 1.0
        // and covers 0.6 units in any full window, hence 6.0 units/s. Stopping the search after a
        // fixed number of keyframes would report less for the dense cases.
        for (int i = 0; i <= count; ++i)
            points.push_back({i * c.step, static_cast<float>(i * c.step * c.unitsPerSecond) - 0.5f});
        const auto report = run(withObjects({objectTrack("Sweep", points)}));
        ASSERT_NE(metricWithKey(report, "objects.speed"), nullptr) << c.name;
        EXPECT_EQ(metricWithKey(report, "objects.speed")->value.en, c.speed) << c.name;
        const auto* o = observationWithKey(report, "coh.fast");
        EXPECT_EQ(o != nullptr, c.fast) << c.name;
        if (o != nullptr)
        {
            // The whole sweep is fast, but it lasts only a quarter of a second, so the
            // once-per-second limit leaves the first keyframe as the single instant.
            EXPECT_EQ(o->times, std::vector<double>{0.0}) << c.name;
        }
    }
}

// Checks wording, number format and the cut of long lists. French numbers take a decimal comma, as
// in 5,0, while instants keep the point in both languages.
TEST(CoherenceRules, FastMovementTexts)
{
    std::vector<Point> points;
    // Seven bursts two seconds apart: six instants shown, all seven kept.
    for (int i = 0; i < 7; ++i)
    {
        // Starting at 60 s makes the instants cross into minutes, so 60.0 must read 1:00.0. The
        // way back to x = 0 takes 1.9 s, far longer than the window, so it adds no movement of its
        // own.
        points.push_back({2.0 * i + 60.0, 0.0f});
        points.push_back({2.0 * i + 60.1, 0.5f});
    }
    const auto report = run(withObjects({objectTrack("Bee", points)}));
    const auto* o = observationWithKey(report, "coh.fast");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->section, MixSection::SpatialCoherence);
    EXPECT_EQ(o->severity, ObservationSeverity::Info);
    EXPECT_EQ(o->title.fr, "7 mouvement(s) très rapide(s) (plus de 4 unités/s).");
    // The four dots are the three that mark a cut list plus the full stop of the sentence.
    EXPECT_EQ(o->detail.en, "At: 1:00.0, 1:02.0, 1:04.0, 1:06.0, 1:08.0, 1:10.0, ....");
    EXPECT_EQ(o->detail.fr, "À : 1:00.0, 1:02.0, 1:04.0, 1:06.0, 1:08.0, 1:10.0, ....");
    EXPECT_EQ(o->times.size(), 7u);
    EXPECT_EQ(metricWithKey(report, "objects.speed")->value.fr, "5,0 unités/s");
}

TEST(CoherenceRules, GainAutomation)
{
    struct Case
    {
        const char* name;
        std::vector<float> gains; // keyframes one second apart
        const char* metricEn;
        const char* metricFr;
        // Also steers the loop: with nullptr the case ends once the observation is found absent,
        // and detailFr is not read.
        const char* detailEn; // nullptr: no "coh.gain"
        const char* detailFr;
    };
    const Case cases[] = {
        {"down to silence",
         {1.0f, 0.0f, 1.0f},
         "1 (down to silence)",
         "1 (jusqu'au silence)",
         "Fade: down to silence, lowest at 0:01.0.",
         "Fade : jusqu'au silence, minimum à 0:01.0."},
        {"a tenth down is 0.92 dB",
         {1.0f, 0.9f},
         "1 (0.9 dB)",
         "1 (0,9 dB)",
         "Fade: 0.9 dB range, lowest at 0:01.0.",
         "Fade : écart de 0,9 dB, minimum à 0:01.0."},
        {"0.45 dB is no automation", {1.0f, 0.95f}, "0", "0", nullptr, nullptr},
        {"a polarity flip is no range", {1.0f, -1.0f}, "0", "0", nullptr, nullptr},
        // The first keyframe with the smallest gain gives the instant.
        {"lowest twice",
         {0.5f, 0.25f, 1.0f, 0.25f},
         "1 (12.0 dB)",
         "1 (12,0 dB)",
         "Fade: 12.0 dB range, lowest at 0:01.0.",
         "Fade : écart de 12,0 dB, minimum à 0:01.0."},
        {"silent throughout", {0.0f, 0.0f}, "0", "0", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<Point> points;
        for (std::size_t i = 0; i < c.gains.size(); ++i)
            points.push_back({static_cast<double>(i), 0.0f, 1.0f, 0.0f, c.gains[i]});
        const auto report = run(withObjects({objectTrack("Fade", points)}));
        const auto* m = metricWithKey(report, "objects.gain");
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->section, MixSection::DynamicsAndBalance) << c.name;
        EXPECT_EQ(m->value.en, c.metricEn) << c.name;
        EXPECT_EQ(m->value.fr, c.metricFr) << c.name;
        const auto* o = observationWithKey(report, "coh.gain");
        if (!c.detailEn)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->section, MixSection::DynamicsAndBalance) << c.name;
        EXPECT_EQ(o->title.en, "1 object(s) with gain automation in the ADM metadata.") << c.name;
        EXPECT_EQ(o->detail.en, c.detailEn) << c.name;
        EXPECT_EQ(o->detail.fr, c.detailFr) << c.name;
        // Each case that reaches this line has its first minimum at index 1. In the "lowest twice"
        // case the equal gain at 3 s must not replace it.
        EXPECT_EQ(o->times, std::vector<double>{1.0}) << c.name;
    }
}

// The detail is ordered by falling range: D 40, B 20, C 12. A, with 6 dB, is dropped from the list
// and from the instants, yet still counts in the title and in the metric.
TEST(CoherenceRules, FourGainRecordsListTheThreeLargest)
{
    // Ranges 6, 20, 12 and 40 dB (lowest at 3, 2, 1 and 4 s).
    const auto fade = [](const char* name, double lowAt, float low) {
        return objectTrack(name, {{0.0, 0.0f, 1.0f, 0.0f, 1.0f}, {lowAt, 0.0f, 1.0f, 0.0f, low}});
    };
    const auto report =
        run(withObjects({fade("A", 3.0, 0.5f), fade("B", 2.0, 0.1f), fade("C", 1.0, 0.25f), fade("D", 4.0, 0.01f)}));
    const auto* o = observationWithKey(report, "coh.gain");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.fr, "4 objet(s) avec une automation de gain dans les métadonnées ADM.");
    EXPECT_EQ(o->detail.en, "D: 40.0 dB range, lowest at 0:04.0; B: 20.0 dB range, lowest at 0:02.0; "
                            "C: 12.0 dB range, lowest at 0:01.0….");
    EXPECT_EQ(o->detail.fr, "D : écart de 40,0 dB, minimum à 0:04.0 ; B : écart de 20,0 dB, minimum à 0:02.0 ; "
                            "C : écart de 12,0 dB, minimum à 0:01.0….");
    // Instants come in time order, unlike the detail, which is ordered by range. The 3.0 of A is
    // absent because A is not listed.
    EXPECT_EQ(o->times, (std::vector<double>{1.0, 2.0, 4.0}));
    EXPECT_EQ(metricWithKey(report, "objects.gain")->value.en, "4 (40.0 dB)");
}

// The jumps are read from glitchTimes alone; the single keyframe of each object carries no glitch
// mark.
TEST(CoherenceRules, PositionJumpsMergedAndListed)
{
    // Seven jumps on two objects; 10.02 lies within 0.05 s of 10.0 and merges into it.
    ObjectTrack a = objectTrack("A", {{0.0, 0.0f, 1.0f}});
    a.glitchTimes = {1.0, 3.0, 5.0, 10.0};
    ObjectTrack b = objectTrack("B", {{0.0, 0.0f, 1.0f}});
    b.glitchTimes = {2.0, 10.02, 12.0, 14.0};
    const auto report = run(withObjects({a, b}));
    const auto* o = observationWithKey(report, "coh.jumps");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->severity, ObservationSeverity::Check);
    // The title counts the instants of both objects before merging, 4 + 4 = 8. The merged list
    // further down holds 7, with 10.0 standing for 10.02 as well.
    EXPECT_EQ(o->title.en, "8 brief position jump(s) (away and back in < 0.1 s).");
    EXPECT_EQ(o->title.fr, "8 saut(s) bref(s) de position (aller-retour en moins de 0,1 s).");
    // The text stops after six instants and marks the cut, while the times list also keeps 14.0.
    EXPECT_EQ(o->detail.en, "First at: 0:01.0, 0:02.0, 0:03.0, 0:05.0, 0:10.0, 0:12.0, ....");
    EXPECT_EQ(o->detail.fr, "Premiers à : 0:01.0, 0:02.0, 0:03.0, 0:05.0, 0:10.0, 0:12.0, ....");
    EXPECT_EQ(o->times, (std::vector<double>{1.0, 2.0, 3.0, 5.0, 10.0, 12.0, 14.0}));
}

// The marked keyframes hold large changes of position and extents up to 0.9, so any rule that
// forgot to skip them would give a different value here.
TEST(CoherenceRules, KeyframesOfAJumpSayNothingAboutSizeMotionOrSpeed)
{
    // Every keyframe lies inside a marked jump: the object is static, has no size and no speed, but its gain
    // automation and its jump instants still count.
    ObjectTrack object = objectTrack("Glitchy", {{0.0, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f, true},
                                                 {0.05, 1.0f, 0.0f, 0.0f, 0.0f, 0.9f, true},
                                                 {0.1, -1.0f, 0.0f, 0.0f, 1.0f, 0.5f, true}});
    // Set by hand because the glitch marks alone would not produce the jump observation.
    object.glitchTimes = {0.0};
    const auto report = run(withObjects({object}));
    EXPECT_EQ(metricWithKey(report, "objects.motion")->value.en, "0 / 1");
    EXPECT_EQ(metricWithKey(report, "objects.size")->value.en, "0 (0.00)");
    EXPECT_EQ(metricWithKey(report, "objects.speed")->value.en, "0.0 units/s");
    // The gain goes 1, 0, 1 across the marked keyframes, and the gain rule reads them all the
    // same.
    EXPECT_EQ(metricWithKey(report, "objects.gain")->value.en, "1 (down to silence)");
    EXPECT_NE(observationWithKey(report, "coh.jumps"), nullptr);
    EXPECT_NE(observationWithKey(report, "coh.static"), nullptr);
    EXPECT_EQ(observationWithKey(report, "space.size"), nullptr);
}

// An object moves when its range on some axis exceeds 0.05. The metric reads "moving / static",
// and an object without keyframes goes to the static side. The remark that everything is static
// needs at least one object and no moving one.
TEST(CoherenceRules, MovingAndStaticObjects)
{
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        const char* motion;
    };
    const Case cases[] = {
        {"one keyframe", {{0.0, 0.3f}}, "0 / 1"},
        {"a range of 0.05 is still static", {{0.0, 0.0f}, {5.0, 0.05f}}, "0 / 1"},
        {"0.06 on one axis moves", {{0.0, 0.0f, 0.0f}, {5.0, 0.0f, 0.0f, 0.06f}}, "1 / 0"},
        {"no keyframe", {}, "0 / 1"},
        // Out-of-range positions stay what they are: a fixed object far outside the unit cube is static.
        {"far outside the unit cube", {{0.0, 20.0f, 20.0f, 20.0f}, {5.0, 20.0f, 20.0f, 20.0f}}, "0 / 1"},
    };
    for (const Case& c : cases)
    {
        const auto report = run(withObjects({objectTrack("O", c.points)}));
        ASSERT_NE(metricWithKey(report, "objects.motion"), nullptr) << c.name;
        EXPECT_EQ(metricWithKey(report, "objects.motion")->value.en, c.motion) << c.name;
        // The first character is the number of moving objects; with the single object of each
        // case, '0' means that all of them are static.
        const bool allStatic = c.motion[0] == '0';
        EXPECT_EQ(observationWithKey(report, "coh.static") != nullptr, allStatic) << c.name;
    }

    const auto mixed =
        run(withObjects({objectTrack("Still", {{0.0, 0.0f}}), objectTrack("Moving", {{0.0, 0.0f}, {2.0, 1.0f}})}));
    EXPECT_EQ(metricWithKey(mixed, "objects.motion")->value.en, "1 / 1");
    EXPECT_EQ(observationWithKey(mixed, "coh.static"), nullptr);
    const auto stillReport = run(withObjects({objectTrack("Still", {{0.0, 0.0f}})}));
    const auto* still = observationWithKey(stillReport, "coh.static");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->title.fr, "Tous les objets sont statiques.");
}

// An object has a size when its largest extent exceeds 0.05. The metric gives the number of such
// objects and the largest extent; the observation lists the three largest with the instant of
// each.
TEST(CoherenceRules, ObjectSizes)
{
    // Sizes 0.05 (not above the limit), 0.3, 0.8, 0.3 again (later: listed after the first) and 0.2.
    const auto sized = [](const char* name, float extent, double at) {
        return objectTrack(name, {{0.0, 0.0f, 1.0f}, {at, 0.0f, 1.0f, 0.0f, 1.0f, extent}});
    };
    const auto report = run(withObjects({sized("Edge", 0.05f, 1.0), sized("Pad", 0.3f, 2.0), sized("Wash", 0.8f, 75.3),
                                         sized("Choir", 0.3f, 4.0), sized("Rain", 0.2f, 5.0)}));
    const auto* m = metricWithKey(report, "objects.size");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->section, MixSection::UseOfSpace);
    EXPECT_EQ(m->value.en, "4 (0.80)");
    EXPECT_EQ(m->value.fr, "4 (0,80)");
    const auto* o = observationWithKey(report, "space.size");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->section, MixSection::UseOfSpace);
    EXPECT_EQ(o->title.en, "4 object(s) have a size (over 0.05).");
    EXPECT_EQ(o->title.fr, "4 objet(s) ont une taille (plus de 0,05).");
    EXPECT_EQ(o->detail.en, "Largest: Wash 0.80 @ 1:15.3; Pad 0.30 @ 0:02.0; Choir 0.30 @ 0:04.0.");
    EXPECT_EQ(o->detail.fr, "Les plus grandes : Wash 0,80 @ 1:15.3; Pad 0,30 @ 0:02.0; Choir 0,30 @ 0:04.0.");
    // Only the three listed objects contribute, sorted by time: Pad 2.0, Choir 4.0, Wash 75.3.
    // Rain at 5.0 is counted but not listed, so its instant is left out.
    EXPECT_EQ(o->times, (std::vector<double>{2.0, 4.0, 75.3}));

    // The largest extent of any axis counts; a size at the limit does not.
    ObjectTrack tall = objectTrack("Tall", {{0.0, 0.0f}});
    tall.keyframes[0].extentZ = 0.4f;
    EXPECT_EQ(metricWithKey(run(withObjects({tall})), "objects.size")->value.en, "1 (0.40)");
    const auto edge = run(withObjects({sized("Edge", 0.05f, 1.0)}));
    // The value in brackets is the largest extent found even when no object counts, hence 0
    // objects but 0.05.
    EXPECT_EQ(metricWithKey(edge, "objects.size")->value.en, "0 (0.05)");
    EXPECT_EQ(observationWithKey(edge, "space.size"), nullptr);
}

// The count comes from closePairs and the list from proximities, and the two are deliberately
// different here: 4 pairs against 5 records. The detail takes the first three records whose last
// field is true. B / D is skipped for its false, and B / C would be the fourth.
TEST(CoherenceRules, CloseApproaches)
{
    // One object is needed for the metric to appear: without objects no metric is written, as
    // AProgrammeWithoutObjects shows.
    SpatialAnalysis spatial = withObjects({objectTrack("A", {{0.0, 0.0f}})});
    spatial.closePairs = 4;
    spatial.proximities = {{"A", "B", 0.0f, 30.0, true},
                           {"A", "C", 0.01f, 5.0, true},
                           {"B", "D", 0.02f, 12.5, false},
                           {"C", "D", 0.03f, 20.0, true},
                           {"B", "C", 0.05f, 1.0, true}};
    const auto report = run(spatial);
    EXPECT_EQ(metricWithKey(report, "objects.collisions")->value.en, "4 (< 0.10)");
    EXPECT_EQ(metricWithKey(report, "objects.collisions")->value.fr, "4 (< 0,10)");
    const auto* o = observationWithKey(report, "coh.collisions");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->severity, ObservationSeverity::Note);
    EXPECT_EQ(o->kind, MeasurementKind::Interpretation);
    EXPECT_EQ(o->title.en, "4 pair(s) of objects come very close to each other.");
    EXPECT_EQ(o->title.fr, "4 paire(s) d'objets se rapprochent fortement.");
    EXPECT_EQ(o->detail.en, "A / B @ 0:30.0; A / C @ 0:05.0; C / D @ 0:20.0.");
    // The detail holds only names and instants, so it has nothing to translate.
    EXPECT_EQ(o->detail.fr, o->detail.en);
    // Sorted by time, whereas the detail keeps the order of the records: 30.0, 5.0, 20.0.
    EXPECT_EQ(o->times, (std::vector<double>{5.0, 20.0, 30.0}));
}

// With no objects the object metrics are left out entirely instead of being written as zeros.
TEST(CoherenceRules, AProgrammeWithoutObjects)
{
    const auto none = run(SpatialAnalysis{});
    EXPECT_TRUE(none.metrics.empty());
    EXPECT_TRUE(none.observations.empty());

    // Close approaches follow the pair count alone.
    SpatialAnalysis pairsOnly;
    pairsOnly.closePairs = 1;
    pairsOnly.proximities = {{"A", "B", 0.0f, 1.0, true}};
    const auto report = run(pairsOnly);
    EXPECT_TRUE(report.metrics.empty());
    ASSERT_EQ(report.observations.size(), 1u);
    EXPECT_EQ(report.observations[0].key, "coh.collisions");
}

TEST(CoherenceRules, ManyKeyframesAtOneInstantAreMeasuredInBoundedTime)
{
    // A hostile track: 200000 keyframes at one instant, every other one a unit away. Measured against every
    // later keyframe this would take 2e10 distances; the distance budget keeps it to a few times 1e8.
    std::vector<Point> points;
    // Positions alternate between x = 0 and x = 1, so the farthest partner is found at once: 1 /
    // 0.1 = 10.0 units/s. An early end of the search must still leave this result intact. No clock
    // is read, so a lost budget would show as a very long run.
    for (int i = 0; i < 200000; ++i)
        points.push_back({0.0, static_cast<float>(i % 2)});
    const auto report = run(withObjects({objectTrack("Swarm", points)}));
    EXPECT_EQ(metricWithKey(report, "objects.speed")->value.en, "10.0 units/s");
    const auto* o = observationWithKey(report, "coh.fast");
    ASSERT_NE(o, nullptr);
    // All keyframes share the time 0.0, so the limit per second leaves one movement.
    EXPECT_EQ(o->times, std::vector<double>{0.0});
}

// Calls largestExtent directly. The middle axis is the largest here, so a version that looked only
// at the first or the last axis would fail.
TEST(CoherenceRules, LargestExtentIsTheLargestAxis)
{
    ObjectKeyframe k;
    EXPECT_EQ(largestExtent(k), 0.0f);
    k.extentX = 0.1f;
    k.extentY = 0.3f;
    k.extentZ = 0.2f;
    EXPECT_EQ(largestExtent(k), 0.3f);
}
} // namespace

/*
 * Checks the sweep over object keyframes and the results built on it: the smallest gap of each
 * pair, the number of active objects, the merged list of times and the single steps of the
 * cursors. A slow reference measures all pairs at all times. Hand-written cases hold it and the
 * real function to the same expected lists, and random programmes then compare the two for exact
 * equality. Further tests limit the work by a budget and watch the heap while the sweep runs. The
 * rotation test at the end stands apart from the sweep.
 */
#include "model/keyframe_sweep.h"
#include "model/object_activity.h"
#include "model/object_proximity.h"
#include "model/spatial_analysis.h"
#include "model/view_rotation.h"

#include "support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace quillon;

namespace quillon
{
void PrintTo(const ObjectProximity& p, std::ostream* out)
{
    *out << "{" << p.objectA << " / " << p.objectB << ", gap " << p.gap << ", time " << p.time
         << (p.close ? ", close}" : "}");
}

// Lives in namespace quillon so that gtest and the comparison inside std::vector find it by
// argument-dependent lookup.
bool operator==(const ObjectProximity& a, const ObjectProximity& b)
{
    // Bit for bit: the fast sweep must give exactly what measuring every pair at every time gives.
    return a.objectA == b.objectA && a.objectB == b.objectB && a.gap == b.gap && a.time == b.time && a.close == b.close;
}
} // namespace quillon

namespace
{
/** A keyframe at a time and position, with the same extent along every axis. */
ObjectKeyframe at(double time, float x, float y = 0.0f, float z = 0.0f, float extent = 0.0f, bool glitch = false)
{
    ObjectKeyframe k;
    k.time = time;
    k.x = x;
    k.y = y;
    k.z = z;
    k.extentX = k.extentY = k.extentZ = extent;
    k.glitch = glitch;
    return k;
}

ObjectTrack track(const std::string& name, std::vector<ObjectKeyframe> keyframes)
{
    ObjectTrack t;
    t.id = "AO_" + name;
    t.name = name;
    t.keyframes = std::move(keyframes);
    return t;
}

SpatialAnalysis analysisOf(std::vector<ObjectTrack> tracks)
{
    SpatialAnalysis analysis;
    analysis.objects = std::move(tracks);
    return analysis;
}

/** Every pair measured at every keyframe time, as plainly as it can be written. */
std::vector<ObjectProximity> everyPairAtEveryTime(const SpatialAnalysis& analysis, float threshold)
{
    std::vector<double> times;
    for (const auto& t : analysis.objects)
        for (const auto& k : t.keyframes)
            times.push_back(k.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    const std::size_t n = analysis.objects.size();
    // next[i] counts the keyframes passed so far. current[i] is the index of the last one without
    // a glitch plus one, so 0 means that the track has not started.
    std::vector<std::size_t> next(n, 0), current(n, 0);
    // An n by n table of which only the half with a < b is used. The largest float marks a pair
    // that was never measured.
    std::vector<float> best(n * n, std::numeric_limits<float>::max());
    std::vector<double> bestTime(n * n, 0.0);
    for (const double t : times)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const auto& keyframes = analysis.objects[i].keyframes;
            // The tolerance lets a keyframe take effect up to 1e-9 s early: one at 1.0 is already
            // current at 1.0 - 0.5e-9. The loop, rather than a single step, catches several
            // keyframes at one time, and the last of them without a glitch wins.
            while (next[i] < keyframes.size() && keyframes[next[i]].time <= t + 1e-9)
            {
                if (!keyframes[next[i]].glitch)
                    current[i] = next[i] + 1;
                ++next[i];
            }
        }
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
            {
                if (current[a] == 0 || current[b] == 0)
                    continue;
                const auto& ka = analysis.objects[a].keyframes[current[a] - 1];
                const auto& kb = analysis.objects[b].keyframes[current[b] - 1];
                const float dx = ka.x - kb.x;
                const float dy = ka.y - kb.y;
                const float dz = ka.z - kb.z;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                const float ra = std::max(std::max(ka.extentX, ka.extentY), ka.extentZ);
                const float rb = std::max(std::max(kb.extentX, kb.extentY), kb.extentZ);
                // Overlap is cut to 0. The order of the arguments matters: std::max returns its
                // first argument when the comparison with a NaN is false, so a position that is
                // not a number gives a NaN gap, which the comparison below never accepts. Swapped,
                // the pair would be reported as touching.
                const float gap = std::max(d - ra - rb, 0.0f);
                // Strictly smaller, so that a gap reached twice keeps its earlier time.
                if (gap < best[a * n + b])
                {
                    best[a * n + b] = gap;
                    bestTime[a * n + b] = t;
                }
            }
    }
    std::vector<ObjectProximity> result;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            if (best[a * n + b] < std::numeric_limits<float>::max())
                result.push_back({analysis.objects[a].name, analysis.objects[b].name, best[a * n + b],
                                  bestTime[a * n + b], threshold > best[a * n + b]});
    // Stable, because equal gaps must stay in pair order, which is the order of the loops above. A
    // plain sort could swap them and break the exact comparison.
    std::stable_sort(result.begin(), result.end(), [](const auto& l, const auto& r) { return l.gap < r.gap; });
    return result;
}

/** Random programmes of the shapes that matter: aligned and unaligned block times, times within the 1e-9 s
    tolerance of one another, late starts, glitch keyframes, objects that stand still, touch or overlap. */
SpatialAnalysis randomAnalysis(std::mt19937& random)
{
    const auto uniform = [&](double low, double high) { return std::uniform_real_distribution<>(low, high)(random); };
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    const int tracks = std::uniform_int_distribution<>(0, 12)(random);
    std::vector<ObjectTrack> list;
    for (int i = 0; i < tracks; ++i)
    {
        const int count = std::uniform_int_distribution<>(1, 30)(random);
        const bool aligned = chance(0.5);
        double time = chance(0.3) ? uniform(0.0, 5.0) : 0.0;
        float x = static_cast<float>(uniform(-1, 1)), y = static_cast<float>(uniform(-1, 1)), z = 0.0f;
        std::vector<ObjectKeyframe> keyframes;
        for (int k = 0; k < count; ++k)
        {
            if (!chance(0.2)) // else: the same position again
            {
                x = static_cast<float>(uniform(-1, 1));
                y = static_cast<float>(uniform(-1, 1));
                z = chance(0.5) ? 0.0f : static_cast<float>(uniform(-0.5, 0.5));
            }
            const float extent = chance(0.5) ? 0.0f : static_cast<float>(uniform(0, 0.3));
            // The first keyframe is never a glitch, so every random track is active from its first
            // time.
            keyframes.push_back(at(time, x, y, z, extent, k > 0 && chance(0.15)));
            if (chance(0.2))
                keyframes.back().extentZ = static_cast<float>(uniform(0, 0.6));
            if (aligned)
                time += 0.125 * std::uniform_int_distribution<>(0, 2)(random);
            else if (chance(0.1))
                time += 0.6e-9; // inside the tolerance of the time before
            else
                time += uniform(0.0, 0.3);
        }
        // An occasional name shared by two tracks (one object with two channels).
        list.push_back(track(chance(0.1) && i > 0 ? list.back().name : "obj" + std::to_string(i), keyframes));
    }
    return analysisOf(std::move(list));
}
} // namespace

TEST(FindObjectProximities, EdgeCases)
{
    // These fractions are exact in float, so the expected gaps can be compared for equality:
    // 0.3125 - 0.125 - 0.0625 is exactly 0.125.
    const float e = 0.125f;
    const float half = 0.0625f;
    struct Case
    {
        std::string what;
        std::vector<ObjectTrack> tracks;
        float threshold;
        std::vector<ObjectProximity> expected;
    };
    // In the late start, A first stands 0.25 from B's place, but B begins at 5 s, when A has moved
    // to 10; the gap is 9.75. In the tolerance case all three pairs get the time 1.0 - 0.5e-9,
    // because B's keyframe at 1.0 already counts there. In the case out of time order, B's first
    // keyframe is at 3, so its later ones wait behind it; at 3 s all of them are passed at once,
    // the last one puts B at 2, and A at 0.5 is 1.5 away.
    const std::vector<Case> cases = {
        {"no object tracks", {}, 0.1f, {}},
        {"one object track", {track("A", {at(0, 0)})}, 0.1f, {}},
        {"gap 0.125 between the extents: not close",
         {track("A", {at(0, 0, 0, 0, e)}), track("B", {at(0, 0.3125f, 0, 0, half)})},
         0.1f,
         {{"A", "B", 0.125f, 0.0, false}}},
        {"gap 0.0625: close",
         {track("A", {at(0, 0, 0, 0, e)}), track("B", {at(0, 0.25f, 0, 0, half)})},
         0.1f,
         {{"A", "B", 0.0625f, 0.0, true}}},
        {"gap exactly at the threshold: not close",
         {track("A", {at(0, 0, 0, 0, e)}), track("B", {at(0, 0.3125f, 0, 0, half)})},
         0.125f,
         {{"A", "B", 0.125f, 0.0, false}}},
        {"overlapping boxes: gap 0, never negative",
         {track("A", {at(0, 0, 0, 0, 0.5f)}), track("B", {at(0, 0.25f, 0, 0, 0.5f)})},
         0.1f,
         {{"A", "B", 0.0f, 0.0, true}}},
        {"the largest extent is the radius",
         {track("A", {[]
                      {
                          auto k = at(0, 0);
                          k.extentZ = 0.25f;
                          return k;
                      }()}),
          track("B", {at(0, 1)})},
         0.1f,
         {{"A", "B", 0.75f, 0.0, false}}},
        {"a late start is measured only from its start",
         {track("A", {at(0, 0), at(5, 10)}), track("B", {at(5, 0.25f)})},
         0.1f,
         {{"A", "B", 9.75f, 5.0, false}}},
        {"a glitch keyframe never becomes the current one",
         {track("A", {at(0, 0)}), track("B", {at(0, 1), at(0.01, 0, 0, 0, 0, true), at(0.02, 1)})},
         0.1f,
         {{"A", "B", 1.0f, 0.0, false}}},
        {"the same keyframe without its glitch flag",
         {track("A", {at(0, 0)}), track("B", {at(0, 1), at(0.01, 0), at(0.02, 1)})},
         0.1f,
         {{"A", "B", 0.0f, 0.01, true}}},
        {"the smallest gap reached twice: the earlier time",
         {track("A", {at(0, 0)}), track("B", {at(0, 1), at(1, 0.5f), at(2, 1), at(3, 0.5f)})},
         0.1f,
         {{"A", "B", 0.5f, 1.0, false}}},
        {"two tracks of one object are a pair too",
         {track("A", {at(0, 0)}), track("A", {at(0, 0.5f)})},
         0.1f,
         {{"A", "A", 0.5f, 0.0, false}}},
        {"sorted by gap, equal gaps in pair order",
         {track("A", {at(0, 0)}), track("B", {at(0, 2)}), track("C", {at(0, -1)}), track("D", {at(0, 1)})},
         0.1f,
         {{"A", "C", 1.0f, 0.0, false},
          {"A", "D", 1.0f, 0.0, false},
          {"B", "D", 1.0f, 0.0, false},
          {"A", "B", 2.0f, 0.0, false},
          {"C", "D", 2.0f, 0.0, false},
          {"B", "C", 3.0f, 0.0, false}}},
        {"a keyframe within 1e-9 s counts at the time before",
         {track("A", {at(0, 0)}), track("B", {at(0, 1), at(1.0, 0.5f)}), track("C", {at(1.0 - 0.5e-9, 5)})},
         0.1f,
         {{"A", "B", 0.5f, 1.0 - 0.5e-9, false},
          {"B", "C", 4.5f, 1.0 - 0.5e-9, false},
          {"A", "C", 5.0f, 1.0 - 0.5e-9, false}}},
        {"a track out of time order (not one that the build makes) is swept over every time",
         {track("A", {at(0, 0), at(2, 0.5f)}), track("B", {at(3, 3), at(1.0 - 0.5e-9, 1), at(1.0, 2)})},
         0.1f,
         {{"A", "B", 1.5f, 3.0, false}}},
        {"a position that is not a number leaves its pairs out",
         {track("A", {at(0, 0)}), track("B", {at(0, std::nanf(""))}), track("C", {at(0, 1)})},
         0.1f,
         {{"A", "C", 1.0f, 0.0, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SpatialAnalysis analysis = analysisOf(c.tracks);
        EXPECT_EQ(findObjectProximities(analysis, c.threshold), c.expected);
        // The same list is expected from the slow reference, which proves it on known answers
        // before the random test relies on it.
        EXPECT_EQ(everyPairAtEveryTime(analysis, c.threshold), c.expected);
    }
}

TEST(FindObjectProximities, SameResultsAsMeasuringEveryPairAtEveryTime)
{
    // A fixed seed repeats the same programmes on each run. The distributions are not specified
    // bit for bit, so another standard library may draw different ones.
    std::mt19937 random(20261221);
    for (int run = 0; run < 300; ++run)
    {
        const SpatialAnalysis analysis = randomAnalysis(random);
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_EQ(findObjectProximities(analysis, 0.1f), everyPairAtEveryTime(analysis, 0.1f));

        // The counts come at the same times, found by the sweep itself.
        const std::vector<double> times = allKeyframeTimes(analysis);
        const std::vector<ActiveObjectCount> counts = activeObjectCounts(analysis);
        ASSERT_EQ(counts.size(), times.size());
        for (std::size_t i = 0; i < times.size(); ++i)
        {
            // Counted from the definition: an object is active from its first keyframe without a
            // glitch, within the tolerance, and never ends. No cursor is involved, so an error in
            // the sweep cannot hide in both numbers.
            int started = 0;
            for (const auto& t : analysis.objects)
                started += std::any_of(t.keyframes.begin(), t.keyframes.end(),
                                       [&](const ObjectKeyframe& k) { return !k.glitch && k.time <= times[i] + 1e-9; });
            ASSERT_EQ(counts[i].time, times[i]);
            ASSERT_EQ(counts[i].count, started) << "at " << times[i];
        }
    }
}

TEST(FindObjectProximities, BudgetPairsTheLeadingTracksExactly)
{
    std::vector<ObjectTrack> tracks;
    for (int i = 0; i < 6; ++i)
    {
        std::vector<ObjectKeyframe> keyframes;
        // The offset of 0.01 per track stays below the keyframe step of 0.1, so no two tracks
        // share a time and each keyframe is a step of its own.
        for (int k = 0; k < 10; ++k)
            keyframes.push_back(at(k * 0.1 + i * 0.01, static_cast<float>((i * 7 + k * 3) % 5), static_cast<float>(i)));
        tracks.push_back(track("obj" + std::to_string(i), keyframes));
    }
    const SpatialAnalysis analysis = analysisOf(tracks);
    // Six tracks of ten keyframes: pairing the first m costs 10 m (m - 1) measurements.
    struct Case
    {
        ProximityBudget budget;
        std::size_t paired;
    };
    // The largest m whose cost fits is taken. Three tracks would cost 60, so a limit of 50 leaves
    // two at 20, and 299 misses the 300 of all six by one and leaves five at 200. Below 20 not
    // even one pair fits, and a single track has none, so both give 0 rather than 1.
    const std::vector<Case> cases = {
        {{}, 6}, {{4, 1000}, 4}, {{6, 300}, 6}, {{6, 299}, 5}, {{6, 50}, 2}, {{6, 19}, 0}, {{1, 1000}, 0},
    };
    const auto everyPair = everyPairAtEveryTime(analysis, 0.1f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.budget.maxTracks) + " tracks, " + std::to_string(c.budget.maxMeasurements));
        ASSERT_EQ(proximityTrackCount(analysis, c.budget), c.paired);
        // The pairs kept are exactly those of the leading tracks, measured over the whole programme's times.
        auto expected = everyPair;
        // objectB is the later track of a pair, so its number alone, behind the "obj" prefix,
        // tells whether both are among the paired ones.
        std::erase_if(expected, [&](const ObjectProximity& p) { return std::stoul(p.objectB.substr(3)) >= c.paired; });
        EXPECT_EQ(expected.size(), c.paired * (c.paired > 0 ? c.paired - 1 : 0) / 2);
        EXPECT_EQ(findObjectProximities(analysis, 0.1f, c.budget), expected);
    }
}

TEST(FindObjectProximities, ThousandsOfObjectsStayWithinTheBudget)
{
    std::vector<ObjectTrack> tracks;
    for (int i = 0; i < 3000; ++i)
        tracks.push_back(track("obj" + std::to_string(i), {at(i * 1e-3, static_cast<float>(i % 17), 0.0f)}));
    const SpatialAnalysis analysis = analysisOf(tracks);
    EXPECT_EQ(proximityTrackCount(analysis), 512u);
    EXPECT_EQ(findObjectProximities(analysis, 0.1f).size(), 512u * 511u / 2u);
}

TEST(FindObjectProximities, TheSweepWalksThePairedTracksAlone)
{
    // A hundred thousand tracks, of which the budget pairs eight: the work and the memory follow the eight.
    std::vector<ObjectTrack> tracks;
    for (int i = 0; i < 100000; ++i)
        tracks.push_back(track("obj" + std::to_string(i), {at(i * 1e-3, static_cast<float>(i % 17), 0.0f)}));
    const SpatialAnalysis analysis = analysisOf(tracks);
    std::vector<ObjectProximity> pairs;
    // The analysis itself is already on the heap, so its share is taken off the peak before the
    // comparison.
    const std::size_t heapBefore = quillon::testing::heapCounts().live;
    const auto heap = quillon::testing::heapCountsOf([&] { pairs = findObjectProximities(analysis, 0.1f, {8, 1000}); });
    EXPECT_EQ(pairs.size(), 8u * 7u / 2u);
    // 64 KiB is 65536 bytes. Even one byte per track would need 100000, so a table sized by the
    // whole programme fails this check.
    EXPECT_LT(heap.peak - heapBefore, std::size_t{64} << 10);
}

TEST(ActiveObjectCounts, CountsAtEveryKeyframeTime)
{
    struct Case
    {
        std::string what;
        std::vector<ObjectTrack> tracks;
        std::vector<std::pair<double, int>> expected;
    };
    // A time gets an entry even when nothing starts there: the glitch at 1 s is listed with the
    // count still at 1. Two keyframes at one time give one entry, while the two times half a
    // nanosecond apart stay separate entries, both counting 2.
    const std::vector<Case> cases = {
        {"no object tracks", {}, {}},
        {"objects starting at 0, 2 and 5 s",
         {track("A", {at(0, 0)}), track("B", {at(2, 0)}), track("C", {at(5, 0)})},
         {{0, 1}, {2, 2}, {5, 3}}},
        {"objects stay active; every keyframe time counts",
         {track("A", {at(0, 0), at(1, 0), at(3, 0)}), track("B", {at(1, 0), at(1, 0)})},
         {{0, 1}, {1, 2}, {3, 2}}},
        {"a track whose first keyframe is a glitch starts at its first other keyframe",
         {track("A", {at(0, 0)}), track("B", {at(1, 0, 0, 0, 0, true), at(2, 0)})},
         {{0, 1}, {1, 1}, {2, 2}}},
        {"a start within 1e-9 s counts at the time before",
         {track("A", {at(0, 0)}), track("B", {at(1e-9 / 2, 0)})},
         {{0, 2}, {1e-9 / 2, 2}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<double, int>> counts;
        for (const auto& count : activeObjectCounts(analysisOf(c.tracks)))
            counts.emplace_back(count.time, count.count);
        EXPECT_EQ(counts, c.expected);
    }
}

TEST(ActiveObjectCounts, TheBudgetEndsTheListAtTheLastTimeItReaches)
{
    // Five keyframes at four times: 0 (A), 1 (A and B), 2 (B) and 3 (A).
    const SpatialAnalysis analysis =
        analysisOf({track("A", {at(0, 0), at(1, 0), at(3, 0)}), track("B", {at(1, 0), at(2, 0)})});
    struct Case
    {
        std::size_t maxKeyframes;
        std::vector<std::pair<double, int>> expected;
        bool whole;
    };
    // A time is listed only if all keyframes at it fit. Three keyframes reach through 1 s, where A
    // and B each have one. With two the budget would end between them and B's start could be
    // missed, so the list stops after 0 s. A list cut short is marked by activityIsWhole returning
    // false.
    const std::vector<Case> cases = {
        {5, {{0, 1}, {1, 2}, {2, 2}, {3, 2}}, true},
        {4, {{0, 1}, {1, 2}, {2, 2}}, false},
        {3, {{0, 1}, {1, 2}}, false},
        {2, {{0, 1}}, false},
        {0, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.maxKeyframes) + " keyframes");
        const ActivityBudget budget{c.maxKeyframes};
        std::vector<std::pair<double, int>> counts;
        for (const auto& count : activeObjectCounts(analysis, budget))
            counts.emplace_back(count.time, count.count);
        EXPECT_EQ(counts, c.expected);
        EXPECT_EQ(activityIsWhole(analysis, budget), c.whole);
    }
}

// The empty track adds nothing. A NaN time must not reach the sort: it compares false with
// everything, which breaks the order that std::sort requires.
TEST(AllKeyframeTimes, SortedWithoutDuplicates)
{
    const std::vector<double> expected = {0.0, 0.5, 1.0, 2.0, 3.0};
    EXPECT_EQ(allKeyframeTimes(analysisOf({track("A", {at(0, 0), at(1, 0, 0, 0, 0, true), at(3, 0)}),
                                           track("B", {at(0.5, 0), at(1, 0), at(2, 0)}), track("C", {})})),
              expected);
    // A track out of order (not one that the build makes) or with a time that is not a number is still sorted.
    EXPECT_EQ(allKeyframeTimes(analysisOf({track("A", {at(3, 0), at(std::nan(""), 0), at(0, 0)}),
                                           track("B", {at(2, 0), at(0.5, 0), at(1, 0)})})),
              (std::vector<double>{0.0, 0.5, 1.0, 2.0, 3.0}));
    EXPECT_TRUE(allKeyframeTimes(SpatialAnalysis{}).empty());
}

TEST(KeyframeCursors, PassesKeyframesUpToTheTimeAndTheTolerance)
{
    const std::vector<ObjectTrack> tracks = {
        track("A", {at(1.0, 0), at(1.0 + 0.6e-9, 0), at(1.0 + 1.2e-9, 0, 0, 0, 0, true), at(2.0, 0)}),
        track("B", {at(1.5, 0)}),
    };
    KeyframeCursors cursors(tracks);
    struct Step
    {
        double t;
        std::vector<std::size_t> changed;
        std::size_t nextA, currentA, nextB, currentB, active;
    };
    // At 1.0 the limit is 1.0 + 1e-9, so A's second keyframe is passed as well and the third, at
    // 1.0 + 1.2e-9, is not. At 1.5 B starts and the active count becomes 2. At 2.0 A's current
    // value jumps from 2 to 4 because the third keyframe was a glitch. The last step lies past all
    // keyframes and changes nothing.
    const std::vector<Step> steps = {
        {0.5, {}, 0, 0, 0, 0, 0},          {1.0, {0}, 2, 2, 0, 0, 1},
        {1.0 + 0.6e-9, {}, 3, 2, 0, 0, 1}, // passes only the glitch keyframe
        {1.5, {1}, 3, 2, 1, 1, 2},         {2.0, {0}, 4, 4, 1, 1, 2},
        {9.0, {}, 4, 4, 1, 1, 2},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.t);
        // The cursors keep their place between steps, so the rows depend on one another and must
        // stay in rising time order.
        const auto changed = cursors.advance(step.t);
        EXPECT_EQ(std::vector<std::size_t>(changed.begin(), changed.end()), step.changed);
        EXPECT_EQ(cursors.next(0), step.nextA);
        EXPECT_EQ(cursors.current(0), step.currentA);
        EXPECT_EQ(cursors.next(1), step.nextB);
        EXPECT_EQ(cursors.current(1), step.currentB);
        EXPECT_EQ(cursors.activeCount(), step.active);
    }
}

TEST(RotateForView, YawThenPitch)
{
    struct Case
    {
        float x, y, z, yaw, pitch;
        ViewPoint expected;
    };
    // Without rotation a point (x, y, z) becomes (x, -z, y): the second view axis points down and
    // the third takes y. Yaw turns x towards y, so at 45 degrees (1, 1, 0) becomes (0, 1.414, 0)
    // and its third view coordinate is the square root of 2. Pitch turns y towards z, so at 90
    // degrees (0, 1, 0) rises to (0, 0, 1) and shows as (0, -1, 0).
    const std::vector<Case> cases = {
        {1, 0, 0, 90, 0, {0, 0, 1}},  {0, 1, 0, 0, 90, {0, -1, 0}},         {0, 0, 1, 0, 90, {0, 0, -1}},
        {0, 1, 0, 0, 0, {0, 0, 1}},   {0, 0, 1, 0, 0, {0, -1, 0}},          {1, 0, 0, 0, 0, {1, 0, 0}},
        {0, 1, 0, 90, 0, {-1, 0, 0}}, {1, 1, 0, 45, 0, {0, 0, 1.4142135f}},
    };
    for (const auto& c : cases)
    {
        const ViewPoint p = rotateForView(c.x, c.y, c.z, c.yaw, c.pitch);
        // An angle of 90 degrees has no exact value in radians, so a small tolerance takes the
        // place of equality.
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.yaw << " " << c.pitch;
    }
}

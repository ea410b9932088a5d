#include "model/object_proximity.h"

#include "model/keyframe_sweep.h"
#include "model/spatial_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon
{
namespace
{
constexpr float noGap = std::numeric_limits<float>::max();

/** The current position and radius of every paired track; not a number while a track is inactive, so that its
    gaps are never taken. */
struct Positions
{
    explicit Positions(std::size_t count) : x(count, std::numeric_limits<float>::quiet_NaN()), y(x), z(x), radius(x) {}

    /** Takes the keyframe as track i's position; false when nothing that the gap depends on changed. */
    bool move(std::size_t i, const ObjectKeyframe& keyframe)
    {
        const float r = std::max(std::max(keyframe.extentX, keyframe.extentY), keyframe.extentZ);
        if (keyframe.x == x[i] && keyframe.y == y[i] && keyframe.z == z[i] && r == radius[i])
            return false;
        x[i] = keyframe.x;
        y[i] = keyframe.y;
        z[i] = keyframe.z;
        radius[i] = r;
        return true;
    }

    std::vector<float> x, y, z, radius;
};

/** The smallest gaps found so far, one row per track: row a holds, for every other track b, the smallest gap of
    the pair measured when a moved, and the keyframe time at which it was first found. The
    pair's result is the better of its two entries. */
class GapTable
{
  public:
    explicit GapTable(std::size_t count) : count_(count), gap_(count * count, noGap), time_(count * count, 0.0) {}

    /** Measures track a against every other track at time t.

        A first pass, free of square roots so that it runs vectorised, counts the tracks b that may improve on
        the pair's best gap: gap < best needs distance < best + ra + rb <= best + |ra| + |rb| = u, so a squared
        distance of u^2 x 1.002 or more (a margin far above the rounding of the gap) cannot. The second pass
        computes the gap of the candidates exactly as the plain definition does, with the pair's lower-indexed
        track first so that both rows give it bit for bit alike, and stops after the last one. It takes the
        margin 1.001, so that it never finds more candidates than the first pass counted, however the compiler
        rounds either. */
    void measure(const Positions& p, std::size_t a, double t)
    {
        const float xa = p.x[a];
        const float ya = p.y[a];
        const float za = p.z[a];
        const float ra = p.radius[a];
        const float absRa = std::fabs(ra);
        float* gaps = gap_.data() + a * count_;
        double* times = time_.data() + a * count_;
        const auto mayImprove = [&](std::size_t b, float dx, float dy, float dz, float margin)
        {
            const float u = gaps[b] + absRa + std::fabs(p.radius[b]);
            return (dx * dx + dy * dy + dz * dz) < u * u * margin;
        };
        std::uint32_t candidates = 0;
        for (std::size_t b = 0; b < count_; ++b)
            candidates += mayImprove(b, p.x[b] - xa, p.y[b] - ya, p.z[b] - za, 1.002f) ? 1u : 0u;
        // Track a itself counts as one unless its position is not a number; it is never measured.
        candidates -= mayImprove(a, p.x[a] - xa, p.y[a] - ya, p.z[a] - za, 1.002f) ? 1u : 0u;
        for (std::size_t b = 0; candidates > 0 && b < count_; ++b)
        {
            const float dx = p.x[b] - xa;
            const float dy = p.y[b] - ya;
            const float dz = p.z[b] - za;
            if (b == a || !mayImprove(b, dx, dy, dz, 1.001f))
                continue;
            --candidates;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float g = std::max(b < a ? d - p.radius[b] - ra : d - ra - p.radius[b], 0.0f);
            if (g < gaps[b])
            {
                gaps[b] = g;
                times[b] = t;
            }
        }
    }

    /** The smallest gap of the pair a < b and the first time it was found at (ties keep the earlier time). */
    std::pair<float, double> best(std::size_t a, std::size_t b) const
    {
        const float fromA = gap_[a * count_ + b];
        const float fromB = gap_[b * count_ + a];
        const double timeA = time_[a * count_ + b];
        const double timeB = time_[b * count_ + a];
        if (fromA < fromB)
            return {fromA, timeA};
        if (fromB < fromA)
            return {fromB, timeB};
        return {fromA, std::min(timeA, timeB)};
    }

  private:
    std::size_t count_;
    std::vector<float> gap_;
    std::vector<double> time_;
};
} // namespace

std::size_t proximityTrackCount(const SpatialAnalysis& analysis, const ProximityBudget& budget)
{
    const std::size_t tracks = std::min(analysis.objects.size(), budget.maxTracks);
    std::vector<std::uint64_t> keyframesBefore(tracks + 1, 0);
    for (std::size_t i = 0; i < tracks; ++i)
        keyframesBefore[i + 1] = keyframesBefore[i] + analysis.objects[i].keyframes.size();
    for (std::size_t m = tracks; m >= 2; --m)
    {
        const std::uint64_t keyframes = keyframesBefore[m];
        const std::uint64_t others = m - 1;
        if (keyframes <= budget.maxMeasurements / others)
            return m;
    }
    return 0;
}

std::vector<ObjectProximity> findObjectProximities(const SpatialAnalysis& analysis, float threshold,
                                                   const ProximityBudget& budget)
{
    const std::size_t count = proximityTrackCount(analysis, budget);
    if (count < 2)
        return {};

    // The sweep walks the paired tracks alone: the budget counts their keyframes, and the tracks left out would
    // only add times at which no pair kept moves.
    const std::span<const ObjectTrack> tracks = std::span<const ObjectTrack>(analysis.objects).first(count);
    KeyframeCursors cursors(tracks);
    Positions positions(count);
    GapTable table(count);
    std::vector<std::size_t> moved;
    sweepKeyframeTimes(tracks, cursors,
                       [&](double t, std::span<const std::size_t> changed)
                       {
                           // Every track that moves at this time takes its new position before any pair is
                           // measured.
                           moved.clear();
                           for (const std::size_t i : changed)
                               if (positions.move(i, tracks[i].keyframes[cursors.current(i) - 1]))
                                   moved.push_back(i);
                           for (const std::size_t i : moved)
                               table.measure(positions, i, t);
                       });

    std::vector<ObjectProximity> result;
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = a + 1; b < count; ++b)
        {
            const auto [gap, time] = table.best(a, b);
            if (gap < noGap)
                result.push_back({tracks[a].name, tracks[b].name, gap, time, threshold > gap});
        }
    std::stable_sort(result.begin(), result.end(),
                     [](const ObjectProximity& l, const ObjectProximity& r) { return l.gap < r.gap; });
    return result;
}
} // namespace quillon

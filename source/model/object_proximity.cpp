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
    the pair measured when a moved, and the step (index of the keyframe time) at which it was first found. The
    pair's result is the better of its two entries. */
class GapTable
{
  public:
    explicit GapTable(std::size_t count)
        : count_(count), gap_(count * count, noGap), step_(count * count, 0), candidate_(count, 0)
    {
    }

    /** Measures track a against every other track at step s.

        A first pass, free of square roots so that it runs vectorised, keeps only the tracks b that can improve
        on the pair's best gap: gap < best needs distance < best + ra + rb <= best + |ra| + |rb| = u, so a
        squared distance of u^2 x 1.002 or more (a margin far above the rounding of the gap) cannot. The gap of a
        candidate is then computed exactly as the plain definition does, with the pair's lower-indexed track
        first, so that both rows give it bit for bit alike. */
    void measure(const Positions& p, std::size_t a, std::uint32_t s)
    {
        const float xa = p.x[a];
        const float ya = p.y[a];
        const float za = p.z[a];
        const float ra = p.radius[a];
        const float absRa = std::fabs(ra);
        float* gaps = gap_.data() + a * count_;
        std::uint32_t* steps = step_.data() + a * count_;
        std::uint32_t* candidate = candidate_.data();
        std::uint32_t candidates = 0;
        for (std::size_t b = 0; b < count_; ++b)
        {
            const float dx = p.x[b] - xa;
            const float dy = p.y[b] - ya;
            const float dz = p.z[b] - za;
            const float u = gaps[b] + absRa + std::fabs(p.radius[b]);
            candidate[b] = (dx * dx + dy * dy + dz * dz) < u * u * 1.002f ? 1u : 0u;
            candidates += candidate[b];
        }
        // Track a itself is always one (its squared distance 0 is below its never-taken gap with itself).
        candidates -= candidate[a];
        candidate[a] = 0;
        for (std::size_t b = 0; candidates > 0; ++b)
        {
            if (candidate[b] == 0)
                continue;
            --candidates;
            const float dx = p.x[b] - xa;
            const float dy = p.y[b] - ya;
            const float dz = p.z[b] - za;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float g = std::max(b < a ? d - p.radius[b] - ra : d - ra - p.radius[b], 0.0f);
            if (g < gaps[b])
            {
                gaps[b] = g;
                steps[b] = s;
            }
        }
    }

    /** The smallest gap of the pair a < b and the first step it was found at (ties keep the earlier step). */
    std::pair<float, std::uint32_t> best(std::size_t a, std::size_t b) const
    {
        const float fromA = gap_[a * count_ + b];
        const float fromB = gap_[b * count_ + a];
        const std::uint32_t stepA = step_[a * count_ + b];
        const std::uint32_t stepB = step_[b * count_ + a];
        if (fromA < fromB)
            return {fromA, stepA};
        if (fromB < fromA)
            return {fromB, stepB};
        return {fromA, std::min(stepA, stepB)};
    }

  private:
    std::size_t count_;
    std::vector<float> gap_;
    std::vector<std::uint32_t> step_;
    std::vector<std::uint32_t> candidate_;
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
    const std::vector<double> times = allKeyframeTimes(analysis);
    if (count < 2 || times.empty() || times.size() > std::numeric_limits<std::uint32_t>::max())
        return {};

    const std::span<const ObjectTrack> tracks(analysis.objects.data(), count);
    KeyframeCursors cursors(tracks);
    Positions positions(count);
    GapTable table(count);
    std::vector<std::size_t> moved;
    for (std::size_t s = 0; s < times.size(); ++s)
    {
        // Every track that moves at this time takes its new position before any pair is measured.
        moved.clear();
        for (const std::size_t i : cursors.advance(times[s]))
            if (positions.move(i, tracks[i].keyframes[cursors.current(i) - 1]))
                moved.push_back(i);
        for (const std::size_t i : moved)
            table.measure(positions, i, static_cast<std::uint32_t>(s));
    }

    std::vector<ObjectProximity> result;
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = a + 1; b < count; ++b)
        {
            const auto [gap, step] = table.best(a, b);
            if (gap < noGap)
                result.push_back({tracks[a].name, tracks[b].name, gap, times[step], threshold > gap});
        }
    std::stable_sort(result.begin(), result.end(),
                     [](const ObjectProximity& l, const ObjectProximity& r) { return l.gap < r.gap; });
    return result;
}
} // namespace quillon

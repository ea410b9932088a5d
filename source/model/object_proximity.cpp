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
    explicit GapTable(std::size_t count) : count_(count), gap_(count * count, noGap), step_(count * count, 0) {}

    /** Measures track a against every other track at step s. The gap of a pair is always computed with its
        lower-indexed track first, so that both rows give it bit for bit alike. */
    void measure(const Positions& p, std::size_t a, std::uint32_t s)
    {
        const float xa = p.x[a];
        const float ya = p.y[a];
        const float za = p.z[a];
        const float ra = p.radius[a];
        float* gaps = gap_.data() + a * count_;
        std::uint32_t* steps = step_.data() + a * count_;
        for (std::size_t b = 0; b < a; ++b)
        {
            const float dx = p.x[b] - xa;
            const float dy = p.y[b] - ya;
            const float dz = p.z[b] - za;
            const float g = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - p.radius[b] - ra, 0.0f);
            const bool better = g < gaps[b];
            gaps[b] = better ? g : gaps[b];
            steps[b] = better ? s : steps[b];
        }
        for (std::size_t b = a + 1; b < count_; ++b)
        {
            const float dx = xa - p.x[b];
            const float dy = ya - p.y[b];
            const float dz = za - p.z[b];
            const float g = std::max(std::sqrt(dx * dx + dy * dy + dz * dz) - ra - p.radius[b], 0.0f);
            const bool better = g < gaps[b];
            gaps[b] = better ? g : gaps[b];
            steps[b] = better ? s : steps[b];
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

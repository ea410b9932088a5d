/*
 * Counts the active objects at each keyframe time in one sweep over the tracks; the sweep moves
 * the shared cursors, and the callback reads the count from them. activityIsWhole compares the
 * keyframe total with the same budget without sweeping.
 */
#include "model/object_activity.h"

#include "model/keyframe_sweep.h"
#include "model/spatial_analysis.h"

#include <algorithm>
#include <limits>

namespace quillon
{
std::vector<ActiveObjectCount> activeObjectCounts(const SpatialAnalysis& analysis, const ActivityBudget& budget)
{
    std::vector<ActiveObjectCount> counts;
    KeyframeCursors cursors(analysis.objects);
    constexpr std::size_t largestCount = std::numeric_limits<std::int32_t>::max();
    sweepKeyframeTimesWithin(
        analysis.objects, cursors, budget.maxKeyframes,
        [&](double t, std::span<const std::size_t>) {
            // Clamped before the cast, so that a huge count cannot turn negative.
            counts.push_back({t, static_cast<std::int32_t>(std::min(cursors.activeCount(), largestCount))});
        });
    return counts;
}

bool activityIsWhole(const SpatialAnalysis& analysis, const ActivityBudget& budget)
{
    std::size_t keyframes = 0;
    for (const auto& track : analysis.objects)
        keyframes += track.keyframes.size();
    return keyframes <= budget.maxKeyframes;
}
} // namespace quillon

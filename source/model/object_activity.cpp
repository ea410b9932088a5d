#include "model/object_activity.h"

#include "model/keyframe_sweep.h"
#include "model/spatial_analysis.h"

#include <algorithm>
#include <limits>

namespace quillon
{
std::vector<ActiveObjectCount> activeObjectCounts(const SpatialAnalysis& analysis)
{
    const std::vector<double> times = allKeyframeTimes(analysis);
    std::vector<ActiveObjectCount> counts;
    counts.reserve(times.size());
    KeyframeCursors cursors(analysis.objects);
    constexpr std::size_t largestCount = std::numeric_limits<std::int32_t>::max();
    for (const double t : times)
    {
        cursors.advance(t);
        counts.push_back({t, static_cast<std::int32_t>(std::min(cursors.activeCount(), largestCount))});
    }
    return counts;
}
} // namespace quillon

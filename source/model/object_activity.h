#pragma once

/** How many objects of a programme are active at each of its keyframe times. */

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon
{
struct SpatialAnalysis;

/** The number of active object tracks at one keyframe time. */
struct ActiveObjectCount
{
    /** Seconds. */
    double time = 0.0;
    /** Object tracks active at that time. */
    std::int32_t count = 0;
};

/** How much work `activeObjectCounts` may do, so that a record of millions of keyframes cannot hold up the
    views: the keyframes the sweep walks. The default is the most keyframes `buildSpatialAnalysis` makes
    (`SpatialLimits::maxKeyframes`), so that the record of any document is counted whole. */
struct ActivityBudget
{
    std::size_t maxKeyframes = std::size_t{1} << 25;
};

/** One count per keyframe time of the programme (`allKeyframeTimes`), ascending: the object tracks that have a
    non-glitch keyframe at or before the time (within 1e-9 s). Never decreases along the list; empty without
    object tracks.

    When the sweep passes more keyframes than the budget allows, the list ends at the last time it reached
    within the budget (the counts listed stay exact); `activityIsWhole` tells. */
std::vector<ActiveObjectCount> activeObjectCounts(const SpatialAnalysis& analysis, const ActivityBudget& budget = {});

/** True when the record's keyframes are within the budget: `activeObjectCounts` then counts every keyframe time. */
bool activityIsWhole(const SpatialAnalysis& analysis, const ActivityBudget& budget = {});
} // namespace quillon

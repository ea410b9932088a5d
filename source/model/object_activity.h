#pragma once

/** How many objects of a programme are active at each of its keyframe times. */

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

/** One count per keyframe time of the programme (`allKeyframeTimes`), ascending: the object tracks that have a
    non-glitch keyframe at or before the time (within 1e-9 s). Never decreases along the list; empty without
    object tracks. */
std::vector<ActiveObjectCount> activeObjectCounts(const SpatialAnalysis& analysis);
} // namespace quillon

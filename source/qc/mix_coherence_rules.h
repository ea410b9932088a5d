#pragma once

#include <cstddef>

#include "model/object_track.h"
#include "model/spatial_analysis.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** The largest of a keyframe's three extents: the object's size as the rules judge it. */
float largestExtent(const ObjectKeyframe& keyframe);

/** How many later keyframes the speed of a keyframe is measured against, at most. Real programmes have a few
    keyframes per 0.1 s; only a track with more than this many within 0.1 s (blocks shorter than about 1.5 ms)
    is measured against fewer than all of them, which keeps a hostile track from taking quadratic time. */
inline constexpr std::size_t maxSpeedLookahead = 64;

/** The items that the objects' ADM trajectories give, without audio: moving and static objects, the fastest
    movement and the very fast ones, close approaches, object sizes (use of space), ADM gain automation
    (dynamics and balance) and the brief position jumps found when the trajectories were read. The metrics
    come only when the programme has objects; close approaches are reported whenever there are some. */
void addSpatialCoherenceItems(MixAnalysisReport& report, const SpatialAnalysis& spatial,
                              const MixAnalysisThresholds& thresholds);
} // namespace quillon

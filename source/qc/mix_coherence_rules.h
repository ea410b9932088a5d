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

/** How many distances the speeds of one programme's objects take, at most, together. While it lasts, each
    keyframe is measured against every later keyframe within 0.1 s (a real programme needs a few per keyframe,
    keyframes 1 ms apart need 100); once it is spent, against `sampledSpeedComparisons` of them spread evenly
    over the window, its last one included, so that a hostile track (millions of keyframes at one instant) stays
    bounded in time while a steady sweep still reads its full speed. */
inline constexpr std::size_t speedDistanceBudget = std::size_t{1} << 27;
inline constexpr std::size_t sampledSpeedComparisons = 64;

/** The items that the objects' ADM trajectories give, without audio: moving and static objects, the fastest
    movement and the very fast ones, close approaches, object sizes (use of space), ADM gain automation
    (dynamics and balance) and the brief position jumps found when the trajectories were read. The metrics
    come only when the programme has objects; close approaches are reported whenever there are some. */
void addSpatialCoherenceItems(MixAnalysisReport& report, const SpatialAnalysis& spatial,
                              const MixAnalysisThresholds& thresholds);
} // namespace quillon

#pragma once

#include <span>

#include "engine/audio_analysis.h"
#include "model/object_track.h"
#include "model/spatial_analysis.h"
#include "qc/mix_block_measurements.h"
#include "qc/mix_report.h"
#include "qc/qc_report.h"

namespace quillon
{
/** Every keyframe lies within 0.02 of the reference on each of x, y and z (in single precision, 0.02 itself
    within); true for no keyframes. */
bool isStaticPosition(std::span<const ObjectKeyframe> keyframes, const ObjectKeyframe& reference);

/** The points of attention of a file with usable audio: the 5.1 downmix mode its metadata sets, silent object
    tracks and bed channels (the LFE left to its own rules), tracks the ADM does not describe, a truncated
    file, the IMPORTANT ADM findings one by one and the count of metadata failures and warnings (only with a
    `qc`). Before them, in a file without bed, fixed objects parked on three or more ear-level bed speaker
    positions (use of space). Adds no metric. */
void addPointsOfAttentionItems(MixAnalysisReport& report, const SpatialAnalysis& spatial, const AudioAnalysis& audio,
                               const MixMeasurements& measurements, const QcReport* qc);

/** The one observation of a report whose audio analysis is unusable: only the metadata could be examined; its
    detail is the analysis's error text. */
void addMissingAudioItem(MixAnalysisReport& report, const AudioAnalysis& audio);
} // namespace quillon

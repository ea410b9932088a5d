#pragma once

#include "engine/audio_analysis.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** The phase items of the file's own channel pairs (bed pairs and the two tracks of stereo objects, as
    recorded, without render): phase opposition, else a constant delay between the two channels; the median
    correlation of the bed pairs; a clean bill when no pair raised anything. Pairs of fewer than eight windows
    are too short to judge and are left out entirely. */
void addPhaseAndMonoItems(MixAnalysisReport& report, const AudioAnalysis& audio,
                          const MixAnalysisThresholds& thresholds);
} // namespace quillon

#pragma once

#include "engine/audio_analysis.h"
#include "qc/mix_block_measurements.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** The use-of-space items resting on the block measurements: duration, track counts, zone shares, the
    measured / estimated split, time with active heights, left / right and front / surround balance, band
    shares and simultaneous objects (metrics first); then the height share, side balance, tone and low end of
    the surrounds and heights against the front, an unused centre and a bed-only mix. */
void addUseOfSpaceItems(MixAnalysisReport& report, const MixMeasurements& measurements, const AudioAnalysis& audio,
                        const MixAnalysisThresholds& thresholds);
} // namespace quillon

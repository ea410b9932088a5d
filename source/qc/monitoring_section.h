#pragma once

#include "engine/binaural_calibration.h"
#include "engine/stereo_pair_analyser.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"

namespace quillon
{
/** Adds what the render job measured on the two monitoring signals to a copy of the mix-analysis report: the
    "binaural.trim" metric (the headphone gain that matches the binaural render to the 7.1.4 render, with both
    loudness readings and the headphone true peak), the mono compatibility of the Lo/Ro fold-down
    ("phase.stereo", with the "phase.mono" observation when it loses too much in mono) and the correlation of
    the headphone render ("phase.binaural"); then sorts the observations again. Adds nothing unless both the
    calibration and the report are valid. Uses the default thresholds. */
void addMonitoringSection(MixAnalysisReport& report, const BinauralCalibration& calibration);

/** The metric of one measured pair (median correlation and mono-sum losses) under the key and label, and for
    the fold-down the "phase.mono" observation when the mono sum or its low end loses more than the thresholds
    allow or the pair spends too long in opposition. A pair without windows adds nothing. */
void addPhaseMonoItems(MixAnalysisReport& report, const MixAnalysisThresholds& thresholds, const PairSummary& pair,
                       const char* key, BilingualText label, bool foldDown);
} // namespace quillon

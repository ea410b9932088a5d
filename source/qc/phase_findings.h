#pragma once

#include <string>

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "engine/stereo_pair_analyser.h"
#include "qc/qc_report.h"

namespace quillon
{
/** The phase-opposition finding of one channel pair: a WARN, marked `fromPhaseAnalysis`, when the pair's
    correlation stays below -0.3 on more than 30 % of the analysed programme (`hasCoverage` over the audio
    analysis's duration). The bases say which signal the pair belongs to ("file tracks" / "pistes du
    fichier"). Adds nothing otherwise. */
void addPhaseOppositionFinding(QcReport& report, const AudioAnalysis& analysis, const PairSummary& pair,
                               const std::string& englishBasis, const std::string& frenchBasis);

/** Replaces the phase-opposition findings of the report with those of the current measurements: removes every
    finding marked `fromPhaseAnalysis` (the others keep their order), recomputes `worstSeverity`, then adds the
    findings of the file's own pairs and, when a successful render is given (may be null), those of its speaker
    pairs, after all other findings. Made again after every successful render. */
void refreshPhaseFindings(QcReport& report, const AudioAnalysis& analysis, const MixRender* render);
} // namespace quillon

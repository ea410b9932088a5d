#pragma once

#include <functional>
#include <vector>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"
#include "qc/mix_report.h"
#include "qc/mix_thresholds.h"
#include "qc/qc_report.h"

namespace quillon
{
/** What the mix analysis cannot judge, in the order the report lists it. */
std::vector<BilingualText> mixAnalysisLimits();

/** The base mix-analysis report of one file: its limits, then from the audio analysis and the programme's
    geometry the metrics and observations of every rule group (use of space, dynamics and balance, spatial
    coherence, phase and mono compatibility, points of attention), the observations sorted. Zone and speaker
    energies are the track energies spread with the 7.1.4 distance panning of the renderers, whatever output
    is monitored. Without usable audio (analysis failed, no tracks, level series missing) the report holds only
    "audio.missing". `qc` may be null.

    A pure function of its inputs, safe on any thread. Never throws: a failure while building (in practice,
    memory exhaustion) returns the report as it stands with `valid` false. `keepGoing`, when given, is asked
    between the rule groups; once it answers false the report is returned as it stands with `valid` false. */
MixAnalysisReport buildMixAnalysisReport(const SpatialAnalysis& spatial, const AudioAnalysis& audio, const QcReport* qc,
                                         const MixAnalysisThresholds& thresholds,
                                         const std::function<bool()>& keepGoing = {}) noexcept;
} // namespace quillon

#pragma once

#include "engine/binaural_calibration.h"
#include "qc/mix_report.h"

namespace quillon
{
/** Adds what the render job measured on the program's own speaker render of the whole mix to a copy of the
    mix-analysis report: its integrated loudness, loudness range, true peak and peak-to-loudness ratio, the
    front / back balance of its 5.1 render, one observation per render pair in phase opposition over more than
    30 % of the programme (which removes the file's "phase.ok"), and the low-range and low-PLR observations;
    then sorts the observations again. Adds nothing unless both the render and the report are valid. Uses the
    default thresholds.

    A loudness range of 0 is what the meter gives when it found no range (a programme shorter than its 3 s
    window): it is shown but never read as a low range. */
void addFullMixSection(MixAnalysisReport& report, const MixRender& render);
} // namespace quillon

#pragma once

#include "engine/stereo_comparison.h"
#include "qc/mix_report.h"

namespace quillon
{
/** Fills the report's immersive / stereo comparison lists from a comparison: eight metrics setting the two
    versions side by side and the observations of what differs (level, dynamics, length, offset, content found
    in one version only, speed drift, uncertain alignment), in that order, unsorted. The limit asking for the
    stereo file is replaced by the note that the immersive side is the program's own render.

    Starts from empty comparison lists every time: a comparison that is not `ok` leaves the report without a
    comparison and its limits as they were. */
void addStereoComparisonSection(MixAnalysisReport& report, const StereoComparison& comparison);
} // namespace quillon

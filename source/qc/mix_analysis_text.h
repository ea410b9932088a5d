#pragma once

#include <string>

#include "qc/mix_report.h"

namespace quillon
{
/** The whole report as plain UTF-8 text in the language (1 French, anything else English): heading, the five
    sections with their metrics and observations, the immersive / stereo comparison when the report has one,
    then the limits. Lines end with "\n". Whether the report is valid is the caller's decision; observation
    times and metric bar values are not printed. */
std::string mixAnalysisText(const MixAnalysisReport& report, int language);
} // namespace quillon

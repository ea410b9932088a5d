#pragma once

#include <string>

#include "engine/loudness_meter.h"
#include "qc/report_data.h"

namespace quillon
{
/** The quality-control, loudness and delivery report as plain UTF-8 text in the report language, with the
    content of the HTML report: header, QC findings, loudness, delivery check, semantic ADM comparison and mix
    analysis, each only when its data is there. Nothing is escaped; lines end with "\n". */
std::string buildTextReport(const ReportData& data);

/** Appends five lines to `out`, each the indent, a label padded so that the values line up (15 characters in
    English, 18 in French) and the reading with its unit: integrated, true peak, loudness range, maximum
    short-term and maximum momentary. */
void loudnessTextTable(std::string& out, const LoudnessResults& results, const char* indent, int language);
} // namespace quillon

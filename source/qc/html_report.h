#pragma once

#include <string>

#include "qc/report_data.h"

namespace quillon
{
/** The quality-control, loudness and delivery report as one self-contained HTML5 page in the report language:
    an inline style sheet, the file's identification, then the QC findings, the loudness table, the delivery
    check, the semantic ADM comparison and the mix analysis, each only when its data is there. Every text that
    comes from a file or a record (names, labels, IDs, layout names, paths, findings) is escaped, so no file can
    add markup or script to the page. Lines end with "\n"; UTF-8. */
std::string buildHtmlReport(const ReportData& data);

/** The text with "&", "<", ">", the double quote and the apostrophe written as entities; every other byte is
    copied, so UTF-8 sequences pass unchanged. Safe in element content and in quoted attribute values. */
std::string escapeHtml(const std::string& text);

/** Appends one row of the loudness table to `out`: the label, then the bed reading (only when the analysis of
    `data` measured the bed) and the full-mix reading, each with its unit, or "- " and the unit without a
    value. The label is a fixed text of the program and is not escaped. */
void htmlLoudnessRow(std::string& out, const ReportData& data, const char* label, float bedValue, float fullMixValue,
                     const char* unit, int language);
} // namespace quillon

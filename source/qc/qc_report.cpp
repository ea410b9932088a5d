/*
 * Appends findings to a QC report while tracking its worst severity, and picks the French or
 * English wording and decimal format for display.
 */
#include "qc/qc_report.h"

#include "model/number_text.h"

#include <utility>

namespace quillon
{
void QcReport::addFinding(std::int32_t severity, std::string textEn, std::string textFr)
{
    findings.push_back(QcFinding{severity, std::move(textEn), std::move(textFr), false});
    // An important finding is listed without touching the worst severity, whatever its numeric
    // value; for the others, a larger value counts as worse.
    if (severity != qcSeverityImportant && severity > worstSeverity)
        worstSeverity = severity;
}

const char* severityName(std::int32_t severity, int language)
{
    const bool french = language == 1;
    switch (severity)
    {
    case qcSeverityImportant:
        return "IMPORTANT";
    case qcSeverityWarn:
        return french ? "ATTENTION" : "WARN";
    case qcSeverityFail:
        return french ? "ÉCHEC" : "FAIL";
    // A severity outside the known values also reads as OK.
    default:
        return "OK";
    }
}

const std::string& shownFindingText(const QcFinding& finding, int language)
{
    // A finding without French text is shown in English.
    return language == 1 && !finding.textFr.empty() ? finding.textFr : finding.textEn;
}

std::string formatDecimal2(double value, bool french)
{
    // Written in full whatever the magnitude: a fixed-size buffer would cut the digits of a huge value.
    return french ? formatDecimalComma(value, 2) : formatDecimal(value, 2);
}
} // namespace quillon

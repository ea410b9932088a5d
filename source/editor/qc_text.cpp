/*
 * Turns a QC report into coloured runs of text, meant to be shown in order. Severity picks both
 * the word and the colour, and the line breaks are part of the runs, so the sequence must be kept.
 * Each run stores its colour as a value: after a theme change the runs have to be built again.
 */
#include "editor/qc_text.h"

#include <algorithm>

#include "editor/theme.h"
#include "editor/ui_language.h"

namespace quillon
{
juce::Colour severityColour(std::int32_t severity)
{
    switch (severity)
    {
    case qcSeverityImportant:
        return ThemeColours::yellow;
    case qcSeverityWarn:
        return ThemeColours::orange;
    case qcSeverityFail:
        return ThemeColours::pink;
    default:
        return ThemeColours::text;
    }
}

std::vector<QcTextRun> qcTextRuns(const QcReport& report, bool french)
{
    const int language = french ? 1 : 0;
    const auto name = [language](std::int32_t severity) {
        return juce::String::fromUTF8(severityName(severity, language));
    };

    std::vector<QcTextRun> runs;
    runs.push_back({french ? "VERDICT : " : "VERDICT: ", ThemeColours::text, true});
    runs.push_back({name(report.worstSeverity), severityColour(report.worstSeverity), true});

    const auto important = std::count_if(report.findings.begin(), report.findings.end(),
                                         [](const QcFinding& f) { return f.severity == qcSeverityImportant; });
    // With no IMPORTANT finding the note is left out and the empty line follows the verdict
    // directly.
    if (important > 0)
        runs.push_back({juce::String("   (") + juce::String(static_cast<int>(important))
                            + (french ? " information(s) importante(s), pas des anomalies)"
                                      : " important information point(s), not anomalies)"),
                        ThemeColours::yellow, false});
    runs.push_back({"\n\n", ThemeColours::text, false});

    for (const QcFinding& finding : report.findings)
    {
        runs.push_back({"[" + name(finding.severity) + "]  ", severityColour(finding.severity), true});
        // Both branches are members of the finding, so the reference binds to the report's own
        // text without a copy.
        const std::string& text = french && !finding.textFr.empty() ? finding.textFr : finding.textEn;
        runs.push_back({toJuceString(text) + "\n",
                        finding.severity == qcSeverityImportant ? ThemeColours::yellow : ThemeColours::text, false});
    }
    return runs;
}
} // namespace quillon

/*
 * Turns channel-pair measurements into phase warnings in a QC report and rebuilds them on demand.
 * A refresh clears the earlier phase warnings, then sends the file's pairs and a successful
 * render's speaker pairs through the same add function, which skips pairs with too little
 * coverage.
 */
#include "qc/phase_findings.h"

#include <algorithm>

#include "qc/mix_value_format.h"
#include "qc/phase_opposition.h"
#include "qc/report_texts.h"

namespace quillon
{
void addPhaseOppositionFinding(QcReport& report, const AudioAnalysis& analysis, const PairSummary& pair,
                               const std::string& englishBasis, const std::string& frenchBasis)
{
    // Render pairs are measured over the same programme: the duration is always the analysis's.
    const double duration = analysis.durationSeconds;
    if (!hasCoverage(pair, duration))
        return;
    const std::string percent = formatWholePercent(coverageRatio(pair, duration));
    report.addFinding(
        qcSeverityWarn,
        "Phase opposition measured between " + pair.leftName + " and " + pair.rightName + " (" + englishBasis +
            "): correlation below -0.3 on " + percent + "% of the programme. See Mix analysis.",
        "Opposition de phase mesurée entre " + pair.leftName + " et " + pair.rightName + " (" + frenchBasis +
            ") : corrélation sous -0,3 sur " + percent + " % du programme. Voir Analyse du mix.");
    // addFinding appends the entry with this flag false, so back() is that entry; left unmarked,
    // it would survive the next refresh and appear twice.
    report.findings.back().fromPhaseAnalysis = true;
}

void refreshPhaseFindings(QcReport& report, const AudioAnalysis& analysis, const MixRender* render)
{
    // Runs with or without a render, so a null or failed one also clears the warnings of an
    // earlier render.
    std::erase_if(report.findings, [](const QcFinding& finding) { return finding.fromPhaseAnalysis; });
    // addFinding can raise this value but not lower it, so it is rebuilt from the remaining
    // findings; otherwise a removed warning would still count.
    report.worstSeverity = qcSeverityOk;
    for (const QcFinding& finding : report.findings)
        if (finding.severity != qcSeverityImportant)
            report.worstSeverity = std::max(report.worstSeverity, finding.severity);

    for (const PairSummary& pair : analysis.pairs)
        addPhaseOppositionFinding(report, analysis, pair, "file tracks", "pistes du fichier");
    if (render && render->ok)
    {
        const BilingualText renderName = quillonRenderName(render->layout);
        for (const PairSummary& pair : render->speakerPairs)
            addPhaseOppositionFinding(report, analysis, pair, renderName.en, renderName.fr);
    }
}
} // namespace quillon

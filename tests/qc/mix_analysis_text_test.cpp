/*
 * Compares the plain text that mixAnalysisText writes from a MixAnalysisReport, in English
 * (language 0) and French (language 1). The reports are put together by hand with addMetric and
 * addObservation, so no audio is measured and each printed value can be traced to a literal. The
 * first two tests compare the whole text, down to spaces and blank lines. The third searches for
 * one block, since it is about when the comparison is printed and where it stands.
 */
#include "qc/mix_analysis_text.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
using namespace quillon;

TEST(MixAnalysisText, EmptyReportStillPrintsEveryHeading)
{
    // A section without items keeps its heading and one blank line, so the layout does not depend
    // on the content. Limits comes last and ends with a single newline.
    const MixAnalysisReport empty;
    EXPECT_EQ(mixAnalysisText(empty, 0), "MIX ANALYSIS\n\n"
                                         "== Use of space ==\n\n"
                                         "== Dynamics and balance ==\n\n"
                                         "== Spatial coherence ==\n\n"
                                         "== Phase and mono compatibility ==\n\n"
                                         "== Points of attention ==\n\n"
                                         "== Limits ==\n");
    EXPECT_EQ(mixAnalysisText(empty, 1), "ANALYSE DU MIX\n\n"
                                         "== Utilisation de l'espace ==\n\n"
                                         "== Dynamique et équilibre ==\n\n"
                                         "== Cohérence spatiale ==\n\n"
                                         "== Phase et compatibilité mono ==\n\n"
                                         "== Points d'attention ==\n\n"
                                         "== Limites ==\n");
    // Any language other than French is English.
    EXPECT_EQ(mixAnalysisText(empty, 7), mixAnalysisText(empty, 0));
}

// The dynamics metric is added before the front share, yet the expected texts print Use of space
// first: items are grouped in heading order, not in the order added. Both languages are checked on
// this one report, so a change here has to be carried into both expected texts.
MixAnalysisReport filledReport()
{
    MixAnalysisReport report;
    report.valid = true;
    addMetric(report, "dyn.lra", MixSection::DynamicsAndBalance, {"Loudness range", "Plage de loudness"}, "7.5 LU",
              MeasurementKind::Estimated);
    addMetric(report, "zone.front", MixSection::UseOfSpace, {"Front share", ""}, "61.0 %", MeasurementKind::Measured);
    // The reference leads to the entry held by the report, which is why texts set through it get
    // printed. It is filled in before the next observation is added, so nothing relies on it
    // lasting beyond that call.
    MixObservation& height =
        addObservation(report, "space.height.low", MixSection::UseOfSpace, ObservationSeverity::Note,
                       MeasurementKind::Estimated, {"Little height", "Peu de hauteur"});
    height.detail = {"Height share 1.0 %.", "Part des hauteurs 1,0 %."};
    height.why = {"Heights carry the space.", ""};
    // The time is set but shows up in neither expected text: the writer leaves times out.
    height.times = {12.0};
    MixObservation& phase = addObservation(report, "phase.mono", MixSection::PhaseAndMonoCompatibility,
                                           ObservationSeverity::Check, MeasurementKind::Measured, {"Mono loss", ""});
    // No detail or why is given here, so the listening line comes straight under the title; absent
    // texts leave no empty line.
    phase.listen = {"Listen in mono.", "Écouter en mono."};
    report.limits = {{"Intent cannot be judged.", "L'intention ne se juge pas."}, {"Only English.", ""}};
    return report;
}

TEST(MixAnalysisText, WritesMetricsObservationsAndLimitsInBothLanguages)
{
    const MixAnalysisReport report = filledReport();
    // Within a section the metrics come before the observations. A metric ends with its kind in
    // square brackets; an observation starts with its severity in square brackets and ends with
    // its kind in round ones. Its texts follow six spaces in, detail before why. A filled section
    // also closes with one blank line.
    EXPECT_EQ(mixAnalysisText(report, 0), "MIX ANALYSIS\n\n"
                                          "== Use of space ==\n"
                                          "  Front share : 61.0 %  [MEASURED]\n"
                                          "  [NOTE] Little height  (ESTIMATED)\n"
                                          "      Height share 1.0 %.\n"
                                          "      Why: Heights carry the space.\n"
                                          "\n"
                                          "== Dynamics and balance ==\n"
                                          "  Loudness range : 7.5 LU  [ESTIMATED]\n"
                                          "\n"
                                          "== Spatial coherence ==\n\n"
                                          "== Phase and mono compatibility ==\n"
                                          "  [CHECK] Mono loss  (MEASURED)\n"
                                          "      Listen: Listen in mono.\n"
                                          "\n"
                                          "== Points of attention ==\n\n"
                                          "== Limits ==\n"
                                          "  - Intent cannot be judged.\n"
                                          "  - Only English.\n");
    // French: French texts where present, English where the French side is empty (the front-share label,
    // the why text, the mono-loss title, the second limit); derived French values with decimal commas.
    EXPECT_EQ(mixAnalysisText(report, 1), "ANALYSE DU MIX\n\n"
                                          "== Utilisation de l'espace ==\n"
                                          "  Front share : 61,0 %  [MESURÉ]\n"
                                          "  [À NOTER] Peu de hauteur  (ESTIMÉ)\n"
                                          "      Part des hauteurs 1,0 %.\n"
                                          "      Pourquoi : Heights carry the space.\n"
                                          "\n"
                                          "== Dynamique et équilibre ==\n"
                                          "  Plage de loudness : 7,5 LU  [ESTIMÉ]\n"
                                          "\n"
                                          "== Cohérence spatiale ==\n\n"
                                          "== Phase et compatibilité mono ==\n"
                                          "  [À VÉRIFIER] Mono loss  (MESURÉ)\n"
                                          "      À écouter : Écouter en mono.\n"
                                          "\n"
                                          "== Points d'attention ==\n\n"
                                          "== Limites ==\n"
                                          "  - L'intention ne se juge pas.\n"
                                          "  - Only English.\n");
}

TEST(MixAnalysisText, PrintsTheComparisonOnlyWhenTheReportHasOne)
{
    MixAnalysisReport comparison;
    addMetric(comparison, "stereo.lufs", MixSection::PointsOfAttention, {"Integrated: stereo / immersive", ""},
              "-23.0 / -24.1 LUFS", MeasurementKind::Measured);
    // This item and the metric above name different sections, but both come out under the
    // comparison heading: the section of a comparison item does not decide where it is printed.
    addObservation(comparison, "stereo.louder", MixSection::UseOfSpace, ObservationSeverity::Important,
                   MeasurementKind::Measured, {"Stereo is 1.1 LU louder", "La stéréo est 1,1 LU plus forte"});

    MixAnalysisReport report;
    report.comparisonMetrics = comparison.metrics;
    report.comparisonObservations = comparison.observations;
    // The comparison lists are filled but hasComparison is not yet set, so the heading, which
    // holds this lower-case word, must be absent. The flag decides, not the lists.
    EXPECT_EQ(mixAnalysisText(report, 0).find("comparison"), std::string::npos);

    report.hasComparison = true;
    // Including the neighbouring headings makes the search fix the place of the block too: after
    // Points of attention, which stays empty, and before Limits.
    const std::string comparisonBlock = "== Points of attention ==\n\n"
                                        "== Immersive / stereo comparison ==\n"
                                        "  Integrated: stereo / immersive : -23.0 / -24.1 LUFS  [MEASURED]\n"
                                        "  [IMPORTANT] Stereo is 1.1 LU louder  (MEASURED)\n"
                                        "\n"
                                        "== Limits ==\n";
    EXPECT_NE(mixAnalysisText(report, 0).find(comparisonBlock), std::string::npos) << mixAnalysisText(report, 0);
    const std::string french = mixAnalysisText(report, 1);
    EXPECT_NE(french.find("== Comparaison immersif / stéréo ==\n"
                          "  Integrated: stereo / immersive : -23,0 / -24,1 LUFS  [MESURÉ]\n"
                          "  [IMPORTANT] La stéréo est 1,1 LU plus forte  (MESURÉ)\n\n== Limites ==\n"),
              std::string::npos)
        << french;
}
} // namespace

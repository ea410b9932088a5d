// The phase-opposition findings of the QC report: one WARN per pair of the file or of the render that spends
// more than 30 % of the programme below -0.3, and their refresh after each render.

#include "qc/phase_findings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
// Builds a pair from the values the findings use: the names that go into the text, and the window
// count and marked share (0 to 1) that give the coverage.
PairSummary pair(std::string left, std::string right, int windows, float markedShare)
{
    PairSummary p;
    p.leftName = std::move(left);
    p.rightName = std::move(right);
    p.windowCount = windows;
    p.markedNegativeFraction = markedShare;
    return p;
}

// The duration is the length that coverage is measured against, for the file's pairs and the
// render's alike.
AudioAnalysis analysisOf(double duration, std::vector<PairSummary> pairs)
{
    AudioAnalysis analysis;
    analysis.ok = true;
    analysis.durationSeconds = duration;
    analysis.pairs = std::move(pairs);
    return analysis;
}

struct CoverageCase
{
    const char* name;
    int windows;
    float markedShare;
    double duration;
    std::string percent; ///< empty: no finding
};

// Coverage is windows x share x 0.4 s over the duration: 100 x 0.31 x 0.4 = 12.4 s of 40 s is 31
// %. It is held to 1, so 1000 windows (400 s) over 40 s give 100 % and not 1000 %. The limit
// itself is excluded, and a duration of 0 yields no finding.
TEST(PhaseOppositionFinding, WarnsAboveThirtyPercentOfTheProgramme)
{
    const std::vector<CoverageCase> cases = {
        {"coverage 0.3 is not above 0.3", 100, 0.3f, 40.0, ""},
        {"coverage 0.31", 100, 0.31f, 40.0, "31"},
        {"no duration", 100, 1.0f, 0.0, ""},
        {"coverage held to the whole programme", 1000, 1.0f, 40.0, "100"},
        {"a third of a minute", 100, 0.5f, 60.0, "33"},
        // 0.315f lies just below 0.315; x 100 in single precision it is 31.5, which rounds away from zero, as
        // the mix analysis rounds the same share.
        {"whole percent in single precision", 100, 0.315f, 40.0, "32"},
    };
    for (const auto& c : cases)
    {
        // The analysis carries no pairs because the pair is handed over separately; here it
        // supplies the duration.
        const AudioAnalysis analysis = analysisOf(c.duration, {});
        QcReport report;
        addPhaseOppositionFinding(report, analysis, pair("L", "R", c.windows, c.markedShare), "file tracks",
                                  "pistes du fichier");
        if (c.percent.empty())
        {
            EXPECT_TRUE(report.findings.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(report.findings.size(), 1u) << c.name;
        const QcFinding& f = report.findings[0];
        EXPECT_EQ(f.severity, qcSeverityWarn) << c.name;
        // A finding added through addFinding leaves this flag false, so it tells the phase
        // findings from the others when they are refreshed.
        EXPECT_TRUE(f.fromPhaseAnalysis) << c.name;
        EXPECT_EQ(f.textEn, "Phase opposition measured between L and R (file tracks): correlation below -0.3 on " +
                                c.percent + "% of the programme. See Mix analysis.")
            << c.name;
        // The French text differs in more than its words: a decimal comma, and a space before the
        // colon and the percent sign.
        EXPECT_EQ(f.textFr, "Opposition de phase mesurée entre L et R (pistes du fichier) : corrélation sous -0,3 "
                            "sur " +
                                c.percent + " % du programme. Voir Analyse du mix.")
            << c.name;
        EXPECT_EQ(report.worstSeverity, qcSeverityWarn) << c.name;
    }
}
/** A report as the parse job leaves it: the structure summary, a WARN and an IMPORTANT note. */
QcReport parsedReport()
{
    // The two findings are OK and IMPORTANT, and IMPORTANT does not count towards the verdict. The
    // report therefore starts at OK, and any WARN seen later comes from what a test adds.
    QcReport report;
    report.addFinding(qcSeverityOk, "Structure", "Structure");
    report.addFinding(qcSeverityImportant, "Listening", "Écoute");
    return report;
}

// Pass ok = false for a render that failed but still carries pairs.
MixRender renderWith(std::string layout, std::vector<PairSummary> pairs, bool ok = true)
{
    MixRender render;
    render.ok = ok;
    render.layout = std::move(layout);
    render.speakerPairs = std::move(pairs);
    return render;
}

// Cuts each text at its first colon, which leaves the pair and its source but drops the
// percentage. A text without a colon is kept whole, since find then returns npos.
std::vector<std::string> englishOf(const QcReport& report)
{
    std::vector<std::string> texts;
    for (const auto& f : report.findings)
        texts.push_back(f.textEn.substr(0, f.textEn.find(':')));
    return texts;
}

// Pairs at 10 % and 20 % leave no finding; those at 50, 90 and 40 % do. The order is fixed:
// earlier findings first, then the file's pairs, then the render's with the layout in their
// source.
TEST(PhaseFindingsRefresh, NamesFilePairsThenRenderPairsAfterTheOtherFindings)
{
    QcReport report = parsedReport();
    const AudioAnalysis analysis =
        analysisOf(40.0, {pair("L", "R", 100, 0.5f), pair("Ls", "Rs", 100, 0.1f), pair("Ltf", "Rtf", 100, 0.9f)});
    const MixRender render = renderWith("9.1.4", {pair("Lss", "Rss", 100, 0.4f), pair("Lrs", "Rrs", 100, 0.2f)});
    refreshPhaseFindings(report, analysis, &render);
    EXPECT_EQ(englishOf(report), (std::vector<std::string>{
                                     "Structure",
                                     "Listening",
                                     "Phase opposition measured between L and R (file tracks)",
                                     "Phase opposition measured between Ltf and Rtf (file tracks)",
                                     "Phase opposition measured between Lss and Rss (Quillon 9.1.4 render)",
                                 }));
    EXPECT_EQ(report.findings.back().textFr, "Opposition de phase mesurée entre Lss et Rss (rendu 9.1.4 de Quillon) "
                                             ": corrélation sous -0,3 sur 40 % du programme. Voir Analyse du mix.");
    EXPECT_EQ(report.worstSeverity, qcSeverityWarn);
}

// A refresh first drops the phase findings of the previous run, then appends the new ones. Without
// the removal, each render would add another copy of the L/R finding and keep pairs of a render
// that is gone.
TEST(PhaseFindingsRefresh, ASecondRenderReplacesTheFirstRunsFindings)
{
    QcReport report = parsedReport();
    const AudioAnalysis analysis = analysisOf(40.0, {pair("L", "R", 100, 0.5f)});
    const MixRender first = renderWith("7.1.4", {pair("Lss", "Rss", 100, 0.9f)});
    refreshPhaseFindings(report, analysis, &first);
    // Two parsed findings, one file pair and one render pair.
    ASSERT_EQ(report.findings.size(), 4u);
    // A finding added after the first refresh keeps its place among the others.
    report.addFinding(qcSeverityOk, "Later", "Plus tard");

    const MixRender second = renderWith("7.1.4", {pair("Ltr", "Rtr", 100, 0.95f)});
    // "Later" was added behind the old phase findings but now stands before the new ones, because
    // the refresh puts its findings at the end.
    refreshPhaseFindings(report, analysis, &second);
    EXPECT_EQ(englishOf(report), (std::vector<std::string>{
                                     "Structure",
                                     "Listening",
                                     "Later",
                                     "Phase opposition measured between L and R (file tracks)",
                                     "Phase opposition measured between Ltr and Rtr (Quillon 7.1.4 render)",
                                 }));
    EXPECT_EQ(report.worstSeverity, qcSeverityWarn);

    // Measurements without opposition: the verdict falls back to what the other findings say.
    const MixRender quiet = renderWith("7.1.4", {pair("Ltr", "Rtr", 100, 0.05f)});
    // Coverages of 10 % and 5 % raise nothing, so this refresh only removes. The verdict has to be
    // worked out again from the findings left; a value that can only rise would stay at WARN.
    refreshPhaseFindings(report, analysisOf(40.0, {pair("L", "R", 100, 0.1f)}), &quiet);
    EXPECT_EQ(englishOf(report), (std::vector<std::string>{"Structure", "Listening", "Later"}));
    EXPECT_EQ(report.worstSeverity, qcSeverityOk);
}

// A null render means that there is none: the file's pairs are still judged. The FAIL stays the
// verdict, since the added WARN is less severe.
TEST(PhaseFindingsRefresh, KeepsTheVerdictOfOtherFindings)
{
    QcReport report = parsedReport();
    report.addFinding(qcSeverityFail, "Broken", "Cassé");
    refreshPhaseFindings(report, analysisOf(40.0, {pair("L", "R", 100, 0.5f)}), nullptr);
    EXPECT_EQ(report.worstSeverity, qcSeverityFail);
    EXPECT_EQ(report.findings.size(), 4u);
}

// Two separate reasons to skip a render's pairs, each tested with a 90 % share that would
// otherwise raise a finding.
TEST(PhaseFindingsRefresh, RenderPairsNeedASuccessfulRenderAndADuration)
{
    const MixRender failed = renderWith("7.1.4", {pair("Lss", "Rss", 100, 0.9f)}, false);
    QcReport report = parsedReport();
    refreshPhaseFindings(report, analysisOf(40.0, {}), &failed);
    EXPECT_EQ(report.findings.size(), 2u);

    // The render's pairs are judged over the analysed programme's duration: none without one.
    const MixRender ok = renderWith("7.1.4", {pair("Lss", "Rss", 100, 0.9f)});
    // With a duration of 0 the file's own pair raises nothing either, although its share is 100 %.
    refreshPhaseFindings(report, analysisOf(0.0, {pair("L", "R", 100, 1.0f)}), &ok);
    EXPECT_EQ(report.findings.size(), 2u);
    EXPECT_EQ(report.worstSeverity, qcSeverityOk);
}
} // namespace
} // namespace quillon

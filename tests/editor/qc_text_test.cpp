// The QC page's runs: verdict, the note counting the information points, one bracketed paragraph per finding,
// the colours of the theme in force, the French texts with their English fall-back.

#include <gtest/gtest.h>

#include "editor/qc_text.h"
#include "editor/theme.h"

namespace quillon
{
namespace
{
QcFinding finding(std::int32_t severity, const char* en, const char* fr)
{
    return {severity, en, fr};
}

// The worst severity is given, not worked out from the findings, so a case can set the verdict
// apart from them: one information point of severity 1 goes with a worst of 0 and the verdict OK.
QcReport reportOf(std::vector<QcFinding> findings, std::int32_t worst)
{
    QcReport report;
    report.findings = std::move(findings);
    report.worstSeverity = worst;
    return report;
}

// Needed for expected texts with accents, since juce::String takes a plain char literal as ASCII.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST(QcText, RunsOfReportsInBothLanguages)
{
    // Has to come before the colours are copied below: the copies keep the values of the theme in
    // force at that moment, and the runs must be made under the same one.
    applyTheme(false);
    const juce::Colour text = ThemeColours::text, yellow = ThemeColours::yellow, orange = ThemeColours::orange,
                       pink = ThemeColours::pink;
    struct Case
    {
        const char* what;
        QcReport report;
        bool french;
        // Each run is text, colour and bold. Tags are bold and carry the severity's colour, while
        // the finding's own text is plain and takes that colour for information points only;
        // warnings and failures keep the text colour.
        std::vector<QcTextRun> runs;
    };
    // The two findings of severity 1 give the count in the note, and the worst of 2 gives the
    // verdict WARN. "Note one" has no French text, which forces the fall-back.
    const QcReport mixed = reportOf({finding(0, "Summary", "Résumé"), finding(1, "Note one", ""),
                                     finding(2, "Warning", "Attention fr"), finding(1, "Note two", "Note deux")},
                                    2);
    // Findings keep the order of the report and are not sorted by severity. The note on
    // information points is left out when there are none.
    const Case cases[] = {
        {"no findings", QcReport(), false, {{"VERDICT: ", text, true}, {"OK", text, true}, {"\n\n", text, false}}},
        {"two information points under a warning",
         mixed,
         false,
         {{"VERDICT: ", text, true},
          {"WARN", orange, true},
          {"   (2 important information point(s), not anomalies)", yellow, false},
          {"\n\n", text, false},
          {"[OK]  ", text, true},
          {"Summary\n", text, false},
          {"[IMPORTANT]  ", yellow, true},
          {"Note one\n", yellow, false},
          {"[WARN]  ", orange, true},
          {"Warning\n", text, false},
          {"[IMPORTANT]  ", yellow, true},
          {"Note two\n", yellow, false}}},
        {"French, an empty French text shows the English one",
         mixed,
         true,
         {{"VERDICT : ", text, true},
          {"ATTENTION", orange, true},
          {"   (2 information(s) importante(s), pas des anomalies)", yellow, false},
          {"\n\n", text, false},
          {"[OK]  ", text, true},
          {utf8("Résumé\n"), text, false},
          {"[IMPORTANT]  ", yellow, true},
          {"Note one\n", yellow, false},
          {"[ATTENTION]  ", orange, true},
          {"Attention fr\n", text, false},
          {"[IMPORTANT]  ", yellow, true},
          {"Note deux\n", yellow, false}}},
        {"only information points: verdict OK",
         reportOf({finding(1, "Note", "Note")}, 0),
         false,
         {{"VERDICT: ", text, true},
          {"OK", text, true},
          {"   (1 important information point(s), not anomalies)", yellow, false},
          {"\n\n", text, false},
          {"[IMPORTANT]  ", yellow, true},
          {"Note\n", yellow, false}}},
        {"failure in French; a severity that is none reads OK in the text colour",
         reportOf({finding(3, "Broken", "Cassé"), finding(7, "Odd", "Bizarre")}, 3),
         true,
         {{"VERDICT : ", text, true},
          {utf8("ÉCHEC"), pink, true},
          {"\n\n", text, false},
          {utf8("[ÉCHEC]  "), pink, true},
          {utf8("Cassé\n"), text, false},
          {"[OK]  ", text, true},
          {"Bizarre\n", text, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<QcTextRun>& expected = c.runs;
        const std::vector<QcTextRun> runs = qcTextRuns(c.report, c.french);
        // Stops the case on a different count, because the loop below indexes both lists and would
        // read past the end of the shorter expected one.
        ASSERT_EQ(runs.size(), expected.size());
        for (std::size_t index = 0; index < runs.size(); ++index)
        {
            SCOPED_TRACE(index);
            EXPECT_EQ(runs[index].text, expected[index].text);
            EXPECT_EQ(runs[index].colour, expected[index].colour);
            EXPECT_EQ(runs[index].bold, expected[index].bold);
        }
    }
}

TEST(QcText, ColoursAreReadFromTheThemeInForce)
{
    for (const bool light : {false, true})
    {
        applyTheme(light);
        EXPECT_EQ(severityColour(0), ThemeColours::text);
        EXPECT_EQ(severityColour(1), ThemeColours::yellow);
        EXPECT_EQ(severityColour(2), ThemeColours::orange);
        EXPECT_EQ(severityColour(3), ThemeColours::pink);
        // A severity below the known range falls back to the text colour, as the 7 in the cases
        // above does at the other end.
        EXPECT_EQ(severityColour(-1), ThemeColours::text);
    }
    applyTheme(false);
    // Must be a copy: ThemeColours::text itself changes with the next applyTheme, and the
    // comparison would then be of a colour with itself.
    juce::Colour darkText = ThemeColours::text;
    applyTheme(true);
    EXPECT_NE(darkText, ThemeColours::text) << "the two themes differ, so the test sees which one is read";
    // The theme is shared by the whole program, so the dark one is put back for the tests that run
    // afterwards.
    applyTheme(false);
}
} // namespace
} // namespace quillon

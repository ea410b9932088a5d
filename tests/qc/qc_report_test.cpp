// The finding list and its verdict, the severity names and the two-decimal numbers of the finding texts.

#include "qc/qc_report.h"

#include "support/french_locale.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
// The name becomes part of the test name, so it may hold only letters, digits and underscores.
struct VerdictCase
{
    const char* name;
    std::vector<int> severities; ///< added in this order
    int worst;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const VerdictCase& c, std::ostream* out)
{
    *out << c.name;
}

class QcReportVerdict : public ::testing::TestWithParam<VerdictCase>
{
};

// The verdict is the highest severity among the findings, except that IMPORTANT (1) counts as
// nothing although its number is above OK (0). The findings themselves keep their severity, both
// texts and the order in which they were added.
TEST_P(QcReportVerdict, IsTheWorstSeverityWithImportantNotCounted)
{
    QcReport report;
    for (const int severity : GetParam().severities)
        report.addFinding(severity, "en " + std::to_string(severity), "fr " + std::to_string(severity));
    EXPECT_EQ(report.worstSeverity, GetParam().worst);
    // Stops here on a wrong count, as the loop uses the same index in both lists.
    ASSERT_EQ(report.findings.size(), GetParam().severities.size());
    for (std::size_t i = 0; i < report.findings.size(); ++i)
    {
        const QcFinding& finding = report.findings[i];
        EXPECT_EQ(finding.severity, GetParam().severities[i]);
        EXPECT_EQ(finding.textEn, "en " + std::to_string(finding.severity));
        EXPECT_EQ(finding.textFr, "fr " + std::to_string(finding.severity));
        EXPECT_FALSE(finding.fromPhaseAnalysis);
    }
}

// The severities are given in rising and falling order, so a verdict that simply followed the last
// finding would fail: {2, 1} must stay 2 and {3, 2, 1, 0} must stay 3.
INSTANTIATE_TEST_SUITE_P(
    Findings, QcReportVerdict,
    ::testing::Values(VerdictCase{"empty", {}, 0}, VerdictCase{"okOnly", {0, 0}, 0},
                      VerdictCase{"importantOnly", {1, 1}, 0}, VerdictCase{"okAndImportant", {0, 1, 0, 1}, 0},
                      VerdictCase{"importantThenWarn", {1, 2}, 2}, VerdictCase{"warnThenImportant", {2, 1}, 2},
                      VerdictCase{"warnThenFail", {2, 3}, 3}, VerdictCase{"failThenWarn", {3, 2, 1, 0}, 3}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

struct SeverityNameCase
{
    int severity;
    int language;
    std::string name;
};

// Unknown values have a fallback on both axes: a severity outside 0 to 3 reads as OK, and a
// language other than 1 reads as English.
TEST(SeverityName, NamesEachSeverityInBothLanguages)
{
    const std::vector<SeverityNameCase> cases = {
        {0, 0, "OK"},   {0, 1, "OK"},        {1, 0, "IMPORTANT"}, {1, 1, "IMPORTANT"},
        {2, 0, "WARN"}, {2, 1, "ATTENTION"}, {3, 0, "FAIL"},      {3, 1, "ÉCHEC"},
        {7, 0, "OK"},   {7, 1, "OK"},        {-1, 0, "OK"},       {4, 1, "OK"}, // no severity
        {2, 2, "WARN"}, {3, -1, "FAIL"},                                        // any language but 1 is English
    };
    for (const auto& c : cases)
        EXPECT_EQ(severityName(c.severity, c.language), c.name)
            << "severity " << c.severity << ", language " << c.language;
}

struct DecimalCase
{
    double value;
    std::string english;
    std::string french;
};

// Rounding works on the stored binary value, not on the decimal one in the source. 0.125 is stored
// exactly and goes to the even digit, giving 0.12; 2.675 is stored slightly low and gives 2.67. A
// small negative value keeps its sign as -0.00.
TEST(FormatDecimal2, PrintsTwoDecimalsWithThePointOrTheComma)
{
    const std::vector<DecimalCase> cases = {
        {3.0, "3.00", "3,00"},
        {0.125, "0.12", "0,12"}, // exactly halfway: to even
        {2.675, "2.67", "2,67"}, // the double lies just below 2.675
        {1.005, "1.00", "1,00"}, // the double lies just below 1.005
        {12.3456, "12.35", "12,35"},
        {-0.001, "-0.00", "-0,00"},
        {1234567.891, "1234567.89", "1234567,89"}, // no thousands separator
        // Far wider than 32 characters: written in full, never cut to a wrong figure.
        {1e30, "1000000000000000019884624838656.00", "1000000000000000019884624838656,00"},
        {std::numeric_limits<double>::infinity(), "inf", "inf"},
        {std::nan(""), "nan", "nan"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(formatDecimal2(c.value, false), c.english) << c.value;
        EXPECT_EQ(formatDecimal2(c.value, true), c.french) << c.value;
    }
}

// The flag alone chooses the separator. A number printed through the C locale would give "3,00"
// for the English text here, so both flags are tried while the French locale is in force.
TEST(FormatDecimal2, DoesNotFollowTheProcessLocale)
{
    const quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    EXPECT_EQ(formatDecimal2(3.0, false), "3.00");
    // Four digits before the comma also show that no grouping sign is taken from the locale.
    EXPECT_EQ(formatDecimal2(1234.5, true), "1234,50");
}
} // namespace

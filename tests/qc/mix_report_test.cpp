/*
 * Pins down how a mix report is built up, ordered and passed around. Metrics and observations are
 * appended by addMetric and addObservation in call order; ordering is a separate step,
 * sortObservations, which reads severity and section and leaves the comparison lists alone. Each
 * test builds its own report, mostly through addPlain, and then reads the lists back directly.
 * Copy and move are tested as well, because comparison results are built in one report and moved
 * into another, after which copies must stay independent.
 */
#include "qc/mix_report.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace quillon;

// Passes on the reference from addObservation, so a caller can fill in further fields in the same
// statement, as the copy test does with times. Use that reference before adding another item,
// since a growing list may relocate its elements. The French title is left empty because the tests
// using this helper look at key, order or times.
MixObservation& addPlain(MixAnalysisReport& report, ObservationSeverity severity, MixSection section, std::string key)
{
    return addObservation(report, std::move(key), section, severity, MeasurementKind::Measured, {"t", ""});
}

TEST(MixAnalysisReport, DefaultReportIsEmptyAndNotValid)
{
    const MixAnalysisReport report;
    EXPECT_FALSE(report.valid);
    EXPECT_TRUE(report.metrics.empty());
    EXPECT_TRUE(report.observations.empty());
    EXPECT_TRUE(report.limits.empty());
    EXPECT_FALSE(report.hasComparison);
    EXPECT_TRUE(report.comparisonMetrics.empty());
    EXPECT_TRUE(report.comparisonObservations.empty());

    // The item defaults matter to callers that set just some fields: an untouched observation
    // counts as a measured, Info-level remark about the use of space.
    const MixObservation observation;
    EXPECT_EQ(observation.section, MixSection::UseOfSpace);
    EXPECT_EQ(observation.severity, ObservationSeverity::Info);
    EXPECT_EQ(observation.kind, MeasurementKind::Measured);
    const MixMetric metric;
    EXPECT_EQ(metric.section, MixSection::UseOfSpace);
    EXPECT_EQ(metric.kind, MeasurementKind::Measured);
}

// The order is severity from high to low, then section from low to high, then insertion order.
// Here b and d share Check, and d goes first by its section; c and e tie on both and keep their
// order; a, the Info item, ends last.
TEST(SortObservations, OrdersBySeverityThenSectionKeepingEqualItemsInOrder)
{
    MixAnalysisReport report;
    addPlain(report, ObservationSeverity::Info, MixSection::PointsOfAttention, "a");
    addPlain(report, ObservationSeverity::Check, MixSection::SpatialCoherence, "b");
    addPlain(report, ObservationSeverity::Note, MixSection::UseOfSpace, "c");
    addPlain(report, ObservationSeverity::Check, MixSection::UseOfSpace, "d");
    addPlain(report, ObservationSeverity::Note, MixSection::UseOfSpace, "e");
    // The comparison list keeps the order it was filled in.
    report.comparisonObservations = report.observations;

    sortObservations(report);

    std::vector<std::string> keys;
    for (const auto& o : report.observations)
        keys.push_back(o.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"d", "b", "c", "e", "a"}));
    // The copy was taken before sorting, so a still being first and e last shows that
    // sortObservations touches observations alone.
    EXPECT_EQ(report.comparisonObservations.front().key, "a");
    EXPECT_EQ(report.comparisonObservations.back().key, "e");
}

// A short list can hide an unstable sort, because library sorts often handle small ranges by
// insertion, which keeps ties in order. The multipliers 7 and 3 share no factor with 4 and 5, so
// the severity and section pair repeats every 20 items: 200 entries give 20 pairs of 10 ties each.
TEST(SortObservations, StaysStableOnLongLists)
{
    MixAnalysisReport report;
    for (int i = 0; i < 200; ++i)
        addPlain(report, static_cast<ObservationSeverity>((i * 7) % 4), static_cast<MixSection>((i * 3) % 5),
                 std::to_string(i));
    sortObservations(report);
    for (std::size_t i = 1; i < report.observations.size(); ++i)
    {
        const auto& a = report.observations[i - 1];
        const auto& b = report.observations[i];
        ASSERT_GE(a.severity, b.severity);
        if (a.severity == b.severity)
        {
            ASSERT_LE(a.section, b.section);
            if (a.section == b.section)
            {
                // Keys are compared as numbers: items 80 and 100 tie, and as text "100" would sort
                // before "80".
                ASSERT_LT(std::stoi(a.key), std::stoi(b.key)) << "equal items lost their order";
            }
        }
    }
}

// One row of the French value table. An empty frenchGiven stands for "none given", and
// frenchStored is what value.fr must then hold.
struct FrenchValueCase
{
    const char* english;
    const char* frenchGiven;
    const char* frenchStored;
};

// Deriving the French value turns a point into a comma when it has a digit on both sides, and
// translates the first "units/s". Both points of "1.2.3" qualify, while the one in "approx." does
// not. A given French value skips all of this, so "0.5" keeps its point.
TEST(AddMetric, DerivesTheFrenchValueOnlyWhenNoneIsGiven)
{
    const std::vector<FrenchValueCase> cases = {
        {"3.5 units/s", "", "3,5 unités/s"},
        {"-23.0 LUFS", "", "-23,0 LUFS"},
        {"-23.0 / -24.5 LUFS", "", "-23,0 / -24,5 LUFS"},
        {".5", "", ".5"},                            // no digit before the point
        {"5.", "", "5."},                            // no digit after it
        {"approx. 1.2.3", "", "approx. 1,2,3"},      // a point after a letter stays
        {"units/s units/s", "", "unités/s units/s"}, // only the first unit is translated
        {"0.5", "0.5", "0.5"},                       // a French value given is kept as it is
        {"12.5 %", "douze", "douze"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        MixAnalysisReport report;
        addMetric(report, "k", MixSection::DynamicsAndBalance, {"label", "libellé"}, c.english,
                  MeasurementKind::Estimated, c.frenchGiven);
        ASSERT_EQ(report.metrics.size(), 1u);
        const MixMetric& m = report.metrics.front();
        EXPECT_EQ(m.value.en, c.english);
        EXPECT_EQ(m.value.fr, c.frenchStored) << c.english;
        EXPECT_EQ(m.key, "k");
        EXPECT_EQ(m.section, MixSection::DynamicsAndBalance);
        EXPECT_EQ(m.label.fr, "libellé");
        EXPECT_EQ(m.kind, MeasurementKind::Estimated);
        // addMetric sets the texts and leaves the numeric values to the caller, who adds them to
        // the stored metric afterwards.
        EXPECT_TRUE(m.values.empty());
    }
}

// Both keys and labels are added in reverse alphabetical order, so sorting by either would swap
// the two entries.
TEST(AddMetric, AppendsInOrderWithoutSorting)
{
    MixAnalysisReport report;
    addMetric(report, "second", MixSection::PointsOfAttention, {"b", ""}, "2", MeasurementKind::Measured);
    addMetric(report, "first", MixSection::UseOfSpace, {"a", ""}, "1", MeasurementKind::Measured);
    ASSERT_EQ(report.metrics.size(), 2u);
    EXPECT_EQ(report.metrics[0].key, "second");
    EXPECT_EQ(report.metrics[1].key, "first");
}

TEST(AddObservation, AppendsAnObservationTheCallerFillsIn)
{
    MixAnalysisReport report;
    addPlain(report, ObservationSeverity::Check, MixSection::UseOfSpace, "first");
    MixObservation& o =
        addObservation(report, "stereo.louder", MixSection::PointsOfAttention, ObservationSeverity::Important,
                       MeasurementKind::Interpretation, {"Louder", "Plus fort"});
    EXPECT_TRUE(o.detail.en.empty() && o.why.en.empty() && o.listen.en.empty() && o.times.empty());
    // Written through the returned reference and read back through observations.back() below,
    // which fails if addObservation hands out a copy instead of the stored element.
    o.detail = {"d", "d fr"};
    o.times = {1.0, 2.0};

    ASSERT_EQ(report.observations.size(), 2u);
    const MixObservation& stored = report.observations.back();
    EXPECT_EQ(stored.key, "stereo.louder");
    EXPECT_EQ(stored.section, MixSection::PointsOfAttention);
    EXPECT_EQ(stored.severity, ObservationSeverity::Important);
    EXPECT_EQ(stored.kind, MeasurementKind::Interpretation);
    EXPECT_EQ(stored.title.fr, "Plus fort");
    EXPECT_EQ(stored.detail.fr, "d fr");
    EXPECT_EQ(stored.times, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(report.observations.front().key, "first"); // not re-sorted
}

TEST(MixAnalysisReport, CopyIsDeepAndMoveLeavesListsEmpty)
{
    // The comparison lists are built in a report of their own and moved over, as the comparison does.
    MixAnalysisReport comparison;
    addMetric(comparison, "stereo.lufs", MixSection::PointsOfAttention, {"Loudness", ""}, "-23.0",
              MeasurementKind::Measured);
    comparison.metrics.back().values = {0.5f};
    addPlain(comparison, ObservationSeverity::Check, MixSection::PointsOfAttention, "stereo.louder");

    MixAnalysisReport base;
    base.valid = true;
    addMetric(base, "zone.front", MixSection::UseOfSpace, {"Front", ""}, "50.0 %", MeasurementKind::Estimated);
    addPlain(base, ObservationSeverity::Note, MixSection::UseOfSpace, "space.height.low").times = {3.0};
    base.limits.push_back({"limit", "limite"});
    base.hasComparison = true;
    // Moves the two lists one by one, so the flags and limits of the base report stay its own.
    base.comparisonMetrics = std::move(comparison.metrics);
    base.comparisonObservations = std::move(comparison.observations);

    MixAnalysisReport copy = base;
    EXPECT_TRUE(copy.hasComparison);
    ASSERT_EQ(copy.comparisonMetrics.size(), 1u);
    EXPECT_EQ(copy.comparisonMetrics[0].values, (std::vector<float>{0.5f}));
    ASSERT_EQ(copy.comparisonObservations.size(), 1u);

    // Changes the copy at several depths: a new element, a nested times list, a string inside a
    // metric and a limit text. If the copy shared any of these with base, one of the checks below
    // would see the change.
    addPlain(copy, ObservationSeverity::Check, MixSection::PhaseAndMonoCompatibility, "phase.mono");
    copy.observations.front().times.push_back(4.0);
    copy.comparisonMetrics.front().value.en = "changed";
    copy.limits.front().fr = "changée";
    EXPECT_EQ(base.observations.size(), 1u);
    EXPECT_EQ(base.observations.front().times, (std::vector<double>{3.0}));
    EXPECT_EQ(base.comparisonMetrics.front().value.en, "-23.0");
    EXPECT_EQ(base.limits.front().fr, "limite");

    MixAnalysisReport moved = std::move(copy);
    EXPECT_EQ(moved.observations.size(), 2u);
    // Relies on the lists' own move construction emptying the source, as that of std::vector does.
    // A move that fell back to copying would leave items behind and fail here.
    EXPECT_TRUE(copy.metrics.empty() && copy.observations.empty() && copy.limits.empty()); // NOLINT: moved-from
    EXPECT_TRUE(copy.comparisonMetrics.empty() && copy.comparisonObservations.empty());    // NOLINT
}
} // namespace

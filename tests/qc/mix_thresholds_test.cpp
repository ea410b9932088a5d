/*
 * Fixes the default analysis limits and the way they behave when compared with double values. The
 * size check at compile time and the table of defaults belong together: a new float limit breaks
 * the build until the count is raised, and then needs its own row. The last test shows why the
 * limits being floats matters to shares that sit exactly on a decimal limit.
 */
#include "qc/mix_thresholds.h"

#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using quillon::MixAnalysisThresholds;

// Every limit is a float: the record is 27 of them and nothing else.
static_assert(sizeof(MixAnalysisThresholds) == 27 * sizeof(float));
// Rules out members such as strings or vectors, so a record can be copied as plain bytes.
static_assert(std::is_trivially_copyable_v<MixAnalysisThresholds>);

// The pointer to member lets one loop read any field of the record; name identifies the field when
// a check fails.
struct DefaultCase
{
    float MixAnalysisThresholds::*field;
    float expected;
    const char* name;
};

TEST(MixAnalysisThresholds, DefaultRecordHoldsTheDefaults)
{
    const std::vector<DefaultCase> cases = {
        {&MixAnalysisThresholds::energyGateDb, -70.0f, "energyGateDb"},
        {&MixAnalysisThresholds::heightShareLow, 0.02f, "heightShareLow"},
        {&MixAnalysisThresholds::heightShareHigh, 0.35f, "heightShareHigh"},
        {&MixAnalysisThresholds::balanceLrDb, 3.0f, "balanceLrDb"},
        {&MixAnalysisThresholds::truePeakMaxDbtp, -1.0f, "truePeakMaxDbtp"},
        {&MixAnalysisThresholds::clipSamplePeakDbfs, -0.1f, "clipSamplePeakDbfs"},
        {&MixAnalysisThresholds::lraLowLu, 4.0f, "lraLowLu"},
        {&MixAnalysisThresholds::plrLowDb, 8.0f, "plrLowDb"},
        {&MixAnalysisThresholds::dominantShare, 0.4f, "dominantShare"},
        {&MixAnalysisThresholds::lfeAbove120Db, -12.0f, "lfeAbove120Db"},
        {&MixAnalysisThresholds::lfeAbove250Db, -20.0f, "lfeAbove250Db"},
        {&MixAnalysisThresholds::lfeAbove1kDb, -30.0f, "lfeAbove1kDb"},
        {&MixAnalysisThresholds::lfePassageDb, -20.0f, "lfePassageDb"},
        {&MixAnalysisThresholds::fastMoveUnitsPerSecond, 4.0f, "fastMoveUnitsPerSecond"},
        {&MixAnalysisThresholds::objectSizeMin, 0.05f, "objectSizeMin"},
        {&MixAnalysisThresholds::gainRangeDb, 0.5f, "gainRangeDb"},
        {&MixAnalysisThresholds::frontSurroundDb, 3.0f, "frontSurroundDb"},
        {&MixAnalysisThresholds::phaseMedianMax, -0.5f, "phaseMedianMax"},
        {&MixAnalysisThresholds::phaseNegativeShare, 0.4f, "phaseNegativeShare"},
        {&MixAnalysisThresholds::phaseMonoLossDb, -3.0f, "phaseMonoLossDb"},
        {&MixAnalysisThresholds::delayMs, 0.2f, "delayMs"},
        {&MixAnalysisThresholds::monoSumLossDb, -6.0f, "monoSumLossDb"},
        {&MixAnalysisThresholds::monoLowLossDb, -4.0f, "monoLowLossDb"},
        {&MixAnalysisThresholds::monoNegativeShare, 0.05f, "monoNegativeShare"},
        {&MixAnalysisThresholds::toneTiltDb, 6.0f, "toneTiltDb"},
        {&MixAnalysisThresholds::bassShare, 0.6f, "bassShare"},
        {&MixAnalysisThresholds::toneZoneShareMin, 0.02f, "toneZoneShareMin"},
    };
    // Has to change together with the 27 in the size check above when a limit is added or removed.
    ASSERT_EQ(cases.size(), 27u);
    const MixAnalysisThresholds defaults;
    // Exact equality is fine here, as both sides come from float values without any arithmetic.
    for (const auto& c : cases)
        EXPECT_EQ(defaults.*c.field, c.expected) << c.name;
}

TEST(MixAnalysisThresholds, WidenedLimitsActAsTheirNearestFloat)
{
    const MixAnalysisThresholds t;
    // A share of exactly 0.35 lies above the widened float limit (0.3499999940...): "too high" fires.
    const double heightShare = 0.35;
    // Shows the cause of the next result: widening a float to double is exact, so the rounding
    // made when the limit was stored remains.
    EXPECT_LT(static_cast<double>(t.heightShareHigh), 0.35);
    EXPECT_TRUE(heightShare > t.heightShareHigh);
    // A share of exactly 0.02 is not below the widened 0.0199999995...: "too low" does not fire.
    const double lowShare = 0.02;
    EXPECT_LT(static_cast<double>(t.heightShareLow), 0.02);
    EXPECT_FALSE(lowShare < t.heightShareLow);
    // Ties the limit to the float value itself; a double field holding 0.02 would fail here.
    EXPECT_EQ(static_cast<double>(t.heightShareLow), static_cast<double>(0.02f));
}
} // namespace

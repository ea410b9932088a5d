// The number texts of the delivery checks and the reports, in both languages and under a French process locale.

#include "qc/report_numbers.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "support/french_locale.h"

namespace quillon
{
namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ReportNumbers, LevelsWithTheirUnit)
{
    const struct
    {
        float value;
        const char* unit;
        const char* english;
        const char* french;
    } cases[] = {
        {-17.6f, "LUFS", "-17.6 LUFS", "-17,6 LUFS"},
        {-17.64f, "LUFS", "-17.6 LUFS", "-17,6 LUFS"},
        {0.0f, "dBFS", "0.0 dBFS", "0,0 dBFS"},
        {-0.01f, "dBFS", "-0.0 dBFS", "-0,0 dBFS"},
        {0.5f, "LU", "0.5 LU", "0,5 LU"},
        {-998.9f, "LUFS", "-998.9 LUFS", "-998,9 LUFS"},
        {-999.0f, "LUFS", "- LUFS", "- LUFS"},
        {-1000.0f, "dBTP", "- dBTP", "- dBTP"},
        {kNaN, "dBTP", "- dBTP", "- dBTP"},
        {kInf, "LUFS", "- LUFS", "- LUFS"},
        {-kInf, "LUFS", "- LUFS", "- LUFS"},
    };
    const testing::ScopedFrenchLocale locale;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.english);
        EXPECT_EQ(formatValueWithUnit(test.value, test.unit, 0), test.english);
        EXPECT_EQ(formatValueWithUnit(test.value, test.unit, 2), test.english);
        EXPECT_EQ(formatValueWithUnit(test.value, test.unit, 1), test.french);
    }
}

TEST(ReportNumbers, FixedDecimalsAndCounts)
{
    const testing::ScopedFrenchLocale locale;
    EXPECT_EQ(formatFixed(1234.5678, 2, 0), "1234.57");
    EXPECT_EQ(formatFixed(1234.5678, 2, 1), "1234,57");
    EXPECT_EQ(formatFixed(48000.0, 0, 1), "48000");
    EXPECT_EQ(formatFixed(0.25, 1, 0), "0.2"); // halfway cases round to even, as printf does
    EXPECT_EQ(formatFixed(2.0, -1, 0), "2.000000");
    EXPECT_EQ(formatFixed1(-3.05, 1), "-3,0"); // -3.05 is stored just above -3.05
    EXPECT_EQ(formatFixed1(104.1666, 0), "104.2");
    // A value too wide for a small buffer is written whole, not cut: the double nearest 1e60 has 60 digits.
    const std::string wide = formatFixed(1e60, 1, 0);
    EXPECT_EQ(wide.size(), 62u);
    EXPECT_EQ(wide.substr(0, 17), "99999999999999994");
    EXPECT_EQ(wide.substr(60), ".0");
    EXPECT_EQ(formatCount(96000.0), "96000");
    EXPECT_EQ(formatCount(47999.6), "48000");
}

TEST(ReportNumbers, LevelValues)
{
    EXPECT_TRUE(hasLevelValue(-998.99f));
    EXPECT_TRUE(hasLevelValue(0.0f));
    EXPECT_FALSE(hasLevelValue(-999.0f));
    EXPECT_FALSE(hasLevelValue(-1000.0f));
    EXPECT_FALSE(hasLevelValue(kNaN));
    EXPECT_FALSE(hasLevelValue(kInf));
}
} // namespace
} // namespace quillon

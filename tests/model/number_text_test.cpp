#include "model/number_text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/french_locale.h"

namespace
{
using quillon::formatDecimal;
using quillon::formatDecimalComma;
using quillon::formatMinutesSeconds;
using quillon::formatMinutesSecondsMs;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TimeCase
{
    double seconds;
    const char* tenths;
    const char* millis;
};

const std::vector<TimeCase> kTimeCases = {
    {75.3, "1:15.3", "1:15.300"},
    {5.0, "0:05.0", "0:05.000"},
    {5.5, "0:05.5", "0:05.500"},
    {0.0, "0:00.0", "0:00.000"},
    // Rounded before the minutes are split off: never "0:60.0".
    {59.96, "1:00.0", "0:59.960"},
    {59.94, "0:59.9", "0:59.940"},
    {59.9996, "1:00.0", "1:00.000"},
    {119.95, "2:00.0", "1:59.950"},
    {3599.99, "60:00.0", "59:59.990"},
    {7322.25, "122:02.2", "122:02.250"}, // exact half: rounded to even like "%.1f"
    // Negative times carry one minus for the whole; one that rounds to zero has none.
    {-75.3, "-1:15.3", "-1:15.300"},
    {-5.5, "-0:05.5", "-0:05.500"},
    {-0.01, "0:00.0", "-0:00.010"},
    {-0.0, "0:00.0", "0:00.000"},
    // Minutes beyond the range of a 32-bit int are still written exactly.
    {200000000000.0, "3333333333:20.0", "3333333333:20.000"},
    // No finite figure to show: no integer conversion is attempted.
    {kNaN, "-:--.-", "-:--.---"},
    {kInf, "-:--.-", "-:--.---"},
    {-kInf, "-:--.-", "-:--.---"},
    {1e12, "-:--.-", "-:--.---"},
    {-1e300, "-:--.-", "-:--.---"},
    {std::numeric_limits<double>::max(), "-:--.-", "-:--.---"},
};

TEST(MinutesSeconds, WritesEveryCaseInTenthsAndMilliseconds)
{
    for (const auto& c : kTimeCases)
    {
        EXPECT_EQ(formatMinutesSeconds(c.seconds), c.tenths) << c.seconds;
        EXPECT_EQ(formatMinutesSecondsMs(c.seconds), c.millis) << c.seconds;
    }
}

TEST(MinutesSeconds, AgreesWithTheCFormatAwayFromMinuteBoundaries)
{
    // For times whose seconds do not round up to 60, the text is the classic "%d:%04.1f" one.
    for (double t = 0.0; t < 400.0; t += 0.737)
    {
        const int minutes = static_cast<int>(t / 60.0);
        const double rest = t - minutes * 60.0;
        if (rest >= 59.95)
            continue;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%d:%04.1f", minutes, rest);
        EXPECT_EQ(formatMinutesSeconds(t), expected) << t;
    }
}

struct DecimalCase
{
    double value;
    int precision;
    const char* english;
    const char* french;
};

const std::vector<DecimalCase> kDecimalCases = {
    {-23.04, 1, "-23.0", "-23,0"},
    {3.14159, 2, "3.14", "3,14"},
    {0.125, 2, "0.12", "0,12"}, // halfway on the exact binary value: to even
    {0.375, 2, "0.38", "0,38"},
    {2.5, 0, "2", "2"},
    {1234567.891, 3, "1234567.891", "1234567,891"}, // no thousands separator
    {-0.04, 1, "-0.0", "-0,0"},                     // the sign stays, as with "%.1f"
    {1.5, -1, "1.500000", "1,500000"},              // negative precision means 6
    {kNaN, 1, "nan", "nan"},
    {kInf, 2, "inf", "inf"},
    {-kInf, 0, "-inf", "-inf"},
};

TEST(Decimal, WritesEveryCaseWithPointAndComma)
{
    for (const auto& c : kDecimalCases)
    {
        EXPECT_EQ(formatDecimal(c.value, c.precision), c.english) << c.value << " " << c.precision;
        EXPECT_EQ(formatDecimalComma(c.value, c.precision), c.french) << c.value << " " << c.precision;
    }
}

TEST(Decimal, NeverCutsALargeNumberShort)
{
    const std::string text = formatDecimal(1e300, 2);
    ASSERT_EQ(text.size(), 304u);
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
    EXPECT_EQ(formatDecimal(-std::numeric_limits<double>::max(), 40).size(), 1u + 309u + 1u + 40u);
    EXPECT_EQ(formatDecimal(1.0, 1000).size(), 42u); // precision held at 40
}

TEST(NumberTextLocale, TextsDoNotFollowAFrenchProcessLocale)
{
    std::vector<std::string> before;
    for (const auto& c : kDecimalCases)
        before.push_back(formatDecimal(c.value, c.precision));
    for (const auto& c : kTimeCases)
        before.push_back(formatMinutesSeconds(c.seconds) + formatMinutesSecondsMs(c.seconds));

    quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    char cText[16];
    std::snprintf(cText, sizeof cText, "%.1f", 1.5);
    ASSERT_STREQ(cText, "1,5") << "the French locale is not in force for the C library";

    std::vector<std::string> after;
    for (const auto& c : kDecimalCases)
        after.push_back(formatDecimal(c.value, c.precision));
    for (const auto& c : kTimeCases)
        after.push_back(formatMinutesSeconds(c.seconds) + formatMinutesSecondsMs(c.seconds));
    EXPECT_EQ(after, before);
}
} // namespace

/*
 * Checks how adm::parseTime turns a text into an optional time and how two times compare. A table
 * of texts with their expected validity and seconds drives one test through the decimal and the
 * fractional form, and a second test compares parsed times with each other.
 */
#include "model/adm_time.h"

#include <gtest/gtest.h>

namespace
{
struct TimeCase
{
    const char* text;
    bool valid;
    double seconds;
};

const TimeCase timeCases[] = {
    {"00:00:00.00000", true, 0.0},
    {"00:00:01.5", true, 1.5},
    {"01:02:03.25", true, 3723.25},
    {"00:00:10", true, 10.0},                               // no fraction
    {"0:00:02.00000", true, 2.0},                           // one hour digit
    {"00:00:00.000000001", true, 1e-9},                     // nanoseconds
    {"00:00:00.1234567890123456789", true, 0.123456789012}, // digits past the 12th are not kept
    {"  00:00:01.00000\n", true, 1.0},                      // white space around
    {"00:00:00.1S48000", true, 1.0 / 48000},                // fractional: numerator S denominator
    {"00:00:00.123S48000", true, 123.0 / 48000},
    {"00:00:01.1S4", true, 1.25},
    {"00:00:00.3S3", true, 1.0}, // a numerator not below the denominator still counts
    {"00:00:00.1S0", false, 0},
    {"00:00:00.S4", false, 0},
    {"00:00:00.1S", false, 0},
    {"00:00:00.1S1000000000001", false, 0}, // denominator above 10^12
    {"00:60:00.0", false, 0},
    {"00:00:60.0", false, 0},
    {"00:00:1.0", false, 0},
    {"00:00:00.", false, 0},
    {"00:00:00.1x", false, 0},
    {"-00:00:01.0", false, 0},
    {"", false, 0},
    {"garbage", false, 0},
};

TEST(AdmTime, ReadsBothForms)
{
    for (const TimeCase& c : timeCases)
    {
        SCOPED_TRACE(c.text);
        const auto time = adm::parseTime(c.text);
        // Fatal on purpose: going on with a text that was wrongly refused would dereference an
        // empty optional below.
        ASSERT_EQ(time.has_value(), c.valid);
        if (c.valid)
        {
            EXPECT_NEAR(time->seconds(), c.seconds, 1e-12);
        }
    }
}

TEST(AdmTime, ComparesByValue)
{
    // The fraction 1/4 after one second equals 1.25, so the two forms must meet in one value.
    EXPECT_EQ(*adm::parseTime("00:00:01.25"), *adm::parseTime("00:00:01.1S4"));
    EXPECT_EQ(*adm::parseTime("00:00:00.50000"), *adm::parseTime("00:00:00.5"));
    // These differ by about 0.0000033 seconds, so equality must not allow for rounding of that
    // size.
    EXPECT_FALSE(*adm::parseTime("00:00:00.1S3") == *adm::parseTime("00:00:00.33333"));
}
} // namespace

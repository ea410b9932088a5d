/*
 * Checks second-order filter sections from both ends: the coefficients and magnitude responses
 * that the low-pass and high-pass designers produce, and the samples the processing step puts out.
 * Responses of sections in series are added in decibels, which equals multiplying their gains.
 */
#include "engine/biquad.h"
#include "engine/eq_design.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillon
{
namespace
{
// Magnitude of a cascade of sections at a frequency, in dB.
double responseDb(std::initializer_list<Biquad> sections, double sampleRate, double frequencyHz)
{
    double db = 0.0;
    for (const auto& section : sections)
        db += biquadResponseAt(section, frequencyHz, sampleRate);
    return db;
}

TEST(Biquad, CookbookCoefficients)
{
    // w = pi / 2: cos w = 0, sin w = 1, alpha = 1 / (2 q) = 1 for q = 0.5.
    const auto low = designLowPassBiquad(48000.0, 12000.0, 0.5);
    EXPECT_DOUBLE_EQ(low.b0, 0.25);
    EXPECT_DOUBLE_EQ(low.b1, 0.5);
    EXPECT_DOUBLE_EQ(low.b2, 0.25);
    EXPECT_NEAR(low.a1, 0.0, 1e-16);
    EXPECT_DOUBLE_EQ(low.a2, 0.0);
    const auto high = designHighPassBiquad(48000.0, 12000.0, 0.5);
    EXPECT_DOUBLE_EQ(high.b0, 0.25);
    EXPECT_DOUBLE_EQ(high.b1, -0.5);
    EXPECT_DOUBLE_EQ(high.b2, 0.25);
}

TEST(Biquad, FrequencyIsLimitedToFortyFivePercentOfTheRate)
{
    const auto limited = designHighPassBiquad(1000.0, 4000.0, 0.7);
    const auto atLimit = designHighPassBiquad(1000.0, 450.0, 0.7);
    // 0.45 x 1000 Hz = 450 Hz, so a request for 4000 Hz must give the same section as a request
    // for 450 Hz.
    EXPECT_DOUBLE_EQ(limited.b0, atLimit.b0);
    EXPECT_DOUBLE_EQ(limited.a1, atLimit.a1);
    EXPECT_DOUBLE_EQ(limited.a2, atLimit.a2);
}

TEST(Biquad, ButterworthPairsAreThreeDecibelsDownAtTheirFrequency)
{
    const double rate = 48000.0;
    // At its own frequency a section's gain equals its Q, so neither section alone is 3 dB down;
    // the two Q values must multiply to about 0.707, which is -3.01 dB.
    const auto low = {designLowPassBiquad(rate, 250.0, butterworthQ1), designLowPassBiquad(rate, 250.0, butterworthQ2)};
    EXPECT_NEAR(responseDb(low, rate, 250.0), -3.01, 0.02);
    EXPECT_NEAR(responseDb(low, rate, 10.0), 0.0, 0.001);
    EXPECT_NEAR(responseDb(low, rate, 2500.0), -80.0, 1.0); // 24 dB per octave
    const auto high = {designHighPassBiquad(rate, 4000.0, butterworthQ1),
                       designHighPassBiquad(rate, 4000.0, butterworthQ2)};
    EXPECT_NEAR(responseDb(high, rate, 4000.0), -3.01, 0.02);
    EXPECT_NEAR(responseDb(high, rate, 20000.0), 0.0, 0.05);
}

TEST(Biquad, TransposedDirectFormTwoImpulseResponse)
{
    // The feedback terms are subtracted, so a1 = -0.5 adds half the previous output: 0.5, then
    // 0.25 + 0.25 = 0.5, then 0.125 + 0.25 - 0.125 = 0.25. The calls must stay in order, as
    // `state` carries the past between them.
    const Biquad section{0.5, 0.25, 0.125, -0.5, 0.25};
    BiquadState state;
    const double y0 = processBiquad(section, state, 1.0);
    const double y1 = processBiquad(section, state, 0.0);
    const double y2 = processBiquad(section, state, 0.0);
    EXPECT_DOUBLE_EQ(y0, 0.5);
    EXPECT_DOUBLE_EQ(y1, 0.25 + 0.5 * y0);
    EXPECT_DOUBLE_EQ(y2, 0.125 + 0.5 * y1 - 0.25 * y0);
}
} // namespace
} // namespace quillon

/*
 * Turns a centre frequency, gain and quality into biquad coefficients already divided by a0; q and
 * sampleRate must not be zero.
 */
#include "engine/peaking_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon
{
Biquad designPeakingEq(double sampleRate, double frequencyHz, double gainDb, double q)
{
    // The gain at the centre is a squared: 6 dB gives a of about 1.41 and a factor of about 2.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * std::min(frequencyHz, 0.45 * sampleRate) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    Biquad section;
    section.b0 = (1.0 + alpha * a) / a0;
    section.b1 = -2.0 * std::cos(w) / a0;
    section.b2 = (1.0 - alpha * a) / a0;
    section.a1 = section.b1;
    section.a2 = (1.0 - alpha / a) / a0;
    return section;
}
} // namespace quillon

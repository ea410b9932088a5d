/*
 * Designs second-order low-pass and high-pass sections in double precision. Both designs take the
 * cosine and alpha from one helper, build their own numerator, and share a denominator and the
 * division by a0.
 */
#include "engine/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon
{
namespace
{
struct Angle
{
    double cosW;
    double alpha;
};

Angle angleFor(double sampleRate, double frequencyHz, double q)
{
    // The cap keeps w at or below 0.9 pi, so the sine stays positive for positive inputs: at 48000
    // Hz, a request for 30000 Hz becomes 21600 Hz.
    const double f = std::min(frequencyHz, 0.45 * sampleRate);
    const double w = 2.0 * std::numbers::pi * f / sampleRate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

Biquad normalised(double b0, double b1, double b2, const Angle& angle)
{
    const double a0 = 1.0 + angle.alpha;
    return {b0 / a0, b1 / a0, b2 / a0, -2.0 * angle.cosW / a0, (1.0 - angle.alpha) / a0};
}
} // namespace

Biquad designHighPassBiquad(double sampleRate, double frequencyHz, double q)
{
    const auto angle = angleFor(sampleRate, frequencyHz, q);
    const double edge = (1.0 + angle.cosW) / 2.0;
    return normalised(edge, -(1.0 + angle.cosW), edge, angle);
}

Biquad designLowPassBiquad(double sampleRate, double frequencyHz, double q)
{
    const auto angle = angleFor(sampleRate, frequencyHz, q);
    const double edge = (1.0 - angle.cosW) / 2.0;
    return normalised(edge, 1.0 - angle.cosW, edge, angle);
}
} // namespace quillon

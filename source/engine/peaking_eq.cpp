#include "engine/peaking_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon
{
BiquadCoefficients designPeakingEq(double sampleRate, double frequencyHz, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * std::min(frequencyHz, 0.45 * sampleRate) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    BiquadCoefficients c;
    c.b0 = static_cast<float>((1.0 + alpha * a) / a0);
    c.b1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    c.b2 = static_cast<float>((1.0 - alpha * a) / a0);
    c.a1 = c.b1;
    c.a2 = static_cast<float>((1.0 - alpha / a) / a0);
    return c;
}

BiquadCoefficients designLfeLowPass(double sampleRate, double frequencyHz)
{
    const double w = 2.0 * std::numbers::pi * std::min(0.45 * sampleRate, frequencyHz) / sampleRate;
    const double alpha = std::sin(w) / 1.4142135;
    const double a0 = 1.0 + alpha;
    BiquadCoefficients c;
    c.b0 = static_cast<float>((1.0 - std::cos(w)) / 2.0 / a0);
    c.b1 = static_cast<float>((1.0 - std::cos(w)) / a0);
    c.b2 = c.b0;
    c.a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    c.a2 = static_cast<float>((1.0 - alpha) / a0);
    return c;
}
} // namespace quillon

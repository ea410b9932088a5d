#pragma once

namespace quillon
{
/** One second-order filter section, normalised so that a0 = 1: the transfer
    function is (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The default
    is the identity. */
struct Biquad
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    friend bool operator==(const Biquad&, const Biquad&) = default;
};

/** The two states of one section running in transposed direct form II. */
struct BiquadState
{
    double z1 = 0.0;
    double z2 = 0.0;
};

/** Runs one sample through a section: y = b0 x + z1, z1 = b1 x - a1 y + z2, z2 = b2 x - a2 y. */
inline double processBiquad(const Biquad& section, BiquadState& state, double x) noexcept
{
    const double y = section.b0 * x + state.z1;
    state.z1 = section.b1 * x - section.a1 * y + state.z2;
    state.z2 = section.b2 * x - section.a2 * y;
    return y;
}

/** A high-pass section of the RBJ audio cookbook at frequencyHz (at most 0.45 x sampleRate) with quality q. */
Biquad designHighPassBiquad(double sampleRate, double frequencyHz, double q);

/** A low-pass section of the RBJ audio cookbook at frequencyHz (at most 0.45 x sampleRate) with quality q. */
Biquad designLowPassBiquad(double sampleRate, double frequencyHz, double q);

/** The qualities of the two sections of a fourth-order Butterworth filter, first the broader one. */
inline constexpr double butterworthQ1 = 0.5411961;
inline constexpr double butterworthQ2 = 1.30656296;
} // namespace quillon

#pragma once

namespace quillon
{
/** Coefficients of one single-precision second-order section, normalised so that a0 = 1. The default is
    the identity. */
struct BiquadCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

/** The two states of one single-precision section in transposed direct form II. */
struct BiquadStates
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

/** Runs one sample through a section in transposed direct form II:
    y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
inline float runBiquad(const BiquadCoefficients& c, BiquadStates& s, float x) noexcept
{
    const float y = c.b0 * x + s.s1;
    s.s1 = c.b1 * x - c.a1 * y + s.s2;
    s.s2 = c.b2 * x - c.a2 * y;
    return y;
}

/** RBJ peaking filter at frequencyHz (limited to 0.45 x sampleRate) with a gain in dB and a quality q: the
    fixed tonal correction of the binaural render. */
BiquadCoefficients designPeakingEq(double sampleRate, double frequencyHz, double gainDb, double q);

/** RBJ low-pass filter at frequencyHz (limited to 0.45 x sampleRate) with quality 1/sqrt 2: the LFE feed
    of the binaural render. */
BiquadCoefficients designLfeLowPass(double sampleRate, double frequencyHz);
} // namespace quillon

#pragma once

#include "engine/biquad.h"

namespace quillon
{
/** A second-order section in single precision, for the per-sample filters of the audio thread. The default is
    the identity. */
struct FloatBiquad
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    /** The coefficients of a designed section, rounded to single precision. */
    static FloatBiquad from(const Biquad& section) noexcept
    {
        return {static_cast<float>(section.b0), static_cast<float>(section.b1), static_cast<float>(section.b2),
                static_cast<float>(section.a1), static_cast<float>(section.a2)};
    }
};

/** The two states of one single-precision section in transposed direct form II. */
struct FloatBiquadState
{
    float s1 = 0.0f;
    float s2 = 0.0f;
};

/** Runs one sample through a section in transposed direct form II:
    y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
inline float runBiquad(const FloatBiquad& c, FloatBiquadState& s, float x) noexcept
{
    const float y = c.b0 * x + s.s1;
    s.s1 = c.b1 * x - c.a1 * y + s.s2;
    s.s2 = c.b2 * x - c.a2 * y;
    return y;
}
} // namespace quillon

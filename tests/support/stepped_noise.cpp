/*
 * Generates repeatable noise whose loudness jumps at random intervals; one generator, started from
 * seed, drives step lengths, gains and samples.
 */
#include "support/stepped_noise.h"

#include <cmath>
#include <cstddef>

namespace quillon::testing
{
std::vector<float> steppedNoise(double seconds, double rate, std::uint32_t seed, double loudestDb, double rangeDb)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    std::uint32_t state = seed;
    const auto next = [&]
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    std::size_t i = 0;
    while (i < x.size())
    {
        // Steps last from 0.05 to just under 0.5 seconds: 2400 to 24000 samples at 48 kHz.
        const auto length = static_cast<std::size_t>((0.05 + 0.45 * next()) * rate);
        const double gain = std::pow(10.0, (loudestDb - rangeDb * next()) / 20.0);
        for (std::size_t k = 0; k < length && i < x.size(); ++k, ++i)
            x[i] = static_cast<float>(gain * (next() - 0.5));
    }
    return x;
}
} // namespace quillon::testing

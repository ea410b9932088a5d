#pragma once

#include <cstdint>
#include <vector>

namespace quillon::testing
{
/** Noise whose level jumps every 50 to 500 ms to a level drawn between loudestDb and loudestDb - rangeDb, like
    programme material seen through its envelope: what the stereo alignment needs to lock on. The same seed
    gives the same signal. */
std::vector<float> steppedNoise(double seconds, double rate, std::uint32_t seed, double loudestDb, double rangeDb);
} // namespace quillon::testing

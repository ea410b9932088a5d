#pragma once

#include <cstdint>
#include <cstring>

namespace quillon
{
/** A sample as the meters and renderers take it: NaN and infinities (float files may hold them) are silence,
    which recursive filters and convolution histories would otherwise keep. Decided on the bits, so that loops
    over samples stay free of branches. */
inline float finiteOrSilence(float sample) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u ? sample : 0.0f;
}
} // namespace quillon

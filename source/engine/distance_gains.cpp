#include "engine/speaker_layouts.h"

#include <cmath>

namespace quillon
{
void SpeakerLayout::distanceGains(float x, float y, float z, float* gains, float rolloffDb, float blur) const noexcept
{
    const float exponent = rolloffDb / 6.0206f; // 6.0206 dB per doubling of distance
    const size_t count = speakers.size();
    float sum = 0.0f;
    for (size_t s = 0; s < count; ++s)
    {
        const Speaker& speaker = speakers[s];
        if (speaker.isLfe)
        {
            gains[s] = 0.0f;
            continue;
        }
        const float dx = x - speaker.x;
        const float dy = y - speaker.y;
        const float dz = z - speaker.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz + blur * blur);
        gains[s] = 1.0f / std::pow(d, exponent);
        sum += gains[s] * gains[s];
    }
    // A position that is not a number (or a source on a speaker without blur) gives silence, not NaN.
    const bool usable = sum > 0.0f && std::isfinite(sum);
    const float scale = usable ? 1.0f / std::sqrt(sum) : 0.0f;
    for (size_t s = 0; s < count; ++s)
        gains[s] = usable ? gains[s] * scale : 0.0f;
}
} // namespace quillon

/*
 * Turns a room position by yaw, then pitch, into camera axes; at zero angles (x, y, z) becomes (x,
 * -z, y), so height is negated and front becomes depth.
 */
#include "model/view_rotation.h"

#include <cmath>

namespace quillon
{
ViewPoint rotateForView(float x, float y, float z, float yawDeg, float pitchDeg)
{
    constexpr float radiansPerDegree = 3.1415927f / 180.0f;
    const float yaw = yawDeg * radiansPerDegree;
    const float pitch = pitchDeg * radiansPerDegree;
    const float u = std::sin(yaw) * x + std::cos(yaw) * y;
    return {std::cos(yaw) * x - std::sin(yaw) * y, -(std::sin(pitch) * u + std::cos(pitch) * z),
            std::cos(pitch) * u - std::sin(pitch) * z};
}
} // namespace quillon

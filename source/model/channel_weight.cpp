/*
 * Folds left and right together with fabs, so azimuth -110 at elevation 0 weighs 1.41.
 */
#include "model/channel_weight.h"

#include <cmath>

namespace quillon
{
float channelWeightFor(float azimuthDeg, float elevationDeg)
{
    const float azimuth = std::fabs(azimuthDeg);
    if (std::fabs(elevationDeg) < 30.0f && azimuth >= 60.0f && azimuth <= 120.0f)
        return 1.41f;
    return 1.0f;
}
} // namespace quillon

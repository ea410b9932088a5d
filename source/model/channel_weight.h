#pragma once

namespace quillon
{
/** BS.1770 weight of a channel heard from a direction (degrees, azimuth positive to the left):
    1.41 (exactly that figure, not the square root of 2) when |elevation| < 30 and 60 <= |azimuth| <= 120,
    else 1.0. */
float channelWeightFor(float azimuthDeg, float elevationDeg);
} // namespace quillon

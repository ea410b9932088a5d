#pragma once

#include "engine/biquad.h"

namespace quillon
{
/** RBJ peaking filter at frequencyHz (limited to 0.45 x sampleRate) with a gain in dB and a quality q: the
    fixed tonal correction of the binaural render. */
Biquad designPeakingEq(double sampleRate, double frequencyHz, double gainDb, double q);
} // namespace quillon

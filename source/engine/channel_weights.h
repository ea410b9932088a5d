#pragma once

#include <vector>

#include "engine/speaker_layouts.h"

namespace quillon
{
/** BS.1770 weight of a channel heard from a direction (degrees, azimuth positive to the left):
    1.41 (exactly that figure, not the square root of 2) when |elevation| < 30 and 60 <= |azimuth| <= 120,
    else 1.0. */
float channelWeightFor(float azimuthDeg, float elevationDeg);

/** BS.1770 weight of one speaker: 0 for the LFE, else channelWeightFor of the direction of its position. */
float channelWeightForSpeaker(const Speaker& speaker);

/** Weights of the immersive meters (the playback output meter, the full-mix meter): per speaker, 0 for the
    LFE, 0.6025 (the float 0.60249996) for a speaker 30 degrees or more above the horizontal plane, else
   channelWeightForSpeaker. */
std::vector<float> channelWeightsForLayout(const std::vector<Speaker>& speakers);

/** Weights of the speaker meter and the stereo fold-down of an output: [1, 1] for the binaural output, else
    channelWeightForSpeaker per speaker of its layout (elevated speakers weigh 1.0). */
std::vector<float> channelWeightsForOutput(const OutputChoice& output);
} // namespace quillon

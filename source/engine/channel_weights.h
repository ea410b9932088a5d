#pragma once

#include <vector>

#include "engine/speaker_layouts.h"
// channelWeightFor, the weight of a direction, lives with the programme model, which weighs tracks too.
#include "model/channel_weight.h"

namespace quillon
{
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

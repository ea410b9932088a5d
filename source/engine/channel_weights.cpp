#include "engine/channel_weights.h"

#include <cmath>

namespace quillon
{
namespace
{
constexpr double degreesPerRadian = 180.0 / 3.141592653589793;

double azimuthDegOf(const Speaker& speaker)
{
    return std::atan2(-static_cast<double>(speaker.x), static_cast<double>(speaker.y)) * degreesPerRadian;
}

double elevationDegOf(const Speaker& speaker)
{
    return std::atan2(static_cast<double>(speaker.z),
                      std::hypot(static_cast<double>(speaker.x), static_cast<double>(speaker.y))) *
           degreesPerRadian;
}

// The lowered weight of elevated speakers in the immersive meters: 0.6025, held as the float just below it
// (0.6025f itself rounds one step up), the value these meters have always used.
constexpr float elevatedWeight = 0.60249996f;
} // namespace

float channelWeightForSpeaker(const Speaker& speaker)
{
    if (speaker.isLfe)
        return 0.0f;
    return channelWeightFor(static_cast<float>(azimuthDegOf(speaker)), static_cast<float>(elevationDegOf(speaker)));
}

std::vector<float> channelWeightsForLayout(const std::vector<Speaker>& speakers)
{
    std::vector<float> weights;
    weights.reserve(speakers.size());
    for (const auto& speaker : speakers)
    {
        if (speaker.isLfe)
            weights.push_back(0.0f);
        else if (elevationDegOf(speaker) >= 30.0)
            weights.push_back(elevatedWeight);
        else
            weights.push_back(channelWeightForSpeaker(speaker));
    }
    return weights;
}

std::vector<float> channelWeightsForOutput(const OutputChoice& output)
{
    if (output.binaural)
        return {1.0f, 1.0f};
    std::vector<float> weights;
    weights.reserve(output.layout.speakers.size());
    for (const auto& speaker : output.layout.speakers)
        weights.push_back(channelWeightForSpeaker(speaker));
    return weights;
}
} // namespace quillon

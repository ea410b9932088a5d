/*
 * Turns raw pairs of ear responses into a finished HrtfSet, and gives the direction a speaker
 * stands for. The finishing step carries one vector of pairs through equaliser, far-ear gain,
 * convolution, onset search, trim and scaling. The order matters: peak and onset are measured
 * after equalising, energy after trimming and fading. Every response gets the same start, length
 * and scale, so trimming and scaling keep the time and level differences between ears and
 * speakers. Names and pairs are matched by index, and loops over both stop at the shorter list.
 */
#include "engine/hrtf_set.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <utility>

#include "engine/hrir_preparation.h"

namespace quillon
{
namespace
{
struct NominalDirection
{
    const char* name;
    float azimuth;
    float elevation;
};

// Degrees, with the left side positive, so a right-hand speaker has its left partner's azimuth
// with the sign turned.
constexpr NominalDirection nominalDirections[] = {
    {"L", 30.0f, 0.0f},     {"R", -30.0f, 0.0f},    {"C", 0.0f, 0.0f},       {"Ls", 110.0f, 0.0f},
    {"Rs", -110.0f, 0.0f},  {"Lss", 90.0f, 0.0f},   {"Rss", -90.0f, 0.0f},   {"Lrs", 135.0f, 0.0f},
    {"Rrs", -135.0f, 0.0f}, {"Lw", 60.0f, 0.0f},    {"Rw", -60.0f, 0.0f},    {"Ltf", 45.0f, 45.0f},
    {"Rtf", -45.0f, 45.0f}, {"Ltr", 135.0f, 45.0f}, {"Rtr", -135.0f, 45.0f},
};

/** Mean energy of one finished response. */
const double targetResponseEnergy = std::pow(10.0, -0.28);

HrtfLoadResult failure(const char* text)
{
    return HrtfLoadResult{nullptr, text};
}

/** The equaliser of mode 2: designed from both ears of the speakers named exactly "L" and "R". */
std::vector<float> frontPairEqualiser(const HrtfSet& set, const std::vector<HrirPair>& pairs)
{
    // Copies, because the padding below must not lengthen the pairs themselves.
    std::vector<std::vector<float>> front;
    for (size_t i = 0; i < pairs.size() && i < set.speakerNames.size(); ++i)
        if (set.speakerNames[i] == "L" || set.speakerNames[i] == "R")
        {
            front.push_back(pairs[i].left);
            front.push_back(pairs[i].right);
        }
    size_t longest = 0;
    for (const auto& response : front)
        longest = std::max(longest, response.size());
    // The designer takes its length as an int. The empty equaliser returned here means no
    // equalisation, and the set then reports mode 0.
    if (longest > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};
    std::vector<const float*> responses;
    for (auto& response : front)
    {
        // Zeros bring every response to one length. The resize must come before data() is taken,
        // since growing a vector can move its storage.
        response.resize(longest, 0.0f);
        responses.push_back(response.data());
    }
    return designDiffuseFieldEq(responses, static_cast<int>(longest), set.sampleRate);
}

// Full direct convolution: 200 samples through a filter of 65 give 264. The inputs must not both
// be empty, or the unsigned length would wrap round; the caller tests both.
std::vector<float> convolved(const std::vector<float>& input, const std::vector<float>& filter)
{
    std::vector<float> output(input.size() + filter.size() - 1, 0.0f);
    for (size_t k = 0; k < input.size(); ++k)
    {
        const float x = input[k];
        if (x == 0.0f)
            continue;
        for (size_t j = 0; j < filter.size(); ++j)
            output[k + j] += x * filter[j];
    }
    return output;
}

template <typename Function> void forEachResponse(std::vector<HrirPair>& pairs, Function&& function)
{
    for (auto& pair : pairs)
    {
        function(pair.left);
        function(pair.right);
    }
}
} // namespace

// The pointer leads into hrirPairs, so it is good only as long as the set lives. A name that has
// no pair at its index counts as not found.
const HrirPair* HrtfSet::findHrirPair(const std::string& speakerName) const
{
    for (size_t i = 0; i < speakerNames.size() && i < hrirPairs.size(); ++i)
        if (speakerNames[i] == speakerName)
            return &hrirPairs[i];
    return nullptr;
}

SpeakerDirection speakerDirection(const Speaker& speaker)
{
    // The table goes before the position: a speaker named "Ls" is at 110 degrees whatever its
    // coordinates say.
    for (const auto& nominal : nominalDirections)
        if (speaker.name == nominal.name)
            return {nominal.azimuth, nominal.elevation};
    constexpr float degreesPerRadian = 180.0f / std::numbers::pi_v<float>;
    // Negating x makes the left positive: x = -1, y = 1 gives atan2(1, 1), 45 degrees. hypot is
    // the horizontal distance and never negative, which holds the elevation to -90..90.
    return {std::atan2(-speaker.x, speaker.y) * degreesPerRadian,
            std::atan2(speaker.z, std::hypot(speaker.x, speaker.y)) * degreesPerRadian};
}

HrtfLoadResult finaliseHrtfSet(std::shared_ptr<HrtfSet> set, std::vector<HrirPair> pairs, std::vector<float> equaliser,
                               const HrtfLoadOptions& options)
{
    if (!set)
        return failure("no virtual speaker");

    // Designed before the far-ear gain is applied, so that the attenuation does not enter the
    // average. The result replaces the given equaliser even when it is empty.
    if (options.diffuseFieldMode == 2)
        equaliser = frontPairEqualiser(*set, pairs);

    // NaN is no level (it would turn the far ears into NaN); infinite levels clamp like any other.
    if (options.farEarLevelDb != 0.0f && !std::isnan(options.farEarLevelDb))
    {
        // The upper limit of 0 dB means the far ear is never raised. The default of -4 dB becomes
        // a factor of about 0.631.
        const float level = std::clamp(options.farEarLevelDb, -40.0f, 0.0f);
        const float gain = std::pow(10.0f, level / 20.0f);
        for (size_t i = 0; i < pairs.size() && i < set->speakerNames.size(); ++i)
        {
            const std::string& name = set->speakerNames[i];
            // Only the first letter decides, so "Lss" and "Ltf" count as left speakers, whose far
            // ear is the right one. Other names, such as "C", keep both ears as they are.
            std::vector<float>* farEar = name.starts_with('L')   ? &pairs[i].right
                                         : name.starts_with('R') ? &pairs[i].left
                                                                 : nullptr;
            if (farEar != nullptr)
                for (float& sample : *farEar)
                    sample *= gain;
        }
    }

    // Records what is applied, not what was asked for: without an equaliser the mode is 0.
    set->diffuseFieldEqMode = equaliser.empty() ? 0 : options.diffuseFieldMode;
    set->diffuseFieldEqualised = set->diffuseFieldEqMode == 1;

    if (!equaliser.empty())
        forEachResponse(pairs,
                        [&](std::vector<float>& response)
                        {
                            if (!response.empty())
                                response = convolved(response, equaliser);
                        });

    // One non-finite sample sets the peak to infinity, where max then holds it, so the whole set
    // is refused below with the same error as a silent one.
    float peak = 0.0f;
    size_t longest = 0;
    forEachResponse(pairs,
                    [&](std::vector<float>& response)
                    {
                        longest = std::max(longest, response.size());
                        for (float sample : response)
                            peak = std::isfinite(sample) ? std::max(peak, std::abs(sample))
                                                         : std::numeric_limits<float>::infinity();
                    });
    if (!(peak > 0.0f) || !std::isfinite(peak))
        return failure("silent HRTF");

    // Leading silence common to every response goes, keeping four samples ahead of the earliest onset.
    const float onsetThreshold = 0.01f * peak;
    // The threshold is 40 dB below the peak. Each response is searched only ahead of the earliest
    // onset found so far, so the smallest index remains.
    size_t onset = std::numeric_limits<size_t>::max();
    forEachResponse(pairs,
                    [&](std::vector<float>& response)
                    {
                        for (size_t i = 0; i < response.size() && i < onset; ++i)
                            if (std::abs(response[i]) > onsetThreshold)
                            {
                                onset = i;
                                break;
                            }
                    });
    // An onset at sample 30 gives a start of 26; one within the first five samples cuts nothing.
    const size_t start = onset > 4 && onset != std::numeric_limits<size_t>::max() ? onset - 4 : 0;
    // With a longest response of 300 and a start of 26, 274 samples remain and 256 are kept.
    const size_t length = std::min<size_t>(longest > start ? longest - start : 1, maximumHrirLength);

    // 256 taps fade over the last 32, 40 taps over the last 10.
    const size_t fadeLength = std::min<size_t>(length / 4, 32);
    forEachResponse(pairs,
                    [&](std::vector<float>& response)
                    {
                        // Starts as zeros, so a response shorter than the others is padded to the
                        // common length.
                        std::vector<float> trimmed(length, 0.0f);
                        for (size_t i = 0; i < length && start + i < response.size(); ++i)
                            trimmed[i] = response[start + i];
                        // A raised cosine counted from the end: the last tap is multiplied by 0,
                        // the one half a fade earlier by 0.5. Below four taps fadeLength is 0 and
                        // the loop, with its division, does not run.
                        for (size_t i = 0; i < fadeLength; ++i)
                            trimmed[length - 1 - i] *= static_cast<float>(
                                0.5 - 0.5 * std::cos(static_cast<double>(i) * std::numbers::pi / fadeLength));
                        response = std::move(trimmed);
                    });

    double energy = 0.0;
    forEachResponse(pairs,
                    [&](std::vector<float>& response)
                    {
                        for (float sample : response)
                            energy += static_cast<double>(sample) * sample;
                    });
    // Two responses per pair. The list cannot be empty here, since a set without samples has a
    // peak of 0 and has failed above.
    energy /= 2.0 * static_cast<double>(pairs.size());
    // The fade can leave nothing: when the only nonzero tap is the last of four, it is multiplied
    // by 0.
    if (energy > 0.0)
    {
        // The root turns an energy ratio into an amplitude factor: four times the target energy
        // gives 0.5. One factor for all keeps their relative levels.
        const auto scale = static_cast<float>(std::sqrt(targetResponseEnergy / energy));
        forEachResponse(pairs,
                        [&](std::vector<float>& response)
                        {
                            for (float& sample : response)
                                sample *= scale;
                        });
    }

    set->irLength = static_cast<std::int32_t>(length);
    set->hrirPairs = std::move(pairs);
    return HrtfLoadResult{std::move(set), {}};
}
} // namespace quillon

#pragma once

/** The audioBlockFormat elements of an audioChannelFormat, as far as the program reads them. */

#include "model/adm_id.h"
#include "model/adm_time.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace adm
{
/** The unit of a gain value: a factor, or decibels. */
enum class GainUnit : std::uint8_t
{
    linear,
    decibels,
};

/** A gain as the file gives it: its value and unit ("gainUnit" attribute, linear when absent). */
struct Gain
{
    double value = 1.0;
    GainUnit unit = GainUnit::linear;

    /** The gain as a factor: a value in dB g gives 10^(g / 20). */
    double linear() const;
    /** The gain in dB: a factor g gives 20 log10 g (minus infinity for 0, not-a-number below 0). */
    double decibels() const;

    friend bool operator==(const Gain&, const Gain&) = default;
};

/** A position in polar form: azimuth and elevation in degrees, the normalised distance when given. */
struct SphericalPosition
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
    std::optional<float> distance; ///< absent: the reader takes 1

    friend bool operator==(const SphericalPosition&, const SphericalPosition&) = default;
};

/** A position in cartesian form, in the ADM frame (+X right, +Y front, +Z up). */
struct CartesianPosition
{
    float x = 0.0f;
    float y = 0.0f;
    std::optional<float> z; ///< absent: the reader takes 0

    friend bool operator==(const CartesianPosition&, const CartesianPosition&) = default;
};

/** The position of a block: none, polar or cartesian. A DirectSpeakers position holds the values given without a
    `bound` attribute (the bounds are not kept). */
using Position = std::variant<std::monostate, SphericalPosition, CartesianPosition>;

/** What every audioBlockFormat has: its ID and its optional timing within the channel. */
struct BlockFormat
{
    AudioBlockFormatId id;
    std::optional<Time> rtime;
    std::optional<Time> duration;
};

/** A block of a DirectSpeakers channel: its speaker labels in file order and the speaker's position. */
struct DirectSpeakersBlock : BlockFormat
{
    std::vector<std::string> speakerLabels;
    Position position;
};

/** A block of an Objects channel. Every optional member is absent when the block does not give it. */
struct ObjectsBlock : BlockFormat
{
    std::optional<Gain> gain;
    std::optional<float> width;
    std::optional<float> height;
    std::optional<float> depth;
    /** The `jumpPosition` flag, and its `interpolationLength` attribute in seconds. */
    std::optional<bool> jumpPosition;
    std::optional<double> interpolationLength;
    /** The `cartesian` flag as the block states it (the form of `position` is what the coordinates say). */
    std::optional<bool> cartesian;
    Position position;
    /** Rendering parameters, as given: `diffuse` (0 to 1), the `channelLock` flag, the `objectDivergence` value,
        the `headLocked` flag, whether any position carries a `screenEdgeLock` attribute, and whether the block
        carries a `zoneExclusion` element (its zones are not read). */
    std::optional<float> diffuse;
    std::optional<bool> channelLock;
    std::optional<float> objectDivergence;
    std::optional<bool> headLocked;
    bool screenEdgeLock = false;
    bool zoneExclusion = false;
};
} // namespace adm

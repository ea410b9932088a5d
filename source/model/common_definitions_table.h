#pragma once

/** The ITU-R BS.2094 common definitions as plain data.

    Holds the audioChannelFormat, audioPackFormat, audioStreamFormat and audioTrackFormat elements that every ADM
    document may refer to without defining them:
    - DirectSpeakers (type "0001"): the 40 speakers of ITU-R BS.2051 (AC_00010001 ... AC_00010028) and the 22
      layouts built from them (AP_00010001 ... AP_00010017: mono, stereo, 3.0 ... 22.2, Auro-3D);
    - Binaural (type "0005"): the two ears and their pack AP_00050001;
    - HOA (type "0004"): the components in ACN order up to order 10 in SN3D (AC_00040001...) and N3D
      (AC_00040101...) normalisation and up to order 3 in FuMa (AC_00040201...), the full 3D packs of orders 1-6
      (SN3D, N3D) and 1-3 (FuMa), each nesting the pack of the order below, and five N3D 2D / mixed-order packs.
    Every channel format has one block format, one PCM stream format and one track format.

    Every record holds only string views, numbers and spans into storage owned by the table, which lives for the
    whole program: the document model converts them into its own elements and merges them into every document.

    Conventions of the records:
    - IDs are written as BS.2094 publishes them (lower-case hexadecimal digits, e.g. "AC_0001000a"); names and
      speaker labels as published too (BS.2051 URNs such as "urn:itu:bs:2051:0:speaker:M+030").
    - A field that the element does not carry is empty (string view), an empty span, or flagged by a `has...`
      member; numbers are in the units of the ADM attribute (degrees, normalised distance, hertz).
    - Each list is in the published document order (channel, stream and track formats by ID within each type;
      pack formats in the order of the layouts' size, not by ID). */

#include <span>
#include <string_view>

namespace quillon
{
/** One coordinate of a spherical DirectSpeakers position: the `position` element without a `bound`
    attribute (BS.2094 gives no bounds), with its optional `screenEdgeLock` ("left", "right", "top",
    "bottom" or empty). */
struct CommonPositionCoordinate
{
    double value = 0.0;
    std::string_view screenEdgeLock;
};

/** The spherical position of a DirectSpeakers block: azimuth and elevation in degrees, normalised distance. */
struct CommonSpeakerPosition
{
    CommonPositionCoordinate azimuth;
    CommonPositionCoordinate elevation;
    CommonPositionCoordinate distance;
};

/** The `HOA` parameters of a block: the component's order and degree and its normalisation
    ("SN3D", "N3D" or "FuMa"). */
struct CommonHoaParameters
{
    int order = 0;
    int degree = 0;
    std::string_view normalization;
};

/** One audioBlockFormat of a common channel format. Which part is filled depends on the channel's type:
    DirectSpeakers blocks have speaker labels and a position, HOA blocks have HOA parameters, Binaural blocks only
    their ID. */
struct CommonBlockFormat
{
    std::string_view id; ///< "AB_00010001_00000001"
    /** DirectSpeakers: the `speakerLabel` texts in document order (may be empty). */
    std::span<const std::string_view> speakerLabels;
    /** DirectSpeakers: whether the block has a position, and the position. */
    bool hasPosition = false;
    CommonSpeakerPosition position;
    /** HOA: whether the block has HOA parameters, and the parameters. */
    bool hasHoa = false;
    CommonHoaParameters hoa;
};

/** A `frequency` element of a channel format: its `typeDefinition` ("lowPass" or "highPass") and value in Hz. */
struct CommonFrequency
{
    std::string_view typeDefinition;
    double hertz = 0.0;
};

/** One common audioChannelFormat. */
struct CommonChannelFormat
{
    std::string_view id;             ///< "AC_00010001"
    std::string_view name;           ///< "FrontLeft"
    std::string_view typeLabel;      ///< "0001" (DirectSpeakers), "0004" (HOA) or "0005" (Binaural)
    std::string_view typeDefinition; ///< "DirectSpeakers", "HOA" or "Binaural"
    /** The channel's `frequency` elements (the LFE channels carry a low-pass one). */
    std::span<const CommonFrequency> frequencies;
    std::span<const CommonBlockFormat> blockFormats;
};

/** One common audioPackFormat: its channel formats and nested packs, each list in document order. */
struct CommonPackFormat
{
    std::string_view id;             ///< "AP_00010002"
    std::string_view name;           ///< "stereo"
    std::string_view typeLabel;      ///< "0001", "0004" or "0005"
    std::string_view typeDefinition; ///< "DirectSpeakers", "HOA" or "Binaural"
    std::span<const std::string_view> channelFormatIds;
    std::span<const std::string_view> packFormatIds;
};

/** One common audioStreamFormat. */
struct CommonStreamFormat
{
    std::string_view id;               ///< "AS_00010001"
    std::string_view name;             ///< "PCM_FrontLeft"
    std::string_view formatLabel;      ///< "0001"
    std::string_view formatDefinition; ///< "PCM"
    std::string_view channelFormatId;  ///< empty when the stream has none
    std::string_view packFormatId;     ///< empty when the stream has none
    std::span<const std::string_view> trackFormatIds;
};

/** One common audioTrackFormat. */
struct CommonTrackFormat
{
    std::string_view id;               ///< "AT_00010001_01"
    std::string_view name;             ///< "PCM_FrontLeft"
    std::string_view formatLabel;      ///< "0001"
    std::string_view formatDefinition; ///< "PCM"
    std::string_view streamFormatId;   ///< empty when the track has none
};

/** The whole common-definitions table, one list per element kind. */
struct CommonDefinitionsTable
{
    std::span<const CommonChannelFormat> channelFormats;
    std::span<const CommonPackFormat> packFormats;
    std::span<const CommonStreamFormat> streamFormats;
    std::span<const CommonTrackFormat> trackFormats;
};

/** The built-in common definitions. Built once, on first use (thread-safe); the returned views stay valid for
    the whole program. */
const CommonDefinitionsTable& commonDefinitionsTable();
} // namespace quillon

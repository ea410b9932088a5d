#pragma once

/** The track table: for every audio track of a BW64 file, what it carries (a bed speaker, the LFE, an object or
    nothing recognised), the audioObject that owns it and its BS.1770 weight. Joins the `chna` entries of the
    file with its parsed ADM document. */

#include "model/adm_data.h"
#include "model/adm_document.h"
#include "model/parsed_adm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon
{
/** What a track carries; the values are stable (0 to 3). */
enum class TrackKind : std::int32_t
{
    speaker = 0,
    lfe = 1,
    object = 2,
    unrecognised = 3,
};

/** One row of the track table. */
struct TrackRow
{
    /** 0-based track (channel) index. */
    std::int32_t index = 0;
    TrackKind kind = TrackKind::unrecognised;
    /** The speaker label, the owning object's name, or "Track " and index + 1. */
    std::string name;
    /** ID text of the audioObject that references the track's audioTrackUID (AO_1001); empty when none does. */
    std::string objectId;
    /** BS.1770 channel weight. */
    float weight = 1.0f;
};

/** The classification of one audioChannelFormat. */
struct ChannelInfo
{
    TrackKind kind = TrackKind::unrecognised;
    /** The normalised speaker label of a DirectSpeakers channel; empty otherwise. */
    std::string label;
    /** BS.1770 channel weight. */
    float weight = 1.0f;
};

/** The track table of `trackCount` tracks: one row per track in track order (none when trackCount <= 0).

    Every row starts unrecognised, "Track N", no object, weight 1.0; without a parsed document it stays so. Each `chna`
    entry naming a track 1 to trackCount then classifies its row by the channel format its track format
    reference leads to (`channelInfo`): the format whose ID `channelFormatIdFor` gives, else the one that the
    document's track format of that ID carries through its stream format. When an audioObject references the
    entry's audioTrackUID, the row takes the object's ID and, for objects and unrecognised tracks, its name. IDs
    are matched whatever the case of their hexadecimal digits. Never throws: a failure part-way returns the rows
    as they stand. */
std::vector<TrackRow> buildTrackTable(const AdmData& adm, const ParsedAdm& parsed, int trackCount);

/** `parseAdmXml` of the file's `axml`, then `buildTrackTable`. */
std::vector<TrackRow> parseAndBuildTrackTable(const AdmData& adm, int trackCount);

/** The audioChannelFormat ID that a `chna` track format reference points to: an AC_ reference itself (its first
    11 characters), "AC_" and the eight characters after "AT_" of a track format reference (AT_00010001_01 gives
    AC_00010001), else empty. */
std::string channelFormatIdFor(std::string_view trackFormatRef);

/** Classifies a channel format by its first DirectSpeakers block (a speaker with its normalised label, or the
    LFE), else its first Objects block (an object), else (HOA, Matrix, Binaural, no block) not recognised. The
    weight follows the block's position, not its label. */
ChannelInfo channelInfo(const adm::AudioChannelFormat& format);

/** True when the text, upper-cased byte by byte (ASCII letters only), contains "LFE" anywhere. */
bool containsLfe(std::string_view text);
} // namespace quillon

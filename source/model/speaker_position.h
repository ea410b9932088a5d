#pragma once

/** The position of a bed speaker: one DirectSpeakers channel of the programme. */

#include "model/adm_block_formats.h"

#include <string>
#include <string_view>

namespace quillon
{
/** One DirectSpeakers channel with a position, in ADM cartesian coordinates (+x right, +y front, +z up). */
struct SpeakerPosition
{
    /** The normalised short speaker label ("L", "Ltf", ...). */
    std::string label;
    /** The label's long name ("Left", "Left Top Front"); empty when the label has none. */
    std::string longName;
    /** The name of the audioObject that holds the channel. */
    std::string objectName;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    /** True when the label has at least three bytes and its first three, upper-cased, are "LFE". */
    bool isLfe() const;
};

/** True when the text has at least three bytes and its first three, upper-cased (ASCII letters only), are
    "LFE". */
bool startsWithLfe(std::string_view text);

/** Fills the label (`normaliseSpeakerLabel` of the block's first speaker label, the channel name as fallback),
    the long name and the position of `sp` from a DirectSpeakers block. False for an LFE channel (by its
    normalised or its raw label) and for a block without a position; the label and long name are filled even
    then. */
bool speakerPositionFor(const adm::DirectSpeakersBlock& block, std::string_view channelName, SpeakerPosition& sp);
} // namespace quillon

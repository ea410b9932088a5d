#pragma once

#include "model/mp4_boxes.h"
#include "model/mp4_info.h"

namespace quillon
{
/** Reads the E-AC-3 specific box (`dec3`) into the track: data rate, independent substreams, the channel layout
    of the first substream with its dependent substream's extra channels, and the joint-object-coding
    declaration. Does nothing unless the payload has at least 5 bytes inside the buffer; a payload cut short
    keeps what was read before the cut. */
void parseDec3(Mp4Buffer& buffer, const Mp4Box& dec3, Mp4Track& track);
} // namespace quillon

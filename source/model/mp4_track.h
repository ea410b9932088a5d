#pragma once

#include "model/mp4_boxes.h"
#include "model/mp4_info.h"

#include <string>

namespace quillon
{
/** The display name of a sample-entry type ("ec-3" gives "E-AC-3", "sowt" gives "PCM"); an unknown type is
    returned unchanged. Types are compared case-sensitively. */
std::string mp4CodecName(const std::string& sampleEntryType);

/** Reads one `trak` box: a sound track with a sample entry is appended to `info.tracks`, a track with another
    handler (or none) counts in `info.otherTrackCount`. `budget` is the box budget of the whole parse. */
void parseMp4Track(Mp4Buffer& buffer, const Mp4Box& trak, Mp4Info& info, int& budget);
} // namespace quillon

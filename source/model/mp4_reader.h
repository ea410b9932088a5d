#pragma once

#include "model/mp4_info.h"

#include <filesystem>

namespace quillon
{
/** True when bytes 4 to 7 of the file are "ftyp" or "styp" (the first box of an MP4 / MOV / M4A container or
    of a segment); false when the file cannot be opened or is shorter than 8 bytes. The size field is not
    checked. */
bool isMp4File(const std::filesystem::path& path);

/** Reads what an MP4 / MOV / M4A container declares: the brands of `ftyp`, the fragmentation, and from the
    metadata box the duration and the sound tracks. Only the box headers, `ftyp` and the metadata payload
    (at most 64 MiB) are read. Never throws: a failure gives `ok` false with a short error text. */
Mp4Info readMp4Info(const std::filesystem::path& path);
} // namespace quillon

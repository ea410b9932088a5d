#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"

struct MYSOFA_HRTF; // libmysofa's loaded SOFA data

namespace quillon
{
/** Largest SOFA file accepted: it is read into memory whole. */
inline constexpr std::uint64_t maximumSofaFileSize = 536870912;

/** Loads an HRIR set from a SOFA file (AES69 SimpleFreeFieldHRIR, two receivers) named by a UTF-8 path:
    reads it whole (at most 512 MiB, a regular file) and hands it to parseSofaHrtf with its file name. */
HrtfLoadResult loadSofaHrtfFile(const std::string& path, double sampleRate, const SpeakerLayout& layout,
                                const HrtfLoadOptions& options);

/** The checks that SOFA bytes pass before libmysofa sees them: at least the 8-byte HDF5 signature and at most
    maximumSofaFileSize bytes, a supported target rate, an HDF5 superblock (versions 0 to 3) whose declared end of
    data lies within the bytes. Empty when they pass, else the failure text parseSofaHrtf gives. */
std::string checkSofaBytes(std::span<const char> bytes, double sampleRate);

/** Builds an HRIR set from the bytes of a SOFA file for a target rate (8000..384000 Hz): one pair per
    non-LFE speaker of the layout, taken in its direction (interpolated or nearest, as the options say) with
    the file's delays applied, then finished by finaliseHrtfSet, with the whole set's diffuse-field
    equaliser in mode 1. The bytes are checked (size, HDF5 signature, the end of data the HDF5 superblock
    declares) before libmysofa parses them, and libmysofa parses them in a child process (see
    loadInChildProcess): a file that makes it crash or hang gives "unreadable SOFA file (code 10000)". */
HrtfLoadResult parseSofaHrtf(std::span<const char> bytes, const std::string& fileName, double sampleRate,
                             const SpeakerLayout& layout, const HrtfLoadOptions& options);

/** Places a response at a fractional delay in samples (limited to 0..4096; non-finite counts as 0) by
    linear interpolation into `output`, which becomes count + floor(delay) + 2 samples long. Non-finite
    input samples count as 0. */
void applySofaDelays(const float* samples, std::size_t count, float delaySamples, std::vector<float>& output);

/** The value of the global attribute of exactly that name in loaded SOFA data; empty when it is absent or
    there is no data. */
std::string readSofaAttribute(const MYSOFA_HRTF* hrtf, const std::string& name);
} // namespace quillon

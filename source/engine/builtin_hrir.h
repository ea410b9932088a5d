#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
/** The key under which settings select the built-in set (kept from its first data set, so that stored
    settings go on selecting it). */
inline constexpr const char* builtinHrtfSetKey = "builtin:sadie-ii-ku100";

/** Texts of the built-in set: MIT Media Lab's KEMAR measurements (normal pinna). */
inline constexpr const char* builtinHrtfTitle = "MIT KEMAR";
inline constexpr const char* builtinHrtfDescription = "MIT KEMAR dummy head, normal pinna, MIT Media Lab";
inline constexpr const char* builtinHrtfLicence =
    "Free with no restrictions on use, provided the authors are cited - Copyright 1994, MIT Media Laboratory "
    "(Bill Gardner, Keith Martin)";
inline constexpr const char* builtinHrtfDatabase = "MIT KEMAR";

/** Speakers each built-in table holds. */
inline constexpr int builtinHrirSpeakerCount = 15;

/** One speaker of a built-in table: its name, its direction (degrees; azimuth 0..360 counted towards the
    left) and its two responses of the table's tap count. */
struct BuiltinHrirEntry
{
    const char* name;
    float azimuth;
    float elevation;
    const float* left;
    const float* right;
};

/** The built-in responses stored at one rate. */
struct BuiltinHrirTable
{
    double sampleRate;
    std::int32_t taps;
    std::array<BuiltinHrirEntry, builtinHrirSpeakerCount> entries;
};

/** The stored tables, at 44100 and 48000 Hz (256 taps) and 96000 Hz (512 taps), in that order, followed by
    their count. Generated at build time from MIT_KEMAR_normal_pinna.sofa. */
extern const BuiltinHrirTable builtinHrirTables[];
extern const std::int32_t builtinHrirTableCount;

/** The stored tables as a range. */
std::span<const BuiltinHrirTable> builtinHrirTableList();

/** The stored table nearest to a rate on a logarithmic scale (a tie keeps the lower rate). */
const BuiltinHrirTable& nearestBuiltinHrirTable(double sampleRate);

/** The built-in set for a target rate (8000..384000 Hz) and the non-LFE speakers of a layout that the tables
    name; the responses are resampled unless the nearest table is within 0.5 Hz of the rate. Diffuse-field
    mode 1 is taken as 0 (the data is not a full sphere); mode 2 equalises with the front pair. */
HrtfLoadResult loadBuiltinHrtfSet(double sampleRate, const SpeakerLayout& layout, const HrtfLoadOptions& options);
} // namespace quillon

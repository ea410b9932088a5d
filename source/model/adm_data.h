#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon
{
/** One audio ID of the `chna` chunk: which track it is and which ADM track and pack it refers to. */
struct ChnaEntry
{
    /** Track index as stored (1-based; 0 is never a valid track). */
    std::uint16_t trackIndex = 0;
    /** The audioTrackUID field (ATU_ and eight hexadecimal digits), trimmed. */
    std::string audioTrackUid;
    /** The audioTrackFormat reference (AT_xxxxxxxx_xx), trimmed. */
    std::string trackFormatRef;
    /** The audioPackFormat reference (AP_xxxxxxxx), trimmed. */
    std::string packFormatRef;
};

/** The metadata of one BW64 file: its ADM XML, its `chna` track list and its raw `dbmd` bytes. */
struct AdmData
{
    /** The whole payload of the first `axml` chunk, unchanged (UTF-8 as stored). */
    std::string axml;
    /** One entry per audio ID of the first `chna` chunk, in file order. */
    std::vector<ChnaEntry> chna;
    /** Number of distinct track indices among the `chna` audio IDs. */
    std::uint16_t chnaTrackCount = 0;
    /** Number of `chna` audio IDs. */
    std::uint16_t chnaUidCount = 0;
    /** Payload of the first `dbmd` chunk of 1 to 1048576 bytes; empty when there is none or it cannot be read. */
    std::vector<std::uint8_t> dbmd;
};

/** The largest `dbmd` payload that is read, in bytes. */
inline constexpr std::uint64_t maxDbmdBytes = 1048576;

/** Reads the metadata of a BW64 / RF64 / RIFF WAVE file at a UTF-8 path, without reading its audio.
    Empty when the file has no `axml` chunk or cannot be read as such a file at all. Never throws. */
std::optional<AdmData> readAdmData(const std::string& path);

/** A fixed-width `chna` field as text: up to its first NUL byte, without trailing spaces and tabs. */
std::string trimFixedId(std::string field);
} // namespace quillon

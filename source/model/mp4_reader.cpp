/*
 * Finds out what an MP4 file declares without loading its media. readContainer seeks from one
 * top-level box header to the next and keeps the brands, the fragmentation flag and the payload of
 * the first moov box; parseMetadata then works on that payload in memory and hands trak boxes to
 * parseMp4Track. A failure is left as text in info.error, and ok becomes true only at the end of
 * parseMetadata. Box sizes are checked against the bytes left in the file before a payload is
 * allocated.
 */
#include "model/mp4_reader.h"

#include "model/mp4_boxes.h"
#include "model/mp4_track.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <vector>

namespace quillon
{
namespace
{
constexpr int maxTopLevelBoxes = 100000;
// One counter for the whole metadata tree: the top listing and all tracks are given the same
// variable.
constexpr int metadataBoxBudget = 200000;
constexpr std::size_t maxParsedTracks = 64;
constexpr std::uint64_t maxMetadataPayload = 0x4000000; // 64 MiB
// An ftyp payload opens with the major brand and the minor version, four bytes each.
constexpr std::uint64_t minBrandPayload = 8;
constexpr std::uint64_t maxBrandPayload = 4095;
constexpr std::size_t maxCompatibleBrands = 16;

// The first byte is the most significant: 00 00 01 00 gives 256. `n` may be at most 8, or the
// leading bytes are shifted out.
std::uint64_t bigEndian(const std::uint8_t* bytes, int n) noexcept
{
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

/** Reads `n` bytes at `offset`; false when the file gives fewer. */
bool readAt(std::ifstream& file, std::uint64_t offset, void* into, std::size_t n)
{
    // An earlier short read leaves the fail bit set, which would make this seek and read fail too.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file)
        return false;
    file.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(file.gcount()) == n;
}

void readBrands(std::ifstream& file, std::uint64_t payloadOffset, std::uint64_t payloadSize, Mp4Info& info)
{
    std::vector<std::uint8_t> payload(payloadSize);
    if (!readAt(file, payloadOffset, payload.data(), payload.size()))
        return;
    // A later ftyp adds its compatible brands; the major brand is the first one's.
    if (info.majorBrand.empty())
        info.majorBrand = mp4TypeText(payload.data());
    // Compatible brands start after the minor version: a 16-byte payload holds two, at 8 and 12,
    // and a rest under four bytes is ignored. The cap covers all ftyp boxes together.
    for (std::size_t at = 8; at + 4 <= payload.size() && info.compatibleBrands.size() < maxCompatibleBrands; at += 4)
        info.compatibleBrands.push_back(mp4TypeText(payload.data() + at));
}

/** Reads the metadata payload; a short read keeps the bytes that came. */
std::vector<std::uint8_t> readMetadata(std::ifstream& file, std::uint64_t payloadOffset, std::uint64_t payloadSize)
{
    std::vector<std::uint8_t> payload(payloadSize);
    file.clear();
    file.seekg(static_cast<std::streamoff>(payloadOffset));
    if (!file)
        return {};
    file.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // Without the cut, the zero-filled tail of a short read would be parsed as boxes.
    payload.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return payload;
}

void parseMetadata(const std::vector<std::uint8_t>& moov, Mp4Info& info)
{
    Mp4Buffer buffer(moov.data(), moov.size());
    int budget = metadataBoxBudget;
    const auto children = listMp4Boxes(buffer, 0, buffer.length(), budget);
    if (const Mp4Box* mvhd = findMp4Box(children, "mvhd"))
    {
        // Version 1 stores the two dates before the timescale in 64 bits, which moves the
        // timescale from 12 to 20 and the duration from 16 to 24, itself widened to 8 bytes. A
        // timescale of 600 and a duration of 45180 give 75.3 s.
        const bool version1 = readMp4Field(buffer, *mvhd, 0, 1) == 1;
        const std::uint64_t timescale = readMp4Field(buffer, *mvhd, version1 ? 20 : 12, 4);
        const std::uint64_t duration = readMp4Field(buffer, *mvhd, version1 ? 24 : 16, version1 ? 8 : 4);
        if (timescale > 0 && !buffer.overrun())
            info.durationSeconds = static_cast<double>(duration) / static_cast<double>(timescale);
    }
    std::size_t trackBoxes = 0;
    for (const auto& child : children)
    {
        if (child.type != "trak")
            continue;
        // Compares the count before this box, so 64 trak boxes are parsed and the 65th ends the
        // loop. Tracks without sound count too.
        if (trackBoxes++ == maxParsedTracks)
            break;
        parseMp4Track(buffer, child, info, budget);
    }
    // The movie header may state 0 or less than a track's own length, so the longest wins: 0 with
    // tracks of 60 and 75.3 s gives 75.3.
    for (const auto& track : info.tracks)
        info.durationSeconds = std::max(info.durationSeconds, track.durationSeconds);
    info.ok = true;
}

void readContainer(std::ifstream& file, Mp4Info& info)
{
    file.seekg(0, std::ios::end);
    const auto end = file.tellg();
    // tellg gives -1 on failure; the size is then 0, the walk does not start and the file is
    // reported as not an MP4.
    info.fileSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;

    bool sawBrands = false;
    bool sawMetadataBox = false;
    std::vector<std::uint8_t> moov;
    std::uint64_t p = 0;
    // `p` cannot pass the file size, since each box size is checked against what is left, so the
    // unsigned subtraction does not wrap.
    for (int index = 0; index < maxTopLevelBoxes && info.fileSize - p >= 8; ++index)
    {
        std::array<std::uint8_t, 16> header{};
        if (!readAt(file, p, header.data(), 8))
            break;
        std::uint64_t size = bigEndian(header.data(), 4);
        std::uint64_t headerSize = 8;
        const std::uint64_t left = info.fileSize - p;
        // Size 1 means that the real size follows the type as 64 bits; size 0 means that the box
        // runs to the end of the file.
        if (size == 1)
        {
            if (!readAt(file, p + 8, header.data() + 8, 8))
                break;
            size = bigEndian(header.data() + 8, 8);
            headerSize = 16;
        }
        else if (size == 0)
        {
            size = left;
        }
        // A size below the header would wrap the payload size, and one past the end cannot be
        // followed. The walk stops, but what was found before still counts.
        if (size < headerSize || size > left)
            break;
        const std::uint64_t payloadOffset = p + headerSize;
        const std::uint64_t payloadSize = size - headerSize;
        const char* type = reinterpret_cast<const char*>(header.data() + 4);
        if (std::memcmp(type, "ftyp", 4) == 0 && payloadSize >= minBrandPayload && payloadSize <= maxBrandPayload)
        {
            sawBrands = true;
            readBrands(file, payloadOffset, payloadSize, info);
        }
        else if (std::memcmp(type, "moov", 4) == 0 && !sawMetadataBox)
        {
            sawMetadataBox = true;
            if (payloadSize > maxMetadataPayload)
            {
                info.error = "metadata box too large";
                return;
            }
            moov = readMetadata(file, payloadOffset, payloadSize);
        }
        else if (std::memcmp(type, "moof", 4) == 0)
        {
            // Fragments usually come after moov, which is why the walk goes on once the metadata
            // is read.
            info.fragmented = true;
        }
        p += size;
    }

    // A moov without ftyp is accepted, as in old QuickTime files; an ftyp without moov gets the
    // second message.
    if (!sawBrands && moov.empty())
    {
        info.error = "not an MP4 file";
        return;
    }
    if (moov.empty())
    {
        info.error = "no metadata (moov box missing: incomplete file?)";
        return;
    }
    parseMetadata(moov, info);
}
} // namespace

bool isMp4File(const std::filesystem::path& path)
{
    try
    {
        std::ifstream file(path, std::ios::binary);
        std::array<char, 8> header{};
        if (!file.read(header.data(), header.size()))
            return false;
        return std::memcmp(header.data() + 4, "ftyp", 4) == 0 || std::memcmp(header.data() + 4, "styp", 4) == 0;
    }
    catch (...)
    {
        return false;
    }
}

Mp4Info readMp4Info(const std::filesystem::path& path)
{
    Mp4Info info;
    try
    {
        // A folder opens as a stream on some systems but has no bytes to give.
        std::error_code ignored;
        std::ifstream file;
        if (!std::filesystem::is_directory(path, ignored))
            file.open(path, std::ios::binary);
        if (!file.is_open())
        {
            info.error = "cannot open file";
            return info;
        }
        readContainer(file, info);
    }
    catch (...)
    {
        // Starts afresh so that no half-filled fields, such as tracks already appended, go out
        // with the error.
        info = Mp4Info{};
        info.error = "unreadable MP4 file";
    }
    return info;
}
} // namespace quillon

/*
 * Walks the segments of a `dbmd` byte block and turns two of them into a 5.1 downmix code and a
 * list of headphone render modes. Both readers locate their segment through `findDbmdSegment`,
 * whose result is a view, so the caller's bytes must stay alive while it is used. Absent, short or
 * malformed input yields a default result (code 0, or modes not valid) instead of an error.
 */
#include "model/delivery_metadata.h"

#include <algorithm>

namespace quillon
{
namespace
{
constexpr std::uint8_t downmixSegmentId = 9;
constexpr std::uint8_t renderModeSegmentId = 10;

// Byte of the downmix segment that holds the 5.1 downmix mode in its low three bits.
constexpr std::size_t downmixModeByte = 152;

constexpr std::uint32_t renderModeSyncWord = 0xF8726FBDu;
// Bytes of the render-mode segment before the entries' first table.
constexpr std::size_t renderModeHeaderBytes = 142;
constexpr std::int32_t highestRenderMode = 4;

std::uint16_t readUint16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t readUint32(const std::uint8_t* bytes)
{
    // Each byte is widened before its shift: a plain byte promotes to signed int, where a top byte
    // of 0x80 or more shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}
} // namespace

std::optional<DbmdSegment> findDbmdSegment(std::span<const std::uint8_t> dbmd, std::uint8_t id)
{
    const std::size_t length = dbmd.size();
    std::size_t pos = 4;
    // Sizes are at most 65535, so pos never comes near overflowing.
    while (pos + 3 <= length)
    {
        const std::uint8_t segmentId = dbmd[pos];
        if (segmentId == 0)
            break;
        const std::size_t size = readUint16(dbmd.data() + pos + 1);
        if (pos + 3 + size > length)
            break;
        if (segmentId == id)
            return DbmdSegment{segmentId, dbmd.subspan(pos + 3, size)};
        // The step is 3 header bytes, the payload and 1 trailing byte: a size of 2 at position 4
        // leads to position 10. If the last trailing byte is missing, pos lands one past the
        // length and the loop condition ends the walk.
        pos += size + 4;
    }
    return std::nullopt;
}

std::int32_t readDownmixMode(const std::vector<std::uint8_t>& dbmd)
{
    const auto segment = findDbmdSegment(dbmd, downmixSegmentId);
    if (!segment || segment->payload.size() <= downmixModeByte)
        return 0;
    const int stored = segment->payload[downmixModeByte] & 7;
    // Stored values 0 to 3 are the four modes; 4 to 7 say "not indicated".
    return stored <= 3 ? stored + 1 : 5;
}

std::string downmixModeName(std::int32_t code)
{
    switch (code)
    {
    case 1:
        return "Direct Render";
    case 2:
        return "Direct Render + room balance";
    case 3:
        return "matrix";
    case 4:
        return "Lo/Ro";
    default:
        return "-";
    }
}

DbmdRenderModes readObjectRenderModes(const std::vector<std::uint8_t>& dbmd)
{
    const auto segment = findDbmdSegment(dbmd, renderModeSegmentId);
    if (!segment)
        return {};
    return parseObjectRenderModes(segment->payload.data(), segment->payload.size());
}

DbmdRenderModes parseObjectRenderModes(const std::uint8_t* payload, std::size_t size)
{
    DbmdRenderModes result;
    if (payload == nullptr || size < renderModeHeaderBytes || readUint32(payload) != renderModeSyncWord)
        return result;
    const std::size_t count = readUint16(payload + 4);
    // A count of 3 needs 148 bytes: the first table fills bytes 142 to 144 and the modes 145 to
    // 147.
    if (count == 0 || size < 2 * count + renderModeHeaderBytes)
        return result;
    const std::uint8_t* modeBytes = payload + renderModeHeaderBytes + count;
    result.modes.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.modes.push_back(std::min<std::int32_t>(modeBytes[i] & 7, highestRenderMode));
    result.valid = true;
    return result;
}
} // namespace quillon

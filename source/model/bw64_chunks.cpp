/*
 * Turns the payload bytes of `ds64`, `fmt ` and `chna` chunks into chunk objects that do not
 * change afterwards. Each parser checks lengths before it loads fields, because the little-endian
 * loaders do no checking themselves. The `ds64` and `fmt ` parsers throw on sizes that do not fit,
 * while the `chna` parser keeps the entries that do. The format chunk later derives its effective
 * tag from the stored fields, and from that tag the sample format that the reader decodes by.
 */
#include "model/bw64_chunks.h"

#include "model/bw64_bytes.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>

namespace bw64
{
namespace
{
// The GUID of a standard EXTENSIBLE sub-format after its first two bytes (the format tag):
// {XXXXXXXX-0000-0010-8000-00aa00389b71}.
constexpr std::array<unsigned char, 14> standardGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                            0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

constexpr std::size_t basicFormatSize = 16;
// The 16 basic bytes, the two-byte extension size field and the 22 extension bytes: 16 + 2 + 22 =
// 40.
constexpr std::size_t extensibleFormatSize = 40;
constexpr std::uint16_t extensibleExtensionSize = 22;
} // namespace

std::string idString(ChunkId id)
{
    std::string text(4, '\0');
    // The lowest byte comes first, which reverses `fourCC`: the id made from "axml" gives "axml"
    // again.
    for (std::size_t i = 0; i < 4; ++i)
        text[i] = static_cast<char>((id >> (8 * i)) & 0xFF);
    return text;
}

std::uint16_t FormatInfoChunk::effectiveFormatTag() const
{
    if (fields_.formatTag != extensibleTag)
        return fields_.formatTag;
    // A tag of 0 matches no case in `sampleFormat`, so an unknown GUID ends as `unsupported` even
    // if its first two bytes look like PCM.
    return fields_.subFormatIsStandard ? fields_.subFormatTag : 0;
}

SampleFormat FormatInfoChunk::sampleFormat() const
{
    const auto bits = fields_.bitsPerSample;
    // Samples must fill whole bytes and frames must have no padding: two channels of 24 bits need
    // a block alignment of 2 * 3 = 6, and 8 is refused. Zero bits can pass here with zero
    // alignment, but no case below accepts them.
    if (fields_.channelCount == 0 || bits % 8 != 0 ||
        fields_.blockAlignment != static_cast<std::uint32_t>(fields_.channelCount) * (bits / 8))
        return SampleFormat::unsupported;
    switch (effectiveFormatTag())
    {
    case pcmTag:
        switch (bits)
        {
        case 8:
            return SampleFormat::unsigned8;
        case 16:
            return SampleFormat::signed16;
        case 24:
            return SampleFormat::signed24;
        case 32:
            return SampleFormat::signed32;
        default:
            return SampleFormat::unsupported;
        }
    case floatTag:
        return bits == 32 ? SampleFormat::float32 : SampleFormat::unsupported;
    default:
        return SampleFormat::unsupported;
    }
}

void AxmlChunk::write(std::ostream& stream) const
{
    // The length is passed explicitly, so NUL bytes inside the payload are written and do not end
    // the output.
    stream.write(data_.data(), static_cast<std::streamsize>(data_.size()));
}

ChnaChunk::ChnaChunk(std::uint16_t declaredTrackCount, std::uint16_t declaredUidCount, std::vector<AudioId> audioIds)
    : declaredTrackCount_(declaredTrackCount), declaredUidCount_(declaredUidCount), audioIds_(std::move(audioIds))
{
    // One bit for each possible 16-bit index, so `set` cannot go out of range and repeated indices
    // count once: tracks 1, 2, 2 give 2.
    std::bitset<65536> seen;
    for (const auto& audioId : audioIds_)
        seen.set(audioId.trackIndex);
    distinctTracks_ = static_cast<std::uint16_t>(seen.count());
}

std::shared_ptr<DataSize64Chunk> parseDataSize64Chunk(std::string_view payload)
{
    constexpr std::size_t fixedSize = 28;
    constexpr std::size_t entrySize = 12;
    if (payload.size() < fixedSize)
        throw std::runtime_error("ds64 chunk too short");
    const auto riffSize = loadLe64(payload, 0);
    const auto dataSize = loadLe64(payload, 8);
    const auto sampleCount = loadLe64(payload, 16);
    // A 52-byte payload has room for (52 - 28) / 12 = 2 entries, so a length of 3 throws. The
    // subtraction cannot wrap because shorter payloads were refused above.
    const std::uint64_t tableLength = loadLe32(payload, 24);
    // Checked against the payload before anything is allocated for the table.
    if (tableLength > (payload.size() - fixedSize) / entrySize)
        throw std::runtime_error("ds64 table overruns its chunk");
    std::vector<ChunkSizeEntry> table;
    table.reserve(static_cast<std::size_t>(tableLength));
    for (std::size_t i = 0; i < tableLength; ++i)
    {
        const auto at = fixedSize + i * entrySize;
        // The id takes four bytes and the size the next eight. The second entry thus starts at 28
        // + 12 = 40, with its size at 44.
        table.push_back({loadLe32(payload, at), loadLe64(payload, at + 4)});
    }
    return std::make_shared<DataSize64Chunk>(riffSize, dataSize, sampleCount, std::move(table));
}

std::shared_ptr<FormatInfoChunk> parseFormatInfoChunk(std::string_view payload)
{
    // 16 bytes of basic fields; any extension needs its two-byte size field as well.
    if (payload.size() < basicFormatSize || payload.size() == basicFormatSize + 1)
        throw std::runtime_error("invalid fmt chunk size");
    FormatInfoChunk::Fields fields;
    fields.formatTag = loadLe16(payload, 0);
    fields.channelCount = loadLe16(payload, 2);
    fields.sampleRate = loadLe32(payload, 4);
    fields.bytesPerSecond = loadLe32(payload, 8);
    fields.blockAlignment = loadLe16(payload, 12);
    fields.bitsPerSample = loadLe16(payload, 14);
    if (fields.formatTag == FormatInfoChunk::extensibleTag)
    {
        // This must come before the extension fields are loaded, since they reach up to byte 39.
        if (payload.size() < extensibleFormatSize)
            throw std::runtime_error("invalid fmt chunk size");
        const auto extensionSize = loadLe16(payload, 16);
        // The declared extension must hold the fields read below and end inside the payload. With
        // 40 bytes, a size of 22 fits exactly, while 23 would need 41 and throws.
        if (extensionSize < extensibleExtensionSize || basicFormatSize + 2 + extensionSize > payload.size())
            throw std::runtime_error("invalid extensible fmt chunk");
        fields.validBitsPerSample = loadLe16(payload, 18);
        fields.channelMask = loadLe32(payload, 20);
        fields.subFormatTag = loadLe16(payload, 24);
        // Compares bytes 26 to 39, the part of the GUID behind the tag at 24. The bytes are read
        // as unsigned because values such as 0xaa would be negative in a signed char and never
        // match.
        fields.subFormatIsStandard = std::equal(standardGuidTail.begin(), standardGuidTail.end(),
                                                reinterpret_cast<const unsigned char*>(payload.data()) + 26);
    }
    return std::make_shared<FormatInfoChunk>(fields);
}

std::shared_ptr<ChnaChunk> parseChnaChunk(std::string_view payload)
{
    // Without both count fields neither is read, so the declared counts are 0 as well.
    if (payload.size() < 4)
        return std::make_shared<ChnaChunk>(0, 0, std::vector<AudioId>{});
    const auto declaredTracks = loadLe16(payload, 0);
    const auto declaredUids = loadLe16(payload, 2);
    // A count that overruns the chunk yields the entries that fit, rather than nothing at all.
    const auto fitting = std::min<std::size_t>(declaredUids, (payload.size() - 4) / AudioId::storedSize);
    std::vector<AudioId> audioIds;
    // An entry takes 40 bytes, so an 84-byte payload that declares 3 entries gives min(3, 80 / 40)
    // = 2.
    audioIds.reserve(fitting);
    for (std::size_t i = 0; i < fitting; ++i)
    {
        // The offset is computed afresh for each entry, which steps over the pad byte that the
        // field widths below leave unread.
        auto at = 4 + i * AudioId::storedSize;
        AudioId audioId;
        audioId.trackIndex = loadLe16(payload, at);
        at += 2;
        audioId.uid = std::string(payload.substr(at, AudioId::uidWidth));
        at += AudioId::uidWidth;
        audioId.trackRef = std::string(payload.substr(at, AudioId::trackRefWidth));
        at += AudioId::trackRefWidth;
        audioId.packRef = std::string(payload.substr(at, AudioId::packRefWidth));
        audioIds.push_back(std::move(audioId));
    }
    return std::make_shared<ChnaChunk>(declaredTracks, declaredUids, std::move(audioIds));
}
} // namespace bw64

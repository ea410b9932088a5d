/*
 * Serialises WAVE files in the RIFF, RF64 and BW64 forms: free functions encode the payloads of
 * single chunks, and a builder arranges them into a file. The builder's setters record chunks and
 * overrides, and the arrangement is computed when layout() turns them into runs of bytes, each
 * followed by a hole of zeros. bytes(), size() and writeTo() all walk these runs, so they agree on
 * positions and length. Declared sizes and counts can be overridden without changing the real
 * content, so a file may deliberately contradict itself.
 */
#include "support/bw64_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

namespace quillon::testing
{
namespace
{
// Writes the low byte first whatever the host's byte order. Higher bytes beyond the count are
// dropped: 0x1234 in two bytes gives 34 12, and a negative number cast to unsigned keeps its two's
// complement form.
void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Chunk IDs take exactly four bytes: "fmt" is padded to "fmt " and longer text is cut.
std::string fourChars(const std::string& id)
{
    auto text = id.substr(0, 4);
    text.resize(4, ' ');
    return text;
}

// Shorter text is filled with zero bytes. Text of the full width or more leaves no terminator.
std::string fixedWidth(const std::string& text, std::size_t width)
{
    auto field = text.substr(0, width);
    field.resize(width, '\0');
    return field;
}

int bitsOf(SampleCoding coding)
{
    switch (coding)
    {
    case SampleCoding::pcm8:
        return 8;
    case SampleCoding::pcm16:
        return 16;
    case SampleCoding::pcm24:
        return 24;
    case SampleCoding::pcm32:
    case SampleCoding::float32:
        return 32;
    }
    return 0;
}
} // namespace

FormatFields formatFor(SampleCoding coding, std::uint16_t channels, std::uint32_t sampleRate, bool extensible)
{
    FormatFields fields;
    // Tag 3 is IEEE float and 1 is integer PCM. It goes into both tag fields, so the coding stays
    // the same when extensible is switched later.
    const std::uint16_t tag = coding == SampleCoding::float32 ? 3 : 1;
    fields.formatTag = tag;
    fields.subFormatTag = tag;
    fields.channels = channels;
    fields.sampleRate = sampleRate;
    fields.bitsPerSample = static_cast<std::uint16_t>(bitsOf(coding));
    fields.extensible = extensible;
    return fields;
}

std::string fmtPayload(const FormatFields& fields)
{
    // Zero means derive the value: 6 channels of 24 bits give 6 * 24 / 8 = 18 bytes per frame. An
    // explicit zero can therefore not be written. The byte rate below follows the same rule and
    // uses this alignment, overridden or not.
    const std::uint16_t blockAlignment = fields.blockAlignment != 0
                                             ? fields.blockAlignment
                                             : static_cast<std::uint16_t>(fields.channels * fields.bitsPerSample / 8);
    const std::uint32_t bytesPerSecond =
        fields.bytesPerSecond != 0 ? fields.bytesPerSecond : fields.sampleRate * blockAlignment;
    std::string out;
    // In the extensible form 0xFFFE takes the tag's place, and the real coding moves to the first
    // two bytes of the GUID below.
    putLe(out, fields.extensible ? 0xFFFE : fields.formatTag, 2);
    putLe(out, fields.channels, 2);
    putLe(out, fields.sampleRate, 4);
    putLe(out, bytesPerSecond, 4);
    putLe(out, blockAlignment, 2);
    putLe(out, fields.bitsPerSample, 2);
    if (fields.extensible)
    {
        // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask, 2 of
        // sub-format tag and 14 of GUID tail.
        putLe(out, 22, 2);
        putLe(out, fields.validBitsPerSample != 0 ? fields.validBitsPerSample : fields.bitsPerSample, 2);
        putLe(out, fields.channelMask, 4);
        putLe(out, fields.subFormatTag, 2);
        static constexpr unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        out.append(reinterpret_cast<const char*>(guidTail), sizeof guidTail);
    }
    return out;
}

std::string encodeFrames(const std::vector<float>& interleaved, SampleCoding coding)
{
    std::string out;
    const int bits = bitsOf(coding);
    out.reserve(interleaved.size() * static_cast<std::size_t>(bits / 8));
    for (const float x : interleaved)
    {
        if (coding == SampleCoding::float32)
        {
            // Copies the bit pattern unchanged, so floats beyond full scale and NaNs survive,
            // unlike in the integer codings.
            std::uint32_t word = 0;
            std::memcpy(&word, &x, sizeof word);
            putLe(out, word, 4);
            continue;
        }
        // Full scale is 2^(bits - 1). For 16 bits 0.5 becomes 16384 and -1.0 becomes -32768, while
        // 1.0 would be 32768 and is clamped to 32767.
        const double full = std::ldexp(1.0, bits - 1);
        const auto value = static_cast<std::int64_t>(std::clamp(std::nearbyint(x * full), -full, full - 1));
        // 8-bit WAVE samples are unsigned with silence at 128, so -128 to 127 moves to 0 to 255.
        if (coding == SampleCoding::pcm8)
            putLe(out, static_cast<std::uint64_t>(value + 128), 1);
        else
            putLe(out, static_cast<std::uint64_t>(value), bits / 8);
    }
    return out;
}

std::string chnaPayload(const std::vector<ChnaSpec>& entries, std::optional<std::uint16_t> trackCount,
                        std::optional<std::uint16_t> uidCount)
{
    // Several UIDs may share a track, so the track count is that of distinct indexes: entries on
    // tracks 1, 1 and 2 give 2 tracks and 3 UIDs, unless the caller overrides the counts.
    std::set<std::uint16_t> tracks;
    for (const auto& entry : entries)
        tracks.insert(entry.trackIndex);
    std::string out;
    putLe(out, trackCount.value_or(static_cast<std::uint16_t>(tracks.size())), 2);
    putLe(out, uidCount.value_or(static_cast<std::uint16_t>(entries.size())), 2);
    for (const auto& entry : entries)
    {
        // Each entry takes 40 bytes: 2 + 12 + 14 + 11 and one byte of padding. The fixed widths
        // let a reader step from entry to entry.
        putLe(out, entry.trackIndex, 2);
        out += fixedWidth(entry.uid, 12);
        out += fixedWidth(entry.trackRef, 14);
        out += fixedWidth(entry.packRef, 11);
        out += '\0';
    }
    return out;
}

std::string dbmdPayload(const std::vector<DbmdSegmentSpec>& segments, std::uint32_t version)
{
    std::string out;
    putLe(out, version, 4);
    for (const auto& segment : segments)
    {
        putLe(out, segment.id, 1);
        // Counts the payload alone, not the ID, this field or the zero byte behind the payload.
        // Two bytes hold at most 65535.
        putLe(out, segment.payload.size(), 2);
        out += segment.payload;
        out += '\0';
    }
    // Stands where the next segment's ID would be.
    out += '\0';
    return out;
}

std::string downmixSegment(std::size_t size, std::uint8_t modeByte)
{
    std::string payload(size, '\x55');
    // Offset 152 exists from a size of 153 on. A shorter payload is returned with the filler alone
    // and ignores modeByte.
    if (size > 152)
        payload[152] = static_cast<char>(modeByte);
    return payload;
}

const std::string renderModeSyncWord("\xBD\x6F\x72\xF8", 4);

std::string renderModeSegment(std::uint16_t count, const std::string& modeBytes, std::size_t size,
                              const std::string& sync)
{
    std::string payload = sync;
    payload += static_cast<char>(count & 0xFF);
    payload += static_cast<char>(count >> 8);
    // Brings the mode bytes to offset 142 + count whatever the length of sync: a count of 10 puts
    // them at 152. The last resize then pads with zeros or cuts to size, so a small size can drop
    // mode bytes.
    payload.resize(142 + count, '\x11');
    payload += modeBytes;
    payload.resize(size, '\x00');
    return payload;
}

WaveFileBuilder::WaveFileBuilder(WaveForm form)
    : formId_(form == WaveForm::riff   ? "RIFF"
              : form == WaveForm::rf64 ? "RF64"
                                       : "BW64"),
      ds64_(form != WaveForm::riff)
{
}

WaveFileBuilder& WaveFileBuilder::formId(const std::string& id)
{
    formId_ = fourChars(id);
    return *this;
}

WaveFileBuilder& WaveFileBuilder::formType(const std::string& type)
{
    formType_ = fourChars(type);
    return *this;
}

WaveFileBuilder& WaveFileBuilder::formSize(std::uint32_t size)
{
    formSize_ = size;
    return *this;
}

WaveFileBuilder& WaveFileBuilder::withoutDs64()
{
    // The form ID stays as it is, and the form size field holds the real size again instead of the
    // 0xFFFFFFFF marker.
    ds64_ = false;
    return *this;
}

WaveFileBuilder& WaveFileBuilder::ds64DataSize(std::uint64_t size)
{
    ds64DataSize_ = size;
    return *this;
}

WaveFileBuilder& WaveFileBuilder::chunk(const std::string& id, std::string payload, ChunkOptions options)
{
    pieces_.push_back({fourChars(id), std::move(payload), 0, false, options});
    return *this;
}

WaveFileBuilder& WaveFileBuilder::sparseChunk(const std::string& id, std::uint64_t size, ChunkOptions options)
{
    // Stores just the length, so a chunk of many gigabytes costs no memory until bytes() is
    // called.
    pieces_.push_back({fourChars(id), {}, size, true, options});
    return *this;
}

std::vector<std::pair<std::string, std::uint64_t>> WaveFileBuilder::layout() const
{
    const auto payloadSize = [](const Piece& piece) { return piece.sparse ? piece.sparseSize : piece.payload.size(); };
    const auto padded = [&](const Piece& piece)
    { return payloadSize(piece) % 2 != 0 && piece.options.padByte ? 1u : 0u; };

    // 12 bytes of form ID, size and type, then for ds64 an 8-byte chunk header and a fixed body of
    // three 8-byte fields and a 4-byte table count.
    std::uint64_t total = 12 + (ds64_ ? 8 + 28 : 0);
    std::vector<const Piece*> tableChunks;
    std::optional<std::uint64_t> dataSize;
    for (const auto& piece : pieces_)
    {
        total += 8 + payloadSize(piece) + padded(piece);
        // The declared size goes into the size fields only; the total above uses the real one.
        const auto declared = piece.options.declaredSize.value_or(payloadSize(piece));
        if (piece.id == "data" && !dataSize)
            dataSize = declared;
        // The data size has its own field in ds64, so other chunks alone need a table entry, of 4
        // bytes for the ID and 8 for the size.
        if (piece.options.sizeInDs64 && piece.id != "data")
            tableChunks.push_back(&piece);
    }
    if (ds64_)
        total += 12 * tableChunks.size();

    std::vector<std::pair<std::string, std::uint64_t>> runs(1);
    auto* run = &runs.back().first;
    *run += formId_;
    // Form sizes leave out the first 8 bytes. With ds64 the 32-bit field holds the marker
    // 0xFFFFFFFF and the real value follows in the ds64 chunk.
    putLe(*run, formSize_.value_or(ds64_ ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total - 8)), 4);
    *run += formType_;
    if (ds64_)
    {
        *run += "ds64";
        putLe(*run, 28 + 12 * tableChunks.size(), 4);
        putLe(*run, total - 8, 8);
        putLe(*run, ds64DataSize_.value_or(dataSize.value_or(0)), 8);
        putLe(*run, 0, 8);
        putLe(*run, tableChunks.size(), 4);
        for (const auto* piece : tableChunks)
        {
            *run += piece->id;
            putLe(*run, piece->options.declaredSize.value_or(payloadSize(*piece)), 8);
        }
    }
    for (const auto& piece : pieces_)
    {
        *run += piece.id;
        const auto declared = piece.options.declaredSize.value_or(payloadSize(piece));
        putLe(*run, piece.options.sizeInDs64 ? 0xFFFFFFFFu : declared, 4);
        if (piece.sparse)
        {
            // Ends this run with the hole and starts a new one for what follows, such as the
            // chunk's own pad byte. The pointer must be set again because emplace_back may move
            // the runs.
            runs.back().second = piece.sparseSize;
            runs.emplace_back();
            run = &runs.back().first;
        }
        else
        {
            *run += piece.payload;
        }
        // Chunks start at even offsets, so an odd payload is followed by a zero byte that its size
        // does not count. Switching padByte off leaves the next chunk at an odd offset.
        if (padded(piece))
            *run += '\0';
    }
    return runs;
}

std::string WaveFileBuilder::bytes() const
{
    // Holes become real zeros in memory here, which suits small files; writeTo skips over them
    // instead.
    std::string out;
    for (const auto& [bytes, hole] : layout())
    {
        out += bytes;
        out.append(static_cast<std::size_t>(hole), '\0');
    }
    return out;
}

std::uint64_t WaveFileBuilder::size() const
{
    std::uint64_t total = 0;
    for (const auto& [bytes, hole] : layout())
        total += bytes.size() + hole;
    return total;
}

void WaveFileBuilder::writeTo(const std::filesystem::path& path) const
{
    std::uint64_t total = 0;
    {
        // The inner scope closes the stream, and so flushes it, before the file is resized.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& [bytes, hole] : layout())
        {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            total += bytes.size() + hole;
            if (hole != 0)
                out.seekp(static_cast<std::streamoff>(hole), std::ios::cur);
        }
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    // A trailing hole is not written by the stream: the size is set afterwards.
    std::filesystem::resize_file(path, total);
}

TemporaryFile writeTemporaryWave(const WaveFileBuilder& builder)
{
    TemporaryFile file(".wav");
    builder.writeTo(file.path());
    return file;
}
} // namespace quillon::testing

#pragma once

#include "support/temporary_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/** Writing small RIFF / RF64 / BW64 WAVE files in code, for tests that need a file of exactly some shape.

    A WaveFileBuilder holds a chunk list and lays it out as bytes (or into a file, where large zero payloads stay
    sparse holes). Everything can lie on purpose: sizes, ids, pad bytes, the ds64 table.

        const auto bytes = WaveFileBuilder(WaveForm::bw64)
                               .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, 2)))
                               .chunk("axml", "<ebuCoreMain/>")
                               .chunk("chna", chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"}}))
                               .chunk("data", encodeFrames({0.5f, -0.5f}, SampleCoding::pcm24))
                               .bytes(); */
namespace quillon::testing
{
/** The form of the file: its first four bytes. RF64 and BW64 get a ds64 chunk first unless told otherwise. */
enum class WaveForm
{
    riff,
    rf64,
    bw64,
};

/** How one chunk's header and padding are written. */
struct ChunkOptions
{
    /** The size written in the header instead of the payload's length (it may lie). */
    std::optional<std::uint64_t> declaredSize;
    /** Whether an odd-sized payload is followed by its pad byte. */
    bool padByte = true;
    /** RF64 / BW64: the 32-bit size field holds 0xFFFFFFFF and the size goes to the ds64 chunk (for `data` its
        data size, for other chunks an entry of its table). */
    bool sizeInDs64 = false;

    /** Declares this size in the header. */
    static ChunkOptions declaring(std::uint64_t size)
    {
        ChunkOptions options;
        options.declaredSize = size;
        return options;
    }
    /** Leaves out the pad byte after an odd-sized payload. */
    static ChunkOptions withoutPadByte()
    {
        ChunkOptions options;
        options.padByte = false;
        return options;
    }
    /** Puts the size into the ds64 chunk (RF64 / BW64). */
    static ChunkOptions largeSize()
    {
        ChunkOptions options;
        options.sizeInDs64 = true;
        return options;
    }
};

/** The sample codings the reader decodes. */
enum class SampleCoding
{
    pcm8,
    pcm16,
    pcm24,
    pcm32,
    float32,
};

/** The fields of a `fmt ` payload; zero byte rate and block alignment are derived from the others. */
struct FormatFields
{
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlignment = 0;
    std::uint16_t bitsPerSample = 16;
    /** Writes the 40-byte WAVE_FORMAT_EXTENSIBLE form (formatTag then becomes 0xFFFE). */
    bool extensible = false;
    /** EXTENSIBLE: the sub-format's tag (1 PCM, 3 float) in the standard GUID. */
    std::uint16_t subFormatTag = 1;
    /** EXTENSIBLE: valid bits (0: the container's bits). */
    std::uint16_t validBitsPerSample = 0;
    std::uint32_t channelMask = 0;
};

/** The format fields of a coding: PCM or float tag (or EXTENSIBLE with that sub-format). */
FormatFields formatFor(SampleCoding coding, std::uint16_t channels = 1, std::uint32_t sampleRate = 48000,
                       bool extensible = false);

/** A `fmt ` payload: 16 bytes, or 40 for EXTENSIBLE. */
std::string fmtPayload(const FormatFields& fields);

/** Interleaved float samples encoded as a `data` payload: integers rounded and clipped, 8-bit offset by 128. */
std::string encodeFrames(const std::vector<float>& interleaved, SampleCoding coding);

/** One `chna` audio ID; the texts are cut or NUL-padded to their fixed widths (12, 14, 11). */
struct ChnaSpec
{
    std::uint16_t trackIndex = 0;
    std::string uid;
    std::string trackRef;
    std::string packRef;
};

/** A `chna` payload; the counts default to the distinct track indices and the number of entries. */
std::string chnaPayload(const std::vector<ChnaSpec>& entries, std::optional<std::uint16_t> trackCount = std::nullopt,
                        std::optional<std::uint16_t> uidCount = std::nullopt);

/** One segment of a `dbmd` payload: id and payload (the writer adds its size and trailing byte). */
struct DbmdSegmentSpec
{
    std::uint8_t id = 0;
    std::string payload;
};

/** A `dbmd` payload: a four-byte version, the segments (id, uint16 size, payload, one trailing byte) and the
    ending id 0. */
std::string dbmdPayload(const std::vector<DbmdSegmentSpec>& segments, std::uint32_t version = 0x01000000);

/** A downmix segment payload (segment id 9) of `size` bytes whose mode byte (152, when there is one) is
    `modeByte`. */
std::string downmixSegment(std::size_t size, std::uint8_t modeByte);

/** The sync word that opens a headphone render-mode segment payload, as stored. */
extern const std::string renderModeSyncWord;

/** A headphone render-mode segment payload (segment id 10): sync word, entry count, filler up to 142 + count,
    then the mode bytes, and padded (or cut) to `size` bytes. */
std::string renderModeSegment(std::uint16_t count, const std::string& modeBytes, std::size_t size,
                              const std::string& sync = renderModeSyncWord);

/** Lays out a WAVE file from a list of chunks. */
class WaveFileBuilder
{
  public:
    explicit WaveFileBuilder(WaveForm form = WaveForm::riff);

    /** Replaces the first four bytes ("RIFF", "RF64", "BW64" by default). */
    WaveFileBuilder& formId(const std::string& id);
    /** Replaces the form type ("WAVE" by default). */
    WaveFileBuilder& formType(const std::string& type);
    /** Replaces the 32-bit form size (by default the file size less 8, or 0xFFFFFFFF for RF64 / BW64). */
    WaveFileBuilder& formSize(std::uint32_t size);
    /** RF64 / BW64 without the automatic ds64 chunk (add one by hand with `chunk` or leave it out). */
    WaveFileBuilder& withoutDs64();
    /** Overrides the data size written in the automatic ds64 chunk. */
    WaveFileBuilder& ds64DataSize(std::uint64_t size);

    /** Appends a chunk with these payload bytes. */
    WaveFileBuilder& chunk(const std::string& id, std::string payload, ChunkOptions options = {});
    /** Appends a chunk of `size` zero bytes that `writeTo` leaves as a hole (cheap multi-gigabyte files). */
    WaveFileBuilder& sparseChunk(const std::string& id, std::uint64_t size, ChunkOptions options = {});

    /** The whole file as bytes (sparse chunks written as zeros). */
    std::string bytes() const;
    /** Writes the file, seeking over sparse chunks so that they take no disk space. */
    void writeTo(const std::filesystem::path& path) const;
    /** The file's size in bytes. */
    std::uint64_t size() const;

  private:
    struct Piece
    {
        std::string id;
        std::string payload;
        std::uint64_t sparseSize = 0;
        bool sparse = false;
        ChunkOptions options;
    };

    /** The file as a list of byte runs and holes: (bytes, hole length after them). */
    std::vector<std::pair<std::string, std::uint64_t>> layout() const;

    std::string formId_;
    std::string formType_ = "WAVE";
    std::optional<std::uint32_t> formSize_;
    bool ds64_;
    std::optional<std::uint64_t> ds64DataSize_;
    std::vector<Piece> pieces_;
};

/** Writes a builder's file to a fresh temporary path, removed with the returned object. */
TemporaryFile writeTemporaryWave(const WaveFileBuilder& builder);
} // namespace quillon::testing

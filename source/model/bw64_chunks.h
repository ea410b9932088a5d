#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

/** The chunks of a RIFF / RF64 / BW64 WAVE file, as the BW64 reader parses them. */
namespace bw64
{
/** A four-character chunk id packed little-endian, as it is stored in the file. */
using ChunkId = std::uint32_t;

/** The id of a four-character code, e.g. fourCC("axml"). */
constexpr ChunkId fourCC(std::string_view code)
{
    ChunkId id = 0;
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i)
        id |= static_cast<ChunkId>(static_cast<unsigned char>(code[i])) << (8 * i);
    return id;
}

/** The four characters of an id (bytes as stored, possibly not printable). */
std::string idString(ChunkId id);

/** One chunk header in file order: id, size in bytes of the payload (the 64-bit size from `ds64`
    where the 32-bit field holds 0xFFFFFFFF) and the file position at which the header starts. */
struct ChunkHeader
{
    ChunkId id = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

/** How the samples of the `data` chunk are stored, as far as the reader can decode them. */
enum class SampleFormat
{
    unsigned8,
    signed16,
    signed24,
    signed32,
    float32,
    unsupported,
};

/** A chunk that the reader parses (`ds64`, `fmt `, `data`, `axml`, `chna`). */
class Chunk
{
  public:
    virtual ~Chunk() = default;
    /** The chunk's four-character id. */
    virtual ChunkId id() const = 0;
};

/** One entry of the `ds64` table: the 64-bit size of a chunk whose 32-bit size field is 0xFFFFFFFF. */
struct ChunkSizeEntry
{
    ChunkId id = 0;
    std::uint64_t size = 0;
};

/** The `ds64` chunk of an RF64 / BW64 file: the 64-bit sizes of the file, of `data` and of other chunks. */
class DataSize64Chunk final : public Chunk
{
  public:
    static constexpr ChunkId chunkId = fourCC("ds64");

    DataSize64Chunk(std::uint64_t riffSize, std::uint64_t dataSize, std::uint64_t sampleCount,
                    std::vector<ChunkSizeEntry> table)
        : riffSize_(riffSize), dataSize_(dataSize), sampleCount_(sampleCount), table_(std::move(table))
    {
    }

    ChunkId id() const override { return chunkId; }
    /** The 64-bit size of the whole RIFF form (file size less 8). */
    std::uint64_t riffSize() const { return riffSize_; }
    /** The 64-bit size of the `data` chunk. */
    std::uint64_t dataSize() const { return dataSize_; }
    /** The sample count field (frames; many writers leave it 0). */
    std::uint64_t sampleCount() const { return sampleCount_; }
    /** The table of other chunks' 64-bit sizes, in stored order. */
    const std::vector<ChunkSizeEntry>& table() const { return table_; }

  private:
    std::uint64_t riffSize_;
    std::uint64_t dataSize_;
    std::uint64_t sampleCount_;
    std::vector<ChunkSizeEntry> table_;
};

/** The `fmt ` chunk: PCM, IEEE float or WAVE_FORMAT_EXTENSIBLE. */
class FormatInfoChunk final : public Chunk
{
  public:
    static constexpr ChunkId chunkId = fourCC("fmt ");
    static constexpr std::uint16_t pcmTag = 0x0001;
    static constexpr std::uint16_t floatTag = 0x0003;
    static constexpr std::uint16_t extensibleTag = 0xFFFE;

    /** The stored fields; the extension fields stay 0 when the chunk has none. */
    struct Fields
    {
        std::uint16_t formatTag = 0;
        std::uint16_t channelCount = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t bytesPerSecond = 0;
        std::uint16_t blockAlignment = 0;
        std::uint16_t bitsPerSample = 0;
        std::uint16_t validBitsPerSample = 0;
        std::uint32_t channelMask = 0;
        /** The first two bytes of the EXTENSIBLE sub-format GUID (its format tag), 0 otherwise. */
        std::uint16_t subFormatTag = 0;
        /** True when the rest of the sub-format GUID is the standard one of PCM / IEEE float. */
        bool subFormatIsStandard = false;
    };

    explicit FormatInfoChunk(const Fields& fields) : fields_(fields) {}

    ChunkId id() const override { return chunkId; }
    std::uint16_t formatTag() const { return fields_.formatTag; }
    std::uint16_t channelCount() const { return fields_.channelCount; }
    std::uint32_t sampleRate() const { return fields_.sampleRate; }
    std::uint32_t bytesPerSecond() const { return fields_.bytesPerSecond; }
    std::uint16_t blockAlignment() const { return fields_.blockAlignment; }
    std::uint16_t bitsPerSample() const { return fields_.bitsPerSample; }
    /** EXTENSIBLE only: the valid bits of each sample container (0 otherwise). */
    std::uint16_t validBitsPerSample() const { return fields_.validBitsPerSample; }
    /** EXTENSIBLE only: the speaker position mask (0 otherwise). */
    std::uint32_t channelMask() const { return fields_.channelMask; }
    /** The effective format tag: the sub-format's for EXTENSIBLE (0 when its GUID is not a standard one). */
    std::uint16_t effectiveFormatTag() const;
    /** True for IEEE float samples (tag 3, or EXTENSIBLE with the float sub-format). */
    bool isFloat() const { return effectiveFormatTag() == floatTag; }
    /** How the samples can be decoded; `unsupported` for other codings or an inconsistent block alignment. */
    SampleFormat sampleFormat() const;

  private:
    Fields fields_;
};

/** The `data` chunk: where the samples start and how many bytes its header declares. */
class DataChunk final : public Chunk
{
  public:
    static constexpr ChunkId chunkId = fourCC("data");

    DataChunk(std::uint64_t offset, std::uint64_t size) : offset_(offset), size_(size) {}

    ChunkId id() const override { return chunkId; }
    /** File position of the first sample byte. */
    std::uint64_t offset() const { return offset_; }
    /** The declared size in bytes; it may exceed what the file holds. */
    std::uint64_t size() const { return size_; }

  private:
    std::uint64_t offset_;
    std::uint64_t size_;
};

/** The `axml` chunk: the ADM XML document as stored. */
class AxmlChunk final : public Chunk
{
  public:
    static constexpr ChunkId chunkId = fourCC("axml");

    explicit AxmlChunk(std::string data) : data_(std::move(data)) {}

    ChunkId id() const override { return chunkId; }
    /** The payload bytes, unchanged. */
    const std::string& data() const { return data_; }
    /** Writes the payload bytes, unchanged, into a stream. */
    void write(std::ostream& stream) const;

  private:
    std::string data_;
};

/** One audio ID of a `chna` chunk: track index and the three fixed-width fields at full width
    (12, 14 and 11 bytes, NUL bytes and blanks included). */
struct AudioId
{
    static constexpr std::size_t uidWidth = 12;
    static constexpr std::size_t trackRefWidth = 14;
    static constexpr std::size_t packRefWidth = 11;
    /** Bytes of one stored entry: index, the three fields and one pad byte. */
    static constexpr std::size_t storedSize = 2 + uidWidth + trackRefWidth + packRefWidth + 1;

    std::uint16_t trackIndex = 0;
    std::string uid;
    std::string trackRef;
    std::string packRef;
};

/** The `chna` chunk (ITU-R BS.2088): the audio IDs that tie tracks to the ADM document. */
class ChnaChunk final : public Chunk
{
  public:
    static constexpr ChunkId chunkId = fourCC("chna");

    ChnaChunk(std::uint16_t declaredTrackCount, std::uint16_t declaredUidCount, std::vector<AudioId> audioIds);

    ChunkId id() const override { return chunkId; }
    /** The number of distinct track indices among the audio IDs. */
    std::uint16_t numTracks() const { return distinctTracks_; }
    /** The number of audio IDs read. */
    std::uint16_t numUids() const { return static_cast<std::uint16_t>(audioIds_.size()); }
    /** The track count field as stored. */
    std::uint16_t declaredTrackCount() const { return declaredTrackCount_; }
    /** The audio ID count field as stored; more than `numUids` when the chunk is too short for them. */
    std::uint16_t declaredUidCount() const { return declaredUidCount_; }
    /** The audio IDs in stored order. */
    const std::vector<AudioId>& audioIds() const { return audioIds_; }

  private:
    std::uint16_t declaredTrackCount_;
    std::uint16_t declaredUidCount_;
    std::uint16_t distinctTracks_ = 0;
    std::vector<AudioId> audioIds_;
};

/** Parses a `ds64` payload; throws std::runtime_error when it is too short or its table overruns it. */
std::shared_ptr<DataSize64Chunk> parseDataSize64Chunk(std::string_view payload);

/** Parses a `fmt ` payload; throws std::runtime_error when its size does not fit its fields. */
std::shared_ptr<FormatInfoChunk> parseFormatInfoChunk(std::string_view payload);

/** Parses a `chna` payload. Never throws on content: audio IDs past the end of the payload are left out,
    and a payload too short for the two counts gives no audio IDs. */
std::shared_ptr<ChnaChunk> parseChnaChunk(std::string_view payload);
} // namespace bw64

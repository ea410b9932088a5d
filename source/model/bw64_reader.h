#pragma once

#include "model/bw64_chunks.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace bw64
{
/** Reads one RIFF / RF64 / BW64 WAVE file: its chunk headers, its `ds64`, `fmt `, `data`, `axml` and `chna`
    chunks, and its samples as interleaved floats.

    Opening walks every chunk header and loads the small parsed chunks; the samples are read only on demand.
    Every error is a std::runtime_error whose what() is a short lower-case English text, fit to show to a user.
    One reader is used by one thread at a time; independent readers of the same file can run on different
    threads at once. */
class Bw64Reader
{
  public:
    /** Opens the file at a UTF-8 path; throws when it cannot be read or is not a well-formed WAVE file. */
    explicit Bw64Reader(const std::string& path);

    Bw64Reader(const Bw64Reader&) = delete;
    Bw64Reader& operator=(const Bw64Reader&) = delete;

    /** The form id of the file: "RIFF", "RF64" or "BW64". */
    ChunkId fileFormat() const { return fileFormat_; }
    /** The file's size in bytes when it was opened. */
    std::uint64_t fileSize() const { return fileSize_; }

    /** Every chunk header in file order, duplicates and unknown ids included. */
    const std::vector<ChunkHeader>& chunkHeaders() const { return headers_; }
    /** The parsed chunks (`ds64`, `fmt `, `data`, `axml`, `chna`) in file order, duplicates included. */
    const std::vector<std::shared_ptr<Chunk>>& chunks() const { return chunks_; }

    /** The `ds64` chunk of an RF64 / BW64 file; null for RIFF. */
    std::shared_ptr<DataSize64Chunk> ds64Chunk() const { return ds64_; }
    /** The first `fmt ` chunk (always present). */
    std::shared_ptr<FormatInfoChunk> formatChunk() const { return format_; }
    /** The first `data` chunk (always present). */
    std::shared_ptr<DataChunk> dataChunk() const { return data_; }
    /** The first `axml` chunk, or null. */
    std::shared_ptr<AxmlChunk> axmlChunk() const { return axml_; }
    /** The first `chna` chunk, or null. */
    std::shared_ptr<ChnaChunk> chnaChunk() const { return chna_; }

    /** Channels of the format. */
    std::uint16_t channels() const { return format_->channelCount(); }
    /** Sample rate of the format in Hz. */
    std::uint32_t sampleRate() const { return format_->sampleRate(); }
    /** Bits per stored sample. */
    std::uint16_t bitDepth() const { return format_->bitsPerSample(); }
    /** Bytes per frame as the format declares it. */
    std::uint16_t blockAlignment() const { return format_->blockAlignment(); }
    /** Frames the `data` header declares; the file may hold fewer (reads then stop early). */
    std::uint64_t numberOfFrames() const;

    /** The current frame, counted from the start of the data. */
    std::uint64_t tell() const { return position_; }
    /** Moves to a frame, clamped to `numberOfFrames`. */
    void seek(std::uint64_t frame);
    /** Reads up to `frames` frames from the current one into interleaved floats (channels() values per frame)
        and returns the frames read: fewer at the end of the data or of the file. Throws on a sample format it
        cannot decode ("unsupported sample format") and on a read failure. */
    std::uint64_t read(float* destination, std::uint64_t frames);

  private:
    void readHeader();
    void walkChunks();
    std::uint64_t resolveSize(ChunkId id, std::uint32_t storedSize, std::vector<std::size_t>& tableUses) const;
    void parseChunk(const ChunkHeader& header);
    std::uint64_t nextChunkPosition(std::uint64_t payloadEnd);
    /** How many of the next `depth` chunk headers hold from a position: each with a printable id and a size
        that fits the file, following either position after an odd chunk. All of them when the file ends on
        the way. */
    int headersHoldingAt(std::uint64_t position, int depth);
    std::string readBytes(std::uint64_t position, std::size_t count);
    /** The 8 bytes of a chunk header; the caller has checked that the file holds them. */
    std::string readChunkHeader(std::uint64_t position);
    /** Lists a parsed chunk and keeps it as the first of its kind when it is. */
    template <typename ChunkType> void keep(std::shared_ptr<ChunkType>& first, std::shared_ptr<ChunkType> chunk)
    {
        if (!first)
            first = chunk;
        chunks_.push_back(std::move(chunk));
    }

    std::ifstream file_;
    std::uint64_t fileSize_ = 0;
    ChunkId fileFormat_ = 0;
    std::vector<ChunkHeader> headers_;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::shared_ptr<DataSize64Chunk> ds64_;
    std::shared_ptr<FormatInfoChunk> format_;
    std::shared_ptr<DataChunk> data_;
    std::shared_ptr<AxmlChunk> axml_;
    std::shared_ptr<ChnaChunk> chna_;

    std::uint64_t position_ = 0;
    std::uint64_t framesInFile_ = 0;
    std::uint64_t streamAt_ = UINT64_MAX;
    std::vector<unsigned char> buffer_;
    std::string window_;
    std::uint64_t windowStart_ = 0;
};

/** Opens a reader on a UTF-8 path (as the constructor does). */
std::unique_ptr<Bw64Reader> readFile(const std::string& path);
} // namespace bw64

#include "model/bw64_reader.h"

#include "model/bw64_bytes.h"
#include "model/bw64_sample_decoding.h"
#include "model/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace bw64
{
namespace
{
constexpr ChunkId riffId = fourCC("RIFF");
constexpr ChunkId rf64Id = fourCC("RF64");
constexpr ChunkId bw64Id = fourCC("BW64");
constexpr ChunkId waveId = fourCC("WAVE");
constexpr std::uint32_t sizeInDs64 = 0xFFFFFFFF;
constexpr std::uint64_t formHeaderSize = 12;
constexpr std::uint64_t chunkHeaderSize = 8;
// Real files hold a handful of chunks; the limit bounds the work and memory of a hostile one.
constexpr std::size_t maxChunks = 100000;
// What the parsers can use of a chunk: a larger declared size is legal, the rest is ignored.
constexpr std::size_t maxFormatBytes = 16 + 2 + 65535;
constexpr std::size_t maxChnaBytes = 4 + 65535 * AudioId::storedSize;
// Bytes read at once when the walk looks for chunk headers.
constexpr std::uint64_t headerWindowBytes = 4096;
// Chunk headers followed to decide whether an odd chunk's pad byte is there.
constexpr int padLookAhead = 3;
// Samples are read and decoded in blocks of this many bytes.
constexpr std::size_t readBlockBytes = 1 << 20;

[[noreturn]] void fail(const std::string& text)
{
    throw std::runtime_error(text);
}

bool printableId(ChunkId id)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto c = (id >> (8 * i)) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// An error about one chunk, its id shown quoted with unprintable bytes as '?'.
[[noreturn]] void failOnChunk(ChunkId id, const char* what)
{
    std::string text = "'";
    for (auto c : idString(id))
        text += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) ? '?' : c;
    text += "' ";
    text += what;
    fail(text);
}
} // namespace

Bw64Reader::Bw64Reader(const std::string& path)
{
    const auto filePath = quillon::pathFromUtf8(path);
    std::error_code ignored;
    if (std::filesystem::is_directory(filePath, ignored))
        fail("cannot open file");
    file_.open(filePath, std::ios::binary);
    if (!file_)
        fail("cannot open file");
    file_.seekg(0, std::ios::end);
    const auto end = file_.tellg();
    if (end < 0)
        fail("cannot read file");
    fileSize_ = static_cast<std::uint64_t>(end);
    readHeader();
    walkChunks();
    if (!format_)
        fail("no fmt chunk");
    if (!data_)
        fail("no data chunk");
    const auto stored = data_->offset() < fileSize_ ? fileSize_ - data_->offset() : 0;
    framesInFile_ = blockAlignment() == 0 ? 0 : std::min(numberOfFrames(), stored / blockAlignment());
}

std::string Bw64Reader::readBytes(std::uint64_t position, std::size_t count)
{
    // Every caller has checked the count against the file size before this allocation.
    std::string bytes(count, '\0');
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(position));
    file_.read(bytes.data(), static_cast<std::streamsize>(count));
    streamAt_ = UINT64_MAX;
    if (static_cast<std::size_t>(file_.gcount()) != count)
    {
        file_.clear();
        fail("read error");
    }
    return bytes;
}

std::string Bw64Reader::readChunkHeader(std::uint64_t position)
{
    // Headers are read through a small window of the file: the walk and its look-ahead past odd chunks
    // visit nearby positions many times in files of many small chunks.
    if (position < windowStart_ || position - windowStart_ + chunkHeaderSize > window_.size())
    {
        windowStart_ = position;
        window_ = readBytes(position,
                            static_cast<std::size_t>(std::min<std::uint64_t>(headerWindowBytes, fileSize_ - position)));
    }
    return window_.substr(static_cast<std::size_t>(position - windowStart_), chunkHeaderSize);
}

void Bw64Reader::readHeader()
{
    if (fileSize_ < formHeaderSize)
        fail("file too short");
    const auto header = readBytes(0, formHeaderSize);
    fileFormat_ = loadLe32(header, 0);
    if (fileFormat_ != riffId && fileFormat_ != rf64Id && fileFormat_ != bw64Id)
        fail("not a riff, rf64 or bw64 file");
    if (loadLe32(header, 8) != waveId)
        fail("not a wave file");
    if (fileFormat_ == riffId)
        return;
    // RF64 and BW64 carry their true sizes in a ds64 chunk that must come first.
    if (fileSize_ < formHeaderSize + chunkHeaderSize)
        fail("missing ds64 chunk");
    const auto ds64Header = readBytes(formHeaderSize, chunkHeaderSize);
    if (loadLe32(ds64Header, 0) != DataSize64Chunk::chunkId)
        fail("missing ds64 chunk");
    const std::uint64_t size = loadLe32(ds64Header, 4);
    if (size > fileSize_ - formHeaderSize - chunkHeaderSize)
        fail("'ds64' chunk runs past the end of the file");
    ds64_ = parseDataSize64Chunk(readBytes(formHeaderSize + chunkHeaderSize, static_cast<std::size_t>(size)));
}

std::uint64_t Bw64Reader::resolveSize(ChunkId id, std::uint32_t storedSize, std::vector<std::size_t>& tableUses) const
{
    if (!ds64_ || storedSize != sizeInDs64)
        return storedSize;
    if (id == DataChunk::chunkId)
        return ds64_->dataSize();
    // The n-th oversized chunk of an id takes the n-th table entry of that id.
    const auto& table = ds64_->table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].id == id && tableUses[i] == 0)
        {
            tableUses[i] = 1;
            return table[i].size;
        }
    failOnChunk(id, "chunk size missing from ds64 table");
}

void Bw64Reader::walkChunks()
{
    std::vector<std::size_t> tableUses(ds64_ ? ds64_->table().size() : 0, 0);
    std::uint64_t position = formHeaderSize;
    // Trailing bytes too few for a chunk header are ignored.
    while (fileSize_ - position >= chunkHeaderSize)
    {
        if (headers_.size() >= maxChunks)
            fail("too many chunks");
        const auto raw = readChunkHeader(position);
        ChunkHeader header;
        header.id = loadLe32(raw, 0);
        header.position = position;
        const bool isDs64 = ds64_ && position == formHeaderSize;
        header.size = isDs64 ? loadLe32(raw, 4) : resolveSize(header.id, loadLe32(raw, 4), tableUses);
        headers_.push_back(header);

        const auto payload = position + chunkHeaderSize;
        if (header.size > fileSize_ - payload)
        {
            // A data chunk may claim more than the file holds (an unfinished recording, a wrong size):
            // its declared size stays visible and reads stop at the end of the file.
            if (header.id != DataChunk::chunkId)
                failOnChunk(header.id, "chunk runs past the end of the file");
            keep(data_, std::make_shared<DataChunk>(payload, header.size));
            return;
        }
        if (!isDs64)
            parseChunk(header);
        else
            chunks_.push_back(ds64_);
        position = payload + header.size;
        if (header.size % 2 != 0)
            position = nextChunkPosition(position);
    }
}

void Bw64Reader::parseChunk(const ChunkHeader& header)
{
    const auto payload = header.position + chunkHeaderSize;
    const auto bounded = [&](std::size_t limit)
    { return static_cast<std::size_t>(std::min<std::uint64_t>(header.size, limit)); };
    switch (header.id)
    {
    case FormatInfoChunk::chunkId:
        keep(format_, parseFormatInfoChunk(readBytes(payload, bounded(maxFormatBytes))));
        break;
    case DataChunk::chunkId:
        keep(data_, std::make_shared<DataChunk>(payload, header.size));
        break;
    case AxmlChunk::chunkId:
        keep(axml_, std::make_shared<AxmlChunk>(readBytes(payload, static_cast<std::size_t>(header.size))));
        break;
    case ChnaChunk::chunkId:
        keep(chna_, parseChnaChunk(readBytes(payload, bounded(maxChnaBytes))));
        break;
    default:
        break;
    }
}

int Bw64Reader::headersHoldingAt(std::uint64_t position, int depth)
{
    // The file ends here: every header still wanted holds. Stray bytes too few for a header hold none.
    if (position == fileSize_)
        return depth;
    if (position > fileSize_ || fileSize_ - position < chunkHeaderSize)
        return 0;
    const auto raw = readChunkHeader(position);
    const auto id = loadLe32(raw, 0);
    if (!printableId(id))
        return 0;
    std::uint64_t size = loadLe32(raw, 4);
    if (ds64_ && size == sizeInDs64)
    {
        // Its size is in the ds64 table; which entry depends on the chunks before, so the chain stops here.
        if (id == DataChunk::chunkId)
            size = ds64_->dataSize();
        else
            return depth;
    }
    const auto payload = position + chunkHeaderSize;
    if (size > fileSize_ - payload)
        return id == DataChunk::chunkId ? depth : 0; // a data chunk may run past the end; nothing else may
    if (depth == 1)
        return 1;
    const auto next = payload + size;
    int after = headersHoldingAt(next + size % 2, depth - 1);
    if (size % 2 != 0 && after < depth - 1)
        after = std::max(after, headersHoldingAt(next, depth - 1));
    return 1 + after;
}

std::uint64_t Bw64Reader::nextChunkPosition(std::uint64_t payloadEnd)
{
    // An odd-sized chunk is followed by a pad byte; some writers forget it. One byte past a real header the
    // bytes often look like a header too (three letters of the id, a size byte), so each position is judged
    // by how many headers hold from it on; the padded one wins ties.
    if (payloadEnd >= fileSize_)
        return payloadEnd;
    const auto padded = payloadEnd + 1;
    const int withPad = headersHoldingAt(padded, padLookAhead);
    if (withPad == padLookAhead)
        return padded;
    return headersHoldingAt(payloadEnd, padLookAhead) > withPad ? payloadEnd : padded;
}

std::uint64_t Bw64Reader::numberOfFrames() const
{
    return blockAlignment() == 0 ? 0 : data_->size() / blockAlignment();
}

void Bw64Reader::seek(std::uint64_t frame)
{
    position_ = std::min(frame, numberOfFrames());
}

std::uint64_t Bw64Reader::read(float* destination, std::uint64_t frames)
{
    if (frames == 0)
        return 0;
    const auto format = format_->sampleFormat();
    if (format == SampleFormat::unsupported)
        fail("unsupported sample format");
    if (position_ >= framesInFile_)
        return 0;
    frames = std::min(frames, framesInFile_ - position_);

    const std::size_t frameBytes = blockAlignment();
    const std::size_t samplesPerFrame = channels();
    const std::uint64_t framesPerBlock = std::max<std::size_t>(1, readBlockBytes / frameBytes);
    std::uint64_t done = 0;
    while (done < frames)
    {
        const auto want = static_cast<std::size_t>(std::min(frames - done, framesPerBlock));
        if (buffer_.size() < want * frameBytes)
            buffer_.resize(want * frameBytes);
        const auto start = data_->offset() + position_ * frameBytes;
        if (streamAt_ != start)
        {
            file_.clear();
            file_.seekg(static_cast<std::streamoff>(start));
        }
        file_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(want * frameBytes));
        const auto got = static_cast<std::size_t>(file_.gcount()) / frameBytes;
        decodeSamples(format, buffer_.data(), destination + done * samplesPerFrame, got * samplesPerFrame);
        position_ += got;
        done += got;
        if (got < want)
        {
            // The file ended (or shrank) before the data did.
            file_.clear();
            streamAt_ = UINT64_MAX;
            break;
        }
        streamAt_ = start + want * frameBytes;
    }
    return done;
}

std::unique_ptr<Bw64Reader> readFile(const std::string& path)
{
    return std::make_unique<Bw64Reader>(path);
}
} // namespace bw64

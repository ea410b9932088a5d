#include "engine/bounded_audio_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

namespace quillon
{
namespace
{
// A FLAC frame of 65535 identical samples (the most one frame holds) takes at least 12 bytes: a file cannot
// decode to more frames than this per byte.
constexpr std::int64_t flacFramesPerByte = 65536 / 12;

// The longest block Vorbis allows; a packet decodes to at most half of its stream's long block.
constexpr int vorbisLongestBlock = 8192;

/** Where the "fLaC" marker stands: after the ID3v2 tags a FLAC file may start with; -1 when it is not there. */
std::int64_t flacMarkerPosition(juce::InputStream& in)
{
    std::int64_t at = 0;
    for (;;)
    {
        std::array<unsigned char, 10> head{};
        if (!in.setPosition(at) || in.read(head.data(), 10) < 4)
            return -1;
        if (std::memcmp(head.data(), "fLaC", 4) == 0)
            return at;
        if (std::memcmp(head.data(), "ID3", 3) != 0)
            return -1;
        // The tag's size: four bytes of seven bits each after the header of ten.
        std::int64_t size = 0;
        for (int i = 6; i < 10; ++i)
            size = (size << 7) | (head[std::size_t(i)] & 0x7f);
        at += 10 + size;
    }
}

/** A FLAC file as its reader sees it with the total length of the stream information left unknown, so that the
    reader counts the frames that really decode (in one pass when it opens) instead of believing the header. */
class FlacLengthHidingStream : public juce::InputStream
{
  public:
    FlacLengthHidingStream(std::unique_ptr<juce::InputStream> source, std::int64_t markerAt)
        : in(std::move(source)), lengthAt(markerAt + 21)
    {
    }

    juce::int64 getTotalLength() override { return in->getTotalLength(); }
    bool isExhausted() override { return in->isExhausted(); }
    juce::int64 getPosition() override { return in->getPosition(); }
    bool setPosition(juce::int64 position) override { return in->setPosition(position); }

    int read(void* destination, int bytes) override
    {
        const juce::int64 at = in->getPosition();
        const int got = in->read(destination, bytes);
        // The 36 bits of the total: the low half of the byte at lengthAt and the four bytes after it.
        auto* data = static_cast<unsigned char*>(destination);
        for (std::int64_t k = std::max<std::int64_t>(lengthAt, at); k < std::min<std::int64_t>(lengthAt + 5, at + got);
             ++k)
            data[k - at] = k == lengthAt ? static_cast<unsigned char>(data[k - at] & 0xf0) : 0;
        return got;
    }

  private:
    std::unique_ptr<juce::InputStream> in;
    std::int64_t lengthAt;
};

/** The total length a FLAC file's stream information declares (0: unknown), read from the bytes. */
std::int64_t flacDeclaredFrames(juce::InputStream& in, std::int64_t markerAt)
{
    std::array<unsigned char, 22> info{};
    if (!in.setPosition(markerAt + 4) || in.read(info.data(), 22) != 22 || (info[0] & 0x7f) != 0)
        return 0;
    std::int64_t total = info[17] & 0x0f;
    for (int i = 18; i < 22; ++i)
        total = (total << 8) | info[std::size_t(i)];
    return total;
}

/** FLAC: the reader that counts its frames by decoding, with the frames it found and those declared. */
BoundedAudioReader openFlac(const juce::File& file, BoundedAudioReader opened)
{
    auto source = file.createInputStream();
    const std::int64_t markerAt = source != nullptr ? flacMarkerPosition(*source) : -1;
    if (markerAt < 0)
        return opened; // a layout the reader found its way through: what it declares, bounded per byte below
    const std::int64_t declared = flacDeclaredFrames(*source, markerAt);
    if (!source->setPosition(0))
        return opened;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> counting(
        flac.createReaderFor(new FlacLengthHidingStream(std::move(source), markerAt), true));
    if (counting == nullptr)
        return opened;
    opened.heldFrames = counting->lengthInSamples;
    // A stream that declares no total is as long as it decodes.
    opened.declaredFrames = declared > 0 ? declared : opened.heldFrames;
    opened.reader = std::move(counting);
    return opened;
}

/** Ogg Vorbis: half the longest block of the file's streams for every audio packet its pages carry (empty
    packets decode to nothing); pages are found by their capture pattern, whatever lies between them. */
std::int64_t oggVorbisFrameBound(const juce::File& file)
{
    juce::FileInputStream raw(file);
    if (!raw.openedOk())
        return 0;
    juce::BufferedInputStream in(raw, 1 << 16);
    std::int64_t packets = 0, packetBytes = 0;
    int longestBlock = 0;
    std::uint32_t lastFour = 0;
    while (!in.isExhausted())
    {
        lastFour = (lastFour << 8) | static_cast<unsigned char>(in.readByte());
        if (lastFour != 0x4f676753) // "OggS"
            continue;
        lastFour = 0;
        std::array<unsigned char, 23> header{};
        std::array<unsigned char, 255> lacing{};
        if (in.read(header.data(), 23) != 23)
            break;
        const int segments = header[22];
        if (in.read(lacing.data(), segments) != segments)
            break;
        std::int64_t body = 0;
        for (int i = 0; i < segments; ++i)
        {
            body += lacing[std::size_t(i)];
            packetBytes += lacing[std::size_t(i)];
            if (lacing[std::size_t(i)] < 255)
            {
                packets += packetBytes > 0 ? 1 : 0;
                packetBytes = 0;
            }
        }
        std::int64_t skipped = 0;
        if ((header[1] & 0x02) != 0)
        {
            // The first page of a stream: its identification header gives the long block (2^(high nibble)).
            std::array<unsigned char, 29> id{};
            skipped = in.read(id.data(), static_cast<int>(std::min<std::int64_t>(body, 29)));
            const int exponent = id[28] >> 4;
            if (skipped == 29 && id[0] == 1 && std::memcmp(id.data() + 1, "vorbis", 6) == 0 && exponent >= 6 &&
                exponent <= 13)
                longestBlock = std::max(longestBlock, 1 << exponent);
            else
                longestBlock = vorbisLongestBlock;
        }
        in.skipNextBytes(body - skipped);
    }
    return packets * ((longestBlock > 0 ? longestBlock : vorbisLongestBlock) / 2);
}

/** WAV and AIFF: the whole frames from the start of the audio data to the end of the file (mapping the file
    touches none of its pages). 0 when no byte of audio follows the header. */
std::int64_t framesBeforeTheEnd(juce::AudioFormat& format, const juce::File& file, std::int64_t declared)
{
    const std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped(format.createMemoryMappedReader(file));
    if (mapped == nullptr)
        return declared;
    // A frame takes at least one byte: a range within the file, whatever the header says.
    const std::int64_t asked = std::min<std::int64_t>(declared, file.getSize());
    if (!mapped->mapSectionOfFile({0, asked}))
        return 0;
    return std::min<std::int64_t>(asked, mapped->getMappedSection().getEnd());
}

/** False for a RIFF, RF64 or BW64 file with a chunk other than its audio data that declares more bytes than the
    whole file: the framework's WAV reader allocates such chunks (bext, smpl, inst, cue) at their declared size
    before reading them, gigabytes for a file of a few kilobytes. True for any other file. */
bool wavChunksFitTheFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return true;
    const std::int64_t size = in.getTotalLength();
    char head[12] = {};
    if (in.read(head, 12) != 12 || std::memcmp(head + 8, "WAVE", 4) != 0 ||
        (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0 && std::memcmp(head, "BW64", 4) != 0))
        return true;
    // Every chunk moves on by at least its 8-byte header, so the walk ends at the end of the file.
    for (std::int64_t at = 12; at + 8 <= size;)
    {
        char id[4] = {};
        if (!in.setPosition(at) || in.read(id, 4) != 4)
            return true;
        const auto length = static_cast<std::int64_t>(static_cast<std::uint32_t>(in.readInt()));
        if (std::memcmp(id, "data", 4) == 0)
        {
            // An RF64 data chunk gives its length elsewhere (0xffffffff here): nothing after it is read then.
            if (length == 0xffffffff)
                return true;
        }
        else if (length > size)
            return false;
        at += 8 + length + (length & 1);
    }
    return true;
}

/** WAV and AIFF code a frame in whole bytes and a sample in at most 64 bits. A header giving less (no bits, or
    under 8 bits of mono) describes no audio that can be read, and the framework's readers divide by that size; one
    giving more (an AIFF sample of 65523 bits) makes its reader loop for ever on frames larger than its buffer. */
bool framesTakeWholeBytes(const juce::AudioFormatReader& reader)
{
    return std::uint64_t{reader.numChannels} * reader.bitsPerSample / 8 > 0 && reader.bitsPerSample <= 64;
}

BoundedAudioReader open(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    BoundedAudioReader opened;
    if (!wavChunksFitTheFile(file))
        return opened;
    opened.reader.reset(formats.createReaderFor(file));
    if (opened.reader == nullptr)
        return opened;
    opened.declaredFrames = std::max<std::int64_t>(0, opened.reader->lengthInSamples);
    opened.heldFrames = opened.declaredFrames;

    const juce::String name = opened.reader->getFormatName();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    if ((name == wav.getFormatName() || name == aiff.getFormatName()) && !framesTakeWholeBytes(*opened.reader))
        return {};
    if (name == wav.getFormatName())
        opened.heldFrames = framesBeforeTheEnd(wav, file, opened.declaredFrames);
    else if (name == aiff.getFormatName())
        opened.heldFrames = framesBeforeTheEnd(aiff, file, opened.declaredFrames);
    else if (name == juce::FlacAudioFormat().getFormatName())
    {
        opened = openFlac(file, std::move(opened));
        opened.heldFrames = std::min<std::int64_t>(opened.heldFrames, flacFramesPerByte * file.getSize());
    }
    else if (name == juce::OggVorbisAudioFormat().getFormatName())
        opened.heldFrames = std::min(opened.heldFrames, oggVorbisFrameBound(file));
    opened.heldFrames = std::clamp<std::int64_t>(opened.heldFrames, 0, opened.declaredFrames);
    return opened;
}
} // namespace

BoundedAudioReader openBoundedAudioReader(const juce::File& file)
{
    try
    {
        return open(file);
    }
    catch (const std::exception&)
    {
        return {};
    }
}
} // namespace quillon

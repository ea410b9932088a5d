/*
 * Assembles MP4 boxes as byte strings from the inside out. The leaf builders concatenate
 * big-endian fields and hand the finished payload to box or fullBox, which can then write the
 * final size straight away, so nothing is patched later. trak nests these pieces into one track,
 * while dec3Payload goes through BitWriter because its fields do not fall on byte boundaries. Type
 * codes and versions go in unchecked. TempDir puts the bytes on disk for readers that need a path.
 */
#include "support/mp4_builder.h"

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quillon::testing::mp4
{
std::string bigEndian(std::uint64_t value, int bytes)
{
    std::string out(static_cast<std::size_t>(bytes), '\0');
    // Fills from the last byte backwards, so bits that do not fit are dropped from the top:
    // 0x12345 in 2 bytes gives 23 45.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
    return out;
}

std::string box(const std::string& type, const std::string& payload)
{
    // The size counts the 8 header bytes, so a 12-byte payload gives 20; this holds only for a
    // four-character type.
    return bigEndian(payload.size() + 8, 4) + type + payload;
}

std::string largeBox(const std::string& type, const std::string& payload)
{
    return bigEndian(1, 4) + type + bigEndian(payload.size() + 16, 8) + payload;
}

std::string fullBox(const std::string& type, int version, const std::string& payload)
{
    return box(type, bigEndian(static_cast<std::uint64_t>(version), 1) + bigEndian(0, 3) + payload);
}

std::string boxToEnd(const std::string& type, const std::string& payload)
{
    return bigEndian(0, 4) + type + payload;
}

std::string ftyp(const std::string& major, const std::vector<std::string>& compatible)
{
    std::string payload = major + bigEndian(0, 4);
    for (const auto& brand : compatible)
        payload += brand;
    return box("ftyp", payload);
}

std::string mvhd(std::uint32_t timescale, std::uint64_t duration, int version)
{
    // Version 1 widens the two times and the duration to 64 bits; any other version gets the short
    // layout, where a duration keeps only its low 32 bits.
    std::string payload = version == 1 ? bigEndian(0, 16) + bigEndian(timescale, 4) + bigEndian(duration, 8)
                                       : bigEndian(0, 8) + bigEndian(timescale, 4) + bigEndian(duration, 4);
    // Rate 1.0 in 16.16 and volume 1.0 in 8.8, then reserved bytes, matrix and predefined fields
    // as zeros, and 2 as the next track ID.
    payload += bigEndian(0x00010000, 4) + bigEndian(0x0100, 2) + std::string(10 + 36 + 24, '\0') + bigEndian(2, 4);
    return fullBox("mvhd", version, payload);
}

std::string tkhd(std::uint32_t trackId, int version)
{
    std::string payload = version == 1 ? bigEndian(0, 16) + bigEndian(trackId, 4) + bigEndian(0, 4) + bigEndian(0, 8)
                                       : bigEndian(0, 8) + bigEndian(trackId, 4) + bigEndian(0, 4) + bigEndian(0, 4);
    payload += std::string(8 + 2 + 2 + 2 + 2 + 36 + 4 + 4, '\0');
    return fullBox("tkhd", version, payload);
}

std::string mdhd(std::uint32_t timescale, std::uint64_t duration, const std::string& language, int version)
{
    std::uint64_t packed = 0;
    // Each letter takes 5 bits, counted from 'a' = 1: "eng" is 5, 14, 7 and packs to 0x15C7. Only
    // the low 16 bits are written, so three letters fit.
    for (char letter : language)
        packed = (packed << 5) | static_cast<std::uint64_t>((letter - 0x60) & 0x1f);
    std::string payload = version == 1 ? bigEndian(0, 16) + bigEndian(timescale, 4) + bigEndian(duration, 8)
                                       : bigEndian(0, 8) + bigEndian(timescale, 4) + bigEndian(duration, 4);
    return fullBox("mdhd", version, payload + bigEndian(packed, 2) + bigEndian(0, 2));
}

std::string hdlr(const std::string& handler)
{
    return fullBox("hdlr", 0, bigEndian(0, 4) + handler + std::string(12, '\0') + "Handler" + '\0');
}

namespace
{
std::string soundDescriptionBase(int version, int channels, std::uint32_t rate1616)
{
    // The 28 bytes shared by all three layouts, after which the version 1 or 2 fields or the
    // children follow.
    return std::string(6, '\0') + bigEndian(1, 2) + bigEndian(static_cast<std::uint64_t>(version), 2) +
           bigEndian(0, 2) + bigEndian(0, 4) + bigEndian(static_cast<std::uint64_t>(channels), 2) + bigEndian(16, 2) +
           bigEndian(0, 2) + bigEndian(0, 2) + bigEndian(rate1616, 4);
}
} // namespace

std::string audioEntry(const std::string& type, int channels, std::uint32_t rate1616, const std::string& children)
{
    return box(type, soundDescriptionBase(0, channels, rate1616) + children);
}

std::string soundDescriptionV1(const std::string& type, int channels, std::uint32_t rate, const std::string& children)
{
    const std::string packetFields = bigEndian(1, 4) + bigEndian(3, 4) + bigEndian(3u * channels, 4) + bigEndian(3, 4);
    // The rate comes in whole hertz and must stay below 65536, or the shift loses its top bits.
    return box(type, soundDescriptionBase(1, channels, rate << 16) + packetFields + children);
}

std::string soundDescriptionV2(const std::string& type, std::uint32_t channels, double rate,
                               const std::string& children)
{
    std::uint64_t rateBits = 0;
    std::memcpy(&rateBits, &rate, sizeof rate);
    // Version 2 keeps placeholder values (3 channels, rate 1.0) in the fields of the older layouts.
    const std::string fields = bigEndian(72, 4) + bigEndian(rateBits, 8) + bigEndian(channels, 4) +
                               bigEndian(0x7F000000, 4) + bigEndian(24, 4) + bigEndian(0x0C, 4) +
                               bigEndian(3u * channels, 4) + bigEndian(1, 4);
    // The leading 72 in fields is the 8-byte box header, the 28 shared bytes and these 36, so it
    // is the offset where the children begin.
    return box(type, soundDescriptionBase(2, 3, 0x00010000) + fields + children);
}

std::string btrt(std::uint32_t maxBitrate, std::uint32_t averageBitrate)
{
    return box("btrt", bigEndian(0, 4) + bigEndian(maxBitrate, 4) + bigEndian(averageBitrate, 4));
}

std::string stsd(const std::vector<std::string>& entries, int version)
{
    std::string payload = bigEndian(entries.size(), 4);
    for (const auto& entry : entries)
        payload += entry;
    return fullBox("stsd", version, payload);
}

std::string trak(const TrackSpec& spec)
{
    // An empty string passed as an entry would still count as 1 in stsd, so no entry is passed at
    // all.
    const std::vector<std::string> entries =
        spec.sampleEntry.empty() ? std::vector<std::string>{} : std::vector<std::string>{spec.sampleEntry};
    const std::string stbl = box("stbl", stsd(entries) + fullBox("stts", 0, bigEndian(0, 4)));
    const std::string minf = box("minf", fullBox("smhd", 0, bigEndian(0, 4)) + stbl);
    const std::string mdia =
        box("mdia", mdhd(spec.timescale, spec.duration, spec.language) + hdlr(spec.handler) + minf);
    return box("trak", tkhd(spec.trackId) + mdia);
}

void BitWriter::put(std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bits.push_back(((value >> i) & 1u) != 0);
}

std::string BitWriter::bytes() const
{
    // Rounds up to whole bytes: 11 bits need 2, and the 5 bits left over stay zero.
    std::string out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[i / 8] = static_cast<char>(static_cast<unsigned char>(out[i / 8]) | (0x80u >> (i % 8)));
    return out;
}

std::string dec3Payload(int dataRate, const std::vector<Dec3Substream>& substreams, bool withJocTrailer, int jocFlag,
                        int complexity)
{
    BitWriter bits;
    bits.put(static_cast<std::uint32_t>(dataRate), 13);
    // Stored as the count minus one in 3 bits, so the list must hold 1 to 8 substreams.
    bits.put(static_cast<std::uint32_t>(substreams.size() - 1), 3);
    for (const auto& sub : substreams)
    {
        bits.put(0, 2);  // fscod: 48 kHz
        bits.put(16, 5); // bsid
        bits.put(0, 1 + 1 + 3);
        bits.put(static_cast<std::uint32_t>(sub.acmod), 3);
        bits.put(static_cast<std::uint32_t>(sub.lfeon), 1);
        bits.put(0, 3);
        bits.put(static_cast<std::uint32_t>(sub.dependentSubstreams), 4);
        // Nine bits of location or one zero bit bring the substream to 32 or 24 bits, so each one
        // ends on a byte boundary.
        if (sub.dependentSubstreams > 0)
            bits.put(static_cast<std::uint32_t>(sub.chanLoc), 9);
        else
            bits.put(0, 1);
    }
    if (withJocTrailer)
    {
        bits.put(0, 7);
        bits.put(static_cast<std::uint32_t>(jocFlag), 1);
        bits.put(static_cast<std::uint32_t>(complexity), 8);
    }
    return bits.bytes();
}

TempDir::TempDir()
{
    std::random_device seed;
    // create_directories accepts a folder that already exists, so two random numbers keep the
    // names apart.
    folder = std::filesystem::temp_directory_path() /
             ("quillon-mp4-" + std::to_string(seed()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
}

TempDir::~TempDir()
{
    // The error_code overload reports file system failures without throwing, which a destructor
    // must not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const
{
    const auto file = folder / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}
} // namespace quillon::testing::mp4

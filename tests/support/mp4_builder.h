#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/** Builds MP4 / QuickTime boxes byte by byte for tests, and holds the temporary files they are written to. */
namespace quillon::testing::mp4
{
/** `value` as `bytes` big-endian bytes. */
std::string bigEndian(std::uint64_t value, int bytes);

/** A box with a 32-bit size. */
std::string box(const std::string& type, const std::string& payload);

/** A box whose 32-bit size is 1, followed by the 64-bit size. */
std::string largeBox(const std::string& type, const std::string& payload);

/** A box with version and flags before the payload. */
std::string fullBox(const std::string& type, int version, const std::string& payload);

/** A box holding `payload` whose size field says 0 ("to the end"). */
std::string boxToEnd(const std::string& type, const std::string& payload);

/** `ftyp` with a minor version of 0. */
std::string ftyp(const std::string& major, const std::vector<std::string>& compatible);

/** Movie header of version 0 or 1. */
std::string mvhd(std::uint32_t timescale, std::uint64_t duration, int version = 0);

/** Track header of version 0 or 1 carrying the track ID. */
std::string tkhd(std::uint32_t trackId, int version = 0);

/** Media header of version 0 or 1 with a three-letter language. */
std::string mdhd(std::uint32_t timescale, std::uint64_t duration, const std::string& language, int version = 0);

/** Handler reference of that handler type. */
std::string hdlr(const std::string& handler);

/** ISO audio sample entry (QuickTime version 0 sound description) with a 16.16 rate. */
std::string audioEntry(const std::string& type, int channels, std::uint32_t rate1616, const std::string& children);

/** QuickTime sound description of version 1: the 16.16 rate and four packet fields. */
std::string soundDescriptionV1(const std::string& type, int channels, std::uint32_t rate, const std::string& children);

/** QuickTime sound description of version 2: a 64-bit float rate and a 32-bit channel count. */
std::string soundDescriptionV2(const std::string& type, std::uint32_t channels, double rate,
                               const std::string& children);

/** Bit rate box. */
std::string btrt(std::uint32_t maxBitrate, std::uint32_t averageBitrate);

/** `stsd` of that version holding the entries. */
std::string stsd(const std::vector<std::string>& entries, int version = 0);

/** What one built `trak` holds. */
struct TrackSpec
{
    std::uint32_t trackId = 1;
    std::string handler = "soun";
    std::uint32_t timescale = 48000;
    std::uint64_t duration = 48000;
    std::string language = "eng";
    std::string sampleEntry; ///< empty: an `stsd` without entries
};

/** A whole `trak` with `tkhd`, `mdia`, `mdhd`, `hdlr`, `minf`, `stbl` and `stsd`. */
std::string trak(const TrackSpec& spec);

/** Writes bits most significant first (for `dec3` payloads). */
class BitWriter
{
  public:
    /** Appends the low `count` bits of `value`. */
    void put(std::uint32_t value, int count);
    /** The bytes so far, the last one padded with zero bits. */
    std::string bytes() const;

  private:
    std::vector<bool> bits;
};

/** One independent substream of a `dec3`. */
struct Dec3Substream
{
    int acmod = 7;
    int lfeon = 1;
    int dependentSubstreams = 0;
    int chanLoc = 0;
};

/** A `dec3` payload; with `withJocTrailer` the 16 bits of reserved, flag and complexity follow. */
std::string dec3Payload(int dataRate, const std::vector<Dec3Substream>& substreams, bool withJocTrailer,
                        int jocFlag = 0, int complexity = 0);

/** A folder in the temporary directory, removed with everything in it when the object goes. */
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return folder; }
    /** Writes the bytes to a file of that name in the folder and returns its path. */
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path folder;
};
} // namespace quillon::testing::mp4

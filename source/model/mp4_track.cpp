#include "model/mp4_track.h"

#include "model/mp4_dec3.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace quillon
{
namespace
{
/** Where the rate, the channel count and the child boxes of an audio sample entry lie. */
struct SampleEntryLayout
{
    bool valid = false;
    std::uint64_t childOffset = 0;
};

// An ISO audio sample entry (and a QuickTime sound description of version 0) has 28 bytes before its children;
// QuickTime version 1 adds four 32-bit packet fields, version 2 replaces the rate and channel count by its own
// 36 bytes (a 64-bit float rate and a 32-bit channel count among them).
constexpr std::uint64_t baseEntrySize = 28;
constexpr std::uint64_t quickTimeVersion1Size = 44;
constexpr std::uint64_t quickTimeVersion2Size = 64;

std::string languageText(std::uint64_t packed)
{
    std::string text;
    for (int shift : {10, 5, 0})
    {
        const auto letter = static_cast<int>((packed >> shift) & 0x1f);
        text += (letter >= 1 && letter <= 26) ? static_cast<char>('a' + letter - 1) : '?';
    }
    return text;
}

int clampToInt(std::uint64_t value) noexcept
{
    return value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(value);
}

void readMediaHeader(Mp4Buffer& buffer, const Mp4Box& mdhd, Mp4Track& track)
{
    const bool version1 = readMp4Field(buffer, mdhd, 0, 1) == 1;
    const std::uint64_t timescale = readMp4Field(buffer, mdhd, version1 ? 20 : 12, 4);
    const std::uint64_t duration = readMp4Field(buffer, mdhd, version1 ? 24 : 16, version1 ? 8 : 4);
    if (timescale > 0)
        track.durationSeconds = static_cast<double>(duration) / static_cast<double>(timescale);
    const std::uint64_t languageOffset = version1 ? 32 : 20;
    if (languageOffset + 2 <= mdhd.payloadSize)
        track.language = languageText(readMp4Field(buffer, mdhd, languageOffset, 2));
}

/** Reads rate and channel count as the entry's version lays them out, and says where its children start.
    QuickTime sound descriptions of version 1 and 2 sit in a version 0 `stsd`; in a version 1 `stsd` the entry
    is an ISO one, whose version field does not move anything. */
SampleEntryLayout readAudioSampleEntry(Mp4Buffer& buffer, const Mp4Box& entry, bool isoEntries, Mp4Track& track)
{
    if (entry.payloadSize < baseEntrySize)
        return {};
    const std::uint64_t version = isoEntries ? 0 : readMp4Field(buffer, entry, 8, 2);
    if (version == 2)
    {
        if (entry.payloadSize < quickTimeVersion2Size)
            return {};
        const std::uint64_t rateBits = readMp4Field(buffer, entry, 32, 8);
        double rate = 0.0;
        static_assert(sizeof(rate) == sizeof(rateBits));
        std::memcpy(&rate, &rateBits, sizeof(rate));
        // A rate that is not a plausible number of hertz is treated as absent.
        track.sampleRate = (std::isfinite(rate) && rate > 0.0 && rate < 1.0e9) ? std::floor(rate) : 0.0;
        track.channelCount = clampToInt(readMp4Field(buffer, entry, 40, 4));
        return {true, quickTimeVersion2Size};
    }
    track.channelCount = static_cast<int>(readMp4Field(buffer, entry, 16, 2));
    track.sampleRate = static_cast<double>(readMp4Field(buffer, entry, 24, 4) >> 16);
    if (version == 1)
        return {entry.payloadSize >= quickTimeVersion1Size, quickTimeVersion1Size};
    return {true, baseEntrySize};
}

void readSampleEntryChildren(Mp4Buffer& buffer, const Mp4Box& entry, std::uint64_t childOffset, Mp4Track& track,
                             int& budget)
{
    const auto children =
        listMp4Boxes(buffer, entry.payloadOffset + childOffset, entry.payloadSize - childOffset, budget);
    if (const Mp4Box* dec3 = findMp4Box(children, "dec3"))
        parseDec3(buffer, *dec3, track);
    if (const Mp4Box* btrt = findMp4Box(children, "btrt"))
    {
        track.maxBitrateKbps = clampToInt(readMp4Field(buffer, *btrt, 4, 4) / 1000);
        if (track.averageBitrateKbps == 0)
            track.averageBitrateKbps = clampToInt(readMp4Field(buffer, *btrt, 8, 4) / 1000);
    }
}

void readSoundTrack(Mp4Buffer& buffer, const std::vector<Mp4Box>& mdiaChildren, Mp4Track& track, Mp4Info& info,
                    int& budget)
{
    if (const Mp4Box* mdhd = findMp4Box(mdiaChildren, "mdhd"))
        readMediaHeader(buffer, *mdhd, track);
    const Mp4Box* minf = findMp4Box(mdiaChildren, "minf");
    if (minf == nullptr)
        return;
    const auto minfChildren = listMp4Boxes(buffer, minf->payloadOffset, minf->payloadSize, budget);
    const Mp4Box* stbl = findMp4Box(minfChildren, "stbl");
    if (stbl == nullptr)
        return;
    const auto stblChildren = listMp4Boxes(buffer, stbl->payloadOffset, stbl->payloadSize, budget);
    const Mp4Box* stsd = findMp4Box(stblChildren, "stsd");
    if (stsd == nullptr || stsd->payloadSize < 8)
        return;
    const bool isoEntries = readMp4Field(buffer, *stsd, 0, 1) == 1;
    const auto entries = listMp4Boxes(buffer, stsd->payloadOffset + 8, stsd->payloadSize - 8, budget);
    if (entries.empty())
        return;
    const Mp4Box& entry = entries.front();
    track.fourcc = entry.type;
    track.codecName = mp4CodecName(entry.type);
    const SampleEntryLayout layout = readAudioSampleEntry(buffer, entry, isoEntries, track);
    if (layout.valid)
        readSampleEntryChildren(buffer, entry, layout.childOffset, track, budget);
    info.tracks.push_back(std::move(track));
}
} // namespace

std::string mp4CodecName(const std::string& sampleEntryType)
{
    struct Name
    {
        const char* type;
        const char* name;
    };
    static constexpr Name names[] = {
        {"ec-3", "E-AC-3"}, {"ac-3", "AC-3"}, {"ac-4", "AC-4"}, {"mp4a", "AAC (MPEG-4 audio)"},
        {"Opus", "Opus"},   {"fLaC", "FLAC"}, {"alac", "ALAC"}, {"lpcm", "PCM"},
        {"ipcm", "PCM"},    {"sowt", "PCM"},  {"twos", "PCM"},
    };
    for (const auto& entry : names)
        if (sampleEntryType == entry.type)
            return entry.name;
    return sampleEntryType;
}

void parseMp4Track(Mp4Buffer& buffer, const Mp4Box& trak, Mp4Info& info, int& budget)
{
    const auto children = listMp4Boxes(buffer, trak.payloadOffset, trak.payloadSize, budget);
    Mp4Track track;
    if (const Mp4Box* tkhd = findMp4Box(children, "tkhd"))
    {
        const bool version1 = readMp4Field(buffer, *tkhd, 0, 1) == 1;
        track.trackId = clampToInt(readMp4Field(buffer, *tkhd, version1 ? 20 : 12, 4));
    }
    const Mp4Box* mdia = findMp4Box(children, "mdia");
    if (mdia == nullptr)
        return;
    const auto mdiaChildren = listMp4Boxes(buffer, mdia->payloadOffset, mdia->payloadSize, budget);
    const Mp4Box* hdlr = findMp4Box(mdiaChildren, "hdlr");
    if (hdlr == nullptr || hdlr->payloadSize < 12 || buffer.fourcc(hdlr->payloadOffset + 8) != "soun")
    {
        ++info.otherTrackCount;
        return;
    }
    readSoundTrack(buffer, mdiaChildren, track, info, budget);
}
} // namespace quillon

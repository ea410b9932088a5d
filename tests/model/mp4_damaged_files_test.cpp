#include "model/mp4_boxes.h"
#include "model/mp4_info_text.h"
#include "model/mp4_reader.h"

#include "support/heap_counter.h"
#include "support/mp4_builder.h"
#include "support/mp4_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

namespace quillon
{
namespace
{
using namespace quillon::testing::mp4;

/** Reads the file and returns its record with the most memory the read held beyond what was live before. */
Mp4Info readCountingMemory(const std::filesystem::path& path, std::size_t& extraBytes)
{
    const std::size_t before = testing::heapCounts().live;
    Mp4Info info;
    const testing::HeapCounts heap = testing::heapCountsOf([&] { info = readMp4Info(path); });
    extraBytes = heap.peak - before;
    return info;
}

// A file stream's buffers and the small records of a read.
constexpr std::size_t bookkeepingBytes = 256 * 1024;

/** Fails the test unless the record is a clean failure or a record that makes sense for a file of that size,
    and unless the read held no more memory than the file's size. */
bool expectSensible(const std::filesystem::path& path, const std::string& what)
{
    static const std::set<std::string> errors{"cannot open file", "metadata box too large", "not an MP4 file",
                                              "no metadata (moov box missing: incomplete file?)",
                                              "unreadable MP4 file"};
    const std::uint64_t size = std::filesystem::file_size(path);
    std::size_t extra = 0;
    const Mp4Info info = readCountingMemory(path, extra);
    SCOPED_TRACE(what);
    EXPECT_LE(extra, size + bookkeepingBytes);
    if (!info.ok)
    {
        EXPECT_EQ(errors.count(info.error), 1u) << info.error;
        EXPECT_EQ(mp4InfoText(info, false), "Unreadable MP4 container: " + info.error + "\n");
        return false;
    }
    EXPECT_TRUE(info.error.empty());
    EXPECT_EQ(info.fileSize, size);
    EXPECT_LE(info.compatibleBrands.size(), 16u);
    EXPECT_TRUE(info.majorBrand.empty() || info.majorBrand.size() == 4);
    EXPECT_TRUE(std::isfinite(info.durationSeconds) && info.durationSeconds >= 0);
    EXPECT_LE(info.tracks.size() + static_cast<std::size_t>(info.otherTrackCount), 64u);
    EXPECT_GE(info.otherTrackCount, 0);
    for (const auto& track : info.tracks)
    {
        EXPECT_EQ(track.fourcc.size(), 4u);
        EXPECT_GE(track.trackId, 0);
        EXPECT_TRUE(std::isfinite(track.sampleRate) && track.sampleRate >= 0 && track.sampleRate < 1e9);
        EXPECT_GE(track.channelCount, 0);
        EXPECT_TRUE(std::isfinite(track.durationSeconds) && track.durationSeconds >= 0);
        EXPECT_LE(track.durationSeconds, info.durationSeconds);
        EXPECT_TRUE(track.language.empty() || track.language.size() == 3);
        EXPECT_GE(track.averageBitrateKbps, 0);
        EXPECT_GE(track.maxBitrateKbps, 0);
        EXPECT_TRUE(track.hasDec3 || (track.dec3Layout.empty() && !track.hasJoc));
        EXPECT_LE(track.dec3IndependentSubstreams, 8);
        EXPECT_LE(track.dec3Channels, 6);
        EXPECT_LE(track.dec3Layout.size(), 7u); // at most "14.2.4"
        EXPECT_TRUE(track.jocComplexity >= 0 && track.jocComplexity <= 255);
    }
    const std::string text = mp4InfoText(info, true);
    EXPECT_EQ(text.back(), '\n');
    return true;
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/** The byte range of the first top-level box of that type, or an empty range. */
std::pair<std::size_t, std::size_t> topLevelBox(const std::string& bytes, const char* type)
{
    Mp4Buffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    int budget = 1000;
    for (const auto& box : listMp4Boxes(buffer, 0, bytes.size(), budget))
        if (box.type == type)
            return {box.payloadOffset - 8, box.payloadOffset + box.payloadSize};
    return {0, 0};
}

/** Files that are always there, built here: one sound track of each kind of sample entry. */
std::vector<std::pair<std::string, std::string>> builtFiles()
{
    TrackSpec eac3;
    eac3.sampleEntry = audioEntry("ec-3", 2, 48000u << 16,
                                  box("dec3", dec3Payload(768, {{7, 1, 1, 0x84}}, true, 1, 16)) + btrt(1024000, 0));
    TrackSpec quickTime;
    quickTime.trackId = 2;
    quickTime.sampleEntry = soundDescriptionV2("lpcm", 6, 96000.0, btrt(1000, 1000));
    TrackSpec video;
    video.trackId = 3;
    video.handler = "vide";
    video.sampleEntry = box("avc1", std::string(78, '\0'));
    const std::string moov = box("moov", mvhd(1000, 2000) + trak(eac3) + trak(quickTime) + trak(video));
    return {{"built.mp4", ftyp("mp42", {"isom", "dby1"}) + moov + box("mdat", std::string(512, 'x'))},
            {"built-large.mov", largeBox("ftyp", "qt  " + bigEndian(0, 4) + "qt  ") + largeBox("moov", moov.substr(8)) +
                                    boxToEnd("mdat", std::string(256, 'y'))}};
}

class Mp4DamagedFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<TempDir>();
        originals = makeMp4Samples(folder->path(), why);
        for (const auto& [name, bytes] : builtFiles())
            originals.push_back(folder->write(name, bytes));
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override
    {
        if (!why.empty())
            std::cout << "[ NOTE     ] only the built files: " << why << "\n";
    }

    static inline std::unique_ptr<TempDir> folder;
    static inline std::vector<std::filesystem::path> originals;
    static inline std::string why;
};

TEST_F(Mp4DamagedFiles, EveryCutGivesAFailureOrASensibleRecord)
{
    for (const auto& original : originals)
    {
        const std::string bytes = readBytes(original);
        std::set<std::size_t, std::greater<>> cuts;
        for (std::size_t at = 0; at <= std::min<std::size_t>(bytes.size(), 48); ++at)
            cuts.insert(at);
        for (int step = 1; step < 160; ++step)
            cuts.insert(bytes.size() * static_cast<std::size_t>(step) / 160);
        // Around the metadata box, where a cut matters most.
        const auto [moovStart, moovEnd] = topLevelBox(bytes, "moov");
        for (std::size_t at = moovStart; at < moovEnd; at += std::max<std::size_t>(1, (moovEnd - moovStart) / 200))
            cuts.insert(at);
        const auto copy = folder->write("cut-" + original.filename().string(), bytes);
        // Cut from the longest length down, so that one copy serves every length.
        for (std::size_t length : cuts)
        {
            std::filesystem::resize_file(copy, length);
            expectSensible(copy, original.filename().string() + " cut at " + std::to_string(length));
        }
        if (HasFailure())
            return;
    }
}

TEST_F(Mp4DamagedFiles, RandomlyCorruptedCopiesGiveAFailureOrASensibleRecord)
{
    std::mt19937 random(20261221);
    constexpr int copiesPerFile = 400;
    static const std::uint32_t fieldValues[] = {0, 1, 7, 8, 9, 16, 0x7fffffff, 0x80000000, 0xffffffff};
    int parsed = 0;
    int tracksKept = 0;
    for (const auto& original : originals)
    {
        const std::string bytes = readBytes(original);
        const auto [moovStart, moovEnd] = topLevelBox(bytes, "moov");
        const auto copy = folder->write("corrupt-" + original.filename().string(), bytes);
        std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
        for (int n = 0; n < copiesPerFile; ++n)
        {
            // Most changes land in the metadata, where they are read; the rest anywhere.
            std::vector<std::pair<std::size_t, std::string>> changes;
            const int count = 1 + static_cast<int>(random() % 6);
            for (int i = 0; i < count; ++i)
            {
                const bool inMetadata = moovEnd > moovStart && random() % 4 != 0;
                const std::size_t from = inMetadata ? moovStart : 0;
                const std::size_t span = inMetadata ? moovEnd - moovStart : bytes.size();
                const std::size_t at = from + random() % span;
                std::string patch = random() % 2 == 0 ? std::string(1, static_cast<char>(random()))
                                                      : bigEndian(fieldValues[random() % std::size(fieldValues)], 4);
                patch = patch.substr(0, bytes.size() - at);
                changes.emplace_back(at, patch);
            }
            for (const auto& [at, patch] : changes)
            {
                file.seekp(static_cast<std::streamoff>(at));
                file.write(patch.data(), static_cast<std::streamsize>(patch.size()));
            }
            file.flush();
            if (expectSensible(copy, original.filename().string() + " corrupted copy " + std::to_string(n)))
            {
                ++parsed;
                tracksKept += readMp4Info(copy).tracks.empty() ? 0 : 1;
            }
            for (const auto& [at, patch] : changes)
            {
                file.seekp(static_cast<std::streamoff>(at));
                file.write(bytes.data() + at, static_cast<std::streamsize>(patch.size()));
            }
            file.flush();
            if (HasFailure())
                return;
        }
    }
    // The damage must leave enough files readable for the parser itself to be exercised.
    const int copies = copiesPerFile * static_cast<int>(originals.size());
    std::cout << "[ NOTE     ] " << copies << " corrupted copies: " << parsed << " parsed, " << tracksKept
              << " with a sound track\n";
    EXPECT_GT(parsed, copies / 4);
    EXPECT_GT(tracksKept, copies / 8);
}

TEST(Mp4HostileLimits, TheBoxBudgetBoundsAMetadataBoxOfTinyBoxes)
{
    const TempDir folder;
    // 300000 empty boxes, 50000 of them traks holding an endless chain: the walk stops at the budget.
    std::string payload;
    for (int i = 0; i < 250000; ++i)
        payload += box("free", "");
    for (int i = 0; i < 50000; ++i)
        payload += box("trak", "");
    const auto path = folder.write("tiny-boxes.mp4", ftyp("isom", {}) + box("moov", payload));
    std::size_t extra = 0;
    const Mp4Info info = readCountingMemory(path, extra);
    EXPECT_TRUE(info.ok);
    EXPECT_TRUE(info.tracks.empty());
    // The metadata payload, and at most one box record per unit of budget (the list may double once).
    EXPECT_LE(extra, payload.size() + 2 * 200000 * sizeof(Mp4Box) + bookkeepingBytes);
}

TEST(Mp4HostileLimits, TheTopLevelWalkStopsAfter100000Boxes)
{
    const TempDir folder;
    std::string bytes = ftyp("isom", {});
    for (int i = 0; i < 100000; ++i)
        bytes += box("free", "");
    // Beyond the limit: neither this moov nor this fragment is seen.
    const std::string tail = box("moov", mvhd(1000, 1000)) + box("moof", "");
    const Mp4Info beyond = readMp4Info(folder.write("many-boxes.mp4", bytes + tail));
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.error, "no metadata (moov box missing: incomplete file?)");
    EXPECT_FALSE(beyond.fragmented);
    // Two boxes fewer: the moov is the last box examined, the fragment after it is not.
    const Mp4Info within = readMp4Info(folder.write("many-boxes-2.mp4", bytes.substr(0, bytes.size() - 16) + tail));
    EXPECT_TRUE(within.ok);
    EXPECT_FALSE(within.fragmented);
}
} // namespace
} // namespace quillon

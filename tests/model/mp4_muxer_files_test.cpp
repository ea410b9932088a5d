/*
 * Runs the reader and the text writer over real files that ffmpeg produced. The suite makes the
 * samples once in a shared temporary folder, and each test is skipped when there are none. One
 * test looks up each file by name in a table of expected declarations and compares the record
 * field by field; the others check the E-AC-3 data rate and substream count, and a few lines of
 * the final text.
 */
#include "model/mp4_info_text.h"
#include "model/mp4_reader.h"

#include "support/mp4_builder.h"
#include "support/mp4_samples.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quillon
{
namespace
{
using namespace quillon::testing::mp4;

/** What the container of one sample file declares. */
struct Expected
{
    std::string majorBrand;
    std::vector<std::string> compatibleBrands;
    // Compared with both the container's duration and the track's.
    double durationSeconds;
    bool fragmented;
    int otherTracks;
    std::string fourcc;
    std::string codecName;
    double sampleRate;
    int channelCount;
    // Empty means that the language is not compared.
    std::string language;
    std::string dec3Layout; // empty: no dec3 box
    int dec3Channels;
};

// The table is built on the first call and shared afterwards. Its keys must match the sample file
// names exactly, including the extension. Brands and codes are four characters long, so "M4A " and
// "qt  " keep their trailing spaces. The "in24" entry expects the code itself as codec name,
// unlike "sowt" and "lpcm", which both read as "PCM".
const std::map<std::string, Expected>& expectations()
{
    // ffmpeg writes 2 into the channel count of an ISO sample entry whatever the stream holds; the E-AC-3
    // layout comes from its dec3 box. A fragmented file with an empty moov declares no duration. The MOV files
    // hold a Macintosh language code instead of letters: their language is not checked.
    static const std::map<std::string, Expected> table{
        {"aac.mp4",
         {"isom", {"isom", "iso2", "mp41"}, 1.0, false, 0, "mp4a", "AAC (MPEG-4 audio)", 48000, 2, "und", "", 0}},
        {"aac.m4a",
         {"M4A ", {"M4A ", "isom", "iso2"}, 1.5, false, 0, "mp4a", "AAC (MPEG-4 audio)", 44100, 2, "fra", "", 0}},
        {"eac3.mp4",
         {"isom", {"isom", "dby1", "iso2", "mp41"}, 2.0, false, 0, "ec-3", "E-AC-3", 48000, 2, "und", "5.1", 6}},
        {"pcm16.mov", {"qt  ", {"qt  "}, 1.0, false, 0, "sowt", "PCM", 48000, 2, "", "", 0}},
        {"pcm24.mov", {"qt  ", {"qt  "}, 0.5, false, 0, "in24", "in24", 48000, 2, "", "", 0}},
        {"pcm96k.mov", {"qt  ", {"qt  "}, 0.5, false, 0, "lpcm", "PCM", 96000, 6, "", "", 0}},
        {"fragmented.mp4",
         {"isom",
          {"isom", "iso6", "iso2", "mp41"},
          0.0,
          true,
          0,
          "mp4a",
          "AAC (MPEG-4 audio)",
          48000,
          2,
          "und",
          "",
          0}},
        {"video.mp4",
         {"isom", {"isom", "iso2", "mp41"}, 1.0, false, 1, "mp4a", "AAC (MPEG-4 audio)", 48000, 2, "und", "", 0}},
    };
    return table;
}

class Mp4MuxerFiles : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before the samples are made in it, and why receives the reason if
        // there are none.
        folder = std::make_unique<TempDir>();
        files = makeMp4Samples(folder->path(), why);
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests that open a sample by
        // its fixed name rely on this check.
        if (files.empty())
            GTEST_SKIP() << why;
    }

    // Static because GoogleTest creates a new fixture object for each test, while the samples are
    // made only once.
    static inline std::unique_ptr<TempDir> folder;
    static inline std::vector<std::filesystem::path> files;
    static inline std::string why;
};

TEST_F(Mp4MuxerFiles, DeclareWhatTheMuxerWrote)
{
    // A partial set of samples fails here instead of passing with fewer files checked.
    ASSERT_EQ(files.size(), expectations().size());
    for (const auto& path : files)
    {
        SCOPED_TRACE(path.filename().string());
        const Expected& e = expectations().at(path.filename().string());
        EXPECT_TRUE(isMp4File(path));
        const Mp4Info info = readMp4Info(path);
        ASSERT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.fileSize, std::filesystem::file_size(path));
        EXPECT_EQ(info.majorBrand, e.majorBrand);
        EXPECT_EQ(info.compatibleBrands, e.compatibleBrands);
        // Leaves room for durations in whole codec frames: an AAC frame of 1024 samples lasts
        // about 21 ms at 48 kHz, an E-AC-3 frame of 1536 samples 32 ms.
        EXPECT_NEAR(info.durationSeconds, e.durationSeconds, 0.05);
        EXPECT_EQ(info.fragmented, e.fragmented);
        EXPECT_EQ(info.otherTrackCount, e.otherTracks);
        // Must hold before tracks[0] is used; the video track of video.mp4 counts under
        // otherTrackCount instead.
        ASSERT_EQ(info.tracks.size(), 1u);
        const Mp4Track& track = info.tracks[0];
        EXPECT_GE(track.trackId, 1);
        EXPECT_EQ(track.fourcc, e.fourcc);
        EXPECT_EQ(track.codecName, e.codecName);
        EXPECT_EQ(track.sampleRate, e.sampleRate);
        EXPECT_EQ(track.channelCount, e.channelCount);
        EXPECT_NEAR(track.durationSeconds, e.durationSeconds, 0.05);
        if (!e.language.empty())
        {
            EXPECT_EQ(track.language, e.language);
        }
        // The layout column also says whether a dec3 box is expected, so the two cannot disagree
        // in the table.
        EXPECT_EQ(track.hasDec3, !e.dec3Layout.empty());
        EXPECT_EQ(track.dec3Layout, e.dec3Layout);
        EXPECT_EQ(track.dec3Channels, e.dec3Channels);
        EXPECT_FALSE(track.hasJoc);
    }
}

TEST_F(Mp4MuxerFiles, Eac3DeclaresItsDataRate)
{
    const Mp4Info info = readMp4Info(folder->path() / "eac3.mp4");
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].averageBitrateKbps, 384);
    EXPECT_EQ(info.tracks[0].dec3IndependentSubstreams, 1);
}

TEST_F(Mp4MuxerFiles, TextsShowTheRealFiles)
{
    const Mp4Info eac3 = readMp4Info(folder->path() / "eac3.mp4");
    const std::string text = mp4InfoText(eac3, false);
    // The leading spaces and the line feed are part of the search, so extra text at the end of the
    // line would fail.
    EXPECT_NE(text.find("  Channel configuration: 5.1 (core: 6 channels)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Objects: none declared (channels only)\n"), std::string::npos) << text;

    const std::string pcm = mp4InfoText(readMp4Info(folder->path() / "pcm96k.mov"), true);
    EXPECT_NE(pcm.find("  Fréquence : 96,0 kHz\n"), std::string::npos) << pcm;
    // PCM has no dec3 box, so the count comes from the sample entry, here the true 6.
    EXPECT_NE(pcm.find("  Canaux (entrée d'échantillon) : 6\n"), std::string::npos) << pcm;

    const std::string fragmented = mp4InfoText(readMp4Info(folder->path() / "fragmented.mp4"), false);
    EXPECT_NE(fragmented.find(", fragmented file\n"), std::string::npos) << fragmented;

    const std::string video = mp4InfoText(readMp4Info(folder->path() / "video.mp4"), false);
    EXPECT_NE(video.find("Other tracks (video, text...): 1\n"), std::string::npos) << video;
}
} // namespace
} // namespace quillon

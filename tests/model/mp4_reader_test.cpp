/*
 * Builds small MP4 files as byte strings, writes them to a temporary folder and checks what the
 * reader reports. The strings nest from the inside out: a sample entry goes into a track spec,
 * tracks go into a moov box, and top-level boxes are joined into a file. One parameterised suite
 * drives the walk over the top-level boxes, another the layouts of sound sample entries. The other
 * tests deal with track lists, durations, bit rates, size limits and damaged metadata.
 */
#include "model/mp4_reader.h"
#include "model/mp4_track.h"

#include "support/mp4_builder.h"

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
using namespace quillon::testing::mp4;

const std::string notMp4 = "not an MP4 file";
const std::string noMetadata = "no metadata (moov box missing: incomplete file?)";

// The duration counts timescale units, so 6000 at a timescale of 600 is 10 seconds. Tracks keep
// their vector order inside the box.
std::string moovWith(const std::vector<TrackSpec>& tracks, std::uint32_t timescale = 1000, std::uint64_t duration = 0)
{
    std::string payload = mvhd(timescale, duration);
    for (const auto& track : tracks)
        payload += trak(track);
    return box("moov", payload);
}

TrackSpec soundTrack(std::uint32_t id, std::string entry)
{
    TrackSpec spec;
    spec.trackId = id;
    spec.sampleEntry = std::move(entry);
    return spec;
}

TrackSpec videoTrack(std::uint32_t id)
{
    TrackSpec spec;
    spec.trackId = id;
    spec.handler = "vide";
    spec.sampleEntry = box("avc1", std::string(78, '\0'));
    return spec;
}

class Mp4ReaderTest : public ::testing::Test
{
  protected:
    Mp4Info read(const std::string& bytes) { return readMp4Info(dir.write("file.mp4", bytes)); }
    TempDir dir;
};

struct ContainerCase
{
    // Also serves as the test name suffix, where gtest accepts only letters, digits and
    // underscores and wants each name once per suite.
    const char* name;
    std::string bytes;
    bool ok;
    std::string error;
    std::string majorBrand;
    std::size_t compatibleBrands;
    bool fragmented;
};

// gtest finds this by argument-dependent lookup and prints the short name when a case fails;
// without it the message would dump the raw bytes of the struct.
void PrintTo(const ContainerCase& c, std::ostream* out)
{
    *out << c.name;
}

class Mp4ContainerCases : public Mp4ReaderTest, public ::testing::WithParamInterface<ContainerCase>
{
};

TEST_P(Mp4ContainerCases, ReadsTheTopLevelAsDeclared)
{
    const auto& c = GetParam();
    const Mp4Info info = read(c.bytes);
    EXPECT_EQ(info.ok, c.ok);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.majorBrand, c.majorBrand);
    EXPECT_EQ(info.compatibleBrands.size(), c.compatibleBrands);
    EXPECT_EQ(info.fragmented, c.fragmented);
    EXPECT_EQ(info.fileSize, c.bytes.size());
}

// Starting at 1000 makes each number four characters long, the length of a brand. This holds for
// counts up to 9000.
std::vector<std::string> brands(int count)
{
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i)
        list.push_back(std::to_string(1000 + i));
    return list;
}

// The rate field is 16.16 fixed point, so 48000 is shifted up by 16 bits. The result, 3145728000,
// does not fit a signed 32-bit int, hence the unsigned literal.
const std::string aac = audioEntry("mp4a", 2, 48000u << 16, "");
// Built from aac while the globals are initialised. That runs in order of definition within a
// file, so aac must stay above this line.
const std::string plainMoov = moovWith({soundTrack(1, aac)});

// The size cases sit right at the limits. An ftyp payload of 4095 bytes is read: four bytes of
// major brand and four of version leave 4087, or 1021 whole brands, of which 16 are kept. One byte
// more and the box is ignored, as is one below 8 bytes. A declared size of 3 is impossible because
// a box header alone takes 8, so the moov behind it is never reached. A size of 999 stops the walk
// too, but only after the moov was read, so that file is still ok.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp4ContainerCases,
    ::testing::Values(
        ContainerCase{"stypOnly", box("styp", std::string("msdh") + bigEndian(0, 4) + "msdh"), false, notMp4, "", 0,
                      false},
        ContainerCase{"ftypWithoutMoov", ftyp("isom", {"isom", "mp41"}) + box("mdat", "1234"), false, noMetadata,
                      "isom", 2, false},
        ContainerCase{"moovWithoutFtyp", plainMoov, true, "", "", 0, false},
        ContainerCase{"emptyMoovCountsAsMissing", ftyp("isom", {}) + box("moov", ""), false, noMetadata, "isom", 0,
                      false},
        ContainerCase{"nothingRecognised", box("free", "abc") + box("mdat", "123"), false, notMp4, "", 0, false},
        ContainerCase{"emptyFile", "", false, notMp4, "", 0, false},
        ContainerCase{"twentyBrandsKeepSixteen", ftyp("mp42", brands(20)) + plainMoov, true, "", "mp42", 16, false},
        ContainerCase{"brandBytesOutsidePrintable", ftyp(std::string("M4\x01\x80", 4), {}) + plainMoov, true, "",
                      "M4??", 0, false},
        ContainerCase{"ftypOf4096BytesIgnored", box("ftyp", "isom" + std::string(4092, 'x')) + plainMoov, true, "", "",
                      0, false},
        ContainerCase{"ftypOf4095BytesRead", box("ftyp", "isom" + std::string(4091, 'x')) + plainMoov, true, "", "isom",
                      16, false},
        // A second ftyp adds its compatible brands to the first one's, up to 16 in all.
        ContainerCase{"secondFtypAddsBrands", ftyp("mp42", brands(10)) + ftyp("isom", brands(10)) + plainMoov, true, "",
                      "mp42", 16, false},
        ContainerCase{"ftypBelow8BytesIgnored", box("ftyp", "isom123") + plainMoov, true, "", "", 0, false},
        ContainerCase{"fragmentsSeen", ftyp("iso5", {"iso6"}) + plainMoov + box("moof", "") + box("mdat", ""), true, "",
                      "iso5", 1, true},
        ContainerCase{"largeSizeBoxes",
                      largeBox("ftyp", "M4A " + bigEndian(0, 4) + "M4A ") + largeBox("mdat", "12") + plainMoov, true,
                      "", "M4A ", 1, false},
        ContainerCase{"lastBoxOfSizeZeroRunsToTheEnd", ftyp("qt  ", {}) + plainMoov + boxToEnd("moof", "12345"), true,
                      "", "qt  ", 0, true},
        // The walk stops at the impossible box and keeps what came before.
        ContainerCase{"impossibleSizeStopsTheWalk", ftyp("isom", {}) + bigEndian(3, 4) + "free" + plainMoov, false,
                      noMetadata, "isom", 0, false},
        ContainerCase{"sizePastTheEndStopsTheWalk", ftyp("isom", {}) + plainMoov + bigEndian(999, 4) + "moof", true, "",
                      "isom", 0, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Mp4ReaderTest, SniffsTheFirstBoxType)
{
    EXPECT_TRUE(isMp4File(dir.write("a.mp4", ftyp("isom", {}))));
    // The size field of 0 is no obstacle, and styp is enough as the first type. The sniff is thus
    // wider than readMp4Info, which refuses a file that holds nothing but a styp box.
    EXPECT_TRUE(isMp4File(dir.write("b.m4s", bigEndian(0, 4) + "styp")));
    EXPECT_FALSE(isMp4File(dir.write("c.wav", "RIFF\x24\0\0\0WAVEfmt ")));
    EXPECT_FALSE(isMp4File(dir.write("d.mp4", "\0\0\0\x08"
                                              "fty")));
    EXPECT_FALSE(isMp4File(dir.path() / "missing.mp4"));
    EXPECT_FALSE(isMp4File(dir.path()));
}

TEST_F(Mp4ReaderTest, CannotOpenAMissingFileOrAFolder)
{
    for (const auto& path : {dir.path() / "missing.mp4", dir.path()})
    {
        const Mp4Info info = readMp4Info(path);
        EXPECT_FALSE(info.ok);
        EXPECT_EQ(info.error, "cannot open file");
    }
}

TEST_F(Mp4ReaderTest, RefusesAMetadataBoxAbove64MiBWithoutReadingIt)
{
    // The size field includes the 8-byte header, so 0x4000000 + 9 declares a payload of 64 MiB
    // plus one byte, the smallest that is refused. The file is then stretched to match, because a
    // box running past the end would stop the walk and give another error.
    const auto path = dir.write("big.mp4", ftyp("isom", {}) + bigEndian(0x4000000 + 9, 4) + "moov");
    // A sparse tail: the box fits in the file, but its payload is never read.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + 0x4000000 + 1);
    const Mp4Info info = readMp4Info(path);
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(info.error, "metadata box too large");

    // With + 8 the payload is exactly 64 MiB and still accepted. It is all zero bytes, so ok means
    // here that a moov with a payload was found, not that it held tracks.
    const auto exact = dir.write("limit.mp4", ftyp("isom", {}) + bigEndian(0x4000000 + 8, 4) + "moov");
    std::filesystem::resize_file(exact, std::filesystem::file_size(exact) + 0x4000000);
    const Mp4Info atLimit = readMp4Info(exact);
    EXPECT_TRUE(atLimit.ok) << atLimit.error;
}

TEST_F(Mp4ReaderTest, OnlyTheFirstMoovIsParsed)
{
    const Mp4Info info = read(ftyp("isom", {}) + plainMoov + moovWith({soundTrack(7, aac), soundTrack(8, aac)}));
    ASSERT_TRUE(info.ok);
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].trackId, 1);
}

TEST_F(Mp4ReaderTest, ASecondFtypKeepsTheFirstBrandsAndAddsItsOwn)
{
    // The second ftyp stands behind the moov, so the walk has to go on after the metadata is
    // found.
    const Mp4Info info = read(ftyp("M4A ", {"M4A ", "mp42"}) + plainMoov + ftyp("qt  ", {"isom"}));
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.majorBrand, "M4A ");
    EXPECT_EQ(info.compatibleBrands, (std::vector<std::string>{"M4A ", "mp42", "isom"}));
}

TEST_F(Mp4ReaderTest, ReadsASoundTrackWithBitRates)
{
    // The esds box in front of btrt makes the reader step over another child to find the bit
    // rates. btrt takes the maximum first, and both become whole kbit/s by cutting: 256999 bit/s
    // gives 256.
    TrackSpec spec = soundTrack(3, audioEntry("mp4a", 2, 44100u << 16, box("esds", "....") + btrt(320000, 256999)));
    spec.timescale = 44100;
    // 551250 units at 44100 per second are 12.5 s, longer than the 10 s that the movie header
    // below declares.
    spec.duration = 44100 * 12 + 22050;
    spec.language = "fra";
    const Mp4Info info = read(ftyp("M4A ", {"M4A ", "mp42", "isom"}) + moovWith({spec}, 600, 600 * 10));
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.compatibleBrands, (std::vector<std::string>{"M4A ", "mp42", "isom"}));
    // The movie duration is raised to the longest track.
    EXPECT_DOUBLE_EQ(info.durationSeconds, 12.5);
    ASSERT_EQ(info.tracks.size(), 1u);
    const Mp4Track& track = info.tracks[0];
    EXPECT_EQ(track.trackId, 3);
    EXPECT_EQ(track.fourcc, "mp4a");
    EXPECT_EQ(track.codecName, "AAC (MPEG-4 audio)");
    EXPECT_EQ(track.sampleRate, 44100.0);
    EXPECT_EQ(track.channelCount, 2);
    EXPECT_DOUBLE_EQ(track.durationSeconds, 12.5);
    EXPECT_EQ(track.language, "fra");
    EXPECT_EQ(track.maxBitrateKbps, 320);
    EXPECT_EQ(track.averageBitrateKbps, 256);
    EXPECT_FALSE(track.hasDec3);
}

TEST_F(Mp4ReaderTest, Eac3DataRateWinsOverTheBtrtAverage)
{
    // The dec3 box carries 768 kbit/s while btrt names 640 on average and 1024 at most. Only the
    // average is replaced; the maximum still comes from btrt.
    const std::string dec3 = dec3Payload(768, {{7, 1, 0, 0}}, true, 1, 16);
    const std::string entry = audioEntry("ec-3", 2, 48000u << 16, box("dec3", dec3) + btrt(1024000, 640000));
    const Mp4Info info = read(ftyp("isom", {}) + moovWith({soundTrack(1, entry)}));
    ASSERT_EQ(info.tracks.size(), 1u);
    const Mp4Track& track = info.tracks[0];
    EXPECT_EQ(track.codecName, "E-AC-3");
    EXPECT_TRUE(track.hasDec3);
    EXPECT_EQ(track.dec3Layout, "5.1");
    EXPECT_TRUE(track.hasJoc);
    EXPECT_EQ(track.jocComplexity, 16);
    EXPECT_EQ(track.averageBitrateKbps, 768);
    EXPECT_EQ(track.maxBitrateKbps, 1024);
}

TEST_F(Mp4ReaderTest, MovieAndTrackHeadersOfVersion1)
{
    std::string trakPayload = tkhd(77, 1);
    const std::string stbl = box("stbl", stsd({aac}));
    // The duration is 4800000000 units, above the 4294967295 that 32 bits can hold, so only the
    // 64-bit field of a version 1 header gives the right 100000 s. The ull suffix keeps the
    // product from overflowing an int.
    trakPayload += box("mdia", mdhd(48000, 48000ull * 100000, "deu", 1) + hdlr("soun") + box("minf", stbl));
    const Mp4Info info = read(box("moov", mvhd(1000, 5000, 1) + box("trak", trakPayload)));
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].trackId, 77);
    EXPECT_EQ(info.tracks[0].language, "deu");
    EXPECT_DOUBLE_EQ(info.tracks[0].durationSeconds, 100000.0);
    EXPECT_DOUBLE_EQ(info.durationSeconds, 100000.0);
}

TEST_F(Mp4ReaderTest, KeepsTheLanguageCodeAsWritten)
{
    TrackSpec undetermined = soundTrack(1, aac);
    undetermined.language = "und";
    TrackSpec unpacked = soundTrack(2, aac);
    // Each letter is packed as its distance from 0x60, and only 1 to 26 stand for a to z. The
    // first two therefore come back as question marks.
    unpacked.language = std::string("\x60\x7f\x7a", 3); // letter numbers 0, 31 and 26
    const Mp4Info info = read(moovWith({undetermined, unpacked}));
    ASSERT_EQ(info.tracks.size(), 2u);
    EXPECT_EQ(info.tracks[0].language, "und");
    EXPECT_EQ(info.tracks[1].language, "??z");
}

TEST_F(Mp4ReaderTest, CountsOtherTracksAndParsesOnlyTheFirst64)
{
    std::vector<TrackSpec> tracks{videoTrack(1)};
    TrackSpec noHandler = soundTrack(2, aac);
    noHandler.handler = "";
    std::string trakWithoutHandler = box("trak", tkhd(2) + box("mdia", mdhd(1000, 1000, "eng")));
    for (std::uint32_t id = 3; id <= 70; ++id)
        tracks.push_back(soundTrack(id, aac));
    // The trak without mdia still takes one of the 64 places. With the one lacking a handler and
    // the video track, that leaves 61 for sound tracks, ids 3 to 63.
    std::string payload = mvhd(1000, 0) + trakWithoutHandler + box("trak", tkhd(99)); // no mdia: not counted
    for (const auto& track : tracks)
        payload += trak(track);
    const Mp4Info info = read(ftyp("isom", {}) + box("moov", payload));
    ASSERT_TRUE(info.ok);
    // 66 traks in all; the first 64 are the two odd ones, the video track and 61 sound tracks.
    EXPECT_EQ(info.otherTrackCount, 2);
    ASSERT_EQ(info.tracks.size(), 61u);
    EXPECT_EQ(info.tracks.front().trackId, 3);
    EXPECT_EQ(info.tracks.back().trackId, 63);
}

TEST_F(Mp4ReaderTest, SoundTracksWithoutASampleEntryAreNeitherListedNorCounted)
{
    TrackSpec empty = soundTrack(1, "");
    std::string noStsd = box("trak", tkhd(2) + box("mdia", mdhd(1000, 1000, "eng") + hdlr("soun") + box("minf", "")));
    const Mp4Info info = read(box("moov", mvhd(1000, 0) + trak(empty) + noStsd + trak(soundTrack(3, aac))));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.otherTrackCount, 0);
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].trackId, 3);
}

struct SampleEntryCase
{
    const char* name;
    std::string entry;
    // In a version 0 stsd, an entry version of 1 or 2 selects a QuickTime layout with its fields
    // and children at other offsets.
    int stsdVersion;
    std::string codec;
    double rate;
    int channels;
    int maxKbps; // from a btrt child: shows where the children were looked for
};

void PrintTo(const SampleEntryCase& c, std::ostream* out)
{
    *out << c.name;
}

class Mp4SampleEntries : public Mp4ReaderTest, public ::testing::WithParamInterface<SampleEntryCase>
{
};

TEST_P(Mp4SampleEntries, TakeRateChannelsAndChildrenFromTheirLayout)
{
    const auto& c = GetParam();
    const std::string stbl = box("stbl", stsd({c.entry}, c.stsdVersion));
    const std::string trakBox =
        box("trak", tkhd(1) + box("mdia", mdhd(1000, 1000, "eng") + hdlr("soun") + box("minf", stbl)));
    const Mp4Info info = read(box("moov", mvhd(1000, 1000) + trakBox));
    ASSERT_EQ(info.tracks.size(), 1u);
    EXPECT_EQ(info.tracks[0].codecName, c.codec);
    EXPECT_EQ(info.tracks[0].sampleRate, c.rate);
    EXPECT_EQ(info.tracks[0].channelCount, c.channels);
    EXPECT_EQ(info.tracks[0].maxBitrateKbps, c.maxKbps);
}

// The rates show the cutting: 48000 with 0x8000 in the lower half is 48000.5 and gives 48000,
// 44099.9 gives 44099, and a negative rate gives 0. The entry of 27 bytes is one short of the 28
// that come before the children of a plain sound entry, so rate and channels stay 0 while the
// codec is still named from the type. The cut version 2 entry keeps at most 40 bytes after its box
// header and ends the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp4SampleEntries,
    ::testing::Values(
        SampleEntryCase{"isoEntry", audioEntry("fLaC", 6, 44100u << 16, btrt(2000000, 0)), 0, "FLAC", 44100, 6, 2000},
        SampleEntryCase{"fractionalRateKeepsItsIntegerPart", audioEntry("Opus", 2, (48000u << 16) | 0x8000, ""), 0,
                        "Opus", 48000, 2, 0},
        SampleEntryCase{"quickTimeVersion1", soundDescriptionV1("twos", 2, 44100, btrt(1411200, 0)), 0, "PCM", 44100, 2,
                        1411},
        SampleEntryCase{"quickTimeVersion2", soundDescriptionV2("lpcm", 6, 96000.0, btrt(13824000, 0)), 0, "PCM", 96000,
                        6, 13824},
        SampleEntryCase{"quickTimeVersion2FractionalRate", soundDescriptionV2("lpcm", 1, 44099.9, ""), 0, "PCM", 44099,
                        1, 0},
        SampleEntryCase{"quickTimeVersion2NonsenseRate", soundDescriptionV2("lpcm", 2, -1.0, ""), 0, "PCM", 0, 2, 0},
        // In a version 1 stsd the entry is an ISO one: its version moves nothing.
        SampleEntryCase{"isoVersion1Entry",
                        box("mp4a", std::string(6, '\0') + bigEndian(1, 2) + bigEndian(1, 2) + std::string(6, '\0') +
                                        bigEndian(2, 2) + bigEndian(16, 2) + bigEndian(0, 4) +
                                        bigEndian(48000u << 16, 4) + btrt(128000, 0)),
                        1, "AAC (MPEG-4 audio)", 48000, 2, 128},
        SampleEntryCase{"quickTimeVersion2Cut", box("lpcm", soundDescriptionV2("lpcm", 2, 48000.0, "").substr(8, 40)),
                        0, "PCM", 0, 0, 0},
        SampleEntryCase{"entryTooShortForRate", box("ac-4", std::string(27, '\0')), 0, "AC-4", 0, 0, 0},
        SampleEntryCase{"unknownType", audioEntry("in24", 2, 48000u << 16, ""), 0, "in24", 48000, 2, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Mp4CodecName, NamesTheKnownSampleEntries)
{
    // The match is case-sensitive, and a type without a name of its own is returned unchanged, as
    // "EC-3" and "opus" show.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ec-3", "E-AC-3"}, {"ac-3", "AC-3"}, {"ac-4", "AC-4"}, {"mp4a", "AAC (MPEG-4 audio)"},
        {"Opus", "Opus"},   {"fLaC", "FLAC"}, {"alac", "ALAC"}, {"lpcm", "PCM"},
        {"ipcm", "PCM"},    {"sowt", "PCM"},  {"twos", "PCM"},  {"EC-3", "EC-3"},
        {"opus", "opus"},   {"", ""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(mp4CodecName(type), name) << type;
}

TEST_F(Mp4ReaderTest, AnOverrunInsideTheMetadataStopsFurtherListing)
{
    // The moov's last child claims a 64-bit size that lies past the buffer: the overrun is sticky, so the
    // movie header is no longer read and no track is listed.
    const std::string payload = mvhd(1000, 3000) + trak(soundTrack(1, aac)) + bigEndian(1, 4) + "free" + "1234";
    const Mp4Info info = read(ftyp("isom", {}) + box("moov", payload));
    // Damage inside the moov leaves the result empty without being an error. ok only tells that
    // the box was found, so callers have to look at the tracks as well.
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.durationSeconds, 0.0);
    EXPECT_TRUE(info.tracks.empty());
}

TEST_F(Mp4ReaderTest, ATruncatedMoovIsParsedAsFarAsItGoes)
{
    const std::string payload = mvhd(1000, 3000) + trak(soundTrack(1, aac)) + trak(soundTrack(2, aac));
    // The file ends inside the second track; the moov header still claims the whole payload, so the top-level
    // walk rejects it... unless its size runs to the end of the file.
    const std::string cut = boxToEnd("moov", payload.substr(0, payload.size() - 20));
    const Mp4Info info = read(ftyp("isom", {}) + cut);
    ASSERT_TRUE(info.ok);
    // The movie header and the first track lie before the cut and survive. The second trak lost
    // its last 20 bytes, so its size points past the buffer and it is dropped.
    EXPECT_DOUBLE_EQ(info.durationSeconds, 3.0);
    ASSERT_EQ(info.tracks.size(), 1u);
}
} // namespace
} // namespace quillon

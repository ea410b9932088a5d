/*
 * Checks how readAdmData turns a wave file into a record of its axml text, chna entries with their
 * counts, and raw dbmd bytes. Many tests build a small file chunk by chunk with WaveFileBuilder,
 * write it to disk and read it back, which allows wrong sizes, repeated chunks and missing pad
 * bytes. Others run over the shared ADM files, with the expected sizes and counts held in
 * admFixtures. The last two tests use large sparse files, where metadata must be found before or
 * after the audio. A file without axml gives no record at all.
 */
#include "model/adm_data.h"

#include "model/bw64_reader.h"
#include "support/bw64_writer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

using namespace quillon;
using namespace quillon::testing;

namespace
{
// Two channels of three bytes make a frame of 6 bytes, so the 12 data bytes in admFile are two
// frames.
const std::string pcm24Stereo = fmtPayload(formatFor(SampleCoding::pcm24, 2));

// Track indices count from 1, so twoTracks[1] is track 2. The entries differ in UID and track
// format, which lets a test tell which one it got.
const std::vector<ChnaSpec> twoTracks = {{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                         {2, "ATU_00000002", "AT_00010002_01", "AP_00010002"}};

// The temporary from writeTemporaryWave lives until the full expression ends, so it still exists
// while readAdmData runs. Storing the path first and reading in a second statement would end that
// lifetime too early.
std::optional<AdmData> readBuilt(const WaveFileBuilder& builder)
{
    return readAdmData(writeTemporaryWave(builder).utf8());
}

// A complete file of two silent frames, without dbmd. Tests add chunks to the returned builder,
// and these land behind the data chunk and behind the chna and axml already there.
WaveFileBuilder admFile()
{
    WaveFileBuilder builder(WaveForm::bw64);
    builder.chunk("fmt ", pcm24Stereo)
        .chunk("chna", chnaPayload(twoTracks))
        .chunk("axml", "<ebuCoreMain/>")
        .chunk("data", std::string(12, '\0'));
    return builder;
}

// Keeps NUL bytes, since the range and not a terminator sets the length.
std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

TEST(TrimFixedId, CutsAtNulAndDropsTrailingBlanks)
{
    struct Case
    {
        const char* name;
        std::string field;
        std::string expected;
    };
    // Literals with a NUL inside need their length, or the string would end at that NUL: "AT_1
    // \t\0xyz" is 10 characters. That case also fixes the order of the steps: the cut at the NUL
    // comes first, then the blanks before it go. The other way round, they would stay.
    const std::vector<Case> cases = {
        {"full width without NUL", "ATU_00000001", "ATU_00000001"},
        {"eight characters and NULs", std::string("AP_00010\0\0\0", 11), "AP_00010"},
        {"trailing spaces and tabs", "ATU_0001 \t  ", "ATU_0001"},
        {"blanks before the NUL", std::string("AT_1 \t\0xyz", 10), "AT_1"},
        {"leading space kept", " ATU_1", " ATU_1"},
        {"starts with NUL", std::string("\0ATU_00000001", 13), ""},
        {"only blanks", "   ", ""},
        {"empty", "", ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(trimFixedId(testCase.field), testCase.expected) << testCase.name;
}

TEST(ReadAdmData, ReadsAxmlChnaAndDbmd)
{
    const auto dbmd = dbmdPayload({{9, std::string(153, '\x03')}});
    const auto data = readBuilt(admFile().chunk("dbmd", dbmd));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->axml, "<ebuCoreMain/>");
    ASSERT_EQ(data->chna.size(), 2u);
    EXPECT_EQ(data->chna[1].trackIndex, 2);
    EXPECT_EQ(data->chna[1].audioTrackUid, "ATU_00000002");
    EXPECT_EQ(data->chna[1].trackFormatRef, "AT_00010002_01");
    EXPECT_EQ(data->chna[1].packFormatRef, "AP_00010002");
    EXPECT_EQ(data->chnaTrackCount, 2);
    EXPECT_EQ(data->chnaUidCount, 2);
    // The payload passes through unparsed: it must come back byte for byte, framing included.
    EXPECT_EQ(bytesOf(data->dbmd), dbmd);
    // 162 bytes, nine more than the content, so dbmdPayload has put its framing around the 153
    // bytes.
    EXPECT_EQ(dbmd.size(), 4u + 1 + 2 + 153 + 1 + 1);
}

TEST(ReadAdmData, TakesAUtf8Path)
{
    // A \x escape takes in all the hex digits that follow it, so the character behind it must not
    // be one; here that is a t, a space, a dot or the next backslash.
    TemporaryFile file("-\xc3\xa9t\xc3\xa9 \xe9\x9f\xb3.wav"); // "-été 音.wav"
    admFile().chunk("dbmd", "x").writeTo(file.path());
    const auto data = readAdmData(file.utf8());
    ASSERT_TRUE(data);
    EXPECT_EQ(bytesOf(data->dbmd), "x");
}

TEST(ReadAdmData, NoAxmlOrNoReadableFileGivesNothing)
{
    // Well-formed chna and dbmd chunks do not help: without axml there is no record.
    EXPECT_FALSE(readBuilt(WaveFileBuilder()
                               .chunk("fmt ", pcm24Stereo)
                               .chunk("chna", chnaPayload(twoTracks))
                               .chunk("dbmd", "abcd")
                               .chunk("data", "")));
    EXPECT_FALSE(readAdmData("/nonexistent/file.wav"));
    // Only the form type differs from the file that reads well in the other tests, so the refusal
    // rests on that alone.
    EXPECT_FALSE(readBuilt(admFile().formType("AIFF")));
    // A malformed chunk anywhere empties the whole record, as the file cannot be trusted.
    EXPECT_FALSE(readBuilt(admFile().chunk("LIST", "", ChunkOptions::declaring(1u << 30))));
}

TEST(ReadAdmData, FirstAxmlAndFirstChnaWin)
{
    // The first chna holds only track 2 and the second holds both tracks, so the entry count and
    // the UID show which one was taken.
    const auto data = readBuilt(WaveFileBuilder()
                                    .chunk("fmt ", pcm24Stereo)
                                    .chunk("chna", chnaPayload({twoTracks[1]}))
                                    .chunk("axml", "<first/>")
                                    .chunk("data", "")
                                    .chunk("axml", "<second/>")
                                    .chunk("chna", chnaPayload(twoTracks)));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->axml, "<first/>");
    ASSERT_EQ(data->chna.size(), 1u);
    EXPECT_EQ(data->chna[0].audioTrackUid, "ATU_00000002");
}

TEST(ReadAdmData, WithoutChnaTheListIsEmpty)
{
    const auto data = readBuilt(WaveFileBuilder().chunk("fmt ", pcm24Stereo).chunk("axml", "<a/>").chunk("data", ""));
    // Unlike a missing axml, a missing chna still gives a record.
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->chna.empty());
    EXPECT_EQ(data->chnaTrackCount, 0);
    EXPECT_EQ(data->chnaUidCount, 0);
}

TEST(ReadAdmData, CountsDistinctTracksAndEveryUid)
{
    // The chunk declares 7 tracks, yet the record must say 2: the count is taken from the distinct
    // indices among 1, 1 and 2. The UID count is the number of entries, 3.
    const auto shared = readBuilt(WaveFileBuilder()
                                      .chunk("fmt ", pcm24Stereo)
                                      .chunk("axml", "<a/>")
                                      .chunk("chna", chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                                                  {1, "ATU_00000002", "AT_00010002_01", "AP_00010002"},
                                                                  {2, "ATU_00000003", "AT_00010001_01", "AP_00010002"}},
                                                                 7, 3))
                                      .chunk("data", ""));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->chnaTrackCount, 2);
    EXPECT_EQ(shared->chnaUidCount, 3);
}

TEST(ReadAdmData, ChnaCountOverrunningTheChunkKeepsTheEntriesThatFit)
{
    // Here the overstated chna comes second and must not disturb the first. In the file below it
    // is the only one: it declares 500 UIDs, holds two, and those two are kept.
    const auto data = readBuilt(admFile().chunk("chna", chnaPayload(twoTracks, 2, 500)));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->chna.size(), 2u);
    const auto first = readBuilt(WaveFileBuilder()
                                     .chunk("fmt ", pcm24Stereo)
                                     .chunk("chna", chnaPayload(twoTracks, 2, 500))
                                     .chunk("axml", "<a/>")
                                     .chunk("data", ""));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chnaUidCount, 2);
    EXPECT_EQ(first->chna[1].audioTrackUid, "ATU_00000002");
}

TEST(ReadAdmData, FirstDbmdOfUsableSize)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, ChunkOptions>> dbmdChunks;
        std::string expected;
    };
    const std::string twoHundred(200, 'd');
    const std::string oneMiB(1048576, 'm');
    // The size limit is shown from both sides: 1048576 bytes are read, while twice that is passed
    // over and leaves dbmd empty but the record intact. An empty chunk does not end the search for
    // a usable one.
    const std::vector<Case> cases = {
        {"empty chunk skipped for the next", {{"", {}}, {twoHundred, {}}}, twoHundred},
        {"2 MiB chunk is too large", {{std::string(2 * 1048576, 'x'), {}}}, ""},
        {"exactly 1 MiB is read", {{oneMiB, {}}, {"later", {}}}, oneMiB},
        {"odd size", {{"abc", {}}}, "abc"},
        {"odd size without its pad byte", {{"abc", ChunkOptions::withoutPadByte()}}, "abc"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        auto builder = admFile();
        for (const auto& [payload, options] : testCase.dbmdChunks)
            builder.chunk("dbmd", payload, options);
        // A chunk after the dbmd makes the pad byte matter: with "abc" unpadded, this header
        // starts at an odd offset, and the file must still be read as well formed.
        builder.chunk("JUNK", "after");
        const auto data = readBuilt(builder);
        ASSERT_TRUE(data);
        EXPECT_EQ(bytesOf(data->dbmd), testCase.expected);
        EXPECT_EQ(data->axml, "<ebuCoreMain/>");
    }
}

// Every ADM file of the shared folders: the axml and chna that readAdmData gives.
struct AdmFixture
{
    // Relative to the adm-wav folder, with forward slashes; the folder test compares these strings
    // with the paths it finds.
    const char* file;
    std::size_t axmlBytes; // 0: the file has no axml chunk
    // Distinct track indices. The number of UIDs can be higher, as in ear/test_bwf.wav with 4
    // tracks and 5 UIDs.
    std::uint16_t tracks;
    std::uint16_t uids;
    const char* sidecar; // the same axml as a separate file, or null
};

// A wave file added to the folder needs a row here, or EveryFileHasARowInTheTable fails. The axml
// sizes are exact, so a pad byte counted in by mistake would show in the rows with an odd length.
const AdmFixture admFixtures[] = {
    {"bmx/adm_1.wav", 1758, 4, 4, "bmx/axml_1.xml.bin"},
    {"ear/test_bwf.wav", 9590, 4, 5, nullptr},
    {"eps/aos_sharing_atu-some_without_parent.wav", 3769, 1, 1, nullptr},
    {"eps/channels_mono_adm.wav", 1168, 1, 1, nullptr},   // chna and axml after data
    {"eps/channels_stereo_adm.wav", 1318, 2, 2, nullptr}, // chna and axml after data
    {"eps/chna-zero-tracks.wav", 0, 0, 0, nullptr},       // a chna of 0 tracks and no axml
    {"eps/hoa_4ch_1stOrderAmbix_commondef.wav", 1786, 4, 4, nullptr},
    {"eps/hoa_4ch_bwf_1stOrderAmbix.wav", 5709, 4, 4, nullptr},
    {"eps/jp_1_no_jump_position.wav", 3070, 1, 1, "eps/jp_1_no_jump_position.xml"},
    {"eps/jp_2_jump_position_no_interpolate.wav", 3070, 1, 1, "eps/jp_2_jump_position_no_interpolate.xml"},
    {"eps/jp_3_jump_position_interpolate.wav", 3146, 1, 1, "eps/jp_3_jump_position_interpolate.xml"},
    {"eps/jp_4_zero_length.wav", 4129, 1, 1, "eps/jp_4_zero_length.xml"},
    {"eps/nesting1-1ao_with_1pf_reffing_1pf.wav", 3706, 2, 2, nullptr},
    {"eps/nesting1b-same_for_directspeakers.wav", 3734, 2, 2, nullptr},
    {"eps/nesting2-1ao_with_2pf_each_with_1cf.wav", 3538, 2, 2, nullptr},
    {"eps/nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav", 3893, 2, 2, nullptr},
    {"eps/nesting4-1ao_reffing_1ao_both_with_1pf_with_1cf.wav", 3733, 2, 2, nullptr},
    {"eps/nesting5-1ao_with_1pf_with_2cf.wav", 3312, 2, 2, nullptr},
    {"eps/nesting6-2ao_both_reffing_1ao_with_1pf_with_1cf.wav", 2515, 1, 1, nullptr}, // odd axml, padded
    {"eps/nesting6b-2ao_parents_1ao_child_shared_and_1ao_child_with_one_parent.wav", 4196, 2, 2, nullptr},
    {"eps/nesting7-2ao_with_1pf_each_reffing_same_1cf.wav", 3302, 2, 2, nullptr},
    {"eps/nesting8-2ao_reffing_same_1pf_with_1cf.wav", 3067, 2, 2, nullptr},
    {"eps/one_ao-multiple_uid.wav", 7795, 3, 3, nullptr},
    {"eps/panned_noise_adm.wav", 11516, 1, 1, "eps/panned_noise_adm.xml"},
    {"eps/three_ao-one_atu.wav", 3769, 1, 1, nullptr},
    {"eps/two_object_pack_adm.wav", 3229, 2, 2, nullptr}, // form size smaller than the file
    {"eps/two_prog.wav", 1177, 1, 1, nullptr},
    {"eps/two_prog_st.wav", 1421, 2, 2, nullptr},
    {"eps/unsorted_and_missing_tracks_tests/ds-all-tfs-not-in-pf.wav", 1051, 1, 1, nullptr}, // odd data, padded
};

void PrintTo(const AdmFixture& fixture, std::ostream* out)
{
    *out << fixture.file;
}

class AdmFixtureFile : public ::testing::TestWithParam<AdmFixture>
{
};

TEST_P(AdmFixtureFile, GivesItsAxmlAndChna)
{
    const auto& fixture = GetParam();
    const auto path = fixturePath(std::string("adm-wav/") + fixture.file);
    QUILLON_REQUIRE_FIXTURE(path);
    const auto data = readAdmData(path.string());
    if (fixture.axmlBytes == 0)
    {
        EXPECT_FALSE(data);
        // The reader itself still gives the chna it found.
        const bw64::Bw64Reader reader(path.string());
        ASSERT_NE(reader.chnaChunk(), nullptr);
        EXPECT_EQ(reader.chnaChunk()->numTracks(), fixture.tracks);
        EXPECT_EQ(reader.chnaChunk()->numUids(), fixture.uids);
        EXPECT_EQ(reader.axmlChunk(), nullptr);
        // The checks below need a record, and a file without axml has none.
        return;
    }
    ASSERT_TRUE(data);
    EXPECT_EQ(data->axml.size(), fixture.axmlBytes);
    // The closing tag shows that the text was read through to its end and not cut short.
    EXPECT_NE(data->axml.find("</ebuCoreMain>"), std::string::npos);
    if (fixture.sidecar)
    {
        EXPECT_EQ(data->axml, readWholeFile(fixturePath(std::string("adm-wav/") + fixture.sidecar)));
    }
    EXPECT_EQ(data->chnaTrackCount, fixture.tracks);
    EXPECT_EQ(data->chnaUidCount, fixture.uids);
    ASSERT_EQ(data->chna.size(), fixture.uids);
    for (const auto& entry : data->chna)
    {
        EXPECT_GE(entry.trackIndex, 1);
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(entry.audioTrackUid.rfind("ATU_", 0), 0u) << entry.audioTrackUid;
        // Full-width IDs are expected: "ATU_00000001" has 12 characters, "AT_00010001_01" has 14
        // and "AP_00010002" has 11. A shorter one would mean that trimming took too much, a longer
        // one that padding stayed.
        EXPECT_EQ(entry.audioTrackUid.size(), 12u);
        EXPECT_EQ(entry.trackFormatRef.size(), 14u) << entry.trackFormatRef;
        EXPECT_EQ(entry.packFormatRef.size(), 11u) << entry.packFormatRef;
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so a path with
// slashes and dots cannot serve as it stands.
INSTANTIATE_TEST_SUITE_P(SharedFixtures, AdmFixtureFile, ::testing::ValuesIn(admFixtures),
                         [](const auto& testInfo) { return fixtureTestName(testInfo.param.file); });

TEST(AdmFixtureFolder, EveryFileHasARowInTheTable)
{
    QUILLON_REQUIRE_FIXTURE(fixturePath("adm-wav"));
    std::set<std::string> listed;
    for (const auto& fixture : admFixtures)
        listed.insert(fixture.file);
    const auto root = fixturePath("adm-wav");
    // generic_string gives forward slashes on any platform, as the table has them. The check goes
    // from files to rows only; the rows themselves are visited by the parameterised test above.
    for (const auto& path : fixtureFiles("adm-wav", ".wav"))
        EXPECT_TRUE(listed.count(std::filesystem::relative(path, root).generic_string())) << path;
}

TEST(AdmFixtureFolder, ChnaEntriesMatchThePublishedList)
{
    // bmx publishes the chna of adm_1.wav as text: "track_index: 1", "uid: ATU_...", "track_ref: ...", ...
    const auto listPath = fixturePath("adm-wav/bmx/chna_1.txt");
    QUILLON_REQUIRE_FIXTURE(listPath);
    std::vector<ChnaEntry> expected;
    std::istringstream lines(readWholeFile(listPath));
    for (std::string line; std::getline(lines, line);)
    {
        // "track_index: 1" has its colon at position 11, so the key is the first 11 characters and
        // the value starts at 13. Lines without the separator are passed over.
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        const auto key = line.substr(0, colon);
        const auto value = line.substr(colon + 2);
        // track_index opens a new entry and the other keys fill the last one, so it has to come
        // first in each group; calling back() on an empty list is undefined.
        if (key == "track_index")
            expected.push_back({static_cast<std::uint16_t>(std::stoi(value)), "", "", ""});
        else if (key == "uid")
            expected.back().audioTrackUid = value;
        else if (key == "track_ref")
            expected.back().trackFormatRef = value;
        else if (key == "pack_ref")
            expected.back().packFormatRef = value;
    }
    const auto data = readAdmData(fixturePath("adm-wav/bmx/adm_1.wav").string());
    ASSERT_TRUE(data);
    // Fatal, since the loop below indexes both lists by the size of expected.
    ASSERT_EQ(data->chna.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(data->chna[i].trackIndex, expected[i].trackIndex);
        EXPECT_EQ(data->chna[i].audioTrackUid, expected[i].audioTrackUid);
        EXPECT_EQ(data->chna[i].trackFormatRef, expected[i].trackFormatRef);
        EXPECT_EQ(data->chna[i].packFormatRef, expected[i].packFormatRef);
    }
}

namespace
{
// Bytes this process has read from files so far (Linux); -1 where the system does not say.
long long bytesReadByProcess()
{
    // Where this file does not exist, the stream fails at once, the loop is not entered and the
    // result is -1. Otherwise it reads pairs of a key, colon included, and a number until it meets
    // rchar, which counts the bytes returned by read calls whether they came from disk or from the
    // cache.
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;)
    {
        long long value = 0;
        io >> value;
        if (key == "rchar:")
            return value;
    }
    return -1;
}
} // namespace

// An odd axml without its pad byte before a one-track chna and 18 MB of audio: the metadata stays readable.
TEST(ReadAdmData, OddAxmlWithoutItsPadByteInALargeFile)
{
    // The closing x makes the length odd, 15 bytes, so without a pad byte the chna header starts
    // at an odd offset.
    const std::string xml = "<ebuCoreMain/>x";
    const auto builder = WaveFileBuilder(WaveForm::bw64)
                             .chunk("fmt ", pcm24Stereo)
                             .chunk("axml", xml, ChunkOptions::withoutPadByte())
                             .chunk("chna", chnaPayload({twoTracks[0]}))
                             .sparseChunk("data", 18000000);
    TemporaryFile file;
    builder.writeTo(file.path());
    const auto data = readAdmData(file.utf8());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->axml, xml);
    EXPECT_EQ(data->chnaUidCount, 1);
}

TEST(ReadAdmData, Rf64BeyondFourGigabytesReadsItsMetadataWithoutTheAudio)
{
    // 5 GiB of audio as a sparse hole, the metadata after it at 64-bit positions.
    constexpr std::uint64_t audioBytes = 5ull << 30;
    const std::string xml = "<ebuCoreMain><after the audio/></ebuCoreMain>";
    const auto builder = WaveFileBuilder(WaveForm::rf64)
                             .chunk("fmt ", pcm24Stereo)
                             .sparseChunk("data", audioBytes, ChunkOptions::largeSize())
                             .chunk("chna", chnaPayload(twoTracks))
                             .chunk("axml", xml)
                             .chunk("dbmd", "delivery");
    TemporaryFile file;
    try
    {
        builder.writeTo(file.path());
    }
    catch (const std::exception& error)
    {
        // Without support for holes, the file would need 5 GiB of real space, so a failed write
        // skips the test instead of failing it.
        GTEST_SKIP() << "cannot make a sparse file here: " << error.what();
    }
    ASSERT_EQ(std::filesystem::file_size(file.path()), builder.size());
    // Makes sure the file really passes what 32-bit positions can reach; below that, the test
    // would prove nothing about large files.
    ASSERT_GT(builder.size(), 4ull << 30);

    // The counter covers the whole process, so the two readings sit directly around the call. The
    // second one also includes the few bytes read from the counter file itself, which the 1 MiB
    // allowance absorbs.
    const auto before = bytesReadByProcess();
    const auto data = readAdmData(file.utf8());
    const auto after = bytesReadByProcess();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->axml, xml);
    EXPECT_EQ(data->chnaUidCount, 2);
    EXPECT_EQ(bytesOf(data->dbmd), "delivery");
    // -1 means there is no counter, and then only the contents are checked.
    if (before >= 0)
    {
        EXPECT_LT(after - before, 1 << 20) << "the audio was read";
    }

    bw64::Bw64Reader reader(file.utf8());
    // 5368709120 bytes divide into 894784853 whole frames of 6 bytes; the integer division drops
    // the 2 bytes left over.
    EXPECT_EQ(reader.numberOfFrames(), audioBytes / 6);
    // The last header belongs to the dbmd chunk, which lies behind the audio, so its position does
    // not fit in 32 bits.
    EXPECT_GT(reader.chunkHeaders().back().position, 4ull << 30);
    // The last frames sit past 4 GiB as well.
    reader.seek(reader.numberOfFrames() - 2);
    // Room for 4 frames of 2 channels, preset to 1 so that a 0 afterwards proves the sample was
    // written. Reading starts two frames before the end, so a request for 4 must return 2.
    std::vector<float> samples(8, 1.0f);
    EXPECT_EQ(reader.read(samples.data(), 4), 2u);
    EXPECT_EQ(samples[0], 0.0f);
}

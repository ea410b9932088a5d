/*
 * Checks how bw64::Bw64Reader walks the chunks of RIFF, RF64 and BW64 files: which files it opens,
 * which it refuses and with what text, and what it reports about the chunks it finds. Most tests
 * build a file chunk by chunk, with sizes, pad bytes and ds64 entries that can be made to disagree
 * with the content, write it to a temporary path and open a reader on it. Refusals come as
 * exceptions, which openError turns into text to compare. The last part runs a table of fixture
 * files through similar checks and makes sure that the table covers the folder.
 */
#include "model/bw64_reader.h"

#include "support/bw64_writer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace quillon::testing;

namespace
{
// A 16-byte fmt payload. The position and size checks below rely on that length and on 2-byte
// frames.
std::string pcm16Mono()
{
    return fmtPayload(formatFor(SampleCoding::pcm16));
}

// Lowest byte first, independent of the host. bytes may be at most 8, since a shift by 64 or more
// is undefined for a 64-bit value.
std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The error text of opening a file, or "" when it opens.
std::string openError(const std::string& path)
{
    try
    {
        bw64::Bw64Reader reader(path);
        // The reader is destroyed again at once; only whether its constructor throws matters here.
        return "";
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
}

std::string openError(const WaveFileBuilder& builder)
{
    // The temporary file object lives until the end of this full expression, so it outlasts the
    // attempt to open its path.
    return openError(writeTemporaryWave(builder).utf8());
}

// Ids in the order the reader lists them, as text, so that a failed comparison shows readable
// names.
std::vector<std::string> headerIds(const bw64::Bw64Reader& reader)
{
    std::vector<std::string> ids;
    for (const auto& header : reader.chunkHeaders())
        ids.push_back(bw64::idString(header.id));
    return ids;
}

struct RefusedCase
{
    const char* name;
    WaveFileBuilder file;
    // The complete text, not a part of it. openError returns a std::string, so the comparison is
    // by content and not by pointer.
    const char* error;
};

// Three 8-byte fields, the third left at zero, then a 4-byte entry count: 28 bytes before the
// table. tableLength is written as given and not derived from table, so a test can claim more
// entries than it supplies.
std::string ds64Payload(std::uint64_t riffSize, std::uint64_t dataSize, std::uint32_t tableLength,
                        const std::string& table)
{
    return littleEndian(riffSize, 8) + littleEndian(dataSize, 8) + littleEndian(0, 8) + littleEndian(tableLength, 4) +
           table;
}

std::vector<RefusedCase> refusedCases()
{
    // The basic fmt fields take 16 bytes, so index 16 is the low byte of the extension size.
    auto extensibleTooShort = fmtPayload(formatFor(SampleCoding::pcm16, 1, 48000, true));
    extensibleTooShort[16] = 10; // extension size below the 22 bytes EXTENSIBLE needs
    // Each file has one defect, and the rest is kept plain so that the expected text can come only
    // from that defect. withoutDs64() keeps the builder from adding its own ds64 where a hand-made
    // or absent one is the point. A size of 0xFFFFFFFF in a BW64 file means "look in the ds64
    // table", and the table here is empty; 0xFFFFFFF0 is an ordinary, far too large size. One ds64
    // claims 1000000 entries but carries a single 12-byte one. Bytes 1 and 2 of the unprintable id
    // appear as question marks in the text.
    return {
        {"NotRiff", WaveFileBuilder().formId("RIFX").chunk("fmt ", pcm16Mono()).chunk("data", ""),
         "not a riff, rf64 or bw64 file"},
        {"NotWave", WaveFileBuilder().formType("AVI ").chunk("fmt ", pcm16Mono()).chunk("data", ""), "not a wave file"},
        {"Rf64WithoutDs64", WaveFileBuilder(WaveForm::rf64).withoutDs64().chunk("fmt ", pcm16Mono()).chunk("data", ""),
         "missing ds64 chunk"},
        {"Bw64WithoutDs64", WaveFileBuilder(WaveForm::bw64).withoutDs64().chunk("fmt ", pcm16Mono()).chunk("data", ""),
         "missing ds64 chunk"},
        {"Ds64TooShort",
         WaveFileBuilder(WaveForm::bw64).withoutDs64().chunk("ds64", std::string(20, '\0')).chunk("fmt ", pcm16Mono()),
         "ds64 chunk too short"},
        {"Ds64TableOverrunsChunk",
         WaveFileBuilder(WaveForm::bw64)
             .withoutDs64()
             .chunk("ds64", ds64Payload(100, 0, 1000000, "axml" + littleEndian(10, 8)))
             .chunk("fmt ", pcm16Mono())
             .chunk("data", ""),
         "ds64 table overruns its chunk"},
        {"SizeMissingFromDs64Table",
         WaveFileBuilder(WaveForm::bw64)
             .withoutDs64()
             .chunk("ds64", ds64Payload(100, 0, 0, ""))
             .chunk("fmt ", pcm16Mono())
             .chunk("axml", "<a/>", ChunkOptions::declaring(0xFFFFFFFF))
             .chunk("data", ""),
         "'axml' chunk size missing from ds64 table"},
        {"NoFormat", WaveFileBuilder().chunk("data", "abcd"), "no fmt chunk"},
        {"NoData", WaveFileBuilder().chunk("fmt ", pcm16Mono()), "no data chunk"},
        {"FormatTooShort", WaveFileBuilder().chunk("fmt ", pcm16Mono().substr(0, 14)).chunk("data", ""),
         "invalid fmt chunk size"},
        {"FormatOfSeventeenBytes", WaveFileBuilder().chunk("fmt ", pcm16Mono() + "x").chunk("data", ""),
         "invalid fmt chunk size"},
        {"ExtensibleWithShortExtension", WaveFileBuilder().chunk("fmt ", extensibleTooShort).chunk("data", ""),
         "invalid extensible fmt chunk"},
        {"AxmlPastEndOfFile",
         WaveFileBuilder()
             .chunk("fmt ", pcm16Mono())
             .chunk("data", "")
             .chunk("axml", "<a/>", ChunkOptions::declaring(5000)),
         "'axml' chunk runs past the end of the file"},
        {"HugeChnaSize",
         WaveFileBuilder()
             .chunk("fmt ", pcm16Mono())
             .chunk("chna", "", ChunkOptions::declaring(0xFFFFFFF0))
             .chunk("data", ""),
         "'chna' chunk runs past the end of the file"},
        {"UnprintableIdShownSafely",
         WaveFileBuilder()
             .chunk("fmt ", pcm16Mono())
             .chunk(std::string("\x01\x02zz", 4), "", ChunkOptions::declaring(99)),
         "'??zz' chunk runs past the end of the file"},
    };
}
} // namespace

TEST(Bw64ReaderRefuses, MalformedFilesWithAShortText)
{
    for (const auto& testCase : refusedCases())
    {
        // Names the row in a failure message, since the loop carries on after a mismatch.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(openError(testCase.file), testCase.error);
    }
}

TEST(Bw64ReaderRefuses, MissingAndTinyFiles)
{
    EXPECT_EQ(openError("/nonexistent/folder/file.wav"), "cannot open file");
    // A directory exists but cannot be read as a file; it must give the same text as a missing
    // path.
    EXPECT_EQ(openError(std::filesystem::temp_directory_path().string()), "cannot open file");
    // Shorter than the 12 bytes of form id, form size and form type that come before the first
    // chunk.
    EXPECT_EQ(openError(TemporaryFile::withBytes("RIFF\x04\0\0\0WAV").utf8()), "file too short");
    EXPECT_EQ(openError(TemporaryFile::withBytes("").utf8()), "file too short");
}

TEST(Bw64ReaderRefuses, MoreChunksThanAnyRealFileHolds)
{
    WaveFileBuilder builder;
    builder.chunk("fmt ", pcm16Mono()).chunk("data", "");
    // Empty chunks are only a header of 8 bytes each, so about 800 kB is enough to pass the limit.
    // The test shows that the limit lies below 100002 chunks, not where exactly.
    for (int i = 0; i < 100000; ++i)
        builder.chunk("JUNK", "");
    EXPECT_EQ(openError(builder), "too many chunks");
}

TEST(Bw64Reader, ListsEveryChunkHeaderInFileOrderWithPositions)
{
    const auto file = writeTemporaryWave(WaveFileBuilder()
                                             .chunk("fmt ", pcm16Mono())
                                             .chunk("axml", "<first/>")
                                             .chunk("JUNK", std::string(6, 'j'))
                                             .chunk("axml", "<second/>")
                                             .chunk("data", std::string(4, '\0')));
    const bw64::Bw64Reader reader(file.utf8());
    EXPECT_EQ(headerIds(reader), (std::vector<std::string>{"fmt ", "axml", "JUNK", "axml", "data"}));
    const auto& headers = reader.chunkHeaders();
    // position is where the chunk's 8-byte header starts, not its payload. The fmt chunk follows
    // the 12-byte form header.
    EXPECT_EQ(headers[0].position, 12u);
    EXPECT_EQ(headers[1].position, 12u + 8 + 16);
    // size is the payload alone, without header or pad byte. The positions come out as 12, 36, 52,
    // 66 and 84.
    EXPECT_EQ(headers[1].size, 8u);
    EXPECT_EQ(headers[2].position, headers[1].position + 8 + 8);
    EXPECT_EQ(headers[3].size, 9u);
    EXPECT_EQ(headers[4].position, headers[3].position + 8 + 9 + 1); // after the pad byte
    // With two axml chunks in the file, axmlChunk() gives the first one.
    EXPECT_EQ(reader.axmlChunk()->data(), "<first/>");
    // Parsed chunks: unknown ids are only listed as headers.
    std::vector<std::string> parsed;
    for (const auto& chunk : reader.chunks())
        parsed.push_back(bw64::idString(chunk->id()));
    // JUNK is missing here although it has a header above, and both axml chunks are kept.
    EXPECT_EQ(parsed, (std::vector<std::string>{"fmt ", "axml", "axml", "data"}));
}

TEST(Bw64Reader, OddChunksWithAndWithoutTheirPadByte)
{
    struct Case
    {
        const char* name;
        bool padByte;
    };
    // The axml payload has 7 bytes and the bext payload 3, so the walk meets an odd chunk twice in
    // a row. Both variants must give the same chunks, with no pad byte counted into the payload.
    for (const auto& testCase : {Case{"padded", true}, Case{"pad byte forgotten", false}})
    {
        SCOPED_TRACE(testCase.name);
        const auto file = writeTemporaryWave(
            WaveFileBuilder()
                .chunk("fmt ", pcm16Mono())
                .chunk("axml", "<odd/>x", testCase.padByte ? ChunkOptions{} : ChunkOptions::withoutPadByte())
                .chunk("bext", "abc", testCase.padByte ? ChunkOptions{} : ChunkOptions::withoutPadByte())
                .chunk("chna", chnaPayload({{1, "ATU_00000001", "", ""}}))
                .chunk("data", encodeFrames({0.5f}, SampleCoding::pcm16)));
        const bw64::Bw64Reader reader(file.utf8());
        EXPECT_EQ(headerIds(reader), (std::vector<std::string>{"fmt ", "axml", "bext", "chna", "data"}));
        // Seven characters: neither the pad byte nor the start of the next header may end up in
        // the text.
        EXPECT_EQ(reader.axmlChunk()->data(), "<odd/>x");
        ASSERT_NE(reader.chnaChunk(), nullptr);
        EXPECT_EQ(reader.chnaChunk()->numUids(), 1);
        EXPECT_EQ(reader.numberOfFrames(), 1u);
    }
}

// Without the pad byte after an odd chunk, the bytes one past the real next header often look like a header
// too: "hna," with a size of 16 MiB after a one-track chna, "ata@" after a data size whose low byte is
// printable. In a large file such a size fits, so only where the walk goes from there tells the two apart.
TEST(Bw64Reader, FindsTheNextChunkAfterAForgottenPadByteInFilesOfAnySize)
{
    // dataBytes sets both the frame count and how plausible a wrong header looks. The chna size is
    // 4 + 40 = 44, the code of ',', and the first count byte, 1, lands in the top byte of the
    // shifted size: 1 << 24 = 16777216. That fits into 18 MB but not into 3 kB. Where data comes
    // next, 2880 and 18000192 both have the low byte 0x40, which is '@'.
    struct Case
    {
        const char* name;
        WaveForm form;
        bool chnaBetween;
        std::uint64_t dataBytes;
    };
    const std::string xml = "<ebuCoreMain><odd/></ebuCoreMain>";
    // A forgotten pad byte only exists after an odd chunk; with an even text the cases below would
    // test nothing.
    ASSERT_EQ(xml.size() % 2, 1u);
    for (const auto& c : {Case{"riff, chna between, 3 kB", WaveForm::riff, true, 3000},
                          Case{"riff, chna between, 18 MB", WaveForm::riff, true, 18000000},
                          Case{"bw64, chna between, 18 MB", WaveForm::bw64, true, 18000000},
                          Case{"riff, data next, 3 kB", WaveForm::riff, false, 2880},
                          Case{"riff, data next, 18 MB", WaveForm::riff, false, 18000192},
                          Case{"bw64, data next, 18 MB", WaveForm::bw64, false, 18000192}})
    {
        SCOPED_TRACE(c.name);
        WaveFileBuilder builder(c.form);
        builder.chunk("fmt ", pcm16Mono()).chunk("axml", xml, ChunkOptions::withoutPadByte());
        if (c.chnaBetween)
            builder.chunk("chna", chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010001"}}));
        builder.sparseChunk("data", c.dataBytes);
        TemporaryFile file;
        builder.writeTo(file.path());

        // Held by pointer so that the reader can be created inside the macro and still be used
        // after it. If opening throws, the failure is recorded and the next case runs.
        std::unique_ptr<bw64::Bw64Reader> opened;
        EXPECT_NO_THROW(opened = std::make_unique<bw64::Bw64Reader>(file.utf8()));
        if (!opened)
            continue;
        const bw64::Bw64Reader& reader = *opened;
        std::vector<std::string> ids = {"fmt ", "axml"};
        // A BW64 file carries its ds64 chunk before all others.
        if (c.form == WaveForm::bw64)
            ids.insert(ids.begin(), "ds64");
        if (c.chnaBetween)
            ids.push_back("chna");
        ids.push_back("data");
        EXPECT_EQ(headerIds(reader), ids);
        ASSERT_NE(reader.axmlChunk(), nullptr);
        EXPECT_EQ(reader.axmlChunk()->data(), xml);
        if (c.chnaBetween)
        {
            ASSERT_NE(reader.chnaChunk(), nullptr);
            EXPECT_EQ(reader.chnaChunk()->numUids(), 1);
        }
        // Mono 16-bit, so 2 bytes per frame. A walk that went wrong at the axml chunk would not
        // arrive at this data size.
        EXPECT_EQ(reader.numberOfFrames(), c.dataBytes / 2);
    }
}

TEST(Bw64Reader, OddLastChunkWithoutPadByteEndsTheFile)
{
    // The 3 bytes are one mono 24-bit frame, and the file stops right behind them. The walk must
    // not demand the pad byte or report a third chunk.
    const auto file = writeTemporaryWave(WaveFileBuilder()
                                             .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24)))
                                             .chunk("data", "abc", ChunkOptions::withoutPadByte()));
    const bw64::Bw64Reader reader(file.utf8());
    EXPECT_EQ(reader.numberOfFrames(), 1u);
    EXPECT_EQ(reader.chunkHeaders().size(), 2u);
}

TEST(Bw64Reader, IgnoresTheFormSizeAndTrailingBytesTooShortForAHeader)
{
    // Chunks go on past a form size that is too small; a few stray bytes at the end are not a chunk.
    const auto bytes = WaveFileBuilder()
                           .formSize(20)
                           .chunk("fmt ", pcm16Mono())
                           .chunk("data", std::string(4, '\0'))
                           .chunk("axml", "<late/>")
                           .bytes() +
                       "\0\0\0";
    const auto file = TemporaryFile::withBytes(bytes);
    // A form size of 20, counted from byte 8, would end the form at byte 28, inside the fmt chunk
    // that spans bytes 12 to 36. Finding axml shows that this size does not bound the walk.
    const bw64::Bw64Reader reader(file.utf8());
    ASSERT_NE(reader.axmlChunk(), nullptr);
    EXPECT_EQ(reader.axmlChunk()->data(), "<late/>");
}

TEST(Bw64Reader, DataChunkClaimingMoreThanTheFileHoldsKeepsItsDeclaredCount)
{
    const auto file = writeTemporaryWave(
        WaveFileBuilder()
            .chunk("fmt ", pcm16Mono())
            .chunk("axml", "<before/>")
            .chunk("data", encodeFrames({0.25f, 0.5f}, SampleCoding::pcm16), ChunkOptions::declaring(2000)));
    const bw64::Bw64Reader reader(file.utf8());
    // Only 4 bytes of audio are present, but the declared 2000 stand, giving 1000 frames. An axml
    // or chna chunk with such a size is refused instead. Callers therefore cannot take
    // numberOfFrames() as the number of frames that read() will deliver.
    EXPECT_EQ(reader.dataChunk()->size(), 2000u);
    EXPECT_EQ(reader.numberOfFrames(), 1000u);
    EXPECT_EQ(reader.axmlChunk()->data(), "<before/>");
    EXPECT_EQ(reader.chunkHeaders().back().size, 2000u);
}

TEST(Bw64Reader, Rf64SizesComeFromDs64AndItsTable)
{
    const std::string xml = "<ebuCoreMain/>";
    const auto file = writeTemporaryWave(WaveFileBuilder(WaveForm::rf64)
                                             .chunk("fmt ", pcm16Mono())
                                             .chunk("axml", xml, ChunkOptions::largeSize())
                                             .chunk("data", std::string(6, '\0'), ChunkOptions::largeSize())
                                             .chunk("JUNK", "abcd"));
    const bw64::Bw64Reader reader(file.utf8());
    EXPECT_EQ(reader.fileFormat(), bw64::fourCC("RF64"));
    ASSERT_NE(reader.ds64Chunk(), nullptr);
    EXPECT_EQ(reader.ds64Chunk()->dataSize(), 6u);
    // Two chunks have large sizes but only axml needs a table entry: the size of data has its own
    // field in ds64.
    ASSERT_EQ(reader.ds64Chunk()->table().size(), 1u);
    EXPECT_EQ(reader.ds64Chunk()->table()[0].id, bw64::fourCC("axml"));
    // The form size does not count the form id and the size field itself, 8 bytes together.
    EXPECT_EQ(reader.ds64Chunk()->riffSize(), reader.fileSize() - 8);
    EXPECT_EQ(reader.axmlChunk()->data(), xml);
    // The 6 bytes taken from ds64, at 2 bytes per frame.
    EXPECT_EQ(reader.numberOfFrames(), 3u);
    EXPECT_EQ(headerIds(reader), (std::vector<std::string>{"ds64", "fmt ", "axml", "data", "JUNK"}));
}

TEST(Bw64Reader, ChnaAudioIdsAtFullWidthAndDistinctTracks)
{
    const auto file =
        writeTemporaryWave(WaveFileBuilder()
                               .chunk("fmt ", pcm16Mono())
                               .chunk("chna", chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                                           {1, "ATU_00000002", "AT_00010002_01", "AP_00010002"},
                                                           {2, "ATU_3", "AT", "AP"}}))
                               .chunk("data", ""));
    const bw64::Bw64Reader reader(file.utf8());
    const auto chna = reader.chnaChunk();
    ASSERT_NE(chna, nullptr);
    // Counts distinct tracks, not entries: the track indices are 1, 1 and 2.
    EXPECT_EQ(chna->numTracks(), 2);
    EXPECT_EQ(chna->numUids(), 3);
    const auto& ids = chna->audioIds();
    // These ids fill their fields of 12, 14 and 11 characters completely, with no terminator to
    // rely on.
    EXPECT_EQ(ids[0].uid, "ATU_00000001");
    EXPECT_EQ(ids[0].trackRef, "AT_00010001_01");
    EXPECT_EQ(ids[0].packRef, "AP_00010002");
    EXPECT_EQ(ids[2].trackIndex, 2);
    // Shorter ids keep their padding: 5 characters and 7 zero bytes. Code that compares such an id
    // with plain "ATU_3" finds them different.
    EXPECT_EQ(ids[2].uid, std::string("ATU_3\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(ids[2].packRef.size(), 11u);
}

TEST(Bw64Reader, ChnaCountOverrunningItsChunkGivesTheEntriesThatFit)
{
    struct Case
    {
        const char* name;
        std::string payload;
        // What numUids() must give: the entries that can be used. declaredUids is the count as
        // stored in the chunk, which may be higher.
        std::uint16_t uids;
        std::uint16_t declaredUids;
    };
    const std::vector<ChnaSpec> two = {{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                       {2, "ATU_00000002", "AT_00010002_01", "AP_00010002"}};
    // The payload is 4 bytes of counts and then 40 bytes per entry, so the usable number is the
    // smaller of the declared count and the whole entries present. Cut to 4 + 40 + 30 bytes, the
    // second entry lacks 10 bytes and only one remains of the two declared. A payload of 1 byte
    // cannot hold the counts, yet the file opens and both numbers are 0.
    const std::vector<Case> cases = {
        {"count above the entries", chnaPayload(two, 2, 40000), 2, 40000},
        {"last entry cut short", chnaPayload(two, 2, 2).substr(0, 4 + 40 + 30), 1, 2},
        {"count below the entries", chnaPayload(two, 1, 1), 1, 1},
        {"too short for the counts", "\x01", 0, 0},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto file = writeTemporaryWave(
            WaveFileBuilder().chunk("fmt ", pcm16Mono()).chunk("chna", testCase.payload).chunk("data", ""));
        const bw64::Bw64Reader reader(file.utf8());
        ASSERT_NE(reader.chnaChunk(), nullptr);
        EXPECT_EQ(reader.chnaChunk()->numUids(), testCase.uids);
        EXPECT_EQ(reader.chnaChunk()->declaredUidCount(), testCase.declaredUids);
    }
}

TEST(Bw64Reader, AxmlWritesItsBytesUnchanged)
{
    // The explicit length keeps the zero byte and what follows it. The line ending and the byte
    // 0xFF, which is not valid UTF-8, would show any conversion on the way out.
    const std::string xml("<a>\0\xff\r\n</a>", 11);
    const auto file =
        writeTemporaryWave(WaveFileBuilder().chunk("fmt ", pcm16Mono()).chunk("axml", xml).chunk("data", ""));
    const bw64::Bw64Reader reader(file.utf8());
    std::ostringstream out;
    reader.axmlChunk()->write(out);
    EXPECT_EQ(out.str(), xml);
}

TEST(Bw64Reader, FormatFieldsOfPcmFloatAndExtensible)
{
    struct Case
    {
        const char* name;
        FormatFields fields;
        bw64::SampleFormat expected;
        bool isFloat;
    };
    // Two 24-bit samples need 6 bytes per frame, so an alignment of 8 contradicts the sample size.
    // The file still opens, with the format marked as unsupported.
    auto mismatch = formatFor(SampleCoding::pcm24, 2);
    mismatch.blockAlignment = 8; // 24-bit samples in 32-bit slots without saying so
    auto unknownTag = formatFor(SampleCoding::pcm16);
    unknownTag.formatTag = 2;
    const std::vector<Case> cases = {
        {"pcm8", formatFor(SampleCoding::pcm8, 2), bw64::SampleFormat::unsigned8, false},
        {"pcm16", formatFor(SampleCoding::pcm16, 2), bw64::SampleFormat::signed16, false},
        {"pcm24 extensible", formatFor(SampleCoding::pcm24, 6, 48000, true), bw64::SampleFormat::signed24, false},
        {"pcm32", formatFor(SampleCoding::pcm32, 2), bw64::SampleFormat::signed32, false},
        {"float", formatFor(SampleCoding::float32, 2), bw64::SampleFormat::float32, true},
        {"float extensible", formatFor(SampleCoding::float32, 2, 48000, true), bw64::SampleFormat::float32, true},
        {"block alignment mismatch", mismatch, bw64::SampleFormat::unsupported, false},
        {"adpcm", unknownTag, bw64::SampleFormat::unsupported, false},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto file = writeTemporaryWave(
            WaveFileBuilder().chunk("fmt ", fmtPayload(testCase.fields)).chunk("data", std::string(48, '\0')));
        const bw64::Bw64Reader reader(file.utf8());
        const auto format = reader.formatChunk();
        EXPECT_EQ(format->sampleFormat(), testCase.expected);
        EXPECT_EQ(format->isFloat(), testCase.isFloat);
        EXPECT_EQ(reader.channels(), testCase.fields.channels);
        EXPECT_EQ(reader.sampleRate(), 48000u);
        EXPECT_EQ(reader.bitDepth(), testCase.fields.bitsPerSample);
        // The frame count depends on the block alignment alone, so it exists for unsupported
        // formats too: the mismatch row gives 48 / 8 = 6. The division rounds down: six 24-bit
        // channels take 18 bytes, so 48 bytes hold 2 frames and the last 12 bytes do not count.
        EXPECT_EQ(reader.numberOfFrames(), 48u / reader.blockAlignment());
    }
}

// Every file of the shared BW64 edge-case folder: either it opens with this format and frame count, or it is
// refused with this text.
struct FixtureCase
{
    const char* file;
    const char* error; // empty: the file opens
    // From here to frames, the values are compared only when the file opens; refused rows fill
    // them with zeros and unsupported.
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    bw64::SampleFormat format;
    std::uint64_t frames;
    // Shown with a failure, to tell what is special about the file.
    const char* why;
};

// One row per .wav file of the folder; a new file there needs a row here, or the folder test at
// the end fails.
const FixtureCase fixtureCases[] = {
    {"24bit_missing_padding.wav", "", 1, 48000, 24, bw64::SampleFormat::signed24, 1,
     "3-byte data chunk ends the file without its pad byte: accepted"},
    {"empty_extradata.wav", "", 1, 48000, 16, bw64::SampleFormat::signed16, 4,
     "PCM with a 22-byte extension of zeros: the extension is ignored"},
    {"fmt_padding.wav", "", 1, 48000, 16, bw64::SampleFormat::signed16, 4,
     "40-byte fmt of plain PCM with an empty extension: the rest is padding"},
    {"pcm_extradata.wav", "", 1, 48000, 16, bw64::SampleFormat::signed16, 4, "EXTENSIBLE with the PCM sub-format"},
    {"rect_16bit.wav", "", 2, 44100, 16, bw64::SampleFormat::signed16, 22050, "plain 16-bit RIFF"},
    {"rect_24bit.wav", "", 2, 44100, 24, bw64::SampleFormat::signed24, 22050, "plain 24-bit RIFF"},
    {"rect_24bit_bext.wav", "", 2, 44100, 24, bw64::SampleFormat::signed24, 22050, "a bext chunk before data"},
    {"rect_24bit_nods64.wav", "missing ds64 chunk", 0, 0, 0, bw64::SampleFormat::unsupported, 0,
     "RF64 must start with ds64; without it 0xFFFFFFFF sizes cannot be resolved"},
    {"rect_24bit_noriff.wav", "not a riff, rf64 or bw64 file", 0, 0, 0, bw64::SampleFormat::unsupported, 0,
     "starts with RF65"},
    {"rect_24bit_nowave.wav", "not a wave file", 0, 0, 0, bw64::SampleFormat::unsupported, 0,
     "form type 'WAV ' instead of 'WAVE'"},
    {"rect_24bit_rf64.wav", "", 2, 44100, 24, bw64::SampleFormat::signed24, 22050, "RF64 with ds64"},
    {"rect_24bit_wrong_fmt_size.wav", "invalid fmt chunk size", 0, 0, 0, bw64::SampleFormat::unsupported, 0,
     "fmt claims 17 bytes: no valid fmt has that size, and the chunks after it are garbage"},
    {"rect_32bit.wav", "", 2, 44100, 32, bw64::SampleFormat::signed32, 22050,
     "EXTENSIBLE 32-bit integer PCM with a LIST chunk"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FixtureCase. Without it, parameters would be printed as raw bytes.
void PrintTo(const FixtureCase& testCase, std::ostream* out)
{
    *out << testCase.file;
}

// Has no state of its own; it only gives the test below one table row at a time through
// GetParam().
class Bw64FixtureFile : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(Bw64FixtureFile, OpensWithItsFormatOrIsRefused)
{
    const auto& testCase = GetParam();
    SCOPED_TRACE(testCase.why);
    const auto path = fixturePath(std::string("bw64/") + testCase.file);
    QUILLON_REQUIRE_FIXTURE(path);
    // A row with an error text ends here, before a reader is built outside openError, where the
    // exception would escape.
    if (*testCase.error != '\0')
    {
        EXPECT_EQ(openError(path.string()), testCase.error);
        return;
    }
    bw64::Bw64Reader reader(path.string());
    EXPECT_EQ(reader.channels(), testCase.channels);
    EXPECT_EQ(reader.sampleRate(), testCase.rate);
    EXPECT_EQ(reader.bitDepth(), testCase.bits);
    EXPECT_EQ(reader.formatChunk()->sampleFormat(), testCase.format);
    EXPECT_EQ(reader.numberOfFrames(), testCase.frames);
    // Every declared frame is there and decodes.
    std::vector<float> samples((testCase.frames + 1) * testCase.channels);
    // Asks for one frame more than declared, and the buffer has room for it, so a reader that went
    // too far would be caught by its count without writing out of bounds.
    EXPECT_EQ(reader.read(samples.data(), testCase.frames + 1), testCase.frames);
    EXPECT_EQ(reader.tell(), testCase.frames);
}

// GoogleTest allows only letters, digits and underscores in these names and needs them to be
// unique, so the file name, with its dot, cannot be used directly.
INSTANTIATE_TEST_SUITE_P(SharedFixtures, Bw64FixtureFile, ::testing::ValuesIn(fixtureCases),
                         [](const auto& testInfo) { return fixtureTestName(testInfo.param.file); });

TEST(Bw64FixtureFolder, EveryFileHasARowInTheTable)
{
    QUILLON_REQUIRE_FIXTURE(fixturePath("bw64"));
    std::set<std::string> listed;
    for (const auto& testCase : fixtureCases)
        listed.insert(testCase.file);
    // Checks one direction only: a file without a row fails, while a row without a file goes
    // unnoticed here.
    for (const auto& path : fixtureFiles("bw64", ".wav"))
        EXPECT_TRUE(listed.count(path.filename().string())) << path;
}

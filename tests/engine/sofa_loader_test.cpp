/*
 * Tests the loading of head-related responses from SOFA data, from small helpers up to whole
 * files. Byte strings go through the parse helper straight into parseSofaHrtf, while paths go
 * through loadSofaHrtfFile, where the file itself can also be refused. Both give a result whose
 * set is null when the load is refused, with the reason in error. The KemarSofa tests start from
 * the bytes of one real measurement file and alter copies of them. The error texts are spelled out
 * here, so a reworded message in the loader has to be changed here as well.
 */
#include "engine/sofa_loader.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mysofa.h>

#include "engine/speaker_layouts.h"
#include "support/fixtures.h"

namespace quillon
{
namespace
{
// The KEMAR measurements Debian's libmysofa1 installs.
const std::filesystem::path kemarSofa = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
// The first value comes back as diffuseFieldEqMode in the 48 kHz test, and the second is the
// interpolate value, of which only the low byte counts.
const HrtfLoadOptions callerOptions{1, 1, -4.0f};
const HrtfLoadOptions quickOptions{0, 1, 0.0f};

// These are the fixed texts that parsing bytes can give. The one with a varying code is matched in
// isSofaError, and the two texts about the path itself, "cannot open file" and "file too large",
// stay out because parse never opens a file.
const char* const fileErrors[] = {
    "unsupported sample rate",
    "no virtual speaker",
    "silent HRTF",
    "empty file",
    "not a SOFA file",
    "only free-field HRIR SOFA files are supported (SimpleFreeFieldHRIR)",
    "SOFA file is not a two-ear HRTF",
};

/** Whether a load error is one of the texts a SOFA file can give. */
bool isSofaError(const std::string& error)
{
    // std::string compared with a char pointer compares the characters, so the whole text has to
    // match.
    for (const char* text : fileErrors)
        if (error == text)
            return true;
    // The prefix has 27 characters, so the size must be above 28: "(code )" with nothing inside
    // gives exactly 28 and is refused, "(code 7)" gives 29 and passes. What stands between the
    // brackets is not checked to be a number.
    const std::string prefix = "unreadable SOFA file (code ";
    return error.starts_with(prefix) && error.ends_with(")") && error.size() > prefix.size() + 1;
}

/** A folder of its own below the system's temporary folder, removed at the end of the test. */
struct TemporaryFolder
{
    // Belongs to this one object: a copy of the struct would delete the folder when it goes, while
    // the first one is still using it.
    std::filesystem::path path;

    // The clock's tick count goes into the name so that runs started at different moments do not
    // share a folder.
    TemporaryFolder()
        : path(std::filesystem::temp_directory_path() /
               ("quillon_sofa_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder()
    {
        // Passing an error code keeps a failed removal from throwing. A destructor is noexcept by
        // default, so an exception leaving it would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Gives the path in the UTF-8 form the loader tests pass on, whatever narrow encoding the platform
// uses.
std::string utf8(const std::filesystem::path& path)
{
    // In C++20 this is a string of char8_t, which does not convert to std::string, hence the copy
    // character by character.
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

/** The first 56 bytes of an HDF5 file of superblock version 0 with 8-byte addresses, declaring the given end
    of file. */
std::string superblock(unsigned long long endOfFile)
{
    std::string bytes = "\x89HDF\r\n\x1a\n";
    // The explicit length is needed because the literal starts with a zero byte, where the plain
    // constructor would stop and give an empty string.
    bytes += std::string("\0\0\0\0\0\x08\x08\0\x04\0\x10\0\0\0\0\0", 16);
    bytes += std::string(8, '\0');   // base address
    bytes += std::string(8, '\xff'); // no free-space information
    // Lowest byte first: 200 becomes C8 followed by seven zero bytes, 256 becomes 00 01 and six
    // zero bytes. With 8 + 16 + 8 + 8 bytes before it, the declared end fills bytes 40 to 47.
    for (int i = 0; i < 8; ++i)
        bytes += static_cast<char>((endOfFile >> (8 * i)) & 0xFF);
    bytes += std::string(8, '\xff'); // no driver information
    return bytes;
}

// Runs the parser on bytes in memory. The 7.1.4 layout has eleven speakers besides the LFE, which
// is why a successful load is expected to hold 11 pairs.
HrtfLoadResult parse(const std::string& bytes, double rate = 44100.0, const HrtfLoadOptions& options = quickOptions)
{
    return parseSofaHrtf(bytes, "test.sofa", rate, findSpeakerLayout("7.1.4"), options);
}

struct DelayCase
{
    float delay;
    // The whole output for the input {1, 2}. Its length is the input's, plus the whole part of the
    // delay, plus 2.
    std::vector<float> expected;
};

TEST(ApplySofaDelays, PlacesTheResponseAtAFractionalDelayLimitedTo0To4096Samples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // A fractional delay splits each sample between two neighbours. For 2.5, half of 1 lands at
    // index 2, the other half meets half of 2 at index 3 (0.5 + 1 = 1.5), and the last half of 2
    // gives 1 at index 4. NaN and infinity count as no delay, unlike a large finite delay, which
    // is cut to the limit below.
    const std::vector<DelayCase> cases = {
        {0.0f, {1, 2, 0, 0}},
        {2.0f, {0, 0, 1, 2, 0, 0}},
        {2.5f, {0, 0, 0.5f, 1.5f, 1, 0}},
        {0.25f, {0.75f, 1.75f, 0.5f, 0}},
        {-3.0f, {1, 2, 0, 0}},
        {nan, {1, 2, 0, 0}},
        {infinity, {1, 2, 0, 0}},
    };
    const float input[] = {1.0f, 2.0f};
    for (const auto& c : cases)
    {
        // Starts with an old value to show that the output is replaced and not appended to.
        std::vector<float> output = {9.0f};
        applySofaDelays(input, 2, c.delay, output);
        EXPECT_EQ(output, c.expected) << c.delay;
    }

    std::vector<float> output;
    applySofaDelays(input, 2, 5000.0f, output);
    ASSERT_EQ(output.size(), 2u + 4096u + 2u);
    EXPECT_EQ(output[4096], 1.0f);
    EXPECT_EQ(output[4097], 2.0f);

    // A sample that is not a number is taken as 0 and does not spread to its neighbour. The same
    // output vector, 4100 long from the call before, also has to shrink to 5.
    const float withNan[] = {nan, 1.0f};
    applySofaDelays(withNan, 2, 1.0f, output);
    EXPECT_EQ(output, (std::vector<float>{0, 0, 1, 0, 0}));
}

TEST(ApplySofaDelays, AnInterauralDelaySurvivesTheRemovalOfTheCommonLeadingSilence)
{
    // 0.5 ms at 48000 Hz on the right ear: 24 samples.
    std::vector<float> response(64, 0.0f);
    response[10] = 1.0f;
    response[11] = -0.5f;
    HrirPair pair;
    // The two ears come out with different lengths, 68 samples on the left and more on the right,
    // so the finishing step has to cope with that.
    applySofaDelays(response.data(), response.size(), 0.0f, pair.left);
    applySofaDelays(response.data(), response.size(), 0.0005f * 48000.0f, pair.right);
    auto set = std::make_shared<HrtfSet>();
    set->sampleRate = 48000.0;
    set->speakerNames = {"C"};
    const auto result = finaliseHrtfSet(set, {pair}, {}, quickOptions);
    ASSERT_NE(result.set, nullptr);
    const auto& finished = result.set->hrirPairs[0];
    // Both ears lose the same six samples: the impulse moves from 10 to 4 on the left and from
    // about 34 to 28 on the right. Trimming each ear by itself would put both at 4 and lose the
    // interaural delay.
    EXPECT_GT(finished.left[4], 0.0f);
    EXPECT_EQ(finished.right[4], 0.0f);
    // 0.0005f x 48000 is a hair below 24 in float: almost all of the impulse lands 24 samples later.
    EXPECT_NEAR(finished.right[28], finished.left[4], 1e-5);
}

TEST(ReadSofaAttribute, GivesTheValueOfExactlyThatNameOrNothing)
{
    // Writable arrays, because the library's attribute fields are pointers to non-const char and
    // cannot take string literals.
    char title[] = "Title", titles[] = "Titles", licence[] = "License", value[] = "KEMAR", other[] = "other";
    // The list is built from its tail so that each entry can point at one that exists already.
    // "License" has no value, and this must read as an empty string.
    MYSOFA_ATTRIBUTE third{nullptr, licence, nullptr};
    MYSOFA_ATTRIBUTE second{&third, title, value};
    // "Titles" comes before "Title", so a search that matched only the beginning of a name would
    // return "other" for "Title".
    MYSOFA_ATTRIBUTE first{&second, titles, other};
    MYSOFA_HRTF hrtf{};
    hrtf.attributes = &first;
    EXPECT_EQ(readSofaAttribute(&hrtf, "Title"), "KEMAR");
    EXPECT_EQ(readSofaAttribute(&hrtf, "Titles"), "other");
    EXPECT_EQ(readSofaAttribute(&hrtf, "License"), "");
    EXPECT_EQ(readSofaAttribute(&hrtf, "Tit"), "");
    EXPECT_EQ(readSofaAttribute(&hrtf, "title"), "");
    EXPECT_EQ(readSofaAttribute(nullptr, "Title"), "");
}

TEST(ParseSofaHrtf, ChecksTheBytesBeforeTheLibrarySeesThem)
{
    const std::string signature = "\x89HDF\r\n\x1a\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        double rate;
        // Null where the code comes from the library's own reading, so only the beginning of the
        // text is compared.
        const char* error;
    };
    // Seven bytes with a bad rate still give "empty file", so the length is checked before the
    // rate. NaN needs its own case because it compares false with both limits. Code 10000 marks
    // data shorter than it declares, as with 156 bytes declaring 200, and 10001 a superblock form
    // that is not accepted. The last case has 56 + 200 = 256 bytes and declares 256, so it passes
    // the length check and gets as far as the library.
    const std::vector<Case> cases = {
        {"no byte", "", 48000.0, "empty file"},
        {"seven bytes, before the rate", signature.substr(0, 7), 7999.0, "empty file"},
        {"rate too low", signature, 7999.0, "unsupported sample rate"},
        {"rate too high", signature + "xxxx", 384001.0, "unsupported sample rate"},
        {"rate not a number", signature, std::numeric_limits<double>::quiet_NaN(), "unsupported sample rate"},
        {"text", "<?xml version=\"1.0\"?><sofa/>", 48000.0, "not a SOFA file"},
        {"signature only", signature, 48000.0, "unreadable SOFA file (code 10000)"},
        {"superblock version 4", signature + std::string("\x04", 1) + std::string(60, '\0'), 48000.0,
         "unreadable SOFA file (code 10001)"},
        {"superblock with 3-byte offsets", signature + std::string("\x00\0\0\0\0\x03\x03\0", 8) + std::string(60, '\0'),
         48000.0, "unreadable SOFA file (code 10001)"},
        {"data ends before the declared end", superblock(200) + std::string(100, '\0'), 48000.0,
         "unreadable SOFA file (code 10000)"},
        {"declared end beyond 63 bits", superblock(~0ull) + std::string(200, '\0'), 48000.0,
         "unreadable SOFA file (code 10000)"},
        {"a superblock and nothing readable after it", superblock(256) + std::string(200, '\0'), 48000.0, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto result = parse(c.bytes, c.rate);
        EXPECT_EQ(result.set, nullptr) << c.what;
        if (c.error == nullptr)
        {
            EXPECT_TRUE(result.error.starts_with("unreadable SOFA file (code ")) << c.what << ": " << result.error;
        }
        else
        {
            EXPECT_EQ(result.error, c.error) << c.what;
        }
    }
}

TEST(LoadSofaHrtfFile, RefusesWhatIsNotARegularFileOfAtMost512MiB)
{
    const auto layout = findSpeakerLayout("7.1.4");
    TemporaryFolder folder;
    const auto large = folder.path / "large.sofa";
    {
        // The block closes the stream before the file is resized by its path.
        std::ofstream create(large, std::ios::binary);
    }
    std::filesystem::resize_file(large, maximumSofaFileSize + 1); // sparse: takes no disk space

    // The folder and /dev/zero both exist, so existence is not enough. Reading /dev/zero would
    // never reach an end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {utf8(folder.path / "absent.sofa"), "cannot open file"},
        {utf8(folder.path), "cannot open file"},
        {"/dev/zero", "cannot open file"},
        {"", "cannot open file"},
        {utf8(large), "file too large"},
    };
    for (const auto& [path, error] : cases)
    {
        const auto result = loadSofaHrtfFile(path, 48000.0, layout, callerOptions);
        EXPECT_EQ(result.set, nullptr) << path;
        EXPECT_EQ(result.error, error) << path;
    }
}

class KemarSofa : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Has to come before the read, since the file belongs to a system package and may be
        // absent.
        QUILLON_REQUIRE_FIXTURE(kemarSofa);
        bytes = quillon::testing::readWholeFile(kemarSofa);
    }

    // GoogleTest builds a new fixture object for each test, so a change to these bytes could not
    // reach another test.
    std::string bytes;
};

TEST_F(KemarSofa, LoadsAt48kHzForTheVirtual714Layout)
{
    const auto result = loadSofaHrtfFile(utf8(kemarSofa), 48000.0, findSpeakerLayout("7.1.4"), callerOptions);
    ASSERT_NE(result.set, nullptr) << result.error;
    EXPECT_EQ(result.error, "");
    const HrtfSet& set = *result.set;
    EXPECT_EQ(set.title, "MIT_KEMAR_normal_pinna.sofa");
    EXPECT_EQ(set.description, "");
    EXPECT_EQ(set.licence, "No license provided, ask the author for permission");
    EXPECT_EQ(set.database, "MIT");
    EXPECT_EQ(set.directionCount, 710);
    EXPECT_FALSE(set.builtIn);
    EXPECT_EQ(set.sampleRate, 48000.0);
    EXPECT_EQ(set.diffuseFieldEqMode, 1);
    EXPECT_TRUE(set.diffuseFieldEqualised);
    // The twelve speakers of 7.1.4 in channel order without the LFE, which gets no response pair.
    EXPECT_EQ(set.speakerNames,
              (std::vector<std::string>{"L", "R", "C", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}));
    ASSERT_EQ(set.hrirPairs.size(), 11u);
    EXPECT_GE(set.irLength, 1);
    EXPECT_LE(set.irLength, 256);
    for (const auto& pair : set.hrirPairs)
    {
        EXPECT_EQ(pair.left.size(), static_cast<size_t>(set.irLength));
        EXPECT_EQ(pair.right.size(), static_cast<size_t>(set.irLength));
    }
    // The left speaker is louder in the left ear, the right one in the right ear.
    auto energy = [](const std::vector<float>& response)
    {
        double sum = 0.0;
        for (float sample : response)
            sum += double(sample) * sample;
        return sum;
    };
    // Twice the energy is about 3 dB.
    EXPECT_GT(energy(set.findHrirPair("L")->left), 2.0 * energy(set.findHrirPair("L")->right));
    EXPECT_GT(energy(set.findHrirPair("R")->right), 2.0 * energy(set.findHrirPair("R")->left));
}

TEST_F(KemarSofa, TakesTheTitleFromAUtf8FileNameAndTestsOnlyTheLowByteOfInterpolate)
{
    TemporaryFolder folder;
    const auto copy = folder.path / std::filesystem::path(u8"KEMAR \u00e9t\u00e9.sofa");
    std::filesystem::copy_file(kemarSofa, copy);
    const auto layout = findSpeakerLayout("7.1.4");
    const auto interpolated = loadSofaHrtfFile(utf8(copy), 44100.0, layout, HrtfLoadOptions{0, 1, 0.0f}).set;
    const auto nearest = loadSofaHrtfFile(utf8(copy), 44100.0, layout, HrtfLoadOptions{0, 0, 0.0f}).set;
    // 0x100 is not zero, but its low byte is, so it must choose the nearest measurement just as 0
    // does.
    const auto highByte = loadSofaHrtfFile(utf8(copy), 44100.0, layout, HrtfLoadOptions{0, 0x100, 0.0f}).set;
    ASSERT_TRUE(interpolated && nearest && highByte);
    EXPECT_EQ(interpolated->title, "KEMAR \xc3\xa9t\xc3\xa9.sofa");
    // The KEMAR set has no measurement at 45 degrees of elevation.
    EXPECT_NE(interpolated->findHrirPair("Ltf")->left, nearest->findHrirPair("Ltf")->left);
    EXPECT_EQ(highByte->findHrirPair("Ltf")->left, nearest->findHrirPair("Ltf")->left);
}

TEST_F(KemarSofa, RefusesOtherRatesAndOtherConventionsWithTheirTexts)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        double rate;
        SpeakerLayout layout;
        const char* error;
    };
    std::string otherConvention = bytes;
    const auto at = otherConvention.find("SimpleFreeFieldHRIR");
    // replace throws when given npos, so the test has to stop here if the name is not found.
    ASSERT_NE(at, std::string::npos);
    // The new name has the same 19 characters, so no offset in the file moves and only the
    // convention differs.
    otherConvention.replace(at, 19, "SimpleFreeFieldHRTF");
    std::string notHdf5 = bytes;
    notHdf5[1] = 'X';
    const std::vector<Case> cases = {
        {"7999 Hz", bytes, 7999.0, findSpeakerLayout("7.1.4"), "unsupported sample rate"},
        {"384001 Hz", bytes, 384001.0, findSpeakerLayout("7.1.4"), "unsupported sample rate"},
        {"another convention", otherConvention, 48000.0, findSpeakerLayout("7.1.4"),
         "only free-field HRIR SOFA files are supported (SimpleFreeFieldHRIR)"},
        {"signature broken", notHdf5, 48000.0, findSpeakerLayout("7.1.4"), "not a SOFA file"},
        {"only an LFE", bytes, 44100.0, SpeakerLayout{"LFE", {Speaker{"LFE", 0, 1, -1, true}}}, "no virtual speaker"},
    };
    for (const auto& c : cases)
    {
        const auto result = parseSofaHrtf(c.bytes, "k.sofa", c.rate, c.layout, quickOptions);
        EXPECT_EQ(result.set, nullptr) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
    }
}

TEST_F(KemarSofa, TruncatedCopiesAreRefusedBeforeTheLibraryReadsThem)
{
    // Debian's libmysofa 1.3.1 crashes on most of these when it reads them.
    const size_t size = bytes.size();
    // Eight bytes is the shortest input that is not simply "empty file". Each length must stay
    // below the file's size, because substr would otherwise return the whole file, which loads.
    for (size_t length : {size_t{8}, size_t{9}, size_t{16}, size_t{47}, size_t{48}, size_t{64}, size_t{512},
                          size_t{2048}, size_t{17000}, size_t{65536}, size / 4, size / 2, size - 4096, size - 1})
    {
        const auto result = parse(bytes.substr(0, length));
        EXPECT_EQ(result.set, nullptr) << length << " bytes";
        EXPECT_EQ(result.error, "unreadable SOFA file (code 10000)") << length << " bytes";
    }
    std::string longer = bytes + std::string(100, '\0');
    EXPECT_NE(parse(longer).set, nullptr) << "bytes after the declared end are ignored";
}

TEST_F(KemarSofa, CopiesThatCrashTheReadingLibraryGiveAnErrorText)
{
    // Single bytes of the file's structure that make Debian's libmysofa 1.3.1 crash.
    for (const auto& [position, value] : std::vector<std::pair<size_t, char>>{{16290, '\xa3'}, {12883, '\x09'}})
    {
        std::string damaged = bytes;
        damaged[position] = value;
        const auto result = parse(damaged);
        EXPECT_EQ(result.set, nullptr) << position;
        EXPECT_EQ(result.error, "unreadable SOFA file (code 10000)") << position;
    }
}

TEST_F(KemarSofa, CorruptedCopiesLoadOrGiveAnErrorTextAndNeverCrash)
{
    // Bytes changed in the structure near the start of the file, and anywhere in it.
    std::mt19937 generator(20261221);
    for (int copy = 0; copy < 16; ++copy)
    {
        std::string corrupted = bytes;
        // Even copies are damaged only within the first 20000 bytes, odd ones anywhere.
        const size_t area = copy % 2 == 0 ? std::min<size_t>(bytes.size(), 20000) : bytes.size();
        // Starting at 8 leaves the signature whole, so copies get past that check.
        std::uniform_int_distribution<size_t> position(8, area - 1);
        std::uniform_int_distribution<int> value(0, 255);
        // Copies 0 to 3 get 1, 2, 3 and 4 changes, and then the count starts again.
        for (int change = 0; change < 1 + copy % 4; ++change)
            corrupted[position(generator)] = static_cast<char>(value(generator));
        const auto result = parse(corrupted);
        // Either outcome is accepted, since a changed byte may only touch sample data. What counts
        // is a known text on refusal and a set within the usual limits on success.
        if (result.set == nullptr)
        {
            EXPECT_TRUE(isSofaError(result.error)) << "copy " << copy << ": " << result.error;
        }
        else
        {
            EXPECT_EQ(result.error, "");
            EXPECT_LE(result.set->irLength, 256);
            EXPECT_EQ(result.set->hrirPairs.size(), 11u);
        }
    }
}
} // namespace
} // namespace quillon

/*
 * Tests the text form of headphone profiles in both directions. headphoneProfileToText writes
 * comment lines, a preamp line and one line per band; parseHeadphoneProfile reads such lines back,
 * clamps or defaults values and counts the lines it cannot use. The helpers for numbers, keywords
 * and upper case are tested on their own first, then whole texts, then the size limits. The round
 * trip at the end joins the writer and the parser and holds them to six significant digits.
 */
#include "engine/headphone_profile_text.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/french_locale.h"

using namespace quillon;

namespace
{
using T = EqBandType;

// Ends the last line as well, as in a text file that closes with a line break.
std::string join(const std::vector<std::string>& lines, const char* lineEnd = "\n")
{
    std::string text;
    for (const auto& line : lines)
        text += line + lineEnd;
    return text;
}

// The frequency is cut to a whole number, so callers should pass whole values to find them again
// after parsing.
std::string filterLine(int number, double frequency)
{
    return "Filter " + std::to_string(number) + ": ON PK Fc " + std::to_string(static_cast<int>(frequency)) +
           " Hz Gain 1 dB Q 1";
}
} // namespace

TEST(HeadphoneProfileText, WritesTheBuiltInOpenBackProfileExactly)
{
    const HeadphoneProfile openBack = builtinHeadphoneProfiles().at(0);
    // Compared as a whole, so the header lines, the order of the fields and the number style are
    // all fixed: no trailing zeros, and 0 rather than 0.0.
    EXPECT_EQ(headphoneProfileToText(openBack),
              "# Quillon headphone profile: Open-back (generic)\n"
              "# Generic tonal signature (EQ only): not a specific headphone model, no spatial simulation.\n"
              "Preamp: 0 dB\n"
              "Filter 1: ON LSC Fc 60 Hz Gain -3 dB Q 0.7\n"
              "Filter 2: ON PK Fc 3000 Hz Gain -1 dB Q 1\n"
              "Filter 3: ON PK Fc 6500 Hz Gain 2 dB Q 2.5\n"
              "Filter 4: ON HSC Fc 12000 Hz Gain 1 dB Q 0.7\n");
}

TEST(HeadphoneProfileText, BuiltInProfilesAreTheSixGenericSignatures)
{
    const auto profiles = builtinHeadphoneProfiles();
    // The order counts as well as the names, because tests pick built-in profiles by their index.
    const std::vector<std::string> names{
        "Open-back (generic)",      "Closed-back studio (generic)",  "Consumer, bass-heavy (generic)",
        "In-ear earbuds (generic)", "Bright / analytical (generic)", "Warm / dark (generic)"};
    ASSERT_EQ(profiles.size(), names.size());
    for (std::size_t i = 0; i < profiles.size(); ++i)
    {
        EXPECT_EQ(profiles[i].name, names[i]);
        EXPECT_TRUE(profiles[i].builtIn);
        EXPECT_EQ(profiles[i].preampDb, 0.0);
        for (const auto& band : profiles[i].bands)
            EXPECT_TRUE(band.enabled) << names[i];
    }
    // The fields are type, switch, frequency, gain and Q: a low shelf at 105 Hz with +8 dB.
    EXPECT_EQ(profiles[2].bands.at(0), (EqBand{T::LSC, true, 105, 8, 0.7}));
    EXPECT_EQ(profiles[5].bands.size(), 2u);
}

TEST(HeadphoneProfileText, WritesBandsAndNumbersLikeAClassicStreamWithSixDigits)
{
    HeadphoneProfile profile;
    profile.name = "Mine";
    profile.preampDb = -6.5;
    // Each band covers a special case. The low-pass has a gain of 5 that must not be written, the
    // frequency 1234567 needs an exponent at six digits, and type 9 is no known type and is
    // written as PK. The negative zero keeps its sign.
    profile.bands = {{T::LP, false, 80, 5, 0.71},
                     {T::HP, true, 1234567, 0, 0.70710678},
                     {static_cast<T>(9), true, 0.00001, -0.0, 40}};
    const std::string text = headphoneProfileToText(profile);
    EXPECT_NE(text.find("Preamp: -6.5 dB\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Filter 1: OFF LP Fc 80 Hz Q 0.71\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Filter 2: ON HP Fc 1.23457e+06 Hz Q 0.707107\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Filter 3: ON PK Fc 1e-05 Hz Gain -0 dB Q 40\n"), std::string::npos) << text;
}

TEST(HeadphoneProfileText, NumbersIgnoreAFrenchProcessLocale)
{
    // Switches the process to a locale with a decimal comma for the rest of this test, so number
    // code that follows the locale would write -6,5.
    quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);

    HeadphoneProfile profile;
    profile.preampDb = -6.5;
    profile.bands = {{T::PK, true, 1500.5, -2.25, 0.7}};
    const std::string text = headphoneProfileToText(profile);
    EXPECT_NE(text.find("Preamp: -6.5 dB\nFilter 1: ON PK Fc 1500.5 Hz Gain -2.25 dB Q 0.7\n"), std::string::npos)
        << text;
    // The search starts at the preamp line because the comment line above it contains a comma of
    // its own.
    EXPECT_EQ(text.find(',', text.find("Preamp")), std::string::npos) << text;

    // Mixes both separators in one text: 1.5 kHz must give 1500 and -2,25 must give -2.25,
    // whatever the locale says.
    const auto parsed = parseHeadphoneProfile("Preamp: -6.5 dB\nFilter 1: ON PK Fc 1.5 kHz Gain -2,25 dB Q 0.7\n");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.profile.preampDb, -6.5);
    ASSERT_EQ(parsed.profile.bands.size(), 1u);
    EXPECT_EQ(parsed.profile.bands[0], (EqBand{T::PK, true, 1500, -2.25, 0.7}));
}

struct NumberCase
{
    const char* token;
    bool isNumber;
    // Not looked at when isNumber is false.
    double value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << '"' << c.token << '"';
}

class ProfileNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(ProfileNumber, ReadsAsTheCLocaleDoesWithEitherDecimalSeparator)
{
    const NumberCase& c = GetParam();
    // A marker that no token in the table stands for, so a write on failure is noticed.
    double value = 123.0;
    EXPECT_EQ(parseProfileNumber(c.token, value), c.isNumber) << c.token;
    EXPECT_EQ(value, c.isNumber ? c.value : 123.0) << c.token; // untouched when not a number
}

// A number is read from the start of the token and the rest is ignored, so +6dB gives 6 and 0x
// gives 0. The comma is a decimal separator and not a thousands mark: 1,000 is 1. A value too
// small for a double becomes 0 and counts as a number, while one too large is refused, as are nan,
// inf and a doubled sign.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ProfileNumber,
    ::testing::Values(NumberCase{"-6,5", true, -6.5}, NumberCase{"+6", true, 6}, NumberCase{"+6dB", true, 6},
                      NumberCase{"1.5kHz", true, 1.5}, NumberCase{"1,5e3", true, 1500}, NumberCase{".5", true, 0.5},
                      NumberCase{",5", true, 0.5}, NumberCase{"5.", true, 5}, NumberCase{"1,000", true, 1},
                      NumberCase{"-0", true, -0.0}, NumberCase{"0x10", true, 16}, NumberCase{"0x", true, 0},
                      NumberCase{"1e-999", true, 0}, NumberCase{"1e999", false, 0}, NumberCase{"-1e999", false, 0},
                      NumberCase{"nan", false, 0}, NumberCase{"inf", false, 0}, NumberCase{"dB", false, 0},
                      NumberCase{"", false, 0}, NumberCase{"+", false, 0}, NumberCase{"-", false, 0},
                      NumberCase{"+-1", false, 0}, NumberCase{"--1", false, 0}, NumberCase{"e5", false, 0}));

TEST(HeadphoneProfileText, FindKeywordValueScansPastAKeywordWithoutANumber)
{
    struct Case
    {
        std::vector<std::string> tokens;
        const char* keyword;
        bool found;
        double value;
    };
    // The keyword is given in upper case and the tokens may use any case. In the fourth case x is
    // no number, so the search goes on to the second Fc and finds 200. A following kHz multiplies
    // by 1000, turning 1,5 into 1500. Fc100 does not match, because the keyword must be a whole
    // token.
    const std::vector<Case> cases{
        {{"Fc", "1,5", "kHz"}, "FC", true, 1500},
        {{"fc", "100", "Hz"}, "FC", true, 100},
        {{"FC", "2", "KHZ"}, "FC", true, 2000},
        {{"Fc", "x", "Fc", "200"}, "FC", true, 200},
        {{"Gain", "+6", "dB"}, "GAIN", true, 6},
        {{"Gain", "-3", "dB"}, "FC", false, 0},
        {{"Q"}, "Q", false, 0},
        {{"Fc100"}, "FC", false, 0},
        {{}, "Q", false, 0},
    };
    for (const Case& c : cases)
    {
        double value = -1.0;
        EXPECT_EQ(findKeywordValue(c.tokens, c.keyword, value), c.found) << c.keyword;
        // The tables give 0 as a placeholder for keywords that are not found, so the value is
        // compared just on success.
        if (c.found)
        {
            EXPECT_EQ(value, c.value) << c.keyword;
        }
    }
}

TEST(HeadphoneProfileText, UpperCasesOnlyAsciiLetters)
{
    EXPECT_EQ(upperCaseToken("preamp:"), "PREAMP:");
    EXPECT_EQ(upperCaseToken("kHz1,5"), "KHZ1,5");
    // The accented letters are two bytes each in UTF-8; changing either byte would corrupt the
    // text, so just the t between them changes.
    EXPECT_EQ(upperCaseToken("\xc3\xa9t\xc3\xa9"), "\xc3\xa9T\xc3\xa9"); // UTF-8 bytes untouched
}

struct ParseCase
{
    const char* name;
    std::string text;
    double preampDb;
    std::vector<EqBand> bands;
    // Counts lines that are neither blank nor comments and gave no value or band.
    int unsupportedLines;
    // In these cases true goes with a preamp or at least one band having been read, even if other
    // lines were not understood.
    bool ok;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProfileParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ProfileParse, ReadsWhatItCanAndCountsTheRest)
{
    const ParseCase& c = GetParam();
    const HeadphoneProfileParse parsed = parseHeadphoneProfile(c.text);
    EXPECT_EQ(parsed.ok, c.ok);
    EXPECT_EQ(parsed.unsupportedLines, c.unsupportedLines);
    EXPECT_EQ(parsed.profile.preampDb, c.preampDb);
    // Compares type, switch, frequency, gain and Q exactly, so the expected bands spell out the
    // defaults too, such as 0.7071 for a missing Q.
    EXPECT_EQ(parsed.profile.bands, c.bands);
    EXPECT_TRUE(parsed.profile.name.empty());
    EXPECT_FALSE(parsed.profile.builtIn);
}

// Values out of range are clamped, not refused: preamp to -40 and 20 dB, gain to -30 and 30 dB, Q
// to 0.05 and 40. A Q of zero or below falls back to 0.7071 instead. A filter line needs ON or
// OFF, a known type and a frequency above 0, which is why all seven lines of UnreadableFilters are
// counted. A line whose first word merely begins with PREAMP sets the preamp: PREAMPLIFIER 2 gives
// 2, while Pre 3 is counted as unsupported.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileParse,
    ::testing::Values(
        ParseCase{"PreampDecimalComma", "Preamp: -6,5 dB\n", -6.5, {}, 0, true},
        ParseCase{"PreampClampedLow", "Preamp: -55 dB\n", -40, {}, 0, true},
        ParseCase{"PreampClampedHigh", "Preamp: 25", 20, {}, 0, true},
        ParseCase{"PreampPlusSign", "preamp: +6 dB", 6, {}, 0, true},
        ParseCase{"PreampAlone", "Preamp:\n", 0, {}, 1, false},
        ParseCase{"PreampNotANumber", "Preamp: dB\n", 0, {}, 1, false},
        ParseCase{"KilohertzDecimalComma",
                  "Filter 1: ON PK Fc 1,5 kHz Gain -3 dB Q 1.41",
                  0,
                  {{T::PK, true, 1500, -3, 1.41}},
                  0,
                  true},
        ParseCase{"SwitchSecondWithoutNumber",
                  "Filter: ON PK Fc 100 Hz Gain 2 dB Q 1",
                  0,
                  {{T::PK, true, 100, 2, 1}},
                  0,
                  true},
        ParseCase{"SwitchSecondNumberJoined",
                  "Filter1: on LS Fc 100 Hz Gain 2 dB Q 1",
                  0,
                  {{T::LSC, true, 100, 2, 1}},
                  0,
                  true},
        ParseCase{"SwitchThirdWithoutColon",
                  "Filter 1 ON HS Fc 8000 Hz Gain 2 dB Q 1",
                  0,
                  {{T::HSC, true, 8000, 2, 1}},
                  0,
                  true},
        ParseCase{"LowPassWithoutGain", "Filter 2: OFF LP Fc 80 Hz Q 0.71", 0, {{T::LP, false, 80, 0, 0.71}}, 0, true},
        ParseCase{"HighPassWithoutQ", "Filter 1: ON HPQ Fc 20 Hz", 0, {{T::HP, true, 20, 0, 0.7071}}, 0, true},
        ParseCase{"TypeAliases",
                  "Filter 1: ON PEQ Fc 100 Gain 1\nFilter 2: ON LSC Fc 100 Gain 1\n"
                  "Filter 3: ON HSC Fc 100 Gain 1\nFilter 4: ON LPQ Fc 100\nFilter 5: ON hp Fc 100\n",
                  0,
                  {{T::PK, true, 100, 1, 0.7071},
                   {T::LSC, true, 100, 1, 0.7071},
                   {T::HSC, true, 100, 1, 0.7071},
                   {T::LP, true, 100, 0, 0.7071},
                   {T::HP, true, 100, 0, 0.7071}},
                  0,
                  true},
        ParseCase{"GainPlusSign", "Filter 1: ON PK Fc 100 Hz Gain +6 dB Q 1", 0, {{T::PK, true, 100, 6, 1}}, 0, true},
        ParseCase{"GainClamped",
                  "Filter 1: ON PK Fc 100 Gain 45 Q 1\nFilter 2: ON PK Fc 100 Gain -45 Q 1",
                  0,
                  {{T::PK, true, 100, 30, 1}, {T::PK, true, 100, -30, 1}},
                  0,
                  true},
        ParseCase{"QNotAboveZeroKeepsDefault",
                  "Filter 1: ON PK Fc 100 Gain 1 Q 0\nFilter 2: ON PK Fc 100 Gain 1 Q -1",
                  0,
                  {{T::PK, true, 100, 1, 0.7071}, {T::PK, true, 100, 1, 0.7071}},
                  0,
                  true},
        ParseCase{"QClamped",
                  "Filter 1: ON PK Fc 100 Gain 1 Q 100\nFilter 2: ON PK Fc 100 Gain 1 Q 0.01",
                  0,
                  {{T::PK, true, 100, 1, 40}, {T::PK, true, 100, 1, 0.05}},
                  0,
                  true},
        ParseCase{
            "FrequencyKeywordRepeated", "Filter 1: ON PK Fc x Fc 200 Hz", 0, {{T::PK, true, 200, 0, 0.7071}}, 0, true},
        ParseCase{"UnreadableFilters",
                  "Filter 1: ON PK Fc 0 Hz Gain 1\nFilter 2: ON PK Gain 1 Q 1\nFilter 3: ON XYZ Fc 100\n"
                  "Filter 4: AUTO PK Fc 100\nFilter 5:\nFilter 6: ON\nFilter 7: ON PK Fc -100\n",
                  0,
                  {},
                  7,
                  false},
        ParseCase{"OtherLinesCounted", "Channel: L\nDevice: X\nPre 3\nPREAMPLIFIER 2\n", 2, {}, 3, true},
        ParseCase{"CommentsAndBlanksNotCounted", "# comment\n   # indented comment\n\n \t \n\v\n", 0, {}, 0, false},
        ParseCase{"WindowsLineEnds",
                  "# exported\r\nPreamp: -3 dB\r\nFilter 1: ON PK Fc 100 Hz Gain 2 dB Q 1\r\n\r\n",
                  -3,
                  {{T::PK, true, 100, 2, 1}},
                  0,
                  true},
        ParseCase{"Empty", "", 0, {}, 0, false}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

TEST(HeadphoneProfileText, KeepsTheFirst32BandsOf40)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i)
        lines.push_back(filterLine(i, 100.0 * i));
    const auto parsed = parseHeadphoneProfile(join(lines));
    EXPECT_TRUE(parsed.ok);
    // Bands 33 to 40 are well formed but over the limit, so they are counted like lines that could
    // not be read. The last band kept is number 32, at 3200 Hz.
    EXPECT_EQ(parsed.unsupportedLines, 8);
    ASSERT_EQ(parsed.profile.bands.size(), 32u);
    EXPECT_EQ(parsed.profile.bands.back().frequencyHz, 3200.0);
}

TEST(HeadphoneProfileText, ReadsOnlyTheFirst64KiB)
{
    // The last line read is cut at byte 65536, inside its frequency "1000".
    const std::string cutLine = "Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\n";
    // The bytes of the cut line that stay within the limit: 19 in front of the frequency plus its
    // first two digits, 21 in all.
    const std::size_t keep = cutLine.find("1000") + 2;
    std::string text = "Preamp: -2 dB\n";
    const std::string filler = "# " + std::string(60, 'x') + "\n";
    // Adds 63-byte comment lines for as long as another one still leaves room for the 21 bytes of
    // the cut line.
    while (text.size() + filler.size() + keep <= maxHeadphoneProfileTextBytes)
        text += filler;
    // One shorter comment line closes the gap exactly. After 1039 filler lines the text has 14 +
    // 65457 = 65471 bytes, so 43 signs and a line break bring it to 65515, and 21 more make 65536.
    // The subtraction is unsigned and needs at least one byte of gap for the line break.
    text += std::string(maxHeadphoneProfileTextBytes - keep - text.size() - 1, '#') + "\n";
    ASSERT_EQ(text.size() + keep, maxHeadphoneProfileTextBytes);
    text += cutLine + "Filter 2: ON PK Fc 500 Hz Gain 3 dB Q 1\nPreamp: -9 dB\n";

    const auto parsed = parseHeadphoneProfile(text);
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.unsupportedLines, 0);
    // The second preamp lies beyond the limit and must not replace the first.
    EXPECT_EQ(parsed.profile.preampDb, -2.0);
    ASSERT_EQ(parsed.profile.bands.size(), 1u);
    // What remains of the line ends in Fc 10, so the frequency is 10 Hz, and gain and Q take their
    // defaults because their keywords were cut off.
    EXPECT_EQ(parsed.profile.bands[0], (EqBand{T::PK, true, 10, 0, 0.7071}));
}

TEST(HeadphoneProfileText, ParsesHostileBytesWithoutFailing)
{
    std::string text;
    // The factor is odd, so the sequence runs through all 256 byte values, zero bytes and line
    // breaks among them, before it repeats. The length also exceeds the 64 KiB limit, and the
    // largest product, 69999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 70000; ++i)
        text += static_cast<char>((i * 7919) % 256);
    const auto parsed = parseHeadphoneProfile(text);
    // What such bytes parse to is left open; just the bounds of the result are fixed.
    EXPECT_GE(parsed.unsupportedLines, 0);
    EXPECT_LE(parsed.profile.bands.size(), maxHeadphoneProfileBands);
}

namespace quillon
{
// Names the profile in test listings instead of dumping its bytes.
void PrintTo(const HeadphoneProfile& profile, std::ostream* out)
{
    *out << profile.name;
}
} // namespace quillon

class ProfileRoundTrip : public ::testing::TestWithParam<HeadphoneProfile>
{
};

TEST_P(ProfileRoundTrip, GivesBackThePreampAndBandsToSixDigits)
{
    const HeadphoneProfile& original = GetParam();
    const auto parsed = parseHeadphoneProfile(headphoneProfileToText(original));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.unsupportedLines, 0);
    // The writer puts the name in a comment line, which the parser skips, so the name does not
    // survive the trip.
    EXPECT_TRUE(parsed.profile.name.empty());
    EXPECT_FALSE(parsed.profile.builtIn);
    // Rounding to six significant digits moves a value by at most 5e-6 of its size. For example,
    // 1234.5678 is written as 1234.57, which is off by 0.0022 where about 0.0062 is allowed. An
    // expected 0 leaves practically no room but 0 itself.
    auto near6 = [](double actual, double expected)
    { return std::abs(actual - expected) <= 5e-6 * std::abs(expected) + 1e-300; };
    EXPECT_TRUE(near6(parsed.profile.preampDb, original.preampDb)) << parsed.profile.preampDb;
    // Stops the test on a different count, since the loop indexes both vectors by the original's
    // size.
    ASSERT_EQ(parsed.profile.bands.size(), original.bands.size());
    for (std::size_t i = 0; i < original.bands.size(); ++i)
    {
        const EqBand& a = parsed.profile.bands[i];
        const EqBand& b = original.bands[i];
        // The writer leaves out the gain of low-pass and high-pass bands, so a stored gain such as
        // 7 comes back as 0.
        const bool gainless = b.type == T::LP || b.type == T::HP;
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.enabled, b.enabled) << i;
        EXPECT_TRUE(near6(a.frequencyHz, b.frequencyHz)) << i << ": " << a.frequencyHz;
        EXPECT_TRUE(near6(a.gainDb, gainless ? 0.0 : b.gainDb)) << i << ": " << a.gainDb;
        EXPECT_TRUE(near6(a.q, b.q)) << i << ": " << a.q;
    }
}

HeadphoneProfile awkwardProfile()
{
    HeadphoneProfile profile;
    // The name contains line breaks followed by what looks like a filter and a preamp line. If the
    // writer let the breaks through, the parser would find a fifth band and a preamp of -30 dB,
    // and the round trip would fail.
    profile.name = "Line\nFilter 9: ON PK Fc 100 Hz Gain 30 dB Q 1\r\nPreamp: -30";
    profile.preampDb = -12.345678;
    // The values lie within the parser's clamps, some right at the edge: -29.999999 is written as
    // -30, and 0.05 is the lowest Q. A value outside would come back changed.
    profile.bands = {{T::LP, false, 80, 7, 0.71},
                     {T::HP, true, 25.123456, -3, 0.5},
                     {T::PK, true, 1234.5678, -29.999999, 39.5},
                     {T::HSC, false, 19999.99, 0.000123456, 0.05}};
    return profile;
}

// The default profile at the end has no bands; its preamp line alone must be enough for the parse
// to succeed.
INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRoundTrip,
                         ::testing::Values(builtinHeadphoneProfiles()[0], builtinHeadphoneProfiles()[1],
                                           builtinHeadphoneProfiles()[2], builtinHeadphoneProfiles()[3],
                                           builtinHeadphoneProfiles()[4], builtinHeadphoneProfiles()[5],
                                           awkwardProfile(), HeadphoneProfile{}));

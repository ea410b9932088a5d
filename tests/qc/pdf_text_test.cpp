/*
 * Pins the PDF text helpers with fixed tables of cases, then checks the two layout helpers against
 * random bytes. Two encodings meet here: ellipsizeText and wordWrapText take and return UTF-8,
 * while escapePdfString and pdfTextWidth work on one byte per character, as utf8ToWinAnsi returns
 * it. The random-text tests therefore convert each string before measuring it. They check
 * properties instead of exact results: a shortened text is a prefix plus three dots, and a wrapped
 * line could not have taken the next word.
 */
#include "qc/pdf_text.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
struct ConversionCase
{
    const char* what;
    // A std::string, not a C string, so that a case can hold a zero byte: std::string("a\0b", 3)
    // keeps all three bytes, where a plain literal would end at the first zero.
    std::string input;
    std::string expected;
};

// Characters from U+00A0 to U+00FF keep their value as a byte, a fixed set such as the euro moves
// into 0x80-0x9F, and the rest become one "?" per character. The C1 controls must become "?"
// because their byte values are taken: U+0080 copied as 0x80 would show as a euro.
TEST(Utf8ToWinAnsi, MapsCharactersToTheirCodePageByte)
{
    // Some literals are split because a hex escape swallows every hex digit after it: "\x80" "b"
    // is two bytes, while "\x80b" would be a single escape. The malformed cases follow the
    // decoding arithmetic: C3 41 read as a two-byte sequence gives (3 << 6) | 1 = 0xC1, and five
    // FF bytes give one "?" for the first four, then the last one kept as 0xFF.
    const std::vector<ConversionCase> cases = {
        {"ascii", "Level -23 LUFS", "Level -23 LUFS"},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"e acute", "\xC3\xA9", "\xE9"},
        {"no-break space", "\xC2\xA0", "\xA0"},
        {"y diaeresis", "\xC3\xBF", "\xFF"},
        {"euro", "\xE2\x82\xAC", "\x80"},
        {"single low-9 quote", "\xE2\x80\x9A", "\x82"},
        {"double low-9 quote", "\xE2\x80\x9E", "\x84"},
        {"ellipsis", "\xE2\x80\xA6", "\x85"},
        {"per mille", "\xE2\x80\xB0", "\x89"},
        {"S caron", "\xC5\xA0", "\x8A"},
        {"OE", "\xC5\x92", "\x8C"},
        {"Z caron", "\xC5\xBD", "\x8E"},
        {"left single quote", "\xE2\x80\x98", "\x91"},
        {"right single quote", "\xE2\x80\x99", "\x92"},
        {"left double quote", "\xE2\x80\x9C", "\x93"},
        {"right double quote", "\xE2\x80\x9D", "\x94"},
        {"bullet", "\xE2\x80\xA2", "\x95"},
        {"en dash", "\xE2\x80\x93", "\x96"},
        {"em dash", "\xE2\x80\x94", "\x97"},
        {"trade mark", "\xE2\x84\xA2", "\x99"},
        {"s caron", "\xC5\xA1", "\x9A"},
        {"oe", "\xC5\x93", "\x9C"},
        {"z caron", "\xC5\xBE", "\x9E"},
        {"Y diaeresis", "\xC5\xB8", "\x9F"},
        {"French phrase",
         "Pi\xC3\xA8"
         "ce \xC5\x93uvre \xE2\x80\x99 \xC3\xA0 10\xE2\x80\xAF%",
         "Pi\xE8"
         "ce \x9Cuvre \x92 \xE0 10?%"},
        {"rightwards arrow", "\xE2\x86\x92", "?"},
        {"C1 control U+0085", "\xC2\x85", "?"},
        {"C1 control U+009F", "\xC2\x9F", "?"},
        {"C1 control U+0080", "\xC2\x80", "?"},
        {"florin not mapped", "\xC6\x92", "?"},
        {"dagger not mapped", "\xE2\x80\xA0", "?"},
        {"modifier circumflex not mapped", "\xCB\x86", "?"},
        {"single guillemet not mapped", "\xE2\x80\xB9", "?"},
        {"small tilde not mapped", "\xCB\x9C", "?"},
        {"four-byte emoji",
         "a\xF0\x9F\x98\x80"
         "b",
         "a?b"},
        // Malformed input: read byte by byte where a sequence cannot be complete, never past the end.
        {"stray continuation in C1 range",
         "a\x80"
         "b",
         "a?b"},
        {"stray continuation in Latin-1 range", "\xA9", "\xA9"},
        {"two-byte lead at the end", "ab\xC3", "ab\xC3"},
        {"three-byte sequence cut to two", "\xE2\x82", "?"},
        {"four-byte lead with two bytes after", "\xF0\x9F\x98", "?"},
        {"lead followed by ASCII swallows it",
         "\xC3"
         "A",
         "\xC1"},
        {"bytes FF", "\xFF\xFF\xFF\xFF\xFF", "?\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToWinAnsi(c.input), c.expected) << c.what;
}

// Printing ASCII up to "~" passes through, the three PDF delimiters get a backslash, and other
// bytes become a backslash with three octal digits: 0xE9 is 3 x 64 + 5 x 8 + 1, so \351. The fixed
// three digits matter, since a shorter escape such as \12 would absorb a digit that follows it in
// the text.
TEST(EscapePdfString, EscapesDelimitersAndNonPrintingBytes)
{
    const std::vector<ConversionCase> cases = {
        {"plain", "Loudness 1.0 ~ OK", "Loudness 1.0 ~ OK"},
        {"parentheses", "(-23.0)", "\\(-23.0\\)"},
        {"backslash", "a\\b", "a\\\\b"},
        {"e acute", "\xE9", "\\351"},
        {"line feed", "\n", "\\012"},
        {"nul", std::string("\0", 1), "\\000"},
        {"unit separator", "\x1F", "\\037"},
        {"delete", "\x7F", "\\177"},
        {"euro byte", "\x80", "\\200"},
        {"top byte", "\xFF", "\\377"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapePdfString(c.input), c.expected) << c.what;
}

// Widths are thousandths of the point size, summed per byte: "Hello" is 722 + 556 + 222 + 222 +
// 556 = 2278, so 27.336 at 12 points. Bold multiplies the sum by 1.06 instead of using a second
// table. Control bytes and bytes from 0x80 up count 556 each in these cases.
TEST(PdfTextWidth, UsesHelveticaWidthsAndBoldFactor)
{
    struct Case
    {
        // Code page bytes, not UTF-8: "\xE9" is one character here and is counted once.
        std::string bytes;
        double size;
        bool bold;
        double expected;
    };
    const std::vector<Case> cases = {
        {"A", 10, false, 6.67},
        {"\xE9", 10, false, 5.56},
        {"A", 10, true, 6.67 * 1.06},
        {" ", 10, false, 2.78},
        {"'", 10, false, 1.91},
        {"`", 10, false, 3.33},
        {"^", 10, false, 4.69},
        {"~", 10, false, 5.84},
        {"@", 10, false, 10.15},
        {"W", 10, false, 9.44},
        {"m", 10, false, 8.33},
        {"i", 10, false, 2.22},
        {"|", 10, false, 2.60},
        {"{", 10, false, 3.34},
        {"0123456789", 1000, false, 5560},
        {"Hello", 12, false, 27.336},
        {"\x1F\x7F\x80\xFF", 1000, false, 4 * 556},
        {std::string("\0", 1), 1000, false, 556},
        {"", 10, true, 0},
    };
    // The widths are sums of floating-point products, so they are compared within 1e-9 and not for
    // equality.
    for (const auto& c : cases)
        EXPECT_NEAR(pdfTextWidth(c.bytes, c.size, c.bold), c.expected, 1e-9) << '"' << c.bytes << '"';
}

// The width limit is inclusive and applies to the text with its dots. "Hell..." is 17.22 + 8.34 =
// 25.56 and fits 30, while "Hello..." would need 31.12. The dots come back even where they do not
// fit themselves, as for "WWW" in 5. Cuts fall between characters as utf8ToWinAnsi reads them, so
// C3 followed by "A" stays together.
TEST(EllipsizeText, ShortensAtWholeCharacters)
{
    struct Case
    {
        const char* what;
        std::string text;
        double maxWidth;
        bool bold;
        std::string expected;
    };
    // All at 10 points: "Hello" is 22.78 wide, "..." 8.34.
    const std::vector<Case> cases = {
        {"fits exactly", "Hello", 22.78, false, "Hello"},
        {"empty", "", 0, false, ""},
        {"shortened", "Hello world", 30, false, "Hell..."},
        {"bold is wider", "Hello", 22.78, true, "He..."},
        {"nothing fits", "WWW", 5, false, "..."},
        {"two-byte characters kept whole", "\xC3\xA9t\xC3\xA9s", 14, false, "\xC3\xA9..."},
        {"three-byte characters kept whole", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 15, false, "\xE2\x82\xAC..."},
        {"lead byte at the end", "ab\xC3", 15, false, "a..."},
        {"stray continuation bytes", "\x80\x80\x80\x80", 20, false, "\x80\x80..."},
        {"unfinished sequence read as one character",
         "x\xC3"
         "Ayz",
         20, false,
         "x\xC3"
         "A..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ellipsizeText(c.text, c.maxWidth, 10, c.bold), c.expected) << c.what;
}

// Any run of separators counts as one blank and those at the ends vanish. Even an empty text gives
// one empty line, so a caller can rely on a first line. A word is never split: one wider than the
// limit takes a line of its own and overflows.
TEST(WordWrapText, BreaksBetweenWords)
{
    struct Case
    {
        const char* what;
        std::string text;
        double maxWidth;
        std::vector<std::string> expected;
    };
    // At 10 points "aaa" is 16.68 wide and "aaa bbb" 36.14.
    const std::vector<Case> cases = {
        {"empty", "", 100, {""}},
        {"only separators", " \t\n\r\v\f ", 100, {""}},
        {"line break is a blank", "one two\nthree", 1000, {"one two three"}},
        {"separators collapse", "  a \t\r\n b  ", 1000, {"a b"}},
        {"exact fit stays on the line", "aaa bbb ddd", 36.14, {"aaa bbb", "ddd"}},
        {"just too wide", "aaa bbb ddd", 36, {"aaa", "bbb", "ddd"}},
        {"long word overflows alone", "a verylongword b", 20, {"a", "verylongword", "b"}},
        {"accented words", "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 20, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}},
        {"zero width", "a b", 0, {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordWrapText(c.text, c.maxWidth, 10), c.expected) << c.what;
}

/** Random byte strings mixing ASCII, separators, valid multi-byte characters and broken sequences. */
std::vector<std::string> randomTexts()
{
    // The cut sequences can join with the piece that follows: C3 then 80 makes a valid character,
    // C3 then "a" a broken one. The blank is listed twice, which doubles its chance.
    static const std::vector<std::string> pieces = {"a",
                                                    "W",
                                                    "i",
                                                    " ",
                                                    " ",
                                                    "\t",
                                                    "\n",
                                                    "(",
                                                    "\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x98\x80",
                                                    "\xC3",
                                                    "\xE2\x82",
                                                    "\xF0\x9F",
                                                    "\x80",
                                                    "\xBF",
                                                    "\xFF",
                                                    "ab",
                                                    "word"};
    // The fixed seed makes a failure repeatable. The draws use the remainder directly because the
    // output of std::mt19937 is set by the standard, while that of the library's distributions may
    // differ between implementations.
    std::mt19937 random(1234);
    std::vector<std::string> texts;
    for (int n = 0; n < 400; ++n)
    {
        std::string text;
        // Between 0 and 23 pieces, so empty texts can occur too.
        const auto count = random() % 24;
        for (unsigned i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        texts.push_back(text);
    }
    return texts;
}

TEST(EllipsizeText, ResultIsAFittingPrefixOnAnyBytes)
{
    for (const auto& text : randomTexts())
    {
        // The dots alone are 8.34 wide, so width 0 covers the case where not even they fit, and 12
        // leaves room for little more than a narrow letter.
        for (const double maxWidth : {0.0, 12.0, 30.0, 60.0})
        {
            const std::string result = ellipsizeText(text, maxWidth, 10, false);
            // An unchanged result claims that the whole text fits, so that is what must be
            // measured.
            if (result == text)
            {
                EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(text), 10, false), maxWidth);
                continue;
            }
            // Stops the test before the subtraction below could wrap around on a result shorter
            // than the dots.
            ASSERT_GE(result.size(), 3u);
            ASSERT_EQ(result.substr(result.size() - 3), "...");
            const std::string kept = result.substr(0, result.size() - 3);
            ASSERT_EQ(text.compare(0, kept.size(), kept), 0) << "not a prefix";
            // The kept characters read the same with or without what followed them.
            EXPECT_EQ(utf8ToWinAnsi(result), utf8ToWinAnsi(kept) + "...");
            // With nothing kept the result is the bare dots, which may exceed the limit.
            if (!kept.empty())
            {
                EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(result), 10, false), maxWidth);
            }
        }
    }
}

TEST(WordWrapText, LinesAreGreedyAndFitOnAnyBytes)
{
    for (const auto& text : randomTexts())
    {
        const double maxWidth = 40;
        const auto lines = wordWrapText(text, maxWidth, 10);
        ASSERT_FALSE(lines.empty());
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const std::string& line = lines[i];
            // A line of several words fits; a lone word may overflow.
            if (line.find(' ') != std::string::npos)
            {
                EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(line), 10, false), maxWidth) << line;
            }
            if (i + 1 < lines.size())
            {
                const std::string& next = lines[i + 1];
                // Lines join their words with single blanks, so the first word ends at the first
                // blank; without one, substr takes the whole line.
                const std::string firstWord = next.substr(0, next.find(' '));
                // Proves the wrapping greedy: if this line plus the next word still fitted, the
                // break came too early.
                EXPECT_GT(pdfTextWidth(utf8ToWinAnsi(line + " " + firstWord), 10, false), maxWidth)
                    << "the next word would have fitted: " << line;
            }
        }
    }
}
} // namespace

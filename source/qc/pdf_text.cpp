#include "qc/pdf_text.h"

#include <array>
#include <cstdint>

namespace quillon
{
namespace
{
/** One character as the converter reads it: its code point and how many bytes it takes. */
struct DecodedChar
{
    std::uint32_t codePoint = 0;
    std::size_t length = 1;
};

/** Reads the character at pos (pos < text.size()). Continuation bytes are not validated; a lead byte whose
    sequence is cut short by the end of the text takes the longest form that still fits, down to the byte
    alone. */
DecodedChar decodeAt(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i)
    { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[pos + i])); };
    const std::size_t remaining = text.size() - pos;
    const std::uint32_t b0 = byte(0);
    if (b0 >= 0xF0 && remaining >= 4)
        return {(b0 & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F), 4};
    if (b0 >= 0xE0 && remaining >= 3)
        return {(b0 & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F), 3};
    if (b0 >= 0xC0 && remaining >= 2)
        return {(b0 & 0x1F) << 6 | (byte(1) & 0x3F), 2};
    return {b0, 1};
}

struct WinAnsiExtra
{
    std::uint32_t codePoint;
    unsigned char byte;
};

// The characters beyond Latin-1 that the report's texts use and that Windows-1252 holds in its 0x80-0x9F row.
constexpr std::array<WinAnsiExtra, 20> winAnsiExtras{{
    {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0178, 0x9F}, {0x017D, 0x8E}, {0x017E, 0x9E},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94},
    {0x201E, 0x84}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x20AC, 0x80}, {0x2122, 0x99},
}};

unsigned char winAnsiByte(std::uint32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (const auto& extra : winAnsiExtras)
        if (extra.codePoint == codePoint)
            return extra.byte;
    return '?';
}

// Advance widths of Helvetica for the bytes 32 to 126 under WinAnsiEncoding, in thousandths of the font size
// (quotesingle at 39 and grave at 96, asciicircum and asciitilde at 94 and 126).
constexpr std::array<std::uint16_t, 95> helveticaWidths{{
    278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // 32-47:  !"#$%&'()*+,-./
    556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, // 48-63: 0-9 :;<=>?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // 64-79: @A-O
    667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556, // 80-95: P-Z [\]^_
    333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, // 96-111: `a-o
    556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,      // 112-126: p-z {|}~
}};

/** Width of every byte without a Helvetica entry here: controls, 127 and the upper half of the code page. */
constexpr std::int64_t defaultGlyphUnits = 556;

std::int64_t glyphUnits(unsigned char byte)
{
    if (byte >= 32 && byte <= 126)
        return helveticaWidths[byte - 32];
    return defaultGlyphUnits;
}

std::int64_t charUnits(const DecodedChar& c)
{
    return glyphUnits(winAnsiByte(c.codePoint));
}

/** Points from a sum of glyph widths; the one formula behind every width, so that sums made piece by piece
    compare exactly with a measure of the whole text. */
double unitsToPoints(std::int64_t units, double size, bool bold)
{
    const double width = static_cast<double>(units) * size / 1000.0;
    return bold ? width * 1.06 : width;
}

constexpr std::string_view ellipsis = "...";
constexpr std::int64_t ellipsisUnits = 3 * 278;

/** The width of a UTF-8 text's Windows-1252 form, with where its last character starts and that character's
    own width: appending to the text can change only how that last character reads. */
struct TextMeasure
{
    std::int64_t units = 0;
    std::size_t lastStart = 0;
    std::int64_t lastUnits = 0;
};

TextMeasure measureUtf8(std::string_view text)
{
    TextMeasure measure;
    for (std::size_t pos = 0; pos < text.size();)
    {
        const DecodedChar c = decodeAt(text, pos);
        measure.lastStart = pos;
        measure.lastUnits = charUnits(c);
        measure.units += measure.lastUnits;
        pos += c.length;
    }
    return measure;
}

bool isWordSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

std::string utf8ToWinAnsi(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
    {
        const DecodedChar c = decodeAt(text, pos);
        bytes.push_back(static_cast<char>(winAnsiByte(c.codePoint)));
        pos += c.length;
    }
    return bytes;
}

std::string escapePdfString(std::string_view bytes)
{
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char ch : bytes)
    {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '(' || b == ')' || b == '\\')
        {
            escaped.push_back('\\');
            escaped.push_back(ch);
        }
        else if (b < 32 || b >= 127)
        {
            escaped.push_back('\\');
            escaped.push_back(static_cast<char>('0' + (b >> 6)));
            escaped.push_back(static_cast<char>('0' + ((b >> 3) & 7)));
            escaped.push_back(static_cast<char>('0' + (b & 7)));
        }
        else
        {
            escaped.push_back(ch);
        }
    }
    return escaped;
}

double pdfTextWidth(std::string_view winAnsiBytes, double size, bool bold)
{
    std::int64_t units = 0;
    for (const char ch : winAnsiBytes)
        units += glyphUnits(static_cast<unsigned char>(ch));
    return unitsToPoints(units, size, bold);
}

std::string ellipsizeText(std::string_view text, double maxWidth, double size, bool bold)
{
    // Every character has a positive width, so the prefixes that fit with "..." are exactly the shorter ones:
    // one pass finds the longest, the same text that removing characters from the end one by one reaches.
    std::int64_t prefixUnits = 0;
    std::size_t bestEnd = 0;
    bool anyFits = false;
    for (std::size_t pos = 0; pos < text.size();)
    {
        const DecodedChar c = decodeAt(text, pos);
        prefixUnits += charUnits(c);
        pos += c.length;
        if (pos < text.size() && unitsToPoints(prefixUnits + ellipsisUnits, size, bold) <= maxWidth)
        {
            bestEnd = pos;
            anyFits = true;
        }
    }
    if (unitsToPoints(prefixUnits, size, bold) <= maxWidth)
        return std::string(text);
    std::string shortened(anyFits ? text.substr(0, bestEnd) : std::string_view{});
    shortened += ellipsis;
    return shortened;
}

std::vector<std::string> wordWrapText(std::string_view text, double maxWidth, double size)
{
    std::vector<std::string> lines;
    std::string line;
    TextMeasure lineMeasure;
    for (std::size_t pos = 0; pos < text.size();)
    {
        if (isWordSeparator(text[pos]))
        {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !isWordSeparator(text[end]))
            ++end;
        const std::string_view word = text.substr(pos, end - pos);
        pos = end;

        if (line.empty())
        {
            line = word;
            lineMeasure = measureUtf8(word);
            continue;
        }
        // Only the line's last character can read differently once the blank and the word follow it (an
        // unfinished sequence takes the next bytes), so only that tail is measured again: linear, not quadratic.
        std::string tail = line.substr(lineMeasure.lastStart);
        tail += ' ';
        tail += word;
        const TextMeasure tailMeasure = measureUtf8(tail);
        const std::int64_t candidateUnits = lineMeasure.units - lineMeasure.lastUnits + tailMeasure.units;
        if (unitsToPoints(candidateUnits, size, false) > maxWidth)
        {
            lines.push_back(std::move(line));
            line = word;
            lineMeasure = measureUtf8(word);
        }
        else
        {
            lineMeasure = {candidateUnits, lineMeasure.lastStart + tailMeasure.lastStart, tailMeasure.lastUnits};
            line += ' ';
            line += word;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    if (lines.empty())
        lines.emplace_back();
    return lines;
}
} // namespace quillon

/*
 * Converts headphone profiles to and from line-based parametric-EQ text. Reading cuts the text to
 * a byte limit, splits it into lines and whitespace-separated tokens, and dispatches on the first
 * token to a preamp or a filter reader; values outside the supported range are clamped, and lines
 * that cannot be used are counted. Writing emits the same keywords the reader looks for, so
 * exported bands can be imported again, to six significant digits. Numbers go through
 * std::from_chars and std::to_chars, which ignore the locale. No state is kept between calls.
 */
#include "engine/headphone_profile_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace quillon
{
namespace
{
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** Whether a decimal number that std::from_chars found out of range lies below
    the smallest double (true) or above the largest (false): the position of its
    first significant digit plus its exponent tells which. */
bool decimalUnderflows(const char* first, const char* last)
{
    // Being roughly right is enough, since the input is known to be out of range and its exponent
    // therefore far from 0. "1e-400" gives 1 - 400 = -399, an underflow; "1e400" gives 1 + 400 =
    // 401, an overflow.
    long long magnitude = 0; // decimal exponent of the first significant digit, roughly
    bool seenPoint = false;
    bool seenSignificant = false;
    const char* p = first;
    for (; p != last && (isDigit(*p) || *p == '.'); ++p)
    {
        if (*p == '.')
        {
            seenPoint = true;
            continue;
        }
        if (!seenSignificant && *p != '0')
            seenSignificant = true;
        // Digits before the point raise the magnitude from the first non-zero one on; zeros
        // straight after the point lower it, so "0.001" counts as -2.
        if (seenSignificant && !seenPoint)
            ++magnitude;
        else if (!seenSignificant && seenPoint)
            --magnitude;
    }
    if (p != last && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '-' || *p == '+'))
            ++p;
        long long exponent = 0;
        // The cap keeps a very long run of exponent digits from overflowing the integer, while the
        // result stays large enough to decide the sign of the sum.
        for (; p != last && isDigit(*p); ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude <= 0;
}

/** The number written the way this format writes numbers: like a classic-locale
    stream with precision 6 (general notation, no trailing zeros). */
std::string formatNumber(double value)
{
    // Six significant digits with sign, point and exponent, as in "-1.23457e-308", take far less
    // than 64 characters, so the conversion cannot run out of room and its error code is not
    // checked.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 6);
    return std::string(buffer.data(), result.ptr);
}

const char* bandTypeCode(EqBandType type)
{
    switch (type)
    {
    case EqBandType::LSC:
        return "LSC";
    case EqBandType::HSC:
        return "HSC";
    case EqBandType::LP:
        return "LP";
    case EqBandType::HP:
        return "HP";
    case EqBandType::PK:
        break;
    }
    return "PK";
}

// Several spellings map to one type, for example "LS" and "LSC". The code must already be
// upper-cased, and `type` is left alone when nothing matches.
bool bandTypeFromCode(const std::string& upperCode, EqBandType& type)
{
    struct Code
    {
        const char* text;
        EqBandType type;
    };
    static constexpr Code codes[] = {
        {"PK", EqBandType::PK},   {"PEQ", EqBandType::PK}, {"LSC", EqBandType::LSC}, {"LS", EqBandType::LSC},
        {"HSC", EqBandType::HSC}, {"HS", EqBandType::HSC}, {"LP", EqBandType::LP},   {"LPQ", EqBandType::LP},
        {"HP", EqBandType::HP},   {"HPQ", EqBandType::HP},
    };
    for (const auto& code : codes)
        if (upperCode == code.text)
        {
            type = code.type;
            return true;
        }
    return false;
}

std::vector<std::string> splitTokens(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    while (pos < line.size())
    {
        while (pos < line.size() && isCSpace(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !isCSpace(line[pos]))
            ++pos;
        if (pos > start)
            tokens.emplace_back(line.substr(start, pos - start));
    }
    return tokens;
}

/** Blank lines and comments are skipped without being counted. */
bool isBlankOrComment(std::string_view line)
{
    const auto first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

/** Reads a "Filter" line into a band; false when the line cannot be a band. */
bool readFilterLine(const std::vector<std::string>& tokens, EqBand& band)
{
    // "Filter: ON ..." and "Filter1: ON ..." carry the switch second, "Filter 1: ON ..." third.
    const std::size_t switchIndex = tokens[0].find(':') != std::string::npos ? 1 : 2;
    // The type code must follow the switch. This check also keeps both token accesses below in
    // range, for instance when the line is just "Filter".
    if (switchIndex + 1 >= tokens.size())
        return false;
    const std::string onOff = upperCaseToken(tokens[switchIndex]);
    if (onOff != "ON" && onOff != "OFF")
        return false;
    EqBandType type{};
    if (!bandTypeFromCode(upperCaseToken(tokens[switchIndex + 1]), type))
        return false;

    // Gain and Q may be missing from the line, so the band starts from their defaults. It is
    // overwritten before the frequency is checked, so its content means nothing when false is
    // returned.
    band = EqBand{type, onOff == "ON", 1000.0, 0.0, 0.7071};
    double frequency = 0.0;
    // Unlike gain and Q, a positive frequency is required; without one the whole line is refused.
    if (!findKeywordValue(tokens, "FC", frequency) || !(frequency > 0.0))
        return false;
    band.frequencyHz = frequency;
    double gain = 0.0;
    if (findKeywordValue(tokens, "GAIN", gain))
        band.gainDb = std::clamp(gain, -30.0, 30.0);
    double q = 0.0;
    // A Q that is missing, zero or negative keeps 0.7071, while a positive one is clamped: 100
    // becomes 40.
    if (findKeywordValue(tokens, "Q", q) && q > 0.0)
        band.q = std::clamp(q, 0.05, 40.0);
    return true;
}

HeadphoneProfileParse parseText(std::string_view text)
{
    HeadphoneProfileParse result;
    bool accepted = false;
    std::size_t pos = 0;
    for (;;)
    {
        const std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Files with CRLF line ends leave a "\r" after the split at "\n".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        // A line made only of other whitespace, such as a form feed, passes the blank test but
        // yields no tokens, so it is skipped uncounted too.
        const auto tokens = isBlankOrComment(line) ? std::vector<std::string>{} : splitTokens(line);
        if (!tokens.empty())
        {
            const std::string keyword = upperCaseToken(tokens[0]);
            bool lineAccepted = false;
            double preamp = 0.0;
            EqBand band;
            // A prefix match accepts "Preamp:" as well as "Preamp", and "Filter1:" as well as
            // "Filter". The preamp value has to be a token of its own, and a later preamp line
            // replaces an earlier one.
            if (keyword.starts_with("PREAMP"))
            {
                if (tokens.size() > 1 && parseProfileNumber(tokens[1], preamp))
                {
                    result.profile.preampDb = std::clamp(preamp, -40.0, 20.0);
                    lineAccepted = true;
                }
            }
            else if (keyword.starts_with("FILTER"))
            {
                // The line is parsed before the limit is checked, but either failure has the same
                // effect: the 33rd valid filter is counted as unsupported and the first 32 stay.
                if (readFilterLine(tokens, band) && result.profile.bands.size() < maxHeadphoneProfileBands)
                {
                    result.profile.bands.push_back(band);
                    lineAccepted = true;
                }
            }
            if (lineAccepted)
                accepted = true;
            else
                ++result.unsupportedLines;
        }

        // The last line needs no line break. If the text ends in one, the final pass sees an empty
        // line, which is not counted.
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    result.ok = accepted;
    return result;
}
} // namespace

std::string upperCaseToken(std::string_view token)
{
    std::string upper(token);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool parseProfileNumber(std::string_view token, double& value)
{
    std::string text(token);
    // The replacement works on a copy, so "-6,5" is read as -6.5 and the caller's token is
    // untouched.
    std::replace(text.begin(), text.end(), ',', '.');
    const char* first = text.data();
    const char* const last = text.data() + text.size();

    // std::from_chars takes no sign of its own here: the sign is read as the C
    // library reads it, a "+" included.
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-'))
    {
        negative = *first == '-';
        ++first;
    }
    // std::from_chars accepts a leading "-" itself, so without this test "+-5" would be read as
    // -5.
    if (first == last || *first == '+' || *first == '-')
        return false;

    auto format = std::chars_format::general;
    // std::from_chars takes hexadecimal digits without their "0x", so the prefix is skipped here:
    // "0x1F" is read from "1F" and gives 31. A bare "0x" stays in the general format and reads as
    // 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
    {
        const char c = first[2];
        const bool hexDigit = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.';
        if (hexDigit)
        {
            format = std::chars_format::hex;
            first += 2;
        }
    }

    double parsed = 0.0;
    const auto result = std::from_chars(first, last, parsed, format);
    // On a range error the parsed value is not set, but the end pointer still marks where the
    // number stops. A number too small for a double becomes 0; one too large is refused.
    if (result.ec == std::errc::result_out_of_range)
    {
        if (format == std::chars_format::hex || !decimalUnderflows(first, result.ptr))
            return false; // beyond the largest double: not finite
        parsed = 0.0;
    }
    else if (result.ec != std::errc{})
    {
        if (format != std::chars_format::hex)
            return false;
        parsed = 0.0; // "0x" without hex digits reads as the 0 before the "x"
    }
    // The general format also accepts "inf" and "nan", which must not reach a profile.
    if (!std::isfinite(parsed))
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

bool findKeywordValue(const std::vector<std::string>& tokens, std::string_view upperKeyword, double& value)
{
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    {
        if (upperCaseToken(tokens[i]) != upperKeyword)
            continue;
        double number = 0.0;
        // A keyword without a number after it does not end the search; a later occurrence can
        // still match.
        if (!parseProfileNumber(tokens[i + 1], number))
            continue;
        if (i + 2 < tokens.size() && upperCaseToken(tokens[i + 2]) == "KHZ")
            number *= 1000.0;
        value = number;
        return true;
    }
    return false;
}

std::string headphoneProfileToText(const HeadphoneProfile& profile)
{
    // A line break in the name would start a line of its own, which a later
    // import would read as a preamp or filter line.
    std::string name = profile.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');

    std::string text;
    text += "# Quillon headphone profile: " + name + "\n";
    text += "# Generic tonal signature (EQ only): not a specific headphone model, no spatial simulation.\n";
    text += "Preamp: " + formatNumber(profile.preampDb) + " dB\n";
    int number = 1;
    // Disabled bands are written as OFF and not dropped, so they survive a round trip with their
    // settings.
    for (const EqBand& band : profile.bands)
    {
        text += "Filter " + std::to_string(number++) + ": ";
        text += band.enabled ? "ON " : "OFF ";
        text += bandTypeCode(band.type);
        text += " Fc " + formatNumber(band.frequencyHz) + " Hz";
        // The reader leaves the gain at 0 dB when the keyword is missing, so a gain stored in an
        // LP or HP band is lost on re-import.
        if (band.type != EqBandType::LP && band.type != EqBandType::HP)
            text += " Gain " + formatNumber(band.gainDb) + " dB";
        text += " Q " + formatNumber(band.q) + "\n";
    }
    return text;
}

HeadphoneProfileParse parseHeadphoneProfile(std::string_view text) noexcept
{
    try
    {
        // The cut can fall inside a line; what is left of that line is then parsed like any other.
        return parseText(text.substr(0, std::min(text.size(), maxHeadphoneProfileTextBytes)));
    }
    catch (...)
    {
        // Allocation can throw in the parser. Whatever was read up to then is dropped, and the
        // empty result has `ok` false.
        return {};
    }
}
} // namespace quillon

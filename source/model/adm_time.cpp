/*
 * Reads the text of an ADM time into an exact fraction of seconds and compares such fractions by
 * value, all in integers. Each small reader strips what it has read from the front of the view it
 * is given, so `parseTime` calls them in the order of the text. What remains after the seconds
 * decides between a whole number, decimals and the "S" form.
 */
#include "model/adm_time.h"

#include <numeric>

namespace adm
{
namespace
{
// Bounds the numerator and the denominator of the "S" form, and equals the denominator that 12
// kept decimals give.
constexpr std::int64_t largestDenominator = 1'000'000'000'000; // 10^12
constexpr int keptDecimals = 12;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Reads exactly `count` digits at the front of the text into value. */
bool readDigits(std::string_view& text, std::size_t count, std::int64_t& value)
{
    if (text.size() < count)
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

/** Reads one or more digits as a number of at most 10^12 (leading zeros allowed); false beyond that. */
bool readBoundedNumber(std::string_view& text, std::int64_t& value)
{
    std::size_t length = 0;
    value = 0;
    while (length < text.size() && isDigit(text[length]))
    {
        // The value is at most 10^12 before each step, so it can reach 10^13 + 9 at most and never
        // overflows before the check.
        value = value * 10 + (text[length] - '0');
        if (value > largestDenominator)
            return false;
        ++length;
    }
    text.remove_prefix(length);
    return length > 0;
}

bool expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}
} // namespace

bool operator==(const Time& a, const Time& b)
{
    // Reducing 125 / 100 (divisor 25) and 5 / 4 (divisor 1) gives 5 / 4 twice. Cross-multiplying
    // instead could overflow with denominators near 10^12.
    const std::int64_t aDivisor = std::gcd(a.numerator, a.denominator);
    const std::int64_t bDivisor = std::gcd(b.numerator, b.denominator);
    if (aDivisor == 0 || bDivisor == 0) // 0 / 0: only equal to itself
        return aDivisor == bDivisor && a.numerator == b.numerator;
    return a.numerator / aDivisor == b.numerator / bDivisor && a.denominator / aDivisor == b.denominator / bDivisor;
}

std::optional<Time> parseTime(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);

    std::int64_t hours = 0, minutes = 0, seconds = 0;
    // "1:02:03" has a colon second, so one digit is read; a third hour digit fails at the colon
    // expected next.
    const std::size_t hourDigits = text.size() > 1 && isDigit(text[1]) ? 2 : 1;
    if (!readDigits(text, hourDigits, hours) || !expect(text, ':') || !readDigits(text, 2, minutes) ||
        !expect(text, ':') || !readDigits(text, 2, seconds) || minutes >= 60 || seconds >= 60)
        return std::nullopt;
    const std::int64_t whole = hours * 3600 + minutes * 60 + seconds;
    if (text.empty())
        return Time{whole, 1};
    if (!expect(text, '.') || text.empty())
        return std::nullopt;

    const auto sPosition = text.find('S');
    if (sPosition != std::string_view::npos)
    {
        std::string_view numeratorText = text.substr(0, sPosition);
        std::string_view denominatorText = text.substr(sPosition + 1);
        std::int64_t numerator = 0, denominator = 0;
        // Both parts must be used up entirely, so a second "S" or an inner space is refused. The
        // numerator may exceed the denominator: "00:00:01.5S4" gives 1 * 4 + 5 = 9, thus 9 / 4.
        if (!readBoundedNumber(numeratorText, numerator) || !numeratorText.empty() ||
            !readBoundedNumber(denominatorText, denominator) || !denominatorText.empty() || denominator == 0)
            return std::nullopt;
        // whole < 360000 and denominator <= 10^12: the product stays far below 2^63.
        return Time{whole * denominator + numerator, denominator};
    }

    std::int64_t fraction = 0, denominator = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (!isDigit(text[i]))
            return std::nullopt;
        // Later digits are still checked but cut off, not rounded, which keeps the denominator
        // within 10^12.
        if (i < keptDecimals)
        {
            fraction = fraction * 10 + (text[i] - '0');
            denominator *= 10;
        }
    }
    return Time{whole * denominator + fraction, denominator};
}
} // namespace adm

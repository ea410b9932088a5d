#include "model/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace quillon
{
namespace
{
constexpr int kMaxPrecision = 40;

// The widest fixed-point double: sign, 309 integer digits, point and kMaxPrecision decimals.
constexpr int kDecimalBufferSize = 400;

// Beyond this a time is no programme time; below it the count of milliseconds fits 64 bits with room.
constexpr double kLargestTimeSeconds = 1e12;

void appendUnsigned(std::string& text, std::uint64_t value, int minimumDigits)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto digits = static_cast<int>(result.ptr - buffer);
    if (digits < minimumDigits)
        text.append(static_cast<std::size_t>(minimumDigits - digits), '0');
    text.append(buffer, result.ptr);
}

std::string formatMinutesAndSeconds(double seconds, int decimals, const char* placeholder)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kLargestTimeSeconds)
        return placeholder;

    // Round the whole time to the printed precision before splitting off the minutes: splitting first
    // lets 59.96 s round to "0:60.0". The rounded text is exact, so its digits give the count of units.
    const std::string rounded = formatDecimal(std::fabs(seconds), decimals);
    std::uint64_t units = 0;
    for (const char c : rounded)
        if (c >= '0' && c <= '9')
            units = units * 10 + static_cast<std::uint64_t>(c - '0');

    std::uint64_t unitsPerSecond = 1;
    for (int i = 0; i < decimals; ++i)
        unitsPerSecond *= 10;
    const std::uint64_t unitsPerMinute = 60 * unitsPerSecond;

    std::string text;
    if (std::signbit(seconds) && units != 0)
        text += '-';
    appendUnsigned(text, units / unitsPerMinute, 1);
    text += ':';
    const std::uint64_t rest = units % unitsPerMinute;
    appendUnsigned(text, rest / unitsPerSecond, 2);
    text += '.';
    appendUnsigned(text, rest % unitsPerSecond, decimals);
    return text;
}
} // namespace

std::string formatDecimal(double value, int precision)
{
    if (precision < 0)
        precision = 6;
    precision = std::min(precision, kMaxPrecision);
    char buffer[kDecimalBufferSize];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (result.ec != std::errc{})
        return {}; // cannot happen: the buffer holds the widest value at the largest precision
    return std::string(buffer, result.ptr);
}

std::string formatDecimalComma(double value, int precision)
{
    return withDecimalComma(formatDecimal(value, precision));
}

std::string withDecimalComma(std::string text)
{
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string formatMinutesSeconds(double seconds)
{
    return formatMinutesAndSeconds(seconds, 1, "-:--.-");
}

std::string formatMinutesSecondsMs(double seconds)
{
    return formatMinutesAndSeconds(seconds, 3, "-:--.---");
}
} // namespace quillon

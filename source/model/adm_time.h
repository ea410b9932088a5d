#pragma once

/** Times of the ADM (ITU-R BS.2076): "hh:mm:ss.fffff" and the fractional form "hh:mm:ss.zzzzzSffff". */

#include <cstdint>
#include <optional>
#include <string_view>

namespace adm
{
/** A time of the ADM held exactly, as the fraction numerator / denominator of seconds.

    "00:00:01.25" is 125 / 100 and the fractional "00:00:01.1S4" (one second and one quarter) 5 / 4. Two times
    compare by their value, not their form. */
struct Time
{
    std::int64_t numerator = 0;
    std::int64_t denominator = 1; ///< always above 0

    /** The time in seconds. */
    double seconds() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }

    /** Equal when the values are: both fractions are compared in lowest terms. */
    friend bool operator==(const Time& a, const Time& b);
};

/** Reads a time: one or two digits of hours, two of minutes (below 60) and two of seconds (below 60), then either
    "." and any number of decimal digits (digits beyond the 12th are read but not kept: they are below a
    picosecond), or "." with the digits of a numerator, "S" and the digits of a denominator above 0 (at most
    10^12). The fraction may be left out ("00:00:10"). Surrounding white space is allowed. Empty when the text is
    not such a time. */
std::optional<Time> parseTime(std::string_view text);
} // namespace adm

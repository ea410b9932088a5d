#pragma once

#include <string>

namespace quillon
{
/** Writes a number with a fixed count of decimals, as the C format "%.*f" writes it in the "C" locale
    (decimal point, no thousands separator, halfway cases rounded to even on the exact binary value).

    Never depends on the process locale. A negative precision means 6, as in C; precisions above 40 are
    written with 40 decimals. Unlike a fixed-size C buffer the text is never cut short, however large the
    value. Not-a-number and infinities give "nan", "-nan", "inf" and "-inf". */
std::string formatDecimal(double value, int precision);

/** `formatDecimal` with every '.' turned into ',': the French form of a number. */
std::string formatDecimalComma(double value, int precision);

/** Returns the text with every '.' replaced by ','; how a French figure is made from an English one. */
std::string withDecimalComma(std::string text);

/** Writes a time in seconds as minutes and seconds with one decimal, "m:ss.s" (75.3 gives "1:15.3",
    5 gives "0:05.0"), with a point in every language.

    The time is rounded to the printed tenth before it is split into minutes and seconds, so 59.96 gives
    "1:00.0". A negative time is written with a leading minus on the whole ("-1:15.3"); one that rounds to
    zero gives "0:00.0". A time that is not finite, or whose magnitude is 1e12 s or more, gives "-:--.-". */
std::string formatMinutesSeconds(double seconds);

/** As `formatMinutesSeconds` with milliseconds, "m:ss.sss" (75.3 gives "1:15.300"); 59.9996 gives
    "1:00.000". A time that is not finite, or whose magnitude is 1e12 s or more, gives "-:--.---". */
std::string formatMinutesSecondsMs(double seconds);
} // namespace quillon

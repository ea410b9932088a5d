#pragma once

#include <string>

namespace quillon
{
// The number texts of the delivery checks, the delivery page, the reports and the waveform lanes. Language 1
// is French (decimal comma), any other value English. None depends on the process locale.

/** Whether a level holds a value: finite and above -999 (the -1000 convention for "no value"). A reading that
    is not a number or infinite comes only from damaged data and counts as no value. */
bool hasLevelValue(float level);

/** The value with `precision` decimals as "%.*f" writes it (a negative precision means 6); in French every "."
    becomes ",". The digits are never cut, however large the value; a value that is not finite gives "nan" or
    "inf" with its sign. */
std::string formatFixed(double value, int precision, int language);

/** `formatFixed` with one decimal. */
std::string formatFixed1(double value, int language);

/** A level with one decimal, a blank and its unit ("-17.6 LUFS", in French "-17,6 LUFS"); "- " and the unit
    ("- LUFS") when the level has no value (see `hasLevelValue`). */
std::string formatValueWithUnit(float value, const char* unit, int language);

/** A count or a rate as delivery rows write it: no decimals and no comma in any language ("48000"). */
std::string formatCount(double value);
} // namespace quillon

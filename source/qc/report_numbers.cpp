/*
 * Builds number texts in layers: the text with a unit uses the one-decimal form, which calls the
 * general form, where language 1 alone selects the decimal comma.
 */
#include "qc/report_numbers.h"

#include <cmath>

#include "model/number_text.h"

namespace quillon
{
bool hasLevelValue(float level)
{
    // The comparison is strict: -999.0 itself counts as no value, -998.9 as a value.
    return std::isfinite(level) && level > -999.0f;
}

std::string formatFixed(double value, int precision, int language)
{
    return language == 1 ? formatDecimalComma(value, precision) : formatDecimal(value, precision);
}

std::string formatFixed1(double value, int language)
{
    return formatFixed(value, 1, language);
}

std::string formatValueWithUnit(float value, const char* unit, int language)
{
    std::string text = hasLevelValue(value) ? formatFixed1(value, language) : std::string("-");
    text += ' ';
    text += unit;
    return text;
}

std::string formatCount(double value)
{
    return formatFixed(value, 0, 0);
}
} // namespace quillon

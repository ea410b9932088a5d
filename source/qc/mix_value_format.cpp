#include "qc/mix_value_format.h"

#include <cmath>

#include "model/number_text.h"

namespace quillon
{
namespace
{
constexpr float kNoValue = -999.0f;

std::string oneDecimal(double x, bool comma)
{
    return formatFigure(x, 1, comma);
}

// A whole number ("%.0f": halves to even), without the "-0" of a small negative value.
std::string wholeNumber(double x)
{
    std::string text = formatDecimal(x, 0);
    if (text == "-0")
        text = "0";
    return text;
}

std::string percentText(double share, bool comma)
{
    return oneDecimal(share * 100.0, comma) + " %";
}
} // namespace

std::string formatFigure(double x, int decimals, bool comma)
{
    return comma ? formatDecimalComma(x, decimals) : formatDecimal(x, decimals);
}

std::string formatReading(float x, bool french)
{
    if (!(x > kNoValue))
        return "-";
    return oneDecimal(x, french);
}

std::string formatLevel(float x, const std::string& unit, bool french)
{
    if (x <= kNoValue)
        return "-";
    return oneDecimal(x, french) + " " + unit;
}

std::string formatFrequency(float hz, bool comma)
{
    if (hz >= 1000.0f)
        return oneDecimal(static_cast<double>(hz) / 1000.0, comma) + " kHz";
    return formatDecimal(hz, 0) + " Hz";
}

std::string formatSignedMs(double seconds, bool french)
{
    // A negative zero counts as zero: its own minus sign would follow the plus.
    const double ms = seconds == 0.0 ? 0.0 : seconds * 1000.0;
    std::string text = seconds >= 0.0 ? "+" : "";
    text += oneDecimal(ms, french);
    text += " ms";
    return text;
}

std::string signPrefix(float x)
{
    return x >= 0.0f ? "+" : "";
}

std::string formatSamples(double seconds, double sampleRate)
{
    return wholeNumber(seconds * sampleRate);
}

std::string formatWholePercent(float share)
{
    // The product is taken in single precision on purpose: 0.145f x 100 is 14.5f there (15 %), while the
    // exact product of the stored share, 14.4999996, would read 14 %. Every whole-percent text goes
    // through here, so the QC tab and the mix analysis give the same figure for the same share.
    const float percent = share * 100.0f;
    return wholeNumber(std::round(percent));
}

std::string formatPercent(double share)
{
    return percentText(share, false);
}

std::string formatPercentComma(double share)
{
    return percentText(share, true);
}

std::string formatShareTriple(const std::array<double, 3>& shares, bool comma)
{
    return percentText(shares[0], comma) + " / " + percentText(shares[1], comma) + " / " +
           percentText(shares[2], comma);
}

std::string formatGainRange(const GainAutomationRecord& record, bool french)
{
    if (record.reachesSilence)
        return french ? "jusqu'au silence" : "down to silence";
    return oneDecimal(record.rangeDb, french) + " dB";
}

std::string joinNames(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    {
        if (i != 0)
            text += ", ";
        text += names[i];
    }
    if (names.size() > kShown)
        text += ", ...";
    return text + ".";
}

std::string formatTimeList(const std::vector<double>& times, std::size_t maxCount, bool withEllipsis)
{
    std::string text;
    for (std::size_t i = 0; i < times.size() && i < maxCount; ++i)
    {
        if (i != 0)
            text += ", ";
        text += formatMinutesSeconds(times[i]);
    }
    if (maxCount < times.size() && withEllipsis)
        text += text.empty() ? "..." : ", ...";
    return text;
}
} // namespace quillon

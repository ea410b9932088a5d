/*
 * Compares the text written by the value formatters with exact strings, in English and, where a
 * case asks for it, in French. Each row of one shared table holds a callable and the text it must
 * return. The table is walked twice: once as the process starts, and once with a French process
 * locale in force. Both runs expect the same strings, so a decimal comma may come only from the
 * formatter's own language choice.
 */
#include "qc/mix_value_format.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/french_locale.h"

namespace
{
using namespace quillon;

struct TextCase
{
    // Printed when the comparison fails, since the row itself says nothing about which formatter
    // it calls.
    const char* what;
    // Deferred rather than stored as a finished string, so that the formatter runs inside the
    // test, under whatever locale holds at that moment.
    std::function<std::string()> text;
    const char* expected;
};

// Gives "n1" up to "n" followed by count, so a test can sit on either side of the ten-name limit
// of joinNames: 10 names are all written, while of 11 the last is replaced by an ellipsis.
std::vector<std::string> names(int count)
{
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i)
    {
        std::string name = "n";
        name += std::to_string(i);
        list.push_back(name);
    }
    return list;
}

// Eight times exceed the limit of 6 used below and six meet it exactly, so only the longer list
// may end in an ellipsis.
const std::vector<double> kEightTimes = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
const std::vector<double> kSixTimes = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
const char* const kSixTimesText = "0:01.0, 0:02.0, 0:03.0, 0:04.0, 0:05.0, 0:06.0";

// Every formatter in both languages; shared by the locale check below.
const std::vector<TextCase>& textCases()
{
    // Built on first use and kept for both tests. Choices are made on the raw value and rounding
    // comes last: -998.96 is above the no-value mark of -999, so it prints as "-999.0" and not
    // "-", and 999.6 stays in hertz as "1000 Hz". Exact halves go to the even digit in the
    // one-decimal texts, so -1.25 gives "-1,2", but away from zero in whole percents, so 0.125
    // gives "13".
    static const std::vector<TextCase> cases = {
        {"reading no value", [] { return formatReading(-999.0f, false); }, "-"},
        {"reading tested before rounding", [] { return formatReading(-998.96f, false); }, "-999.0"},
        {"reading", [] { return formatReading(-23.04f, false); }, "-23.0"},
        {"reading fr", [] { return formatReading(-23.04f, true); }, "-23,0"},
        {"level no value", [] { return formatLevel(-1000.0f, "LUFS"); }, "-"},
        {"level no value fr", [] { return formatLevel(-999.0f, "LUFS", true); }, "-"},
        {"level", [] { return formatLevel(-23.04f, "LUFS"); }, "-23.0 LUFS"},
        {"level fr", [] { return formatLevel(-1.25f, "dBTP", true); }, "-1,2 dBTP"},
        {"level just above no value", [] { return formatLevel(-998.96f, "dB"); }, "-999.0 dB"},
        {"frequency 1000", [] { return formatFrequency(1000.0f, false); }, "1.0 kHz"},
        {"frequency 1000 fr", [] { return formatFrequency(1000.0f, true); }, "1,0 kHz"},
        {"frequency 999.6", [] { return formatFrequency(999.6f, true); }, "1000 Hz"},
        {"frequency 125", [] { return formatFrequency(125.0f, false); }, "125 Hz"},
        {"frequency 12500 fr", [] { return formatFrequency(12500.0f, true); }, "12,5 kHz"},
        {"signed ms zero", [] { return formatSignedMs(0.0); }, "+0.0 ms"},
        {"signed ms negative zero", [] { return formatSignedMs(-0.0); }, "+0.0 ms"},
        {"signed ms negative zero fr", [] { return formatSignedMs(-0.0, true); }, "+0,0 ms"},
        {"signed ms negative", [] { return formatSignedMs(-0.0123); }, "-12.3 ms"},
        {"signed ms fr", [] { return formatSignedMs(0.0125, true); }, "+12,5 ms"},
        {"signed ms", [] { return formatSignedMs(0.0125, false); }, "+12.5 ms"},
        {"sign of zero", [] { return signPrefix(0.0f); }, "+"},
        {"sign of positive", [] { return signPrefix(2.5f); }, "+"},
        {"sign of negative", [] { return signPrefix(-0.1f); }, ""},
        {"samples", [] { return formatSamples(0.01, 48000.0); }, "480"},
        {"samples negative", [] { return formatSamples(-0.005, 48000.0); }, "-240"},
        {"samples half to even down", [] { return formatSamples(2.5, 1.0); }, "2"},
        {"samples half to even up", [] { return formatSamples(3.5, 1.0); }, "4"},
        {"samples rounding to zero from below", [] { return formatSamples(-1e-6, 48000.0); }, "0"},
        {"whole percent", [] { return formatWholePercent(0.4f); }, "40"},
        {"whole percent half away from zero", [] { return formatWholePercent(0.125f); }, "13"},
        {"whole percent all", [] { return formatWholePercent(1.0f); }, "100"},
        // 0.145f lies just below 0.145; its product with 100 is 14.5 in single precision, 14.49999... in double.
        {"whole percent in single precision", [] { return formatWholePercent(0.145f); }, "15"},
        {"whole percent just below a half", [] { return formatWholePercent(0.1449999f); }, "14"},
        {"whole percent tiny negative", [] { return formatWholePercent(-0.001f); }, "0"},
        {"percent", [] { return formatPercent(0.125); }, "12.5 %"},
        {"percent fr", [] { return formatPercentComma(0.125); }, "12,5 %"},
        {"percent zero", [] { return formatPercent(0.0); }, "0.0 %"},
        {"share triple",
         [] {
             // Shares are fractions of one, and each is written as a percentage with one decimal.
             return formatShareTriple({0.2, 0.5, 0.3}, false);
         },
         "20.0 % / 50.0 % / 30.0 %"},
        {"share triple fr",
         [] {
             return formatShareTriple({0.125, 0.5, 0.375}, true);
         },
         "12,5 % / 50,0 % / 37,5 %"},
        {"gain range",
         [] {
             // The gain is a positive number of decibels, rounded to one decimal: 6.02 becomes
             // "6.0 dB".
             return formatGainRange({"Voice", 6.02, false, 1.0}, false);
         },
         "6.0 dB"},
        {"gain range fr",
         [] {
             // 12.25 has an exact binary form, so it is a true tie and goes to the even digit,
             // 12,2.
             return formatGainRange({"Voice", 12.25, false, 1.0}, true);
         },
         "12,2 dB"},
        {"gain to silence",
         [] {
             // With the third field true the wording replaces the figure, and the 60.0 appears
             // nowhere.
             return formatGainRange({"Voice", 60.0, true, 1.0}, false);
         },
         "down to silence"},
        {"gain to silence fr",
         [] {
             return formatGainRange({"Voice", 60.0, true, 1.0}, true);
         },
         "jusqu'au silence"},
        {"no names", [] { return joinNames({}); }, "."},
        {"one name", [] { return joinNames({"Voice"}); }, "Voice."},
        {"ten names", [] { return joinNames(names(10)); }, "n1, n2, n3, n4, n5, n6, n7, n8, n9, n10."},
        {"eleven names", [] { return joinNames(names(11)); }, "n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, ...."},
        {"no times", [] { return formatTimeList({}, 6, true); }, ""},
        {"two times",
         [] {
             // 75.3 seconds are 1 minute and 15.3 seconds. The later time is given first to show
             // that the list keeps its input order.
             return formatTimeList({75.3, 5.0}, 6, true);
         },
         "1:15.3, 0:05.0"},
        {"eight times with ellipsis", [] { return formatTimeList(kEightTimes, 6, true); },
         "0:01.0, 0:02.0, 0:03.0, 0:04.0, 0:05.0, 0:06.0, ..."},
        {"eight times without ellipsis", [] { return formatTimeList(kEightTimes, 6, false); }, kSixTimesText},
        {"six times", [] { return formatTimeList(kSixTimes, 6, true); }, kSixTimesText},
        {"no room for a time", [] { return formatTimeList(kSixTimes, 0, true); }, "..."},
    };
    return cases;
}

TEST(MixValueFormat, WritesEveryFormatterCase)
{
    for (const auto& c : textCases())
        EXPECT_EQ(c.text(), c.expected) << c.what;
}

TEST(MixValueFormat, TextsDoNotFollowAFrenchProcessLocale)
{
    // Has to be in place before the first formatter call, otherwise the loop would only repeat the
    // test above.
    quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    for (const auto& c : textCases())
        EXPECT_EQ(c.text(), c.expected) << c.what;
}
} // namespace

/*
 * Holds the operations by which rules fill a mix report and readers show it. Rules append through
 * addMetric and addObservation, which build a complete item first and then move it into the
 * report's list. Sorting is a separate step for after the rules have run, and shownText picks the
 * language when the text is read.
 */
#include "qc/mix_report.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quillon
{
namespace
{
bool isAsciiDigit(char c)
{
    // The bytes of multi-byte UTF-8 characters fall outside this range, so accented text is never
    // taken for digits.
    return c >= '0' && c <= '9';
}
} // namespace

const std::string& shownText(const BilingualText& text, int language)
{
    // The result refers into `text`, which must outlive it.
    return language == 1 && !text.fr.empty() ? text.fr : text.en;
}

std::string frenchValueFrom(std::string text)
{
    // The bounds leave a neighbour on both sides, so empty and one-character texts pass through
    // untouched. A name such as "7.1.4" would become "7,1,4"; values holding one need their own
    // French text.
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
        if (text[i] == '.' && isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i + 1]))
            text[i] = ',';
    constexpr std::string_view english = "units/s";
    if (const auto at = text.find(english); at != std::string::npos)
        text.replace(at, english.size(), "unités/s");
    return text;
}

void sortObservations(MixAnalysisReport& report)
{
    std::stable_sort(report.observations.begin(), report.observations.end(),
                     [](const MixObservation& a, const MixObservation& b)
                     {
                         if (a.severity != b.severity)
                             return a.severity > b.severity;
                         return a.section < b.section;
                     });
}

void addMetric(MixAnalysisReport& report, std::string key, MixSection section, BilingualText label,
               std::string englishValue, MeasurementKind kind, std::string frenchValue)
{
    // This must come before englishValue is moved into the metric below.
    if (frenchValue.empty())
        frenchValue = frenchValueFrom(englishValue);
    MixMetric metric;
    metric.key = std::move(key);
    metric.section = section;
    metric.label = std::move(label);
    metric.value = {std::move(englishValue), std::move(frenchValue)};
    metric.kind = kind;
    report.metrics.push_back(std::move(metric));
}

MixObservation& addObservation(MixAnalysisReport& report, std::string key, MixSection section,
                               ObservationSeverity severity, MeasurementKind kind, BilingualText title)
{
    MixObservation observation;
    observation.key = std::move(key);
    observation.section = section;
    observation.severity = severity;
    observation.kind = kind;
    observation.title = std::move(title);
    return report.observations.emplace_back(std::move(observation));
}
} // namespace quillon

/*
 * Works out the suggested name, target, format and timestamp of a report, and gives its text CR LF
 * line ends. The functions share no state and fit together through the extension: the suggested
 * name ends in ".pdf", a chosen name without a dot gains ".pdf", and the format is read from the
 * last extension.
 */
#include "editor/report_files.h"

namespace quillon
{
juce::String suggestedReportName(const juce::String& loadedFileName, bool french)
{
    juce::String stem = loadedFileName;
    if (stem.containsChar('.'))
        stem = stem.upToLastOccurrenceOf(".", false, false);
    if (loadedFileName.isEmpty())
        stem = "quillon";
    return stem + (french ? "-rapport.pdf" : "-report.pdf");
}

juce::File reportTarget(const juce::File& chosen)
{
    // Any dot counts, so "mix.v2" is kept as chosen and reportFormatOf then gives HTML for it.
    if (chosen.getFileName().containsChar('.'))
        return chosen;
    return juce::File(chosen.getFullPathName() + ".pdf");
}

ReportFormat reportFormatOf(const juce::File& target)
{
    const juce::String name = target.getFileName();
    const juce::String extension =
        name.containsChar('.') ? name.fromLastOccurrenceOf(".", true, false).toLowerCase() : juce::String();
    if (extension == ".pdf")
        return ReportFormat::pdf;
    if (extension == ".txt")
        return ReportFormat::text;
    return ReportFormat::html;
}

juce::String reportDate(const juce::Time& time, bool french)
{
    // Built from the numbers, so that no locale of the process changes the form.
    const auto two = [](int value) { return juce::String(value).paddedLeft('0', 2); };
    const juce::String clock = two(time.getHours()) + ":" + two(time.getMinutes());
    // JUCE counts months from 0, so December arrives as 11 and needs the + 1.
    if (french)
        return two(time.getDayOfMonth()) + "/" + two(time.getMonth() + 1) + "/" + juce::String(time.getYear()) + " " +
               clock;
    return juce::String(time.getYear()) + "-" + two(time.getMonth() + 1) + "-" + two(time.getDayOfMonth()) + " " +
           clock;
}
std::string withCrLfLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            out += "\r\n";
            // Takes the "\n" of a pair together with its "\r"; otherwise "a\r\nb" would gain a
            // blank line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
        else
            out += c;
    }
    return out;
}
} // namespace quillon

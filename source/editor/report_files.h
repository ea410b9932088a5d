#pragma once

#include <string>
#include <string_view>

#include <juce_core/juce_core.h>

namespace quillon
{
/** The formats the report export writes. */
enum class ReportFormat
{
    pdf,
    text,
    html
};

/** The name the save dialog suggests: the loaded file's name up to its last "." (all of it without one;
    "quillon" when empty), then "-rapport.pdf" in French or "-report.pdf". */
juce::String suggestedReportName(const juce::String& loadedFileName, bool french);

/** The file a report goes to: the chosen one, or with ".pdf" appended when its name holds no ".". */
juce::File reportTarget(const juce::File& chosen);

/** The format of a report file by its extension, case ignored: ".pdf" PDF, ".txt" text, anything else HTML. */
ReportFormat reportFormatOf(const juce::File& target);

/** The export's date and time: "25/12/2024 14:30" in French, "2024-12-25 14:30" otherwise. */
juce::String reportDate(const juce::Time& time, bool french);
/** The text with every line end ("\n", "\r\n" or a lone "\r") written as "\r\n", as the text and HTML reports
    are written. */
std::string withCrLfLineEnds(std::string_view text);
} // namespace quillon

#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "qc/qc_report.h"

namespace quillon
{
/** The theme colour of a severity, read now: IMPORTANT `yellow`, WARN `orange`, FAIL `pink`, OK and any other
    value `text`. */
juce::Colour severityColour(std::int32_t severity);

/** One run of the QC page's text: its own colour and weight. */
struct QcTextRun
{
    juce::String text;
    juce::Colour colour;
    bool bold = false;

    friend bool operator==(const QcTextRun&, const QcTextRun&) = default;
};

/** The QC page of a report, run by run: the bold verdict, the note counting the IMPORTANT findings (yellow),
    an empty line, then per finding its bracketed severity word (bold, in the severity's colour) and its text in
    the language (the English one when the French is empty), yellow for IMPORTANT findings. */
std::vector<QcTextRun> qcTextRuns(const QcReport& report, bool french);
} // namespace quillon

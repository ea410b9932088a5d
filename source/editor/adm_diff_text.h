#pragma once

#include <juce_core/juce_core.h>

#include "model/adm_diff.h"

namespace quillon
{
/** The Diff tab before a comparison, in the interface language. */
juce::String diffPlaceholderText();

/** The Diff tab's text for a comparison of the reference (A) with a second file (B), lines ended by "\r\n":
    the header, then "No semantic differences." after an empty line, or the counts, an empty line and one line
    per entry with one indented line per changed detail ("old -> new", "(none)" for a missing side). Labels and
    paths are translated for French; detail names and values never are. */
juce::String admDiffText(const AdmDiff& diff, const juce::String& referenceName, const juce::String& comparedName,
                         bool french);
} // namespace quillon

#pragma once

#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_comparison.h"

namespace quillon
{
/** The output the immersive programme is heard and measured on. Standalone: the entry at the engine's output
    index, clamped to the list (a negative index gives the first). Plug-in: the first speaker output labelled
    exactly "7.1.4", else the last entry. An empty list gives an empty choice. */
OutputChoice monitoringOutputChoice(const std::vector<OutputChoice>& choices, bool standalone, int engineOutputIndex);

/** The monitoring mode of an output, 0..3: 0 speakers; binaural: 1 through the computed head model (no set, and
    always outside the standalone program), 2 through the built-in set, 3 through a set read from a SOFA file. */
int monitoringModeOf(const OutputChoice& choice, bool standalone, const HrtfSet* engineSet);

/** What the immersive side of A/B plays, in the interface language ("Quillon 5.1 render of the ADM file"). */
juce::String immersiveRenderDescription(const OutputChoice& choice);

/** A progress line of the comparison job: reading the stereo version, or measuring the render of that output;
    the whole percent follows with a blank before " %". */
juce::String stereoProgressText(bool loading, int percent, const std::string& outputLabel);

/** The comparison panel's summary of a stored comparison, in the interface language: the stereo name, its rate
    (and the rate it was resampled to), for a file cut short what it holds of its header's length, the detected
    offset (and an inverted polarity) or the uncertain alignment, the level match; then, when the level match is applied and the immersive
    trim is not about 0, the line that says by how much and why. Every number has one decimal and a full stop,
    whatever the language and locale. */
juce::String stereoComparisonSummary(const StereoComparisonState& state);
} // namespace quillon

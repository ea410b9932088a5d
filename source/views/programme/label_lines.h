#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The height a label needs to show its whole text word-wrapped at that width, its borders included, and at
    least `minimum`. Laid out a little narrower than the label, so that the label's own wrapping never needs a
    line more. For labels that wrap rather than squeeze (minimum horizontal scale 1). */
int wrappedLabelHeight(const juce::Label& label, int width, int minimum);

/** The width a label needs to show its whole text on one line, its borders included. */
int labelTextWidth(const juce::Label& label);
} // namespace quillon

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** What a page shows until its drawing is written: its card, its name and its status text, in the colours
    of the current theme. */
void paintPagePlaceholder(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& pageName,
                          const juce::String& statusText);
} // namespace quillon

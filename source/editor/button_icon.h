#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** Sets the component's "icon" property, the name of the vector icon that the look-and-feel draws beside a
    button's text ("open", "compare", "export", "menu", "stop", "play", "pause"), and repaints it; does
    nothing when the name is already the current one. */
void setIcon(juce::Component& component, const juce::String& iconName);
} // namespace quillon

#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
class QuillonLookAndFeel;

/** What a window does to its components when the theme changes: the new palette in force, the look-and-feel's
    colours from it, then, when `recolour` (the window last showed the other theme), the colour overrides of
    every component of the window and of its pages that are out of it at the moment (`detachedPages`, hidden
    tabs) follow; last, a look-and-feel change through the window, so that what the framework made from the
    old colours (slider text boxes) is made again. Message thread only. */
void switchTheme(bool light, bool recolour, QuillonLookAndFeel& lookAndFeel, juce::Component& window,
                 const std::vector<juce::Component*>& detachedPages);
} // namespace quillon

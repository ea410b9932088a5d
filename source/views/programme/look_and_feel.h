#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The application's look-and-feel: the palette of the current theme, the application font, and the vector
    icon a button names in its "icon" property, drawn beside its text. */
class QuillonLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    QuillonLookAndFeel();

    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

    /** Draws the named icon ("open", "compare", "export", "menu", "stop", "play", "pause") in the context's
        current colour; an unknown name draws nothing. */
    static void drawIcon(juce::Graphics&, const juce::String& iconName, juce::Rectangle<float> area);
};

/** Sets the look-and-feel's colour scheme and its colour identifiers from the current `ThemeColours`; the
    editor calls it after every theme switch. */
void applyPaletteToLookAndFeel(QuillonLookAndFeel& lookAndFeel);
} // namespace quillon

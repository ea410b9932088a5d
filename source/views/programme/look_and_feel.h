#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The application's look-and-feel: flat, rounded scroll bars, buttons (with the vector icon a button names in
    its "icon" property), toggles, text editors, combo boxes, horizontal sliders and tabs, in the colours of the
    current theme (`ThemeColours`, read at every draw) and the application font. The editor owns one and
    installs it for its whole component tree; it must outlive every component that uses it. */
class QuillonLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    /** Makes `appFontFamily` the default sans-serif face and takes the palette of the current theme. */
    QuillonLookAndFeel();

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    int getTabButtonBestWidth(juce::TabBarButton&, int tabDepth) override;
    void drawTabButton(juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    juce::Font getTabButtonFont(juce::TabBarButton&, float height) override;
    void drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    /** Draws the named icon ("play", "pause", "stop", "open", "compare", "export", "menu") into the area in the
        context's current colour; any other name draws nothing. */
    static void drawIcon(juce::Graphics&, const juce::String& iconName, juce::Rectangle<float> area);
};

/** Sets the look-and-feel's colour scheme and its colour identifiers from the current `ThemeColours`; the
    constructor calls it, and the editor after every theme switch. */
void applyPaletteToLookAndFeel(QuillonLookAndFeel& lookAndFeel);
} // namespace quillon

#pragma once

#include <array>
#include <cstddef>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The colours of the interface, shared by every editor of the process. Views read them at paint time;
    nothing is told when they change, so whoever changes them repaints. Message thread only. The dark
    palette is in force at process start. */
struct ThemeColours
{
    static juce::Colour background; ///< window background, tabs, text pages and trees
    static juce::Colour panel;      ///< header band, card panels, Inspector details
    static juce::Colour panelAlt;   ///< plot areas of the spatial and 3-D views
    static juce::Colour control;    ///< button and tick-box fills, waveform lanes, welcome page
    static juce::Colour card;       ///< lane and graph backgrounds
    static juce::Colour track;      ///< slider tracks, secondary fills
    static juce::Colour outline;    ///< outlines and dividers
    static juce::Colour accent;     ///< highlights, hovered version label, links
    static juce::Colour violet;     ///< second accent (comparison, headphone and loudness graphs)
    static juce::Colour pink;       ///< failure
    static juce::Colour orange;     ///< warning, bed lanes
    static juce::Colour yellow;     ///< important information
    static juce::Colour green;      ///< passed checks
    static juce::Colour red;        ///< glitch runs of the trajectory trails
    static juce::Colour text;       ///< primary text, logo masks
    static juce::Colour textDim;    ///< secondary text
    static juce::Colour textFaint;  ///< faint text, disabled marks
};

/** One row of the palette: the colour it sets and its opaque AARRGGBB values in each theme. */
struct ThemePaletteRow
{
    juce::Colour* colour;
    juce::uint32 dark;
    juce::uint32 light;
};

/** Every `ThemeColours` member with its dark and light value, in a fixed order (background first). */
extern const std::array<ThemePaletteRow, 17> ThemePalette;

/** True while the light column of the palette is in force; written only by `applyTheme`. */
extern bool lightTheme;

/** Stores `lightTheme` and copies the light or dark column of every palette row into its colour. Repaints
    nothing. */
void applyTheme(bool light);

/** Rewrites the colour overrides of the component and of all its children, depth first, after a switch to
    the given theme: an override equal (alpha aside) to a value of the old theme's column takes the same row
    of the new column with its own alpha; other colours stay. A text editor's existing text takes its text
    colour again, so that rich text already shown follows the theme. */
void recolourComponents(bool newThemeIsLight, juce::Component& component);
} // namespace quillon

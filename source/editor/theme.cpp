#include "editor/theme.h"

#include <utility>
#include <vector>

namespace quillon
{
juce::Colour ThemeColours::background;
juce::Colour ThemeColours::panel;
juce::Colour ThemeColours::panelAlt;
juce::Colour ThemeColours::control;
juce::Colour ThemeColours::card;
juce::Colour ThemeColours::track;
juce::Colour ThemeColours::outline;
juce::Colour ThemeColours::accent;
juce::Colour ThemeColours::violet;
juce::Colour ThemeColours::pink;
juce::Colour ThemeColours::orange;
juce::Colour ThemeColours::yellow;
juce::Colour ThemeColours::green;
juce::Colour ThemeColours::red;
juce::Colour ThemeColours::text;
juce::Colour ThemeColours::textDim;
juce::Colour ThemeColours::textFaint;

const std::array<ThemePaletteRow, 17> ThemePalette{{
    {&ThemeColours::background, 0xFF111218, 0xFFF3F6FA},
    {&ThemeColours::panel, 0xFF181A22, 0xFFFFFFFF},
    {&ThemeColours::panelAlt, 0xFF1D2029, 0xFFE8EDF3},
    {&ThemeColours::control, 0xFF262A35, 0xFFDCE4ED},
    {&ThemeColours::card, 0xFF1F222B, 0xFFD9E1EA},
    {&ThemeColours::track, 0xFF2B2F3B, 0xFFC2CFDC},
    {&ThemeColours::outline, 0xFF343947, 0xFFB3C2D2},
    {&ThemeColours::accent, 0xFF35C8E6, 0xFF0A84A6},
    {&ThemeColours::violet, 0xFF9A8CFF, 0xFF6F5CF5},
    {&ThemeColours::pink, 0xFFEF4F86, 0xFFD0145E},
    {&ThemeColours::orange, 0xFFF0A640, 0xFFBD6C00},
    {&ThemeColours::yellow, 0xFFEFD54E, 0xFF9C7A00},
    {&ThemeColours::green, 0xFF4CD99E, 0xFF0E9862},
    {&ThemeColours::red, 0xFFEB4A4A, 0xFFCF2A2A},
    {&ThemeColours::text, 0xFFE8EBF2, 0xFF0F1D2C},
    {&ThemeColours::textDim, 0xFF8B93A5, 0xFF4A6077},
    {&ThemeColours::textFaint, 0xFF596071, 0xFF8697AA},
}};

bool lightTheme = false;

void applyTheme(bool light)
{
    lightTheme = light;
    for (const ThemePaletteRow& row : ThemePalette)
        *row.colour = juce::Colour(light ? row.light : row.dark);
}

namespace
{
// The colours take their dark values before any code of the program runs (this file's definitions above
// come first in its initialisation order).
const bool darkPaletteAtStart = (applyTheme(false), true);

// The framework stores a component's colour overrides as properties "jcclr_" + the colour ID in hexadecimal.
constexpr const char* colourPropertyPrefix = "jcclr_";
constexpr int colourPropertyPrefixLength = 6;

/** The colour a switch to the new theme gives an override, or the override itself when it is no value of
    the old theme. */
juce::Colour recoloured(juce::Colour colour, bool newThemeIsLight)
{
    const juce::uint32 opaque = colour.withAlpha(static_cast<juce::uint8>(0xFF)).getARGB();
    for (const ThemePaletteRow& row : ThemePalette)
        if ((newThemeIsLight ? row.dark : row.light) == opaque)
            return juce::Colour(newThemeIsLight ? row.light : row.dark).withAlpha(colour.getAlpha());
    return colour;
}
} // namespace

void recolourComponents(bool newThemeIsLight, juce::Component& component)
{
    (void)darkPaletteAtStart;

    // Collected first and set after the scan: setting a colour changes the properties being walked.
    std::vector<std::pair<int, juce::Colour>> changes;
    const juce::NamedValueSet& properties = component.getProperties();
    for (int index = 0; index < properties.size(); ++index)
    {
        const juce::String name = properties.getName(index).toString();
        if (!name.startsWith(colourPropertyPrefix))
            continue;
        const juce::Colour colour(static_cast<juce::uint32>(static_cast<int>(properties.getValueAt(index))));
        const juce::Colour changed = recoloured(colour, newThemeIsLight);
        if (changed != colour)
            changes.emplace_back(name.substring(colourPropertyPrefixLength).getHexValue32(), changed);
    }
    for (const auto& [colourId, colour] : changes)
        component.setColour(colourId, colour);

    if (auto* textEditor = dynamic_cast<juce::TextEditor*>(&component))
        textEditor->applyColourToAllText(textEditor->findColour(juce::TextEditor::textColourId), true);

    for (juce::Component* child : component.getChildren())
        recolourComponents(newThemeIsLight, *child);
}
} // namespace quillon

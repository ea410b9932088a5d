#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
/** The font family of the interface among the installed family names: the first of "Bahnschrift",
    "Avenir Next", "Helvetica Neue" and "Segoe UI" that is installed (exact name), else "Open Sans",
    else the framework's default sans-serif family. A pure function of the names. */
juce::String chooseAppFontFamily(const juce::StringArray& installedFamilies);

/** The font family of every text of the interface: `chooseAppFontFamily` of the families installed on the
    system, chosen on first use (from any thread) and kept for the life of the process. */
const juce::String& appFontFamily();

/** A font of the application family with that height, style (the framework's plain, bold and italic flags)
    and extra kerning factor (0 for none). */
juce::Font appFont(float height, int styleFlags = juce::Font::plain, float kerningFactor = 0.0f);
} // namespace quillon

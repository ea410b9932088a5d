#include "editor/app_font.h"

namespace quillon
{
juce::String chooseAppFontFamily(const juce::StringArray& installedFamilies)
{
    // The families the interface was drawn for come first, so that an installed copy wins; Open Sans is
    // the humanist face closest to them that Linux distributions carry.
    static const char* const preferred[] = {"Bahnschrift", "Avenir Next", "Helvetica Neue", "Segoe UI", "Open Sans"};
    for (const char* family : preferred)
        if (installedFamilies.contains(family, false))
            return family;
    return juce::Font::getDefaultSansSerifFontName();
}

const juce::String& appFontFamily()
{
    static const juce::String family = chooseAppFontFamily(juce::Font::findAllTypefaceNames());
    return family;
}

juce::Font appFont(float height, int styleFlags, float kerningFactor)
{
    return juce::Font(appFontFamily(), height, styleFlags).withExtraKerningFactor(kerningFactor);
}
} // namespace quillon

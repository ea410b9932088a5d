// The interface's font family, chosen from the installed names, and the fonts made from it.

#include "editor/app_font.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
// One row of the choice table. The loop gives no trace scope, so the label is printed with the
// failed comparison to tell which row broke.
struct FontCase
{
    const char* what;
    juce::StringArray installed;
    juce::String expected;
};

TEST(AppFontFamily, FirstInstalledOfTheOrder)
{
    // Asked from JUCE instead of written out, so the fallback rows hold whatever name JUCE gives
    // its default.
    const juce::String defaultSans = juce::Font::getDefaultSansSerifFontName();
    // Where a listed family wins, a lesser name stands before it, so returning the first installed
    // name would fail: Segoe UI, Avenir Next, Bahnschrift must give Bahnschrift.
    const FontCase cases[] = {
        {"Bahnschrift first", {"Segoe UI", "Avenir Next", "Bahnschrift"}, "Bahnschrift"},
        {"Avenir Next before Helvetica Neue", {"Helvetica Neue", "Avenir Next"}, "Avenir Next"},
        {"Helvetica Neue before Segoe UI", {"Segoe UI", "Helvetica Neue"}, "Helvetica Neue"},
        {"Segoe UI without the others", {"DejaVu Sans", "Segoe UI"}, "Segoe UI"},
        {"an installed Segoe UI wins over Open Sans", {"Open Sans", "Segoe UI"}, "Segoe UI"},
        {"Open Sans on a Debian system", {"DejaVu Sans", "Open Sans", "DejaVu Serif"}, "Open Sans"},
        {"names compare exactly", {"segoe ui", "Open Sans Condensed", "Bahnschrift SemiBold"}, defaultSans},
        {"none of them", {"DejaVu Sans"}, defaultSans},
        {"no fonts at all", {}, defaultSans},
    };
    for (const FontCase& c : cases)
        EXPECT_EQ(chooseAppFontFamily(c.installed), c.expected) << c.what;
}

TEST(AppFont, UsesTheFamilyOfThisSystem)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    EXPECT_EQ(appFontFamily(), chooseAppFontFamily(installed));
    // Compares addresses, not text: both calls must return a reference to the same object.
    EXPECT_EQ(&appFontFamily(), &appFontFamily()) << "chosen once";

    const juce::Font font = appFont(14.0f, juce::Font::bold, 0.04f);
    EXPECT_EQ(font.getTypefaceName(), appFontFamily());
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    EXPECT_TRUE(font.isBold());
    EXPECT_FALSE(font.isItalic());
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.04f);
    EXPECT_FLOAT_EQ(appFont(12.0f).getExtraKerningFactor(), 0.0f);

    // Skips only here, so the checks above still count on a system without this font.
    if (!installed.contains("Open Sans"))
        GTEST_SKIP() << "Open Sans (Debian fonts-open-sans) is not installed";
    // With Open Sans installed, a family earlier in the order may still have been chosen.
    if (appFontFamily() == "Open Sans")
    {
        // The name checked earlier is the one requested; this asks the typeface that was actually
        // resolved.
        EXPECT_EQ(font.getTypefacePtr()->getName(), "Open Sans") << "the family was named but another face drawn";
    }
}
} // namespace

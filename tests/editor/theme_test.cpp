// The palette, a theme switch over a small tree of real components (run on a virtual display), and the
// theme that each new editor starts in.

#include "editor/theme.h"

#include "editor/button_icon.h"
#include "editor/settings_store.h"
#include "engine/processor.h"

#include "support/temporary_settings.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
// A theme switch is checked at two levels: applyTheme brings the shared palette to one column of
// ThemePalette, then recolourComponents carries the change to colours already stored in
// components. Because the palette and lightTheme are global, the ThemeSwitch fixture returns to
// dark before and after each of its tests. Results are read from the palette, from findColour and
// from the pixels of rendered snapshots. The last test reaches the palette through the creation of
// an editor instead.
bool paletteIs(bool light)
{
    // Whole ARGB values are compared, so a wrong alpha counts too, and one row out of step is
    // enough for false.
    for (const ThemePaletteRow& row : ThemePalette)
        if (row.colour->getARGB() != (light ? row.light : row.dark))
            return false;
    return true;
}

TEST(ThemePalette, DarkAtStartAndEachColumnApplied)
{
    // Runs first in this program: nothing has applied a theme yet.
    EXPECT_FALSE(lightTheme);
    // The colours' initial values must equal the dark column, since no call has set them.
    EXPECT_TRUE(paletteIs(false));

    applyTheme(true);
    EXPECT_TRUE(lightTheme);
    EXPECT_TRUE(paletteIs(true));
    // A literal ties the table to a known colour. paletteIs compares the palette with the table,
    // so it would still hold if the table itself were changed.
    EXPECT_EQ(ThemeColours::accent.getARGB(), 0xFF0A84A6u);

    applyTheme(false);
    EXPECT_FALSE(lightTheme);
    EXPECT_TRUE(paletteIs(false));
    EXPECT_EQ(ThemeColours::text.getARGB(), 0xFFE8EBF2u);
}

// A component stores a bare colour value, which can be traced back to its row only if no other row
// or column uses the same value.
TEST(ThemePalette, OpaqueDistinctValuesSoThatASwitchCanBeFollowed)
{
    std::set<juce::Colour*> members;
    std::set<juce::uint32> values;
    for (const ThemePaletteRow& row : ThemePalette)
    {
        members.insert(row.colour);
        // With alpha fixed at FF, distinct values also differ in their RGB part, so a
        // half-transparent override such as 0x8035C8E6 still points to one row.
        EXPECT_EQ(row.dark >> 24, 0xFFu);
        EXPECT_EQ(row.light >> 24, 0xFFu);
        values.insert(row.dark);
        values.insert(row.light);
    }
    EXPECT_EQ(members.size(), ThemePalette.size()) << "a colour is set by two rows";
    EXPECT_EQ(values.size(), 2 * ThemePalette.size()) << "a value stands in two rows or both columns";
}

/** A small editor-like tree: a header with a label in the accent at half alpha and one in a computed
    colour, a nested panel, a hidden page and a text editor holding text. */
struct ComponentTree
{
    // Must not equal a value in either palette column, as the tests expect a switch to leave it
    // alone.
    static constexpr juce::uint32 computedColour = 0xFF123456;

    // Parents are declared before their children and so destroyed after them; each child leaves
    // its parent in its own destructor.
    juce::Component root;
    juce::Component header;
    juce::Label accentLabel;
    juce::Label computedLabel;
    juce::Component panel;
    juce::Component hiddenPage;
    juce::TextEditor textEditor;

    // Copies the palette colours in force at this moment. The tests that follow expect these to be
    // the dark ones, which the fixture's SetUp provides.
    ComponentTree()
    {
        root.setSize(400, 200);
        root.addAndMakeVisible(header);
        header.addAndMakeVisible(accentLabel);
        header.addAndMakeVisible(computedLabel);
        header.addAndMakeVisible(panel);
        // Unlike addAndMakeVisible, this leaves the page invisible, to show that a switch reaches
        // hidden children.
        root.addChildComponent(hiddenPage);
        root.addAndMakeVisible(textEditor);
        header.setBounds(0, 0, 400, 40);
        textEditor.setBounds(0, 40, 400, 160);

        // The cast picks the overload that takes alpha as 0 to 255 rather than as a fraction.
        accentLabel.setColour(juce::Label::textColourId,
                              ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x80)));
        computedLabel.setColour(juce::Label::textColourId, juce::Colour(computedColour));
        panel.setColour(juce::ResizableWindow::backgroundColourId, ThemeColours::panel);
        hiddenPage.setColour(juce::Label::backgroundColourId, ThemeColours::background);

        textEditor.setMultiLine(true);
        textEditor.setColour(juce::TextEditor::backgroundColourId, ThemeColours::background);
        // The editor keeps a colour and a font with the text it is given, so both must be set
        // before the insertion. Setting the colour later would not alter existing text.
        textEditor.setColour(juce::TextEditor::textColourId, ThemeColours::text);
        // Large bold glyphs give enough solid pixels for the share of text colour to be measured.
        textEditor.setFont(juce::Font(40.0f, juce::Font::bold));
        textEditor.insertTextAtCaret("QC findings MMMM");
        textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    }

    void switchTo(bool light)
    {
        // The palette changes first, so the values that components still hold from the former
        // theme are then found only in the table's other column.
        applyTheme(light);
        recolourComponents(light, root);
    }
};

/** The share of the text editor's pixels within a small distance of a colour. */
double shareOfPixelsNear(juce::Component& component, juce::Colour colour)
{
    const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    int near = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            // Adds up the differences of the three channels and ignores alpha. Being 7 off on each
            // gives 21 and counts as near; 8 off on each gives 24 and does not.
            const int distance = std::abs(pixel.getRed() - colour.getRed()) +
                                 std::abs(pixel.getGreen() - colour.getGreen()) +
                                 std::abs(pixel.getBlue() - colour.getBlue());
            near += distance < 24 ? 1 : 0;
        }
    // The component must have an area, or this would divide zero by zero.
    return static_cast<double>(near) / (image.getWidth() * image.getHeight());
}

void writeSnapshot(juce::Component& component, const char* name)
{
    const std::filesystem::path folder = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / "editor";
    std::filesystem::create_directories(folder);
    const juce::File file(juce::String((folder / name).string()));
    // FileOutputStream continues at the end of an existing file, so a picture from an earlier run
    // has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(component.createComponentSnapshot(component.getLocalBounds()), out);
}

class ThemeSwitch : public ::testing::Test
{
  protected:
    void SetUp() override { applyTheme(false); }
    // Leaves the dark theme for tests that don't use this fixture.
    void TearDown() override { applyTheme(false); }

    // Keeps JUCE's message system up for the whole test. As a fixture member it outlives the
    // components local to a test body.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(ThemeSwitch, PaletteOverridesFollowWithTheirAlphaOthersStay)
{
    ComponentTree tree;
    // Repeated rounds would expose a drift that a single switch hides, such as an alpha lost on
    // the way back.
    for (int round = 0; round < 5; ++round)
    {
        // Light comes first because the tree is built in dark, so every step is a real change.
        for (const bool light : {true, false})
        {
            tree.switchTo(light);
            const juce::Colour accent = light ? juce::Colour(0xFF0A84A6) : juce::Colour(0xFF35C8E6);
            EXPECT_EQ(tree.accentLabel.findColour(juce::Label::textColourId),
                      accent.withAlpha(static_cast<juce::uint8>(0x80)))
                << "round " << round << (light ? " light" : " dark");
            EXPECT_EQ(tree.computedLabel.findColour(juce::Label::textColourId).getARGB(),
                      ComponentTree::computedColour);
            EXPECT_EQ(tree.panel.findColour(juce::ResizableWindow::backgroundColourId), ThemeColours::panel);
            EXPECT_EQ(tree.hiddenPage.findColour(juce::Label::backgroundColourId), ThemeColours::background)
                << "a hidden child is recoloured too";
            EXPECT_EQ(tree.textEditor.findColour(juce::TextEditor::textColourId), ThemeColours::text);
        }
    }
}

TEST_F(ThemeSwitch, TextAlreadyInATextEditorFollows)
{
    ComponentTree tree;
    writeSnapshot(tree.textEditor, "text_editor_dark.png");
    // The share before the switch is the yardstick, as the same glyphs are drawn afterwards. If it
    // were 4 %, the new colour would need more than 2 % and the old one less than 0.4 %.
    const double darkTextShare = shareOfPixelsNear(tree.textEditor, juce::Colour(0xFFE8EBF2));
    // The editor has 400 x 160 = 64000 pixels, so more than 640 must be near the text colour. A
    // share of zero would make the later limits meaningless.
    ASSERT_GT(darkTextShare, 0.01) << "the text is not drawn in the dark theme's text colour";

    tree.switchTo(true);
    writeSnapshot(tree.textEditor, "text_editor_light.png");
    EXPECT_GT(shareOfPixelsNear(tree.textEditor, juce::Colour(0xFF0F1D2C)), 0.5 * darkTextShare)
        << "the existing text did not take the light theme's text colour";
    EXPECT_LT(shareOfPixelsNear(tree.textEditor, juce::Colour(0xFFE8EBF2)), 0.1 * darkTextShare);
}

TEST_F(ThemeSwitch, SwitchToTheThemeInForceChangesNothing)
{
    ComponentTree tree;
    tree.switchTo(false);
    // The accent's RGB behind the alpha of 0x80: neither part may change when the theme is already
    // in force.
    EXPECT_EQ(tree.accentLabel.findColour(juce::Label::textColourId).getARGB(), 0x8035C8E6u);
    EXPECT_EQ(tree.panel.findColour(juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF181A22u);
}

TEST_F(ThemeSwitch, IconPropertyIsSetOnce)
{
    juce::TextButton button;
    setIcon(button, "open");
    EXPECT_EQ(button.getProperties()["icon"].toString(), "open");
    setIcon(button, "open");
    // A different name after a repeated one must replace it.
    setIcon(button, "pause");
    EXPECT_EQ(button.getProperties()["icon"].toString(), "pause");
}

struct StartThemeCase
{
    const char* stored; ///< nullptr: no setting
    bool light;
};

TEST_F(ThemeSwitch, EachNewEditorStartsInTheStoredTheme)
{
    // Declared before the processor, so the temporary settings are in place when it is built and
    // until after it is destroyed.
    quillon::testing::TemporarySettings settings;
    QuillonAudioProcessor processor;
    // Just the exact text "light" gives the light theme; a capital letter or an absent setting
    // gives dark. The last case returns to light after dark ones, with the same processor.
    const StartThemeCase cases[] = {
        {"light", true}, {"dark", false}, {"Light", false}, {nullptr, false}, {"light", true}};
    for (const StartThemeCase& c : cases)
    {
        // Without this the nullptr case would find the value stored by the case before it.
        std::filesystem::remove(settings.settingsPath());
        if (c.stored != nullptr)
        {
            ASSERT_TRUE(setSetting("theme", c.stored));
        }
        // Puts the opposite theme in force, so the expected one can't simply be left over and has
        // to come from the new editor.
        applyTheme(!c.light);
        // The caller owns the editor; it is destroyed at the end of each round, before the
        // processor it belongs to.
        const std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        EXPECT_EQ(lightTheme, c.light) << (c.stored != nullptr ? c.stored : "(absent)");
        EXPECT_TRUE(paletteIs(c.light));
    }
}
} // namespace

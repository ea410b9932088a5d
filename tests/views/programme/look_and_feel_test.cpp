// The application look-and-feel: its font, its colour table in both themes, the controls drawing the new palette
// after a theme switch, the placement of button icons and texts, disabled buttons, and a gallery of every control
// it draws in both themes.

#include "views/programme/look_and_feel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/app_font.h"
#include "editor/button_icon.h"
#include "editor/theme.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::inkBounds;
using quillon::testing::nearestOf;
using quillon::testing::PageTest;
using quillon::testing::snapshot;
using quillon::testing::transparentImage;

namespace
{
/** The ink of a text or an icon: every pixel more than a quarter opaque. */
juce::Rectangle<int> textInk(const juce::Image& image)
{
    // The cut-off of 64 out of 255 keeps faint antialiased fringes out of the box, so the position
    // checks below measure solid strokes.
    return inkBounds(image, 64);
}

// Returns the strongest alpha in the picture, 0 for an empty one. A pixel wholly inside a stroke
// carries the alpha of the drawing colour, so on a transparent image this reads back the opacity a
// text or icon was drawn with, whatever its shape or antialiasing.
int maxAlpha(const juce::Image& image)
{
    int most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max(most, int(image.getPixelAt(x, y).getAlpha()));
    return most;
}

// Walks the bounds of the first image and stops at the first pixel that differs. Both images
// should have the same size, as those from buttonBackground do at 80 by 28.
bool sameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Calls the look-and-feel's button drawing directly on transparent images, one layer at a time, so
// the alpha and the ink found there come from that single call. A painted page would mix
// background, text and icon.
class LookAndFeelTest : public PageTest
{
  protected:
    /** What drawButtonText draws for a button of that size, text and icon, alone on a transparent image. */
    juce::Image buttonText(int width, int height, const juce::String& text, const juce::String& icon,
                           bool enabled = true)
    {
        juce::TextButton button(text);
        button.setLookAndFeel(&lookAndFeel);
        button.setSize(width, height);
        button.setEnabled(enabled);
        // An empty icon name leaves the button without an icon at all. An unknown name is a
        // different case: it still reserves the icon's square, as IconAndTextAreCentredTogether
        // checks.
        if (icon.isNotEmpty())
            setIcon(button, icon);
        juce::Image image = transparentImage(width, height);
        juce::Graphics g(image);
        lookAndFeel.drawButtonText(g, button, false, false);
        return image;
    }

    // The hover and pressed states are passed as arguments, while the enabled state is read from
    // the button. This allows combinations such as disabled and hovered, with no mouse involved.
    juce::Image buttonBackground(bool enabled, bool highlighted, bool down)
    {
        juce::TextButton button("x");
        button.setLookAndFeel(&lookAndFeel);
        button.setSize(80, 28);
        button.setEnabled(enabled);
        juce::Image image = transparentImage(80, 28);
        juce::Graphics g(image);
        lookAndFeel.drawButtonBackground(g, button, ThemeColours::control, highlighted, down);
        return image;
    }
};

TEST_F(LookAndFeelTest, InterfaceFontIsAnInstalledFamilyAndTheDefaultFace)
{
    // None of the preferred families exists on Debian; the choice must still be a real, installed family.
    EXPECT_TRUE(juce::Font::findAllTypefaceNames().contains(appFontFamily())) << appFontFamily();
    // JUCE's default sans-serif name is a placeholder rather than a family. Asking for its
    // typeface shows whether the look-and-feel puts the application's own font in its place.
    const juce::Font defaultSans(juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    const auto typeface = lookAndFeel.getTypefaceForFont(defaultSans);
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), appFontFamily());
}

TEST_F(LookAndFeelTest, ColourTableFollowsTheTheme)
{
    struct Row
    {
        int colourId;
        // A pointer, so that the colour is read after each useLook. A copy would keep the theme
        // that was active when the table was built.
        juce::Colour* theme;
        int alpha; // -1: opaque theme colour
    };
    const Row rows[] = {
        {juce::ResizableWindow::backgroundColourId, &ThemeColours::background, -1},
        {juce::Label::textColourId, &ThemeColours::textDim, -1},
        {juce::TextButton::textColourOnId, &ThemeColours::accent, -1},
        {juce::Slider::trackColourId, &ThemeColours::accent, 0x59},
        {juce::ComboBox::outlineColourId, &ThemeColours::outline, -1},
        {juce::PopupMenu::highlightedBackgroundColourId, &ThemeColours::accent, 0x2E},
        {juce::TextEditor::focusedOutlineColourId, &ThemeColours::accent, 0xB2},
        {juce::TreeView::selectedItemBackgroundColourId, &ThemeColours::accent, 0x26},
        {juce::ScrollBar::thumbColourId, &ThemeColours::accent, 0x73},
        {juce::CodeEditorComponent::lineNumberTextId, &ThemeColours::textFaint, -1},
        {juce::CodeEditorComponent::highlightColourId, &ThemeColours::accent, 0x40},
    };
    // The second pass in the dark shows that a switch back overwrites the light entries too.
    for (const bool light : {false, true, false})
    {
        useLook(light, 0);
        for (const Row& row : rows)
        {
            // A translucent row keeps the theme colour and replaces its alpha: 0x59 is 89 of 255,
            // about 35 percent.
            const juce::Colour expected = row.alpha < 0 ? *row.theme : row.theme->withAlpha(juce::uint8(row.alpha));
            EXPECT_EQ(lookAndFeel.findColour(row.colourId), expected)
                << (light ? "light " : "dark ") << std::hex << row.colourId;
        }
        // The colour scheme is stored apart from the table of colour ids in LookAndFeel_V4, so it
        // needs its own check after a switch.
        EXPECT_EQ(lookAndFeel.getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::defaultFill),
                  ThemeColours::accent.withAlpha(juce::uint8(0x59)));
    }
}

// The same slider and combo box live through both themes, so a colour cached when they were built
// would show up here as the old palette.
TEST_F(LookAndFeelTest, ControlsDrawTheNewPaletteAfterAThemeSwitch)
{
    juce::Component holder;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::ComboBox combo;
    holder.addAndMakeVisible(slider);
    holder.addAndMakeVisible(combo);
    slider.setBounds(0, 0, 200, 30);
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5);
    combo.setBounds(0, 40, 160, 28);
    combo.addItem("7.1.4", 1);
    combo.setSelectedId(1);
    mount(holder, 220, 80);

    // The position is relative to the slider. It serves as an x in the holder's image because the
    // slider sits at x 0; y 15 is the middle of its 30 px height.
    const int thumbX = juce::roundToInt(slider.getPositionOfValue(0.5));
    for (const bool light : {false, true})
    {
        useLook(light, 0);
        holder.repaint();
        const juce::Image image = snapshot(holder, "look_and_feel", light ? "switched_light" : "switched_dark");
        SCOPED_TRACE(light ? "light" : "dark");
        EXPECT_EQ(image.getPixelAt(thumbX, 15), ThemeColours::text) << "thumb";
        // The middle of the combo box's top edge: the box starts at y 40 and is 160 wide.
        EXPECT_EQ(image.getPixelAt(80, 40), ThemeColours::outline) << "combo outline";
        // The filled part left of the thumb is the accent gradient, not the track.
        EXPECT_EQ(nearestOf(image.getPixelAt(thumbX - 30, 15), {ThemeColours::track, ThemeColours::accent}), 1);
    }

    // The loop ended on the light theme, which is still in force for this picture.
    slider.setEnabled(false);
    holder.repaint();
    const juce::Image disabled = snapshot(holder, "look_and_feel", "slider_disabled_light");
    EXPECT_EQ(disabled.getPixelAt(thumbX, 15), ThemeColours::textFaint) << "faint thumb";
    EXPECT_EQ(nearestOf(disabled.getPixelAt(thumbX - 30, 15), {ThemeColours::track, ThemeColours::accent}), 0)
        << "no filled part while disabled";
}

TEST_F(LookAndFeelTest, IconAndTextAreCentredTogether)
{
    // An icon alone: three lines centred in the button, in the square of size min(height - 12, 14).
    const juce::Rectangle<int> menu = textInk(buttonText(80, 30, {}, "menu"));
    // Without this check a button that drew nothing would leave an empty rectangle, and the
    // containment test below would say little about the icon.
    ASSERT_FALSE(menu.isEmpty());
    // For 80 by 30 the square is min(30 - 12, 14) = 14 wide, placed at x (80 - 14) / 2 = 33 and y
    // (30 - 14) / 2 = 8.
    EXPECT_TRUE(juce::Rectangle<int>(33, 8, 14, 14).contains(menu)) << menu.toString();
    EXPECT_NEAR(menu.getCentreX(), 40, 1);

    // An unknown icon draws nothing but keeps its square: the text moves right by half the square and gap.
    const juce::Rectangle<int> plain = textInk(buttonText(120, 30, "Go", {}));
    const juce::Rectangle<int> unknown = textInk(buttonText(120, 30, "Go", "bogus"));
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(unknown.isEmpty());
    // Square and gap take 14 + 8 = 22 px before the text, and the pair is centred as a whole, so
    // the text's centre moves by 11. The tolerance covers whole-pixel ink boxes.
    EXPECT_NEAR(unknown.getCentreX() - plain.getCentreX(), (14 + 8) / 2, 1.5);
    // Equal widths show that the text was moved and not squeezed.
    EXPECT_EQ(unknown.getWidth(), plain.getWidth());

    // No room for the text beside the icon (36 px: 20 - 14 - 8 < 0): only the icon is drawn.
    const juce::Rectangle<int> crowded = textInk(buttonText(36, 30, "Open file", "play"));
    ASSERT_FALSE(crowded.isEmpty());
    // The icon is centred as if there were no text: (36 - 14) / 2 = 11. Centred together with its
    // gap it would start further left.
    EXPECT_TRUE(juce::Rectangle<int>(11, 8, 14, 14).contains(crowded)) << crowded.toString();

    // A long text beside an icon in 60 px gets at most 44 - 14 - 8 = 22 px after the icon and its gap.
    const juce::Rectangle<int> squeezed = textInk(buttonText(60, 30, "Compare versions", "compare"));
    EXPECT_GE(squeezed.getX(), 8);
    // The content starts at 8, the icon ends at 22 and the gap at 30, so the text may reach 30 +
    // 22 = 52. The extra pixel allows for antialiasing.
    EXPECT_LE(squeezed.getRight(), 30 + 22 + 1);
    EXPECT_GT(squeezed.getRight(), 30) << "the text follows the icon";
}

TEST_F(LookAndFeelTest, DisabledButtonsAreFaintAndNeverHighlighted)
{
    EXPECT_EQ(maxAlpha(buttonText(100, 30, "Play", {})), 255);
    // 0.45 of 255 is 114.75, drawn as about 115.
    EXPECT_NEAR(maxAlpha(buttonText(100, 30, "Play", {}, false)), 115, 2) << "0.45 of the alpha";
    // The icon's own 0.9 multiplies the disabled alpha: 0.45 * 0.9 * 255 is about 103.
    EXPECT_NEAR(maxAlpha(buttonText(100, 30, {}, "stop", false)), 0.45 * 0.9 * 255, 2) << "icon at 0.9 of that";

    const juce::Image rest = buttonBackground(true, false, false);
    EXPECT_FALSE(sameImage(buttonBackground(true, true, false), rest)) << "hover overlay and accent outline";
    EXPECT_FALSE(sameImage(buttonBackground(true, true, true), buttonBackground(true, true, false)));
    // The hover flag is passed as true although the button is disabled, so it is the drawing code
    // itself that has to ignore it.
    EXPECT_TRUE(sameImage(buttonBackground(false, true, false), rest)) << "disabled: no overlay, plain outline";
    EXPECT_EQ(rest.getPixelAt(40, 14), ThemeColours::control);
}

TEST_F(LookAndFeelTest, GalleryOfEveryControlInBothThemes)
{
    // One instance of each control in a fixed layout, so the pixel positions checked below can be
    // worked out from the bounds set in resized.
    struct Gallery : juce::Component
    {
        juce::TextButton plain{"Export report"}, withIcon{"Open ADM..."}, iconOnly, disabled{"Stop"}, toggledOn{"A/B"};
        juce::ToggleButton switchOff{"Follow playback"}, switchOn{"Live metering"};
        juce::TextEditor editor;
        juce::ComboBox combo;
        juce::Slider horizontal{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
        juce::Slider horizontalOff{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
        juce::Slider rotary{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
        juce::Viewport viewport;
        juce::Component tall;
        juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};

        Gallery()
        {
            setIcon(withIcon, "open");
            setIcon(iconOnly, "menu");
            setIcon(disabled, "stop");
            disabled.setEnabled(false);
            toggledOn.setClickingTogglesState(true);
            toggledOn.setToggleState(true, juce::dontSendNotification);
            switchOn.setToggleState(true, juce::dontSendNotification);
            combo.addItem(juce::String::fromUTF8("Master immersif - écoute 7.1.4"), 1);
            combo.setSelectedId(1);
            for (juce::Slider* s : {&horizontal, &horizontalOff, &rotary})
                s->setRange(0.0, 1.0), s->setValue(0.6);
            horizontalOff.setEnabled(false);
            // At 600 px the content is far taller than the 120 px viewport, which brings up the
            // vertical scroll bar for the picture.
            tall.setSize(200, 600);
            // False leaves ownership with the gallery: the content is a member and must not be
            // deleted by the viewport.
            viewport.setViewedComponent(&tall, false);
            for (const char* name : {"Spatial", "Timeline", "Délivrance", "Mix analysis"})
                tabs.addTab(juce::String::fromUTF8(name), juce::Colours::transparentBlack, new juce::Component(), true);
            tabs.setCurrentTabIndex(2);
            for (juce::Component* c : std::initializer_list<juce::Component*>{
                     &plain, &withIcon, &iconOnly, &disabled, &toggledOn, &switchOff, &switchOn, &editor, &combo,
                     &horizontal, &horizontalOff, &rotary, &viewport, &tabs})
                addAndMakeVisible(c);
        }

        void resized() override
        {
            plain.setBounds(10, 10, 130, 28);
            withIcon.setBounds(150, 10, 130, 28);
            iconOnly.setBounds(290, 10, 34, 28);
            disabled.setBounds(334, 10, 90, 28);
            toggledOn.setBounds(434, 10, 60, 28);
            switchOff.setBounds(10, 50, 180, 26);
            switchOn.setBounds(200, 50, 180, 26);
            editor.setBounds(10, 88, 200, 26);
            combo.setBounds(220, 88, 270, 26);
            horizontal.setBounds(10, 124, 240, 30);
            horizontalOff.setBounds(260, 124, 170, 30);
            rotary.setBounds(440, 118, 50, 50);
            viewport.setBounds(10, 170, 120, 120);
            tabs.setBounds(140, 170, 350, 120);
        }

        void paint(juce::Graphics& g) override { g.fillAll(ThemeColours::background); }
    };

    for (const bool light : {false, true})
    {
        useLook(light, 0);
        // Built after useLook and anew for each theme, so the controls start out in the theme
        // being pictured.
        Gallery gallery;
        mount(gallery, 500, 300);
        gallery.editor.setText("Loudness target"); // text takes the editor's colour when it is set
        const juce::Image image = snapshot(gallery, "look_and_feel", light ? "gallery_light" : "gallery_dark");
        // The front tab's underline is the accent; the disabled slider's thumb is faint.
        const juce::Rectangle<int> front = gallery.tabs.getTabbedButtonBar().getTabButton(2)->getBounds();
        // Adds up three nested origins: the point inside the tab bar, the bar inside the tabbed
        // component, and that component at (140, 170) in the gallery. Two pixels above the tab's
        // bottom edge lands on the underline.
        const juce::Point<int> underline = gallery.tabs.getTabbedButtonBar().getPosition() +
                                           juce::Point<int>(front.getCentreX(), front.getBottom() - 2) +
                                           juce::Point<int>(140, 170);
        EXPECT_EQ(
            nearestOf(image.getPixelAt(underline.x, underline.y), {ThemeColours::accent, ThemeColours::background}), 0);
        // The slider starts at x 260 in the gallery, and y 139 is its top 124 plus half of its 30
        // px height.
        const int offThumb = 260 + juce::roundToInt(gallery.horizontalOff.getPositionOfValue(0.6));
        EXPECT_EQ(image.getPixelAt(offThumb, 139), ThemeColours::textFaint);
    }
}
} // namespace

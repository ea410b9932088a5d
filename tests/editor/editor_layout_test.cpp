// The editor's layout: where the transport joins the header row, the banner row, the logo strip, the version
// label and the Inspector page; and the snapshots of the whole window for a reviewer. Expected bounds come from
// the editor's own button-width rule, never from fixed text widths (fonts differ between systems).

#include <gtest/gtest.h>

#include "editor/app_font.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "stage_holds.h"
#include "support/bed_and_objects_file.h"
#include "support/fixtures.h"
#include "support/temporary_settings.h"

namespace quillon
{
namespace
{
using Inspect = EditorInspection;
using Editor = QuillonAudioProcessorEditor;
using testing::EditorWindow;

using EditorLayoutTest = testing::EditorTest;

/** The width of the header row between the left group and the right group, less the 12-pixel gap. */
int middleWidth(Editor& editor, int editorWidth)
{
    // From the left: 20 for both side margins, 212 for the version label, the menu button and 8
    // after it, then the three file buttons with 6 between them, and 12 on each side of the
    // middle. With every button at its minimum an 820-pixel window leaves 120, and longer texts
    // leave less.
    return editorWidth - 20 - 212 - Editor::preferredButtonWidth(Inspect::menuButton(editor), 64) - 8 -
           Editor::preferredButtonWidth(Inspect::openButton(editor), 120) - 6 -
           Editor::preferredButtonWidth(Inspect::compareButton(editor), 120) - 6 -
           Editor::preferredButtonWidth(Inspect::exportButton(editor), 120) - 12 - 12;
}

/** Sets a solo byte and tells the editor, as the Timeline page does after a click. */
void setSolo(EditorWindow& window, bool on)
{
    // The flag is written before the editor is told, because the call at the end makes the editor
    // show or hide its clear button from the flags. One track is enough for that.
    window.processor().engine.soloMute.setTrack(0, on ? SoloMuteState::soloBit : 0);
    window.processor().engine.soloMute.markChanged();
    Inspect::timelineView(window.editor()).onSoloMuteChanged();
}

TEST_F(EditorLayoutTest, TransportJoinsTheHeaderRowExactlyWhenTheMiddleIsWideEnough)
{
    struct Case
    {
        const char* name;
        bool standalone;
        bool abVisible;
        bool soloVisible;
        int needed;
    };
    // The needed widths add up from the parts checked further down: A/B brings 128 and a gap of 6,
    // so 474 becomes 608, and the clear button brings 150 and 6. With both the transport needs
    // 764.
    const Case cases[] = {
        {"standalone", true, false, false, 474},
        {"standalone with A/B", true, true, false, 608},
        {"standalone with solo/mute clear", true, false, true, 474 + 156},
        {"standalone with both", true, true, true, 608 + 156},
        {"plug-in toggle", false, false, false, 206},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorWindow window(c.standalone);
        Editor& editor = window.editor();
        // Visibility is settled before any resize below, since the set of visible buttons decides
        // how much room the transport asks for.
        Inspect::abButton(editor).setVisible(c.abVisible);
        if (c.standalone)
            setSolo(window, c.soloVisible);
        EXPECT_EQ(Inspect::clearSoloMuteButton(editor).isVisible(), c.soloVisible);

        // The narrowest width at which the transport shares the header row.
        const int joinWidth = 820 + c.needed - middleWidth(editor, 820);
        // The leftmost transport control differs by wrapper: Play in the standalone program, the
        // follow toggle in the plug-in. Its position stands for the whole row.
        juce::Component& first = c.standalone ? static_cast<juce::Component&>(Inspect::playPauseButton(editor))
                                              : Inspect::followPlaybackToggle(editor);
        // The middle grows by one pixel with each pixel of window width, so the switch point is
        // 820 plus what is missing there: with a middle of 120 and a need of 474 it is 1174. One
        // pixel less must still give two rows, and the return to that width at the end shows that
        // the layout keeps no memory of the wider state.
        for (const int width : {joinWidth - 1, joinWidth, joinWidth + 200, joinWidth - 1})
        {
            SCOPED_TRACE("width " + std::to_string(width));
            window.resize(std::max(width, 560), 600);
            // Judged by the width the editor really has, not by the one that was asked for.
            const bool ownRow = editor.getWidth() < joinWidth;
            // A row is 28 high with 6 below it, under a top margin of 10. The transport is at y 44
            // on its own row and at y 10 in the header, which puts the header's bottom at 78 or
            // 44.
            const int rowY = ownRow ? 10 + 28 + 6 : 10;
            EXPECT_EQ(first.getY(), rowY);
            EXPECT_EQ(first.getHeight(), 28);
            EXPECT_EQ(editor.getHeaderBottom(), rowY + 28 + 6);
            EXPECT_EQ(Inspect::statusLabel(editor).getY(), rowY + 28 + 6);
            const int menuWidth = Editor::preferredButtonWidth(Inspect::menuButton(editor), 64);
            // On its own row the transport starts at the left margin. In the header it starts
            // behind the label and the menu button: with a menu button of 64 that is 10 + 212 + 64
            // + 8 + 12 = 306.
            const int rowX = ownRow ? 10 : 10 + 212 + menuWidth + 8 + 12;
            EXPECT_EQ(first.getX(), rowX);
        }

        // The plug-in has only the toggle to check here; the controls measured below belong to the
        // standalone transport.
        if (!c.standalone)
        {
            EXPECT_EQ(first.getWidth(), 196);
            continue;
        }
        // Along the transport row: Play, Stop, the output box, then the buttons that show.
        const int x0 = Inspect::playPauseButton(editor).getX();
        EXPECT_EQ(Inspect::playPauseButton(editor).getWidth(), 98);
        // Play's 98 pixels and a gap of 4 give the offset of 102.
        EXPECT_EQ(Inspect::stopButton(editor).getBounds(), juce::Rectangle<int>(x0 + 102, first.getY(), 76, 28));
        const juce::Rectangle<int> box = Inspect::outputBox(editor).getBounds();
        EXPECT_EQ(box.getX(), x0 + 102 + 76 + 8);
        // The output box is the one elastic part of this stretch, so only its limits are fixed,
        // and what follows is measured from its real right edge.
        EXPECT_GE(box.getWidth(), 150);
        EXPECT_LE(box.getWidth(), 230);
        // A running position: each visible button moves it on by its width and 6, while a hidden
        // one leaves no hole. The info label must start exactly where it ends.
        int x = box.getRight() + 6;
        if (c.abVisible)
        {
            EXPECT_EQ(Inspect::abButton(editor).getBounds(), juce::Rectangle<int>(x, first.getY(), 128, 28));
            x += 134;
        }
        if (c.soloVisible)
        {
            EXPECT_EQ(Inspect::clearSoloMuteButton(editor).getBounds(), juce::Rectangle<int>(x, first.getY(), 150, 28));
            x += 156;
        }
        EXPECT_EQ(Inspect::transportInfoLabel(editor).getX(), x);
    }
}

TEST_F(EditorLayoutTest, InitialWidthPutsTheStandaloneTransportOnItsOwnRow)
{
    EditorWindow window(true);
    EXPECT_EQ(window.editor().getWidth(), 820);
    // Even with all header buttons at their minimum the middle is 120 here, far from the 474 the
    // bare transport needs, so this holds with any font.
    EXPECT_LT(middleWidth(window.editor(), 820), 474);
    EXPECT_EQ(Inspect::playPauseButton(window.editor()).getY(), 44);
    EXPECT_EQ(window.editor().getHeaderBottom(), 78);
}

TEST_F(EditorLayoutTest, SoloMuteClearButtonComesAndGoesWithTheFlags)
{
    // Wide enough for the transport to share the header row, which the first check confirms before
    // the clear button appears.
    EditorWindow window(true, 1400, 900);
    EXPECT_EQ(Inspect::playPauseButton(window.editor()).getY(), 10);
    setSolo(window, true);
    EXPECT_TRUE(Inspect::clearSoloMuteButton(window.editor()).isVisible());
    EXPECT_EQ(Inspect::clearSoloMuteButton(window.editor()).getButtonText(), "Solo / mute: clear");
    // triggerClick only posts the click, so the message loop has to run before its effect can be
    // seen.
    Inspect::clearSoloMuteButton(window.editor()).triggerClick();
    testing::runMessageLoopUntil([&] { return !Inspect::clearSoloMuteButton(window.editor()).isVisible(); });
    // The result of the wait is not used, so this check is what fails when the button stays.
    EXPECT_FALSE(Inspect::clearSoloMuteButton(window.editor()).isVisible());
    // The flag itself must be cleared too: a button that merely hides would leave the track soloed
    // in the engine.
    EXPECT_EQ(window.processor().engine.soloMute.trackFlags[0].load(), 0);
}

TEST_F(EditorLayoutTest, HeaderButtonsPackFromBothEnds)
{
    // The two languages give the buttons different text widths, so fixed positions would not hold
    // in both. Only the outer ends and the gaps are constant.
    for (const int language : {0, 1})
    {
        SCOPED_TRACE(language == 1 ? "French" : "English");
        EditorWindow window(true, 1400, 900);
        Editor& editor = window.editor();
        editor.setLanguage(language);
        EXPECT_EQ(Inspect::versionLabel(editor).getBounds(), juce::Rectangle<int>(10, 10, 212, 28));
        const int menuWidth = Editor::preferredButtonWidth(Inspect::menuButton(editor), 64);
        // The menu button begins right where the version label ends, at 10 + 212, without a gap.
        EXPECT_EQ(Inspect::menuButton(editor).getBounds(), juce::Rectangle<int>(222, 10, menuWidth, 28));
        const auto& open = Inspect::openButton(editor);
        // The right group is packed from the right margin inwards, 1400 - 10, each button placed 6
        // pixels from the one before it. A wider Open button therefore shifts Compare and Export
        // to the left.
        EXPECT_EQ(open.getRight(), 1390);
        EXPECT_EQ(open.getWidth(), Editor::preferredButtonWidth(open, 120));
        const auto& compare = Inspect::compareButton(editor);
        EXPECT_EQ(compare.getRight(), open.getX() - 6);
        EXPECT_EQ(compare.getWidth(), Editor::preferredButtonWidth(compare, 120));
        const auto& exportButton = Inspect::exportButton(editor);
        EXPECT_EQ(exportButton.getRight(), compare.getX() - 6);
        EXPECT_EQ(exportButton.getWidth(), Editor::preferredButtonWidth(exportButton, 120));
    }
}

TEST_F(EditorLayoutTest, ButtonWidthRule)
{
    testing::initialiseGui();
    juce::TextButton button;
    struct Case
    {
        const char* text;
        const char* icon;
        int minimum;
    };
    // Each text comes with and without an icon. The short ones are there for the minimum, and the
    // long one has a minimum of 20 so that its text decides.
    const Case cases[] = {
        {"Menu", "", 64},
        {"Menu", "menu", 64},
        {"Ok", "", 120},
        {"Ok", "open", 120},
        {"Exporter le rapport...", "", 20},
        {"Exporter le rapport...", "export", 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.icon);
        button.setButtonText(c.text);
        button.getProperties().set("icon", juce::String(c.icon));
        const int textWidth = juce::roundToInt(appFont(14.0f, juce::Font::bold, 0.04f).getStringWidthFloat(c.text));
        // A text of 100 pixels needs 130, or 152 with an icon. A text of 20 with an icon comes to
        // 72, so a minimum of 120 wins.
        const int expected = std::max(textWidth + 30 + (juce::String(c.icon).isEmpty() ? 0 : 22), c.minimum);
        EXPECT_EQ(Editor::preferredButtonWidth(button, c.minimum), expected);
    }
    button.setButtonText("Exporter le rapport...");
    button.getProperties().set("icon", "");
    // Compares the rule with itself, so the 22 pixels are confirmed without measuring any text
    // here.
    const int plain = Editor::preferredButtonWidth(button, 20);
    button.getProperties().set("icon", "export");
    EXPECT_EQ(Editor::preferredButtonWidth(button, 20), plain + 22) << "an icon adds 22 pixels to a long text";
    // The icon is still set, so the sum is 30 + 22 = 52, which stays below the minimum.
    button.setButtonText("");
    EXPECT_EQ(Editor::preferredButtonWidth(button, 120), 120) << "a short text keeps the minimum";
}

TEST_F(EditorLayoutTest, SmallestWindowGivesNoNegativeBound)
{
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        EditorWindow window(standalone, 560, 360);
        Editor& editor = window.editor();
        // Shows the banner, and A/B in the standalone case, so that the least space has to hold
        // the most strips.
        Inspect::updateBannerLabel(editor).setVisible(true);
        Inspect::abButton(editor).setVisible(standalone);
        // Changing a child's visibility does not resize the editor, so the layout is run by hand.
        editor.resized();
        EXPECT_EQ(editor.getWidth(), 560);
        EXPECT_EQ(editor.getHeight(), 360);
        // Every strip the editor lays out (its own children; what they hold inside is their own layout).
        for (juce::Component* child : editor.getChildren())
        {
            // Hidden children are checked as well: their bounds come from the same arithmetic and
            // would go wrong just as visibly once they are shown.
            const juce::Rectangle<int> bounds = child->getBounds();
            EXPECT_GE(bounds.getWidth(), 0) << bounds.toString();
            EXPECT_GE(bounds.getHeight(), 0) << bounds.toString();
            EXPECT_GE(bounds.getX(), 0) << bounds.toString();
            EXPECT_GE(bounds.getY(), 0) << bounds.toString();
            EXPECT_LE(bounds.getRight(), 560) << bounds.toString();
            EXPECT_LE(bounds.getBottom(), 360) << bounds.toString();
        }
        EXPECT_GE(editor.getTabs().getHeight(), 0);
        EXPECT_FALSE(editor.logoBounds().isEmpty());
        window.snapshot(standalone ? "smallest_standalone" : "smallest_plugin");
    }
}

TEST_F(EditorLayoutTest, BannerRowPushesTheStatusLineDown)
{
    EditorWindow window(false, 1000, 700);
    Editor& editor = window.editor();
    // Taken before the banner appears, as the reference for both the shift and the return.
    const int statusY = Inspect::statusLabel(editor).getY();
    juce::TextButton& download = Inspect::downloadButton(editor);
    juce::TextButton& dismiss = Inspect::dismissButton(editor);
    // Texts are given here because the button widths depend on them and no update check has run to
    // fill them in.
    download.setButtonText("Download");
    dismiss.setButtonText("Later");
    Inspect::updateBannerLabel(editor).setVisible(true);
    editor.resized();

    const int bannerY = editor.getHeaderBottom();
    // Later ends at the right margin, 1000 - 10, Download stands 6 to its left, and the banner
    // text takes what remains from the left margin up to 6 before Download.
    EXPECT_EQ(dismiss.getBounds(), juce::Rectangle<int>(990 - Editor::preferredButtonWidth(dismiss, 80), bannerY,
                                                        Editor::preferredButtonWidth(dismiss, 80), 24));
    EXPECT_EQ(download.getRight(), dismiss.getX() - 6);
    EXPECT_EQ(download.getWidth(), Editor::preferredButtonWidth(download, 100));
    EXPECT_EQ(Inspect::updateBannerLabel(editor).getBounds(),
              juce::Rectangle<int>(10, bannerY, download.getX() - 6 - 10, 24));
    // The banner is 24 high with 4 below it.
    EXPECT_EQ(Inspect::statusLabel(editor).getY(), statusY + 28);

    // Hiding the label alone must give the whole row back, so the label's visibility is what
    // switches the banner row on and off.
    Inspect::updateBannerLabel(editor).setVisible(false);
    editor.resized();
    EXPECT_EQ(Inspect::statusLabel(editor).getY(), statusY);
}

TEST_F(EditorLayoutTest, StripsBelowTheHeader)
{
    EditorWindow window(false, 1000, 700);
    Editor& editor = window.editor();
    // Read from the editor because the toggle may sit in either row at this width: the middle is
    // 300 at most and must be 206, which depends on the button texts. Everything below hangs from
    // this value.
    const int top = editor.getHeaderBottom();
    // The status line takes 22 and a gap of 4, which puts the time bar at 26. Its 24 and a gap of
    // 6 put the tabs at 56.
    EXPECT_EQ(Inspect::statusLabel(editor).getBounds(), juce::Rectangle<int>(10, top, 980, 22));
    EXPECT_EQ(Inspect::timeBar(editor).getBounds(), juce::Rectangle<int>(10, top + 26, 980, 24));
    EXPECT_EQ(editor.getLogoArea(), juce::Rectangle<int>(10, 690 - 36, 980, 36));
    const juce::Rectangle<int> tabs = editor.getTabs().getBounds();
    // The tabs fill what is left between the time bar and the logo strip. With the header ending
    // at 44 that is 690 - 36 - 44 - 56 = 554.
    EXPECT_EQ(tabs, juce::Rectangle<int>(10, top + 56, 980, 690 - 36 - top - 56));
    const int depth = editor.getTabs().getTabBarDepth();
    // The welcome page lies inside the tabs' content area, one pixel in from each edge and below
    // the tab bar, whose depth is asked for and not assumed.
    EXPECT_EQ(Inspect::welcomeView(editor).getBounds(),
              juce::Rectangle<int>(11, tabs.getY() + depth + 1, 978, tabs.getHeight() - depth - 2));
}

TEST_F(EditorLayoutTest, LogoAtTheRightEndOfItsStrip)
{
    EditorWindow window(true, 1000, 700);
    Editor& editor = window.editor();
    ASSERT_TRUE(Inspect::logoImage(editor).isValid());
    EXPECT_EQ(Inspect::logoImage(editor).getWidth(), 487);
    EXPECT_EQ(Inspect::logoImage(editor).getHeight(), 160);
    const juce::Rectangle<int> strip = editor.getLogoArea();
    const juce::Rectangle<float> logo = editor.logoBounds();
    EXPECT_FLOAT_EQ(logo.getHeight(), 30.0f);
    // The height is fixed and the width keeps the image's proportions: 487 * 30 / 160 = 91.3125.
    EXPECT_FLOAT_EQ(logo.getWidth(), 487.0f * 30.0f / 160.0f);
    EXPECT_FLOAT_EQ(logo.getRight(), static_cast<float>(strip.getRight() - 4));
    EXPECT_FLOAT_EQ(logo.getY(), static_cast<float>(strip.getY() + 5));
    EXPECT_EQ(Inspect::logoLink(editor).getBounds(), logo.toNearestInt());

    // The logo is drawn as a mask in the text colour, fainter until the mouse is over it.
    const auto strongestPixel = [&logo](const juce::Image& image)
    {
        // The edges of the mark are blended with the background, so only the brightest pixel tells
        // the strength it is drawn with. This works because the fixture sets the dark theme, where
        // the text is brighter than the background.
        int strongest = 0;
        for (int y = juce::roundToInt(logo.getY()); y < juce::roundToInt(logo.getBottom()); ++y)
            for (int x = juce::roundToInt(logo.getX()); x < juce::roundToInt(logo.getRight()); ++x)
                strongest = std::max(strongest, static_cast<int>(image.getPixelAt(x, y).getBrightness() * 255.0f));
        return strongest;
    };
    const int text = static_cast<int>(ThemeColours::text.getBrightness() * 255.0f);
    const int background = static_cast<int>(ThemeColours::background.getBrightness() * 255.0f);
    const int faint = strongestPixel(window.snapshot("logo_strip"));
    // With a background of 20 and a text of 220 the limit is 170, and alpha 217 of 255 gives about
    // 190: clearly visible, yet below the full text colour.
    EXPECT_GT(faint, background + (text - background) * 3 / 4) << "the mark shows in the text colour";
    EXPECT_LT(faint, text) << "at alpha 217 while the mouse is elsewhere";

    // The pointer moved over the link: the editor repaints the logo at full strength. Other test programs may
    // show their windows on the same display meanwhile, so the window is raised again until the pointer is in.
    // The window's own timer ticks only every 200 ms while nothing plays; a faster one of the test's keeps the
    // display's pointer events flowing into the message loop meanwhile.
    struct Heartbeat : juce::Timer
    {
        void timerCallback() override {}
    } heartbeat;
    heartbeat.startTimer(20);
    bool hovered = false;
    // At most ten tries of 300 ms, so a pointer that never arrives costs about three seconds.
    for (int attempt = 0; attempt < 10 && !hovered; ++attempt)
    {
        // Raised without asking for the keyboard focus.
        editor.toFront(false);
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            Inspect::logoLink(editor).getScreenBounds().getCentre().toFloat());
        hovered = testing::runMessageLoopUntil([&] { return Inspect::logoLink(editor).isMouseOver(); },
                                               std::chrono::milliseconds(300));
    }
    // The strength follows the system pointer, which a test can only warp: on a shared virtual display another
    // program's window can hold it, and then there is nothing to check here.
    if (!hovered)
        GTEST_SKIP() << "the virtual display's pointer never reached the logo (another window held it)";
    // Equality is meant here: at full strength a solid part of the mark has exactly the text
    // colour.
    EXPECT_EQ(strongestPixel(window.snapshot("logo_strip_hovered")), text);
    // The pointer belongs to the whole display, so it is moved off the logo before the next test
    // looks at a window.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition({0.0f, 0.0f});
    testing::runMessageLoopUntil([&] { return !Inspect::logoLink(editor).isMouseOver(); });
}

TEST_F(EditorLayoutTest, VersionLabelLogotypeFollowsTheLabelHeight)
{
    EditorWindow window(true, 1000, 700);
    Editor::VersionLabel& label = Inspect::versionLabel(window.editor());
    ASSERT_TRUE(label.iconImage.isValid());
    EXPECT_EQ(label.iconImage.getWidth(), 1200);
    EXPECT_EQ(label.iconImage.getHeight(), 116);
    struct Case
    {
        int height;
        float iconHeight;
    };
    // The heights fit 0.55 of the label with a limit of 15: 20 gives 11 and 10 gives 5.5, while 28
    // would give 15.4 and is cut to 15, as 40 is.
    for (const Case c : {Case{28, 15.0f}, Case{20, 11.0f}, Case{40, 15.0f}, Case{10, 5.5f}})
    {
        SCOPED_TRACE(c.height);
        label.setSize(212, c.height);
        const juce::Rectangle<float> icon = label.iconBounds();
        EXPECT_FLOAT_EQ(icon.getHeight(), c.iconHeight);
        // The proportions are kept, so 15 high means about 155 wide, which fits the label's 212.
        EXPECT_FLOAT_EQ(icon.getWidth(), 1200.0f * c.iconHeight / 116.0f);
        EXPECT_FLOAT_EQ(icon.getCentreY(), static_cast<float>(c.height) / 2.0f);
        EXPECT_FLOAT_EQ(icon.getX(), 0.0f);
    }
}

TEST_F(EditorLayoutTest, InspectorPageSplitsTreeAndDetails)
{
    EditorWindow window(false);
    Editor::InspectorPage& page = Inspect::inspectorPage(window.editor());
    juce::TreeView& tree = Inspect::inspectorTree(window.editor());
    juce::TextEditor& details = Inspect::inspectorDetails(window.editor());
    struct Case
    {
        int height;
        juce::Rectangle<int> tree, details;
    };
    // The details keep 96 at the bottom with 6 above them, and the tree gets the rest: 400 - 96 -
    // 6 = 298. At 100 that would be -2, so the tree is empty and the details start at 4. At 80 the
    // details shrink to the page.
    const Case cases[] = {
        {80, {0, 0, 300, 0}, {0, 0, 300, 80}},
        {100, {0, 0, 300, 0}, {0, 4, 300, 96}},
        {400, {0, 0, 300, 298}, {0, 304, 300, 96}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        page.setSize(300, c.height);
        EXPECT_EQ(tree.getBounds(), c.tree);
        EXPECT_EQ(details.getBounds(), c.details);
    }
}

// The Delivery page's tiles at every size the window allows, in both languages, while the render is measured and
// once it has given its readings: the title and the reading of a tile never overlap and stay inside the tile, and
// the reading is shown whole.
TEST_F(EditorLayoutTest, DeliveryTileTitleAndReadingNeverOverlap)
{
    using namespace std::chrono_literals;
    // Kept for the whole test, because both passes load the same file from disk.
    const testing::TemporaryFile programme =
        testing::writeBedAndObjectsFile(std::vector<testing::GeneratedTone>(12, {0.2, 440.0}), {}, 1.0);
    const std::filesystem::path programmeFile = programme.path();
    EditorWindow window(true);
    auto& editor = window.editor();
    ComplianceView& delivery = Inspect::complianceView(editor);
    editor.showTabFor(&delivery);

    for (const bool rendered : {false, true})
    {
        testing::HeldStages holds;
        // The hold has to be in place before the file is loaded, or the render could slip past it
        // and the tiles would already show readings.
        if (!rendered)
            holds.hold("render", programmeFile.string());
        Inspect::loadFile(editor, juce::File(juce::String(programmeFile.string())));
        if (rendered)
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&] { return delivery.hasReport() && delivery.getReport().renderTruePeakDbtp > -999.0f; }, 30000ms));
        else
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&] { return holds.arrivals("render", programmeFile.string()) > 0 && delivery.hasReport(); }, 20000ms));
        for (const int language : {0, 1})
        {
            editor.setLanguage(language);
            for (const int height : {360, 560})
                for (int width = 560; width <= 1600; width += 13)
                {
                    SCOPED_TRACE(std::string(rendered ? "rendered " : "measuring ") + (language == 1 ? "fr " : "en ") +
                                 std::to_string(width) + "x" + std::to_string(height));
                    // The new size is laid out within this call, so the tiles can be read at once
                    // without running the message loop.
                    editor.setSize(width, height);
                    const auto bounds = delivery.tileBounds();
                    const auto texts = delivery.tileTexts();
                    for (std::size_t tile = 0; tile < texts.size(); ++tile)
                    {
                        // From the first glyph to the last, without white space, so a blank at the
                        // end of a title does not count as an overlap.
                        const auto title = texts[tile].title.getBoundingBox(0, -1, false);
                        const auto reading = texts[tile].reading.getBoundingBox(0, -1, false);
                        EXPECT_FALSE(title.intersects(reading))
                            << tile << ": " << title.toString() << " and " << reading.toString();
                        for (const auto& text : {title, reading})
                        {
                            EXPECT_GE(text.getX(), bounds[tile].getX()) << tile;
                            EXPECT_LE(text.getRight(), bounds[tile].getRight()) << tile;
                        }
                        // Put together from the glyphs really laid out, so a text shortened to fit
                        // shows up here with its dots.
                        const juce::String shown = testing::glyphText(texts[tile].reading);
                        if (rendered)
                        {
                            EXPECT_TRUE(shown.endsWith(tile == 0 ? " LUFS" : " dBTP") && !shown.contains("..."))
                                << tile << ": " << shown;
                        }
                        else
                        {
                            // This text ends in dots of its own, so a search for them proves
                            // nothing and the whole string is compared.
                            EXPECT_EQ(shown, juce::String::fromUTF8(language == 1 ? "mesure du rendu 7.1.4 en cours..."
                                                                                  : "measuring the 7.1.4 render..."))
                                << tile;
                        }
                    }
                }
        }
        editor.setLanguage(0);
        holds.release("render", programmeFile.string());
        // A render let go must finish within its own pass; otherwise its result could arrive while
        // the next pass is loading.
        ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));
    }
}

TEST_F(EditorLayoutTest, SnapshotsOfTheWholeWindow)
{
    struct Size
    {
        int width, height;
        bool transportInHeader; // for the standalone program
    };
    for (const bool standalone : {true, false})
        for (const bool light : {false, true})
            for (const int language : {0, 1})
                for (const Size size : {Size{820, 560, false}, Size{1400, 900, true}})
                {
                    const std::string name = std::string(standalone ? "standalone" : "plugin") + "_" +
                                             (light ? "light" : "dark") + "_" + (language == 1 ? "fr" : "en") + "_" +
                                             std::to_string(size.width) + "x" + std::to_string(size.height);
                    SCOPED_TRACE(name);
                    // Both settings are stored before the window is created, so it has to take
                    // them up as it opens. The theme is confirmed right after.
                    setSetting("theme", light ? "light" : "dark");
                    setSetting("language", language == 1 ? "fr" : "en");
                    EditorWindow window(standalone, size.width, size.height);
                    EXPECT_EQ(lightTheme, light);
                    if (standalone)
                    {
                        EXPECT_EQ(Inspect::playPauseButton(window.editor()).getY() == 10, size.transportInHeader);
                    }
                    const juce::Image image = window.snapshot(name);
                    EXPECT_EQ(image.getWidth(), size.width);
                    // Controls start 10 pixels in, so a column at 3 meets only the painted
                    // background: the panel colour in the header, and the outline colour on the
                    // line at its bottom.
                    EXPECT_EQ(image.getPixelAt(3, 3), ThemeColours::panel);
                    EXPECT_EQ(image.getPixelAt(3, window.editor().getHeaderBottom()), ThemeColours::outline);
                }
    // A snapshot returns its image even when the file could not be opened, so one name is looked
    // up on disk.
    EXPECT_TRUE(
        juce::File(QUILLON_SNAPSHOT_DIR).getChildFile("editor/standalone_light_fr_1400x900.png").existsAsFile());
}

// The whole window as a reviewer looks at it with a file open: every page at the initial and at the smallest size,
// in both themes and both languages, reached through the window's own switches; a real file with audio and a
// silent programme. Written as editor/window_<file>_<theme>_<language>_<size>_<page>.png.
TEST_F(EditorLayoutTest, SnapshotsOfTheWholeWindowWithAFileOpen)
{
    using namespace std::chrono_literals;
    const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(earFile);
    testing::GeneratedObject object;
    // No tones are passed for this programme, so it has movement to draw but nothing to hear.
    object.name = "Silent flyby";
    object.moving = true;
    object.toX = 1.0f;
    const testing::TemporaryFile silent = testing::writeBedAndObjectsFile({}, {object}, 2.0);
    const std::pair<std::filesystem::path, const char*> files[] = {{earFile, "audio"}, {silent.path(), "silent"}};
    const std::pair<int, int> sizes[] = {{820, 560}, {560, 360}};
    // In the order of the tabs, because the tab index picks the name. A new page needs its name at
    // the same place; the count is asserted before the first use.
    const char* pageNames[] = {"spatial",  "timeline", "3d",        "waveforms", "headphones", "loudness",
                               "delivery", "mix",      "inspector", "qc",        "diff"};

    for (const auto& [path, fileName] : files)
    {
        EditorWindow window(true);
        auto& editor = window.editor();
        // Waits for the jobs as well as for the name, so that no page is captured with its
        // analysis half done.
        ASSERT_TRUE(testing::openFileAndWait(editor, path)) << path;
        juce::TabbedComponent& tabs = Inspect::tabs(editor);
        ASSERT_EQ(tabs.getNumTabs(), int(std::size(pageNames)));
        for (const auto& [width, height] : sizes)
        {
            window.resize(width, height);
            for (const bool light : {false, true})
            {
                // One window goes through all states by its own switches, so what an earlier theme
                // or language left behind would show in the pictures.
                editor.setTheme(light);
                for (const int language : {0, 1})
                {
                    editor.setLanguage(language);
                    for (int page = 0; page < tabs.getNumTabs(); ++page)
                    {
                        const std::string state = std::string("window_") + fileName + "_" + (light ? "light" : "dark") +
                                                  "_" + (language == 1 ? "fr" : "en") + "_" + std::to_string(width) +
                                                  "x" + std::to_string(height) + "_" + pageNames[page];
                        SCOPED_TRACE(state);
                        tabs.setCurrentTabIndex(page);
                        const juce::Image image = window.snapshot(state);
                        EXPECT_EQ(image.getWidth(), width);
                        EXPECT_EQ(image.getHeight(), height);
                        EXPECT_EQ(image.getPixelAt(3, 3), ThemeColours::panel);
                        // The status line names the track count in the current language, which
                        // shows both that the file is still open and that the switch reached this
                        // text.
                        EXPECT_TRUE(
                            Inspect::statusLabel(editor).getText().contains(language == 1 ? " pistes, " : " tracks, "));
                    }
                }
            }
        }
        editor.setTheme(false);
    }
}
} // namespace
} // namespace quillon

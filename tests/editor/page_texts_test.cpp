// The pages' texts in the real window, in the states its own switches reach: the Headphones page's controls in
// the light theme whatever was built while its tab was hidden, and every page's labels in French at the widths
// the window allows, each label's text inside its bounds.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "views/support/page_bench.h"

namespace quillon
{
namespace
{
using Inspect = EditorInspection;
using testing::EditorWindow;
using PageTextsTest = testing::EditorTest;

void showPage(QuillonAudioProcessorEditor& editor, juce::Component* page)
{
    juce::TabbedComponent& tabs = Inspect::tabs(editor);
    tabs.setCurrentTabIndex(testing::tabIndexOf(tabs, page));
    testing::runMessageLoopFor(std::chrono::milliseconds(20));
}

/** Every shown text button of the page, whole within it, gets a width and holds its text: the look-and-feel
    squeezes a button's text to 80 % at most within an 8 px margin each side, and cuts it beyond. */
void expectButtonTextsFit(juce::Component& page, juce::Component& component, const std::string& state)
{
    for (juce::Component* child : component.getChildren())
    {
        if (!child->isVisible())
            continue;
        auto* button = dynamic_cast<juce::TextButton*>(child);
        if (button != nullptr && button->getButtonText().isNotEmpty() &&
            button->getProperties()["icon"].toString().isEmpty() &&
            page.getLocalBounds().contains(page.getLocalArea(button, button->getLocalBounds())))
        {
            const juce::Font font = button->getLookAndFeel().getTextButtonFont(*button, button->getHeight());
            const float room = static_cast<float>(button->getWidth() - 16);
            EXPECT_TRUE(button->getWidth() > 0 && font.getStringWidthFloat(button->getButtonText()) * 0.8f <= room)
                << state << ": button \"" << button->getButtonText() << "\" is cut in " << button->getWidth()
                << " px";
        }
        expectButtonTextsFit(page, *child, state);
    }
}

/** A software renderer that paints the page directly (as it paints for a vector device) and notes where a
    painted text ends in an ellipsis: three dots in a row of the font being drawn. */
class EllipsisFinder : public juce::LowLevelGraphicsSoftwareRenderer
{
  public:
    explicit EllipsisFinder(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}
    bool isVectorDevice() const override { return true; }
    void setFont(const juce::Font& font) override
    {
        juce::LowLevelGraphicsSoftwareRenderer::setFont(font);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions(".", glyphs, offsets);
        dotGlyph = glyphs.isEmpty() ? -1 : glyphs.getFirst();
        dotsInARow = 0;
    }
    void drawGlyph(int glyph, const juce::AffineTransform& transform) override
    {
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, transform);
        dotsInARow = glyph == dotGlyph ? dotsInARow + 1 : 0;
        if (dotsInARow == 3)
            ellipses.push_back({transform.getTranslationX(), transform.getTranslationY()});
    }
    std::vector<juce::Point<float>> ellipses;

  private:
    int dotGlyph = -1;
    int dotsInARow = 0;
};

TEST_F(PageTextsTest, HeadphonesControlsFollowTheThemeWhenBuiltWhileTheirTabIsHidden)
{
    EditorWindow window(true, 1000, 700);
    QuillonAudioProcessorEditor& editor = window.editor();
    HeadphoneView* headphones = Inspect::headphoneView(editor);
    ASSERT_NE(headphones, nullptr);
    struct Step
    {
        const char* state;
        std::function<void()> action;
    };
    // Each switch made from another tab, the Headphones page hidden; then the page is shown.
    const std::vector<Step> steps = {
        {"light", [&] { editor.setTheme(true); }},
        {"light-french", [&] { editor.setLanguage(1); }},
        {"light-french-resized", [&] { window.resize(1100, 720); }},
        {"dark-french", [&] { editor.setTheme(false); }},
        {"light-english", [&] { editor.setTheme(true), editor.setLanguage(0); }},
    };
    for (const Step& step : steps)
    {
        showPage(editor, &Inspect::loudnessView(editor));
        step.action();
        testing::runMessageLoopFor(std::chrono::milliseconds(20));
        showPage(editor, headphones);
        SCOPED_TRACE(step.state);
        testing::expectReadableTexts(*headphones, "editor-headphones", step.state);
        // And once more while it shows.
        editor.setLanguage(uiLanguage.load() == 1 ? 0 : 1);
        testing::runMessageLoopFor(std::chrono::milliseconds(20));
        testing::expectReadableTexts(*headphones, "editor-headphones", std::string(step.state) + "-switched-shown");
    }
}
TEST_F(PageTextsTest, EveryPageFitsItsFrenchLabelsAtTheWidthsTheWindowAllows)
{
    const std::filesystem::path file = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(file);
    for (const bool standalone : {true, false})
    {
        EditorWindow window(standalone, 1000, 700);
        QuillonAudioProcessorEditor& editor = window.editor();
        ASSERT_TRUE(testing::openFileAndWait(editor, file));
        editor.setLanguage(1);
        // The narrow window once more, taller, so that the Headphones page's band rows show too.
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1000, 700}, {560, 700}, {560, 900}})
        {
            window.resize(width, height);
            juce::TabbedComponent& tabs = Inspect::tabs(editor);
            for (int index = 0; index < tabs.getNumTabs(); ++index)
            {
                juce::Component* page = tabs.getTabContentComponent(index);
                if (dynamic_cast<juce::TextEditor*>(page) != nullptr)
                    continue; // the text pages wrap their text
                showPage(editor, page);
                const std::string state = std::string(standalone ? "standalone-" : "plugin-") +
                                          tabs.getTabNames()[index].toStdString() + "-" + std::to_string(width) +
                                          (height == 700 ? "" : "x" + std::to_string(height));
                SCOPED_TRACE(state);
                testing::expectLegibleTexts(*page, "editor-french", state);
                expectButtonTextsFit(*page, *page, state);
            }
        }
    }
}
TEST_F(PageTextsTest, SpatialPagePaintsItsFrenchCaptionsWhole)
{
    const std::filesystem::path file = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(file);
    EditorWindow window(true, 1000, 700);
    QuillonAudioProcessorEditor& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, file));
    editor.setLanguage(1);
    SpatialView& page = Inspect::spatialView(editor);
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1400, 900}, {1000, 700}, {820, 560}})
    {
        window.resize(width, height);
        showPage(editor, &page);
        ASSERT_GT(page.getWidth(), 0);
        juce::Image image(juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
        EllipsisFinder finder(image);
        {
            juce::Graphics g(finder);
            page.paintEntireComponent(g, false);
        }
        for (const juce::Point<float>& at : finder.ellipses)
            ADD_FAILURE() << width << " x " << height << ": a text cut with an ellipsis at " << at.toString();
    }
}
} // namespace
} // namespace quillon

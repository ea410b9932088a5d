// The About card: its layout at the window sizes the editor takes, the description that shrinks within its
// limit, the chips dropped from the first that does not fit, the button row, the links' fixed targets (never
// clicked here: that would start a browser or a mail program), the buttons' callbacks, a language switch, and
// snapshots of the named states.

#include "views/pages/about_view.h"

#include "editor/app_font.h"
#include "editor/maker_site.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::PageTest;
using quillon::testing::PointerDriver;

namespace
{
using Rect = juce::Rectangle<float>;

// The trace names the area, since every call fails on the same four lines. The tolerance of a
// thousandth of a pixel takes in float rounding in sizes such as 128.16.
void expectNear(const Rect& actual, const Rect& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.getX(), expected.getX(), 1e-3f);
    EXPECT_NEAR(actual.getY(), expected.getY(), 1e-3f);
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), 1e-3f);
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), 1e-3f);
}

// Google Test builds a new fixture for each test, so the size, callbacks and texts that one test
// gives the card do not reach the next.
class AboutViewTest : public PageTest
{
  protected:
    // May be called again within a test: the same card takes the new size, and a layout computed
    // before still describes the old one.
    void show(int width, int height) { mount(card, width, height); }

    // Built after the PageTest base and destroyed before it, so the base is there for the card's
    // whole life.
    AboutView card{"1.2.0"};
};

// The expected numbers follow from each other. At 1000 x 700 the 880 x 500 card is centred and its
// content starts 30 px in and 24 px down, at (90, 124). The texts start 30 px right of the logo,
// at 248.16. The chips end level with the logo: 266.88 + 28 = 124 + 170.88 = 294.88. The
// description gets what is left between version and chips, less 8 px on each side: from 184 + 8 =
// 192 to 266.88 - 8 = 258.88, so 66.88 px.
TEST_F(AboutViewTest, LayoutAtTheEditorsSizes)
{
    struct Case
    {
        int width, height;
        AboutView::Layout expected;
    };
    // At 600 x 400 the card is the window less 16 px at each side and 12 px above and below.
    // Title, version, chips and buttons keep their heights, so the logo and the description give
    // way: 119.36 - 8 - 104 leaves the description 7.36 px, less than one line of its text.
    const Case cases[] = {
        {1000,
         700,
         {{60, 100, 880, 500},
          {90, 124, 128.16f, 170.88f},
          {248.16f, 124, 661.84f, 38},
          {248.16f, 162, 661.84f, 22},
          {248.16f, 192, 661.84f, 66.88f},
          {248.16f, 266.88f, 661.84f, 28},
          {90, 522, 820, 18},
          {90, 540, 820, 36}}},
        {600,
         400,
         {{16, 12, 568, 376},
          {46, 36, 83.52f, 111.36f},
          {159.52f, 36, 394.48f, 38},
          {159.52f, 74, 394.48f, 22},
          {159.52f, 104, 394.48f, 7.36f},
          {159.52f, 119.36f, 394.48f, 28},
          {46, 310, 508, 18},
          {46, 328, 508, 36}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        show(c.width, c.height);
        const AboutView::Layout layout = card.computeLayout();
        expectNear(layout.card, c.expected.card, "card");
        expectNear(layout.logoArea, c.expected.logoArea, "logo");
        expectNear(layout.titleArea, c.expected.titleArea, "title");
        expectNear(layout.versionArea, c.expected.versionArea, "version");
        expectNear(layout.descriptionArea, c.expected.descriptionArea, "description");
        expectNear(layout.chipsArea, c.expected.chipsArea, "chips");
        expectNear(layout.footerArea, c.expected.footerArea, "footer");
        expectNear(layout.buttonRow, c.expected.buttonRow, "button row");
    }

    // Smaller than the card's margins: everything clamps at zero, nothing fails.
    for (const auto& [width, height] : {std::pair{20, 10}, std::pair{0, 0}, std::pair{100, 60}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        show(width, height);
        const AboutView::Layout layout = card.computeLayout();
        for (const Rect& area : {layout.card, layout.logoArea, layout.titleArea, layout.versionArea,
                                 layout.descriptionArea, layout.chipsArea, layout.footerArea, layout.buttonRow})
        {
            EXPECT_GE(area.getWidth(), 0.0f);
            EXPECT_GE(area.getHeight(), 0.0f);
        }
        for (juce::Component* control : {static_cast<juce::Component*>(&card.getCloseButton()),
                                         static_cast<juce::Component*>(&card.getWhatsNewButton()),
                                         static_cast<juce::Component*>(&card.getWebsiteLink()),
                                         static_cast<juce::Component*>(&card.getSupportLink())})
        {
            EXPECT_GE(control->getWidth(), 0);
            EXPECT_GE(control->getHeight(), 0);
        }
        // An image needs at least one pixel each way, so the 0 x 0 card is painted into a 1 x 1
        // image. Calling paint directly makes it run even for a card without area.
        juce::Image painted(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true);
        juce::Graphics g(painted);
        card.paint(g);
    }
}

// The buttons are placed from the right end of the row, at 910: Close takes 800 to 910 and, after
// 8 px, What's new takes 662 to 792. The links go from the left end without a gap, 90 to 240 and
// then from 240 on. All are 28 px high, centred in the 36 px row: 540 + 4 = 544.
TEST_F(AboutViewTest, ButtonRowAndLinks)
{
    show(1000, 700);
    EXPECT_EQ(card.getCloseButton().getBounds(), juce::Rectangle<int>(800, 544, 110, 28));
    EXPECT_EQ(card.getWhatsNewButton().getBounds(), juce::Rectangle<int>(662, 544, 130, 28));
    EXPECT_EQ(card.getWebsiteLink().getBounds(), juce::Rectangle<int>(90, 544, 150, 28));
    const juce::Rectangle<int> support = card.getSupportLink().getBounds();
    EXPECT_EQ(support.getX(), 240);
    EXPECT_EQ(support.getWidth(),
              juce::roundToInt(
                  appFont(14.0f, juce::Font::bold).getStringWidthFloat(card.getSupportLink().getButtonText()) + 12.0f));

    // A card too narrow for the support link's text: it ends where the What's new button begins.
    show(590, 400);
    // With 16 px margins the row runs from 46 to 544, so the website link ends at 196 and What's
    // new begins at 296: the support link gets 100 px.
    EXPECT_EQ(card.getSupportLink().getX(), card.getWebsiteLink().getRight());
    EXPECT_EQ(card.getSupportLink().getRight(), card.getWhatsNewButton().getX());
    EXPECT_LT(
        card.getSupportLink().getWidth(),
        juce::roundToInt(appFont(14.0f, juce::Font::bold).getStringWidthFloat(card.getSupportLink().getButtonText())));

    // The links go only to the addresses fixed when the program was built.
    EXPECT_EQ(card.getWebsiteLink().getURL().toString(false), makerSiteUrl().toString(false));
    EXPECT_EQ(card.getWebsiteLink().getButtonText(), makerSiteHost());
    EXPECT_EQ(card.getSupportLink().getURL().toString(false), "mailto:" + makerSupportAddress());
    EXPECT_EQ(card.getSupportLink().getButtonText(), "Support: " + makerSupportAddress());
    EXPECT_EQ(card.getWebsiteLink().findColour(juce::HyperlinkButton::textColourId), ThemeColours::accent);
    EXPECT_EQ(card.getWebsiteLink().getTooltip(), "Open the Brennick website");
    EXPECT_TRUE(card.getCloseButton().getProperties()["icon"].toString().isEmpty()) << "plain text buttons";
    EXPECT_TRUE(card.getWhatsNewButton().getProperties()["icon"].toString().isEmpty());
}

// drawFittedParagraph returns the font height it drew with. It starts from the font passed in and
// goes down by at most 2 px, so 14 ends at 12 and 20 at 18 even when the text still does not fit.
TEST_F(AboutViewTest, DescriptionShrinksToTwoPixelsBelowItsFontAndNoFurther)
{
    show(600, 400);
    const AboutView::Layout small = card.computeLayout();
    struct Case
    {
        const char* what;
        Rect area;
        float fontHeight;
        float used;
    };
    const Case cases[] = {
        {"room to spare", {0, 0, 600, 400}, 14.0f, 14.0f},
        {"the 600 x 400 card's description area", small.descriptionArea, 14.0f, 12.0f},
        {"no height at all", {0, 0, 600, 0}, 14.0f, 12.0f},
        {"a larger font, no height", {0, 0, 600, 0}, 20.0f, 18.0f},
    };
    juce::Image image(juce::Image::ARGB, 600, 400, true);
    juce::Graphics g(image);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(AboutView::drawFittedParagraph(g, AboutView::descriptionText(), c.area, appFont(c.fontHeight),
                                                       ThemeColours::text, 4.0f),
                        c.used);
    }
    // A size between the limits when that is the first that fits: the layout of the text at 13 px, exactly.
    juce::AttributedString at13;
    at13.setWordWrap(juce::AttributedString::byWord);
    at13.setLineSpacing(4.0f);
    at13.append(AboutView::descriptionText(), appFont(13.0f), ThemeColours::text);
    juce::TextLayout layout;
    layout.createLayout(at13, 400.0f);
    // The area is exactly as high as the text laid out at 13 px with the same width, wrapping and
    // line spacing. At 14 px the text needs more, so the answer is 13 only if a layout that just
    // fits counts as fitting.
    const float used = AboutView::drawFittedParagraph(g, AboutView::descriptionText(), {0, 0, 400, layout.getHeight()},
                                                      appFont(14.0f), ThemeColours::text, 4.0f);
    EXPECT_FLOAT_EQ(used, 13.0f);
}

// A chip is as wide as its text plus 26 px, with 10 px between chips, and its 24 px stand in the
// middle of the 28 px row: 266 + 2 = 268.
TEST_F(AboutViewTest, ChipsAreDroppedFromTheFirstThatDoesNotFit)
{
    const juce::Font font = appFont(12.5f, juce::Font::bold);
    for (const int language : {0, 1})
    {
        SCOPED_TRACE(language);
        // Must come before chipTexts, whose texts and so widths depend on the language.
        useLook(false, language);
        const juce::StringArray texts = AboutView::chipTexts();
        // Stops the test on another count, since widths has room for three.
        ASSERT_EQ(texts.size(), 3);
        float widths[3];
        for (int index = 0; index < 3; ++index)
            widths[index] = font.getStringWidthFloat(texts[index]) + 26.0f;
        const float all = widths[0] + 10.0f + widths[1] + 10.0f + widths[2];
        struct Case
        {
            const char* what;
            float rowWidth;
            int shown;
        };
        // With widths of 100, 120 and 90 all three need 330 px: a row of 330 shows three and one
        // of 329 shows two. The fourth row is then 229 px wide, where the second chip would need
        // 230 and the third only 200, and one is shown. That row relies on the second chip being
        // at least as wide as the third.
        const Case cases[] = {
            {"room for all three", all + 40.0f, 3},
            {"exactly room for all three", all, 3},
            {"the third does not fit", all - 1.0f, 2},
            // The third would fit after the first, but the second does not: the row ends there.
            {"the second does not fit", widths[0] + 10.0f + std::max(widths[1], widths[2]) - 1.0f, 1},
            {"the first does not fit", widths[0] - 1.0f, 0},
            {"no row", 0.0f, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const Rect row(248.0f, 266.0f, c.rowWidth, 28.0f);
            const juce::Array<Rect> chips = AboutView::chipBounds(row);
            // An assertion, so that the loop below cannot read widths past its end.
            ASSERT_EQ(chips.size(), c.shown);
            float x = row.getX();
            for (int index = 0; index < chips.size(); ++index)
            {
                expectNear(chips[index], {x, 268.0f, widths[index], 24.0f}, "chip");
                x += widths[index] + 10.0f;
            }
        }
    }
}

// Both counters are checked after each button's click, so a button that called the other's
// callback as well would be caught.
TEST_F(AboutViewTest, ButtonsCallTheirOwnCallbackOnly)
{
    show(1000, 700);
    int closes = 0;
    int notes = 0;
    card.onClose = [&closes] { ++closes; };
    card.onShowReleaseNotes = [&notes] { ++notes; };
    PointerDriver pointer(card);
    pointer.click(card.getWhatsNewButton().getBounds().getCentre().toFloat());
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(closes, 0);
    pointer.click(card.getCloseButton().getBounds().getCentre().toFloat());
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(closes, 1);
    pointer.click(card.computeLayout().descriptionArea.getCentre());
    EXPECT_EQ(closes, 1) << "a press on the card itself";

    // Calling an empty callback would throw, so each button has to test its own first. The point
    // (5, 5) lies outside the card, which starts at (60, 100). The counters keep the 1 + 1 of the
    // earlier clicks.
    card.onClose = nullptr;
    card.onShowReleaseNotes = nullptr;
    pointer.click(card.getWhatsNewButton().getBounds().getCentre().toFloat());
    pointer.click(card.getCloseButton().getBounds().getCentre().toFloat());
    pointer.click({5.0f, 5.0f});
    EXPECT_EQ(notes + closes, 2) << "nothing set, nothing called";
}

TEST_F(AboutViewTest, LanguageSwitchChangesTheControlsTextsAtOnce)
{
    show(1000, 700);
    struct Case
    {
        int language;
        const char* close;
        const char* whatsNew;
        const char* whatsNewTip;
        const char* supportPrefix;
        const char* websiteTip;
    };
    // French comes first because the card starts in English: with English first the support link's
    // width would not change and the last check would fail.
    const Case cases[] = {
        {1, "Fermer", "Nouveautés", "Historique des versions", "Support : ", "Ouvrir le site de Brennick"},
        {0, "Close", "What's new", "Version history", "Support: ", "Open the Brennick website"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Read before the switch. The two support texts differ only by the space before the French
        // colon, which is enough to change the link's width.
        const int supportWidth = card.getSupportLink().getWidth();
        useLook(false, c.language);
        card.updateTexts();
        EXPECT_EQ(card.getCloseButton().getButtonText(), juce::String(juce::CharPointer_UTF8(c.close)));
        EXPECT_EQ(card.getWhatsNewButton().getButtonText(), juce::String(juce::CharPointer_UTF8(c.whatsNew)));
        EXPECT_EQ(card.getWhatsNewButton().getTooltip(), juce::String(juce::CharPointer_UTF8(c.whatsNewTip)));
        EXPECT_EQ(card.getSupportLink().getButtonText(), c.supportPrefix + makerSupportAddress());
        EXPECT_EQ(card.getWebsiteLink().getTooltip(), juce::String(juce::CharPointer_UTF8(c.websiteTip)));
        EXPECT_EQ(card.getWebsiteLink().getButtonText(), makerSiteHost()) << "the domain is not translated";
        EXPECT_NE(card.getSupportLink().getWidth(), supportWidth) << "laid out again for the new text";
    }
}

TEST_F(AboutViewTest, SnapshotsOfTheNamedStates)
{
    // 300 x 400 has the same 3:4 proportions as the logo area in the layout, 128.16 x 170.88.
    EXPECT_TRUE(card.getMakerLogo().isValid());
    EXPECT_EQ(card.getMakerLogo().getWidth(), 300);
    EXPECT_EQ(card.getMakerLogo().getHeight(), 400);
    EXPECT_TRUE(AboutView::footerText().startsWith(juce::String(juce::CharPointer_UTF8("\xc2\xa9 "))));
    EXPECT_TRUE(AboutView::footerText().endsWith(" Brennick"));
    for (const bool light : {false, true})
        for (const int language : {0, 1})
        {
            const std::string name = std::string(light ? "light_" : "dark_") + (language == 1 ? "fr" : "en");
            useLook(light, language);
            card.updateTexts();
            show(1000, 700);
            quillon::testing::snapshot(card, "about", name);
        }
    // The loop ends on the light French look, so dark and English are set again for the remaining
    // snapshots.
    useLook(false, 0);
    card.updateTexts();
    show(600, 400);
    quillon::testing::snapshot(card, "about", "600x400_description_shrunk");
    show(520, 420);
    // Makes sure the snapshot shows what its name says: the row is narrower here than the 394.48
    // px it has at 600 x 400.
    EXPECT_LT(AboutView::chipBounds(card.computeLayout().chipsArea).size(), 3);
    quillon::testing::snapshot(card, "about", "narrow_chips_dropped");
}
} // namespace

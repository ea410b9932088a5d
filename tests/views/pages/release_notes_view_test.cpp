// The release-notes card: its geometry at the editor's sizes, the releases its body lists for an installed version
// with the spacing and separators between them, measuring and drawing agreeing, the body's width in its viewport,
// a language switch, and snapshots of the named states.

#include "views/pages/release_notes_view.h"

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/release_history.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::PageTest;
using Kind = quillon::ReleaseNotesView::BodyPiece::Kind;

namespace
{
using Rect = juce::Rectangle<float>;

// Keeps the order of the pieces. For separators the texts don't matter; the length of the result
// serves as their count.
std::vector<juce::String> textsOf(const std::vector<ReleaseNotesView::BodyPiece>& pieces, Kind kind)
{
    std::vector<juce::String> texts;
    for (const auto& piece : pieces)
        if (piece.kind == kind)
            texts.push_back(piece.text);
    return texts;
}

class ReleaseNotesViewTest : public PageTest
{
  protected:
    void show(ReleaseNotesView& card, int width, int height) { mount(card, width, height); }
};

TEST_F(ReleaseNotesViewTest, GeometryAtTheEditorsSizes)
{
    struct Case
    {
        int width, height;
        Rect card, title, version;
        juce::Rectangle<int> close, viewport;
    };
    // The card is at most 760 x 560 and centred: (1000 - 760) / 2 = 120 and (700 - 560) / 2 = 70.
    // At 820 x 560 the height is limited to 560 - 24 = 536, which leaves 12 above and below.
    // Inside, contents keep 30 from the sides and 24 from the top; the viewport starts 10 below
    // the version line and ends 16 above the button, so it alone absorbs the lost height: 400
    // becomes 376.
    const Case cases[] = {
        {1000,
         700,
         {120, 70, 760, 560},
         {150, 94, 700, 32},
         {150, 126, 700, 22},
         {740, 574, 110, 28},
         {150, 158, 700, 400}},
        {820, 560, {30, 12, 760, 536}, {60, 36, 700, 32}, {60, 68, 700, 22}, {650, 492, 110, 28}, {60, 100, 700, 376}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ReleaseNotesView card("1.2.0");
        show(card, c.width, c.height);
        const ReleaseNotesView::Layout layout = card.computeLayout();
        EXPECT_EQ(layout.card, c.card);
        EXPECT_EQ(layout.titleArea, c.title);
        EXPECT_EQ(layout.versionArea, c.version);
        EXPECT_EQ(card.getCloseButton().getBounds(), c.close);
        EXPECT_EQ(card.getViewport().getBounds(), c.viewport);

        // The body is as wide as the viewport less its scroll bar and 4, as high as it measures plus 8.
        juce::Viewport& viewport = card.getViewport();
        // The scroll bar's room is taken off whether or not the bar is shown, so the text does not
        // wrap anew when it appears.
        const int bodyWidth = viewport.getWidth() - viewport.getScrollBarThickness() - 4;
        EXPECT_EQ(card.getBody().getWidth(), bodyWidth);
        // Without a graphics context paintBody just measures. The result is rounded up so that the
        // last line is not cut, and adding 0.0f turns the whole-number width into the float it
        // expects.
        EXPECT_EQ(card.getBody().getHeight(),
                  static_cast<int>(std::ceil(ReleaseNotesView::paintBody("1.2.0", nullptr, bodyWidth + 0.0f))) + 8);
        EXPECT_FALSE(viewport.isHorizontalScrollBarShown());
        EXPECT_EQ(viewport.isVerticalScrollBarShown(), card.getBody().getHeight() > viewport.getHeight());
    }

    // Smaller than the margins: nothing negative, nothing fails.
    ReleaseNotesView card("1.2.0");
    // 20 x 10 is less than the margins alone, so plain subtraction would give negative sizes; the
    // layout has to stop at zero.
    show(card, 20, 10);
    const ReleaseNotesView::Layout layout = card.computeLayout();
    for (const Rect& area :
         {layout.card, layout.titleArea, layout.versionArea, layout.viewportArea, layout.closeButtonArea})
        EXPECT_TRUE(area.getWidth() >= 0.0f && area.getHeight() >= 0.0f);
    EXPECT_GE(card.getBody().getWidth(), 0);
}

TEST_F(ReleaseNotesViewTest, BodyListsTheReleasesUpToTheInstalledVersionNewestFirst)
{
    struct Case
    {
        const char* installed;
        std::vector<juce::String> headings;
    };
    // The installed version need not be in the history: 1.1.9 lists 1.1.0 and older, and 9.0.0
    // lists everything. A version older than the first release, or an empty one, lists nothing.
    const Case cases[] = {
        {"1.1.0", {"Version 1.1.0", "Version 1.0.0"}},
        {"1.2.0", {"Version 1.2.0", "Version 1.1.0", "Version 1.0.0"}},
        {"1.1.9", {"Version 1.1.0", "Version 1.0.0"}},
        {"9.0.0", {"Version 1.2.0", "Version 1.1.0", "Version 1.0.0"}},
        {"1.0.0", {"Version 1.0.0"}},
        {"0.9.0", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.installed);
        const auto pieces = ReleaseNotesView::layoutBody(c.installed, 700.0f);
        EXPECT_EQ(textsOf(pieces, Kind::heading), c.headings);
        // The empty case is handled apart because subtracting 1 from an unsigned 0 would wrap to a
        // huge number.
        EXPECT_EQ(textsOf(pieces, Kind::separator).size(), c.headings.empty() ? 0 : c.headings.size() - 1);
        if (!pieces.empty())
        {
            EXPECT_EQ(pieces.front().kind, Kind::heading) << "no separator above the first release";
        }

        // Between releases: 14, the 1-pixel line, and 14 more above the next heading.
        for (std::size_t index = 1; index < pieces.size(); ++index)
        {
            if (pieces[index].kind != Kind::separator)
                continue;
            const float previousBottom = pieces[index - 1].bounds.getBottom();
            // The line is moved down to a whole pixel so that it stays sharp, but the next heading
            // is placed from the unrounded bottom. With a bottom of 100.6 the line is at 114 and
            // the heading at 128.6, so the rounding does not add up over the releases.
            EXPECT_FLOAT_EQ(pieces[index].bounds.getY(), std::floor(previousBottom + 14.0f));
            EXPECT_EQ(pieces[index].bounds.getHeight(), 1.0f);
            EXPECT_EQ(pieces[index].bounds.getWidth(), 700.0f);
            // A separator must have a release after it; this also protects the read of the next
            // piece.
            ASSERT_LT(index + 1, pieces.size());
            EXPECT_FLOAT_EQ(pieces[index + 1].bounds.getY(), previousBottom + 28.0f);
        }

        // The card of that version: the body measures what it draws, and an empty history leaves it 8 high.
        ReleaseNotesView card(c.installed);
        show(card, 1000, 700);
        const float measured = ReleaseNotesView::paintBody(c.installed, nullptr, card.getBody().getWidth() + 0.0f);
        // An image needs at least one pixel in each direction; the height is covered by the 8 that
        // the body has even when empty.
        juce::Image image(juce::Image::ARGB, std::max(card.getBody().getWidth(), 1), card.getBody().getHeight(), true);
        juce::Graphics g(image);
        // Drawing must return the same height as measuring. The body's size comes from the
        // measurement, so a difference would cut off the end or leave a gap.
        EXPECT_FLOAT_EQ(ReleaseNotesView::paintBody(c.installed, &g, card.getBody().getWidth() + 0.0f), measured);
        if (c.headings.empty())
        {
            EXPECT_EQ(card.getBody().getHeight(), 8);
        }
        else
        {
            const auto drawn = ReleaseNotesView::layoutBody(c.installed, card.getBody().getWidth() + 0.0f);
            // The measured height is the bottom of the last piece, which ties paintBody to
            // layoutBody: spacing added in one and not the other shows up here.
            EXPECT_FLOAT_EQ(measured, drawn.back().bounds.getBottom());
        }
    }
}

TEST_F(ReleaseNotesViewTest, EachReleaseShowsItsTitleAndItemsInOrder)
{
    // The expected texts are built from the history itself, so new items in these releases need no
    // change to the loop below.
    const std::vector<ReleaseNote> history = releasesUpTo("1.2.0");
    for (const int language : {0, 1})
    {
        SCOPED_TRACE(language);
        useLook(false, language);
        const auto pieces = ReleaseNotesView::layoutBody("1.2.0", 700.0f);
        std::vector<juce::String> expected;
        for (const ReleaseNote& note : history)
        {
            expected.push_back("Version " + toJuceString(note.version));
            // A release without an English title has no title piece at all, even if a French one
            // exists. With an English title, French falls back to it when its own text is empty,
            // and items follow the same fallback.
            if (!note.titleEn.empty())
                expected.push_back(toJuceString(language == 1 && !note.titleFr.empty() ? note.titleFr : note.titleEn));
            for (const auto& [english, french] : note.items)
                expected.push_back(toJuceString(language == 1 && !french.empty() ? french : english));
        }
        std::vector<juce::String> shown;
        for (const auto& piece : pieces)
            if (piece.kind != Kind::separator)
                shown.push_back(piece.text);
        EXPECT_EQ(shown, expected);
        for (const auto& piece : pieces)
            if (piece.kind == Kind::item)
            {
                // The indent is taken from the width, 18 + 682 = 700, so items end at the same
                // right edge as the full body.
                EXPECT_EQ(piece.bounds.getX(), 18.0f) << "items are indented past their bullet";
                EXPECT_EQ(piece.bounds.getWidth(), 682.0f);
            }
    }
    useLook(false, 1);
    // A fixed text from the newest release, since the loop above would also pass if the history
    // returned the wrong language on both sides.
    EXPECT_EQ(textsOf(ReleaseNotesView::layoutBody("1.2.0", 700.0f), Kind::title).front(), "Solo et mute");
}

TEST_F(ReleaseNotesViewTest, ANoteParagraphIsAsHighAsItsLines)
{
    const juce::Font font = appFont(14.0f);
    const float one = ReleaseNotesView::drawNoteParagraph(nullptr, "One line", 0, 0, 600, font, ThemeColours::text);
    // With no graphics context the paragraph is measured and nothing is drawn; the 90 is the width
    // it wraps at.
    const float wrapped = ReleaseNotesView::drawNoteParagraph(
        nullptr, "Words enough to wrap onto a few lines at this narrow width", 0, 0, 90, font, ThemeColours::text);
    EXPECT_GT(one, 0.0f);
    // The factor calls for three lines or more. If one line were 17 high, two with their gap would
    // give 36, below 42.5, and three would give 55.
    EXPECT_GT(wrapped, 2.5f * one) << "each wrapped line adds its height and the 2 between lines";
    EXPECT_EQ(ReleaseNotesView::drawNoteParagraph(nullptr, "", 0, 0, 600, font, ThemeColours::text), 0.0f);

    // At a width of 0 no separator is drawn, but the spacing around where it would be still counts.
    const auto narrow = ReleaseNotesView::layoutBody("1.1.0", 0.0f);
    EXPECT_TRUE(textsOf(narrow, Kind::separator).empty());
    const auto headings =
        std::count_if(narrow.begin(), narrow.end(), [](const auto& p) { return p.kind == Kind::heading; });
    // Ensures that the loop has a second heading to check; with fewer it would pass without
    // comparing anything.
    ASSERT_EQ(headings, 2);
    for (std::size_t index = 1; index < narrow.size(); ++index)
        if (narrow[index].kind == Kind::heading)
        {
            // With the line gone, the piece before a heading is the last one of the previous
            // release, and the distance is still 14 + 14.
            EXPECT_FLOAT_EQ(narrow[index].bounds.getY(), narrow[index - 1].bounds.getBottom() + 28.0f);
        }
    EXPECT_GE(ReleaseNotesView::paintBody("1.1.0", nullptr, -20.0f), 0.0f) << "a negative width fails nothing";
}

TEST_F(ReleaseNotesViewTest, LanguageSwitchMeasuresTheBodyAgain)
{
    ReleaseNotesView card("1.2.0");
    show(card, 820, 560);
    // Scrolled before the switch, so that a body rebuilt from the top would be noticed. The body
    // must be taller than the viewport by at least 60 for this position to hold.
    card.getViewport().setViewPosition(0, 60);
    const int englishHeight = card.getBody().getHeight();
    const int width = card.getBody().getWidth();
    EXPECT_EQ(card.getCloseButton().getButtonText(), "Close");

    // This changes the shared language; the card takes over the new texts and the new height
    // through updateTexts.
    useLook(false, 1);
    card.updateTexts();
    EXPECT_EQ(card.getCloseButton().getButtonText(), "Fermer");
    const int frenchHeight =
        static_cast<int>(std::ceil(ReleaseNotesView::paintBody("1.2.0", nullptr, width + 0.0f))) + 8;
    EXPECT_EQ(card.getBody().getHeight(), frenchHeight);
    // This rests on the real texts: if edits made both languages wrap to the same height, it would
    // fail, and the height check above would no longer prove a new measurement.
    EXPECT_NE(frenchHeight, englishHeight) << "the French texts wrap differently";
    EXPECT_EQ(card.getBody().getWidth(), width);
    EXPECT_EQ(card.getViewport().getViewPositionY(), 60) << "the body keeps its scroll position";

    useLook(false, 0);
    card.updateTexts();
    // Switching back must give exactly the first height, so nothing from the French layout may
    // remain.
    EXPECT_EQ(card.getBody().getHeight(), englishHeight);
}

TEST_F(ReleaseNotesViewTest, SnapshotsOfTheNamedStates)
{
    for (const bool light : {false, true})
        for (const int language : {0, 1})
        {
            const std::string name = std::string(light ? "light_" : "dark_") + (language == 1 ? "fr" : "en");
            useLook(light, language);
            // A new card for each combination is built after the look is set, so it starts in that
            // theme and language and needs no update.
            ReleaseNotesView card("1.2.0");
            show(card, 1000, 700);
            quillon::testing::snapshot(card, "release_notes", name);
        }
    // Back to the dark theme and English, so that the snapshots below do not depend on the loop's
    // last round.
    useLook(false, 0);
    ReleaseNotesView older("1.1.0");
    show(older, 820, 560);
    quillon::testing::snapshot(older, "release_notes", "installed_1.1.0");
    // Far past the end on purpose: the viewport limits the position to the last one possible,
    // whatever the body's height.
    older.getViewport().setViewPosition(0, 10000);
    quillon::testing::snapshot(older, "release_notes", "installed_1.1.0_scrolled_to_the_end");
    // A version before the first release gives a card with an empty body, the state in which
    // nothing is listed.
    ReleaseNotesView none("0.9.0");
    show(none, 820, 560);
    quillon::testing::snapshot(none, "release_notes", "no_release");
}
} // namespace

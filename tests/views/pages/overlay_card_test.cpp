// What both cards over the editor (About, release notes) share: presses outside the card close it (its right and
// bottom edges count as outside), presses on it do not; Escape alone closes and is used, with Shift, Ctrl or Alt
// it goes on; without a receiver nothing closes and no key is used.

#include "views/pages/overlay_card.h"

#include "views/pages/about_view.h"
#include "views/pages/release_notes_view.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::PageTest;
using quillon::testing::PointerDriver;

namespace
{
// Runs the same tests on both card types. A type added to the list needs a constructor taking the
// version text, computeLayout with a card area, onClose and getCloseButton.
template <typename Card> class OverlayCardTest : public PageTest
{
  protected:
    // Members are built before the constructor body runs, so the card exists when it is mounted.
    OverlayCardTest() { mount(card, 1000, 700); }

    juce::Rectangle<float> cardBounds() const { return card.computeLayout().card; }

    Card card{"1.2.0"};
};

using Cards = ::testing::Types<AboutView, ReleaseNotesView>;
TYPED_TEST_SUITE(OverlayCardTest, Cards);

TYPED_TEST(OverlayCardTest, PressesOutsideTheCardClose)
{
    // Fixture members need this-> in typed tests, because the base class depends on the type
    // parameter.
    const juce::Rectangle<float> bounds = this->cardBounds();
    const float middleY = bounds.getY() + 40.0f; // beside the title, clear of every control
    const float middleX = bounds.getX() + 40.0f;
    struct Case
    {
        const char* where;
        juce::Point<float> at;
        bool closes;
    };
    // Left and top edges belong to the card, right and bottom do not. With a right edge at 880, a
    // press at 879.5 stays inside and one at 880 closes.
    const Case cases[] = {
        {"the left edge", {bounds.getX(), middleY}, false},
        {"the top edge", {middleX, bounds.getY()}, false},
        {"inside", {middleX, middleY}, false},
        {"just inside the right edge", {bounds.getRight() - 0.5f, middleY}, false},
        {"the right edge", {bounds.getRight(), middleY}, true},
        {"the bottom edge", {middleX, bounds.getBottom()}, true},
        {"left of the card", {bounds.getX() - 1.0f, middleY}, true},
        {"above the card", {middleX, bounds.getY() - 1.0f}, true},
        {"the window's corner", {0.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        int closes = 0;
        // A fresh counter for each case shows a double call as well as a missing one.
        this->card.onClose = [&closes] { ++closes; };
        PointerDriver pointer(this->card);
        pointer.press(c.at);
        EXPECT_EQ(pointer.target(), &this->card) << "the press reaches the card's own handler";
        pointer.release();
        EXPECT_EQ(closes, c.closes ? 1 : 0);
    }
    // The last receiver refers to a counter that went out of scope with the loop, so it must be
    // removed before the next click.
    this->card.onClose = nullptr;
    PointerDriver(this->card).click({0.0f, 0.0f});
}

TYPED_TEST(OverlayCardTest, EscapeAloneClosesAndIsUsed)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool closes;
    };
    // The modifiers are tested one at a time, and Return shows that an unmodified key is not
    // enough.
    const Case cases[] = {
        {"Escape", juce::KeyPress(juce::KeyPress::escapeKey), true},
        {"Shift+Escape", juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false},
        {"Ctrl+Escape", juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false},
        {"Alt+Escape", juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false},
        {"Return", juce::KeyPress(juce::KeyPress::returnKey), false},
    };
    EXPECT_TRUE(this->card.getWantsKeyboardFocus());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int closes = 0;
        this->card.onClose = [&closes] { ++closes; };
        // The result of pressKey tells whether the card used the key; it must agree with the
        // closing, or a key could be swallowed without effect.
        EXPECT_EQ(quillon::testing::pressKey(this->card, c.key), c.closes);
        EXPECT_EQ(closes, c.closes ? 1 : 0);
        this->card.onClose = nullptr;
        EXPECT_FALSE(quillon::testing::pressKey(this->card, c.key)) << "no receiver: the key goes on";
    }
}

TYPED_TEST(OverlayCardTest, CloseButtonCallsOnClose)
{
    int closes = 0;
    this->card.onClose = [&closes] { ++closes; };
    // A component's bounds are relative to its parent, so using them as a position on the card
    // relies on the button being its direct child.
    PointerDriver(this->card).click(this->card.getCloseButton().getBounds().getCentre().toFloat());
    EXPECT_EQ(closes, 1);
}
} // namespace

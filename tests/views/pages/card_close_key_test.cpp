/*
 * Hands key presses straight to the About and release-notes cards and checks that both take Escape
 * without modifiers, calling onClose, and return false for other keys or when no onClose is set.
 */
#include <gtest/gtest.h>

#include "views/pages/about_view.h"
#include "views/pages/release_notes_view.h"

namespace quillon
{
namespace
{
TEST(CardCloseKey, PlainEscapeClosesEitherCardOtherKeysGoOn)
{
    // Declared first so that JUCE is running before the cards are built and until they are
    // destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        juce::KeyPress key;
        bool closes;
    };
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::escapeKey), true},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::returnKey), false},
        {juce::KeyPress('q'), false},
    };
    AboutView about("1.2.0");
    ReleaseNotesView notes("1.2.0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription().toStdString());
        int closed = 0;
        about.onClose = [&closed] { ++closed; };
        notes.onClose = [&closed] { ++closed; };
        EXPECT_EQ(about.keyPressed(c.key), c.closes);
        EXPECT_EQ(notes.keyPressed(c.key), c.closes);
        // Both cards count into the same variable, so a closing key gives 2, one from each.
        EXPECT_EQ(closed, c.closes ? 2 : 0);

        about.onClose = nullptr;
        notes.onClose = nullptr;
        EXPECT_FALSE(about.keyPressed(c.key)) << "without a receiver the key goes on";
        EXPECT_FALSE(notes.keyPressed(c.key));
    }
}
} // namespace
} // namespace quillon

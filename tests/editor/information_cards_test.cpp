// The window of the standalone program with its information pages: the welcome page while no file is loaded, then
// the About card over the whole window and the release notes above it, placed as the window places them (its whole
// area, the keyboard focus asked for the topmost card); closing the release notes leaves the About card showing.
// Screenshots of each state in both themes and languages.

#include <gtest/gtest.h>

#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "views/pages/about_view.h"
#include "views/pages/release_notes_view.h"

namespace quillon
{
namespace
{
using Inspect = EditorInspection;

class InformationCardsTest : public testing::EditorTest
{
};

/** Lays a card over the whole window as the window shows it, with the keyboard focus. */
void showOver(juce::Component& editor, juce::Component& card)
{
    editor.addAndMakeVisible(card);
    card.setBounds(editor.getLocalBounds());
    card.toFront(true);
    card.grabKeyboardFocus();
    testing::runMessageLoopFor(std::chrono::milliseconds(30));
}

TEST_F(InformationCardsTest, WelcomePageThenAboutThenReleaseNotesAboveIt)
{
    for (const bool light : {false, true})
        for (const char* language : {"en", "fr"})
        {
            const std::string name = std::string(light ? "light_" : "dark_") + language;
            SCOPED_TRACE(name);
            setSetting("language", language);
            setSetting("theme", light ? "light" : "dark");
            testing::EditorWindow window(true, 1000, 700);
            auto& editor = window.editor();
            ASSERT_TRUE(Inspect::welcomeView(editor).isVisible());
            window.snapshot("information_welcome_" + name);

            AboutView about("1.2.0");
            std::unique_ptr<ReleaseNotesView> notes;
            int aboutCloses = 0;
            about.onClose = [&aboutCloses] { ++aboutCloses; };
            about.onShowReleaseNotes = [&]
            {
                notes = std::make_unique<ReleaseNotesView>("1.2.0");
                notes->onClose = [&notes]
                {
                    // As the window does: the card is deleted after its own callback has returned.
                    juce::MessageManager::callAsync([&notes] { notes.reset(); });
                };
                showOver(editor, *notes);
            };
            showOver(editor, about);
            window.snapshot("information_about_" + name);

            about.getWhatsNewButton().triggerClick();
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return notes != nullptr; }));
            EXPECT_GT(editor.getIndexOfChildComponent(notes.get()), editor.getIndexOfChildComponent(&about))
                << "the release notes lie above the About card";
            window.snapshot("information_release_notes_" + name);

            EXPECT_TRUE(notes->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return notes == nullptr; }));
            EXPECT_TRUE(about.isShowing()) << "the About card stays beneath";
            EXPECT_EQ(aboutCloses, 0);
            window.snapshot("information_about_again_" + name);
            editor.removeChildComponent(&about);
        }
}
} // namespace
} // namespace quillon

// The main menu as each deliverable builds it (items, ticks, actions), the overlays and their asynchronous
// close, the key table, the interface scale by keys, wheel and menu, and the standalone window's title-bar
// buttons, on the real window.

#include <gtest/gtest.h>

#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "engine/processor.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

/** One item of a built menu as the user sees it. */
struct MenuEntry
{
    juce::String text;
    bool ticked = false;
    bool separator = false;
    std::vector<MenuEntry> subMenu;
    // Copied out of the menu item, so it can still be called after the PopupMenu it came from is
    // gone. It is empty for an item that has no action.
    std::function<void()> action;
};

// Copies a menu into plain entries, calling itself for each submenu. Separators stay in the list
// as entries of their own, so they count when a test picks an item by its index.
std::vector<MenuEntry> readMenu(const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // The iterator starts before the first item, so next() has to succeed before getItem() is
    // called. By default it does not enter submenus, which is why the recursion below does so.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        // The initialisers follow the order of the fields in MenuEntry; the empty braces are the
        // submenu, filled in just below if there is one.
        MenuEntry entry{item.text, item.isTicked, item.isSeparator, {}, item.action};
        if (item.subMenu != nullptr)
            entry.subMenu = readMenu(*item.subMenu);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Flattens one level of a menu so that a single comparison checks wording, order, separators and
// ticks: a ticked "Dark" becomes "Dark [x]", a separator becomes "---". Submenus are left out and
// need a call of their own.
juce::StringArray texts(const std::vector<MenuEntry>& entries)
{
    juce::StringArray result;
    for (const MenuEntry& entry : entries)
        result.add(entry.separator ? juce::String("---") : entry.text + (entry.ticked ? " [x]" : ""));
    return result;
}

// Returns a reference into the caller's vector, first match first. With a temporary such as
// menu(), the reference holds until the end of that statement, which is enough for reading a field
// or calling the action but not for keeping the entry.
const MenuEntry& entryNamed(const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const MenuEntry& entry : entries)
        if (entry.text == text)
            return entry;
    static const MenuEntry none;
    // Records the failure and goes on, since the fatal gtest macros cannot be used in a function
    // that returns a value. The entry returned has an empty action, and calling that throws
    // std::bad_function_call.
    ADD_FAILURE() << "no menu item " << text;
    return none;
}

// The factor belongs to the Desktop singleton and not to a window, so a value set in one step is
// still there in the next, even with a new EditorWindow.
float scale()
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

using MainMenuTest = testing::EditorTest;

TEST_F(MainMenuTest, EachDeliverableBuildsItsOwnMenu)
{
    struct Case
    {
        bool standalone;
        // 0 is English and 1 is French, the same numbers the uiLanguage variable takes.
        int language;
        juce::StringArray top;
    };
    const Case cases[] = {
        {true, 0,
         {"Language", "Theme", "Interface size (Ctrl + wheel)", "Audio settings...", "---",
          "Notify me of new versions", "User guide...", "About Quillon..."}},
        {false, 0, {"Language", "Theme", "---", "Notify me of new versions", "User guide...", "About Quillon..."}},
        {true, 1,
         {"Langue", juce::String::fromUTF8("Thème"), "Taille de l'interface (Ctrl + molette)",
          juce::String::fromUTF8("Réglages audio..."), "---", juce::String::fromUTF8("Me prévenir des nouvelles versions"),
          "Mode d'emploi...", juce::String::fromUTF8("À propos de Quillon...")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.standalone ? "standalone" : "plug-in");
        // Set before the window is built, so that the editor starts in the language of this case.
        setSetting("language", c.language == 1 ? "fr" : "en");
        EditorWindow window(c.standalone);
        const std::vector<MenuEntry> menu = readMenu(Inspect::buildMainMenu(window.editor()));
        EXPECT_EQ(texts(menu), c.top);
        // Both language names are written in their own language and French comes first in either
        // case; a change of language moves the tick and nothing else.
        const juce::StringArray languages =
            c.language == 1 ? juce::StringArray{juce::String::fromUTF8("Français [x]"), "English"}
                            : juce::StringArray{juce::String::fromUTF8("Français"), "English [x]"};
        EXPECT_EQ(texts(menu[0].subMenu), languages);
        const juce::StringArray themes =
            c.language == 1 ? juce::StringArray{"Sombre [x]", "Clair"} : juce::StringArray{"Dark [x]", "Light"};
        EXPECT_EQ(texts(menu[1].subMenu), themes);
        // Index 2 is the interface size in the standalone program, but in the plug-in the same
        // index is the separator, so the sizes are read for the standalone cases alone.
        if (c.standalone)
        {
            EXPECT_EQ(texts(menu[2].subMenu),
                      juce::StringArray({"80 %", "100 % [x]", "120 %", "140 %", "160 %", "180 %", "200 %"}));
        }
    }
}

TEST_F(MainMenuTest, MenuActionsAndTicksFollowTheStateOfTheMoment)
{
    EditorWindow window(true, 1200, 800);
    auto& editor = window.editor();
    // Builds the menu afresh on each call. Ticks are copied when the menu is read, so a list kept
    // from before an action would still show the old state.
    const auto menu = [&] { return readMenu(Inspect::buildMainMenu(editor)); };

    entryNamed(menu()[0].subMenu, juce::String::fromUTF8("Français")).action();
    EXPECT_EQ(uiLanguage.load(), 1);
    EXPECT_EQ(getSetting("language"), "fr");
    entryNamed(menu()[0].subMenu, "English").action();
    EXPECT_EQ(uiLanguage.load(), 0);

    entryNamed(menu()[1].subMenu, "Light").action();
    EXPECT_TRUE(lightTheme);
    EXPECT_EQ(texts(menu()[1].subMenu), juce::StringArray({"Dark", "Light [x]"}));
    entryNamed(menu()[1].subMenu, "Dark").action();
    EXPECT_FALSE(lightTheme);

    entryNamed(menu()[2].subMenu, "120 %").action();
    EXPECT_FLOAT_EQ(scale(), 1.2f);
    EXPECT_EQ(getSetting("uiScale"), "1.2");
    EXPECT_EQ(texts(menu()[2].subMenu)[2], "120 % [x]");
    // A scale set by hand in the settings ticks no item.
    juce::Desktop::getInstance().setGlobalScaleFactor(1.25f);
    // 1.25 lies 0.05 from the nearest size offered, 120 %, and must not be rounded to it.
    for (const juce::String& text : texts(menu()[2].subMenu))
        EXPECT_FALSE(text.endsWith("[x]")) << text;
    // A small deviation is tolerated: 1.195 is 0.005 below 1.2 and still ticks "120 %".
    juce::Desktop::getInstance().setGlobalScaleFactor(1.195f);
    EXPECT_EQ(texts(menu()[2].subMenu)[2], "120 % [x]");
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);

    // The notification toggle: off writes "0", on writes "1"; the tick follows.
    setSetting("updateCheck", "1");
    entryNamed(menu(), "Notify me of new versions").action();
    EXPECT_EQ(getSetting("updateCheck"), "0");
    EXPECT_FALSE(entryNamed(menu(), "Notify me of new versions").ticked);
    // Whole seconds, hence the division of the milliseconds by 1000. The time must be stored
    // before the next action switches the notification on again.
    setSetting("updateLastCheck", juce::String(juce::Time::currentTimeMillis() / 1000)); // not due: no fetch
    entryNamed(menu(), "Notify me of new versions").action();
    EXPECT_EQ(getSetting("updateCheck"), "1");
    EXPECT_TRUE(entryNamed(menu(), "Notify me of new versions").ticked);

    entryNamed(menu(), "About Quillon...").action();
    // A fatal check, because the following lines dereference the pointer.
    ASSERT_NE(Inspect::aboutView(editor), nullptr);
    EXPECT_EQ(Inspect::aboutView(editor)->getBounds(), editor.getLocalBounds());
    // A higher child index is nearer the front in JUCE, so the card must come after both the
    // welcome page and the tabs to cover them.
    EXPECT_GT(editor.getIndexOfChildComponent(Inspect::aboutView(editor)),
              editor.getIndexOfChildComponent(&Inspect::welcomeView(editor)));
    EXPECT_GT(editor.getIndexOfChildComponent(Inspect::aboutView(editor)),
              editor.getIndexOfChildComponent(&Inspect::tabs(editor)));
    EXPECT_TRUE(Inspect::aboutView(editor)->getWantsKeyboardFocus());
}

TEST_F(MainMenuTest, OpenMenuSnapshot)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    // The window first (taking it raises the window, which would close a menu), then the menu over it.
    juce::Image shot = window.snapshot("main_menu_open").convertedToFormat(juce::Image::ARGB);
    Inspect::menuButton(editor).triggerClick();
    // Collects the showing desktop windows other than the editor's own. It is asked again at each
    // use because triggerClick() works through the message loop, so the menu's window does not
    // exist yet when the click returns.
    const auto menuWindows = [&] {
        std::vector<juce::Component*> windows;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (juce::Component* c = juce::Desktop::getInstance().getComponent(i);
                c != nullptr && c != editor.getTopLevelComponent() && c->isShowing())
                windows.push_back(c);
        return windows;
    };
    if (!testing::runMessageLoopUntil([&] { return !menuWindows().empty(); }))
        GTEST_SKIP() << "the display gave the menu no window of its own (the window is not in the foreground)";
    // The menu is a window of its own: the snapshot takes the screen area of the editor with the menu over it.
    {
        juce::Graphics g(shot);
        EXPECT_FALSE(menuWindows().empty());
        for (juce::Component* c : menuWindows())
        {
            // Restores origin and clip region after each window. Without it the offset of one menu
            // window would be added to that of the next.
            juce::Graphics::ScopedSaveState state(g);
            // A null source means screen coordinates: the menu's screen position becomes a point
            // in the editor, and the menu then paints itself at that place in the picture.
            g.setOrigin(editor.getLocalPoint(nullptr, c->getScreenPosition()));
            g.reduceClipRegion(c->getLocalBounds());
            c->paintEntireComponent(g, false);
        }
    }
    const juce::File folder = juce::File(QUILLON_SNAPSHOT_DIR).getChildFile("editor");
    folder.createDirectory();
    juce::PNGImageFormat png;
    juce::FileOutputStream out(folder.getChildFile("main_menu_open.png"));
    // FileOutputStream opens an existing file at its end. Going back to the start and truncating
    // replaces the picture that snapshot() saved under this name instead of appending a second PNG
    // to it.
    out.setPosition(0);
    out.truncate();
    png.writeImageToStream(shot, out);
    juce::PopupMenu::dismissAllActiveMenus();
    // Gives the dismissed menu time to close while the editor it was opened from still exists.
    testing::runMessageLoopFor(100ms);
}

TEST_F(MainMenuTest, OverlaysCloseAsynchronouslyAndEscapeClosesTheTopOne)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    Inspect::showAbout(editor, true);
    // Kept to compare with later: the same pointer after the first Escape shows that the card
    // stayed open and was not closed and rebuilt.
    AboutView* about = Inspect::aboutView(editor);
    ASSERT_NE(about, nullptr);
    window.snapshot("about_card_english");
    about->onShowReleaseNotes();
    ASSERT_NE(Inspect::releaseNotesView(editor), nullptr);
    EXPECT_GT(editor.getIndexOfChildComponent(Inspect::releaseNotesView(editor)),
              editor.getIndexOfChildComponent(about)) << "the notes lie above the card";
    window.snapshot("release_notes_english");

    EXPECT_FALSE(editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE(Inspect::releaseNotesView(editor), nullptr) << "Shift with Escape closes nothing";
    // Escape takes effect within the call, so the pointers are checked without running the message
    // loop. Each press removes one layer: first the notes, then the card, and the third press
    // finds nothing and returns false.
    EXPECT_TRUE(editor.keyPressed(escape));
    EXPECT_EQ(Inspect::releaseNotesView(editor), nullptr);
    ASSERT_EQ(Inspect::aboutView(editor), about) << "only the notes closed";
    EXPECT_TRUE(editor.keyPressed(escape));
    EXPECT_EQ(Inspect::aboutView(editor), nullptr);
    EXPECT_FALSE(editor.keyPressed(escape)) << "nothing open: not used";

    // The card's own Close: the card lives until the message is handled.
    Inspect::showAbout(editor, true);
    // Here the callback belongs to the card itself, and deleting the card inside the call would
    // destroy the function while it runs. The pointer is therefore still set right after the call
    // and becomes null once the message loop has run.
    Inspect::aboutView(editor)->onClose();
    EXPECT_NE(Inspect::aboutView(editor), nullptr);
    EXPECT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::aboutView(editor) == nullptr; }));
    Inspect::showReleaseNotes(editor, true);
    Inspect::releaseNotesView(editor)->onClose();
    EXPECT_NE(Inspect::releaseNotesView(editor), nullptr);
    EXPECT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::releaseNotesView(editor) == nullptr; }));

    // A close message that arrives after the editor went is ignored.
    Inspect::showAbout(editor, true);
    Inspect::aboutView(editor)->onClose();
    window.closeEditor();
    // Delivers the close message left pending by onClose(), now that the editor is destroyed. No
    // expectation follows: the step passes if handling the message does not touch the dead editor.
    testing::runMessageLoopFor(50ms);
}

TEST_F(MainMenuTest, FrenchOverlaySnapshots)
{
    setSetting("language", "fr");
    EditorWindow window(true, 1000, 700);
    Inspect::showAbout(window.editor(), true);
    window.snapshot("about_card_french");
    Inspect::showReleaseNotes(window.editor(), true);
    window.snapshot("release_notes_french");
    window.resize(1100, 760);
    // Both overlays must follow the new size, including the About card that is hidden beneath the
    // notes.
    EXPECT_EQ(Inspect::releaseNotesView(window.editor())->getBounds(), window.editor().getLocalBounds());
    EXPECT_EQ(Inspect::aboutView(window.editor())->getBounds(), window.editor().getLocalBounds());
}

TEST_F(MainMenuTest, KeyTable)
{
    using Key = juce::KeyPress;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    struct Case
    {
        const char* name;
        Key key;
        float before;
        // What keyPressed() must return. It is separate from a change of scale: at 2.0, Ctrl with
        // plus is used up although the factor stays the same.
        bool used;
        float after;
    };
    const Case cases[] = {
        {"ctrl plus", Key('+', ctrl, '+'), 1.0f, true, 1.1f},
        {"ctrl equals", Key('=', ctrl, '='), 1.0f, true, 1.1f},
        {"ctrl keypad plus", Key(Key::numberPadAdd, ctrl, 0), 1.0f, true, 1.1f},
        {"ctrl minus", Key('-', ctrl, '-'), 1.0f, true, 0.9f},
        {"ctrl keypad minus", Key(Key::numberPadSubtract, ctrl, 0), 1.0f, true, 0.9f},
        {"ctrl zero", Key('0', ctrl, '0'), 1.5f, true, 1.0f},
        {"ctrl keypad zero", Key(Key::numberPad0, ctrl, 0), 1.5f, true, 1.0f},
        {"plus without ctrl", Key('+', {}, '+'), 1.0f, false, 1.0f},
        {"ctrl plus at the top", Key('+', ctrl, '+'), 2.0f, true, 2.0f},
        {"ctrl minus at the bottom", Key('-', ctrl, '-'), 0.8f, true, 0.8f},
        {"ctrl a", Key('a', ctrl, 'a'), 1.0f, false, 1.0f},
    };
    EditorWindow window(true, 1200, 800);
    auto& editor = window.editor();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set on the Desktop directly, so each case starts from its own value whatever the
        // previous one left. The steps count from this factor: 1.0 goes to 1.1 or 0.9, and 1.5
        // goes back to 1.0 with Ctrl and zero.
        juce::Desktop::getInstance().setGlobalScaleFactor(c.before);
        EXPECT_EQ(editor.keyPressed(c.key), c.used);
        EXPECT_NEAR(scale(), c.after, 1e-5);
    }

    // Three Ctrl + from 1.0: 1.3 and the status line; Ctrl + 0 brings 1.0 back.
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    for (int i = 0; i < 3; ++i)
        editor.keyPressed(Key('+', ctrl, '+'));
    EXPECT_NEAR(scale(), 1.3f, 1e-5);
    EXPECT_EQ(Inspect::statusLabel(editor).getText(), "UI size: 130 %  (Ctrl + mouse wheel, Ctrl + 0 = 100 %)");
    editor.keyPressed(Key('0', ctrl, '0'));
    EXPECT_NEAR(scale(), 1.0f, 1e-5);

    // At 2.0, Ctrl + changes nothing: no resize, no message, no settings write.
    Inspect::setUiScale(editor, 2.0);
    const juce::Rectangle<int> bounds = editor.getBounds();
    Inspect::statusLabel(editor).setText("before", juce::dontSendNotification);
    setSetting("uiScale", "marker");
    EXPECT_TRUE(editor.keyPressed(Key('+', ctrl, '+')));
    EXPECT_EQ(editor.getBounds(), bounds);
    EXPECT_EQ(Inspect::statusLabel(editor).getText(), "before");
    EXPECT_EQ(getSetting("uiScale"), "marker");

    // Space clicks Play/Pause while it is enabled.
    int clicks = 0;
    juce::TextButton& play = Inspect::playPauseButton(editor);
    // The real handler is swapped for a counter, so no playback starts. It is put back at the end
    // because the counter is captured by reference and is destroyed before the window.
    const auto previous = play.onClick;
    play.onClick = [&] { ++clicks; };
    play.setEnabled(true);
    EXPECT_TRUE(editor.keyPressed(Key(Key::spaceKey)));
    // Counted without running the message loop, so the key has to click the button directly and
    // not by a posted message.
    EXPECT_EQ(clicks, 1);
    play.setEnabled(false);
    EXPECT_FALSE(editor.keyPressed(Key(Key::spaceKey)));
    EXPECT_FALSE(editor.keyPressed(Key(Key::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(clicks, 1);
    play.onClick = previous;
}

// The plug-in leaves the keys unused by returning false. The single scale check at the end covers
// the key, the direct setUiScale() call and the Ctrl wheel together, and relies on the factor
// being 1.0 at the start.
TEST_F(MainMenuTest, PluginIgnoresScaleKeysWheelAndSpace)
{
    EditorWindow window(false, 1000, 700);
    auto& editor = window.editor();
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress('+', ctrl, '+')));
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey)));
    Inspect::setUiScale(editor, 1.5);
    juce::MouseWheelDetails wheel{0.0f, 0.5f, false, false, false};
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, ctrl, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &editor, &editor, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(),
                                 0, false);
    editor.mouseWheelMove(event, wheel);
    EXPECT_FLOAT_EQ(scale(), 1.0f);
}

TEST_F(MainMenuTest, OneWheelNotchIsOneTenthOverAnyPage)
{
    EditorWindow window(true, 1200, 800);
    auto& editor = window.editor();
    juce::Component& page = Inspect::loudnessView(editor);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    // Plays one wheel movement the way the editor receives it, twice with the same event time. It
    // must count once: the first notch has to give 1.1, where counting both deliveries would give
    // 1.2. Separate notches are 20 ms apart.
    const auto notch = [&](float delta, juce::ModifierKeys mods, juce::Time time) {
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &page, &page, time, {}, time, 0, false);
        const juce::MouseWheelDetails wheel{0.0f, delta, false, false, false};
        // The editor hears it as a listener of its children, then again as the page passes it up.
        editor.mouseWheelMove(event.getEventRelativeTo(&editor), wheel);
        // The qualified call skips any override in the page and runs JUCE's default, which hands
        // the event on to the parent component.
        page.Component::mouseWheelMove(event, wheel);
    };
    const juce::Time t0 = juce::Time::getCurrentTime();
    notch(0.1f, ctrl, t0);
    EXPECT_NEAR(scale(), 1.1f, 1e-5);
    notch(-0.1f, ctrl, t0 + juce::RelativeTime::milliseconds(20));
    EXPECT_NEAR(scale(), 1.0f, 1e-5);
    notch(0.1f, {}, t0 + juce::RelativeTime::milliseconds(40));
    EXPECT_NEAR(scale(), 1.0f, 1e-5) << "without Ctrl";
    notch(0.00001f, ctrl, t0 + juce::RelativeTime::milliseconds(60));
    EXPECT_NEAR(scale(), 1.0f, 1e-5) << "too small a movement";
}

// Checks rounding to tenths, the limits 0.8 and 2.0, and the new size in logical units, which
// shrinks as the factor grows so that the window keeps its size on screen: 1200 / 1.3 gives 923
// and 800 / 1.3 gives 615. For 820 by 560 at 2.0 the division gives 410 by 280, and the minimum of
// 560 by 360 applies instead.
TEST_F(MainMenuTest, SetUiScaleTable)
{
    struct Case
    {
        double request;
        int width, height;
        float scale;
        int newWidth, newHeight;
    };
    const Case cases[] = {
        {1.25, 1200, 800, 1.3f, 923, 615},
        {0.74, 1200, 800, 0.8f, 1500, 1000},
        {2.0, 1200, 800, 2.0f, 600, 400},
        {2.0, 820, 560, 2.0f, 560, 360},
        {7.0, 1200, 800, 2.0f, 600, 400},
        {1.04, 1200, 800, 1.0f, 1200, 800},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        // Must come before the window is built: the width and height of each case are meant at
        // factor 1.0, and the factor left by the previous case would falsify them.
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        setSetting("uiScale", "1.0");
        EditorWindow window(true, c.width, c.height);
        auto& editor = window.editor();
        Inspect::setUiScale(editor, c.request);
        EXPECT_NEAR(scale(), c.scale, 1e-5);
        EXPECT_EQ(editor.getWidth(), c.newWidth);
        EXPECT_EQ(editor.getHeight(), c.newHeight);
        // A request of 1.04 rounds to the 1.0 already in force, so that case has no new value to
        // look for. The others are stored with one decimal, 1.25 as "1.3".
        if (c.scale != 1.0f)
            EXPECT_EQ(getSetting("uiScale"), juce::String(c.scale, 1));
    }
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    setSetting("language", "fr");
    EditorWindow window(true, 1200, 800);
    Inspect::setUiScale(window.editor(), 1.2);
    EXPECT_EQ(Inspect::statusLabel(window.editor()).getText(),
              "Taille de l'interface : 120 %  (Ctrl + molette, Ctrl + 0 = 100 %)");
}

TEST_F(MainMenuTest, StandaloneWindowGetsAllThreeTitleBarButtons)
{
    for (bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        EditorWindow window(standalone);
        // The frame asks for a close button alone, so minimise and maximise buttons can appear
        // only because the editor adds them once it is placed in the frame.
        juce::DocumentWindow frame("Quillon", juce::Colours::black, juce::DocumentWindow::closeButton);
        // JUCE creates its own button components only for a title bar it draws itself; with a
        // native one the getters would return null.
        frame.setUsingNativeTitleBar(false);
        frame.setContentNonOwned(&window.editor(), true);
        EXPECT_NE(frame.getCloseButton(), nullptr);
        EXPECT_EQ(frame.getMaximiseButton() != nullptr, standalone);
        EXPECT_EQ(frame.getMinimiseButton() != nullptr, standalone);
        if (standalone)
            EXPECT_GT(frame.getMaximiseButton()->getX(), frame.getWidth() / 2) << "on the right";
        // The frame does not own the editor, so it lets go of it here, before either of them is
        // destroyed.
        frame.clearContentComponent();
    }
}
} // namespace
} // namespace quillon

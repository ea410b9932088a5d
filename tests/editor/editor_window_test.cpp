// The editor window as each deliverable creates it: its pages and their names, the header texts in both
// languages, the output box, the start from the settings, language and theme switches with several windows.

#include <gtest/gtest.h>

#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "engine/speaker_layouts.h"
#include "support/bed_and_objects_file.h"
#include "support/made_processor.h"
#include "support/temporary_settings.h"

namespace quillon
{
namespace
{
using Inspect = EditorInspection;
using testing::EditorWindow;

using EditorWindowTest = testing::EditorTest;

// The names hold accented letters written as UTF-8 bytes, and juce::String's plain const char*
// constructor expects ASCII, so each one goes through fromUTF8 before it is compared with a tab
// name.
juce::StringArray utf8Names(std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (const char* name : names)
        result.add(juce::String::fromUTF8(name));
    return result;
}

// The order matters as much as the words: the tests compare the whole list in sequence, and
// withoutHeadphones() relies on the headphone page being at index 4. A page added or moved needs
// the same change in both language lists.
const juce::StringArray standaloneTabsEnglish =
    utf8Names({"Spatial", "Timeline", "3D", "Waveforms", "Headphones", "Loudness", "Delivery", "Mix analysis",
               "Inspector", "QC", "Diff"});
const juce::StringArray standaloneTabsFrench =
    utf8Names({"Spatial", "Chronologie", "3D", "Formes d'onde", "Casque", "Loudness", "Livraison", "Analyse du mix",
               "Inspecteur", "QC", "Différences"});

// Derives the plug-in's expected names from the standalone ones, 11 names becoming 10. The array
// is taken by value, so the shared constants stay intact for the next case. Index 4 is
// "Headphones" in the English list and "Casque" in the French one, which lets one removal serve
// both.
juce::StringArray withoutHeadphones(juce::StringArray names)
{
    names.remove(4);
    return names;
}

// Covers both deliverables with both starting languages. Each case starts in one language and
// switches to the other, so a page that takes its name at construction but ignores setLanguage(),
// or the reverse, fails in one of the two comparisons.
TEST_F(EditorWindowTest, TabsInOrderWithTheirNamesInBothLanguagesAndDeliverables)
{
    struct Case
    {
        bool standalone;
        const char* languageSetting; // the language the window starts in
        int switchTo;                // then the language it switches to
        juce::StringArray atStart, afterSwitch;
    };
    const Case cases[] = {
        {true, "en", 1, standaloneTabsEnglish, standaloneTabsFrench},
        {true, "fr", 0, standaloneTabsFrench, standaloneTabsEnglish},
        {false, "en", 1, withoutHeadphones(standaloneTabsEnglish), withoutHeadphones(standaloneTabsFrench)},
        {false, "fr", 0, withoutHeadphones(standaloneTabsFrench), withoutHeadphones(standaloneTabsEnglish)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.standalone ? "standalone " : "plug-in ") + c.languageSetting);
        // Has to come before the window is made: atStart checks what the constructor took from the
        // settings, before any call to setLanguage().
        setSetting("language", c.languageSetting);
        EditorWindow window(c.standalone);
        auto& editor = window.editor();
        // Joining the names gives one comparison that covers count, order and spelling, and a
        // failure prints both full lists.
        EXPECT_EQ(testing::tabNames(editor.getTabs()).joinIntoString("|"), c.atStart.joinIntoString("|"));
        HeadphoneView* headphones = Inspect::headphoneView(editor);
        // The headphone page exists in the standalone only. The null check below is needed because
        // the plug-in cases get no page to look up.
        EXPECT_EQ(headphones != nullptr, c.standalone);
        if (headphones != nullptr)
        {
            EXPECT_EQ(testing::tabIndexOf(editor.getTabs(), headphones), 4);
        }

        editor.setLanguage(c.switchTo);
        EXPECT_EQ(testing::tabNames(editor.getTabs()).joinIntoString("|"), c.afterSwitch.joinIntoString("|"));
        // setLanguage() takes an index, 0 for English and 1 for French, while the setting stores
        // the code "en" or "fr". A switch has to save itself, so that a window opened later starts
        // in the same language.
        EXPECT_EQ(getSetting("language"), c.switchTo == 1 ? "fr" : "en");
    }
}

TEST_F(EditorWindowTest, HeaderTextsTooltipsAndIconsInBothLanguages)
{
    // One row per header button. The accessor is a function taking the editor, so the table can be
    // built before the window exists.
    struct Control
    {
        const char* name;
        std::function<juce::Button&(QuillonAudioProcessorEditor&)> button;
        const char *english, *french, *englishTip, *frenchTip, *icon;
    };
    const Control controls[] = {
        {"menu", Inspect::menuButton, "Menu", "Menu", "Language, theme, interface size, about Quillon",
         "Langue, thème, taille de l'interface, à propos de Quillon", "menu"},
        {"open", Inspect::openButton, "Open ADM...", "Ouvrir un ADM...",
         "Open a BW64 / ADM WAV file (or an MP4 to read its container information)",
         "Ouvrir un fichier WAV BW64 / ADM (ou un MP4 pour lire les informations de son conteneur)", "open"},
        {"compare", Inspect::compareButton, "Compare with...", "Comparer avec...",
         "Compare with the stereo version of the same title, or with another ADM file",
         "Comparer avec la version stéréo du même titre, ou avec un autre fichier ADM", "compare"},
        {"export", Inspect::exportButton, "Export report...", "Exporter le rapport...", "", "", "export"},
        {"follow", Inspect::followPlaybackToggle, "Follow playback", "Suivre la lecture",
         "Move the Time cursor of Spatial / Timeline / 3D with the host playhead",
         "Le curseur Temps de Spatial / Chronologie / 3D suit la tête de lecture de l'hôte", ""},
        {"stop", Inspect::stopButton, "Stop", "Stop", "", "", "stop"},
        {"play", Inspect::playPauseButton, "Play", "Lecture", "", "", "play"},
    };

    EditorWindow window(true);
    auto& editor = window.editor();
    // The second 0 comes after French, so a text that is translated one way but not restored fails
    // in the third pass. One window is used throughout, which makes these switches rather than
    // fresh starts.
    for (const int language : {0, 1, 0})
    {
        editor.setLanguage(language);
        for (const Control& control : controls)
        {
            SCOPED_TRACE(std::string(control.name) + (language == 1 ? " French" : " English"));
            juce::Button& button = control.button(editor);
            EXPECT_EQ(button.getButtonText(), juce::String::fromUTF8(language == 1 ? control.french : control.english));
            EXPECT_EQ(button.getTooltip(),
                      juce::String::fromUTF8(language == 1 ? control.frenchTip : control.englishTip));
            // The icon is a property on the button and is expected to be the same in both
            // languages, so a switch that rewrites the button text must leave it in place.
            EXPECT_EQ(button.getProperties()["icon"].toString(), control.icon);
        }
        // The texts from here on belong to labels, a link and a text box rather than buttons, so
        // they are checked apart from the table. With no file open, the status line and the diff
        // page show instructions, which must follow the language too.
        EXPECT_EQ(Inspect::versionLabel(editor).getTooltip(),
                  language == 1 ? juce::String::fromUTF8("Historique des versions (nouveautés)")
                                : juce::String("Version history (what's new)"));
        EXPECT_EQ(Inspect::logoLink(editor).getTooltip(),
                  language == 1 ? "Ouvrir le site Brennick" : "Open the Brennick website");
        EXPECT_EQ(Inspect::statusLabel(editor).getText(),
                  language == 1 ? juce::String::fromUTF8("Aucun fichier. Cliquer sur « Ouvrir un ADM... » pour "
                                                         "inspecter un WAV BW64 / ADM (ou un conteneur MP4).")
                                : juce::String("No file loaded. Click \"Open ADM...\" to inspect a BW64 / ADM WAV "
                                               "(or an MP4 container)."));
        EXPECT_EQ(Inspect::diffText(editor).getText(),
                  language == 1 ? juce::String::fromUTF8("Charger un fichier ADM de référence, puis « Comparer "
                                                         "avec... » > « Un autre fichier ADM ».")
                                : juce::String("Load a reference ADM file, then \"Compare with...\" > \"Another ADM "
                                               "file\" to diff."));
    }
    // Checked after the three switches, since the version carries no translated word and must come
    // through them unchanged.
    EXPECT_EQ(Inspect::versionLabel(editor).getText(), "Quillon 1.2.0");
    EXPECT_EQ(Inspect::versionLabel(editor).versionText, "1.2.0");
}

// Playback controls belong to the standalone and the follow toggle to the plug-in, whose playhead
// is the host's. Exactly one of the two groups is on screen in each deliverable.
TEST_F(EditorWindowTest, DeliverablesShowTheirOwnControls)
{
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        EditorWindow window(standalone);
        auto& editor = window.editor();
        // isShowing() also requires the parents to be visible and the window to be on the desktop,
        // so it proves that the control can be seen. The isVisible() checks further down read just
        // the component's own flag, which is enough to prove that something is hidden.
        EXPECT_EQ(Inspect::playPauseButton(editor).isShowing(), standalone);
        EXPECT_EQ(Inspect::stopButton(editor).isShowing(), standalone);
        EXPECT_EQ(Inspect::outputBox(editor).isShowing(), standalone);
        EXPECT_EQ(Inspect::transportInfoLabel(editor).isShowing(), standalone);
        EXPECT_EQ(Inspect::followPlaybackToggle(editor).isShowing(), !standalone);
        // The toggle is on by default in both deliverables, including the standalone, where it is
        // not shown.
        EXPECT_TRUE(Inspect::followPlaybackToggle(editor).getToggleState());
        EXPECT_FALSE(Inspect::abButton(editor).isVisible());
        EXPECT_FALSE(Inspect::clearSoloMuteButton(editor).isVisible());
        EXPECT_FALSE(Inspect::updateBannerLabel(editor).isVisible());
        EXPECT_EQ(Inspect::transportInfoLabel(editor).getText(), standalone ? "--:--" : "");
        EXPECT_TRUE(Inspect::welcomeView(editor).isVisible()) << "no file loaded";
        // The opening size must lie inside the limits checked below: 820 is between 560 and 4000,
        // and 560 is between 360 and 3000.
        EXPECT_EQ(editor.getWidth(), 820);
        EXPECT_EQ(editor.getHeight(), 560);
        EXPECT_TRUE(editor.isResizable());
        const auto* constrainer = editor.getConstrainer();
        // Asserted rather than expected, because the next lines dereference the pointer.
        ASSERT_NE(constrainer, nullptr);
        EXPECT_EQ(constrainer->getMinimumWidth(), 560);
        EXPECT_EQ(constrainer->getMinimumHeight(), 360);
        EXPECT_EQ(constrainer->getMaximumWidth(), 4000);
        EXPECT_EQ(constrainer->getMaximumHeight(), 3000);
    }
}

// Changing the language gives the output items new texts, and a combo box that is refilled can
// report a selection change. This test makes sure that such a report does not reach the processor
// as if the user had picked an output.
TEST_F(EditorWindowTest, OutputItemsFollowTheLanguageWithTheSelectionKeptAndNoEngineCall)
{
    EditorWindow window(true);
    auto& processor = window.processor();
    // The output is changed on the processor after the window was made, so updateTexts() is called
    // before the starting state is recorded.
    processor.setPlaybackOutput(3);
    auto& editor = window.editor();
    editor.updateTexts();
    // Cleared after the set-up, so that a true value seen in the loop can come only from the
    // language switches. The block counter is recorded here for the same reason.
    processor.meterResetRequested.store(false);
    const std::int32_t blocksBefore = processor.engine.getBlockCounter();

    const std::vector<OutputChoice> choices = outputChoices();
    for (const int language : {1, 0})
    {
        editor.setLanguage(language);
        juce::ComboBox& box = Inspect::outputBox(editor);
        ASSERT_EQ(box.getNumItems(), static_cast<int>(choices.size()));
        for (int item = 0; item < box.getNumItems(); ++item)
        {
            // Item ids are the output index plus one, because JUCE keeps id 0 for "nothing
            // selected". Output 3 is therefore id 4, which is the selection expected after each
            // switch.
            EXPECT_EQ(box.getItemId(item), item + 1);
            EXPECT_EQ(box.getItemText(item), juce::String::fromUTF8(language == 1 ? "Sortie : " : "Output: ") +
                                                 juce::String::fromUTF8(choices[size_t(item)].label.c_str()));
        }
        EXPECT_EQ(box.getSelectedId(), 4);
        EXPECT_TRUE(box.getTooltip().startsWith(language == 1 ? "Sortie de lecture" : "Playback output"));
        EXPECT_EQ(processor.engine.getOutputIndex(), 3) << "the output is unchanged";
        EXPECT_FALSE(processor.meterResetRequested.load()) << "no output change reached the processor";
        EXPECT_EQ(processor.engine.getBlockCounter(), blocksBefore);
    }

    // A choice of the user's does reach the engine.
    Inspect::outputBox(editor).setSelectedId(2, juce::sendNotificationSync);
    // Id 2 is output index 1. The meter reset flag, still false after the language switches, is
    // now set, which shows that the earlier checks were watching something that does react.
    EXPECT_EQ(processor.engine.getOutputIndex(), 1);
    EXPECT_TRUE(processor.meterResetRequested.load());
}

TEST_F(EditorWindowTest, StartsFromTheSettings)
{
    // The last four fields are what the settings should lead to: the crossfeed switch, the slider
    // in percent, the engine's amount from 0 to 1, and the desktop scale.
    struct Case
    {
        const char* name;
        bool standalone;
        std::vector<std::pair<const char*, const char*>> settings;
        bool crossfeedOn;
        double slider;
        float engineAmount;
        float desktopScale;
    };
    // The strength is limited to 0..1, so 1.7 gives 1.0 and a slider at 100, and -0.3 gives 0. The
    // slider shows whole percents while the engine keeps the exact value: 0.456 shows as 46 and
    // stays 0.456. A scale out of range is dropped, not limited: 2.5 and 0.79 both give 1.0, while
    // 1.25 is applied as it is.
    const Case cases[] = {
        {"defaults", true, {}, false, 50.0, 0.5f, 1.0f},
        {"strength above 1", true, {{"crossfeed", "1"}, {"crossfeedForce", "1.7"}}, true, 100.0, 1.0f, 1.0f},
        {"strength below 0", true, {{"crossfeed", "0"}, {"crossfeedForce", "-0.3"}}, false, 0.0, 0.0f, 1.0f},
        {"strength rounded", true, {{"crossfeed", "1"}, {"crossfeedForce", "0.456"}}, true, 46.0, 0.456f, 1.0f},
        {"scale too large", true, {{"uiScale", "2.5"}}, false, 50.0, 0.5f, 1.0f},
        {"scale too small", true, {{"uiScale", "0.79"}}, false, 50.0, 0.5f, 1.0f},
        {"scale kept unrounded", true, {{"uiScale", "1.25"}}, false, 50.0, 0.5f, 1.25f},
        {"scale not applied by the plug-in", false, {{"uiScale", "1.5"}}, false, 0.0, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scale factor belongs to the process-wide Desktop object. Without this reset, the
        // 1.25 of one case would still be in force in the plug-in case after it, which expects 1.0
        // because the plug-in must leave the scale alone.
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
        // Made anew in each pass and before the first setSetting(), so a case sees its own keys
        // and none from the case before.
        testing::TemporarySettings caseSettings;
        for (const auto& [key, value] : c.settings)
            setSetting(key, value);
        // The HRIR set stays the computed model: the built-in one is not what these cases look at.
        setSetting("hrtfFile", "");

        EditorWindow window(c.standalone);
        auto& editor = window.editor();
        // Checked for both deliverables, unlike the headphone values below.
        EXPECT_FLOAT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), c.desktopScale);
        for (const auto& [key, value] : c.settings)
            EXPECT_EQ(getSetting(key), value) << key << " is not rewritten at start";
        // The plug-in has no headphone page, so its case ends here. The crossfeed figures in its
        // row are placeholders that no check reads.
        if (!c.standalone)
            continue;
        HeadphoneView* headphones = Inspect::headphoneView(editor);
        ASSERT_NE(headphones, nullptr);
        EXPECT_EQ(headphones->getCrossfeedOn(), c.crossfeedOn);
        EXPECT_DOUBLE_EQ(headphones->getCrossfeedSliderValue(), c.slider);
        EXPECT_EQ(window.processor().engine.isCrossfeedOn(), c.crossfeedOn);
        EXPECT_FLOAT_EQ(window.processor().engine.getCrossfeedAmount(), c.engineAmount);
        EXPECT_EQ(window.processor().engine.getHrtfSelection(), "") << "an empty hrtfFile loads nothing";
    }
}

// Covers the opposite direction to the start: from the page to the engine and the settings file.
TEST_F(EditorWindowTest, CrossfeedChangedOnThePageReachesEngineAndSettings)
{
    setSetting("hrtfFile", "");
    EditorWindow window(true);
    HeadphoneView* headphones = Inspect::headphoneView(window.editor());
    ASSERT_NE(headphones, nullptr);
    // The callback is a member that the editor has to fill in. It is tested first because calling
    // an empty std::function throws, and the call below then takes the place of a user moving the
    // control.
    ASSERT_TRUE(headphones->onCrossfeedChanged);
    headphones->onCrossfeedChanged(true, 0.734f);
    EXPECT_TRUE(window.processor().engine.isCrossfeedOn());
    EXPECT_FLOAT_EQ(window.processor().engine.getCrossfeedAmount(), 0.734f);
    EXPECT_EQ(getSetting("crossfeed"), "1");
    // The setting is stored with two decimals while the engine gets the exact amount: 0.734 plays
    // as 0.734 but is saved as 0.73, so the next start uses 0.73.
    EXPECT_EQ(getSetting("crossfeedForce"), "0.73");
}

TEST_F(EditorWindowTest, HrtfChoiceAtStartFollowsTheSetting)
{
    // An absolute path in the fixture's settings folder to a file that this test never creates, as
    // if a chosen file had been deleted since.
    const juce::File missing = juce::File(juce::String(settings.configFolder().string())).getChildFile("gone.sofa");
    struct Case
    {
        const char* name;
        // nullopt means that the key is not written at all, which the first two cases tell apart
        // from a key that is present but empty.
        std::optional<juce::String> hrtfFile;
        std::string selection;
    };
    // A path that cannot be used falls back to the built-in set, just as an absent key does. The
    // relative path is refused for being relative, so the result does not depend on the folder the
    // tests are run from.
    const Case cases[] = {
        {"absent", std::nullopt, "builtin:sadie-ii-ku100"},
        {"empty", juce::String(), ""},
        {"deleted file", missing.getFullPathName(), "builtin:sadie-ii-ku100"},
        {"relative path, whatever the working folder holds", juce::String("tests/CMakeLists.txt"),
         "builtin:sadie-ii-ku100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::TemporarySettings caseSettings;
        if (c.hrtfFile)
            setSetting("hrtfFile", *c.hrtfFile);
        EditorWindow window(true);
        EXPECT_EQ(window.processor().engine.getHrtfSelection(), c.selection);
    }
}

// uiLanguage is one global for the whole process, so after the first window's switch it already
// says French when the second window is asked. A setLanguage() that compared the request with that
// global alone would return early and leave the second window in English.
TEST_F(EditorWindowTest, EveryWindowSwitchesLanguageWhenItsNeighbourSwitchedFirst)
{
    EditorWindow first(false), second(false);
    first.editor().setLanguage(1);
    EXPECT_EQ(testing::tabNames(second.editor().getTabs()).joinIntoString("|"),
              withoutHeadphones(standaloneTabsEnglish).joinIntoString("|"))
        << "the neighbour keeps its texts until it is told";
    // The index equals the language already in force for the process, yet this window's own texts
    // are still English and have to change.
    second.editor().setLanguage(1);
    EXPECT_EQ(testing::tabNames(second.editor().getTabs()).joinIntoString("|"),
              withoutHeadphones(standaloneTabsFrench).joinIntoString("|"));
    EXPECT_EQ(Inspect::openButton(second.editor()).getButtonText(), "Ouvrir un ADM...");
}

// Compares the text of the whole settings file, so a change to any key is caught.
// loadFileAsString() returns an empty string for a file that does not exist, so a file created by
// the call would be noticed as well.
TEST_F(EditorWindowTest, LanguageUnchangedWritesNothing)
{
    EditorWindow window(false);
    const juce::File file(juce::String(settings.settingsPath().string()));
    const juce::String before = file.loadFileAsString();
    window.editor().setLanguage(0);
    EXPECT_EQ(file.loadFileAsString(), before);
}

TEST_F(EditorWindowTest, ShowTabForAndFileDragHighlight)
{
    EditorWindow window(true);
    auto& editor = window.editor();
    // showTabFor() finds a tab by its page component, not by an index, so callers keep working
    // when the pages are reordered.
    editor.showTabFor(&Inspect::mixAnalysisView(editor));
    EXPECT_EQ(editor.getTabs().getCurrentContentComponent(), &Inspect::mixAnalysisView(editor));
    editor.showTabFor(&Inspect::qcText(editor));
    // QC is the last page but one, before Diff: with the standalone's 11 tabs that is index 9.
    // Counting from the end keeps the check independent of the headphone page.
    EXPECT_EQ(editor.getTabs().getCurrentTabIndex(), editor.getTabs().getNumTabs() - 2);

    WelcomeView& welcome = Inspect::welcomeView(editor);
    // The path is just handed to the drag callbacks; the test neither creates nor opens such a
    // file.
    const juce::StringArray files{"/tmp/a.wav"};
    // A second enter without an exit must keep the highlight on, which rules out a simple toggle.
    // The second round shows that an exit leaves the page ready for the next drag.
    for (int round = 0; round < 2; ++round)
    {
        editor.fileDragEnter(files, 5, 5);
        EXPECT_TRUE(welcome.isDragOver());
        editor.fileDragEnter(files, 6, 6);
        EXPECT_TRUE(welcome.isDragOver());
        editor.fileDragExit(files);
        EXPECT_FALSE(welcome.isDragOver());
    }
}

// Component colours set with setColour() are copies and do not follow the palette by themselves. A
// theme switch has to replace those that came from the old palette and leave the others as they
// are.
TEST_F(EditorWindowTest, ThemeSwitchRecoloursOverridesTabsAndHiddenPages)
{
    EditorWindow window(true);
    auto& editor = window.editor();
    juce::Label& status = Inspect::statusLabel(editor);
    juce::TextEditor& qc = Inspect::qcText(editor);
    // An override with its own alpha, and one that is no palette value.
    status.setColour(juce::Label::outlineColourId, ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x80)));
    // This value is no palette entry, so it must come through the three switches unchanged,
    // whereas the outline colour above has to move to the new accent and keep its alpha of 0x80.
    const juce::Colour computed(0xFF123456);
    status.setColour(juce::Label::backgroundColourId, computed);
    // A tabbed component has just the current page as a child. With another page in front, a
    // recolouring that walked down from the editor would never meet the QC page, so this page
    // proves that hidden ones are reached too.
    editor.showTabFor(&Inspect::mixAnalysisView(editor));
    ASSERT_FALSE(editor.isParentOf(&qc)) << "the QC page is a hidden tab page";

    // Going to light, to dark and to light again shows that recoloured values are still recognised
    // as palette colours at the next switch.
    for (const bool light : {true, false, true})
    {
        SCOPED_TRACE(light ? "light" : "dark");
        editor.setTheme(light);
        EXPECT_EQ(getSetting("theme"), light ? "light" : "dark");
        EXPECT_EQ(lightTheme, light);
        // ThemeColours is read after setTheme(), so the right-hand side already holds the new
        // palette. A label still carrying the old colour therefore differs from it.
        EXPECT_EQ(status.findColour(juce::Label::textColourId), ThemeColours::textDim);
        EXPECT_EQ(status.findColour(juce::Label::outlineColourId),
                  ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x80)));
        EXPECT_EQ(status.findColour(juce::Label::backgroundColourId), computed);
        EXPECT_EQ(Inspect::versionLabel(editor).findColour(juce::Label::textColourId), ThemeColours::accent);
        EXPECT_EQ(qc.findColour(juce::TextEditor::backgroundColourId), ThemeColours::background);
        EXPECT_EQ(qc.findColour(juce::TextEditor::textColourId), ThemeColours::text);
        EXPECT_EQ(Inspect::inspectorDetails(editor).findColour(juce::TextEditor::backgroundColourId),
                  ThemeColours::panel);
        // JUCE stores a background colour with each tab rather than looking it up when painting,
        // so a tab that was skipped would keep the old theme's colour.
        for (int tab = 0; tab < editor.getTabs().getNumTabs(); ++tab)
            EXPECT_EQ(editor.getTabs().getTabBackgroundColour(tab), ThemeColours::background) << "tab " << tab;
        EXPECT_EQ(editor.getLookAndFeel().findColour(juce::TextButton::buttonColourId), ThemeColours::panel);

        // The header band, its divider and the window background, on the painted pixels (the margin left of
        // the version label belongs to the editor itself).
        const juce::Image image = window.snapshot(light ? "theme_switched_light" : "theme_switched_dark");
        // getHeaderBottom() is the row of the divider itself: the row above it still belongs to
        // the header band, and two rows below it the window background is visible.
        const int bottom = editor.getHeaderBottom();
        EXPECT_EQ(image.getPixelAt(3, 3), ThemeColours::panel);
        EXPECT_EQ(image.getPixelAt(3, bottom - 1), ThemeColours::panel);
        EXPECT_EQ(image.getPixelAt(3, bottom), ThemeColours::outline);
        EXPECT_EQ(image.getPixelAt(editor.getWidth() - 2, bottom), ThemeColours::outline);
        EXPECT_EQ(image.getPixelAt(3, bottom + 2), ThemeColours::background);
    }
}

// Unlike an unchanged language, an unchanged theme still writes its setting. The unknown value
// "something" is replaced by "dark" although no colour has to change.
TEST_F(EditorWindowTest, ThemeAlreadyInForceWritesTheSettingAndChangesNothing)
{
    EditorWindow window(false);
    juce::Label& status = Inspect::statusLabel(window.editor());
    const juce::Colour before = status.findColour(juce::Label::textColourId);
    setSetting("theme", "something");
    window.editor().setTheme(false);
    EXPECT_EQ(getSetting("theme"), "dark");
    EXPECT_EQ(status.findColour(juce::Label::textColourId), before);
}

// The palette is shared by the windows, so it is already light when the second window is asked.
// That window must still recolour its own components instead of concluding that there is nothing
// to do.
TEST_F(EditorWindowTest, EveryWindowSwitchesThemeWhenItsNeighbourSwitchedFirst)
{
    EditorWindow first(false), second(false);
    first.editor().setTheme(true);
    second.editor().setTheme(true);
    // Literal colours are used here instead of ThemeColours, so the expected values do not move
    // with the palette that the calls under test change.
    for (EditorWindow* window : {&first, &second})
    {
        EXPECT_EQ(Inspect::statusLabel(window->editor()).findColour(juce::Label::textColourId),
                  juce::Colour(0xFF4A6077));
        EXPECT_EQ(Inspect::qcText(window->editor()).findColour(juce::TextEditor::backgroundColourId),
                  juce::Colour(0xFFF3F6FA));
    }

    // Back to dark in the second window only: the palette goes dark again and the second window follows.
    second.editor().setTheme(false);
    // The first window is not looked at again: a window changes its own colours when its own
    // setTheme() is called.
    EXPECT_EQ(Inspect::statusLabel(second.editor()).findColour(juce::Label::textColourId), juce::Colour(0xFF8B93A5));
    EXPECT_EQ(lightTheme, false);
}

// The inner block destroys the first window before the new one is made, so nothing but the stored
// settings can carry the choice over.
TEST_F(EditorWindowTest, NewWindowStartsInTheStoredThemeAndLanguage)
{
    {
        EditorWindow window(false);
        window.editor().setTheme(true);
        window.editor().setLanguage(1);
    }
    // Puts the process-wide theme and language back to dark and English, as in a new process.
    // Without these two lines the globals would still be light and French, and the checks would
    // pass even if the settings were never read.
    applyTheme(false);
    uiLanguage.store(0);
    EditorWindow reopened(false);
    EXPECT_TRUE(lightTheme);
    EXPECT_EQ(Inspect::statusLabel(reopened.editor()).findColour(juce::Label::textColourId), juce::Colour(0xFF4A6077));
    EXPECT_EQ(Inspect::openButton(reopened.editor()).getButtonText(), "Ouvrir un ADM...");
}

// The processor is declared outside the loop and outlives the five editors, each of which is
// destroyed at the end of its round before the next is created.
TEST_F(EditorWindowTest, WindowsComeAndGoForOneProcessor)
{
    testing::initialiseGui();
    const auto made = testing::makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    QuillonAudioProcessor& processor = *made;
    for (int round = 0; round < 5; ++round)
    {
        // createEditor() returns a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Running the message loop briefly lets queued messages be handled while the editor is
        // alive, before it is destroyed.
        testing::runMessageLoopFor(std::chrono::milliseconds(5));
        // Repeated in each round, since a look and feel lost together with an earlier window would
        // show up in the rounds after the first.
        EXPECT_EQ(editor->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                  ThemeColours::background);
    }
}
TEST_F(EditorWindowTest, WindowOpenedOverALoadedFileShowsItsSummary)
{
    const auto made = testing::makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    QuillonAudioProcessor& processor = *made;
    juce::String axml = "<ebuCoreMain/>";
    juce::String summary = juce::String::fromUTF8("mix.wav  -  12 tracks, 4 objects, 2 contents, 1 programme");
    // Set before any editor exists, so the window has to pick the summary up from the processor
    // when it is made.
    processor.setLoadedFileInfo(axml, summary);

    for (const int language : {0, 1})
    {
        SCOPED_TRACE(language);
        setSetting("language", language == 1 ? "fr" : "en");
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        // The cast to a reference throws if createEditor() returned another type, and the test
        // then fails instead of going on with a bad pointer.
        auto& window = dynamic_cast<QuillonAudioProcessorEditor&>(*editor);
        // The summary was handed over as finished text, so it must appear word for word whatever
        // language the window starts in.
        EXPECT_EQ(Inspect::statusLabel(window).getText(), processor.loadedSummary) << "in every language";
        EXPECT_FALSE(Inspect::welcomeView(window).isVisible()) << "a file is shown";
        EXPECT_TRUE(Inspect::inspectorDetails(window).isEmpty());
    }
}

// The status line's file summary follows a language switch, in the window that opened the file and in one opened
// again over it; the summary a later window starts with follows too.
TEST_F(EditorWindowTest, FileSummaryFollowsALanguageSwitch)
{
    // One object is passed in, while the summaries below count 13 tracks and 2 objects. A change
    // to the generated file therefore has to be matched in both expected strings.
    testing::GeneratedObject object;
    object.name = "Voice";
    const testing::TemporaryFile programme = testing::writeBedAndObjectsFile({}, {object}, 0.5);
    // The file is a temporary one, so its name is read back from the path rather than written into
    // the expected texts.
    const juce::String name = juce::File(juce::String(programme.path().string())).getFileName();
    const juce::String english = name + "  -  13 tracks, 2 objects, 0 contents, 0 programme(s)";
    const juce::String french = name + "  -  13 pistes, 2 objets, 0 contenus, 0 programme(s)";
    struct Case
    {
        const char* name;
        int openedIn;
        bool windowOpenedAgain; // the switches happen in a new window over the loaded file
    };
    const Case cases[] = {
        {"opened in English", 0, false},
        {"opened in French", 1, false},
        {"window opened again over a file opened in English", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setSetting("language", c.openedIn == 1 ? "fr" : "en");
        EditorWindow window(true);
        ASSERT_TRUE(testing::openFileAndWait(window.editor(), programme.path()));
        ASSERT_EQ(Inspect::statusLabel(window.editor()).getText(), c.openedIn == 1 ? french : english);
        if (c.windowOpenedAgain)
        {
            // The processor keeps the file while the editor is replaced, which is why
            // window.editor() is called afresh below instead of being held in a reference. Waiting
            // for the jobs lets background work finish before the first switch.
            window.reopenEditor();
            ASSERT_TRUE(testing::runUntilJobsAreDone());
        }
        // Starts with the language the file was not opened in, so each step is a real change: 1,
        // 0, 1 after opening in English and 0, 1, 0 after French.
        for (const int language : {1 - c.openedIn, c.openedIn, 1 - c.openedIn})
        {
            window.editor().setLanguage(language);
            EXPECT_EQ(Inspect::statusLabel(window.editor()).getText(), language == 1 ? french : english);
            // The processor's copy has to change along with the label, because a window opened
            // later takes its status text from there.
            EXPECT_EQ(window.processor().loadedSummary, language == 1 ? french : english);
        }
    }
}
} // namespace
} // namespace quillon

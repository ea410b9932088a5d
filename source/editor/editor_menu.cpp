// The editor's global choices: the main menu, the About and release-notes overlays, the keys, the interface
// scale (Ctrl with the mouse wheel or with + - 0) and the standalone window's title-bar buttons.

#include <cmath>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
// The standalone wrapper's audio holder (its settings dialog); the wrapper itself is built with the program.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/editor.h"
#include "editor/maker_site.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor/update_check.h"
#include "engine/processor.h"

namespace quillon
{
namespace
{
using Editor = QuillonAudioProcessorEditor;

float currentScale()
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

/** An overlay's Close: the overlay goes once its own button handler has returned, if the editor still exists. */
std::function<void()> closeLater(juce::Component::SafePointer<Editor> editor, void (Editor::*show)(bool))
{
    return [editor, show] {
        juce::MessageManager::callAsync([editor, show] {
            if (Editor* target = editor.getComponent())
                (target->*show)(false);
        });
    };
}

/** An overlay covers the whole editor, in front, with the keyboard focus. */
void present(Editor& editor, juce::Component& overlay)
{
    editor.addAndMakeVisible(overlay);
    overlay.setBounds(editor.getLocalBounds());
    overlay.setWantsKeyboardFocus(true);
    overlay.toFront(true);
    overlay.grabKeyboardFocus();
}
} // namespace

juce::PopupMenu QuillonAudioProcessorEditor::buildMainMenu()
{
    const bool french = uiLanguage.load() == 1;
    const bool standalone = processorRef.isStandalone;
    juce::Component::SafePointer<Editor> editor(this);
    // Every action finds the editor again: the menu is asynchronous and may outlive it.
    const auto onEditor = [editor](auto action) {
        return [editor, action] {
            if (Editor* target = editor.getComponent())
                action(*target);
        };
    };

    juce::PopupMenu language;
    language.addItem(juce::String::fromUTF8("Français"), true, french,
                     onEditor([](Editor& e) { e.setLanguage(1); }));
    language.addItem("English", true, !french, onEditor([](Editor& e) { e.setLanguage(0); }));

    juce::PopupMenu theme;
    theme.addItem(localisedText("Dark", "Sombre"), true, !lightTheme, onEditor([](Editor& e) { e.setTheme(false); }));
    theme.addItem(localisedText("Light", "Clair"), true, lightTheme, onEditor([](Editor& e) { e.setTheme(true); }));

    juce::PopupMenu menu;
    menu.addSubMenu(localisedText("Language", "Langue"), language);
    menu.addSubMenu(localisedText("Theme", "Thème"), theme);
    if (standalone)
    {
        juce::PopupMenu size;
        for (int percent = 80; percent <= 200; percent += 20)
        {
            const bool ticked = std::abs(currentScale() * 100.0f - static_cast<float>(percent)) < 1.0f;
            size.addItem(juce::String(percent) + " %", true, ticked,
                         onEditor([percent](Editor& e) { e.setUiScale(percent / 100.0); }));
        }
        menu.addSubMenu(localisedText("Interface size (Ctrl + wheel)", "Taille de l'interface (Ctrl + molette)"), size);
        menu.addItem(localisedText("Audio settings...", "Réglages audio..."), [] {
            if (juce::StandalonePluginHolder* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        });
    }
    menu.addSeparator();
    if (!isPackagedApp())
    {
        const bool notifying = getSetting("updateCheck") != "0";
        menu.addItem(localisedText("Notify me of new versions", "Me prévenir des nouvelles versions"), true, notifying,
                     onEditor([](Editor& e) {
                         setSetting("updateCheck", getSetting("updateCheck") != "0" ? "0" : "1");
                         e.checkForUpdates();
                     }));
    }
    menu.addItem(localisedText("User guide...", "Mode d'emploi..."),
                 [] { userGuideUrl(uiLanguage.load() == 1).launchInDefaultBrowser(); });
    menu.addItem(localisedText("About Quillon...", "À propos de Quillon..."),
                 onEditor([](Editor& e) { e.showAbout(true); }));
    return menu;
}

void QuillonAudioProcessorEditor::showMainMenu()
{
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(&menuButton);
    // The framework cannot place a menu whose button lies on no display (a window moved off every screen):
    // the menu then opens at the top left of the main display.
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.getDisplayForPoint(menuButton.getScreenBounds().getCentre()) == nullptr)
    {
        const juce::Displays::Display* main = displays.getPrimaryDisplay();
        if (main == nullptr)
            return;
        options = juce::PopupMenu::Options().withTargetScreenArea(main->userArea.withSize(1, 1));
    }
    buildMainMenu().showMenuAsync(options);
}

// Overlays ---------------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::showAbout(bool show)
{
    aboutView.reset();
    if (!show)
        return;
    aboutView = std::make_unique<AboutView>(currentVersion);
    juce::Component::SafePointer<Editor> editor(this);
    aboutView->onClose = closeLater(editor, &Editor::showAbout);
    aboutView->onShowReleaseNotes = [editor] {
        if (editor != nullptr)
            editor->showReleaseNotes(true);
    };
    present(*this, *aboutView);
}

void QuillonAudioProcessorEditor::showReleaseNotes(bool show)
{
    releaseNotesView.reset();
    if (!show)
    {
        if (aboutView != nullptr)
            aboutView->grabKeyboardFocus();
        return;
    }
    releaseNotesView = std::make_unique<ReleaseNotesView>(currentVersion);
    releaseNotesView->onClose = closeLater(juce::Component::SafePointer<Editor>(this), &Editor::showReleaseNotes);
    present(*this, *releaseNotesView);
}

// Keys, wheel and scale --------------------------------------------------------------------------------------

bool QuillonAudioProcessorEditor::keyPressed(const juce::KeyPress& key)
{
    const bool standalone = processorRef.isStandalone;
    const juce::ModifierKeys modifiers = key.getModifiers();
    if (standalone && key.getKeyCode() == juce::KeyPress::spaceKey && !modifiers.isAnyModifierKeyDown() &&
        playPauseButton.isEnabled())
    {
        // The button's action at once (a posted click could find the button disabled by then).
        if (playPauseButton.onClick)
            playPauseButton.onClick();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown())
    {
        if (releaseNotesView != nullptr && releaseNotesView->isVisible())
        {
            showReleaseNotes(false);
            return true;
        }
        if (aboutView != nullptr && aboutView->isVisible())
        {
            showAbout(false);
            return true;
        }
    }
    if (standalone && modifiers.isCtrlDown())
    {
        const juce::juce_wchar typed = key.getTextCharacter();
        const int code = key.getKeyCode();
        if (typed == '+' || typed == '=' || code == juce::KeyPress::numberPadAdd)
        {
            setUiScale(currentScale() + 0.1);
            return true;
        }
        if (typed == '-' || code == juce::KeyPress::numberPadSubtract)
        {
            setUiScale(currentScale() - 0.1);
            return true;
        }
        if (typed == '0' || code == juce::KeyPress::numberPad0)
        {
            setUiScale(1.0);
            return true;
        }
    }
    return false;
}

void QuillonAudioProcessorEditor::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!processorRef.isStandalone || !event.mods.isCtrlDown() || std::abs(wheel.deltaY) < 0.0001f)
        return;
    // The editor listens to its children's mouse events too: one movement can arrive more than once.
    if (event.eventTime == lastWheelEventTime)
        return;
    lastWheelEventTime = event.eventTime;
    setUiScale(currentScale() + (wheel.deltaY > 0.0f ? 0.1 : -0.1));
}

void QuillonAudioProcessorEditor::setUiScale(double scale)
{
    if (!processorRef.isStandalone || !std::isfinite(scale))
        return;
    const double s = juce::jlimit(0.8, 2.0, std::round(scale * 10.0) / 10.0);
    const double c = currentScale();
    if (std::abs(s - c) < 0.01)
        return;
    const int width = getWidth();
    const int height = getHeight();
    juce::Desktop::getInstance().setGlobalScaleFactor(static_cast<float>(s));
    // The window keeps its physical size: the logical size shrinks as the scale grows.
    setBounds(getX(), getY(), std::max(560, juce::roundToInt(width * c / s)),
              std::max(360, juce::roundToInt(height * c / s)));
    setSetting("uiScale", juce::String(s, 1));
    statusLabel.setText(localisedText("UI size: ", "Taille de l'interface : ") + juce::String(juce::roundToInt(s * 100.0)) +
                            localisedText(" %  (Ctrl + mouse wheel, Ctrl + 0 = 100 %)",
                                          " %  (Ctrl + molette, Ctrl + 0 = 100 %)"),
                        juce::dontSendNotification);
}

void QuillonAudioProcessorEditor::parentHierarchyChanged()
{
    if (!processorRef.isStandalone)
        return;
    if (auto* window = dynamic_cast<juce::DocumentWindow*>(getTopLevelComponent()))
        if (window->getMaximiseButton() == nullptr)
        {
            // The rebuilt title bar lays the window out at the size it has before it fits its content (the
            // standalone wrapper adds this editor first), which would squeeze the editor to its minimum.
            const int width = getWidth();
            const int height = getHeight();
            window->setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, false);
            if (getWidth() != width || getHeight() != height)
                setSize(width, height);
        }
}
} // namespace quillon

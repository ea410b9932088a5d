#include "views/pages/about_view.h"

#include <utility>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/pages/card_close_key.h"

namespace quillon
{
AboutView::AboutView(juce::String versionText) : version(std::move(versionText))
{
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    whatsNewButton.onClick = [this]
    {
        if (onShowReleaseNotes)
            onShowReleaseNotes();
    };
    addAndMakeVisible(closeButton);
    addAndMakeVisible(whatsNewButton);
    setWantsKeyboardFocus(true);
    updateTexts();
}

void AboutView::updateTexts()
{
    closeButton.setButtonText(localisedText("Close", "Fermer"));
    whatsNewButton.setButtonText(localisedText("What's new", "Nouveautés"));
    whatsNewButton.setTooltip(localisedText("Version history", "Historique des versions"));
    resized();
    repaint();
}

void AboutView::resized()
{
    juce::Rectangle<int> buttons = getLocalBounds().withSizeKeepingCentre(260, 32).translated(0, 60);
    whatsNewButton.setBounds(buttons.removeFromLeft(125));
    closeButton.setBounds(buttons.removeFromRight(125));
}

void AboutView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background.withAlpha(0.85f));
    g.setColour(ThemeColours::text);
    g.setFont(appFont(22.0f, juce::Font::bold, 0.14f));
    g.drawText("Quillon " + version, getLocalBounds().withSizeKeepingCentre(400, 40).translated(0, -20),
               juce::Justification::centred, true);
}

bool AboutView::keyPressed(const juce::KeyPress& key)
{
    return closeCardOnEscape(key, onClose);
}
} // namespace quillon

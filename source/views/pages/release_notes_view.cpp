#include "views/pages/release_notes_view.h"

#include <utility>

#include "editor/app_font.h"
#include "editor/release_history.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/pages/card_close_key.h"

namespace quillon
{
ReleaseNotesView::ReleaseNotesView(juce::String versionText) : version(std::move(versionText))
{
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible(closeButton);
    setWantsKeyboardFocus(true);
    updateTexts();
}

void ReleaseNotesView::updateTexts()
{
    closeButton.setButtonText(localisedText("Close", "Fermer"));
    resized();
    repaint();
}

void ReleaseNotesView::resized()
{
    closeButton.setBounds(getLocalBounds().withSizeKeepingCentre(125, 32).translated(0, 60));
}

void ReleaseNotesView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background.withAlpha(0.85f));
    g.setColour(ThemeColours::text);
    g.setFont(appFont(18.0f, juce::Font::bold));
    const auto releases = releasesUpTo(version.toStdString());
    const juce::String heading = localisedText("Version history", "Historique des versions") + "  -  " +
                                 juce::String(static_cast<int>(releases.size())) +
                                 localisedText(" releases up to ", " versions jusqu'à ") + version;
    g.drawText(heading, getLocalBounds().withSizeKeepingCentre(600, 40).translated(0, -20),
               juce::Justification::centred, true);
}

bool ReleaseNotesView::keyPressed(const juce::KeyPress& key)
{
    return closeCardOnEscape(key, onClose);
}
} // namespace quillon

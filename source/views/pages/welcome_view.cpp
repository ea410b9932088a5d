#include "views/pages/welcome_view.h"

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"

namespace quillon
{
WelcomeView::WelcomeView()
{
    openButton.onClick = [this]
    {
        if (onOpen)
            onOpen();
    };
    addAndMakeVisible(openButton);
    updateTexts();
}

void WelcomeView::setRecentFiles(const juce::StringArray& paths)
{
    recentFiles.clear();
    for (const juce::String& path : paths)
    {
        if (recentFiles.size() >= maximumRecentFiles)
            break;
        if (!juce::File::isAbsolutePath(path))
            continue;
        const juce::File file(path);
        if (file.existsAsFile())
            recentFiles.add(file);
    }
    resized();
    repaint();
}

void WelcomeView::setDragOver(bool newDragOver)
{
    if (newDragOver == dragOver)
        return;
    dragOver = newDragOver;
    repaint();
}

void WelcomeView::updateTexts()
{
    openButton.setButtonText(localisedText("Open an ADM file...", "Ouvrir un fichier ADM..."));
    repaint();
}

void WelcomeView::resized()
{
    openButton.setBounds(getLocalBounds().withSizeKeepingCentre(220, 34));
}

void WelcomeView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::control);
    const juce::Rectangle<float> zone = getLocalBounds().toFloat().reduced(24.0f);
    g.setColour(dragOver ? ThemeColours::accent : ThemeColours::outline);
    const float dashes[] = {6.0f, 4.0f};
    juce::Path outline;
    outline.addRoundedRectangle(zone, 8.0f);
    juce::Path dashed;
    juce::PathStrokeType(1.5f).createDashedStroke(dashed, outline, dashes, 2);
    g.fillPath(dashed);

    g.setColour(ThemeColours::text);
    g.setFont(appFont(16.0f, juce::Font::bold));
    g.drawText(localisedText("Drop a BW64 / ADM WAV file here", "Déposer un fichier WAV BW64 / ADM ici"),
               zone.toNearestInt().withTrimmedBottom(juce::roundToInt(zone.getHeight() / 2.0f) + 30),
               juce::Justification::centredBottom, true);
}
} // namespace quillon

#include "views/pages/headphone_view.h"

#include <cmath>
#include <utility>

#include "editor/ui_language.h"
#include "engine/hrtf_set.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
HeadphoneView::HeadphoneView(juce::File folder) : profilesFolder(std::move(folder))
{
    crossfeedSlider.setRange(0.0, 100.0, 1.0);
    crossfeedToggle.onClick = [this] { crossfeedControlsChanged(); };
    crossfeedSlider.onValueChange = [this] { crossfeedControlsChanged(); };
    addAndMakeVisible(crossfeedToggle);
    addAndMakeVisible(crossfeedSlider);
    updateTexts();
}

void HeadphoneView::applyProfileSelection()
{
    // No profile can be chosen yet: the engine gets the empty correction and simulation.
    if (onProfilesChanged)
        onProfilesChanged(HeadphoneProfile{}, HeadphoneProfile{}, false);
    repaint();
}

void HeadphoneView::setCrossfeed(bool on, float strength)
{
    crossfeedToggle.setToggleState(on, juce::dontSendNotification);
    const float clamped = std::isfinite(strength) ? juce::jlimit(0.0f, 1.0f, strength) : 0.5f;
    crossfeedSlider.setValue(std::round(clamped * 100.0f), juce::dontSendNotification);
}

void HeadphoneView::crossfeedControlsChanged()
{
    if (onCrossfeedChanged)
        onCrossfeedChanged(crossfeedToggle.getToggleState(), static_cast<float>(crossfeedSlider.getValue() / 100.0));
}

void HeadphoneView::setHeadModel(std::shared_ptr<const HrtfSet> set, const juce::String& status)
{
    hrtfSet = std::move(set);
    headModelStatus = status;
    repaint();
}

void HeadphoneView::setBinauralCalibration(const BinauralCalibration& newCalibration)
{
    calibration = newCalibration;
    levelProgress = -1.0f;
    repaint();
}

void HeadphoneView::setLevelMatchProgress(float fraction)
{
    levelProgress = fraction < 0.0f ? -1.0f : std::min(fraction, 1.0f);
    repaint();
}

void HeadphoneView::setBinauralOutputActive(bool active)
{
    if (active == binauralOutputActive && outputNoteValid)
        return;
    outputNoteValid = true;
    binauralOutputActive = active;
    noteText = active ? juce::String()
                      : localisedText("Inactive: select the Binaural output to hear the profiles.",
                                      "Inactif : choisir la sortie Binaural pour entendre les profils.");
    repaint();
}

void HeadphoneView::updateTexts()
{
    pageName = localisedText("Headphones", "Casque");
    crossfeedToggle.setButtonText(localisedText("Crossfeed", "Crossfeed"));
    if (outputNoteValid)
    {
        outputNoteValid = false;
        setBinauralOutputActive(binauralOutputActive);
    }
    repaint();
}

void HeadphoneView::resized()
{
    juce::Rectangle<int> row = getLocalBounds().reduced(24).removeFromBottom(28);
    crossfeedToggle.setBounds(row.removeFromLeft(140));
    crossfeedSlider.setBounds(row.removeFromLeft(260));
}

void HeadphoneView::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, noteText);
}
} // namespace quillon

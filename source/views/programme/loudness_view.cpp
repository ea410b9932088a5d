#include "views/programme/loudness_view.h"

#include <utility>
#include <vector>

#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
LoudnessView::LoudnessView()
{
    updateTexts();
    applyProfile(0);
}

void LoudnessView::setAnalysis(std::shared_ptr<const AudioAnalysis> newAnalysis)
{
    analysis = std::move(newAnalysis);
    render = nullptr;
    statusText = {};
    repaint();
}

void LoudnessView::setRender(std::shared_ptr<const MixRender> newRender)
{
    render = std::move(newRender);
    repaint();
}

void LoudnessView::setStatusText(const juce::String& text)
{
    statusText = text;
    repaint();
}

void LoudnessView::setPlayheadTime(double seconds)
{
    playheadTime = seconds;
    repaint();
}

void LoudnessView::setLive(const LiveMeterSnapshot& snapshot)
{
    if (snapshot == live)
        return;
    live = snapshot;
    repaint();
}

void LoudnessView::clear()
{
    analysis = nullptr;
    render = nullptr;
    playheadTime = -1.0;
    repaint();
}

void LoudnessView::updateTexts()
{
    pageName = localisedText("Loudness", "Loudness");
    // The profile takes its name in the new language; its limits and the checks stay as they are.
    const std::vector<DeliveryProfile> profiles = builtInDeliveryProfiles(uiLanguage.load());
    if (profileIndex >= 0 && profileIndex < static_cast<int>(profiles.size()))
        profile.name = profiles[static_cast<size_t>(profileIndex)].name;
    repaint();
}

void LoudnessView::applyProfile(int index)
{
    const std::vector<DeliveryProfile> profiles = builtInDeliveryProfiles(uiLanguage.load());
    if (index < 0 || index >= static_cast<int>(profiles.size()))
        return;
    const bool hadProfile = !profile.name.empty();
    const DeliveryProfile previous = profile;
    profile = profiles[static_cast<size_t>(index)];
    profileIndex = index;
    if (hadProfile)
    {
        profile.maxIntegratedLufs = previous.maxIntegratedLufs;
        profile.maxTruePeakDbtp = previous.maxTruePeakDbtp;
        profile.maxLoudnessRangeLu = previous.maxLoudnessRangeLu;
        profile.loudnessMarginLu = previous.loudnessMarginLu;
    }
    repaint();
    if (onProfileChanged)
        onProfileChanged();
}

void LoudnessView::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, analysis == nullptr ? statusText : juce::String());
}
} // namespace quillon

#include "views/programme/loudness_view.h"

#include <utility>

#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
LoudnessView::LoudnessView()
{
    updateTexts();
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
    repaint();
}

void LoudnessView::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, analysis == nullptr ? statusText : juce::String());
}
} // namespace quillon

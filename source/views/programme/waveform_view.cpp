#include "views/programme/waveform_view.h"

#include <algorithm>
#include <utility>

#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
WaveformView::WaveformView()
{
    updateTexts();
}

void WaveformView::setAnalysis(std::shared_ptr<const AudioAnalysis> newAnalysis, const SpatialAnalysis& spatial)
{
    analysis = std::move(newAnalysis);
    spatialAnalysis = spatial;
    message = {};
    repaint();
}

void WaveformView::clear()
{
    analysis = nullptr;
    spatialAnalysis = SpatialAnalysis{};
    playheadTime = -1.0;
    message = {};
    repaint();
}

void WaveformView::setMessage(const juce::String& text)
{
    message = text;
    repaint();
}

void WaveformView::setPlayheadTime(double seconds)
{
    playheadTime = seconds;
    repaint();
}

void WaveformView::setView(double start, double length)
{
    viewStart = std::max(0.0, start);
    viewLength = std::max(0.0, length);
    repaint();
}

void WaveformView::updateTexts()
{
    hintText = localisedText("Amplitude in dB   -   Ctrl + wheel: zoom   Shift + wheel: scroll   click: seek   "
                             "double-click / name: inspect",
                             "Amplitude en dB   -   Ctrl + molette : zoom   Maj + molette : défiler   clic : se "
                             "placer   double-clic / nom : détails");
    repaint();
}

void WaveformView::paint(juce::Graphics& g)
{
    const juce::String status = message.isNotEmpty() ? message
                                : analysis == nullptr
                                    ? localisedText("Load an ADM file to see its channel waveforms.",
                                                    "Charger un fichier ADM pour voir les formes d'onde de ses canaux.")
                                    : hintText;
    paintPagePlaceholder(g, getLocalBounds(), "WAVEFORMS", status);
}
} // namespace quillon

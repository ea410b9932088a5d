#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/spatial_analysis.h"

namespace quillon
{
struct AudioAnalysis;

/** The Waveforms page: one lane per channel of the file with its envelope. Its drawing is not written yet: it
    keeps what the editor gives it and paints its name and message. */
class WaveformView : public juce::Component
{
  public:
    WaveformView();

    /** Shows this analysis (may be null) with the programme's geometry. */
    void setAnalysis(std::shared_ptr<const AudioAnalysis> analysis, const SpatialAnalysis& spatial);
    /** Forgets the analysis; the window is left as it was. */
    void clear();
    /** A notice shown while there is no analysis (analysis running, MP4 container). */
    void setMessage(const juce::String& text);
    void setPlayheadTime(double seconds);
    /** The visible window, in seconds. */
    void setView(double start, double length);
    void updateTexts();

    /** Called with the time of a click in a lane. */
    std::function<void(double)> onSeek;

    const std::shared_ptr<const AudioAnalysis>& getAnalysis() const noexcept { return analysis; }
    const juce::String& getMessage() const noexcept { return message; }
    double getPlayheadTime() const noexcept { return playheadTime; }

    void paint(juce::Graphics&) override;

  private:
    std::shared_ptr<const AudioAnalysis> analysis;
    SpatialAnalysis spatialAnalysis;
    juce::String message;
    juce::String hintText;
    double playheadTime = -1.0;
    double viewStart = 0.0;
    double viewLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformView)
};
} // namespace quillon

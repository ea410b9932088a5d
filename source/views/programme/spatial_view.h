#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/spatial_analysis.h"

namespace quillon
{
/** The Spatial page: the programme's objects and speakers seen from above and from the side. Its drawing is
    not written yet: it keeps what the editor gives it and paints its name. */
class SpatialView : public juce::Component
{
  public:
    SpatialView();

    void setSpatialAnalysis(SpatialAnalysis analysis);
    /** Forgets the programme. */
    void clear();
    void setProgrammeDuration(double seconds);
    /** The editor's shared time bar replaces the page's own time row. */
    void hideTimeControls();
    /** Moves the page's time; never calls onTimeChanged. */
    void setTime(double seconds);
    void updateTexts();

    /** Called with the time when the user moves the page's own time slider. */
    std::function<void(double)> onTimeChanged;

    const SpatialAnalysis& getAnalysis() const noexcept { return analysis; }
    double getProgrammeDuration() const noexcept { return programmeDuration; }
    double getCurrentTime() const noexcept { return currentTime; }
    bool showsTimeControls() const noexcept { return showTimeControls; }

    void paint(juce::Graphics&) override;

  private:
    void updateTimeRange();

    SpatialAnalysis analysis;
    double programmeDuration = 0.0;
    double currentTime = 0.0;
    bool showTimeControls = true;
    juce::String pageName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpatialView)
};
} // namespace quillon

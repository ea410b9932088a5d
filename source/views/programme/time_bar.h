#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The transport time bar below the status line: caption, time slider and "time / end" label. It drives the
    time of the Spatial, Timeline and 3D pages. */
class TimeBar : public juce::Component
{
  public:
    TimeBar();

    /** The programme's span; the slider is enabled while end > start. */
    void setRange(double start, double end);
    /** Moves the cursor (clamped to the range) without calling onSeek; nothing without a range. */
    void setTime(double seconds);
    /** Sets the caption and tooltip in the current language. */
    void updateTexts();

    /** Called with the time while the user drags the bar. */
    std::function<void(double)> onSeek;

    double getTime() const noexcept { return time; }
    bool hasRange() const noexcept { return rangeEnd > rangeStart; }

    /** "m:ss" of a time in seconds (negative counts as 0). */
    static juce::String timeText(double seconds);

    void resized() override;

  private:
    void updateTimeLabel();

    juce::Label caption;
    juce::Label valueLabel;
    juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    double time = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimeBar)
};
} // namespace quillon

#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The transport strip of the editor: a caption, a slider over the programme's time range and the label
    "time / end". Dragging the slider reports the time through `onSeek`; the editor sets the range when a file's
    data arrive and the shown time whenever its cursor moves. Message thread only. */
class TimeBar : public juce::Component
{
  public:
    TimeBar();

    /** Called with the time in seconds while the user moves the slider; never by `setRange` or `setTime`. */
    std::function<void(double)> onSeek;

    /** The programme's span in seconds. The slider covers start .. max(start + 0.01, end) in steps of 0.01 and is
        enabled while end > start; the current time is clamped into the span. A bound that is not finite gives the
        empty range. */
    void setRange(double start, double end);
    /** Shows a time, clamped to the range; does nothing while the range is empty or for a time that is not
        finite. */
    void setTime(double seconds);
    /** The caption and the slider's tooltip in the current language, then the time label. */
    void updateTexts();
    /** The value label: "time / end", or "--:--" while the range is empty. */
    void updateTimeLabel();

    double getTime() const noexcept { return time; }
    bool hasRange() const noexcept { return rangeEnd > rangeStart; }
    double getRangeStart() const noexcept { return rangeStart; }
    double getRangeEnd() const noexcept { return rangeEnd; }

    /** A time as minutes, seconds and one decimal ("1:05.5", "10:00.0"), rounded to the tenth before the
        minutes are split off (59.96 s reads "1:00.0"); a decimal comma in French. A negative time reads as 0, and
        so does one that is not finite. */
    static juce::String timeText(double seconds);

    void resized() override;

  private:
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    double time = 0.0;
    juce::Label caption;
    juce::Label valueLabel;
    juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimeBar)
};
} // namespace quillon

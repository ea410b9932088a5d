/*
 * Keeps one time value and shows it twice, as a slider position and as a "time / end" label. A
 * slider move runs through the slider's callback, which stores the value, refreshes the label and
 * passes it on to `onSeek`. Times set from code go the other way with notifications off, so they
 * do not come back as seeks. `setRange` has to give a non-empty range before `setTime` has any
 * effect.
 */
#include "views/programme/time_bar.h"

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "model/number_text.h"

namespace quillon
{
TimeBar::TimeBar()
{
    addAndMakeVisible(caption);
    addAndMakeVisible(valueLabel);
    addAndMakeVisible(slider);
    caption.setColour(juce::Label::textColourId, ThemeColours::textDim);
    valueLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    valueLabel.setFont(appFont(13.0f, juce::Font::bold, 0.0f));
    valueLabel.setJustificationType(juce::Justification::centredRight);

    slider.setRange(0.0, 1.0, 0.01);
    slider.onValueChange = [this]
    {
        time = slider.getValue();
        updateTimeLabel();
        if (onSeek)
            onSeek(time);
    };
    setRange(0.0, 0.0);
}

void TimeBar::setRange(double start, double end)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        start = end = 0.0; // damaged data gives no timeline rather than a slider over nothing
    rangeEnd = end;
    rangeStart = start;
    // The slider needs a maximum above its minimum, so an empty range still spans 0.01 s here and
    // is disabled on the next line.
    slider.setRange(start, std::max(start + 0.01, end), 0.01);
    slider.setEnabled(end > start);
    // `std::clamp` needs low <= high: for start 10 and end 5 the upper bound becomes 10, and so
    // does the time.
    time = std::clamp(time, start, std::max(start, end));
    slider.setValue(time, juce::dontSendNotification);
    updateTexts();
}

void TimeBar::setTime(double seconds)
{
    if (!hasRange() || !std::isfinite(seconds))
        return;
    time = std::clamp(seconds, rangeStart, rangeEnd);
    slider.setValue(time, juce::dontSendNotification);
    updateTimeLabel();
}

void TimeBar::updateTimeLabel()
{
    valueLabel.setText(hasRange() ? timeText(time) + " / " + timeText(rangeEnd) : juce::String("--:--"),
                       juce::dontSendNotification);
}

void TimeBar::updateTexts()
{
    caption.setText(localisedText("Time", "Temps"), juce::dontSendNotification);
    slider.setTooltip(hasRange() ? juce::String()
                                 : localisedText("No timeline yet: the audio analysis gives the programme duration.",
                                                 "Pas encore de durée : l'analyse audio donne la durée du programme."));
    updateTimeLabel();
}

juce::String TimeBar::timeText(double seconds)
{
    const double shown = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const std::string text = formatMinutesSeconds(shown);
    return juce::String(uiLanguage.load() == 1 ? withDecimalComma(text) : text);
}

void TimeBar::resized()
{
    // At a width of 400 the caption gets 52, the label 130 and the slider 212, ending 6 px before
    // the label; at 100 the label shrinks to 48 and the slider to 0.
    const int w = getWidth(), h = getHeight();
    const int cw = std::min(w, 52);
    const int vw = std::min(w - cw, 130);
    const int rest = w - cw - vw;
    caption.setBounds(0, 0, cw, h);
    valueLabel.setBounds(w - vw, 0, vw, h);
    slider.setBounds(cw, 0, rest - std::min(rest, 6), h);
}
} // namespace quillon

#include "views/programme/time_bar.h"

#include <cmath>

#include "editor/app_font.h"
#include "editor/ui_language.h"

namespace quillon
{
TimeBar::TimeBar()
{
    addAndMakeVisible(caption);
    addAndMakeVisible(valueLabel);
    addAndMakeVisible(slider);
    caption.setFont(appFont(12.0f, juce::Font::bold));
    valueLabel.setFont(appFont(12.0f, juce::Font::bold));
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
    rangeStart = start;
    rangeEnd = end;
    slider.setRange(start, std::max(start + 0.01, end), 0.01);
    slider.setEnabled(end > start);
    time = juce::jlimit(start, std::max(start, end), time);
    slider.setValue(time, juce::dontSendNotification);
    updateTexts();
}

void TimeBar::setTime(double seconds)
{
    if (!hasRange())
        return;
    time = juce::jlimit(rangeStart, rangeEnd, seconds);
    slider.setValue(time, juce::dontSendNotification);
    updateTimeLabel();
}

juce::String TimeBar::timeText(double seconds)
{
    const auto whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
    return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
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

void TimeBar::resized()
{
    juce::Rectangle<int> area = getLocalBounds();
    caption.setBounds(area.removeFromLeft(60));
    valueLabel.setBounds(area.removeFromRight(110));
    slider.setBounds(area);
}
} // namespace quillon

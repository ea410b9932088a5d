#include "views/programme/timeline_view.h"

#include <cmath>
#include <utility>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
namespace
{
bool anySoloOrMute(const SoloMuteState& state)
{
    for (const auto& flag : state.trackFlags)
        if (flag.load(std::memory_order_relaxed) != 0)
            return true;
    for (const auto& flag : state.speakerFlags)
        if (flag.load(std::memory_order_relaxed) != 0)
            return true;
    return false;
}
} // namespace

TimelineView::TimelineView()
{
    strip.clearButton.onClick = [this] { clearSoloMute(); };
    addAndMakeVisible(content);
    addChildComponent(strip);
    updateTexts();
}

void TimelineView::setSpatialAnalysis(SpatialAnalysis analysis)
{
    content.setSpatialAnalysis(std::move(analysis));
    resized();
}

void TimelineView::clear()
{
    content.setSpatialAnalysis(SpatialAnalysis{});
    resized();
}

void TimelineView::setLanes(std::vector<BedLane> lanes, std::vector<int> objectTracks)
{
    content.setLanes(std::move(lanes), std::move(objectTracks));
    resized();
}

void TimelineView::setSoloMuteTarget(SoloMuteState* target, juce::StringArray speakerNames, bool virtualSpeakers)
{
    soloMute = target;
    strip.speakerNames = std::move(speakerNames);
    strip.virtualSpeakers = virtualSpeakers;
    strip.repaint();
    strip.setVisible(target != nullptr);
    resized();
    updateSoloMuteControls();
}

void TimelineView::setPlayheadTime(double seconds)
{
    if (content.bedLanes.empty() && content.objectTracks.empty())
        return;
    if (std::abs(seconds - content.playhead) < 0.0001)
        return;
    content.playhead = seconds;
    content.repaint();
}

void TimelineView::updateSoloMuteControls()
{
    strip.clearButton.setEnabled(soloMute != nullptr && anySoloOrMute(*soloMute));
    strip.repaint();
    content.repaint();
}

void TimelineView::clearSoloMute()
{
    if (soloMute == nullptr)
        return;
    soloMute->clearAll();
    soloMute->markChanged();
    updateSoloMuteControls();
    if (onSoloMuteChanged)
        onSoloMuteChanged();
}

void TimelineView::updateTexts()
{
    strip.updateTexts();
    content.pageName = localisedText("Timeline", "Chronologie");
    content.repaint();
}

void TimelineView::resized()
{
    juce::Rectangle<int> area = getLocalBounds();
    if (strip.isVisible())
        strip.setBounds(area.removeFromTop(34));
    content.setBounds(area);
}

void TimelineView::Content::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    playhead = -1.0;
    repaint();
}

void TimelineView::Content::setLanes(std::vector<BedLane> lanes, std::vector<int> tracks)
{
    bedLanes = std::move(lanes);
    objectTracks = std::move(tracks);
    repaint();
}

void TimelineView::Content::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, {});
}

TimelineView::SpeakerStrip::SpeakerStrip()
{
    addAndMakeVisible(clearButton);
    clearButton.setColour(juce::TextButton::textColourOffId, ThemeColours::yellow);
}

void TimelineView::SpeakerStrip::updateTexts()
{
    clearButton.setButtonText(localisedText("Clear solo / mute", "Tout effacer"));
    clearButton.setTooltip(localisedText("Listen to everything again: clears every solo and mute (tracks and speakers)",
                                         "Tout réécouter : efface tous les solos et mutes (pistes et enceintes)"));
    repaint();
}

void TimelineView::SpeakerStrip::resized()
{
    clearButton.setBounds(getWidth() - 130, 6, 120, 22);
}

void TimelineView::SpeakerStrip::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::panel);
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(12.0f, juce::Font::bold));
    const juce::String caption = virtualSpeakers ? localisedText("Virtual speakers:", "Enceintes virtuelles :")
                                                 : localisedText("Speakers:", "Enceintes :");
    g.drawText(caption + " " + speakerNames.joinIntoString(" "), getLocalBounds().reduced(10, 0).withTrimmedRight(130),
               juce::Justification::centredLeft, true);
}
} // namespace quillon

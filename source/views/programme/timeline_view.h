#pragma once

#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/solo_mute_state.h"
#include "model/spatial_analysis.h"

namespace quillon
{
/** A bed track of the Timeline page: its display name and its track index in the file. */
struct BedLane
{
    std::string displayName;
    int trackIndex = -1;
};

/** The Timeline page: one row per bed track and per object over the programme's time, with the speaker strip
    of the current output and its solo and mute. Its rows are not drawn yet: it keeps what the editor gives
    it and paints its name. */
class TimelineView : public juce::Component
{
  public:
    TimelineView();

    void setSpatialAnalysis(SpatialAnalysis analysis);
    /** Forgets the programme (a new file is being loaded). */
    void clear();
    /** The bed rows and, per object, the track that carries it (-1 when none). */
    void setLanes(std::vector<BedLane> lanes, std::vector<int> objectTracks);
    /** The engine's solo and mute record (null hides the strip), the speakers of the current output in
        channel order and whether they are the binaural output's virtual speakers. */
    void setSoloMuteTarget(SoloMuteState* target, juce::StringArray speakerNames, bool virtualSpeakers);
    void setPlayheadTime(double seconds);
    /** Enables the strip's clear button while any solo or mute byte is set. */
    void updateSoloMuteControls();
    /** The clear button's action: every solo and mute byte goes back to zero. */
    void clearSoloMute();
    void updateTexts();

    /** Called after every solo or mute change the page makes. */
    std::function<void()> onSoloMuteChanged;

    /** The rows over time. */
    class Content : public juce::Component
    {
      public:
        void setSpatialAnalysis(SpatialAnalysis analysis);
        void setLanes(std::vector<BedLane> lanes, std::vector<int> objectTracks);
        void paint(juce::Graphics&) override;

        SpatialAnalysis analysis;
        std::vector<BedLane> bedLanes;
        std::vector<int> objectTracks;
        double playhead = -1.0;
        juce::String pageName;
    };

    /** The speaker chips of the current output and the button that clears every solo and mute. */
    class SpeakerStrip : public juce::Component
    {
      public:
        SpeakerStrip();
        void updateTexts();
        void resized() override;
        void paint(juce::Graphics&) override;

        juce::TextButton clearButton;
        juce::StringArray speakerNames;
        bool virtualSpeakers = false;
    };

    const Content& getContent() const noexcept { return content; }
    const SpeakerStrip& getSpeakerStrip() const noexcept { return strip; }
    SoloMuteState* getSoloMuteTarget() const noexcept { return soloMute; }

    void resized() override;

  private:
    SoloMuteState* soloMute = nullptr;
    Content content;
    SpeakerStrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineView)
};
} // namespace quillon

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/solo_mute_state.h"
#include "model/object_activity.h"
#include "model/spatial_analysis.h"

namespace quillon
{
/** A bed track of the Timeline page: its display name and its track index in the file. */
struct BedLane
{
    /** UTF-8, as the track table names the track. */
    std::string displayName;
    int trackIndex = -1;
};

/** One row of the Timeline page, top to bottom: a bed lane or an object. */
struct TimelineRow
{
    juce::String name;
    /** Index into the objects of the geometry; -1 for a bed row. */
    int objectIndex = -1;
    /** Track whose solo and mute the row edits; -1 when the row has no track. */
    int trackIndex = -1;
};

/** The Timeline page: one row per bed channel and per object along the programme's time, the number of active
    objects over time, a ruler and the playhead. In the standalone program it also solos and mutes tracks (an
    M/S pair on every row with a track) and the current output's speakers (a strip of chips above the rows),
    writing the playback engine's `SoloMuteState` itself. Message thread only; no timer. */
class TimelineView : public juce::Component
{
  public:
    TimelineView();
    ~TimelineView() override;

    void setSpatialAnalysis(SpatialAnalysis analysis);
    /** Forgets the programme (a new file is being loaded). */
    void clear();
    /** The bed rows and, per object of the geometry, the track that carries it (-1 when none). */
    void setLanes(std::vector<BedLane> lanes, std::vector<int> objectTrackIndices);
    /** The engine's solo and mute record (null hides the strip and the pairs), the speakers of the current
        output in channel order and whether they are the binaural output's virtual speakers. */
    void setSoloMuteTarget(SoloMuteState* target, juce::StringArray speakerNames, bool virtualSpeakers);
    /** Moves the playhead, repainting only the strips it leaves and enters. */
    void setPlayheadTime(double seconds);
    /** Enables the clear button while any solo or mute byte is set; repaints strip and rows. */
    void updateSoloMuteControls();
    /** Flips one bit (mute 1, solo 2) of a speaker's or a track's byte, then publishes the change. */
    void toggleSoloMute(bool speakerByte, int index, std::uint8_t bit);
    /** The clear button's action: every solo and mute byte goes back to zero. */
    void clearSoloMute();
    void updateTexts();

    /** Called after every solo or mute change the page makes. */
    std::function<void()> onSoloMuteChanged;

    /** Draws an M/S pair for a flag byte: M (mute, pink when set) on the left half, S (solo, yellow) on the
        right. */
    static void drawSoloMuteButtons(juce::Graphics&, juce::Rectangle<float> area, std::uint8_t flags);
    /** Which half of an M/S pair a point hits: 0 mute, 1 solo, -1 outside (the pair grown by 1 px left and right
        and 3 px up and down). */
    static int soloMuteHitTest(juce::Rectangle<float> pair, juce::Point<float> point);

    /** The rows, the density curve, the ruler and the playhead. */
    class Content : public juce::Component
    {
      public:
        explicit Content(TimelineView& owner);

        void setSpatialAnalysis(SpatialAnalysis analysis);
        void setLanes(std::vector<BedLane> lanes, std::vector<int> objectTrackIndices);
        void rebuildRows();

        /** Height of one row for the stored viewport height. */
        float rowHeight() const;
        /** Width of the time axis for the current width. */
        float trackWidth() const;
        /** The x of a time on the axis. */
        float timeToX(double seconds) const;
        /** The M/S pair of a row. */
        juce::Rectangle<float> rowPairBounds(int row) const;
        /** 0.35 for a row with a track that the renderer silences (muted, or another row soloed), else 1. */
        float rowAlpha(int row) const;
        /** Some row's track is soloed. */
        bool anyRowSoloed() const;
        float rowAlpha(int row, bool anyRowSoloed) const;

        /** The times of the ruler's ticks for a duration: about eight steps of 1, 2 or 5 times a power of ten,
            never more than `maxRulerTicks`, a single tick at 0 when the duration is not a positive number. */
        static std::vector<double> rulerTicks(double duration);
        /** A tick's label: "2.5 s" below a minute of programme, "1:05" from a minute on. */
        static juce::String rulerLabel(double seconds, double duration);
        static constexpr int maxRulerTicks = 64;

        /** A ruler label as the page draws it: its text and the box it is drawn in. */
        struct RulerLabel
        {
            juce::String text;
            juce::Rectangle<int> bounds;
        };
        /** The labels of the ruler's ticks for the current width and duration. */
        std::vector<RulerLabel> rulerLabels() const;

        void paint(juce::Graphics&) override;
        void mouseDown(const juce::MouseEvent&) override;

        TimelineView& owner;
        SpatialAnalysis analysis;
        std::vector<BedLane> bedLanes;
        std::vector<int> objectTracks;
        std::vector<TimelineRow> rows;
        std::vector<ActiveObjectCount> density;
        double duration = 0.0;
        int peakCount = 0;
        double playhead = -1.0;
        int viewportHeight = 0;
    };

    /** The speaker chips of the current output and the button that clears every solo and mute. */
    class SpeakerStrip : public juce::Component
    {
      public:
        explicit SpeakerStrip(TimelineView& owner);

        void updateTexts();
        /** Chips per strip row for a strip width. */
        static int columnCount(int width);
        /** The strip's height for its speakers at its width, before the page's height limits it. */
        int preferredHeight() const;
        /** Chip i: its name on the left, its M/S pair at (x + 34, y + 3, 42, 16). */
        juce::Rectangle<float> chipBounds(int index) const;
        juce::String title() const;
        /** 0.35 for a chip the renderer silences (muted, or another speaker soloed), else 1. */
        float chipAlpha(int index) const;

        void paint(juce::Graphics&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void resized() override;

        TimelineView& owner;
        juce::TextButton clearButton;
        juce::StringArray speakerNames;
        bool virtualSpeakers = false;
    };

    Content& getContent() noexcept { return content; }
    SpeakerStrip& getSpeakerStrip() noexcept { return strip; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    SoloMuteState* getSoloMuteTarget() const noexcept { return soloMute; }

    void resized() override;

  private:
    void notifySoloMuteChanged();

    SoloMuteState* soloMute = nullptr;
    juce::Viewport viewport;
    Content content;
    SpeakerStrip strip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineView)
};
} // namespace quillon

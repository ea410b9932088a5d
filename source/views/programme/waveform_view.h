#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/spatial_analysis.h"
#include "model/track_table.h"

namespace quillon
{
struct AudioAnalysis;

/** The Waveforms page: one lane per channel of the file with its amplitude envelope on a decibel scale, over a
    time window that the user zooms and scrolls, under a time ruler with the playhead. A click in a lane seeks; a
    lane expands to show its channel's levels. The page keeps only the window, the playhead, the expanded lane, the
    lanes' objects and a notice; the analysis is shared and never changed. Message thread only. */
class WaveformView : public juce::Component, public juce::ScrollBar::Listener
{
  public:
    /** The name column of every lane; the lanes' time axis starts at its right edge. */
    static constexpr int nameColumnWidth = 190;
    /** The ruler strip, directly above the lanes. */
    static constexpr int rulerHeight = 26;

    /** The lanes, shown in the page's vertically scrolling viewport. They hold no state of their own: they read
        the page's and call back into it. */
    class Lanes : public juce::Component
    {
      public:
        static constexpr int laneHeight = 34;
        static constexpr int expandedLaneHeight = 132;

        explicit Lanes(WaveformView& owner);

        /** The height of the first laneCount lanes (0 for none), the expanded one included. */
        int totalHeight(int laneCount) const;
        /** The lane whose rows hold y; -1 above the first, below the last, or without an analysis. */
        int laneAt(int y) const;
        /** Expands the lane, or collapses it when it is the expanded one, and lays the page out again. */
        void toggleExpanded(int lane);
        /** The colour of a lane: its object's, orange for a bed channel, a darker orange for the LFE, else the
            dim text colour. Read from the theme at the call. */
        juce::Colour laneColour(int lane) const;
        /** "BED", "LFE", "OBJ", "TRK" by track kind; empty for any other value. */
        static juce::String laneTypeTag(TrackKind kind);
        /** A sample value as a fraction of the lane's half height on a 54 dB scale, with its sign; 0 below 0.002. */
        static float amplitudeToBar(float value);

        int laneTop(int lane) const;
        int heightOfLane(int lane) const;

        void paint(juce::Graphics&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseDoubleClick(const juce::MouseEvent&) override;
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

      private:
        /** The time at a pixel column of the lanes. */
        double timeAtX(float x) const;
        void paintLane(juce::Graphics& g, int lane, juce::Rectangle<int> clip) const;
        void addEnvelopeBars(juce::RectangleList<int>& bars, int lane, int top, int height,
                             juce::Rectangle<int> clip) const;

        WaveformView& view;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Lanes)
    };

    WaveformView();
    ~WaveformView() override;

    /** Shows this analysis (may be null); its track rows meet the programme's objects by identifier, for the
        lanes' colours. The window becomes the whole programme; the playhead stays. */
    void setAnalysis(std::shared_ptr<const AudioAnalysis> analysis, const SpatialAnalysis& spatial);
    /** Forgets the analysis, the expanded lane, the playhead and the notice; the window is left as it was. */
    void clear();
    /** A notice shown while there is no analysis to draw (analysis running, MP4 container). */
    void setMessage(const juce::String& text);
    /** Moves the playhead (negative: none); a time outside the window moves the window so that it shows at 10 %. */
    void setPlayheadTime(double seconds);
    /** Sets the window, clamped to the programme and to at least 64 envelope points (0.01 s without analysis). */
    void setView(double start, double length);
    /** The hint in the current language. */
    void updateTexts();

    /** The step between ruler ticks: viewLength / count brought to 1, 2, 5 or 10 times a power of ten. */
    static double niceTickStep(double viewLength, int count);
    /** How many ticks the ruler aims at over a viewport that wide: one per 110 px of time axis, at least 2. */
    static int rulerTickCount(int viewportWidth);
    /** A ruler time as minutes and seconds with one decimal ("1:05.0"), rounded to the tenth before the split. */
    static juce::String timeLabel(double seconds);
    /** The levels of the expanded lane's channel in five lines; empty when no lane is expanded. */
    juce::String channelInspectorText() const;

    /** Called with the new playhead time after a click in a lane's waveform area. */
    std::function<void(double)> onSeek;

    const std::shared_ptr<const AudioAnalysis>& getAnalysis() const noexcept { return analysis; }
    const std::vector<std::int32_t>& getLaneObjects() const noexcept { return laneObjects; }
    const juce::String& getMessage() const noexcept { return message; }
    double getViewStart() const noexcept { return viewStart; }
    double getViewLength() const noexcept { return viewLength; }
    double getPlayheadTime() const noexcept { return playheadTime; }
    int getExpandedLane() const noexcept { return expandedLane; }

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

  private:
    friend struct WaveformViewInspection;

    /** The programme's length, 1 s without a usable analysis. */
    double totalLength() const;
    /** The analysis when it ran to the end, else null. */
    const AudioAnalysis* shownAnalysis() const;
    void updateScrollBar();
    /** The wheel on the page's coordinates: Ctrl zooms about the pointer time, otherwise it scrolls time. */
    void zoomAbout(float x, const juce::MouseWheelDetails& wheel);
    void scrollBy(const juce::MouseWheelDetails& wheel);
    juce::Rectangle<int> rulerArea() const;
    /** The pixels of the lanes' time axis: the ruler, the playhead and the zoom map time over the same width as the
        waveforms, so that they stay aligned while the lanes' vertical scroll bar takes its share of the viewport. */
    int timeAxisWidth() const;
    void paintRuler(juce::Graphics& g) const;

    std::shared_ptr<const AudioAnalysis> analysis;
    /** Per track row: the index of its object in the programme's object list, or -1. */
    std::vector<std::int32_t> laneObjects;
    double viewStart = 0.0;
    double viewLength = 1.0;
    double playheadTime = -1.0;
    int expandedLane = -1;
    juce::String message;

    juce::TextButton zoomInButton{"+"};
    juce::TextButton zoomOutButton{"-"};
    juce::TextButton fitButton{"Fit"};
    juce::Label hintLabel;
    juce::ScrollBar scrollBar{false};
    juce::Viewport viewport;
    std::unique_ptr<Lanes> lanes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveformView)
};
} // namespace quillon

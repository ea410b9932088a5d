#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/spatial_analysis.h"

namespace quillon
{
/** The Spatial page: where every object and bed speaker of the programme is at the editor's time cursor, in a
    top view and a side view of the ADM cube, with the density map of the active objects, collision lines between
    objects closer than the "Collision <" distance, fading trails, size halos and a hover box with the exact
    position. The focus box, or a click in either view, focuses one object. Message thread only; it keeps its own
    copy of the programme and nothing between paints. */
class SpatialView : public juce::Component
{
  public:
    /** One object at the view time: its interpolated state, or its first keyframe while it has not started. */
    struct ObjectState
    {
        int objectIndex = 0;
        ObjectKeyframe state;
        bool active = false;
    };

    /** A projection of the ADM cube onto one of the two views. */
    enum class Projection
    {
        top,
        side
    };

    SpatialView();
    ~SpatialView() override;

    /** Shows a programme from the start of its time range, with the focus on all objects. */
    void setSpatialAnalysis(SpatialAnalysis analysis);
    /** Forgets the programme; the collision distance stays. */
    void clear();
    /** The range then runs from 0 to at least that duration. */
    void setProgrammeDuration(double seconds);
    /** The editor's shared time bar replaces the page's own time row. */
    void hideTimeControls();
    /** Moves the page's time, clamped to the range; ignored without a range. Never calls onTimeChanged. */
    void setTime(double seconds);
    void updateTexts();

    /** Called with the time when the user moves the page's own time slider. */
    std::function<void(double)> onTimeChanged;

    const SpatialAnalysis& getAnalysis() const noexcept { return analysis; }
    double getProgrammeDuration() const noexcept { return programmeDuration; }
    double getCurrentTime() const noexcept { return currentTime; }
    bool showsTimeControls() const noexcept { return showTimeControls; }

    /** One record per object track that has a keyframe, in track order, at the view time. */
    std::vector<ObjectState> activeObjectsAt() const;
    /** The object whose top-view or side-view marker is nearest the point, within 14 px; -1 for none. */
    int objectAt(juce::Point<float> point) const;
    /** The bed speaker whose marker is nearest the point, within 12 px; -1 for none. */
    int speakerAt(juce::Point<float> point) const;
    /** Front at the top, the listener's right at the right. */
    juce::Point<float> topViewPoint(float x, float y) const;
    /** Front at the left, the top of the room at the top. */
    juce::Point<float> sideViewPoint(float y, float z) const;
    /** The density image of the active states for the current collision distance. */
    juce::Image densityMap(const std::vector<ObjectState>& states) const;

    /** The pairs of active states (indices into the list, first < second) whose gap, the distance less both
        largest extents, is below the threshold: the collision lines of the top view. */
    static std::vector<std::pair<std::size_t, std::size_t>> collisionPairs(const std::vector<ObjectState>& states,
                                                                           float threshold);

    /** The text, or its first n - 1 characters and "..." when it has more than n. */
    static juce::String elideText(const juce::String& text, int maxCharacters);
    /** Where a bed speaker's label of that width goes: above it on the front wall, below on the back wall, beside
        it on a side wall, below anywhere else; 14 px high. */
    static juce::Rectangle<float> speakerLabelBounds(juce::Point<float> point, float x, float y, float width);
    /** True when the rectangle overlaps one already placed with a positive area. */
    static bool intersectsPlacedLabel(const std::vector<juce::Rectangle<float>>& placed, juce::Rectangle<float> bounds);

    /** What the hover box shows and where it points. */
    struct HoverBox
    {
        juce::String title;
        juce::String detail;
        juce::Colour colour;
        juce::Point<float> anchor;
    };
    /** The box of the hovered object: its name (and when it starts, while it has not), its position and size. */
    std::optional<HoverBox> objectHoverBox(const std::vector<ObjectState>& states) const;
    /** The box of the hovered bed speaker: its name line and position. */
    std::optional<HoverBox> speakerHoverBox() const;

    /** One item of the legend, as laid out in the legend area. */
    struct LegendItem
    {
        enum class Kind
        {
            bed,
            object,
            sizeHalo,
            lfe,
            hint
        };
        Kind kind;
        juce::String text;
        juce::Rectangle<float> bounds;
    };
    /** The legend's items for the programme shown, flowing from the left of the legend area and wrapping. */
    std::vector<LegendItem> legendLayout() const;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    /** The whole picture, recomputed from the page's state. */
    void paintPage(juce::Graphics&) const;
    friend struct SpatialViewInspection;

    void updateTimeRange();
    void paintTopView(juce::Graphics&, juce::Rectangle<float> area, const std::vector<ObjectState>& states) const;
    /** The top view's background, grid, density map, frame, captions, rings, ticks and listener: all within the
        view's area and its glow. */
    void paintTopViewUnderlay(juce::Graphics&, juce::Rectangle<float> area,
                              const std::vector<ObjectState>& states) const;
    void paintSideView(juce::Graphics&, juce::Rectangle<float> area, const std::vector<ObjectState>& states) const;
    void paintHoverBoxes(juce::Graphics&, const std::vector<ObjectState>& states) const;
    void paintLegend(juce::Graphics&) const;
    void drawTrails(juce::Graphics&, const ObjectTrack& track, double now, double window, juce::Colour colour,
                    Projection projection) const;
    bool isFocused(int objectIndex) const noexcept { return focusIndex < 0 || focusIndex == objectIndex; }

    SpatialAnalysis analysis;
    double timeMin = 0.0, timeMax = 0.0;
    double currentTime = 0.0;
    float collisionThreshold = 0.1f;
    int focusIndex = -1;
    int hoverObject = -1;
    int hoverSpeaker = -1;
    bool hasMotion = false;
    bool hasTimeRange = false;
    bool showTimeControls = true;
    double programmeDuration = 0.0;
    juce::Slider timeSlider, collisionSlider;
    juce::Label timeLabel, collisionLabel;
    juce::ComboBox focusBox;
    juce::Rectangle<float> topViewArea, sideViewArea, legendArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpatialView)
};
} // namespace quillon

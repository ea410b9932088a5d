#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/spatial_analysis.h"

namespace quillon
{
struct AudioAnalysis;
}

namespace quillon
{
/** The 3D page: the listening room in perspective with the bed speakers, the low-frequency unit, the listener and
    every object at the view time, their sizes, trails and proximity lines, and the level of each bed speaker and
    of the low-frequency channels moving with the programme. The mouse turns the room about its centre (drag),
    zooms (wheel) and resets the camera (double click); hovering a marker shows its details. Message thread only;
    everything is recomputed on each paint. */
class View3D : public juce::Component
{
  public:
    /** The level series of the bed channels of one speaker name, merged by the maximum per step. */
    struct SpeakerLevels
    {
        std::string name;
        /** dBFS per step; -1000 where there is no value. */
        std::vector<float> levels;
    };

    /** One entry of the depth-sorted list of a paint. */
    struct SceneItem
    {
        enum Kind
        {
            object = 0,
            speaker = 1,
            listener = 2
        };
        int kind = object;
        /** Into the objects or the speakers; -1 for the listener. */
        int index = -1;
        /** An object's displayed state, a speaker's position, the origin for the listener. */
        ObjectKeyframe state;
        /** Speakers and the listener always; an object once it has started. */
        bool active = true;
        /** The camera depth of the point, growing away from the viewer. */
        float depth = 0.0f;
    };

    /** A caption placed on the scene: a speaker's label or an object's name chip. */
    struct SceneCaption
    {
        int kind = SceneItem::speaker;
        int index = -1;
        juce::String text;
        juce::Rectangle<float> box;
    };

    /** What the hover box shows and where it points. */
    struct HoverInfo
    {
        juce::String title;
        juce::String detail;
        juce::Colour colour;
        juce::Point<float> anchor;
    };

    /** One of the unit's level rings: its radius in room units and its alpha. */
    struct LfeRing
    {
        float radius = 0.0f;
        float alpha = 0.0f;
    };

    /** One row of the legend and its box. */
    struct LegendRow
    {
        enum Kind
        {
            heading,
            bed,
            objects,
            sizeHalo,
            lowFrequency,
            hint
        };
        Kind kind;
        juce::Rectangle<float> box;
    };

    View3D();
    ~View3D() override;

    /** Shows a programme from the start of its time range; the camera stays. */
    void setSpatialAnalysis(SpatialAnalysis analysis);
    /** The level series of the bed speakers (by their labels) and of the low-frequency channels. */
    void setChannelLevels(const AudioAnalysis& audio);
    /** The range then runs from 0 to at least that duration. */
    void setProgrammeDuration(double seconds);
    /** Moves the page's time; never calls onTimeChanged. */
    void setTime(double seconds);
    /** The editor's shared time bar replaces the page's own time row. */
    void hideTimeControls();
    /** Forgets the programme and its levels; the camera stays. */
    void clear();
    void updateTimeRange();
    void updateTexts();

    /** Called with the time when the user moves the page's own time slider. */
    std::function<void(double)> onTimeChanged;

    /** The screen point of a room point for the current camera; never infinite or NaN for finite input. */
    juce::Point<float> project(float x, float y, float z) const;
    /** The camera depth of a room point (the same rotation as `project`), growing away from the viewer. */
    float depthOf(float x, float y, float z) const;
    /** The object whose displayed position is nearest the point, strictly within 14 px; -1 for none. */
    int objectAt(juce::Point<float> point) const;
    /** The speaker nearest the point, strictly within 12 px; -1 for none. */
    int speakerAt(juce::Point<float> point) const;
    /** True when the programme has low-frequency channels and the point is strictly within 18 px of the unit. */
    bool lfeUnitAt(juce::Point<float> point) const;
    /** The display level (0 to 1, 40 dB below the loudest step to the loudest) of the low-frequency channels at
        that time, with the level in dBFS (-1000 without one). */
    float lfeLevelAt(double time, float& db) const;
    /** The same for a bed speaker, through the series bearing its label. */
    float speakerLevelAt(int speakerIndex, double time, float& db) const;

    /** The list of a paint: objects with keyframes, speakers, the listener, farthest first. */
    std::vector<SceneItem> sceneItems() const;
    /** The speaker captions (in list order) then the object chips (nearest first) that find room. */
    std::vector<SceneCaption> sceneCaptions(const std::vector<SceneItem>& items) const;
    /** The hover box of the hovered object, speaker or unit, if any. */
    std::optional<HoverInfo> hoverInfo() const;
    /** The outline of an object's size: the convex hull of its projected ellipsoid. */
    juce::Path extentHullPath(const ObjectKeyframe& state) const;
    /** The unit's six faces (toward the listener first, then back, left, right, top, bottom), farthest first. */
    std::array<int, 6> lfeFaceOrder() const;

    /** Marker radius at a depth and zoom: 8.5 px at depth -1.7 to 4.5 px at 1.7, times the zoom within 0.7..1.6. */
    static float markerRadius(float depth, float zoom);
    /** The name of an object's chip: its first 23 characters and "..." when it is longer than 24. */
    static juce::String chipText(const juce::String& name);
    /** The three level rings of the unit; none at a level of 0. */
    static std::vector<LfeRing> lfeRings(float level);
    /** The alpha of the cone's fill at a level. */
    static float lfeConeFillAlpha(float level) { return 0.55f * level + 0.1f; }
    /** The legend's rows in an area: 86 px high, 18 more with the low-frequency row and 18 with the size row. */
    static std::vector<LegendRow> legendRows(juce::Rectangle<float> area, int lowFrequencyChannels, bool anyExtent);

    void drawTrails(juce::Graphics& g, const ObjectTrack& track, double now, double window, juce::Colour colour) const;
    void drawLfeUnit(juce::Graphics& g) const;
    void drawLegend(juce::Graphics& g, juce::Rectangle<float> area, int lowFrequencyChannels, bool anyExtent) const;

    const SpatialAnalysis& getAnalysis() const noexcept { return analysis; }
    double getProgrammeDuration() const noexcept { return programmeDuration; }
    double getCurrentTime() const noexcept { return currentTime; }
    bool showsTimeControls() const noexcept { return showTimeControls; }
    bool hasChannelLevels() const noexcept { return !lfeLevels.empty() || !speakerLevels.empty(); }
    float getYaw() const noexcept { return yaw; }
    float getPitch() const noexcept { return pitch; }
    float getZoom() const noexcept { return zoom; }
    juce::Rectangle<float> getSceneArea() const noexcept { return sceneArea; }

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    /** The whole picture, recomputed from the page's state. */
    void paintPage(juce::Graphics&) const;
    friend struct View3DInspection;

    /** The object's state at the view time, or its first keyframe (not active) before it starts; false for an
        object without keyframes. */
    bool displayedState(const ObjectTrack& track, ObjectKeyframe& state, bool& active) const;
    void paintRoom(juce::Graphics&) const;
    void paintItems(juce::Graphics&, const std::vector<SceneItem>& items) const;

    SpatialAnalysis analysis;
    double timeMin = 0.0, timeMax = 0.0;
    double currentTime = 0.0;
    float yaw = 0.0f;
    float pitch = 24.0f;
    float zoom = 1.0f;
    float dragStartYaw = 0.0f, dragStartPitch = 24.0f;
    int hoverObject = -1;
    int hoverSpeaker = -1;
    bool hasMotion = false;
    bool hasTimeRange = false;
    double programmeDuration = 0.0;
    bool hoverLfe = false;
    std::vector<float> lfeLevels;
    double levelHop = 0.1;
    float lfeMax = -1000.0f;
    std::vector<SpeakerLevels> speakerLevels;
    float speakerLevelMax = -1000.0f;
    bool showTimeControls = true;
    juce::Slider yawSlider, pitchSlider, timeSlider;
    juce::Label yawLabel, pitchLabel, timeLabel;
    juce::Rectangle<float> sceneArea;
    float baseScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(View3D)
};
} // namespace quillon

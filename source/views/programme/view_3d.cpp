/*
 * Holds the page's state and turns it into a camera, a time range and hit tests. The setters store
 * the analysis, the channel levels and the programme duration; a change to the analysis or
 * duration then passes through updateTimeRange, which derives the range, clamps the current time
 * and ends in resized. The yaw, pitch and time sliders write their values back into the members
 * through callbacks, so dragging the scene moves the sliders rather than the camera itself. Both
 * hit testing and painting go through project, which depends on the sceneArea and baseScale that
 * resized computes.
 */
#include "views/programme/view_3d.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "model/view_rotation.h"

namespace quillon
{
namespace
{
constexpr float objectReach = 14.0f;
constexpr float speakerReach = 12.0f;
constexpr float lfeReach = 18.0f;
// Must stay below the -150 dB silence threshold in displayLevel, so that a series without values
// gives level 0.
constexpr float noLevel = -1000.0f;
/** The room is drawn flattened to a depth of 0.8 and a height of 0.52 of its width. */
constexpr float roomDepth = 0.8f, roomHeight = 0.52f;
/** A point far behind the camera would make the perspective divisor reach zero or turn negative. */
constexpr float smallestDivisor = 0.1f;
// Equal to the initial value of the pitch member, so a double click returns to the view the page
// opened with.
constexpr float defaultPitch = 24.0f;

juce::String staticPositionsText()
{
    return localisedText("Time: static positions (no position automation in this file)",
                         "Temps : positions fixes (aucune automation de position dans ce fichier)");
}

bool finitePoint(juce::Point<float> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

/** The index of the marker nearest the point, strictly within the reach (the first on equal distances); -1 for
    none. `place(i, q)` puts marker i at q, or says it has none. */
template <typename Place>
int nearestWithin(juce::Point<float> point, float reach, std::size_t count, const Place& place)
{
    int best = -1;
    // Starting at the reach with a strict comparison does two jobs: a marker exactly at the reach
    // is refused, and of two equally near markers the first stays.
    float bestDistance = reach;
    for (std::size_t i = 0; i < count; ++i)
    {
        juce::Point<float> q;
        // The point is read only after place succeeds, since a marker without a position leaves it
        // unset.
        if (!place(i, q) || !finitePoint(q))
            continue;
        const float distance = point.getDistanceFrom(q);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

/** Merges a track's series into an entry by the maximum per step, extending the entry with "no value". */
void mergeByMaximum(std::vector<float>& entry, const std::vector<float>& track, float& largest)
{
    // Merging {-25, -10, -40} into {-20, -30} first extends the entry to {-20, -30, -1000} and
    // ends with {-20, -10, -40}.
    if (entry.size() < track.size())
        entry.resize(track.size(), noLevel);
    for (std::size_t i = 0; i < track.size(); ++i)
    {
        // A NaN step leaves the entry as it was, which is noLevel if no other track has filled
        // that step.
        if (std::isnan(track[i]))
            continue;
        entry[i] = std::max(entry[i], track[i]);
        largest = std::max(largest, track[i]);
    }
}

/** The display level of a series at a time: 1 at the loudest step, 0 at 40 dB or more below it. */
float displayLevel(const std::vector<float>& series, float largest, double hop, double time, float& db)
{
    // Set before the early returns, so the caller reads noLevel whenever no step applies.
    db = noLevel;
    // The negated comparisons also reject a NaN time or hop.
    if (largest < -150.0f || !(time >= 0.0) || !(hop > 0.0))
        return 0.0f;
    const double step = std::floor(time / hop);
    // Compared as a double before the cast, because converting a huge or infinite step to an index
    // would be undefined.
    if (!(step < double(series.size())))
        return 0.0f;
    db = series[std::size_t(step)];
    // With the loudest step at -10 dB, a step of -30 dB gives (-30 + 50) / 40 = 0.5.
    return std::clamp((db - (largest - 40.0f)) / 40.0f, 0.0f, 1.0f);
}
} // namespace

View3D::View3D()
{
    for (juce::Label* label : {&yawLabel, &pitchLabel, &timeLabel})
        label->setColour(juce::Label::textColourId, ThemeColours::textDim);
    for (juce::Slider* slider : {&yawSlider, &pitchSlider, &timeSlider})
    {
        slider->setSliderStyle(juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, slider->getTextBoxWidth(),
                                slider->getTextBoxHeight());
    }

    // The interval of 1 makes yaw and pitch settle on whole degrees, also when a drag sets them.
    yawSlider.setRange(-180.0, 180.0, 1.0);
    yawSlider.setValue(yaw, juce::dontSendNotification);
    yawSlider.onValueChange = [this]
    {
        yaw = float(yawSlider.getValue());
        repaint();
    };
    // The drag handler clamps to these same limits; change both together.
    pitchSlider.setRange(-10.0, 85.0, 1.0);
    pitchSlider.setValue(pitch, juce::dontSendNotification);
    pitchSlider.onValueChange = [this]
    {
        pitch = float(pitchSlider.getValue());
        repaint();
    };
    timeSlider.setTextValueSuffix(" s");
    // A placeholder range until updateTimeRange sets the real one.
    timeSlider.setRange(0.0, 1.0, 0.001);
    timeSlider.onValueChange = [this]
    {
        currentTime = timeSlider.getValue();
        repaint();
        // Calling an empty std::function would throw, and the owner need not set one.
        if (onTimeChanged)
            onTimeChanged(currentTime);
    };

    for (juce::Component* control : std::initializer_list<juce::Component*>{&yawLabel, &yawSlider, &pitchLabel,
                                                                            &pitchSlider, &timeLabel, &timeSlider})
        addAndMakeVisible(control);
    updateTexts();
}

View3D::~View3D() = default;

void View3D::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    // The hover indices point into the lists just replaced, so they must not outlive them.
    hoverObject = hoverSpeaker = -1;
    // A negative time makes updateTimeRange start at the beginning of the new range instead of
    // keeping the old position.
    currentTime = -1.0;
    updateTimeRange();
    repaint();
}

// Tracks that share a speaker name are merged into one series, and all LFE tracks into another.
// Rows of other kinds are skipped.
void View3D::setChannelLevels(const AudioAnalysis& audio)
{
    speakerLevels.clear();
    speakerLevelMax = noLevel;
    std::vector<float> lowFrequency;
    float lowFrequencyMax = noLevel;
    for (const TrackRow& row : audio.tracks)
    {
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        if (row.index < 0 || std::size_t(row.index) >= audio.levelSeries.size())
            continue;
        const std::vector<float>& track = audio.levelSeries[std::size_t(row.index)];
        if (row.kind == TrackKind::speaker)
        {
            auto entry = std::find_if(speakerLevels.begin(), speakerLevels.end(),
                                      [&](const SpeakerLevels& s) { return s.name == row.name; });
            // The iterator returned by insert is used because growing the vector may invalidate
            // earlier ones.
            if (entry == speakerLevels.end())
                entry = speakerLevels.insert(speakerLevels.end(), SpeakerLevels{row.name, {}});
            // One maximum serves all speakers, so a quiet speaker is shown as quiet beside the
            // loudest one.
            mergeByMaximum(entry->levels, track, speakerLevelMax);
        }
        else if (row.kind == TrackKind::lfe)
            mergeByMaximum(lowFrequency, track, lowFrequencyMax);
    }
    lfeLevels = std::move(lowFrequency);
    levelHop = audio.seriesHopSeconds > 0.0 && std::isfinite(audio.seriesHopSeconds) ? audio.seriesHopSeconds : 0.1;
    // max_element returns the end iterator for an empty series, which must not be dereferenced.
    lfeMax = lfeLevels.empty() ? noLevel : *std::max_element(lfeLevels.begin(), lfeLevels.end());
    repaint();
}

void View3D::setProgrammeDuration(double seconds)
{
    // A duration that is not finite counts as 0, which leaves the range to the analysis alone.
    programmeDuration = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    updateTimeRange();
    repaint();
}

void View3D::setTime(double seconds)
{
    if (std::isnan(seconds))
        return;
    if (hasTimeRange)
    {
        // Times outside the range are held at its ends.
        currentTime = seconds < timeMin ? timeMin : std::min(seconds, timeMax);
        timeSlider.setValue(currentTime, juce::dontSendNotification);
        repaint();
    }
    else if (!lfeLevels.empty() && std::abs(seconds - currentTime) > 1e-6)
    {
        // Without a range there is no slider to move, but the low-frequency level still follows
        // the time. Changes of at most a microsecond cause no repaint.
        currentTime = std::max(seconds, 0.0);
        repaint();
    }
}

void View3D::hideTimeControls()
{
    showTimeControls = false;
    updateTimeRange();
}

// The programme duration is forgotten too, so the next analysis has only its own time range until
// a duration is set again.
void View3D::clear()
{
    analysis = SpatialAnalysis{};
    lfeLevels.clear();
    speakerLevels.clear();
    lfeMax = speakerLevelMax = noLevel;
    hoverLfe = false;
    hoverObject = hoverSpeaker = -1;
    hasMotion = hasTimeRange = false;
    programmeDuration = timeMin = timeMax = currentTime = 0.0;
    timeLabel.setText(localisedText("Time", "Temps"), juce::dontSendNotification);
    resized();
    repaint();
}

void View3D::updateTimeRange()
{
    analysis.timeRange(timeMin, timeMax);
    // Taken before the duration widens the range, so hasMotion speaks of the analysis alone. With
    // an analysis range of 0 to 0 and a 60 s programme, hasMotion is false while hasTimeRange is
    // true.
    hasMotion = timeMax > timeMin;
    if (programmeDuration > 0.0)
    {
        timeMin = 0.0;
        timeMax = std::max(timeMax, programmeDuration);
    }
    hasTimeRange = timeMax > timeMin;

    if (currentTime < 0.0 || currentTime < timeMin)
        currentTime = timeMin;
    else
        currentTime = hasTimeRange ? std::min(currentTime, timeMax) : std::min(currentTime, timeMin);

    // The slider needs a range that is not empty, so at least one step of 0.001 is kept even when
    // both ends coincide.
    timeSlider.setRange(timeMin, std::max(timeMin + 0.001, timeMax), 0.001);
    timeSlider.setValue(currentTime, juce::dontSendNotification);
    // Visibility comes before the layout, because resized reads it to divide the time row.
    timeSlider.setVisible(hasTimeRange && showTimeControls);
    timeLabel.setVisible(showTimeControls);

    updateTexts();
    resized();
}

void View3D::updateTexts()
{
    yawLabel.setText(localisedText("Yaw", "Azimut"), juce::dontSendNotification);
    pitchLabel.setText(localisedText("Pitch", "Élévation"), juce::dontSendNotification);
    const bool staticPositions = !hasTimeRange && !analysis.objects.empty();
    timeLabel.setText(staticPositions ? staticPositionsText() : localisedText("Time", "Temps"),
                      juce::dontSendNotification);
    // The slider still moves the levels here, so the tooltip explains why the objects stand still.
    timeSlider.setTooltip(hasTimeRange && !hasMotion ? staticPositionsText() : juce::String());
    resized(); // the captions' column follows their texts
    repaint();
}

float View3D::depthOf(float x, float y, float z) const
{
    // The room's proportions are applied before the rotation, exactly as in project; a difference
    // would make the drawing order disagree with the picture.
    return rotateForView(x, roomDepth * y, roomHeight * z, yaw, pitch).z;
}

juce::Point<float> View3D::project(float x, float y, float z) const
{
    const ViewPoint v = rotateForView(x, roomDepth * y, roomHeight * z, yaw, pitch);
    // Perspective divisor: depth 0 gives 1, depth 1 gives 1.26 and so a smaller figure, depth -1
    // gives 0.74 and a larger one. The floor takes over below a depth of about -3.46.
    const float s = baseScale * zoom / std::max(0.26f * v.z + 1.0f, smallestDivisor);
    return {sceneArea.getX() + 0.5f * sceneArea.getWidth() + s * v.x,
            sceneArea.getY() + 0.5f * sceneArea.getHeight() + s * v.y};
}

bool View3D::displayedState(const ObjectTrack& track, ObjectKeyframe& state, bool& active) const
{
    // Neither state nor active is written in this case, so callers must test the result first.
    if (track.keyframes.empty())
        return false;
    active = track.stateAt(currentTime, state);
    if (!active)
        state = track.keyframes.front();
    return true;
}

int View3D::objectAt(juce::Point<float> point) const
{
    return nearestWithin(point, objectReach, analysis.objects.size(),
                         [this](std::size_t i, juce::Point<float>& q)
                         {
                             ObjectKeyframe state;
                             bool active = false;
                             // An object that has not started can be hit at its first keyframe,
                             // where it is drawn.
                             if (!displayedState(analysis.objects[i], state, active))
                                 return false;
                             q = project(state.x, state.y, state.z);
                             return true;
                         });
}

int View3D::speakerAt(juce::Point<float> point) const
{
    return nearestWithin(point, speakerReach, analysis.speakers.size(),
                         [this](std::size_t i, juce::Point<float>& q)
                         {
                             const SpeakerPosition& sp = analysis.speakers[i];
                             q = project(sp.x, sp.y, sp.z);
                             return true;
                         });
}

bool View3D::lfeUnitAt(juce::Point<float> point) const
{
    // The point is the centre of the unit as the painting code draws it; both must move together.
    return analysis.lfeCount >= 1 && point.getDistanceFrom(project(-0.62f, 0.8f, -0.91f)) < lfeReach;
}

float View3D::lfeLevelAt(double time, float& db) const
{
    return displayLevel(lfeLevels, lfeMax, levelHop, time, db);
}

float View3D::speakerLevelAt(int speakerIndex, double time, float& db) const
{
    db = noLevel;
    if (speakerIndex < 0 || std::size_t(speakerIndex) >= analysis.speakers.size())
        return 0.0f;
    const std::string& label = analysis.speakers[std::size_t(speakerIndex)].label;
    const auto entry = std::find_if(speakerLevels.begin(), speakerLevels.end(),
                                    [&](const SpeakerLevels& s) { return s.name == label; });
    if (entry == speakerLevels.end())
        return 0.0f;
    // Scaled by the maximum over all speakers, not by this speaker's own.
    return displayLevel(entry->levels, speakerLevelMax, levelHop, time, db);
}

// Only one marker is hovered at a time: an object wins over a speaker, and a speaker over the
// low-frequency unit. A repaint follows only when the result changes.
void View3D::mouseMove(const juce::MouseEvent& event)
{
    const juce::Point<float> p = event.position;
    const int object = objectAt(p);
    const int speaker = object < 0 ? speakerAt(p) : -1;
    const bool lfe = object < 0 && speaker < 0 && lfeUnitAt(p);
    if (object == hoverObject && speaker == hoverSpeaker && lfe == hoverLfe)
        return;
    hoverObject = object;
    hoverSpeaker = speaker;
    hoverLfe = lfe;
    repaint();
}

void View3D::mouseExit(const juce::MouseEvent&)
{
    if (hoverObject < 0 && hoverSpeaker < 0 && !hoverLfe)
        return;
    hoverObject = hoverSpeaker = -1;
    hoverLfe = false;
    repaint();
}

void View3D::mouseDown(const juce::MouseEvent&)
{
    // Each drag event is computed from these starting angles and the whole distance, so the
    // sliders' rounding never accumulates.
    dragStartYaw = yaw;
    dragStartPitch = pitch;
}

void View3D::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<float> down = event.mouseDownPosition;
    // Only a drag that began inside the scene turns it; the pointer may leave the area afterwards.
    if (!(down.x >= sceneArea.getX() && down.y >= sceneArea.getY() && down.x < sceneArea.getRight() &&
          down.y < sceneArea.getBottom()))
        return;
    // At 0.4 degrees per pixel, 500 px to the right from yaw 0 is 200 degrees, which the remainder
    // turns into -160.
    const float dx = float(std::lround(event.position.x - down.x));
    const float dy = float(std::lround(event.position.y - down.y));
    // The remainder, not one turn added or taken, so that a drag of any length stays within a turn.
    const float newYaw = float(std::remainder(double(dragStartYaw) + 0.4 * double(dx), 360.0));
    const float newPitch = std::clamp(dragStartPitch + 0.3f * dy, -10.0f, 85.0f);
    // The camera changes in the sliders' callbacks, which also repaint.
    yawSlider.setValue(newYaw, juce::sendNotificationAsync);
    pitchSlider.setValue(newPitch, juce::sendNotificationAsync);
}

void View3D::mouseDoubleClick(const juce::MouseEvent&)
{
    zoom = 1.0f;
    yawSlider.setValue(0.0, juce::sendNotificationAsync);
    pitchSlider.setValue(defaultPitch, juce::sendNotificationAsync);
    // The zoom has no slider, and unchanged angles trigger no callback, so the repaint is asked
    // for here.
    repaint();
}

void View3D::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!std::isfinite(wheel.deltaY))
        return;
    // Steps multiply: a deltaY of 0.5 enlarges by 1.3. The clamp also catches a factor made
    // negative by a very large backward step.
    zoom = std::clamp(zoom * (1.0f + 0.6f * wheel.deltaY), 0.5f, 3.0f);
    repaint();
}

void View3D::resized()
{
    const int b = std::max(getWidth() - 16, 0);
    int remaining = std::max(getHeight() - 16, 0);
    int y = 8;
    // Cuts a strip from the top of what remains. Once the height is used up the strips become
    // empty, never negative.
    const auto take = [&](int height)
    {
        const int taken = std::min(remaining, height);
        const int top = y;
        y += taken;
        remaining -= taken;
        return juce::Rectangle<int>(8, top, b, taken);
    };
    // 44 px, or what the longest of the row captions needs in the language shown ("Élévation").
    int captionWidth = 44;
    for (const juce::Label* label : {&yawLabel, &pitchLabel})
        captionWidth = std::max(captionWidth, static_cast<int>(std::ceil(label->getFont().getStringWidthFloat(
                                                  label->getText()))) +
                                                  label->getBorderSize().getLeftAndRight());
    const auto layRow = [&](juce::Label& label, juce::Slider& slider)
    {
        juce::Rectangle<int> row = take(24);
        label.setBounds(row.removeFromLeft(std::min(b, captionWidth)));
        slider.setBounds(row);
    };

    layRow(yawLabel, yawSlider);
    take(3);
    layRow(pitchLabel, pitchSlider);
    if (showTimeControls)
    {
        take(3);
        juce::Rectangle<int> row = take(24);
        // A hidden slider leaves the whole row to the caption, which then may hold the long text
        // about static positions.
        if (timeSlider.isVisible())
        {
            timeLabel.setBounds(row.removeFromLeft(std::min(b, captionWidth)));
            timeSlider.setBounds(row);
        }
        else
        {
            timeLabel.setBounds(row);
            timeSlider.setBounds(row);
        }
    }
    take(6);
    sceneArea = juce::Rectangle<int>(8, y, b, remaining).toFloat();
    // The tighter side decides: a scene of 800 by 600 gives min(285, 248) = 248 px per view unit
    // at depth 0.
    baseScale = std::min(0.5f * 0.95f * sceneArea.getHeight(), 0.5f * 0.62f * sceneArea.getWidth());
}
} // namespace quillon

#pragma once

// Texts and small figures shared by the pages that show where the objects and bed speakers are (the spatial
// page and the 3-D page): hover readouts, the hover box, the listener, bed-speaker squares, size halos and name
// chips. They keep no state and read the theme, the language and the application font when called.

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/object_track.h"
#include "model/speaker_position.h"

namespace quillon
{
/** An English speaker long name and its French name (UTF-8). */
struct SpeakerNameTranslation
{
    const char* english;
    const char* french;
};

/** The French names of the speaker long names, searched in order; a name matches only exactly. */
extern const std::array<SpeakerNameTranslation, 28> frenchSpeakerNames;

/** "x 1.00  y 0.00  z 0.00   az -90.0°  el 0.0°": the position with two decimals and its direction (azimuth
    atan2(-x, y), positive to the left; elevation atan2(z, horizontal distance)) with one, always with a decimal
    point, in both languages. */
juce::String positionReadout(float x, float y, float z);

/** The object's size in the UI language ("size 0.25", "size: width 0.30, height 0.20, depth 0.10", or degrees
    for a polar block); empty when its largest extent is below 0.005. */
juce::String objectSizeText(const ObjectKeyframe& keyframe);

/** The value with that many decimals, or with 0 in the general notation (six significant digits, no trailing
    zeros); a decimal comma in French. Never depends on the process locale. */
juce::String localisedNumberText(float value, int decimals);

/** "Ltf - Left Top Front (bed)": the label, the long name (its French name in French when it has one), and
    " (bed)"; "Ltf (bed)" without a long name. */
juce::String speakerHoverLabel(const SpeakerPosition& speaker);

/** True when some keyframe of some track has a largest extent of 0.005 or more. */
bool anyObjectHasExtent(const std::vector<ObjectTrack>& tracks);

/** Where the hover box and the end of its leader line go for an anchor; a pure function of the sizes. */
struct InfoBoxPlacement
{
    juce::Rectangle<float> box;
    juce::Point<float> leaderEnd;
};

/** The box is the wider text plus 18 px wide and 38 px high (22 without a detail), up and to the right of the
    anchor (14 px right, 8 px above); it goes to the left when it would come within 4 px of the right limit, and
    below the anchor (12 px) when its top would be above 2 px. The leader ends at the middle of the side nearer
    the anchor. */
InfoBoxPlacement placeInfoBox(juce::Point<float> anchor, float rightLimit, float titleWidth, float detailWidth,
                              bool hasDetail);

/** The hover box: a leader line from the anchor, a rounded body in the background colour, a glowing outline in
    the given colour, the title in bold and the detail (when not empty) in a colour halfway to the text colour. */
void drawInfoBox(juce::Graphics& g, const juce::String& title, juce::Point<float> anchor, float rightLimit,
                 juce::Colour colour, const juce::String& detail);

/** A bed speaker: an orange square of that side with a faint wider square behind it. */
void drawBedSpeakerMarker(juce::Graphics& g, juce::Point<float> centre, float size);

/** An object's size: the path filled at 0.13 x alpha and outlined with a glow at 0.55 x alpha. */
void drawSizeHalo(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float alpha);

/** The listener: a faint ring of three radii, a nose pointing up the screen and a marker of that radius. */
void drawListenerMarker(juce::Graphics& g, juce::Point<float> centre, float radius);

/** A name chip: a rounded translucent plate outlined in the colour, a dot of the colour and the text. */
void drawObjectChip(juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font, const juce::String& text,
                    juce::Colour colour);
} // namespace quillon

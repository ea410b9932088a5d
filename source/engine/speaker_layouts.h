#pragma once

#include <string>
#include <vector>

namespace quillon
{
/** One loudspeaker of a monitoring layout, at its ADM cartesian position
    (+x right, +y front, +z up, unit cube). */
struct Speaker
{
    std::string name; ///< Channel label, e.g. "Ltf".
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool isLfe = false;
};

/** A named set of speakers in channel order. An empty layout has an empty name and no speakers. */
struct SpeakerLayout
{
    std::string name;
    std::vector<Speaker> speakers;

    /** Index of the first speaker whose name equals the argument byte for byte; -1 when there is none. */
    int indexOf(const std::string& speakerName) const;

    /** Number of speakers (the layout's channel count). */
    int speakerCount() const { return static_cast<int>(speakers.size()); }

    /** The distance-panning gains of a source at (x, y, z), one per speaker into `gains`: each speaker's
        gain falls by rolloffDb per doubling of its distance to the source, blur keeps a source standing on
        a speaker finite and spreads it slightly onto the neighbours; the gains have unit power and the LFE
        gets none. Every renderer passes blur 0.12. */
    void distanceGains(float x, float y, float z, float* gains, float rolloffDb, float blur) const noexcept;
};

/** One monitoring output the user can pick: a speaker layout, or the binaural headphone output that
    renders through the virtual speakers of its layout. */
struct OutputChoice
{
    std::string label;    ///< Text shown to the user.
    SpeakerLayout layout; ///< Speakers fed (binaural: the virtual speakers).
    bool binaural = false;
    float rolloffDb = 12.0f; ///< Distance attenuation of the panner in dB per doubling of distance.

    /** Number of output channels: 2 for the binaural output, else the layout's speaker count. */
    int channelCount() const;
};

/** The five layouts the system renders to and monitors on ("Stereo", "5.1", "7.1", "7.1.4", "9.1.4"),
    a fresh copy per call. */
std::vector<SpeakerLayout> speakerLayouts();

/** A copy of the layout whose name equals the argument byte for byte (case-sensitive); an empty layout
    when none does. */
SpeakerLayout findSpeakerLayout(const std::string& name);

/** The monitoring outputs, a fresh copy per call: "Binaural (headphones)" over virtual 7.1.4 speakers at
    index 0, then one output per layout of speakerLayouts() in the same order. */
std::vector<OutputChoice> outputChoices();
} // namespace quillon

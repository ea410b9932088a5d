#pragma once

/** The trajectory of one object channel: its time-sorted keyframes (one per Objects block), the position spikes
    marked in them, and its interpolated state at any time. */

#include "model/adm_block_formats.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quillon
{
/** One Objects block of an object channel, in the program's geometry (ADM cartesian axes: +x right, +y front,
    +z up). Positions and sizes are single precision, times double. */
struct ObjectKeyframe
{
    /** Seconds from the programme start: object start + block rtime. */
    double time = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    /** The keyframe lies inside a marked position spike. */
    bool glitch = false;
    /** The block gain, linear. */
    float gain = 1.0f;
    /** Seconds over which the object moves from the previous keyframe's position to this one's. */
    double interpolationLength = 0.0;
    /** The block's width, height and depth as given (0 when absent). */
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    /** The block gave its position in polar form. */
    bool polar = false;
    /** The object's size along x, y and z, each used as a radius by the proximity measure. */
    float extentX = 0.0f;
    float extentY = 0.0f;
    float extentZ = 0.0f;
};

/** The trajectory of one object channel. An object with several Objects channels has one track per channel, all
    with the object's ID and name. */
struct ObjectTrack
{
    /** The audioObject's ID text (AO_1001). */
    std::string id;
    /** The audioObjectName; the ID text when the object has no name. */
    std::string name;
    /** Sorted by time, ascending. */
    std::vector<ObjectKeyframe> keyframes;
    /** Seconds: the time of the first keyframe of every marked spike. */
    std::vector<double> glitchTimes;
    /** The audioObject gain, linear. */
    float gain = 1.0f;
    /** The audioObject mute is present and true. */
    bool muted = false;

    /** Marks position spikes on the sorted keyframes: a jump of more than `jumpThreshold` away from a keyframe
        that comes back, within `windowSeconds` of it, to less than min(0.35 x the largest excursion, 0.2) from
        it. The keyframes of the spike get their `glitch` flag and the spike's first keyframe time goes to
        `glitchTimes`; the keyframes stay in the list. Earlier marks are cleared first. The search for the return
        looks at most `maxGlitchLookahead` keyframes ahead of each base keyframe. */
    void markGlitches(double windowSeconds, float jumpThreshold);

    /** The state of the object at time t (seconds): the last keyframe at or before t (within 1e-9 s), its
        position moved linearly from the previous keyframe's over its interpolation length; every other field is
        the keyframe's own. False, leaving `out` unchanged, when there is no keyframe or the first lies after t.
        Glitch keyframes are not skipped. Allocation-free and lock-free: the renderer calls it on the audio
        thread. */
    bool stateAt(double t, ObjectKeyframe& out) const noexcept;
};

/** How many keyframes after a base keyframe the spike search looks at, at most. Bounds the marking of a
    hostile track (thousands of keyframes within the window, each jumping away) to linear time; only tracks
    with more keyframes than this within one 0.1 s window (blocks shorter than about 1.5 ms) are affected. */
inline constexpr std::size_t maxGlitchLookahead = 64;

/** The keyframe of an Objects block, timed by the block's rtime alone (0 without one): its position (cartesian
    as given, Z 0 when absent; polar turned cartesian with distance 1 when absent), gain (linear), width,
    height, depth and extents, and its interpolation length (the jumpPosition interpolationLength when the
    jumpPosition flag is set, else the block duration; 0 when absent). */
ObjectKeyframe keyframeFromBlock(const adm::ObjectsBlock& block);

/** Turns a polar position (degrees; azimuth 0 front, +90 left; elevation up) into ADM cartesian coordinates, in
    single precision: x = -sin(az) cos(el) d, y = cos(az) cos(el) d, z = sin(el) d. */
void polarToCartesian(float azimuthDeg, float elevationDeg, float distance, float& x, float& y, float& z);
} // namespace quillon

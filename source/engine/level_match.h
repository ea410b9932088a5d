#pragma once

#include <cstdint>

namespace quillon
{
/** The gains that bring the immersive programme and its stereo version to the same loudness without raising
    either or pushing a true peak over the ceiling, dB; all 0 when a loudness has no value. */
struct LevelMatch
{
    float gainA = 0.0f;             ///< Applied to the immersive programme.
    float gainB = 0.0f;             ///< Applied to the stereo version.
    float ceilingCorrection = 0.0f; ///< 0 or negative, already included in both gains.
    float trim = 0.0f;              ///< The immersive trim applied, held to -12..+12.

    friend bool operator==(const LevelMatch&, const LevelMatch&) = default;
};

/** The loudness offset expected for a monitoring mode, dB: 5 for binaural through the spherical-head model (1),
    6 through the built-in set (2) or a SOFA set (3), 0 otherwise (0: speakers). */
float binauralLoudnessOffset(std::int32_t monitoringMode);

/** The level match of an immersive programme (integrated immersiveLufs, true peak immersivePeak) and its stereo
    version (stereoLufs, stereoPeak): both brought to the quieter of the two, the immersive one then moved by the
    trim, nothing raised, and both lowered together when a peak after the gains passes ceilingDb. Levels at or
    below -999 have no value. */
LevelMatch computeLevelMatch(float immersiveLufs, float stereoLufs, float immersivePeak, float stereoPeak,
                             float ceilingDb, float trimDb);
} // namespace quillon

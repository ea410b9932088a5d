/*
 * Works out by plain arithmetic, with no state kept between calls, how far to turn down two
 * versions of a programme so that they play equally loud.
 */
#include "engine/level_match.h"

#include <algorithm>

namespace quillon
{
namespace
{
constexpr float missing = -999.0f;
} // namespace

float binauralLoudnessOffset(std::int32_t monitoringMode)
{
    switch (monitoringMode)
    {
    case 1:
        return 5.0f;
    case 2:
    case 3:
        return 6.0f;
    default:
        return 0.0f;
    }
}

LevelMatch computeLevelMatch(float immersiveLufs, float stereoLufs, float immersivePeak, float stereoPeak,
                             float ceilingDb, float trimDb)
{
    LevelMatch match;
    if (immersiveLufs <= missing || stereoLufs <= missing)
        return match;
    // A NaN trim (never a user's) moves nothing.
    match.trim = trimDb == trimDb ? std::clamp(trimDb, -12.0f, 12.0f) : 0.0f;
    const float quieter = std::min(immersiveLufs, stereoLufs);
    match.gainB = quieter - stereoLufs;
    match.gainA = quieter - immersiveLufs + match.trim;
    // Only a positive trim leads here. At -20 and -23 LUFS with a trim of 4 the gains are 1 and 0,
    // and become 0 and -1.
    if (const float larger = std::max(match.gainA, match.gainB); larger > 0.0f)
    {
        match.gainA -= larger;
        match.gainB -= larger;
    }
    float peak = -1000.0f;
    if (immersivePeak > missing)
        peak = std::max(match.gainA + immersivePeak, -1000.0f);
    if (stereoPeak > missing)
        peak = std::max(match.gainB + stereoPeak, peak);
    if (peak > ceilingDb)
    {
        // The same step for both keeps their loudness difference: a peak of 0.5 under a ceiling of
        // -1 gives -1.5.
        match.ceilingCorrection = ceilingDb - peak;
        match.gainA += match.ceilingCorrection;
        match.gainB += match.ceilingCorrection;
    }
    return match;
}
} // namespace quillon

// The render job's measurement: the binaural gain rule, the level match and the loudness offsets of monitoring.

#include "engine/binaural_calibration.h"
#include "engine/level_match.h"

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
TEST(BinauralGain, MatchesTheSpeakersUnderTheCeilingWithinItsLimits)
{
    // Inputs first, then the results the rule must give for them.
    struct Case
    {
        const char* name;
        float speaker, binaural, peak, ceiling;
        float gain;
        bool limited;
        float calibratedIntegrated, calibratedPeak;
    };
    // The gain is speaker minus binaural, held to -24 to +6, and then lowered where the peak would
    // pass the ceiling. With -23 and -28 it is 5; a peak of -3 leaves room for only -1 + 3 = 2, so
    // the gain is 2, marked as limited, and the ears reach -28 + 2 = -26. The flag tells of the
    // ceiling only and not of the +6 or -24 limit.
    const Case cases[] = {
        {"5 dB quieter, peak well under", -23, -28, -8, -1, 5, false, -23, -3},
        {"the peak would pass the ceiling", -23, -28, -3, -1, 2, true, -26, -1},
        {"a difference of 30 held to +6", -20, -50, -30, -1, 6, false, -44, -24},
        {"a difference of -30 held to -24", -40, -10, -20, -1, -24, false, -34, -44},
        {"a peak of +45 asks -46, held to -40", -23, -23, 45, -1, -40, true, -63, 5},
        {"a silent speaker render", -1000, -28, -8, -1, -1.5f, false, -29.5f, -9.5f},
        {"a silent binaural render", -23, -1000, -1000, -1, -1.5f, false, -1000, -1000},
        {"no peak reading: no limit", -23, -28, -1000, -1, 5, false, -23, -1000},
        {"a reading of -999 counts as missing", -999, -28, -8, -1, -1.5f, false, -29.5f, -9.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BinauralCalibration calibration;
        calibration.speakerIntegrated = c.speaker;
        calibration.binauralIntegrated = c.binaural;
        calibration.binauralTruePeak = c.peak;
        applyBinauralGain(calibration, c.ceiling);
        EXPECT_FLOAT_EQ(calibration.gainDb, c.gain);
        EXPECT_EQ(calibration.limited, c.limited);
        EXPECT_FLOAT_EQ(calibration.calibratedIntegrated, c.calibratedIntegrated);
        EXPECT_FLOAT_EQ(calibration.calibratedTruePeak, c.calibratedPeak);
    }
}

TEST(LevelMatch, BringsBothToTheQuieterWithoutRaisingOrPassingTheCeiling)
{
    struct Case
    {
        const char* name;
        float a, b, pa, pb, ceiling, trim;
        // In order: gain of A, gain of B, ceiling correction, trim in effect.
        LevelMatch expected;
    };
    // The louder side comes down to the quieter. A trim of +3 on -20 and -14 lowers B to -9
    // instead of raising A. If a peak still passes the ceiling, both sides drop by the excess:
    // with -14 and -20 the gains are -6 and 0, the stereo peak of 1 is 2 over, and the result is
    // -8 and -2.
    const Case cases[] = {
        {"stereo 6 dB louder", -20, -14, -1, -1, -1, 0, {0, -6, 0, 0}},
        {"a trim of +3 lowers both", -20, -14, -1, -1, -1, 3, {0, -9, 0, 3}},
        {"the immersive peak passes the ceiling", -14, -14, 2, -3, -1, 0, {-3, -3, -3, 0}},
        {"the stereo peak passes: both lowered", -14, -20, -3, 1, -1, 0, {-8, -2, -2, 0}},
        {"no immersive loudness", -1000, -14, -1, -1, -1, 0, {0, 0, 0, 0}},
        {"no stereo loudness", -14, -999, -1, -1, -1, 0, {0, 0, 0, 0}},
        {"a trim of 20 acts as 12", -14, -14, -1000, -1000, -1, 20, {0, -12, 0, 12}},
        {"a trim of -20 acts as -12", -14, -14, -1000, -1000, -1, -20, {-12, 0, 0, -12}},
        {"no peaks: no correction", -14, -14, -1000, -1000, -1, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LevelMatch match = computeLevelMatch(c.a, c.b, c.pa, c.pb, c.ceiling, c.trim);
        EXPECT_FLOAT_EQ(match.gainA, c.expected.gainA);
        EXPECT_FLOAT_EQ(match.gainB, c.expected.gainB);
        EXPECT_FLOAT_EQ(match.ceilingCorrection, c.expected.ceilingCorrection);
        EXPECT_FLOAT_EQ(match.trim, c.expected.trim);
    }
}

TEST(LevelMatch, BinauralMonitoringExpectsItsOwnLoudnessOffset)
{
    // Modes 1 to 3 have an offset; other numbers, negative ones included, give 0.
    const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 5.0f}, {2, 6.0f}, {3, 6.0f}, {7, 0.0f}, {-1, 0.0f}};
    for (const auto& [mode, offset] : cases)
        EXPECT_EQ(binauralLoudnessOffset(mode), offset) << mode;
}
} // namespace
} // namespace quillon

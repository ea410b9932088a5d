#include "engine/binaural_calibration.h"

#include <algorithm>

namespace quillon
{
namespace
{
constexpr float noValue = -1000.0f;
constexpr float missing = -999.0f;
} // namespace

void applyBinauralGain(BinauralCalibration& calibration, float ceilingDb)
{
    const float speaker = calibration.speakerIntegrated;
    const float binaural = calibration.binauralIntegrated;
    const float peak = calibration.binauralTruePeak;
    calibration.limited = false;
    if (speaker <= missing || binaural <= missing)
        calibration.gainDb = -1.5f;
    else
    {
        float gain = std::clamp(speaker - binaural, -24.0f, 6.0f);
        if (peak > missing && peak + gain > ceilingDb)
        {
            gain = ceilingDb - peak;
            calibration.limited = true;
        }
        calibration.gainDb = std::clamp(gain, -40.0f, 6.0f);
    }
    calibration.calibratedIntegrated = binaural > missing ? binaural + calibration.gainDb : noValue;
    calibration.calibratedTruePeak = peak > missing ? peak + calibration.gainDb : noValue;
}
} // namespace quillon

#pragma once

namespace quillon
{
/** The time offset between the immersive render and the stereo version, and the two points measured early
    and late in the programme from which the speed drift is computed. All zero / false by default. */
struct OffsetDriftEstimate
{
    double offsetSeconds = 0.0;      ///< how much later the stereo version plays the same material
    float confidence = 0.0f;         ///< the best envelope correlation, at least 0
    bool found = false;              ///< that correlation is at least 0.5
    double firstOffsetSeconds = 0.0; ///< offset measured in the first third of the programme
    double lastOffsetSeconds = 0.0;  ///< offset measured in the last third
    double firstTimeSeconds = 0.0;   ///< centre of the 1 s window of the first measurement
    double lastTimeSeconds = 0.0;    ///< centre of the 1 s window of the last measurement
    float firstConfidence = 0.0f;    ///< correlation of the first measurement, at least 0
    float lastConfidence = 0.0f;     ///< correlation of the last measurement, at least 0
    bool driftValid = false;         ///< both confidences reach 0.3 and the windows lie 20 s or more apart
};
} // namespace quillon

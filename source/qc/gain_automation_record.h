#pragma once

#include <string>

namespace quillon
{
/** An object whose ADM gain is automated: how far its gain moves and whether it reaches silence. */
struct GainAutomationRecord
{
    std::string objectName;      ///< the object's name
    double rangeDb = 0.0;        ///< largest over smallest gain, in dB
    bool reachesSilence = false; ///< the smallest gain is at or below 0.001 (-60 dB)
    double lowestTime = 0.0;     ///< seconds: the first keyframe with the smallest gain
};
} // namespace quillon

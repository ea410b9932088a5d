#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** A delivery target: the limits a master and its full-mix render are checked against. A plain value. */
struct DeliveryProfile
{
    /** Display name, in the language of the moment it was built. */
    std::string name;
    /** The monitoring layout ("7.1.4" or "9.1.4"); carried with the profile, read by no check. */
    std::string monitoringLayout = "7.1.4";
    // The four loudness limits stand together, in this order: the loudness page keeps them as one block when
    // the user switches to another profile, and the delivery report copies them.
    /** Integrated-loudness limit of the full mix, LUFS; also the target the loudness page shows. */
    float maxIntegratedLufs = -18.0f;
    /** True-peak limit, dBTP. */
    float maxTruePeakDbtp = -1.0f;
    /** Loudness-range limit, LU; 0 or less checks no range. */
    float maxLoudnessRangeLu = 0.0f;
    /** Width of the warning band just below `maxIntegratedLufs`, LU. */
    float loudnessMarginLu = 0.5f;
    /** Required sample rate, Hz. */
    double sampleRate = 48000.0;
    /** Lowest accepted bit depth. */
    std::int32_t minBitDepth = 24;
    /** Most tracks accepted in the file. */
    std::int32_t maxChannels = 128;
    /** Most object tracks accepted. */
    std::int32_t maxObjectTracks = 118;
    /** Most bed channels (speaker and LFE tracks) accepted. */
    std::int32_t maxBedChannels = 10;
};

/** The built-in profiles, in the order the loudness page lists them: the immersive master monitored in 7.1.4,
    then in 9.1.4 (-18 LUFS, -1 dBTP, no range limit, 0.5 LU margin, 48 kHz, 24 bit, 128 tracks, 118 objects,
    10 bed channels), named in the language (1 French, anything else English). */
std::vector<DeliveryProfile> builtInDeliveryProfiles(int language);
} // namespace quillon

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/loudness_meter.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_comparison.h"
#include "qc/enum_index.h"

namespace quillon
{
// Numbers that several mix-analysis rules compute. Levels at or below -999 dB are no value (no energy).

/** The zone of a speaker, in the order the rules sum their energies. */
enum class SpeakerZone : std::int32_t
{
    Front = 0,
    Surround = 1, ///< side speakers included
    Height = 2,
    Lfe = 3,
};

/** The zone of a speaker: the LFE; else height when z > 0.1; else surround when y <= 0.05; else front.
    Compared in single precision, so z = 0.1 is not a height and y = 0.05 is a surround. */
SpeakerZone speakerZone(const Speaker& speaker);

/** The peak-to-loudness ratio of a measurement in dB, true peak minus integrated loudness; 0 unless both
    readings are above -999 (a value). */
float peakToLoudness(const LoudnessResults& results);

/** The power of a level in dB, 10^(level / 10); 0 when the level is at or below -999 (no value). */
double dbToPower(float levelDb);

/** The power of one block of a track's level series (dB per block, one series per track); 0 when the track
    or the block lies beyond the table or the level is at or below -999. */
double blockPower(const std::vector<std::vector<float>>& series, std::size_t track, std::size_t block);

/** The balance of two energies in dB, 10 log10((e + a) / (e + b)) with the small bias
    e = max(total, 1e-30) x 1e-9 so that a side without energy gives a large but finite figure; clamped to
    -60..60, and 0 when a + b is not above 0. */
double balanceDb(double a, double b, double total);

/** The tone tilt of a row of band energies (low, mid, high): 10 log10(max(1e-6, high) / max(1e-6, mid)). */
double toneTiltDb(const std::array<double, 3>& bands);

/** x as a part of the raw total; 0 when the total is not above 0. */
double rawShare(double x, double total);

/** x as a part of the perceptual total; 0 unless every track has a perceptual series and the total is
    above 0. */
double perceptualShare(double x, double total, bool seriesAvailable);

/** The instants sorted ascending, each dropped that lies closer than 0.05 s to the last one kept (1.00, 1.04,
    1.08 keeps 1.00 and 1.08). Not-a-number instants point nowhere and are dropped. */
std::vector<double> mergeCloseTimes(std::vector<double> times);

/** The speed drift of the stereo version in parts per million: the change of offset between the early and
    the late measurement per second of programme, x 1e6 (positive when the stereo version falls further
    behind towards the end); 0 unless the early time is before the late time. */
double driftPpm(const OffsetDriftEstimate& estimate);
} // namespace quillon

/*
 * Turns levels, energies, speaker positions, instants and offsets into the figures that mix rules
 * compare with limits. The functions keep no state and need no order of calls; blockPower reads
 * its level through dbToPower. Where a ratio or level has no usable input the result is 0, so a
 * caller that must tell "nothing there" from a true 0 has to test for energy itself.
 */
#include "qc/mix_numbers.h"

#include <algorithm>
#include <cmath>

namespace quillon
{
namespace
{
constexpr float kNoValue = -999.0f;
} // namespace

SpeakerZone speakerZone(const Speaker& speaker)
{
    if (speaker.isLfe)
        return SpeakerZone::Lfe;
    if (speaker.z > 0.1f)
        return SpeakerZone::Height;
    if (speaker.y <= 0.05f)
        return SpeakerZone::Surround;
    return SpeakerZone::Front;
}

float peakToLoudness(const LoudnessResults& results)
{
    if (results.truePeak <= kNoValue || results.integrated <= kNoValue)
        return 0.0f;
    return results.truePeak - results.integrated;
}

double dbToPower(float levelDb)
{
    // Without this test -999 would become 10^-99.9, tiny but above 0, and a silent total would
    // pass checks such as total > 0.
    if (levelDb <= kNoValue)
        return 0.0;
    return std::pow(10.0, static_cast<double>(levelDb) / 10.0);
}

double blockPower(const std::vector<std::vector<float>>& series, std::size_t track, std::size_t block)
{
    if (track >= series.size() || block >= series[track].size())
        return 0.0;
    return dbToPower(series[track][block]);
}

double balanceDb(double a, double b, double total)
{
    if (!(a + b > 0.0))
        return 0.0;
    // With a = 1, b = 0 and total = 1 the bias is 1e-9, the ratio about 90 dB and the clamped
    // result 60.
    const double bias = std::max(total, 1e-30) * 1e-9;
    return std::clamp(10.0 * std::log10((bias + a) / (bias + b)), -60.0, 60.0);
}

double toneTiltDb(const std::array<double, 3>& bands)
{
    // The floor keeps the logarithm finite for an empty band; the low band, bands[0], plays no
    // part.
    return 10.0 * std::log10(std::max(1e-6, bands[2]) / std::max(1e-6, bands[1]));
}

double rawShare(double x, double total)
{
    return total > 0.0 ? x / total : 0.0;
}

double perceptualShare(double x, double total, bool seriesAvailable)
{
    return seriesAvailable && total > 0.0 ? x / total : 0.0;
}

std::vector<double> mergeCloseTimes(std::vector<double> times)
{
    // A NaN would also break the ordering the sort relies on.
    std::erase_if(times, [](double t) { return std::isnan(t); });
    std::sort(times.begin(), times.end());
    std::vector<double> kept;
    kept.reserve(times.size());
    for (const double t : times)
        if (kept.empty() || t - kept.back() >= 0.05)
            kept.push_back(t);
    return kept;
}

double driftPpm(const OffsetDriftEstimate& estimate)
{
    if (!(estimate.firstTimeSeconds < estimate.lastTimeSeconds))
        return 0.0;
    // An offset growing from 0 to 0.036 s over 3600 s gives 10 ppm.
    return (estimate.lastOffsetSeconds - estimate.firstOffsetSeconds) /
           (estimate.lastTimeSeconds - estimate.firstTimeSeconds) * 1e6;
}
} // namespace quillon

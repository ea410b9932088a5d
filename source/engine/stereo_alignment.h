#pragma once

#include <cstdint>
#include <vector>

#include "engine/stereo_comparison.h"

namespace quillon
{
// The time alignment of the immersive render and its stereo version, measured on two signals of the same rate
// (the decimated mono sums of both). Lags and indices are signed: a negative lag means the stereo version plays
// the same material earlier.

/** The movement of a signal's level: the level of every block of blockSize samples in dB (floored at -80),
    less its local mean over the 51 blocks around it (fewer at the edges). |signal| / blockSize values (a
    block size below 1 counts as 1). */
std::vector<float> envelopeDb(const std::vector<float>& signal, std::int64_t blockSize);

/** The normalised correlation of a[i] with b[i + lag] over i in [max(start, -lag), min(end, |a|, |b| - lag));
    0 when either side has no energy there or the range is empty. */
double envelopeCorrelationAt(const std::vector<float>& a, const std::vector<float>& b, std::int64_t lag,
                             std::int64_t start, std::int64_t end);

/** The start of the loudest window of `length` samples in [begin, min(end, |signal|)), windows `step` apart
    (at least 1) from begin, the energy counted on every eighth sample; the first of equal windows wins. When
    no window fits: min(begin, max(0, |signal| - length)). */
std::int64_t loudestWindowStart(const std::vector<float>& signal, std::int64_t begin, std::int64_t end,
                                std::int64_t length, std::int64_t step);

/** The lag of b against a near centreLag (within radius samples) with the correlation of the greatest
    magnitude over [start, start + length) (a signal inverted in polarity peaks negative), refined between
    samples by a parabola through that value and its two neighbours. bestCorrelation receives that value, with
    its sign. */
double refineLag(const std::vector<float>& a, const std::vector<float>& b, std::int64_t centreLag, std::int64_t radius,
                 std::int64_t start, std::int64_t length, double& bestCorrelation);

/** How much later the stereo signal plays the render signal's material (within maxOffsetSeconds), with its
    confidence, whether, once found, the stereo signal is the material inverted in polarity (the sign of the sum
    of the fine correlations: the loudest 4 s and, when measured, the two 1 s windows), and, when found on a
    programme longer than 12 s, the offsets measured in the first and the last third from which the speed drift
    is computed. signalRate is the rate of both signals. */
OffsetDriftEstimate estimateOffsetAndDrift(const std::vector<float>& renderSignal,
                                           const std::vector<float>& stereoSignal, double signalRate,
                                           double maxOffsetSeconds);
} // namespace quillon

#include "engine/stereo_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/parallel_tasks.h"

namespace quillon
{
namespace
{
// Blocks on each side of the local mean an envelope value is taken from.
constexpr std::int64_t localMeanBefore = 25;
constexpr std::int64_t localMeanAfter = 26;
constexpr double envelopeFloorDb = -80.0;

// Coarse lags searched around the coarse offset for each drift window: 200 blocks, 2 s.
constexpr std::int64_t driftSearchBlocks = 200;
constexpr double reliableCorrelation = 0.5;
constexpr double driftConfidence = 0.3;
constexpr double driftMinSpacingSeconds = 20.0;

std::int64_t sizeOf(const std::vector<float>& v)
{
    return static_cast<std::int64_t>(v.size());
}

/** The values a lag pairs over [start, end). */
std::int64_t overlapAt(const std::vector<float>& a, const std::vector<float>& b, std::int64_t lag, std::int64_t start,
                       std::int64_t end)
{
    return std::max<std::int64_t>(0, std::min({end, sizeOf(a), sizeOf(b) - lag}) - std::max(start, -lag));
}

/** The first lag of [first, last] with the highest envelope correlation over [start, end); strictly greater
    replaces, from -2. Lags that pair fewer than minOverlap values are passed over: a correlation of a few
    values is close to 1 by chance (of one value, exactly 1). */
std::int64_t bestCoarseLag(const std::vector<float>& a, const std::vector<float>& b, std::int64_t first,
                           std::int64_t last, std::int64_t start, std::int64_t end, std::int64_t minOverlap,
                           double& best)
{
    best = -2.0;
    std::int64_t bestLag = first;
    for (auto lag = first; lag <= last; ++lag)
        if (overlapAt(a, b, lag, start, end) < minOverlap)
            continue;
        else if (const double rho = envelopeCorrelationAt(a, b, lag, start, end); rho > best)
        {
            best = rho;
            bestLag = lag;
        }
    return bestLag;
}
} // namespace

std::vector<float> envelopeDb(const std::vector<float>& signal, std::int64_t blockSize)
{
    const auto block = std::max<std::int64_t>(1, blockSize);
    const auto n = sizeOf(signal) / block;
    std::vector<double> level(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
    {
        double sum = 0.0;
        const float* x = signal.data() + i * block;
        for (std::int64_t k = 0; k < block; ++k)
            sum += static_cast<double>(x[k]) * x[k];
        level[static_cast<std::size_t>(i)] =
            std::max(envelopeFloorDb, 10.0 * std::log10(sum / static_cast<double>(block) + 1e-12));
    }
    // The local means from running sums of the levels.
    std::vector<double> running(static_cast<std::size_t>(n) + 1, 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        running[static_cast<std::size_t>(i) + 1] =
            running[static_cast<std::size_t>(i)] + level[static_cast<std::size_t>(i)];
    std::vector<float> envelope(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto from = std::max<std::int64_t>(0, i - localMeanBefore);
        const auto to = std::min(n, i + localMeanAfter);
        const double mean = (running[static_cast<std::size_t>(to)] - running[static_cast<std::size_t>(from)]) /
                            static_cast<double>(to - from);
        envelope[static_cast<std::size_t>(i)] = static_cast<float>(level[static_cast<std::size_t>(i)] - mean);
    }
    return envelope;
}

double envelopeCorrelationAt(const std::vector<float>& a, const std::vector<float>& b, std::int64_t lag,
                             std::int64_t start, std::int64_t end)
{
    const auto from = std::max(start, -lag);
    const auto to = std::min({end, sizeOf(a), sizeOf(b) - lag});
    if (from >= to)
        return 0.0;
    // Four running sums each, so that the additions do not wait on one another.
    double ab[4] = {}, aa[4] = {}, bb[4] = {};
    const float* x = a.data() + from;
    const float* y = b.data() + from + lag;
    const auto count = to - from;
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            const double p = x[i + k], q = y[i + k];
            ab[k] += p * q;
            aa[k] += p * p;
            bb[k] += q * q;
        }
    for (; i < count; ++i)
    {
        const double p = x[i], q = y[i];
        ab[0] += p * q;
        aa[0] += p * p;
        bb[0] += q * q;
    }
    const double sab = (ab[0] + ab[1]) + (ab[2] + ab[3]);
    const double saa = (aa[0] + aa[1]) + (aa[2] + aa[3]);
    const double sbb = (bb[0] + bb[1]) + (bb[2] + bb[3]);
    if (saa > 0.0 && sbb > 0.0)
        return sab / std::sqrt(saa * sbb);
    return 0.0;
}

std::int64_t loudestWindowStart(const std::vector<float>& signal, std::int64_t begin, std::int64_t end,
                                std::int64_t length, std::int64_t step)
{
    const auto size = sizeOf(signal);
    const auto limit = std::min(end, size);
    if (begin + length > limit)
        return std::min(begin, std::max<std::int64_t>(0, size - length));
    const auto stride = std::max<std::int64_t>(1, step);
    double bestEnergy = -1.0;
    std::int64_t best = begin;
    for (auto start = begin; start + length <= limit; start += stride)
    {
        double energy = 0.0;
        for (auto i = start; i < start + length; i += 8)
            energy += static_cast<double>(signal[static_cast<std::size_t>(i)]) * signal[static_cast<std::size_t>(i)];
        if (energy > bestEnergy)
        {
            bestEnergy = energy;
            best = start;
        }
    }
    return best;
}

double refineLag(const std::vector<float>& a, const std::vector<float>& b, std::int64_t centreLag, std::int64_t radius,
                 std::int64_t start, std::int64_t length, double& bestCorrelation)
{
    const auto r = std::max<std::int64_t>(0, radius);
    const auto end = std::min(start + length, sizeOf(a));
    std::vector<double> c(static_cast<std::size_t>(2 * r + 1));
    // The magnitude decides, so that a version with its polarity inverted aligns on its own peak (a negative
    // one) rather than on the highest positive side lobe. The centre is chosen until a greater magnitude turns
    // up; its own value counts as 0 until it is computed.
    std::int64_t chosen = r;
    double chosenMagnitude = 0.0;
    for (std::int64_t k = 0; k <= 2 * r; ++k)
    {
        c[static_cast<std::size_t>(k)] = envelopeCorrelationAt(a, b, centreLag - r + k, start, end);
        if (std::abs(c[static_cast<std::size_t>(k)]) > chosenMagnitude)
        {
            chosen = k;
            chosenMagnitude = std::abs(c[static_cast<std::size_t>(k)]);
        }
    }
    bestCorrelation = c[static_cast<std::size_t>(chosen)];
    // The parabola goes through the peak turned upwards.
    const double sign = bestCorrelation < 0.0 ? -1.0 : 1.0;
    const auto at = [&](std::int64_t k) { return sign * c[static_cast<std::size_t>(k)]; };
    double delta = 0.0;
    if (chosen > 0 && chosen < 2 * r)
        if (const double den = at(chosen - 1) - 2.0 * at(chosen) + at(chosen + 1); den < 0.0)
            delta = std::clamp(0.5 * (at(chosen - 1) - at(chosen + 1)) / den, -0.5, 0.5);
    return static_cast<double>(centreLag - r + chosen) + delta;
}

OffsetDriftEstimate estimateOffsetAndDrift(const std::vector<float>& renderSignal,
                                           const std::vector<float>& stereoSignal, double signalRate,
                                           double maxOffsetSeconds)
{
    OffsetDriftEstimate estimate;
    if (!(signalRate > 0.0) || !std::isfinite(signalRate))
        return estimate;
    const auto& a = renderSignal;
    const auto& b = stereoSignal;
    const auto blk = std::max<std::int64_t>(1, std::lround(0.01 * signalRate));
    const auto envelopeA = envelopeDb(a, blk);
    const auto envelopeB = envelopeDb(b, blk);
    if (envelopeA.size() < 100 || envelopeB.size() < 100)
        return estimate;

    // Coarse: 10 ms envelopes over the whole programme.
    const auto maxLag = std::lround(std::max(0.0, maxOffsetSeconds) / 0.01);
    double coarseBest = -2.0;
    // A lag must pair at least half of the shorter envelope. The lags are searched in runs side by side; the
    // runs' winners compared in order give the first best lag, as one search would.
    const auto minOverlap = std::min(sizeOf(envelopeA), sizeOf(envelopeB)) / 2;
    const std::int64_t runLags = 64;
    const auto runs = static_cast<std::size_t>((2 * maxLag + 1 + runLags - 1) / runLags);
    std::vector<std::pair<std::int64_t, double>> winners(runs);
    {
        const auto pool = parallelTasksOrNone(ParallelTasks::defaultWorkers());
        pool->start(runs,
                    [&](std::size_t r)
                    {
                        const auto first = -maxLag + static_cast<std::int64_t>(r) * runLags;
                        const auto last = std::min(maxLag, first + runLags - 1);
                        double best = -2.0;
                        const auto lag =
                            bestCoarseLag(envelopeA, envelopeB, first, last, 0, sizeOf(envelopeA), minOverlap, best);
                        winners[r] = {lag, best};
                    });
        pool->finish();
    }
    std::int64_t coarse = -maxLag;
    for (const auto& [lag, rho] : winners)
        if (rho > coarseBest)
        {
            coarseBest = rho;
            coarse = lag;
        }
    // Without any positive correlation every lag is as bad as the first, -15 s: no lag is better than none.
    if (coarseBest <= 0.0)
        coarse = 0;
    estimate.confidence = static_cast<float>(std::max(coarseBest, 0.0));
    estimate.found = coarseBest >= reliableCorrelation;

    // Fine: the signals themselves within 15 ms, on the loudest 4 s.
    const auto window = static_cast<std::int64_t>(4.0 * signalRate);
    const auto step = 50 * blk;
    const auto radius = std::lround(0.015 * signalRate);
    double fineBest = 0.0;
    const auto s0 = loudestWindowStart(a, 0, sizeOf(a), window, step);
    estimate.offsetSeconds = refineLag(a, b, blk * coarse, radius, s0, window, fineBest) / signalRate;
    estimate.polarityInverted = estimate.found && fineBest < 0.0;

    if (!estimate.found || sizeOf(a) <= 3 * window)
        return estimate;

    // Drift: the same measurement on a 1 s window in the first and in the last third.
    const auto third = sizeOf(a) / 3;
    const auto oneSecond = static_cast<std::int64_t>(signalRate);
    // The signed correlations of the fine measurements: the polarity is the sign of their sum.
    double signedSum = fineBest;
    const auto measure = [&](std::int64_t begin, std::int64_t end, double& offset, double& time, float& confidence)
    {
        const auto s = loudestWindowStart(a, begin, end, oneSecond, step);
        const auto fromBlock = s / blk;
        const auto toBlock = std::min((s + oneSecond) / blk + driftSearchBlocks, sizeOf(envelopeA));
        double best = -2.0;
        const auto lag = bestCoarseLag(envelopeA, envelopeB, coarse - driftSearchBlocks, coarse + driftSearchBlocks,
                                       fromBlock, toBlock, (toBlock - fromBlock) / 2, best);
        double rho = 0.0;
        offset = refineLag(a, b, blk * lag, radius, s, oneSecond, rho) / signalRate;
        time = (0.5 * static_cast<double>(oneSecond) + static_cast<double>(s)) / signalRate;
        confidence = static_cast<float>(std::abs(rho));
        signedSum += rho;
    };
    measure(0, third, estimate.firstOffsetSeconds, estimate.firstTimeSeconds, estimate.firstConfidence);
    measure(sizeOf(a) - third, sizeOf(a), estimate.lastOffsetSeconds, estimate.lastTimeSeconds,
            estimate.lastConfidence);
    // Over 4 s a speed drift smears the main measurement more than the two 1 s windows: all three vote.
    estimate.polarityInverted = signedSum < 0.0;
    estimate.driftValid = estimate.firstConfidence >= driftConfidence && estimate.lastConfidence >= driftConfidence &&
                          estimate.lastTimeSeconds - estimate.firstTimeSeconds >= driftMinSpacingSeconds;
    return estimate;
}
} // namespace quillon

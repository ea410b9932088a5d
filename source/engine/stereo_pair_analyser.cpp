/*
 * Judges a left / right pair from running sums rather than stored audio. After prepare, process
 * adds each sample pair to the sums of the current window, which finishWindow accepts or rejects,
 * and also feeds a decimated ring buffer from which estimateDelay takes a lag at regular
 * intervals. Both helpers append to lists and energy totals that summarise later reduces to
 * medians, shares and losses without altering them. Samples must arrive in time order, since the
 * filters, the window clock and the rings all carry over from one call to the next.
 */
#include "engine/stereo_pair_analyser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillon
{
namespace
{
constexpr double lowPassHz = 250.0;
constexpr double windowSeconds = 0.4;
constexpr double decimatedRate = 12000.0;
constexpr double segmentSeconds = 0.25;
constexpr double maxLagSeconds = 0.01;
constexpr double estimateSeconds = 2.0;
// Also the level the left channel must exceed for a delay estimate to be kept.
constexpr double quietWindowDb = -55.0;
constexpr double unbalancedWindowDb = 18.0;
constexpr float oppositionCorrelation = -0.5f;
constexpr float markedNegativeCorrelation = -0.3f;
constexpr double minEstimateCorrelation = 0.6;
constexpr std::size_t minDelayEstimates = 5;
constexpr std::size_t maxOppositionTimes = 5;
// Room for 4096 windows of 0.4 s, about 27 minutes, before the list has to grow during processing.
constexpr std::size_t reservedWindows = 4096;

int32_t roundedToInt(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

double meanLevelDb(double sum, double n)
{
    const double mean = sum / n;
    // The floor meets the formula: a mean of 1e-20 is exactly -200 dB, and digital silence never
    // reaches the logarithm.
    return mean > 1e-20 ? 10.0 * std::log10(mean) : -200.0;
}

float lossDb(double monoEnergy, double energy)
{
    // Identical channels give 0 dB, uncorrelated ones of equal level about -3 dB. Full opposition
    // leaves no mono energy, so the numerator is floored to keep the logarithm finite; without
    // channel energy the loss reads 0.
    return energy > 1e-20 ? static_cast<float>(10.0 * std::log10(std::max(1e-20, monoEnergy) / energy)) : 0.0f;
}
} // namespace

void StereoPairAnalyser::prepare(double rate, bool estimateDelay)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    delayEstimation = estimateDelay;

    windowSamples = std::max(64, roundedToInt(windowSeconds * sampleRate));
    windowFill = 0;
    sumLL = sumRR = sumLR = 0.0;
    lowSumLL = lowSumRR = lowSumLR = 0.0;
    windowStartSeconds = 0.0;
    samplesProcessed = 0.0;

    lowPass = {designLowPassBiquad(sampleRate, lowPassHz, butterworthQ1),
               designLowPassBiquad(sampleRate, lowPassHz, butterworthQ2)};
    lowPassStates = {};

    correlations.clear();
    correlations.reserve(reservedWindows);
    oppositionWindows.clear();
    monoSumEnergy = channelEnergy = lowMonoSumEnergy = lowChannelEnergy = 0.0;

    // The factor is a whole number, so the decimated rate only approximates 12 kHz, and the
    // lengths below are derived from the real one. 48000 Hz gives 4 and 12000 Hz; 44100 Hz also
    // gives 4, hence 11025 Hz, a segment of 2756 and a largest lag of 110.
    decimation = std::max(1, roundedToInt(sampleRate / decimatedRate));
    const double r = sampleRate / decimation;
    segmentLength = roundedToInt(segmentSeconds * r);
    maxLag = roundedToInt(maxLagSeconds * r);
    estimateInterval = roundedToInt(estimateSeconds * r);
    decimationCount = 0;
    samplesSinceEstimate = 0;
    decimationSumL = decimationSumR = 0.0;

    // The extra maxLag values on each side let the right channel's window slide both ways around a
    // centred left window without leaving the buffer. At 48000 Hz that is 3000 + 2 * 120 = 3240
    // values.
    const auto ringSize = static_cast<std::size_t>(segmentLength + 2 * maxLag);
    segmentL.assign(ringSize, 0.0f);
    segmentR.assign(ringSize, 0.0f);
    ringL.assign(ringSize, 0.0f);
    ringR.assign(ringSize, 0.0f);
    ringPosition = 0;
    delayEstimates.clear();
}

double StereoPairAnalyser::process(const float* left, const float* right, int count, int leftStride, int rightStride)
{
    // Without prepared rings (an unprepared analyser) the delay estimator has nowhere to write.
    const bool decimate = delayEstimation && !ringL.empty();
    for (int i = 0; i < count; ++i)
    {
        // Widened before the multiplication so that a long block with a large stride cannot
        // overflow int.
        const double l = left[static_cast<std::ptrdiff_t>(i) * leftStride];
        const double r = right[static_cast<std::ptrdiff_t>(i) * rightStride];
        sumLL += l * l;
        sumRR += r * r;
        sumLR += l * r;

        // The filters run on every sample, including those of windows later rejected, so their
        // state stays continuous. Both channels share the coefficients but not the states.
        const double lowL = processBiquad(lowPass[1], lowPassStates[1], processBiquad(lowPass[0], lowPassStates[0], l));
        const double lowR = processBiquad(lowPass[1], lowPassStates[3], processBiquad(lowPass[0], lowPassStates[2], r));
        lowSumLL += lowL * lowL;
        lowSumRR += lowR * lowR;
        lowSumLR += lowL * lowR;

        // The fill count is kept between calls, so a window may span several blocks and one block
        // may close several windows.
        if (++windowFill >= windowSamples)
            finishWindow();

        if (decimate)
        {
            decimationSumL += l;
            decimationSumR += r;
            if (++decimationCount >= decimation)
            {
                ringL[ringPosition] = static_cast<float>(decimationSumL / decimation);
                ringR[ringPosition] = static_cast<float>(decimationSumR / decimation);
                // After this step ringPosition points at the oldest value, which estimateDelay
                // relies on to unroll the ring.
                ringPosition = (ringPosition + 1) % ringL.size();
                decimationSumL = decimationSumR = 0.0;
                decimationCount = 0;
                // An estimate is due every 2 s but sees only the latest 0.27 s or so held in the
                // ring. The ring is full by the first one, as the interval is much longer than the
                // ring.
                if (++samplesSinceEstimate >= estimateInterval)
                {
                    samplesSinceEstimate = 0;
                    estimateDelay();
                }
            }
        }
    }
    samplesProcessed += count;
    return samplesProcessed;
}

void StereoPairAnalyser::finishWindow()
{
    const double n = std::max(1, windowFill);
    const double levelL = meanLevelDb(sumLL, n);
    const double levelR = meanLevelDb(sumRR, n);
    // Both channels must be above -55 dB and less than 18 dB apart. This also keeps the square
    // root below from being zero.
    if (levelL > quietWindowDb && levelR > quietWindowDb && std::abs(levelL - levelR) < unbalancedWindowDb)
    {
        const auto r = static_cast<float>(sumLR / std::sqrt(sumLL * sumRR));
        correlations.push_back(r);
        if (r < oppositionCorrelation)
            oppositionWindows.push_back({r, windowStartSeconds});
        channelEnergy += (sumLL + sumRR) / 2.0;
        // The mono signal is (l + r) / 2, whose square sums to (LL + RR + 2 LR) / 4, so its energy
        // follows from the sums without a second pass.
        monoSumEnergy += (sumLL + sumRR + 2.0 * sumLR) / 4.0;
        lowChannelEnergy += (lowSumLL + lowSumRR) / 2.0;
        lowMonoSumEnergy += (lowSumLL + lowSumRR + 2.0 * lowSumLR) / 4.0;
    }
    // Rejected windows advance the clock too; otherwise the start times of later opposition
    // windows would be too early.
    windowStartSeconds += windowFill / sampleRate;
    windowFill = 0;
    sumLL = sumRR = sumLR = 0.0;
    lowSumLL = lowSumRR = lowSumLR = 0.0;
}

void StereoPairAnalyser::estimateDelay()
{
    const std::size_t size = ringL.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto from = (i + ringPosition) % size;
        segmentL[i] = ringL[from];
        segmentR[i] = ringR[from];
    }

    const float* l = segmentL.data() + maxLag;
    double energyL = 0.0;
    for (int32_t i = 0; i < segmentLength; ++i)
        energyL += static_cast<double>(l[i]) * l[i];
    if (energyL <= 1e-12)
        return;

    int32_t bestLag = 0;
    double bestMagnitude = 0.0;
    for (int32_t lag = -maxLag; lag <= maxLag; ++lag)
    {
        // The left window stays fixed while the right one moves by lag, so a positive lag means
        // that the right channel plays the same material later. The start ranges from index 0 to 2
        // * maxLag.
        const float* r = segmentR.data() + maxLag + lag;
        double energyR = 0.0;
        double cross = 0.0;
        for (int32_t i = 0; i < segmentLength; ++i)
        {
            energyR += static_cast<double>(r[i]) * r[i];
            cross += static_cast<double>(l[i]) * r[i];
        }
        if (energyR <= 1e-12)
            continue;
        // The magnitude is used so that a delayed channel with inverted polarity is still found.
        // On a tie the strict comparison below keeps the lag tried first, the more negative one.
        const double magnitude = std::abs(cross / std::sqrt(energyR * energyL));
        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            bestLag = lag;
        }
    }
    if (bestMagnitude > minEstimateCorrelation && 10.0 * std::log10(energyL / segmentLength + 1e-30) > quietWindowDb)
        delayEstimates.push_back(bestLag);
}

PairSummary StereoPairAnalyser::summarise(std::string leftName, std::string rightName, int32_t kind) const
{
    PairSummary summary;
    summary.leftName = std::move(leftName);
    summary.rightName = std::move(rightName);
    summary.kind = kind;
    summary.windowCount = static_cast<int32_t>(correlations.size());
    // No shares can be formed from zero windows; the delay is left unreported in this case as
    // well.
    if (correlations.empty())
        return summary;

    const auto n = correlations.size();
    std::vector<float> sorted = correlations;
    std::sort(sorted.begin(), sorted.end());
    // For -0.6, 0.1, 0.2 and 0.9 the index is 2 and the median 0.2. A copy is sorted because the
    // method must leave the analyser unchanged.
    summary.medianCorrelation = sorted[n / 2];
    const auto shareBelow = [&](float limit)
    {
        const auto below = std::count_if(correlations.begin(), correlations.end(), [&](float r) { return r < limit; });
        return static_cast<float>(static_cast<double>(below) / static_cast<double>(n));
    };
    summary.negativeFraction = shareBelow(0.0f);
    summary.oppositionFraction = shareBelow(oppositionCorrelation);
    summary.markedNegativeFraction = shareBelow(markedNegativeCorrelation);
    summary.monoLossDb = lossDb(monoSumEnergy, channelEnergy);
    summary.lowMonoLossDb = lossDb(lowMonoSumEnergy, lowChannelEnergy);

    // Stable, so that windows of equal correlation keep their time order.
    auto opposed = oppositionWindows;
    std::stable_sort(opposed.begin(), opposed.end(),
                     [](const OppositionWindow& a, const OppositionWindow& b)
                     { return a.correlation < b.correlation; });
    const auto kept = std::min(maxOppositionTimes, opposed.size());
    for (std::size_t i = 0; i < kept; ++i)
        summary.oppositionTimes.push_back(opposed[i].startSeconds);
    // The selection was made by strength of opposition; the chosen times are now put back in time
    // order.
    std::sort(summary.oppositionTimes.begin(), summary.oppositionTimes.end());

    const auto estimates = delayEstimates.size();
    if (estimates >= minDelayEstimates)
    {
        std::vector<int32_t> lags = delayEstimates;
        std::sort(lags.begin(), lags.end());
        const int32_t median = lags[estimates / 2];
        const auto agreeing = static_cast<int32_t>(
            std::count_if(lags.begin(), lags.end(), [&](int32_t lag) { return std::abs(lag - median) <= 1; }));
        // A median lag of -1, 0 or 1 counts as no delay, and at least 60 % of the estimates must
        // lie within one lag of it. In whole numbers, 5 estimates need 3 agreeing and 6 need 4.
        if (std::abs(median) > 1 && 10 * static_cast<std::size_t>(agreeing) >= 6 * estimates)
        {
            summary.delayFound = true;
            // Lags count decimated values, so they are scaled back to input samples first: lag 12
            // at decimation 4 and 48000 Hz is 48 samples, or 1 ms.
            summary.delayMs = static_cast<float>(decimation * median * 1000.0 / sampleRate);
            summary.delayAgreeing = agreeing;
        }
    }
    return summary;
}
} // namespace quillon

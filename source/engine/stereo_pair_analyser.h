#pragma once

#include "engine/biquad.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** The measures of one left / right channel pair. Every measure is 0, false or empty when no window was
    accepted. */
struct PairSummary
{
    std::string leftName;
    std::string rightName;
    /** 0 speaker pair, 1 object pair, 2 render pair (given by the caller). */
    int32_t kind = 0;
    /** Tracks of the pair, -1 until the caller sets them. */
    int32_t leftIndex = -1;
    int32_t rightIndex = -1;
    /** Accepted 400 ms windows. */
    int32_t windowCount = 0;
    /** Correlation at rank floor(n / 2) of the ascending list (the upper median for even n). */
    float medianCorrelation = 0.0f;
    /** Shares of the accepted windows with a correlation below 0, -0.5 and -0.3. */
    float negativeFraction = 0.0f;
    float oppositionFraction = 0.0f;
    float markedNegativeFraction = 0.0f;
    /** Mono-sum energy against channel energy in dB (0 dB: no loss), whole band and below 250 Hz. */
    float monoLossDb = 0.0f;
    float lowMonoLossDb = 0.0f;
    /** Whether a consistent inter-channel delay was found, the delay (positive: the right channel is late) and
        how many estimates agree with it. */
    bool delayFound = false;
    float delayMs = 0.0f;
    int32_t delayAgreeing = 0;
    /** Start times in seconds of at most five of the most opposed windows, ascending. */
    std::vector<double> oppositionTimes;
};

/** Measures how two channels meant as a left / right pair behave together: correlation in 400 ms windows, the
    energy a mono sum loses (whole band and below 250 Hz), the windows where they oppose each other and a delay
    of one against the other, estimated on a 12 kHz decimation.

    Constructed, prepared, fed in time order, summarised at any time. Belongs to one thread; movable. */
class StereoPairAnalyser
{
  public:
    /** One accepted window whose correlation is below -0.5. */
    struct OppositionWindow
    {
        float correlation = 0.0f;
        double startSeconds = 0.0;
    };

    /** Sets the rate (48000 when not above 0) and every size derived from it, and clears all state. */
    void prepare(double rate, bool estimateDelay);

    /** Feeds count sample pairs read from two float arrays with the given strides (1 for planar data, the
        channel count for interleaved data); returns the samples fed since prepare. */
    double process(const float* left, const float* right, int count, int leftStride, int rightStride);

    /** The measures so far, under the given names and pair kind. Changes nothing. */
    PairSummary summarise(std::string leftName, std::string rightName, int32_t kind) const;

    double sampleRate = 48000.0;
    bool delayEstimation = true;
    int32_t windowSamples = 19200;
    int32_t windowFill = 0;
    double sumLL = 0.0, sumRR = 0.0, sumLR = 0.0;
    double lowSumLL = 0.0, lowSumRR = 0.0, lowSumLR = 0.0;
    double windowStartSeconds = 0.0;
    double samplesProcessed = 0.0;
    /** Fourth-order Butterworth low-pass at 250 Hz. */
    std::array<Biquad, 2> lowPass = {};
    /** Left section 1, left section 2, right section 1, right section 2. */
    std::array<BiquadState, 4> lowPassStates = {};
    std::vector<float> correlations;
    std::vector<OppositionWindow> oppositionWindows;
    double monoSumEnergy = 0.0, channelEnergy = 0.0;
    double lowMonoSumEnergy = 0.0, lowChannelEnergy = 0.0;
    int32_t decimation = 4;
    int32_t decimationCount = 0;
    int32_t segmentLength = 3000;
    int32_t maxLag = 120;
    int32_t estimateInterval = 0;
    int32_t samplesSinceEstimate = 0;
    double decimationSumL = 0.0, decimationSumR = 0.0;
    std::vector<float> ringL, ringR;
    uint64_t ringPosition = 0;
    std::vector<float> segmentL, segmentR;
    std::vector<int32_t> delayEstimates;

  private:
    void finishWindow();
    void estimateDelay();
};
} // namespace quillon

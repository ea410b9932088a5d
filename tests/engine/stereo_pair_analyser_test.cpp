/*
 * Feeds synthetic noise to StereoPairAnalyser and checks the PairSummary it returns, so the
 * expected values follow from arithmetic. The signals come from noise, delayed and scaled; analyse
 * then prepares an analyser for the rate, processes the samples in uneven pieces and summarises at
 * the end. Tests that look at internal state, such as the ring size or the list of correlations,
 * drive the analyser themselves and use its public members. Signal lengths matter: at 48 kHz a
 * window lasts 0.4 s and a delay estimate falls due after 2 s, so the duration fixes the expected
 * counts.
 */
#include "engine/stereo_pair_analyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace quillon
{
namespace
{
// At this rate the sizes come out whole: 19200 samples per window and a decimation of 4, which
// makes one decimated sample about 0.083 ms.
constexpr double rate = 48000.0;

// White noise of a given RMS level in dBFS, the same for the same seed.
std::vector<float> noise(std::size_t samples, double levelDb, unsigned seed = 1)
{
    std::mt19937 generator(seed);
    // A uniform distribution on [-a, a] has an RMS of a / sqrt(3).
    const double a = std::sqrt(3.0) * std::pow(10.0, levelDb / 20.0);
    // For -20 dBFS a is about 0.173. At 0 dBFS it is about 1.73, beyond full scale, which float
    // samples hold without clipping.
    std::uniform_real_distribution<float> uniform(static_cast<float>(-a), static_cast<float>(a));
    std::vector<float> signal(samples);
    for (auto& s : signal)
        s = uniform(generator);
    return signal;
}

// Shifts the signal later and keeps its length: the first samples become zeros and as many at the
// end are dropped. A shift of the full length or more gives silence.
std::vector<float> delayed(const std::vector<float>& signal, std::size_t samples)
{
    std::vector<float> result(signal.size(), 0.0f);
    for (std::size_t i = samples; i < signal.size(); ++i)
        result[i] = signal[i - samples];
    return result;
}

std::vector<float> scaled(std::vector<float> signal, float gain)
{
    for (auto& s : signal)
        s *= gain;
    return signal;
}

PairSummary analyse(const std::vector<float>& left, const std::vector<float>& right, bool delay = true)
{
    StereoPairAnalyser analyser;
    analyser.prepare(rate, delay);
    // Uneven call sizes: windows and estimates must not depend on them.
    std::size_t done = 0;
    // The sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 1922 and so on. The remainder keeps them
    // at 7919 or less, below a 19200-sample window, so windows straddle calls; the added 1 keeps
    // the step above zero, without which the loop could stall.
    for (int step = 1; done < left.size(); step = step * 3 % 7919 + 1)
    {
        // Cuts the last call to what is left, so neither pointer runs past its data; right must be
        // at least as long as left.
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(step), left.size() - done);
        analyser.process(left.data() + done, right.data() + done, static_cast<int>(count), 1, 1);
        done += count;
    }
    return analyser.summarise("Left", "Right", 1);
}

TEST(StereoPairAnalyser, PrepareDerivesTheSizesFromTheRate)
{
    struct Case
    {
        double rate;
        int32_t window, decimation, segment, lag, interval;
    };
    // Window, segment, lag and interval are 0.4 s, 0.25 s, 10 ms and 2 s, the last three counted
    // in decimated samples: 96000 / 8 = 12000 Hz gives 3000, 120 and 24000. For 44100 the segment
    // of 2756.25 becomes 2756. A rate of 0 gives the sizes of 48000, and at 100 Hz the window is
    // 64 rather than 40.
    for (const auto& c : {Case{48000.0, 19200, 4, 3000, 120, 24000}, Case{44100.0, 17640, 4, 2756, 110, 22050},
                          Case{0.0, 19200, 4, 3000, 120, 24000}, Case{96000.0, 38400, 8, 3000, 120, 24000},
                          Case{100.0, 64, 1, 25, 1, 200}})
    {
        StereoPairAnalyser analyser;
        analyser.prepare(c.rate, true);
        EXPECT_EQ(analyser.windowSamples, c.window) << c.rate;
        EXPECT_EQ(analyser.decimation, c.decimation) << c.rate;
        EXPECT_EQ(analyser.segmentLength, c.segment) << c.rate;
        EXPECT_EQ(analyser.maxLag, c.lag) << c.rate;
        EXPECT_EQ(analyser.estimateInterval, c.interval) << c.rate;
        // The ring holds one segment with room for the largest lag on both sides: 3000 + 2 * 120 =
        // 3240 at 48 kHz.
        EXPECT_EQ(analyser.ringL.size(), static_cast<std::size_t>(c.segment + 2 * c.lag)) << c.rate;
    }
}

TEST(StereoPairAnalyser, IdenticalChannels)
{
    const auto signal = noise(static_cast<std::size_t>(rate * 12), -20.0);
    const auto summary = analyse(signal, signal);
    // 12 s hold 576000 samples, and 576000 / 19200 = 30 windows.
    EXPECT_EQ(summary.windowCount, 30);
    EXPECT_NEAR(summary.medianCorrelation, 1.0f, 1e-6f);
    EXPECT_EQ(summary.negativeFraction, 0.0f);
    EXPECT_NEAR(summary.monoLossDb, 0.0f, 1e-4f);
    EXPECT_NEAR(summary.lowMonoLossDb, 0.0f, 1e-4f);
    EXPECT_FALSE(summary.delayFound);
    EXPECT_TRUE(summary.oppositionTimes.empty());
    EXPECT_EQ(summary.leftName, "Left");
    EXPECT_EQ(summary.rightName, "Right");
    EXPECT_EQ(summary.kind, 1);
    // The analyser is given samples and names but no channel numbers, so both indices stay at -1
    // here.
    EXPECT_EQ(summary.leftIndex, -1);
    EXPECT_EQ(summary.rightIndex, -1);
}

TEST(StereoPairAnalyser, InvertedChannels)
{
    const auto signal = noise(static_cast<std::size_t>(rate * 12), -20.0);
    StereoPairAnalyser analyser;
    analyser.prepare(rate, true);
    const auto inverted = scaled(signal, -1.0f);
    analyser.process(signal.data(), inverted.data(), static_cast<int>(signal.size()), 1, 1);
    const auto summary = analyser.summarise("L", "R", 0);
    EXPECT_EQ(summary.windowCount, 30);
    EXPECT_NEAR(summary.medianCorrelation, -1.0f, 1e-6f);
    EXPECT_EQ(summary.negativeFraction, 1.0f);
    EXPECT_EQ(summary.oppositionFraction, 1.0f);
    EXPECT_EQ(summary.markedNegativeFraction, 1.0f);
    // The two channels cancel exactly, so the mono energy is zero and the loss is expected at the
    // 1e-20 floor instead of minus infinity. The value still depends on channelEnergy, hence a
    // formula in place of a constant.
    EXPECT_FLOAT_EQ(summary.monoLossDb, static_cast<float>(10.0 * std::log10(1e-20 / analyser.channelEnergy)));
    EXPECT_LT(summary.monoLossDb, -100.0f);
    EXPECT_LT(summary.lowMonoLossDb, -100.0f);
    EXPECT_FALSE(summary.delayFound);
    // Every window is equally opposed: the five earliest, in time order.
    ASSERT_EQ(summary.oppositionTimes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(summary.oppositionTimes[i], 0.4 * static_cast<double>(i), 1e-9);
}

TEST(StereoPairAnalyser, OppositionTimesAreTheMostOpposedWindowsAscending)
{
    StereoPairAnalyser analyser;
    analyser.prepare(rate, false);
    // Fills in the results by hand, bypassing process, to control the ranking exactly. The five
    // lowest are -0.95, -0.9, -0.9, -0.8 and -0.7, at indices 3, 1, 6, 5 and 2; -0.6 and -0.55
    // drop out, and the rest return in time order.
    analyser.correlations = {-0.6f, -0.9f, -0.7f, -0.95f, -0.55f, -0.8f, -0.9f};
    for (std::size_t i = 0; i < analyser.correlations.size(); ++i)
        analyser.oppositionWindows.push_back({analyser.correlations[i], 0.4 * static_cast<double>(i)});
    const auto summary = analyser.summarise("", "", 2);
    EXPECT_EQ(summary.oppositionTimes, (std::vector<double>{0.4, 0.4 * 2, 0.4 * 3, 0.4 * 5, 0.4 * 6}));
    // Of the seven values in sorted order, -0.8 is the fourth.
    EXPECT_EQ(summary.medianCorrelation, -0.8f);
}

TEST(StereoPairAnalyser, UncorrelatedChannelsLoseThreeDecibels)
{
    const auto summary = analyse(noise(48000 * 4, -20.0, 1), noise(48000 * 4, -20.0, 2), false);
    EXPECT_EQ(summary.windowCount, 10);
    EXPECT_NEAR(summary.medianCorrelation, 0.0f, 0.05f);
    // Independent signals of equal level add in power, not in amplitude, so the mono sum has half
    // the power that identical channels would give: 10 * log10(0.5) = -3.01 dB. The different
    // seeds make the two independent.
    EXPECT_NEAR(summary.monoLossDb, -3.01f, 0.1f);
}

struct DelayCase
{
    std::size_t delaySamples;
    bool found;
    // Positive when the right channel is late; 0 is expected when no delay is reported.
    float delayMs;
};

// GoogleTest finds this by argument-dependent lookup and shows its text for the parameter instead
// of raw bytes.
void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.delaySamples << " samples";
}

class StereoPairDelay : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(StereoPairDelay, FindsOnlyDelaysAboveOneDecimatedSample)
{
    const auto left = noise(static_cast<std::size_t>(rate * 12), -20.0);
    const auto summary = analyse(left, delayed(left, GetParam().delaySamples));
    EXPECT_EQ(summary.delayFound, GetParam().found);
    EXPECT_FLOAT_EQ(summary.delayMs, GetParam().delayMs);
    if (GetParam().found)
    {
        // 12 s give one estimate per 2 s, six in total, and with a constant delay they must all
        // agree.
        EXPECT_EQ(summary.delayAgreeing, 6);
    }
}

// 48 samples are 12 decimated samples, or 1 ms. 4 samples are exactly one decimated sample, which
// still has to count as no delay.
INSTANTIATE_TEST_SUITE_P(Delays, StereoPairDelay,
                         ::testing::Values(DelayCase{48, true, 1.0f}, DelayCase{4, false, 0.0f},
                                           DelayCase{0, false, 0.0f}));

TEST(StereoPairAnalyser, LeftDelayedGivesANegativeDelay)
{
    const auto right = noise(static_cast<std::size_t>(rate * 12), -20.0);
    const auto summary = analyse(delayed(right, 96), right);
    EXPECT_TRUE(summary.delayFound);
    // 96 / 48000 s = 2 ms; the sign is negative because the left channel is the late one.
    EXPECT_FLOAT_EQ(summary.delayMs, -2.0f);
}

TEST(StereoPairAnalyser, TooFewEstimatesGiveNoDelay)
{
    // 9 s complete only four intervals of 2 s, against six in the 12 s test where the same
    // 48-sample shift is found.
    const auto left = noise(static_cast<std::size_t>(rate * 9), -20.0);
    EXPECT_FALSE(analyse(left, delayed(left, 48)).delayFound);
}

struct SkippedCase
{
    const char* what;
    double leftDb;
    double rightDb;
    int32_t windows;
};

void PrintTo(const SkippedCase& c, std::ostream* os)
{
    *os << c.what;
}

class StereoPairWindows : public ::testing::TestWithParam<SkippedCase>
{
};

TEST_P(StereoPairWindows, QuietOrUnbalancedWindowsAreSkipped)
{
    // Both channels are the same noise at 0 dBFS, so a gain of 10^(dB / 20) brings them to the
    // level named in the case. -1000 dB gives 1e-50, too small for a float, so that channel
    // becomes zeros.
    const auto signal = noise(48000 * 2, 0.0);
    const auto left = scaled(signal, static_cast<float>(std::pow(10.0, GetParam().leftDb / 20.0)));
    const auto right = scaled(signal, static_cast<float>(std::pow(10.0, GetParam().rightDb / 20.0)));
    const auto summary = analyse(left, right);
    EXPECT_EQ(summary.windowCount, GetParam().windows) << GetParam().what;
    if (GetParam().windows == 0)
    {
        EXPECT_EQ(summary.medianCorrelation, 0.0f);
        EXPECT_EQ(summary.monoLossDb, 0.0f);
    }
}

// 2 s hold five windows, so a case expects 5 or 0. The last two rows enclose the permitted level
// difference: 17 dB apart is counted, 20 dB is not.
INSTANTIATE_TEST_SUITE_P(Levels, StereoPairWindows,
                         ::testing::Values(SkippedCase{"both at -20 dBFS", -20.0, -20.0, 5},
                                           SkippedCase{"one channel at -60 dBFS", -20.0, -60.0, 0},
                                           SkippedCase{"one channel silent", -20.0, -1000.0, 0},
                                           SkippedCase{"20 dB apart", -10.0, -30.0, 0},
                                           SkippedCase{"17 dB apart", -10.0, -27.0, 5}));

TEST(StereoPairAnalyser, InterleavedStridesAndPartialWindows)
{
    const auto left = noise(19200 * 2 + 100, -20.0, 3);
    const auto right = noise(left.size(), -20.0, 4);
    // Frames of four channels with left at offset 1 and right at offset 3; a wrong stride or
    // offset would pick up the zeros between them and change the correlations.
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < left.size(); ++i)
        interleaved.insert(interleaved.end(), {0.0f, left[i], 0.0f, right[i]});
    StereoPairAnalyser planar;
    planar.prepare(rate, true);
    planar.process(left.data(), right.data(), static_cast<int>(left.size()), 1, 1);
    StereoPairAnalyser strided;
    strided.prepare(rate, true);
    EXPECT_EQ(strided.process(interleaved.data() + 1, interleaved.data() + 3, static_cast<int>(left.size()), 4, 4),
              static_cast<double>(left.size()));
    EXPECT_EQ(strided.correlations, planar.correlations);
    EXPECT_EQ(strided.correlations.size(), 2u); // the last 100 samples never finish a window
    EXPECT_EQ(strided.windowFill, 100);
    // The unfinished third window starts after two full ones, at 2 * 0.4 s.
    EXPECT_DOUBLE_EQ(strided.windowStartSeconds, 0.8);
}
} // namespace
} // namespace quillon

/*
 * Checks the steps that turn impulse responses into a diffuse-field equaliser: resampling,
 * choosing responses from a loaded set, computing a correction curve and designing the filter. The
 * inputs are tones, impulses and simple filters, so the expected values follow from arithmetic.
 * Responses travel as bare pointers with one common length, so the vectors behind them must
 * outlive the calls. The correction curve in dB also serves as the reference for the filter
 * designed from the same response, and the last test runs selection and design together.
 */
#include "engine/hrir_preparation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>
#include <mysofa.h>

namespace quillon
{
namespace
{
// The phase is zero at index 0 whatever the rate, so a resampled tone can be compared sample by
// sample with one generated at the new rate; a delay added by the resampler would show as an
// error.
std::vector<float> sine(double frequency, double rate, size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

/** Magnitude in dB of a filter at a frequency. */
double magnitudeDb(const std::vector<float>& taps, double frequency, double rate)
{
    // Sums the Fourier transform directly at one frequency, which need not fall on an FFT bin. A
    // perfect null would give minus infinity.
    std::complex<double> sum;
    for (size_t i = 0; i < taps.size(); ++i)
        sum += double(taps[i]) * std::polar(1.0, -2.0 * std::numbers::pi * frequency * double(i) / rate);
    return 20.0 * std::log10(std::abs(sum));
}

struct ResampleLengthCase
{
    size_t count;
    double from;
    double to;
    size_t expected;
};

TEST(ResampleHrir, GivesCeilOfTheLengthTimesTheRatio)
{
    // 512 * 88200 / 96000 is 470.4, hence 471 taps, and 10 * 44100 / 48000 is 9.19, hence 10. No
    // input, or a rate of zero or less, gives an empty result.
    const std::vector<ResampleLengthCase> cases = {
        {512, 96000, 88200, 471}, {256, 48000, 96000, 512}, {256, 44100, 44100, 256}, {256, 44100, 48000, 279},
        {10, 48000, 44100, 10},   {0, 48000, 44100, 0},     {256, 0, 48000, 0},       {256, 48000, -1, 0},
    };
    for (const auto& c : cases)
    {
        const std::vector<float> input(c.count, 0.25f);
        EXPECT_EQ(resampleHrir(input.data(), input.size(), c.from, c.to).size(), c.expected)
            << c.count << " taps " << c.from << " -> " << c.to;
    }
}

TEST(ResampleHrir, EqualRatesGiveTheInputBack)
{
    const auto input = sine(3100.0, 48000.0, 200);
    const auto output = resampleHrir(input.data(), input.size(), 48000.0, 48000.0);
    ASSERT_EQ(output.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR(output[i], input[i], 1e-6) << i;
}

TEST(ResampleHrir, KeepsATonePassedAndRemovesOneAboveTheNewNyquistFrequency)
{
    // Away from the ends, where the 64-tap kernel has all its input.
    const auto passed = resampleHrir(sine(1000.0, 48000.0, 512).data(), 512, 48000.0, 44100.0);
    const auto expected = sine(1000.0, 44100.0, passed.size());
    for (size_t k = 40; k + 40 < passed.size(); ++k)
        EXPECT_NEAR(passed[k], expected[k], 2e-3) << k;

    // 30 kHz lies above the new limit of 22.05 kHz and would fold back to 14.1 kHz if the
    // resampler did not filter it out first.
    const auto removed = resampleHrir(sine(30000.0, 96000.0, 1024).data(), 1024, 96000.0, 44100.0);
    for (size_t k = 40; k + 40 < removed.size(); ++k)
        EXPECT_LT(std::abs(removed[k]), 0.02f) << k;
}

TEST(DiffuseFieldFftSize, DoublesFrom512UntilTwiceTheLengthUpTo65536)
{
    // The size must hold twice the length: 256 taps just fit 512, while 257 need 514 and so get
    // 1024. 40000 taps would need more than the cap, which then wins.
    const std::vector<std::pair<int, int>> cases = {{1, 512},    {100, 512},  {256, 512},     {257, 1024},
                                                    {300, 1024}, {558, 2048}, {40000, 65536}, {1048576, 65536}};
    for (const auto& [length, size] : cases)
        EXPECT_EQ(diffuseFieldFftSize(length), size) << length;
}

TEST(DesignDiffuseFieldEq, IsEmptyWhenNothingCanBeDesigned)
{
    const std::vector<float> impulse = {1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(designDiffuseFieldEq({}, 4, 48000.0).empty());
    EXPECT_TRUE(designDiffuseFieldEq({impulse.data()}, 0, 48000.0).empty());
    // No bin between 200 Hz and 8 kHz: below 400 Hz the spectrum ends under 200 Hz; far above, one bin
    // already lies beyond 8 kHz.
    EXPECT_TRUE(designDiffuseFieldEq({impulse.data()}, 4, 300.0).empty());
    // Four taps use a 512-point FFT, so bins are 5.0e6 / 512 = 9766 Hz apart and the first one
    // above DC is already too high.
    EXPECT_TRUE(designDiffuseFieldEq({impulse.data()}, 4, 5.0e6).empty());
    EXPECT_EQ(designDiffuseFieldEq({impulse.data()}, 4, 48000.0).size(), 128u);
}

TEST(DesignDiffuseFieldEq, FlatResponsesGiveAUnitImpulse)
{
    // An impulse has a flat magnitude whatever its delay, sign or level. The two responses differ
    // in all three, so the unit impulse expected below shows that none of them reaches the filter.
    std::vector<float> impulse(256, 0.0f);
    impulse[0] = 0.5f;
    std::vector<float> delayed(256, 0.0f);
    delayed[17] = -2.0f;
    const auto eq = designDiffuseFieldEq({impulse.data(), delayed.data()}, 256, 48000.0);
    ASSERT_EQ(eq.size(), 128u);
    EXPECT_NEAR(eq[0], 1.0f, 1e-6);
    for (size_t i = 1; i < eq.size(); ++i)
        EXPECT_NEAR(eq[i], 0.0f, 1e-6) << i;
}

TEST(DiffuseFieldCorrection, IsLimitedTo12DbAndHeldBeyond40HzAnd16kHz)
{
    const double rate = 48000.0;
    const int length = 2000; // an FFT of 4096: bins of 11.7 Hz, several below 40 Hz
    const double binWidth = rate / 4096;
    // Rounded down: 40 / 11.72 gives bin 3 and 16000 / 11.72 gives bin 1365, the outermost bins
    // with values of their own. Bins 0 to 2 repeat bin 3, and those above 1365 repeat bin 1365.
    const int lowBin = static_cast<int>(40.0 / binWidth);
    const int highBin = static_cast<int>(16000.0 / binWidth);
    ASSERT_EQ(lowBin, 3);

    // An 8-tap boxcar has nulls at multiples of 6 kHz that call for more than +12 dB; a one-pole low-pass
    // has 20 dB more at low frequencies than in the reference band, calling for less than -12 dB.
    std::vector<float> boxcar(length, 0.0f);
    std::fill(boxcar.begin(), boxcar.begin() + 8, 1.0f);
    std::vector<float> lowPass(length, 0.0f);
    for (int i = 0; i < length; ++i)
        lowPass[i] = static_cast<float>(std::pow(0.95, i));
    const std::vector<std::pair<const std::vector<float>*, double>> cases = {{&boxcar, 12.0}, {&lowPass, -12.0}};
    for (const auto& [response, limit] : cases)
    {
        const auto correction = diffuseFieldCorrectionDb({response->data()}, length, rate);
        // A real signal's 4096-point FFT has 4096 / 2 + 1 distinct bins, from DC to Nyquist.
        ASSERT_EQ(correction.size(), 2049u);
        for (int k = 0; k < lowBin; ++k)
            EXPECT_EQ(correction[k], correction[lowBin]) << k;
        for (int k = highBin + 1; k < 2049; ++k)
            EXPECT_EQ(correction[k], correction[highBin]) << k;
        const auto [lowest, highest] = std::minmax_element(correction.begin(), correction.end());
        EXPECT_GE(*lowest, -12.0);
        EXPECT_LE(*highest, 12.0);
        // The sign of the limit picks which extreme to test. Equality is exact, so the curve must
        // reach the limit and not merely stay inside it.
        EXPECT_EQ(limit > 0 ? *highest : *lowest, limit);
    }
}

TEST(DesignDiffuseFieldEq, IsAMinimumPhaseFilterWithTheTargetMagnitude)
{
    // A gentle tilt whose correction stays well inside the 12 dB limit.
    std::vector<float> response(64, 0.0f);
    response[0] = 1.0f;
    response[1] = 0.5f;
    const double rate = 48000.0;
    const auto correction = diffuseFieldCorrectionDb({response.data()}, 64, rate);
    const auto eq = designDiffuseFieldEq({response.data()}, 64, rate);
    ASSERT_EQ(eq.size(), 128u);
    // 64 taps give the smallest FFT, 512 points, so bins are 93.75 Hz apart. The loop samples from
    // 281 Hz to 14 kHz, inside the range where the curve is not held constant.
    const double binWidth = rate / 512;
    for (int k = 3; k <= 150; k += 7)
        EXPECT_NEAR(magnitudeDb(eq, k * binWidth, rate), correction[k], 0.5) << k * binWidth << " Hz";

    // Minimum phase packs the energy into the first taps. A linear-phase filter of the same
    // magnitude would peak in the middle and fail the 95 % check.
    double early = 0.0;
    double total = 0.0;
    for (size_t i = 0; i < eq.size(); ++i)
    {
        total += double(eq[i]) * eq[i];
        if (i < 8)
            early += double(eq[i]) * eq[i];
    }
    EXPECT_GT(early / total, 0.95);
    EXPECT_LT(std::abs(eq.back()), 1e-3f * std::abs(eq[0])) << "the second half fades out";
}

/** Loaded SOFA data made in memory: M measurements of two ears, each a unit impulse of N samples. */
struct SofaData
{
    std::vector<float> values;
    MYSOFA_HRTF hrtf{};

    // The library structure points into the vector owned here, so a copy of this object would
    // still refer to the original's samples. A value count smaller than M * 2 * N imitates a
    // truncated file.
    SofaData(unsigned measurements, unsigned samples, unsigned valueCount) : values(valueCount, 0.0f)
    {
        // With zero samples the step would be zero and the loop would not end, hence the first
        // condition.
        for (size_t i = 0; samples > 0 && i < valueCount; i += samples)
            values[i] = 1.0f;
        hrtf.M = measurements;
        hrtf.N = samples;
        hrtf.R = 2;
        hrtf.DataIR.values = values.data();
        hrtf.DataIR.elements = valueCount;
    }
};

struct SelectionCase
{
    unsigned measurements;
    unsigned samples;
    unsigned valueCount;
    size_t responses;
    unsigned step;
};

TEST(DiffuseFieldResponses, UseTheWholeSetBelow4000MeasurementsElseEveryNthOne)
{
    // The step is the measurement count divided by 2000, rounded down, but at least 1. 5999 gives
    // step 2, which picks 3000 measurements and so 6000 responses. One value too few, no samples
    // or no measurements give no responses at all.
    const std::vector<SelectionCase> cases = {
        {1000, 4, 1000 * 2 * 4, 2000, 1},
        {3999, 2, 3999 * 2 * 2, 7998, 1},
        {4000, 2, 4000 * 2 * 2, 4000, 2},
        {6000, 2, 6000 * 2 * 2, 4000, 3},
        {5999, 2, 5999 * 2 * 2, 6000, 2},
        {10, 4, 10 * 2 * 4 - 1, 0, 1},
        {10, 0, 100, 0, 1},
        {0, 4, 100, 0, 1},
    };
    for (const auto& c : cases)
    {
        SofaData data(c.measurements, c.samples, c.valueCount);
        const auto responses = diffuseFieldResponses(data.hrtf);
        ASSERT_EQ(responses.size(), c.responses) << c.measurements << " x " << c.samples;
        for (size_t i = 0; i < responses.size(); ++i)
        {
            // Both ears of a chosen measurement are adjacent. With step 3 and 2 samples, i = 5
            // means measurement 6, second ear, at offset (6 * 2 + 1) * 2 = 26. Comparing addresses
            // proves that the responses point into the set and are not copies.
            const size_t measurement = (i / 2) * c.step;
            EXPECT_EQ(responses[i], data.values.data() + (measurement * 2 + i % 2) * c.samples) << i;
        }
    }
}

TEST(CollectDiffuseFieldIrs, DesignsFromTheSetsResponses)
{
    SofaData flat(50, 32, 50 * 2 * 32);
    const auto eq = collectDiffuseFieldIrs(flat.hrtf, 48000.0);
    ASSERT_EQ(eq.size(), 128u);
    EXPECT_NEAR(eq[0], 1.0f, 1e-6);
    EXPECT_NEAR(eq[1], 0.0f, 1e-6);

    // 50 measurements of two ears with 32 samples need 3200 values. With only 100, no response is
    // selected, and the design returns an empty filter.
    SofaData tooShort(50, 32, 100);
    EXPECT_TRUE(collectDiffuseFieldIrs(tooShort.hrtf, 48000.0).empty());
}
} // namespace
} // namespace quillon

// The half-octave spectral analyser: its band table at the common rates, when frames complete, where tones land,
// how channels add, and the power sum and percentile it is read with.

#include "engine/spectral_analyser.h"
#include "engine/spectral_notes.h"

#include "engine/fft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
TEST(SpectralAnalyser, BandsCoverTheBinsFrom105HzTo9_5kHz)
{
    struct Case
    {
        double rate;
        int firstBin, lastBin;
        double firstHz, lastHz;
    };
    // A bin is rate / 4096 wide, 11.72 Hz at 48000. Bin 8 at 93.75 Hz lies below the lowest edge
    // of 105.1 Hz and bin 9 at 105.5 Hz above it; at the top, bin 811 at 9503.9 Hz is inside
    // 9513.7 Hz and bin 812 at 9515.6 Hz is not.
    const Case cases[] = {
        {48000.0, 9, 811, 105.5, 9503.9},
        {44100.0, 10, 883, 107.7, 9506.9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        SpectralAnalyser analyser;
        analyser.prepare(c.rate);
        // Half the transform length of 4096. Bins outside the bands hold -1, bin 0 among them.
        ASSERT_EQ(analyser.binBand.size(), 2048u);
        EXPECT_DOUBLE_EQ(analyser.hopSeconds, 2048.0 / c.rate);
        EXPECT_EQ(analyser.binBand[0], -1);
        EXPECT_EQ(analyser.binBand[static_cast<std::size_t>(c.firstBin - 1)], -1);
        EXPECT_EQ(analyser.binBand[static_cast<std::size_t>(c.firstBin)], 0);
        EXPECT_EQ(analyser.binBand[static_cast<std::size_t>(c.lastBin)], 12);
        EXPECT_EQ(analyser.binBand[static_cast<std::size_t>(c.lastBin + 1)], -1);
        EXPECT_NEAR(c.firstBin * c.rate / 4096, c.firstHz, 0.05);
        EXPECT_NEAR(c.lastBin * c.rate / 4096, c.lastHz, 0.05);
        // Every bin between belongs to a band, bands in rising order.
        for (int j = c.firstBin + 1; j <= c.lastBin; ++j)
        {
            const int band = analyser.binBand[static_cast<std::size_t>(j)];
            const int previous = analyser.binBand[static_cast<std::size_t>(j - 1)];
            EXPECT_TRUE(band == previous || band == previous + 1) << j;
        }
    }

    SpectralAnalyser analyser;
    analyser.prepare(48000.0);
    // Each centre is the one before times the square root of 2, with 1000 Hz at index 6. The edges
    // lie a quarter octave to either side: 125 / 1.189 = 105.1 and 8000 x 1.189 = 9513.7.
    const double centres[] = {125, 176.8, 250, 353.6, 500, 707.1, 1000, 1414.2, 2000, 2828.4, 4000, 5656.9, 8000};
    ASSERT_EQ(analyser.bandLowHz.size(), 13u);
    for (std::size_t k = 0; k < 13; ++k)
    {
        EXPECT_NEAR(std::sqrt(analyser.bandLowHz[k] * analyser.bandHighHz[k]), centres[k], 0.1) << k;
        EXPECT_NEAR(analyser.bandHighHz[k] / analyser.bandLowHz[k], std::sqrt(2.0), 1e-5) << k;
        if (k > 0)
        {
            // Compared exactly, since any difference would leave a gap or an overlap between two
            // bands.
            EXPECT_EQ(analyser.bandLowHz[k], analyser.bandHighHz[k - 1]) << "adjacent bands touch";
        }
    }
    EXPECT_NEAR(analyser.bandLowHz[0], 105.1, 0.1);
    EXPECT_NEAR(analyser.bandHighHz[12], 9513.7, 0.1);

    // A rate of zero or below falls back to 48000. The same analyser is prepared again each time,
    // so prepare may be called repeatedly.
    for (const double bad : {0.0, -44100.0})
    {
        analyser.prepare(bad);
        EXPECT_EQ(analyser.sampleRate, 48000.0) << bad;
    }
}

/** A mono tone fed in pieces of the given length. */
SpectralFrames toneFrames(double hz, int samples, int piece, int channels = 1, double rate = 48000.0)
{
    SpectralAnalyser analyser;
    analyser.prepare(rate);
    std::vector<float> tone(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        tone[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    // The last piece is cut to what is left: 6143 samples in pieces of 777 make seven full ones
    // and one of 704. With no samples, process is not called at all and takeFrames must still give
    // an empty result.
    for (int first = 0; first < samples; first += piece)
    {
        // Every channel points at the same tone, so adding channels changes only the total power.
        std::vector<const float*> pointers(static_cast<std::size_t>(channels), tone.data() + first);
        analyser.process(pointers.data(), channels, std::min(piece, samples - first));
    }
    return analyser.takeFrames();
}

TEST(SpectralAnalyser, TheFirstFrameCompletesAfter6143SamplesThenOneEvery2048)
{
    struct Case
    {
        int samples;
        std::int64_t frames;
    };
    // From 4095 samples on, the count is (samples - 4095) / 2048 rounded down: 8190 gives 1, 8191
    // gives 2, and 26623 gives 11.
    const Case cases[] = {{0, 0}, {4096, 0}, {6142, 0}, {6143, 1}, {8190, 1}, {8191, 2}, {6143 + 10 * 2048, 11}};
    // The frames must not depend on how the input is cut, whether into single samples, uneven
    // pieces or one block larger than the whole signal.
    for (const int piece : {1, 777, 4096, 100000})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.samples << " samples in pieces of " << piece);
            const auto frames = toneFrames(1000.0, c.samples, piece);
            EXPECT_EQ(frames.frameCount(), c.frames);
            EXPECT_EQ(frames.levels.size(), static_cast<std::size_t>(c.frames) * 13);
        }
}

TEST(SpectralAnalyser, AToneGivesItsHighestLevelInItsOwnBand)
{
    struct Case
    {
        double hz;
        int band;
    };
    // The band is twice the number of octaves above 125 Hz: 1000 Hz is three octaves up and falls
    // in band 6.
    const Case cases[] = {{125.0, 0}, {250.0, 2}, {1000.0, 6}, {2000.0, 8}, {4000.0, 10}, {8000.0, 12}};
    for (const double rate : {44100.0, 48000.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << rate);
            const auto frames = toneFrames(c.hz, 20000, 512, 1, rate);
            // Without a frame, going back 13 levels from the end would leave the vector.
            ASSERT_GE(frames.frameCount(), 1);
            // The 13 levels of the last frame, as levels are stored frame after frame.
            const auto last = frames.levels.end() - 13;
            EXPECT_EQ(std::max_element(last, frames.levels.end()) - last, c.band);
            EXPECT_GT(*std::max_element(last, frames.levels.end()), *std::min_element(last, frames.levels.end()) + 30);
        }
}

TEST(SpectralAnalyser, ChannelsAddTheirPowersAndTheFirstCallFixesTheirCount)
{
    const auto one = toneFrames(1000.0, 10000, 1000, 1);
    const auto two = toneFrames(1000.0, 10000, 1000, 2);
    ASSERT_EQ(one.frameCount(), two.frameCount());
    // Two equal channels give twice the power, 3.01 dB. Adding the samples before the transform
    // would give 6.02 dB.
    EXPECT_NEAR(two.levels[6] - one.levels[6], 10.0 * std::log10(2.0), 1e-3);

    // Two channels first, then four offered: only the first two are read.
    SpectralAnalyser analyser;
    analyser.prepare(48000.0);
    std::vector<float> tone(10000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000.0));
    // Offered only as channels three and four, where reading it would change the levels.
    const std::vector<float> loud(10000, 0.9f);
    const float* first[] = {tone.data(), tone.data()};
    analyser.process(first, 2, 5000);
    // Continues the tone where the first call stopped, so the 10000 samples match those behind
    // two.
    const float* then[] = {tone.data() + 5000, tone.data() + 5000, loud.data(), loud.data()};
    analyser.process(then, 4, 5000);
    EXPECT_EQ(analyser.channelCount, 2);
    const auto frames = analyser.takeFrames();
    ASSERT_EQ(frames.levels.size(), two.levels.size());
    for (std::size_t i = 0; i < frames.levels.size(); ++i)
        EXPECT_FLOAT_EQ(frames.levels[i], two.levels[i]) << i;
    // takeFrames empties the levels and band edges in the analyser, while the window and binBand
    // stay usable, as the next test relies on.
    EXPECT_TRUE(analyser.frameLevels.empty());
    EXPECT_TRUE(analyser.bandLowHz.empty()) << "taken out";

    // Silence sits at the floor.
    const auto silent = toneFrames(0.0, 7000, 7000);
    ASSERT_EQ(silent.frameCount(), 1);
    for (const float level : silent.levels)
        EXPECT_EQ(level, -140.0f);
    EXPECT_EQ(SpectralFrames{}.frameCount(), 0);
}

// The analyser's own single-precision transform gives the band levels of a double-precision reference DFT.
TEST(SpectralAnalyser, BandLevelsAreThoseOfTheReferenceTransform)
{
    std::vector<float> noise(9000);
    // A fixed start value gives the same noise on every run.
    std::uint32_t state = 7;
    for (auto& x : noise)
    {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 fit a float exactly and give values from -0.5 up to
        // just below 0.5.
        x = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    SpectralAnalyser analyser;
    analyser.prepare(44100.0);
    const float* channels[] = {noise.data()};
    analyser.process(channels, 1, 8191); // two frames: the second covers samples 4095..8190
    const auto frames = analyser.takeFrames();
    ASSERT_EQ(frames.frameCount(), 2);

    std::vector<std::complex<double>> spectrum(4096);
    // Starts at 4095 to match the second frame, and uses the analyser's own window so that only
    // the transforms differ.
    for (std::size_t i = 0; i < 4096; ++i)
        spectrum[i] = noise[4095 + i] * analyser.window[i];
    fftRadix2(spectrum, false);
    std::vector<double> power(13, 0.0);
    // Adds the squared magnitudes of a band's bins with no scaling, so the levels are expected to
    // be unscaled too.
    for (std::size_t j = 1; j < 2048; ++j)
        if (analyser.binBand[j] >= 0)
            power[static_cast<std::size_t>(analyser.binBand[j])] += std::norm(spectrum[j]);
    for (std::size_t b = 0; b < 13; ++b)
        EXPECT_NEAR(frames.levels[13 + b], 10.0 * std::log10(power[b]), 1e-3) << b;
}

TEST(SpectralAnalyser, PowerSumsAndPercentiles)
{
    struct PowerCase
    {
        std::vector<float> values;
        int count;
        float expected;
    };
    // A count of zero or below gives the floor whatever the values, so the empty vector's pointer
    // is never needed. Two levels of 0 dB add up to 10 log10(2) = 3.0103, -200 is raised to the
    // floor of -140, and -100 beside 10 is too small to show.
    const PowerCase sums[] = {
        {{}, 0, -140.0f},           {{0.0f}, 0, -140.0f},    {{0.0f}, -3, -140.0f},        {{-20.0f}, 1, -20.0f},
        {{0.0f, 0.0f}, 2, 3.0103f}, {{-200.0f}, 1, -140.0f}, {{10.0f, -100.0f}, 2, 10.0f},
    };
    for (const auto& c : sums)
        EXPECT_NEAR(bandPowerDb(c.count, c.values.data()), c.expected, 1e-4) << c.count;

    struct PercentileCase
    {
        std::vector<float> values;
        double fraction;
        float expected;
    };
    // The rank in ascending order is fraction x (count - 1), cut to a whole number: 0.5 x 3 = 1.5
    // picks index 1, the value 2. Fractions outside 0 to 1 are limited to the ends, NaN gives the
    // lowest value and an empty list 0. The values are passed unsorted.
    const PercentileCase percentiles[] = {
        {{}, 0.5, 0.0f},
        {{3, 1, 2}, 0.5, 2.0f},
        {{4, 1, 3, 2}, 0.5, 2.0f}, // the lower median of an even count
        {{4, 1, 3, 2}, 0.0, 1.0f},
        {{4, 1, 3, 2}, 1.0, 4.0f},
        {{4, 1, 3, 2}, 0.9, 3.0f}, // rank trunc(2.7)
        {{4, 1, 3, 2}, -1.0, 1.0f},
        {{4, 1, 3, 2}, 7.0, 4.0f},
        {{4, 1, 3, 2}, std::nan(""), 1.0f},
    };
    for (const auto& c : percentiles)
        EXPECT_EQ(percentile(c.values, c.fraction), c.expected) << c.fraction;
}
} // namespace
} // namespace quillon

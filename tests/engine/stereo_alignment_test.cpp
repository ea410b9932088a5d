#include "engine/stereo_alignment.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/stepped_noise.h"

namespace quillon
{
namespace
{
constexpr double signalRate = 12000.0; // a 48 kHz render decimated by 4

/** Programme-like material at the signal rate: noise whose level jumps every 50 to 500 ms (0 to -40 dB). */
std::vector<float> programme(double seconds, std::uint32_t seed = 7)
{
    return testing::steppedNoise(seconds, signalRate, seed, 0.0, 40.0);
}

/** The signal delayed by a whole number of samples, silence before it (negative: its start cut off). */
std::vector<float> delayed(const std::vector<float>& x, std::int64_t samples)
{
    std::vector<float> y(x.size() + static_cast<std::size_t>(std::max<std::int64_t>(0, samples)), 0.0f);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(x.size()); ++i)
        if (const auto j = i + samples; j >= 0 && j < static_cast<std::int64_t>(y.size()))
            y[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(i)];
    return y;
}

struct AlignmentCase
{
    const char* name;
    double seconds;
    double offsetSeconds;
    bool driftMeasured; ///< the programme is longer than three 4 s windows
    bool driftValid;    ///< and the two drift windows lie 20 s or more apart
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const AlignmentCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoAlignment : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P(StereoAlignment, FindsTheOffsetOfTheSameMaterial)
{
    const auto& c = GetParam();
    const auto render = programme(c.seconds);
    const auto stereo = delayed(render, std::lround(c.offsetSeconds * signalRate));
    const auto estimate = estimateOffsetAndDrift(render, stereo, signalRate, 15.0);
    EXPECT_TRUE(estimate.found);
    EXPECT_GT(estimate.confidence, 0.95f);
    EXPECT_NEAR(estimate.offsetSeconds, c.offsetSeconds, 0.0002);
    if (!c.driftMeasured)
    {
        EXPECT_EQ(estimate.firstTimeSeconds, 0.0);
        EXPECT_EQ(estimate.lastTimeSeconds, 0.0);
        EXPECT_FALSE(estimate.driftValid);
        return;
    }
    EXPECT_NEAR(estimate.firstOffsetSeconds, c.offsetSeconds, 0.0002);
    EXPECT_NEAR(estimate.lastOffsetSeconds, c.offsetSeconds, 0.0002);
    EXPECT_LT(estimate.firstTimeSeconds, c.seconds / 3.0);
    EXPECT_GT(estimate.lastTimeSeconds, c.seconds * 2.0 / 3.0);
    EXPECT_GT(estimate.firstConfidence, 0.9f);
    EXPECT_GT(estimate.lastConfidence, 0.9f);
    EXPECT_EQ(estimate.driftValid, c.driftValid);
}

INSTANTIATE_TEST_SUITE_P(Offsets, StereoAlignment,
                         ::testing::Values(AlignmentCase{"late_250_ms_over_a_minute", 60.0, 0.25, true, true},
                                           AlignmentCase{"early_180_ms_over_a_minute", 60.0, -0.18, true, true},
                                           AlignmentCase{"late_250_ms_over_15_s_windows_too_close", 15.0, 0.25, true,
                                                         false},
                                           AlignmentCase{"late_250_ms_over_10_s_no_drift", 10.0, 0.25, false, false},
                                           AlignmentCase{"late_12_s", 60.0, 12.0, true, true},
                                           AlignmentCase{"in_time", 60.0, 0.0, true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

/** Tonal material as a function of time (seconds; silence before 0): two tones whose pitch and level change
    every 50 to 500 ms. Its correlation has side lobes a few milliseconds from its peak, as music has. */
class TonalProgramme
{
  public:
    explicit TonalProgramme(double seconds)
    {
        std::uint32_t state = 1234;
        const auto next = [&]
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<double>(state >> 8) / 16777216.0;
        };
        for (double t = 0.0; t < seconds + 1.0; t += 0.05 + 0.45 * next())
            segments.push_back({t, std::pow(10.0, -30.0 * next() / 20.0), 110.0 * std::pow(2.0, 4.0 * next())});
    }

    float at(double t) const
    {
        if (t < 0.0)
            return 0.0f;
        const auto& s = *std::prev(std::upper_bound(segments.begin(), segments.end(), t,
                                                    [](double time, const Segment& x) { return time < x.start; }));
        const double w = 2.0 * std::numbers::pi * s.pitch * t;
        return static_cast<float>(s.level * (0.6 * std::sin(w) + 0.3 * std::sin(2.7 * w)));
    }

  private:
    struct Segment
    {
        double start, level, pitch;
    };
    std::vector<Segment> segments;
};

struct PolarityCase
{
    const char* name;
    bool inverted;
    double offsetSeconds; ///< at the start of the programme
    double driftPpm;      ///< how much the offset grows per second of programme, in millionths
};

void PrintTo(const PolarityCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoAlignmentPolarity : public ::testing::TestWithParam<PolarityCase>
{
};

// An inverted version matches at the same lag with a negative correlation; aligned on the highest positive
// value it would lock on a side lobe, milliseconds away.
TEST_P(StereoAlignmentPolarity, AlignsOnTheMagnitudeAndTellsTheInversion)
{
    const auto& c = GetParam();
    constexpr double seconds = 60.0;
    const TonalProgramme material(seconds);
    const double speed = 1.0 + c.driftPpm * 1e-6;
    const double sign = c.inverted ? -1.0 : 1.0;
    std::vector<float> render(static_cast<std::size_t>(seconds * signalRate));
    // The whole programme in both: a late version lasts longer.
    std::vector<float> stereo(render.size() + static_cast<std::size_t>(std::max(0.0, c.offsetSeconds) * signalRate));
    for (std::size_t i = 0; i < render.size(); ++i)
        render[i] = material.at(static_cast<double>(i) / signalRate);
    for (std::size_t i = 0; i < stereo.size(); ++i)
    {
        // The material of render time u plays at u * speed + offset.
        const double t = static_cast<double>(i) / signalRate;
        stereo[i] = static_cast<float>(sign * material.at((t - c.offsetSeconds) / speed));
    }
    const auto lagAt = [&](double renderTime) { return c.offsetSeconds + (speed - 1.0) * renderTime; };

    const auto estimate = estimateOffsetAndDrift(render, stereo, signalRate, 15.0);
    ASSERT_TRUE(estimate.found);
    EXPECT_EQ(estimate.polarityInverted, c.inverted);
    EXPECT_GE(estimate.offsetSeconds, std::min(lagAt(0.0), lagAt(seconds)) - 0.0003);
    EXPECT_LE(estimate.offsetSeconds, std::max(lagAt(0.0), lagAt(seconds)) + 0.0003);
    ASSERT_TRUE(estimate.driftValid);
    EXPECT_NEAR(estimate.firstOffsetSeconds, lagAt(estimate.firstTimeSeconds), 0.0003);
    EXPECT_NEAR(estimate.lastOffsetSeconds, lagAt(estimate.lastTimeSeconds), 0.0003);
    EXPECT_GT(estimate.firstConfidence, 0.9f);
    EXPECT_GT(estimate.lastConfidence, 0.9f);
}

INSTANTIATE_TEST_SUITE_P(
    Polarity, StereoAlignmentPolarity,
    ::testing::Values(PolarityCase{"normal_137_ms", false, 0.137, 0.0},
                      PolarityCase{"inverted_137_ms", true, 0.137, 0.0},
                      PolarityCase{"inverted_180_ms_early", true, -0.18, 0.0},
                      PolarityCase{"normal_250_ms_120_ppm_fast", false, 0.25, 120.0},
                      PolarityCase{"inverted_250_ms_120_ppm_fast", true, 0.25, 120.0},
                      PolarityCase{"inverted_2_s_100_ppm_slow", true, 2.0, -100.0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StereoAlignment, NothingToAlign)
{
    struct Case
    {
        const char* name;
        std::vector<float> render;
        std::vector<float> stereo;
    };
    const auto material = programme(20.0);
    for (const auto& c : {Case{"silent_render", std::vector<float>(240000, 0.0f), material},
                          Case{"silent_both", std::vector<float>(240000, 0.0f), std::vector<float>(240000, 0.0f)},
                          Case{"unrelated_material", material, programme(20.0, 99)},
                          Case{"render_under_1_s", programme(0.99), material},
                          Case{"stereo_under_1_s", material, programme(0.99)}, Case{"empty", {}, {}}})
    {
        const auto estimate = estimateOffsetAndDrift(c.render, c.stereo, signalRate, 15.0);
        EXPECT_FALSE(estimate.found) << c.name;
        EXPECT_LT(estimate.confidence, 0.5f) << c.name;
        EXPECT_FALSE(estimate.driftValid) << c.name;
        // No lag beats another on silence: the offset stays 0, not the first lag searched (-15 s).
        if (std::string(c.name).rfind("silent", 0) == 0 || std::string(c.name).find("under") != std::string::npos ||
            std::string(c.name) == "empty")
        {
            EXPECT_EQ(estimate.offsetSeconds, 0.0) << c.name;
            EXPECT_EQ(estimate.confidence, 0.0f) << c.name;
        }
    }
}

TEST(StereoAlignment, EnvelopeIsTheMovementOfTheLevel)
{
    // A steady signal has no movement; a 20 dB step moves the envelope up after it; silence sits at the floor.
    const std::vector<float> steady(12000, 0.25f);
    for (const float v : envelopeDb(steady, 120))
        EXPECT_NEAR(v, 0.0f, 1e-4f);
    EXPECT_EQ(envelopeDb(steady, 120).size(), 100u);
    EXPECT_EQ(envelopeDb(std::vector<float>(1199, 0.1f), 120).size(), 9u);
    EXPECT_EQ(envelopeDb(steady, 0).size(), steady.size()) << "a block size below 1 counts as 1";

    std::vector<float> step(24000, 0.01f);
    std::fill(step.begin() + 12000, step.end(), 0.1f);
    const auto moved = envelopeDb(step, 120);
    EXPECT_NEAR(moved[0], 0.0f, 1e-4f);                    // 25 quiet blocks before, 26 after: all quiet
    EXPECT_NEAR(moved[99], -20.0f * 25.0f / 51.0f, 1e-3f); // the last quiet block sees 25 loud ones
    EXPECT_NEAR(moved[100], 20.0f * 25.0f / 51.0f, 1e-3f); // the first loud block sees 25 quiet ones
    for (const float v : envelopeDb(std::vector<float>(12000, 0.0f), 120))
        EXPECT_EQ(v, 0.0f);
}

TEST(StereoAlignment, CorrelationRangesFollowTheSignOfTheLag)
{
    const std::vector<float> a = {1, 2, 3, 4, 5};
    const std::vector<float> b = {0, 0, 1, 2, 3, 4, 5};
    struct Case
    {
        std::int64_t lag, start, end;
        double expected;
    };
    for (const auto& c : {Case{2, 0, 5, 1.0}, Case{-2, 0, 5, (3.0 * 0 + 4 * 0 + 5 * 1) / std::sqrt(50.0 * 1.0)},
                          Case{2, 1, 3, 1.0}, Case{7, 0, 5, 0.0}, Case{-5, 0, 5, 0.0}, Case{2, 3, 3, 0.0}})
        EXPECT_NEAR(envelopeCorrelationAt(a, b, c.lag, c.start, c.end), c.expected, 1e-12)
            << "lag " << c.lag << " [" << c.start << ", " << c.end << ")";
    EXPECT_EQ(envelopeCorrelationAt(std::vector<float>(5, 0.0f), b, 2, 0, 5), 0.0) << "no energy on one side";
}

TEST(StereoAlignment, LoudestWindow)
{
    std::vector<float> x(1000, 0.1f);
    std::fill(x.begin() + 600, x.begin() + 700, 1.0f);
    struct Case
    {
        const char* name;
        std::int64_t begin, end, length, step, expected;
    };
    for (const auto& c :
         {Case{"burst", 0, 1000, 100, 50, 600}, Case{"within_a_range", 0, 500, 100, 50, 0},
          Case{"step_below_one_counts_as_one", 550, 1000, 100, 0, 600},
          Case{"window_longer_than_range", 900, 1000, 200, 50, 800},
          Case{"window_longer_than_signal", 0, 1000, 2000, 50, 0}, Case{"range_past_the_end", 950, 5000, 100, 50, 900}})
        EXPECT_EQ(loudestWindowStart(x, c.begin, c.end, c.length, c.step), c.expected) << c.name;
}

TEST(StereoAlignment, RefinedLagFallsBetweenSamples)
{
    // A slow sine delayed by 2.25 samples: the parabola places the lag between the 2 and 3 sample lags.
    std::vector<float> a(4000), b(4000);
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        a[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) * std::sin(0.0031 * static_cast<double>(i)));
        b[i] = static_cast<float>(std::sin(0.05 * (static_cast<double>(i) - 2.25)) *
                                  std::sin(0.0031 * (static_cast<double>(i) - 2.25)));
    }
    double best = 0.0;
    const double lag = refineLag(a, b, 0, 10, 100, 3000, best);
    EXPECT_GT(lag, 2.0);
    EXPECT_LT(lag, 2.5);
    EXPECT_GT(best, 0.99);

    // The best lag at the edge of the search is not interpolated.
    EXPECT_EQ(refineLag(a, b, -8, 2, 100, 3000, best), -6.0);
}
} // namespace
} // namespace quillon

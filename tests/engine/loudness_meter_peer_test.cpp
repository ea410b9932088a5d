// Compares the meter with an independent BS.1770 implementation (libebur128, called through its public
// interface) on seeded random 7.1.4 programmes.

#include "engine/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/channel_weights.h"
#include "engine/speaker_layouts.h"
#include "support/ebur128_peer.h"
#include "support/loudness_signals.h"

namespace quillon
{
namespace
{
using testing::PeerReadings;

struct Programme
{
    uint32_t seed;
    double rate;
    double seconds;

    friend void PrintTo(const Programme& p, std::ostream* out)
    {
        *out << "seed " << p.seed << ", " << p.rate << " Hz, " << p.seconds << " s";
    }
};

// The loudness range of a series of short-term values, computed directly: the absolute gate at -70 LUFS,
// the relative gate 20 LU below their mean energy, then the 95th less the 10th percentile of the rest.
double rangeOf(std::vector<double> values)
{
    std::erase_if(values, [](double v) { return v < -70.0; });
    if (values.empty())
        return 0.0;
    double energy = 0.0;
    for (double v : values)
        energy += std::pow(10.0, (v + 0.691) / 10.0);
    const double gate = 10.0 * std::log10(energy / static_cast<double>(values.size())) - 0.691 - 20.0;
    std::erase_if(values, [gate](double v) { return v < gate; });
    std::sort(values.begin(), values.end());
    auto percentile = [&](double p)
    { return values[static_cast<size_t>(std::floor(static_cast<double>(values.size() - 1) * p))]; };
    return std::max(0.0, percentile(0.95) - percentile(0.10));
}

class LoudnessPeerComparison : public ::testing::TestWithParam<Programme>
{
};

TEST_P(LoudnessPeerComparison, AgreesWithAnIndependentMeter)
{
    const Programme& p = GetParam();
    const std::vector<float> weights = channelWeightsForOutput(outputChoices()[4]); // 7.1.4
    ASSERT_EQ(weights.size(), 12u);
    const auto signal = testing::randomProgramme(p.seed, p.rate, 12, p.seconds);

    // Both fed block by block, keeping every short-term value (of the peer, whose readings cost a pass over
    // its last 3 s, one a second).
    constexpr size_t peerShortTermEvery = 10;
    LoudnessMeter meter;
    meter.prepare(p.rate, weights);
    std::vector<double> shortTerms;
    const size_t frames = signal[0].size();
    const float* at[12];
    for (size_t done = 0; done + static_cast<size_t>(meter.blockLength) <= frames; done += meter.blockLength)
    {
        for (size_t c = 0; c < 12; ++c)
            at[c] = signal[c].data() + done;
        meter.processPlanar(at, 12, meter.blockLength);
        shortTerms.push_back(meter.shortTermLufs);
    }
    const LoudnessResults ours = meter.getResults();
    const auto interleaved = testing::interleave(signal);
    const PeerReadings peer = testing::measureWithPeer(interleaved.data(), frames, weights, p.rate,
                                                       static_cast<size_t>(meter.blockLength), peerShortTermEvery);

    // The programme exercises the gates: it reads well above the absolute gate and has a real range.
    ASSERT_GT(ours.integrated, -40.0f);
    EXPECT_GT(ours.loudnessRange, 5.0f);
    EXPECT_NEAR(ours.integrated, peer.integrated, 0.1);
    EXPECT_NEAR(ours.loudnessRange, peer.loudnessRange, 1.0);
    for (int c = 0; c < 12; ++c)
        EXPECT_NEAR(meter.channelTruePeakDb(c), peer.truePeakDb[static_cast<size_t>(c)], 0.3) << "channel " << c;
    EXPECT_NEAR(ours.truePeak, peer.maxTruePeakDb, 0.3);

    // The short-term values that the range is made of agree block for block. The peer draws its range from
    // one of them a second, this meter from every one, so the two ranges differ by that sampling alone; the
    // range this meter gives from its histogram is that of all its short-term values.
    ASSERT_EQ(peer.shortTermLufs.size(), shortTerms.size() / peerShortTermEvery);
    for (size_t s = 2; s < peer.shortTermLufs.size(); ++s)
    {
        const double value = shortTerms[(s + 1) * peerShortTermEvery - 1];
        if (value > -70.0)
        {
            EXPECT_NEAR(value, peer.shortTermLufs[s], 0.01) << "at " << s + 1 << " s";
        }
    }
    const std::vector<double> valid(shortTerms.begin() + 29, shortTerms.end());
    EXPECT_NEAR(ours.loudnessRange, rangeOf(valid), 0.15);
}

INSTANTIATE_TEST_SUITE_P(SeededProgrammes, LoudnessPeerComparison,
                         ::testing::Values(Programme{1, 48000, 60}, Programme{2, 44100, 60}, Programme{3, 48000, 75}));

// The peer is set up to weigh as ours does: a lone surround channel reads 1.41 louder for both.
TEST(LoudnessPeerComparison, WeighsChannelsAsTheMeterDoes)
{
    const std::vector<float> weights = {1.0f, 1.41f, 0.0f};
    for (size_t lit = 0; lit < weights.size(); ++lit)
    {
        std::vector<double> levels(3, NAN);
        levels[lit] = -20.0;
        const auto signal = testing::toneProgramme(48000, 1000, 0, {{5, levels}});
        LoudnessMeter meter;
        meter.prepare(48000, weights);
        const auto pointers = testing::channelPointers(signal);
        meter.processPlanar(pointers.data(), 3, static_cast<int>(signal[0].size()));
        const auto interleaved = testing::interleave(signal);
        const PeerReadings peer = testing::measureWithPeer(interleaved.data(), signal[0].size(), weights, 48000);
        const float ours = meter.getResults().integrated;
        if (weights[lit] == 0.0f)
        {
            EXPECT_EQ(ours, -1000.0f);
            EXPECT_FALSE(std::isfinite(peer.integrated) && peer.integrated > -70.0);
        }
        else
            EXPECT_NEAR(ours, peer.integrated, 0.01) << "channel " << lit;
    }
}
} // namespace
} // namespace quillon

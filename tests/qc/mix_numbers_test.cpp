/*
 * Pins the edge values of the small calculations behind the mix figures, from speaker zones and
 * band powers to drift and peak to loudness. Literals go straight into the functions and results
 * are compared at once; no state passes from one test to another. The common rule is that missing,
 * empty or zero input gives a plain 0, not NaN or infinity. Exact comparisons are used where a
 * sentinel, cap or floor decides the result, tolerances where a logarithm or quotient does.
 */
#include "qc/mix_numbers.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
using namespace quillon;

// The limits have to be compared as floats. 0.1f widened to double is about 0.1000000015, so
// against a double 0.1 the first edge speaker would turn from Front into Height; 0.05f would
// likewise turn Surround into Front.
TEST(MixNumbers, SpeakerZoneComparesInSinglePrecision)
{
    struct Case
    {
        Speaker speaker;
        SpeakerZone zone;
    };
    const std::vector<Case> cases = {
        {{"LFE", 0.0f, 1.0f, 1.0f, true}, SpeakerZone::Lfe}, // the LFE flag wins over the position
        {{"Ltf", -1.0f, 0.5f, 1.0f, false}, SpeakerZone::Height},
        {{"edge", 0.0f, 1.0f, 0.1f, false}, SpeakerZone::Front}, // z 0.1 exactly is no height
        {{"above", 0.0f, 1.0f, 0.1001f, false}, SpeakerZone::Height},
        {{"Lss", -1.0f, 0.0f, 0.0f, false}, SpeakerZone::Surround},
        {{"edge", 0.0f, 0.05f, 0.0f, false}, SpeakerZone::Surround}, // y 0.05 exactly is a surround
        {{"ahead", 0.0f, 0.0501f, 0.0f, false}, SpeakerZone::Front},
        {{"C", 0.0f, 1.0f, 0.0f, false}, SpeakerZone::Front},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speakerZone(c.speaker), c.zone) << c.speaker.name << " " << c.speaker.y << " " << c.speaker.z;
}

TEST(MixNumbers, SpeakerZonesOfTheImmersiveLayout)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    ASSERT_EQ(layout.speakerCount(), 12);
    std::string zones;
    // Writing each zone as the digit of its enumerator checks all twelve speakers in one string.
    // Renumbering SpeakerZone or reordering the layout therefore changes the expected text.
    for (const auto& s : layout.speakers)
        zones += static_cast<char>('0' + static_cast<int>(speakerZone(s)));
    // L R C LFE Lss Rss Lrs Rrs Ltf Rtf Ltr Rtr
    EXPECT_EQ(zones, "000311112222");
}

TEST(MixNumbers, DbToPowerTreatsMissingLevelsAsNoEnergy)
{
    EXPECT_EQ(dbToPower(-999.0f), 0.0);
    EXPECT_EQ(dbToPower(-1000.0f), 0.0);
    EXPECT_DOUBLE_EQ(dbToPower(0.0f), 1.0);
    EXPECT_DOUBLE_EQ(dbToPower(-70.0f), 1e-7);
    EXPECT_DOUBLE_EQ(dbToPower(-998.0f), std::pow(10.0, -99.8));
}

TEST(MixNumbers, BlockPowerReadsOnlyBlocksThatExist)
{
    const std::vector<std::vector<float>> series = {{0.0f, -10.0f}, {-1000.0f}, {}};
    EXPECT_DOUBLE_EQ(blockPower(series, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(blockPower(series, 0, 1), 0.1);
    EXPECT_EQ(blockPower(series, 0, 2), 0.0); // beyond the track's series
    EXPECT_EQ(blockPower(series, 1, 0), 0.0); // no value
    EXPECT_EQ(blockPower(series, 2, 0), 0.0); // empty series
    EXPECT_EQ(blockPower(series, 3, 0), 0.0); // no such track
}

TEST(MixNumbers, BalanceIsFiniteAndCapped)
{
    EXPECT_EQ(balanceDb(0.0, 0.0, 0.0), 0.0);
    // 1.0 against an empty side would be about 90 dB with the 1e-9 floor, so the cap decides here.
    EXPECT_EQ(balanceDb(1.0, 0.0, 1.0), 60.0);
    EXPECT_EQ(balanceDb(0.0, 1.0, 1.0), -60.0);
    EXPECT_NEAR(balanceDb(2.0, 1.0, 3.0), 10.0 * std::log10(2.0), 1e-6);
    // A side without energy against a small total still stays finite within the cap.
    EXPECT_NEAR(balanceDb(1e-3, 0.0, 1.0), 60.0, 1e-9);
    // Far below the cap the floor itself shows: 1.001e-9 / 1e-9 is only about 0.004 dB.
    EXPECT_NEAR(balanceDb(1e-12, 0.0, 1.0), 10.0 * std::log10((1e-9 + 1e-12) / 1e-9), 1e-9);
}

TEST(MixNumbers, ToneTiltFloorsEmptyBands)
{
    EXPECT_EQ(toneTiltDb({1.0, 0.0, 0.0}), 0.0);
    EXPECT_NEAR(toneTiltDb({0.0, 1.0, 0.1}), -10.0, 1e-12);
    // 1e-4 over a floor of 1e-6 gives 20 dB. The floor replaces the empty band and is not added to
    // both, which would give 20.04.
    EXPECT_NEAR(toneTiltDb({0.0, 0.0, 1e-4}), 20.0, 1e-9);
}

TEST(MixNumbers, SharesAreZeroWithoutATotal)
{
    EXPECT_EQ(rawShare(1.0, 0.0), 0.0);
    EXPECT_EQ(rawShare(1.0, -1.0), 0.0);
    EXPECT_DOUBLE_EQ(rawShare(1.0, 4.0), 0.25);
    // The flag alone forces 0, although the quotient would be 0.25.
    EXPECT_EQ(perceptualShare(1.0, 4.0, false), 0.0);
    EXPECT_EQ(perceptualShare(1.0, 0.0, true), 0.0);
    EXPECT_DOUBLE_EQ(perceptualShare(1.0, 4.0, true), 0.25);
}

TEST(MixNumbers, MergeCloseTimesKeepsInstantsApartFromTheLastKept)
{
    struct Case
    {
        std::vector<double> in;
        std::vector<double> out;
    };
    // Input may be unsorted; output is ascending and holds original instants, not averages. A gap
    // of 0.04 s merges, one of 0.05 s does not. NaN is dropped, as it has no place in a sorted
    // order.
    const std::vector<Case> cases = {
        {{}, {}},
        {{2.0, 1.0, 1.04}, {1.0, 2.0}},
        {{1.0, 1.04, 1.08}, {1.0, 1.08}}, // measured from the last kept, not the neighbour
        {{1.0, 1.05, 1.1}, {1.0, 1.05, 1.1}},
        {{3.0, 3.0, 3.0}, {3.0}},
        {{std::numeric_limits<double>::quiet_NaN(), 2.0, 1.0}, {1.0, 2.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mergeCloseTimes(c.in), c.out);
}

TEST(MixNumbers, DriftNeedsTwoDistinctMeasuringTimes)
{
    // One estimate is changed step by step, so each expectation depends on the assignments above
    // it. Equal times and a last time before the first both give 0 instead of a division by zero
    // or a reversed sign.
    OffsetDriftEstimate e;
    e.firstTimeSeconds = 10.0;
    e.lastTimeSeconds = 10.0;
    e.firstOffsetSeconds = 0.0;
    e.lastOffsetSeconds = 0.01;
    EXPECT_EQ(driftPpm(e), 0.0);
    e.lastTimeSeconds = 5.0;
    EXPECT_EQ(driftPpm(e), 0.0);
    e.lastTimeSeconds = 110.0; // 10 ms over 100 s
    EXPECT_NEAR(driftPpm(e), 100.0, 1e-9);
    e.lastOffsetSeconds = -0.01;
    EXPECT_NEAR(driftPpm(e), -100.0, 1e-9);
    EXPECT_EQ(driftPpm(OffsetDriftEstimate{}), 0.0);
}
TEST(MixNumbers, PeakToLoudnessNeedsBothReadings)
{
    struct Case
    {
        float truePeak;
        float integrated;
        float expected;
    };
    // The result is peak minus loudness: -1 - (-23) = 22. A reading of -999 or less counts as
    // missing, while -998.5 is still used and the negative difference is not clamped.
    const Case cases[] = {
        {-1.0f, -23.0f, 22.0f},  {-1000.0f, -23.0f, 0.0f},   {-1.0f, -1000.0f, 0.0f},
        {-999.0f, -23.0f, 0.0f}, {-998.5f, -23.0f, -975.5f}, {0.5f, -10.0f, 10.5f},
    };
    for (const auto& c : cases)
    {
        LoudnessResults results;
        results.truePeak = c.truePeak;
        results.integrated = c.integrated;
        EXPECT_FLOAT_EQ(peakToLoudness(results), c.expected) << c.truePeak << " / " << c.integrated;
    }
}
} // namespace

/*
 * Checks the path from an equaliser band to a playback level. A band is designed into a filter
 * section, the sections of a profile and its preamp add up to a response in decibels, and the peak
 * and K-weighted mean of that curve decide the preamps. Null profiles in a list are skipped, and
 * unusable bands drop out instead of spoiling the sum.
 */
#include "engine/eq_design.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
using T = EqBandType;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

HeadphoneProfile profileOf(std::vector<EqBand> bands, double preampDb = 0.0)
{
    HeadphoneProfile profile;
    profile.preampDb = preampDb;
    profile.bands = std::move(bands);
    return profile;
}

double responseDb(const EqBand& band, double frequency, double rate = 48000.0)
{
    return biquadResponseAt(designEqBiquad(band, rate), frequency, rate);
}
} // namespace

TEST(EqDesign, BandShapesHaveTheirDefiningResponses)
{
    struct Case
    {
        const char* what;
        // Its values are, in order, the type, an on/off flag, the frequency in Hz, the gain in dB
        // and the Q.
        EqBand band;
        double frequency;
        double expectedDb;
        double toleranceDb;
    };
    const std::vector<Case> cases{
        {"peak at its centre", {T::PK, true, 1000, 6, 1}, 1000, 6.0, 1e-9},
        {"cut at its centre", {T::PK, true, 250, -12, 3}, 250, -12.0, 1e-9},
        {"peak far away", {T::PK, true, 1000, 6, 2}, 50, 0.0, 0.01},
        {"low shelf below", {T::LSC, true, 200, 6, 0.7}, 10, 6.0, 0.01},
        {"low shelf above", {T::LSC, true, 200, 6, 0.7}, 10000, 0.0, 0.01},
        {"low shelf at corner", {T::LSC, true, 200, 6, 0.7}, 200, 3.0, 1e-6},
        {"high shelf above", {T::HSC, true, 1000, -6, 0.7}, 20000, -6.0, 0.02},
        {"high shelf below", {T::HSC, true, 1000, -6, 0.7}, 20, 0.0, 0.01},
        {"high shelf at corner", {T::HSC, true, 1000, -6, 0.7}, 1000, -3.0, 1e-6},
        {"low-pass at corner", {T::LP, true, 1000, 12, 0.70710678118654752}, 1000, -3.0103, 1e-3},
        {"low-pass passband ignores gain", {T::LP, true, 1000, 12, 0.7071}, 20, 0.0, 1e-3},
        {"high-pass at corner", {T::HP, true, 100, 0, 0.70710678118654752}, 100, -3.0103, 1e-3},
        {"high-pass passband", {T::HP, true, 100, 0, 0.7071}, 10000, 0.0, 1e-3},
        {"unknown type", {static_cast<T>(7), true, 1000, 6, 1}, 1000, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(responseDb(c.band, c.frequency), c.expectedDb, c.toleranceDb) << c.what;
    EXPECT_EQ(designEqBiquad({static_cast<T>(-1), true, 1000, 6, 1}, 48000), Biquad{});
}

TEST(EqDesign, DesignClampsParametersWithoutChangingTheBand)
{
    struct Case
    {
        const char* what;
        EqBand given;
        // A band already within the limits, which must design to the very same coefficients as
        // `given`.
        EqBand designedAs;
        double rate;
    };
    const std::vector<Case> cases{
        {"Q below 0.05", {T::PK, true, 1000, 6, 0.01}, {T::PK, true, 1000, 6, 0.05}, 48000},
        {"Q above 40", {T::PK, true, 1000, 6, 90}, {T::PK, true, 1000, 6, 40}, 48000},
        {"frequency above 0.49 x rate", {T::PK, true, 30000, 6, 1}, {T::PK, true, 23520, 6, 1}, 48000},
        {"frequency above 0.49 x 44100", {T::HSC, true, 30000, 6, 1}, {T::HSC, true, 21609, 6, 1}, 44100},
        {"frequency below 10 Hz", {T::LSC, true, 1, 6, 1}, {T::LSC, true, 10, 6, 1}, 48000},
        {"gain above 30 dB", {T::PK, true, 1000, 40, 1}, {T::PK, true, 1000, 30, 1}, 48000},
        {"gain below -30 dB", {T::HSC, true, 1000, -45, 1}, {T::HSC, true, 1000, -30, 1}, 48000},
        {"rate 0 designs at 48000", {T::PK, true, 1000, 6, 1}, {T::PK, true, 1000, 6, 1}, 0},
        {"negative rate designs at 48000", {T::LP, true, 1000, 0, 1}, {T::LP, true, 1000, 0, 1}, -44100},
    };
    for (const Case& c : cases)
    {
        // The expected side is given the fallback rate explicitly, so it does not depend on the
        // behaviour being tested.
        const Biquad expected = designEqBiquad(c.designedAs, c.rate > 0 ? c.rate : 48000.0);
        EXPECT_EQ(designEqBiquad(c.given, c.rate), expected) << c.what;
    }
    // Values that are not finite are rejected, not clamped: an infinite gain gives the default
    // section, not one of 30 dB. Exact equality also rules out NaN coefficients, since NaN equals
    // nothing.
    EXPECT_EQ(designEqBiquad({T::PK, true, kNan, 6, 1}, 48000), Biquad{});
    EXPECT_EQ(designEqBiquad({T::PK, true, 1000, kInf, 1}, 48000), Biquad{});
}

TEST(EqDesign, ResponseFrequencyIsHeldBetween1HzAndHalfTheRate)
{
    // `peak` holds a high shelf here; its rise towards half the rate makes the upper limit worth
    // testing.
    const Biquad peak = designEqBiquad({T::HSC, true, 5000, 6, 1}, 44100);
    EXPECT_EQ(biquadResponseAt(peak, 0.0, 44100), biquadResponseAt(peak, 1.0, 44100));
    EXPECT_EQ(biquadResponseAt(peak, -5.0, 44100), biquadResponseAt(peak, 1.0, 44100));
    EXPECT_EQ(biquadResponseAt(peak, 30000.0, 44100), biquadResponseAt(peak, 22050.0, 44100));
    // A zero of the response is reported at -180 dB, not minus infinity.
    const Biquad notch{0.5, 0.0, -0.5, 0.0, 0.0}; // zeros at DC and Nyquist
    EXPECT_DOUBLE_EQ(biquadResponseAt(notch, 24000.0, 48000), -180.0);
}

TEST(EqDesign, ProfileResponseUsesTheFirst32ValidBandsAndThePreamp)
{
    const EqBand plusOne{T::PK, true, 1000, 1, 1};
    // These four bands must neither sound nor use up a place among the 32. The 40 bands after them
    // add 1 dB each at 1000 Hz, so the sum is 32 - 2.5 = 29.5 dB; had the four taken places, it
    // would be 25.5 dB.
    std::vector<EqBand> bands{{T::PK, false, 1000, 10, 1},
                              {T::PK, true, kNan, 10, 1},
                              {T::PK, true, 1000, kInf, 1},
                              {T::PK, true, 1000, 10, kNan}};
    for (int i = 0; i < 40; ++i)
        bands.push_back(plusOne);
    EXPECT_NEAR(profileResponseDb(profileOf(bands, -2.5), 1000, 48000), 32.0 - 2.5, 1e-9);
    EXPECT_NEAR(profileResponseDb(profileOf({}, -2.5), 1000, 48000), -2.5, 0.0);
    EXPECT_NEAR(profileResponseDb(profileOf({{T::PK, true, 1000, 6, 1}}), 1000, 48000), 6.0, 1e-9);
}

TEST(EqDesign, PeakIsTheHighestSummedPointAndNeverBelowZero)
{
    const HeadphoneProfile boost = profileOf({{T::PK, true, 1000, 6, 1}});
    const HeadphoneProfile cut = profileOf({{T::PK, true, 1000, -6, 1}});
    const HeadphoneProfile quieter = profileOf({}, -3);
    EXPECT_EQ(eqCurvePeakDb({}, 48000), 0.0);
    EXPECT_EQ(eqCurvePeakDb({&cut}, 48000), 0.0);
    EXPECT_EQ(eqCurvePeakDb({&quieter, nullptr}, 48000), 0.0);
    const double peak = eqCurvePeakDb({&boost}, 48000);
    EXPECT_GT(peak, 5.99); // 1 kHz falls between two of the 201 points
    EXPECT_LE(peak, 6.0);
    EXPECT_NEAR(eqCurvePeakDb({&boost, nullptr, &boost}, 48000), 2 * peak, 1e-9);
    // The curves are summed before the maximum is taken. The cut mirrors the boost and cancels it,
    // whereas adding separate peaks would give 6 + 0 = 6 dB.
    EXPECT_NEAR(eqCurvePeakDb({&boost, &cut}, 48000), 0.0, 1e-9);
}

TEST(EqDesign, WeightedMeanFollowsTheKWeighting)
{
    const HeadphoneProfile flat = profileOf({}, -4.5);
    EXPECT_EQ(eqCurveWeightedMeanDb({}, 48000), 0.0);
    // A flat curve must average to its own level whatever the weighting, which shows that the
    // weights are normalised.
    EXPECT_NEAR(eqCurveWeightedMeanDb({&flat, nullptr}, 48000), -4.5, 1e-12);

    // The K-weighting lifts the treble by about 4 dB and cuts the deep bass: the
    // same boost counts for more at 4 kHz than at 40 Hz, whatever the EQ's rate.
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        const HeadphoneProfile bass = profileOf({{T::PK, true, 40, 6, 1}});
        const HeadphoneProfile treble = profileOf({{T::PK, true, 4000, 6, 1}});
        const double bassMean = eqCurveWeightedMeanDb({&bass}, rate);
        const double trebleMean = eqCurveWeightedMeanDb({&treble}, rate);
        EXPECT_GT(bassMean, 0.0);
        // The margin of 0.3 dB makes the test fail for a weighting too weak to matter, not just
        // for a reversed one.
        EXPECT_GT(trebleMean, bassMean + 0.3) << rate;
    }
}

TEST(EqDesign, PreampsOfEmptyProfilesAreZero)
{
    const EqPreamps preamps = computeEqPreamps({}, {}, 48000);
    EXPECT_EQ(preamps.correctionDb, 0.0);
    EXPECT_EQ(preamps.withSimulationDb, 0.0);
}

TEST(EqDesign, APeakOfSixDecibelsGivesAPreampOfMinusSix)
{
    const HeadphoneProfile correction = profileOf({{T::PK, true, 1000, 6, 1}});
    const EqPreamps preamps = computeEqPreamps(correction, {}, 48000);
    EXPECT_NEAR(preamps.correctionDb, -6.0, 0.01);
    // An empty simulation leaves the curve unchanged, so both preamps must agree.
    EXPECT_DOUBLE_EQ(preamps.withSimulationDb, preamps.correctionDb);
    EXPECT_NEAR(std::pow(10.0, preamps.correctionDb / 20.0), 0.501, 0.001);
}

TEST(EqDesign, PreampsKeepTheKWeightedLevelWhenTheSimulationIsToggled)
{
    // A copy of the built-in list, so the added profiles stay local. They bring in a strong boost
    // with a positive preamp, a cut with a negative one, and an empty profile.
    auto profiles = builtinHeadphoneProfiles();
    HeadphoneProfile loud = profileOf({{T::PK, true, 2000, 12, 0.5}}, 3);
    HeadphoneProfile quiet = profileOf({{T::HSC, true, 6000, -10, 0.7}}, -6);
    profiles.push_back(loud);
    profiles.push_back(quiet);
    profiles.push_back({});
    // Each profile serves as correction and as simulation, including paired with itself, which
    // doubles its curve.
    for (const auto& correction : profiles)
        for (const auto& simulation : profiles)
        {
            const EqPreamps p = computeEqPreamps(correction, simulation, 48000);
            const double alone = eqCurveWeightedMeanDb({&correction}, 48000) + p.correctionDb;
            const double both = eqCurveWeightedMeanDb({&correction, &simulation}, 48000) + p.withSimulationDb;
            // Weighted mean plus preamp must match with and without the simulation, so switching
            // it causes no jump in loudness.
            EXPECT_NEAR(alone, both, 1e-9) << correction.name << " + " << simulation.name;
            // Neither curve may exceed 0 dB after its preamp, so the one needing more reduction
            // sets the level for both. `loud` alone peaks near 12 + 3 = 15 dB and needs a preamp
            // of about -15 dB or lower.
            EXPECT_LE(eqCurvePeakDb({&correction}, 48000) + p.correctionDb, 1e-9);
            EXPECT_LE(eqCurvePeakDb({&correction, &simulation}, 48000) + p.withSimulationDb, 1e-9);
        }
}

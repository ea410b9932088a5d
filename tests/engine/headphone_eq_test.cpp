/*
 * Tests the headphone equaliser from filter design to processed audio. designFilterSlot turns a
 * correction and a simulation profile into a row of stages and one gain, and HeadphoneEq runs such
 * a design over float blocks in place. Gains are read back from the audio in two ways: as the RMS
 * ratio of a sine, or from a block of ones when the design has no bands. The sweep compares
 * measured gains with the computed curves, and the last test changes designs on one thread while
 * another processes audio.
 */
#include "engine/headphone_eq.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
using T = EqBandType;

// Takes the bands by value, so a caller can build several profiles from one vector and still
// compare against it afterwards.
HeadphoneProfile profileOf(std::vector<EqBand> bands, double preampDb = 0.0)
{
    HeadphoneProfile profile;
    profile.preampDb = preampDb;
    profile.bands = std::move(bands);
    return profile;
}

// The same seed gives the same samples, which lets tests feed identical input to separate
// equalisers and compare the results exactly.
std::vector<float> noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    std::vector<float> samples(count);
    for (auto& s : samples)
        s = distribution(generator);
    return samples;
}

/** Gain of the equaliser in dB for a steady sine, measured as the ratio of the
    output and input RMS over whole periods after the filters have settled. */
double measuredGainDb(HeadphoneEq& eq, double frequency, double rate)
{
    // A tenth of a second, 4800 frames at 48 kHz, is left out of the measurement. It also lets the
    // tail of the previous sine fade when one equaliser is measured at several frequencies in a
    // row.
    const int settle = static_cast<int>(0.1 * rate);
    // Rounding up gives at least one whole period at low frequencies. For 30 Hz at 48 kHz, 0.05 *
    // 30 = 1.5 becomes 2 periods, which is 3200 frames. A partial period would bias the RMS.
    const int periods = static_cast<int>(std::ceil(0.05 * frequency));
    const int measure = static_cast<int>(std::lround(periods * rate / frequency));
    std::vector<float> left(static_cast<std::size_t>(settle + measure));
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = static_cast<float>(0.25 * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    // process overwrites its buffers, so the input is kept for the comparison.
    const std::vector<float> input = left;

    constexpr std::size_t block = 512;
    for (std::size_t start = 0; start < left.size(); start += block)
    {
        // The last block may be shorter: 7200 frames make 14 blocks of 512 and one of 32.
        const int n = static_cast<int>(std::min(block, left.size() - start));
        eq.process(left.data() + start, right.data() + start, n);
    }
    double in = 0.0;
    double out = 0.0;
    for (std::size_t i = static_cast<std::size_t>(settle); i < left.size(); ++i)
    {
        in += double(input[i]) * input[i];
        out += double(left[i]) * left[i];
        // Both channels got the same samples and must stay bit-identical, so reading the level
        // from the left one is enough.
        EXPECT_EQ(left[i], right[i]);
    }
    // Both sums run over the same frames, so their count cancels. The factor is 10 because the
    // sums are of squares: an output at half the input amplitude gives a ratio of 0.25, or about
    // -6.02 dB.
    return 10.0 * std::log10(out / in);
}

// Spaces 31 frequencies evenly on a logarithmic scale from 20 Hz to 20 kHz, ten steps to a decade,
// so k = 10 gives 200 Hz. The top one stays below half of 44100 Hz.
std::vector<double> sweepFrequencies()
{
    std::vector<double> frequencies;
    constexpr int count = 31;
    for (int k = 0; k < count; ++k)
        frequencies.push_back(20.0 * std::pow(1000.0, k / double(count - 1)));
    return frequencies;
}

// Reads the gain straight from the output, since a one times the gain is the gain. This works for
// designs without bands; a filter would shape the block over time and fail the equality check.
float blockGain(HeadphoneEq& eq)
{
    std::vector<float> ones(64, 1.0f);
    eq.process(ones.data(), nullptr, static_cast<int>(ones.size()));
    for (float v : ones)
        EXPECT_EQ(v, ones[0]);
    return ones[0];
}

float dbToGain(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}
} // namespace

TEST(HeadphoneEq, EmptyProfilesPassAudioUnchanged)
{
    HeadphoneEq fresh;
    HeadphoneEq emptied;
    // Goes from one band to none, so a stage or gain left over from the first design would show up
    // in the audio.
    emptied.setProfiles(profileOf({{T::PK, true, 1000, 6, 1}}), {}, true);
    emptied.setProfiles({}, {}, true);
    for (HeadphoneEq* eq : {&fresh, &emptied})
    {
        auto left = noise(4096, 1);
        auto right = noise(4096, 2);
        const auto originalLeft = left;
        const auto originalRight = right;
        eq->process(left.data(), right.data(), static_cast<int>(left.size()));
        EXPECT_EQ(left, originalLeft);
        EXPECT_EQ(right, originalRight);
    }

    // The slot starts with stale values, which the design must overwrite even when there is
    // nothing to design.
    FilterSlot slot;
    slot.stageCount = 5;
    slot.gain = 0.1f;
    designFilterSlot({}, {}, true, 48000, slot);
    EXPECT_EQ(slot.stageCount, 0);
    EXPECT_EQ(slot.gain, 1.0f);
}

TEST(HeadphoneEq, SixDecibelPeakIsBroughtBackToZeroBySixDecibelsOfPreamp)
{
    FilterSlot slot;
    designFilterSlot(profileOf({{T::PK, true, 1000, 6, 1}}), {}, true, 48000, slot);
    EXPECT_EQ(slot.stageCount, 1);
    // The automatic preamp is the negated peak: 10^(-6 / 20) is about 0.501.
    EXPECT_NEAR(slot.gain, 0.501, 0.001);

    HeadphoneEq eq;
    eq.setProfiles(profileOf({{T::PK, true, 1000, 6, 1}}), {}, true);
    // At the centre, +6 dB of band and -6 dB of preamp cancel. At 30 Hz the band has almost no
    // effect, so the preamp remains.
    EXPECT_NEAR(measuredGainDb(eq, 1000, 48000), 0.0, 0.02);
    EXPECT_NEAR(measuredGainDb(eq, 30, 48000), -6.0, 0.05);
}

TEST(HeadphoneEq, ChainUsesThe32FirstValidBandsOfEachProfile)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<EqBand> forty;
    // Each band has its own frequency, from 100 to 4000 Hz, so the last stage reveals where the
    // chain was cut: the 32nd band is at 3200 Hz.
    for (int i = 0; i < 40; ++i)
        forty.push_back({T::PK, true, 100.0 + 100.0 * i, 1, 1});
    // Each of these bands is unusable for one reason: switched off, NaN frequency, infinite gain,
    // NaN Q. They stand first, so counting them towards the 32 would end the chain at forty[27]
    // instead of forty[31].
    std::vector<EqBand> withInvalid{{T::PK, false, 500, 3, 1},
                                    {T::PK, true, nan, 3, 1},
                                    {T::LSC, true, 500, std::numeric_limits<double>::infinity(), 1},
                                    {T::HSC, true, 500, 3, nan}};
    withInvalid.insert(withInvalid.end(), forty.begin(), forty.end());

    struct Case
    {
        const char* what;
        HeadphoneProfile correction;
        HeadphoneProfile simulation;
        bool simulationOn;
        int stages;
        EqBand lastStage;
    };
    // The limit holds per profile, so two full profiles give 32 + 32 = 64 stages, with the
    // correction first.
    const std::vector<Case> cases{
        {"40 valid bands", profileOf(forty), {}, true, 32, forty[31]},
        {"invalid bands skipped", profileOf(withInvalid), {}, true, 32, forty[31]},
        {"both profiles full", profileOf(forty), profileOf(withInvalid), true, 64, forty[31]},
        {"simulation off", profileOf({forty[0]}), profileOf(forty), false, 1, forty[0]},
        {"simulation after correction", profileOf({forty[0]}), profileOf({forty[5]}), true, 2, forty[5]},
    };
    for (const Case& c : cases)
    {
        FilterSlot slot;
        designFilterSlot(c.correction, c.simulation, c.simulationOn, 44100, slot);
        EXPECT_EQ(slot.stageCount, c.stages) << c.what;
        // Compares with a stage designed alone from the expected band, so the band, the order and
        // the sample rate must all agree.
        EXPECT_EQ(slot.stages[static_cast<std::size_t>(slot.stageCount - 1)], designEqBiquad(c.lastStage, 44100))
            << c.what;
    }
}

TEST(HeadphoneEq, GainCarriesTheProfilePreampsAndTheAutomaticPreamp)
{
    struct Case
    {
        const char* what;
        double correctionPreamp;
        double simulationPreamp;
        bool simulationOn;
        float gain;
    };
    // Without bands the automatic preamp takes back what would rise above 0 dB and
    // gives both chains, simulation on and off, the lower of their two levels.
    const std::vector<Case> cases{
        {"quieter correction", -6, 0, false, dbToGain(-6)},
        {"louder correction", 6, 0, false, 1.0f},
        {"both quieter", -3, -4, true, dbToGain(-7)},
        {"simulation off keeps the level it has when on", -3, -4, false, dbToGain(-7)},
        {"louder simulation", -3, 9, true, dbToGain(-3)},
    };
    // Traced for the louder simulation: the level is -3 dB with the simulation off and -3 + 9 = 6
    // dB with it on. The 6 dB is taken back to 0, the lower of the two levels is -3 dB, and so the
    // gain is dbToGain(-3).
    for (const Case& c : cases)
    {
        FilterSlot slot;
        designFilterSlot(profileOf({}, c.correctionPreamp), profileOf({}, c.simulationPreamp), c.simulationOn, 48000,
                         slot);
        EXPECT_FLOAT_EQ(slot.gain, c.gain) << c.what;
    }
}

TEST(HeadphoneEq, InvalidSampleRatesDesignAt48k)
{
    const HeadphoneProfile correction = builtinHeadphoneProfiles()[3];
    const auto input = noise(2048, 3);
    // Uses a new equaliser for each run, so filter states start out equal and the outputs can be
    // compared exactly.
    auto run = [&](double rate)
    {
        HeadphoneEq eq;
        eq.setSampleRate(rate);
        eq.setProfiles(correction, {}, true);
        auto samples = input;
        eq.process(samples.data(), nullptr, static_cast<int>(samples.size()));
        return samples;
    };
    const auto at48k = run(48000);
    for (double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(run(rate), at48k) << rate;
    // Shows that the rate does change the audio; without this, the equalities above would prove
    // nothing.
    EXPECT_NE(run(44100), at48k);
}

TEST(HeadphoneEq, SetSampleRateClearsTheFilterStates)
{
    HeadphoneEq eq;
    eq.setProfiles(builtinHeadphoneProfiles()[2], {}, true);
    auto first = noise(1024, 4);
    auto again = first;
    eq.process(first.data(), nullptr, static_cast<int>(first.size()));
    // Setting the rate must drop the states left by the first pass, or the second would begin with
    // its tail. The first pass ran at the rate of a new equaliser, so the equality also needs that
    // default to design like 48000.
    eq.setSampleRate(48000);
    eq.process(again.data(), nullptr, static_cast<int>(again.size()));
    EXPECT_EQ(again, first);
}

TEST(HeadphoneEq, AudioThreadTakesOnlyTheNewestDesign)
{
    const HeadphoneProfile minus6 = profileOf({}, -6);
    const HeadphoneProfile minus12 = profileOf({}, -12);
    const HeadphoneProfile minus18 = profileOf({}, -18);

    HeadphoneEq eq;
    EXPECT_EQ(blockGain(eq), 1.0f);
    eq.setProfiles(minus6, {}, true);
    eq.setProfiles(minus12, {}, true);
    // Two designs were set before this block, and the older one must leave no trace. The next
    // block comes without a new design and must keep the same gain.
    EXPECT_EQ(blockGain(eq), dbToGain(-12));
    EXPECT_EQ(blockGain(eq), dbToGain(-12));
    eq.setProfiles(minus6, {}, true);
    EXPECT_EQ(blockGain(eq), dbToGain(-6));
    // Many designs in a row recycle the two slots the audio thread does not hold.
    for (int i = 0; i < 7; ++i)
        eq.setProfiles(i % 2 == 0 ? minus12 : minus18, {}, true);
    // The loop ends on i = 6, which sets minus12, so reading -18 dB here proves that this last
    // call was the one taken.
    eq.setProfiles(minus18, {}, false);
    EXPECT_EQ(blockGain(eq), dbToGain(-18));
    eq.setProfiles(minus6, {}, true);
    // A change of rate must keep the profiles set just before it.
    eq.setSampleRate(44100);
    EXPECT_EQ(blockGain(eq), dbToGain(-6));
}

TEST(HeadphoneEq, NullChannelsAreSkipped)
{
    const HeadphoneProfile correction = builtinHeadphoneProfiles()[0];
    const auto inputLeft = noise(1024, 5);
    const auto inputRight = noise(1024, 6);

    HeadphoneEq stereo;
    stereo.setProfiles(correction, {}, true);
    auto stereoLeft = inputLeft;
    auto stereoRight = inputRight;
    stereo.process(stereoLeft.data(), stereoRight.data(), static_cast<int>(stereoLeft.size()));
    // Makes sure the profile alters the audio, so that the comparisons below cannot pass on
    // unfiltered samples.
    ASSERT_NE(stereoLeft, inputLeft);

    // Each channel alone is filtered exactly as in the stereo pass, with its own states.
    HeadphoneEq single;
    single.setProfiles(correction, {}, true);
    auto left = inputLeft;
    single.process(left.data(), nullptr, static_cast<int>(left.size()));
    EXPECT_EQ(left, stereoLeft);
    auto right = inputRight;
    // The left channel has already been run through this equaliser, yet the right one must start
    // from untouched states.
    single.process(nullptr, right.data(), static_cast<int>(right.size()));
    EXPECT_EQ(right, stereoRight);
    // Has no output to check: the call just has to return.
    single.process(nullptr, nullptr, 1024);
}

struct SweepCase
{
    // Becomes part of the test name, so it must be unique and hold just letters, digits or
    // underscores, as GoogleTest requires.
    std::string name;
    HeadphoneProfile correction;
    HeadphoneProfile simulation;
    bool simulationOn;
    double rate;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SweepCase& sweep, std::ostream* out)
{
    *out << sweep.name;
}

class HeadphoneEqSweep : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P(HeadphoneEqSweep, MeasuredResponseMatchesTheDrawnCurve)
{
    const SweepCase& c = GetParam();
    HeadphoneEq eq;
    eq.setSampleRate(c.rate);
    eq.setProfiles(c.correction, c.simulation, c.simulationOn);
    // The expected level is the sum of the response curves in dB plus the preamp that belongs to
    // the simulation switch. This ties the audio path to the functions that compute the curve.
    const EqPreamps preamps = computeEqPreamps(c.correction, c.simulation, c.rate);
    for (double f : sweepFrequencies())
    {
        double expected = profileResponseDb(c.correction, f, c.rate);
        expected += c.simulationOn ? profileResponseDb(c.simulation, f, c.rate) + preamps.withSimulationDb
                                   : preamps.correctionDb;
        EXPECT_NEAR(measuredGainDb(eq, f, c.rate), expected, 0.1) << f << " Hz";
    }
}

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    const auto builtins = builtinHeadphoneProfiles();
    for (std::size_t i = 0; i < builtins.size(); ++i)
    {
        // The index stands in for the profile's own name, whose spaces and brackets GoogleTest
        // would refuse in a test name.
        const std::string n = std::to_string(i);
        cases.push_back({"Correction" + n, builtins[i], {}, true, 48000});
        cases.push_back({"Simulation" + n, {}, builtins[i], true, 48000});
        cases.push_back({"CorrectionAt44k" + n, builtins[i], {}, false, 44100});
    }
    // The same pair runs with the simulation on and off, so both preamps are checked for one set
    // of profiles.
    cases.push_back({"BothOn", builtins[0], builtins[2], true, 48000});
    cases.push_back({"BothSimulationOff", builtins[0], builtins[2], false, 48000});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BuiltInProfiles, HeadphoneEqSweep, ::testing::ValuesIn(sweepCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& param) { return param.param.name; });

// Run under ThreadSanitizer as well (a build with -DQUILLON_SANITIZER=thread):
// the hand-over of the filter sets must show no race.
TEST(HeadphoneEqConcurrency, DesignsChangeWhileTheAudioThreadRuns)
{
    const auto builtins = builtinHeadphoneProfiles();
    const HeadphoneProfile minus6 = profileOf({}, -6);
    const HeadphoneProfile minus12 = profileOf({}, -12);
    // The gains a block of ones may come out with in phase 2; any other value fails the block.
    const float gains[] = {dbToGain(-6), dbToGain(-12)};

    HeadphoneEq eq;
    eq.setProfiles(minus6, {}, true);
    std::atomic<bool> stop{false};
    std::atomic<int> badBlocks{0};
    std::atomic<long> blocks{0};

    // Phase 1 (bands): any mix of designs; phase 2 (preamps only): every block
    // runs exactly one complete design.
    std::atomic<int> phase{1};
    // The thread uses the locals above by reference, so it must be joined before they go out of
    // scope.
    std::thread audio(
        [&]
        {
            std::vector<float> left(256);
            std::vector<float> right(256);
            std::mt19937 generator(7);
            std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
            while (!stop.load())
            {
                // Read once per block, so that the input and the check below agree even if the
                // phase changes in between.
                const int currentPhase = phase.load();
                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    left[i] = currentPhase == 1 ? distribution(generator) : 1.0f;
                    right[i] = left[i];
                }
                eq.process(left.data(), right.data(), static_cast<int>(left.size()));
                bool good = true;
                for (std::size_t i = 0; i < left.size(); ++i)
                {
                    if (currentPhase == 1)
                        good = good && std::isfinite(left[i]) && std::abs(left[i]) < 16.0f && left[i] == right[i];
                    else
                        good = good && left[i] == right[i] && left[i] == left[0];
                }
                // Equal samples are not enough, since a block could be uniform at a gain that
                // belongs to neither design.
                if (currentPhase == 2 && left[0] != gains[0] && left[0] != gains[1])
                    good = false;
                if (!good)
                    badBlocks.fetch_add(1);
                blocks.fetch_add(1);
            }
        });

    using clock = std::chrono::steady_clock;
    // Runs on through both phases, so the index passed to designOnce does not restart at 0.
    long designs = 0;
    auto runPhase = [&](std::chrono::milliseconds length, auto&& designOnce)
    {
        const auto end = clock::now() + length;
        while (clock::now() < end)
            designOnce(designs++);
    };
    runPhase(std::chrono::milliseconds(1500),
             [&](long i)
             {
                 // The two indices advance at different speeds to vary the pairs: i = 7 combines
                 // profiles 1 and 2 of the six, with the simulation off.
                 const auto& a = builtins[static_cast<std::size_t>(i) % builtins.size()];
                 const auto& b = builtins[static_cast<std::size_t>(i / 3) % builtins.size()];
                 eq.setProfiles(a, b, i % 2 == 0);
             });
    // From here on only preamp designs: once the audio thread has run a block
    // with one, the filters carry no more stages.
    eq.setProfiles(minus6, {}, true);
    // A block may already be under way with an older design when the count is read. Its end makes
    // seen + 1, so seen + 2 proves that one whole block has started after the call above.
    // Switching the phase sooner could judge filtered samples by the rules for plain gains.
    const long seen = blocks.load();
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    phase.store(2);
    runPhase(std::chrono::milliseconds(1500), [&](long i) { eq.setProfiles(i % 2 == 0 ? minus6 : minus12, {}, true); });
    stop.store(true);
    audio.join();

    // Lower bounds on the work done, so the test cannot pass because one of the threads hardly
    // ran.
    EXPECT_GT(designs, 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(badBlocks.load(), 0);
}

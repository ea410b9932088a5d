/*
 * Feeds synthetic tones and noise into LoudnessMeter and checks its readings against published
 * figures, tighter reference figures and the meter's own results along other feeding paths. A
 * table of cases, each holding channel weights, tone segments and expected bands, drives one
 * parameterised test that feeds the signal in 100 ms steps and tracks the lowest and highest
 * reading. The remaining tests cover start-up, silence, non-finite input, odd channel counts,
 * reset and the true-peak switch. Where two meters should measure alike, results are compared
 * exactly, without tolerance. A meter must be prepared with a rate and weights before it measures
 * anything, and -1000 stands for "no reading" throughout.
 */
#include "engine/loudness_meter.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/channel_weights.h"
#include "engine/speaker_layouts.h"
#include "support/loudness_signals.h"

namespace quillon
{
namespace
{
using testing::PlanarSignal;
using testing::ToneSegment;

// A level of NaN marks a channel without a tone. Zero cannot serve, because levels are in dB and 0
// dB is full scale. NaN never equals itself, so code that looks for this marker needs isnan, not
// ==.
constexpr double silent = NAN;

// Selects the result field that an Expectation checks. A new enumerator needs a branch in both
// nameOf and valueOf.
enum class Reading
{
    momentary,
    shortTerm,
    integrated,
    range,
    truePeak,
    samplePeak,
    maxMomentary,
    maxShortTerm,
};

// Gives the text shown when a band check fails. The switch has no default, so a compiler that
// warns about unhandled enumerators can point out a missing one.
const char* nameOf(Reading reading)
{
    switch (reading)
    {
    case Reading::momentary:
        return "momentary";
    case Reading::shortTerm:
        return "short-term";
    case Reading::integrated:
        return "integrated";
    case Reading::range:
        return "range";
    case Reading::truePeak:
        return "true peak";
    case Reading::samplePeak:
        return "sample peak";
    case Reading::maxMomentary:
        return "maximum momentary";
    case Reading::maxShortTerm:
        return "maximum short-term";
    }
    return "?";
}

float valueOf(const LoudnessResults& results, Reading reading)
{
    switch (reading)
    {
    case Reading::momentary:
        return results.momentary;
    case Reading::shortTerm:
        return results.shortTerm;
    case Reading::integrated:
        return results.integrated;
    case Reading::range:
        return results.loudnessRange;
    case Reading::truePeak:
        return results.truePeak;
    case Reading::samplePeak:
        return results.samplePeak;
    case Reading::maxMomentary:
        return results.maxMomentary;
    case Reading::maxShortTerm:
        return results.maxShortTerm;
    }
    // NaN compares false with everything, so as a final reading it fails both band checks instead
    // of matching by chance.
    return NAN;
}

// An expected reading and its pass band [value - below, value + above]. With `from` set, every reading
// after each 100 ms block from that time on must lie in the band, not only the final one.
struct Expectation
{
    Reading reading;
    double value;
    double below;
    double above;
    // Negative means unset. Zero would be a real start time and would check the reading after each
    // step, from the first one on.
    double from = -1.0;
};

// One row of the conformance table. Rows are initialised by position, so a new field belongs at
// the end with a default; inserted earlier, it would shift the values of existing rows.
struct ConformanceCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores, as GoogleTest requires.
    std::string name;
    // One weight per channel. The count must match the number of levels in each segment.
    std::vector<float> weights;
    std::vector<ToneSegment> segments;
    // The same reading may appear twice, once with the published tolerance and once with a much
    // narrower band.
    std::vector<Expectation> expected;
    double frequency = 1000.0;
    // Sets where the samples fall on the wave: 12 kHz at 48 kHz has four samples a cycle, and
    // starting at 45 degrees puts each at 0.707 of the crest.
    double phaseDeg = 0.0;
    double sampleRate = 48000.0;
    // The true-peak cases fade in over 20 ms, since a tone that starts abruptly can interpolate to
    // a peak above its steady crest.
    double fadeInSeconds = 0.0;

    // GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping
    // the object's bytes.
    friend void PrintTo(const ConformanceCase& c, std::ostream* out) { *out << c.name; }
};

// A pattern exactly as long as the measuring window keeps a sliding reading steady wherever the
// window starts. For 1.34 s at -20 dB and 1.66 s at -30 dB the mean energy is (0.0134 + 0.00166) /
// 3 = 0.00502, or -22.99 dB.
std::vector<ToneSegment> repeated(const std::vector<ToneSegment>& pattern, int times)
{
    std::vector<ToneSegment> segments;
    for (int i = 0; i < times; ++i)
        segments.insert(segments.end(), pattern.begin(), pattern.end());
    return segments;
}

// A sine's mean square lies 3 dB below its peak, and summing two equal channels adds 3 dB back.
// This is why a 1 kHz stereo tone at -23 dBFS is expected to read -23 LUFS.
std::vector<double> stereo(double db)
{
    return {db, db};
}

// Finds the output choice by its label and returns that choice's weights. A label that matches
// nothing selects index 0, so the spelling here must follow the table of choices exactly.
std::vector<float> weightsOf(const char* layout)
{
    return channelWeightsForOutput(outputChoices()[static_cast<size_t>(
        [&]
        {
            const auto choices = outputChoices();
            for (size_t i = 0; i < choices.size(); ++i)
                if (choices[i].label == layout)
                    return i;
            return size_t{0};
        }())]);
}

// 5.1 with the four top speakers of 7.1.4 after it.
std::vector<float> weightsOf514()
{
    // A copy, so that appending to it leaves the layout's own speaker list alone.
    auto speakers = findSpeakerLayout("5.1").speakers;
    const auto tops = findSpeakerLayout("7.1.4").speakers;
    // Skips the first eight of the twelve speakers and appends the last four, giving 6 + 4 = 10
    // channels, the count that allButLfe is given for this layout.
    speakers.insert(speakers.end(), tops.begin() + 8, tops.end());
    std::vector<float> weights;
    for (const auto& speaker : speakers)
        weights.push_back(channelWeightForSpeaker(speaker));
    return weights;
}

// Every non-LFE channel at one level, the LFE (index 3) silent.
std::vector<double> allButLfe(size_t channels, double db)
{
    // Needs at least four channels, because index 3 is overwritten without a check.
    std::vector<double> levels(channels, db);
    levels[3] = silent;
    return levels;
}

// Lights a single channel so that its weight alone decides the reading. The index must be below
// the channel count.
std::vector<double> only(size_t channels, size_t index, double db)
{
    std::vector<double> levels(channels, silent);
    levels[index] = db;
    return levels;
}

double dbOf(double linear)
{
    return 20.0 * std::log10(linear);
}

// A band of equal width on both sides, in LU. Passing a small tolerance adds the tighter check
// beside the published one.
const Expectation integrated(double value, double tolerance = 0.1)
{
    return {Reading::integrated, value, tolerance, tolerance};
}

// The band is lopsided: a reading may fall 0.4 dB short but exceed by 0.2 dB at most, so
// truePeak(-6) accepts -6.4 to -5.8.
const Expectation truePeak(double value)
{
    return {Reading::truePeak, value, 0.4, 0.2};
}

// The default of 1 LU is the wide band; the table adds a second check at 0.15 LU.
const Expectation range(double value, double tolerance = 1.0)
{
    return {Reading::range, value, tolerance, tolerance};
}

// EBU Tech 3341 cases 10 and 13: a burst of a stereo 1 kHz tone at -23 dBFS as long as the window (3 s, 400 ms)
// after `offset` seconds of silence, then silence. Whatever the offset, the largest reading is -23.0.
ConformanceCase burstCase(const char* tech, int offsetMs, double burstSeconds, Reading maximum,
                          double sampleRate = 48000.0)
{
    ConformanceCase c;
    c.name = std::string(tech) + "Offset" + std::to_string(offsetMs) + "ms";
    // The rate goes into the name because case 13 uses the 20 ms offset at three rates, and
    // GoogleTest rejects duplicate names.
    if (sampleRate != 48000.0)
        c.name += "At" + std::to_string(static_cast<int>(sampleRate)) + "Hz";
    c.sampleRate = sampleRate;
    c.weights = {1, 1};
    // Offsets are multiples of 10 ms and often fall inside a 100 ms block. With a 400 ms burst at
    // 60 ms, the best window ending on a block boundary holds only 360 ms of tone and reads 0.46
    // dB low, so the maximum has to be taken more often than once a block. The closing second of
    // silence moves the window off the burst, so the maximum must also be held.
    c.segments = {{offsetMs / 1000.0, stereo(silent)}, {burstSeconds, stereo(-23)}, {1.0, stereo(silent)}};
    // What the whole tone reads: at 22.05 kHz the K-weighting lifts 1 kHz by 0.036 dB more.
    const double steady = sampleRate < 30000.0 ? -22.964 : -23.0;
    // Both bands apply to the same maximum. At 22.05 kHz the narrow one runs from -22.984 to
    // -22.944, still inside the wide one.
    c.expected = {{maximum, -23, 0.1, 0.1}, {maximum, steady, 0.02, 0.02}};
    return c;
}

// EBU Tech 3341 cases 20 to 23 read 0.0 dBTP: here stereo full-scale tones whose peaks fall between the
// samples, at two rates, their sample peaks below.
ConformanceCase peakBetweenSamples(const char* name, double frequency, double phaseDeg, double sampleRate,
                                   double samplePeakDb)
{
    // The sample peak follows from the phase nearest the crest: sin 45° = 0.707 is -3.01 dB, sin
    // 60° = 0.866 is -1.25 dB and sin 67.5° = 0.924 is -0.69 dB. A meter that skipped
    // interpolation would report these figures as the true peak and fail the 0 dBTP check.
    return {name,      {1, 1},   {{2, stereo(0)}}, {truePeak(0), {Reading::samplePeak, samplePeakDb, 0.01, 0.01}},
            frequency, phaseDeg, sampleRate,       0.02};
}

// Builds the whole table by value: the fixed rows first, then 40 bursts at 48 kHz and 8 more at
// the two other rates.
std::vector<ConformanceCase> conformanceCases()
{
    const auto two = std::vector<float>{1, 1};
    const auto five = weightsOf("5.1");
    // The eleven channels at -30.723 dBFS are expected to read -23.0, which takes weights that sum
    // to about 11.82, such as nine of 1 and two of 1.41.
    const auto seven = weightsOf("7.1.4");
    // Same speakers, but weights from the other function. The same signal is expected to read 0.63
    // LU lower with these.
    const auto sevenLowered = channelWeightsForLayout(findSpeakerLayout("7.1.4").speakers);
    // One channel at -29.918 dBFS alone reads about -32.92, so reaching -23.0 takes weights that
    // sum to about 9.82: seven of 1 and two of 1.41.
    const auto fiveFour = weightsOf514();
    // The weighted energies add up to 2 x 0.001585 + 0.003981 + 2 x 1.41 x 0.001 = 0.00997, or
    // -20.01 dB. Less 3.00 dB for the sine's mean square that is -23.016, the narrow figure
    // expected further down.
    const std::vector<double> case6 = {-28, -28, -24, silent, -30, -30};
    // Differs from case 6 only in a full-scale LFE and must still read the same, which shows that
    // the LFE adds no energy.
    auto case6WithLfe = case6;
    case6WithLfe[3] = 0.0;
    // Several rows rest on the relative gate, 10 LU below the ungated mean. In case 3, 60 s at -23
    // and 20 s at -36 average about -24.2, so the gate sits near -34.2 and the -36 parts drop out.
    // Without it the row would read more than 1 LU low.
    std::vector<ConformanceCase> cases = {
        // EBU Tech 3341, table 1; the tighter figures are what an independent meter reads for these signals.
        {"Tech3341Case1",
         two,
         {{20, stereo(-23)}},
         {{Reading::momentary, -23, 0.1, 0.1},
          {Reading::shortTerm, -23, 0.1, 0.1},
          integrated(-23),
          integrated(-22.993, 0.01)}},
        {"Tech3341Case2",
         two,
         {{20, stereo(-33)}},
         {{Reading::momentary, -33, 0.1, 0.1},
          {Reading::shortTerm, -33, 0.1, 0.1},
          integrated(-33),
          integrated(-32.993, 0.01)}},
        {"Tech3341Case3",
         two,
         {{10, stereo(-36)}, {60, stereo(-23)}, {10, stereo(-36)}},
         {integrated(-23), integrated(-23.014, 0.01)}},
        {"Tech3341Case4",
         two,
         {{10, stereo(-72)}, {10, stereo(-36)}, {60, stereo(-23)}, {10, stereo(-36)}, {10, stereo(-72)}},
         {integrated(-23), integrated(-23.014, 0.01)}},
        {"Tech3341Case5",
         two,
         {{20, stereo(-26)}, {20.1, stereo(-20)}, {20, stereo(-26)}},
         {integrated(-23), integrated(-22.979, 0.01)}},
        {"Tech3341Case6", five, {{20, case6}}, {integrated(-23)}},
        {"Tech3341Case9",
         two,
         repeated({{1.34, stereo(-20)}, {1.66, stereo(-30)}}, 5),
         {{Reading::shortTerm, -23, 0.1, 0.1, 3.0}, {Reading::shortTerm, -22.986, 0.01, 0.01, 3.0}}},
        {"Tech3341Case12",
         two,
         repeated({{0.18, stereo(-20)}, {0.22, stereo(-30)}}, 25),
         {{Reading::momentary, -23, 0.1, 0.1, 1.0}, {Reading::momentary, -22.960, 0.01, 0.01, 1.0}}},
        {"Tech3341Case15", two, {{2, stereo(dbOf(0.5))}}, {truePeak(-6)}, 12000.0, 0.0, 48000.0, 0.02},
        {"Tech3341Case16", two, {{2, stereo(dbOf(0.5))}}, {truePeak(-6)}, 12000.0, 45.0, 48000.0, 0.02},
        {"Tech3341Case17", two, {{2, stereo(dbOf(0.5))}}, {truePeak(-6)}, 8000.0, 60.0, 48000.0, 0.02},
        {"Tech3341Case18", two, {{2, stereo(dbOf(0.5))}}, {truePeak(-6)}, 6000.0, 67.5, 48000.0, 0.02},
        {"Tech3341Case19", two, {{2, stereo(dbOf(1.41))}}, {truePeak(3)}, 12000.0, 45.0, 48000.0, 0.02},
        peakBetweenSamples("Tech3341Case20", 12000.0, 45.0, 48000.0, -3.01),
        peakBetweenSamples("Tech3341Case21", 8000.0, 60.0, 48000.0, -1.25),
        peakBetweenSamples("Tech3341Case22", 6000.0, 67.5, 48000.0, -0.69),
        peakBetweenSamples("Tech3341Case23", 11025.0, 45.0, 44100.0, -3.01),
        {"CalibrationStereoMinus18", two, {{20, stereo(-18)}}, {integrated(-18)}},
        {"Calibration997HzStereo", two, {{20, stereo(-23)}}, {integrated(-23), integrated(-23.0, 0.01)}, 997.0},
        {"FullScale997HzAt48k",
         {1},
         {{5, {0.0}}},
         {{Reading::momentary, -3.01, 0.1, 0.1, 3.0},
          {Reading::shortTerm, -3.01, 0.1, 0.1, 3.0},
          integrated(-3.01),
          {Reading::samplePeak, 0.0, 0.01, 0.001}},
         997.0},
        {"FullScale997HzAt44k1",
         {1},
         {{5, {0.0}}},
         {{Reading::momentary, -3.01, 0.1, 0.1, 3.0}, {Reading::shortTerm, -3.01, 0.1, 0.1, 3.0}, integrated(-3.01)},
         997.0,
         0.0,
         44100.0},
        // EBU Tech 3342.
        {"Tech3342Case1", two, {{20, stereo(-20)}, {20, stereo(-30)}}, {range(10), range(10, 0.15)}},
        {"Tech3342Case2", two, {{20, stereo(-20)}, {20, stereo(-15)}}, {range(5), range(5, 0.15)}},
        {"Tech3342Case3", two, {{20, stereo(-40)}, {20, stereo(-20)}}, {range(20), range(20, 0.15)}},
        {"Tech3342Case4",
         two,
         {{20, stereo(-50)}, {20, stereo(-35)}, {20, stereo(-20)}, {20, stereo(-35)}, {20, stereo(-50)}},
         {range(15), range(15, 0.15)}},
        // Weights above 5.1: the layouts' own weights, the LFE left out.
        {"Layout714AllChannels", seven, {{20, allButLfe(12, -30.723)}}, {integrated(-23.0, 0.02)}},
        {"Layout714TopsLowered", sevenLowered, {{20, allButLfe(12, -30.723)}}, {integrated(-23.63, 0.02)}},
        {"Layout514AllChannels", fiveFour, {{20, allButLfe(10, -29.918)}}, {integrated(-23.0, 0.02)}},
        {"OneChannelWeight1", {1}, {{20, {-20}}}, {integrated(-23.004, 0.01)}},
        {"OneChannelWeight141", {1.41f}, {{20, {-20}}}, {integrated(-21.511, 0.01)}},
        {"LfeOnly", five, {{20, only(6, 3, 0)}}, {integrated(-1000, 0)}},
        {"Case6WithLfeAtFullScale", five, {{20, case6WithLfe}}, {integrated(-23.016, 0.01)}},
        {"Layout51LeftAlone", five, {{20, only(6, 0, -20)}}, {integrated(-23)}},
        {"Layout51RightAlone", five, {{20, only(6, 1, -20)}}, {integrated(-23)}},
        {"Layout51CentreAlone", five, {{20, only(6, 2, -20)}}, {integrated(-23)}},
        {"Layout51LeftSurroundAlone", five, {{20, only(6, 4, -20)}}, {integrated(-21.5)}},
        {"Layout51RightSurroundAlone", five, {{20, only(6, 5, -20)}}, {integrated(-21.5)}},
        // Gates: just above the absolute gate, just below it, and a quiet part gated out relatively.
        {"JustAboveAbsoluteGate", {1}, {{20, {-66.5}}}, {integrated(-69.5, 0.1)}},
        {"BelowAbsoluteGate", {1}, {{20, {-67.5}}}, {integrated(-1000, 0), range(-1000, 0)}},
        {"QuietPartGatedOut", two, {{20, stereo(-20)}, {20, stereo(-40)}}, {integrated(-20)}},
        // Windows above +30 LUFS share the top bin, yet keep their energy.
        {"AboveTheHistogram", two, {{10, stereo(35)}}, {integrated(35), range(0, 0)}},
    };
    // Cases 10 and 13, every one of their 20 offsets.
    for (int k = 0; k < 20; ++k)
        cases.push_back(burstCase("Tech3341Case10", 150 * k, 3.0, Reading::maxShortTerm));
    // Steps of 20 ms start the burst at five different positions within a 100 ms block, over
    // offsets from 0 to 380 ms.
    for (int k = 0; k < 20; ++k)
        cases.push_back(burstCase("Tech3341Case13", 20 * k, 0.4, Reading::maxMomentary));
    // The same at rates whose 10 ms are 441 frames, or 220 and 221 in turn.
    for (const double rate : {44100.0, 22050.0})
        for (const int offset : {20, 250})
        {
            // The longer burst gets offsets ten times as long: 200 and 2500 ms here, against 20
            // and 250 ms for the short one.
            cases.push_back(burstCase("Tech3341Case10", 10 * offset, 3.0, Reading::maxShortTerm, rate));
            cases.push_back(burstCase("Tech3341Case13", offset, 0.4, Reading::maxMomentary, rate));
        }
    return cases;
}

class LoudnessConformance : public ::testing::TestWithParam<ConformanceCase>
{
};

// Feeds the case one meter block at a time, collecting the extremes of expectations that have a
// start time, then fills in the others from the final results and checks them together.
TEST_P(LoudnessConformance, ReadsThePublishedValue)
{
    const ConformanceCase& c = GetParam();
    const PlanarSignal signal =
        testing::toneProgramme(c.sampleRate, c.frequency, c.phaseDeg, c.segments, c.fadeInSeconds);
    // Stops the case when a row's levels and weights disagree in number, before the pointers are
    // used to feed the meter.
    ASSERT_EQ(signal.size(), c.weights.size());
    LoudnessMeter meter;
    meter.prepare(c.sampleRate, c.weights);
    // The loop steps by this length so that readings are taken at block ends. At 22050 Hz it is
    // 2205 frames.
    ASSERT_EQ(meter.blockLength, static_cast<int>(std::lround(c.sampleRate / 10)));

    // Infinities of opposite sign let the first finite reading replace both bounds.
    std::vector<double> lowest(c.expected.size(), std::numeric_limits<double>::infinity());
    std::vector<double> highest(c.expected.size(), -std::numeric_limits<double>::infinity());
    const auto pointers = testing::channelPointers(signal);
    const size_t frames = signal[0].size();
    std::vector<const float*> at(pointers.size());
    for (size_t done = 0; done < frames;)
    {
        // The last step may be short. A 150 ms offset, a 3 s burst and 1 s of silence make 199200
        // frames at 48 kHz: 41 blocks of 4800 and a rest of 2400.
        const size_t step = std::min(frames - done, static_cast<size_t>(meter.blockLength));
        for (size_t ch = 0; ch < pointers.size(); ++ch)
            at[ch] = pointers[ch] + done;
        meter.processPlanar(at.data(), static_cast<int>(at.size()), static_cast<int>(step));
        done += step;
        const LoudnessResults now = meter.getResults();
        // `done` already includes the block just fed. A start time of 3.0 s at 48 kHz therefore
        // begins at 144000 frames, after the 30th block, when the first full short-term window
        // exists.
        for (size_t e = 0; e < c.expected.size(); ++e)
            if (c.expected[e].from >= 0 && static_cast<double>(done) >= c.expected[e].from * c.sampleRate)
            {
                lowest[e] = std::min(lowest[e], static_cast<double>(valueOf(now, c.expected[e].reading)));
                highest[e] = std::max(highest[e], static_cast<double>(valueOf(now, c.expected[e].reading)));
            }
    }

    const LoudnessResults results = meter.getResults();
    for (size_t e = 0; e < c.expected.size(); ++e)
    {
        const Expectation& x = c.expected[e];
        // With both bounds set to the final value, the same two checks serve both kinds of
        // expectation.
        if (x.from < 0)
            lowest[e] = highest[e] = valueOf(results, x.reading);
        // The small slack absorbs rounding, as bounds such as -23 - 0.1 have no exact binary form
        // and the readings are floats.
        EXPECT_GE(lowest[e], x.value - x.below - 1e-6) << nameOf(x.reading) << " from " << x.from << " s";
        EXPECT_LE(highest[e], x.value + x.above + 1e-6) << nameOf(x.reading) << " from " << x.from << " s";
    }
}

// Uses the row's own name in place of a running number, so a failing or filtered test can be told
// by its case.
INSTANTIATE_TEST_SUITE_P(PublishedCases, LoudnessConformance, ::testing::ValuesIn(conformanceCases()),
                         [](const ::testing::TestParamInfo<ConformanceCase>& test) { return test.param.name; });

// Feeds whole 100 ms blocks of a stereo 1 kHz tone at -23 dBFS.
void feedBlocks(LoudnessMeter& meter, int blocks)
{
    // Each call starts the tone again at phase zero. A block holds exactly 100 cycles of 1 kHz, so
    // successive calls join without a step. The meter must have been prepared for 48 kHz and two
    // channels.
    const PlanarSignal tone = testing::toneProgramme(48000, 1000, 0, {{blocks * 0.1, stereo(-23)}});
    const auto pointers = testing::channelPointers(tone);
    meter.processPlanar(pointers.data(), 2, static_cast<int>(tone[0].size()));
}

// Walks through the window lengths: momentary needs 4 blocks (400 ms) and short-term needs 30 (3
// s). The calls add up to 3 + 1 + 25 + 1 = 30 blocks, stopping one short of each limit and then
// crossing it.
TEST(LoudnessMeter, GivesMomentaryFromTheFourthBlockAndShortTermFromTheThirtieth)
{
    LoudnessMeter meter;
    meter.prepare(48000, {1, 1});
    feedBlocks(meter, 3);
    EXPECT_EQ(meter.blocksFinished, 3u);
    LoudnessResults r = meter.getResults();
    EXPECT_EQ(r.momentary, -1000.0f);
    EXPECT_EQ(r.integrated, -1000.0f);
    EXPECT_EQ(r.maxMomentary, -1000.0f);

    // Completes the first 400 ms window, which also gives the integrated reading its first value.
    feedBlocks(meter, 1);
    r = meter.getResults();
    EXPECT_NEAR(r.momentary, -23.0f, 0.1f);
    EXPECT_NEAR(r.integrated, -23.0f, 0.1f);
    EXPECT_EQ(r.shortTerm, -1000.0f);
    EXPECT_EQ(r.loudnessRange, -1000.0f);

    // Brings the total to 29 blocks, 100 ms short of a full window, so short-term and range must
    // still be missing.
    feedBlocks(meter, 25);
    r = meter.getResults();
    EXPECT_EQ(meter.blocksFinished, 29u);
    EXPECT_EQ(r.shortTerm, -1000.0f);
    EXPECT_EQ(r.maxShortTerm, -1000.0f);
    EXPECT_EQ(r.loudnessRange, -1000.0f);

    feedBlocks(meter, 1);
    r = meter.getResults();
    EXPECT_NEAR(r.shortTerm, -23.0f, 0.1f);
    // Exact equality holds because only one full 3 s window has existed so far, making it its own
    // maximum.
    EXPECT_EQ(r.maxShortTerm, r.shortTerm);
    EXPECT_EQ(meter.shortTermLufs, r.shortTerm);
    EXPECT_EQ(meter.momentaryLufs, r.momentary);
    // The per-channel mean squares of the last block: equal channels, K-weighted -23 dBFS sine.
    ASSERT_EQ(meter.blockMeanSquares.size(), 2u);
    // Both channels carry identical samples, so even the rounding must match.
    EXPECT_EQ(meter.blockMeanSquares[0], meter.blockMeanSquares[1]);
    // One channel alone holds half the energy of the pair, hence -26 and not -23. The 0.691 is the
    // constant offset of the BS.1770 loudness formula.
    EXPECT_NEAR(10 * std::log10(meter.blockMeanSquares[0]) - 0.691, -26.0, 0.1);
}

// Requires each of the eight results to be exactly -1000, the range included: a range of 0 would
// mean a steady programme, not a missing one.
void expectEmpty(const LoudnessResults& r)
{
    EXPECT_EQ(r.momentary, -1000.0f);
    EXPECT_EQ(r.shortTerm, -1000.0f);
    EXPECT_EQ(r.integrated, -1000.0f);
    EXPECT_EQ(r.loudnessRange, -1000.0f);
    EXPECT_EQ(r.maxMomentary, -1000.0f);
    EXPECT_EQ(r.maxShortTerm, -1000.0f);
    EXPECT_EQ(r.truePeak, -1000.0f);
    EXPECT_EQ(r.samplePeak, -1000.0f);
}

TEST(LoudnessMeter, ReadsNothingFromSilenceOrBeforePrepare)
{
    LoudnessMeter unprepared;
    expectEmpty(unprepared.getResults());
    const std::vector<float> zeros(48000 * 5, 0.0f);
    // Both channels point at the same buffer, which works because the meter is only given const
    // samples.
    const float* channels[] = {zeros.data(), zeros.data()};
    unprepared.processPlanar(channels, 2, static_cast<int>(zeros.size()));
    // Two interleaved channels share the buffer, so it holds half as many frames as samples.
    unprepared.processInterleaved(zeros.data(), 2, static_cast<int>(zeros.size() / 2));
    expectEmpty(unprepared.getResults());
    EXPECT_EQ(unprepared.channelTruePeakDb(0), -1000.0f);

    LoudnessMeter meter;
    meter.prepare(48000, {1, 1});
    meter.processPlanar(channels, 2, static_cast<int>(zeros.size()));
    // Silence still advances the block count. The empty readings that follow therefore come from
    // the level and not from a lack of finished blocks.
    EXPECT_EQ(meter.blocksFinished, 50u);
    expectEmpty(meter.getResults());
    EXPECT_EQ(meter.channelSamplePeakDb(0), -1000.0f);
}

TEST(LoudnessMeter, SaysWhetherAProgrammeHasALoudnessRange)
{
    // A steady programme has a range of 0 LU; one shorter than the 3 s window, or silence, has none at all.
    const double rate = 48000.0;
    // The fixed seed gives the same noise on each run, so the 0.5 LU limit cannot fail by chance
    // from one run to the next.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    PlanarSignal noise(1, std::vector<float>(static_cast<std::size_t>(60 * rate)));
    for (float& sample : noise[0])
        sample = uniform(random);
    struct Case
    {
        const char* name;
        PlanarSignal signal;
        // Separates a range that exists from one that is reported as -1000; maxRange is used only
        // when this is true.
        bool hasRange;
        float maxRange;
    };
    const Case cases[] = {
        {"60 s tone", testing::toneProgramme(rate, 1000.0, 0.0, {{60.0, {-20.0}}}), true, 0.05f},
        {"60 s of noise", noise, true, 0.5f},
        {"2 s tone", testing::toneProgramme(rate, 1000.0, 0.0, {{2.0, {-20.0}}}), false, 0.0f},
        {"60 s of silence", PlanarSignal(1, std::vector<float>(static_cast<std::size_t>(60 * rate))), false, 0.0f},
        {"below the absolute gate", testing::toneProgramme(rate, 1000.0, 0.0, {{10.0, {-80.0}}}), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        LoudnessMeter meter;
        meter.prepare(rate, {1});
        const auto channels = testing::channelPointers(c.signal);
        meter.processPlanar(channels.data(), 1, static_cast<int>(c.signal[0].size()));
        const float range = meter.getResults().loudnessRange;
        if (c.hasRange)
        {
            // The lower bound matters here, since -1000 would satisfy the upper one.
            EXPECT_GE(range, 0.0f) << c.name;
            EXPECT_LE(range, c.maxRange) << c.name;
        }
        else
            EXPECT_EQ(range, -1000.0f) << c.name;
    }
}

TEST(LoudnessMeter, MeasuresNonFiniteSamplesAsSilence)
{
    PlanarSignal signal = testing::randomProgramme(7, 48000, 3, 4.0);
    // Starts as an exact copy; the loop then puts a zero here wherever the other signal gets a
    // special value.
    PlanarSignal zeroed = signal;
    std::mt19937 random(11);
    const float specials[] = {NAN, INFINITY, -INFINITY, std::numeric_limits<float>::signaling_NaN()};
    // Positions may repeat, which does no harm: each pass writes a special value and a zero to the
    // same place in the two signals, so they stay matched.
    for (int i = 0; i < 500; ++i)
    {
        const size_t c = random() % 3;
        const size_t n = random() % signal[0].size();
        signal[c][n] = specials[i % 4];
        zeroed[c][n] = 0.0f;
    }
    LoudnessMeter withSpecials;
    LoudnessMeter withZeros;
    for (auto* meter : {&withSpecials, &withZeros})
        meter->prepare(48000, {1, 1, 1.41f});
    auto a = testing::channelPointers(signal);
    auto b = testing::channelPointers(zeroed);
    withSpecials.processPlanar(a.data(), 3, static_cast<int>(signal[0].size()));
    withZeros.processPlanar(b.data(), 3, static_cast<int>(zeroed[0].size()));
    const LoudnessResults x = withSpecials.getResults();
    const LoudnessResults y = withZeros.getResults();
    // NaN is unequal to itself, so these exact comparisons would also fail if a NaN had reached
    // both meters.
    EXPECT_EQ(x.integrated, y.integrated);
    EXPECT_EQ(x.momentary, y.momentary);
    EXPECT_EQ(x.truePeak, y.truePeak);
    EXPECT_EQ(x.samplePeak, y.samplePeak);
    EXPECT_TRUE(std::isfinite(x.integrated));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(withSpecials.channelTruePeakDb(c), withZeros.channelTruePeakDb(c));
    EXPECT_EQ(withSpecials.blockMeanSquares, withZeros.blockMeanSquares);
}

// The only sounding channel has weight 0. Its peaks must show in the overall results while the
// loudness stays empty.
TEST(LoudnessMeter, CountsThePeaksOfAWeightZeroChannelButNotItsLoudness)
{
    const PlanarSignal signal = testing::toneProgramme(48000, 12000, 45, {{5, {silent, -0.5}}});
    LoudnessMeter meter;
    meter.prepare(48000, {1, 0});
    const auto pointers = testing::channelPointers(signal);
    meter.processPlanar(pointers.data(), 2, static_cast<int>(signal[0].size()));
    const LoudnessResults r = meter.getResults();
    EXPECT_EQ(r.integrated, -1000.0f);
    EXPECT_EQ(r.momentary, -1000.0f);
    EXPECT_NEAR(r.samplePeak, -0.5f - 3.01f, 0.01f); // samples at 45 degrees off the crest
    EXPECT_NEAR(r.truePeak, -0.5f, 0.4f);
    // The gap is about 3 dB in theory, so demanding more than 2 dB shows that the true peak was
    // interpolated between samples and not copied from the sample peak.
    EXPECT_GT(r.truePeak, r.samplePeak + 2.0f);
    EXPECT_EQ(meter.channelTruePeakDb(1), r.truePeak);
    EXPECT_EQ(meter.channelSamplePeakDb(0), -1000.0f);
}

TEST(LoudnessMeter, AnswersMinus1000ForChannelsOutOfRange)
{
    LoudnessMeter meter;
    meter.prepare(48000, {1, 1, 1});
    const float loud[] = {0.5f, 0.5f, 0.5f};
    // A single frame is enough: the sample peak is readable long before a block is finished, and
    // 0.5 is -6.02 dB.
    meter.processInterleaved(loud, 3, 1);
    EXPECT_NEAR(meter.channelSamplePeakDb(2), -6.02f, 0.01f);
    // Covers a negative index, the first one past the end of three channels, and one far outside.
    for (int index : {-1, 3, 1000})
    {
        EXPECT_EQ(meter.channelSamplePeakDb(index), -1000.0f) << index;
        EXPECT_EQ(meter.channelTruePeakDb(index), -1000.0f) << index;
    }
}

// Bins are 0.1 LU wide and start at -70, so -23 falls into (-23 + 70) x 10 = 470. Levels outside
// the scale are held to bins 0 and 999: 30.0 would otherwise give 1000, one past the last bin, and
// -1000 a negative index.
TEST(LoudnessMeter, PlacesLevelsIntoHistogramBinsInFloat)
{
    EXPECT_EQ(loudnessHistogramBin(-70.0f), 0);
    EXPECT_EQ(loudnessHistogramBin(-69.95f), 0);
    EXPECT_EQ(loudnessHistogramBin(-69.85f), 1);
    EXPECT_EQ(loudnessHistogramBin(-23.0f), 470);
    EXPECT_EQ(loudnessHistogramBin(29.95f), 999);
    EXPECT_EQ(loudnessHistogramBin(30.0f), 999);
    EXPECT_EQ(loudnessHistogramBin(35.0f), 999);
    EXPECT_EQ(loudnessHistogramBin(-1000.0f), 0);
    EXPECT_EQ(loudnessHistogramBinCentre(0), -69.95f);
    // The expected value is written out in float arithmetic because -22.95f might differ in the
    // last bit and fail an exact comparison.
    EXPECT_EQ(loudnessHistogramBinCentre(470), 470 * 0.1f - 70.0f + 0.05f);
    EXPECT_EQ(loudnessHistogramBinCentre(999), 999 * 0.1f - 70.0f + 0.05f);
    EXPECT_NEAR(loudnessHistogramBinCentre(999), 29.95f, 1e-4f);
}

TEST(LoudnessMeter, DesignsBlocksAndTheInterpolatorFromTheRate)
{
    struct Case
    {
        double rate;
        int blockLength;
    };
    // A rate of zero, a negative rate and NaN fall back to the 48 kHz block length. Otherwise the
    // length is a tenth of the rate, rounded, but at least 1: a rate of 15 gives 1.5 and so 2,
    // while 4 gives 0.4 and is raised to 1.
    for (const Case c : {Case{48000, 4800}, Case{44100, 4410}, Case{96000, 9600}, Case{0, 4800}, Case{-1, 4800},
                         Case{NAN, 4800}, Case{8, 1}, Case{4, 1}, Case{15, 2}})
    {
        LoudnessMeter meter;
        meter.prepare(c.rate, {1});
        EXPECT_EQ(meter.blockLength, c.blockLength) << c.rate;
    }
    // The Bessel series and a known value of I0.
    EXPECT_EQ(besselI0(0.0), 1.0);
    EXPECT_NEAR(besselI0(6.0), 67.23440697647798, 1e-9);
}

TEST(LoudnessMeter, ResetReturnsToTheFreshlyPreparedState)
{
    const PlanarSignal first = testing::randomProgramme(1, 48000, 2, 6.0);
    const PlanarSignal second = testing::randomProgramme(2, 48000, 2, 6.0);
    LoudnessMeter reused;
    LoudnessMeter fresh;
    reused.prepare(48000, {1, 1});
    fresh.prepare(48000, {1, 1});
    auto a = testing::channelPointers(first);
    auto b = testing::channelPointers(second);
    // Stops inside a block on purpose: 12345 frames are two blocks of 4800 and 2745 frames over.
    // If reset kept that remainder, later block boundaries would shift and the comparison with the
    // fresh meter would fail.
    reused.processPlanar(a.data(), 2, 12345);
    reused.reset();
    EXPECT_EQ(reused.blocksFinished, 0u);
    expectEmpty(reused.getResults());
    reused.processPlanar(b.data(), 2, static_cast<int>(second[0].size()));
    fresh.processPlanar(b.data(), 2, static_cast<int>(second[0].size()));
    const LoudnessResults x = reused.getResults();
    const LoudnessResults y = fresh.getResults();
    EXPECT_EQ(x.integrated, y.integrated);
    EXPECT_EQ(x.loudnessRange, y.loudnessRange);
    EXPECT_EQ(x.truePeak, y.truePeak);
    EXPECT_EQ(reused.blockMeanSquares, fresh.blockMeanSquares);

    // A new prepare takes another channel set and keeps the true-peak switch.
    reused.truePeakEnabled = false;
    reused.prepare(44100, {1, 1, 1});
    EXPECT_FALSE(reused.truePeakEnabled);
    EXPECT_EQ(reused.blockMeanSquares.size(), 3u);
    EXPECT_EQ(reused.blockLength, 4410);
}

// Everything a meter keeps that a reading shows, compared bit for bit.
void expectSameMeasurement(const LoudnessMeter& a, const LoudnessMeter& b, int channels, const std::string& how)
{
    // Reads both meters through their public results first; `how` labels each failure with the
    // feeding path that produced it.
    const LoudnessResults x = a.getResults();
    const LoudnessResults y = b.getResults();
    EXPECT_EQ(x.momentary, y.momentary) << how;
    EXPECT_EQ(x.shortTerm, y.shortTerm) << how;
    EXPECT_EQ(x.integrated, y.integrated) << how;
    EXPECT_EQ(x.loudnessRange, y.loudnessRange) << how;
    EXPECT_EQ(x.maxMomentary, y.maxMomentary) << how;
    EXPECT_EQ(x.maxShortTerm, y.maxShortTerm) << how;
    EXPECT_EQ(x.truePeak, y.truePeak) << how;
    EXPECT_EQ(x.samplePeak, y.samplePeak) << how;
    EXPECT_EQ(a.blocksFinished, b.blocksFinished) << how;
    EXPECT_EQ(a.blockMeanSquares, b.blockMeanSquares) << how;
    for (int c = 0; c < channels; ++c)
    {
        EXPECT_EQ(a.channelTruePeakDb(c), b.channelTruePeakDb(c)) << how << " channel " << c;
        EXPECT_EQ(a.channelSamplePeakDb(c), b.channelSamplePeakDb(c)) << how << " channel " << c;
    }
}

// The block-wise paths must measure exactly what the sample-by-sample definition measures, whatever the
// call sizes, the channel count (groups of four and a remainder) and the sample layout.
TEST(LoudnessMeter, MeasuresTheSameWhateverTheCallSizesAndLayout)
{
    // Seven gives one group of four and a remainder of three, so both ways of handling channels
    // are exercised.
    constexpr int channels = 7;
    const std::vector<float> weights = {1, 1, 1, 0, 1.41f, 1.41f, 0.6025f};
    PlanarSignal signal = testing::randomProgramme(3, 48000, channels, 12.0);
    signal[2][1000] = NAN;
    signal[5][77777] = INFINITY;
    const size_t frames = signal[0].size();

    // The reference for the other paths: one sample for each channel, then finishFrame to count
    // the frame. The meter ends its blocks itself here.
    LoudnessMeter bySample;
    bySample.prepare(48000, weights);
    for (size_t i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
            bySample.processSample(c, signal[static_cast<size_t>(c)][i]);
        bySample.finishFrame();
    }

    // Blocks ended by the caller without counted frames: the same blocks and readings, the maxima taken at
    // block ends only.
    LoudnessMeter blocksOnly;
    blocksOnly.prepare(48000, weights);
    for (size_t i = 0; i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
            blocksOnly.processSample(c, signal[static_cast<size_t>(c)][i]);
        // finishBlock takes the place of the frame count. Twelve seconds are exactly 120 blocks,
        // so no partial block is left over to make the results differ.
        if ((i + 1) % static_cast<size_t>(blocksOnly.blockLength) == 0)
            blocksOnly.finishBlock();
    }
    {
        const LoudnessResults x = blocksOnly.getResults();
        const LoudnessResults y = bySample.getResults();
        EXPECT_EQ(blocksOnly.blockMeanSquares, bySample.blockMeanSquares);
        EXPECT_EQ(x.momentary, y.momentary);
        EXPECT_EQ(x.shortTerm, y.shortTerm);
        EXPECT_EQ(x.integrated, y.integrated);
        EXPECT_EQ(x.loudnessRange, y.loudnessRange);
        // Maxima taken at block ends come from a subset of the windows that the reference looks
        // at, so they may be lower but never higher.
        EXPECT_LE(x.maxMomentary, y.maxMomentary);
        EXPECT_LE(x.maxShortTerm, y.maxShortTerm);
        EXPECT_GT(x.maxMomentary, y.maxMomentary - 3.0f);
    }

    // The sizes cover one single call, lengths just around 256 frames and the 4800-frame block,
    // and a mix whose calls cross block boundaries at changing places.
    const std::vector<std::vector<int>> callSizes = {
        {static_cast<int>(frames)}, {1, 2, 3, 255, 256, 257, 4799, 4801}, {11, 10000, 4800, 33}};
    const auto interleaved = testing::interleave(signal);
    const auto pointers = testing::channelPointers(signal);
    for (const auto& sizes : callSizes)
    {
        LoudnessMeter planar;
        LoudnessMeter byFrame;
        planar.prepare(48000, weights);
        byFrame.prepare(48000, weights);
        std::vector<const float*> at(channels);
        size_t done = 0;
        for (size_t call = 0; done < frames; ++call)
        {
            // Cycles through the list until the signal is used up, cutting the last call to the
            // frames that remain.
            const size_t n = std::min(frames - done, static_cast<size_t>(sizes[call % sizes.size()]));
            for (int c = 0; c < channels; ++c)
                at[static_cast<size_t>(c)] = pointers[static_cast<size_t>(c)] + done;
            planar.processPlanar(at.data(), channels, static_cast<int>(n));
            // The interleaved offset counts samples, not frames, hence the factor of `channels`.
            byFrame.processInterleaved(interleaved.data() + done * channels, channels, static_cast<int>(n));
            done += n;
        }
        const std::string how = "calls of " + std::to_string(sizes[0]) + "...";
        expectSameMeasurement(planar, bySample, channels, "planar, " + how);
        expectSameMeasurement(byFrame, bySample, channels, "interleaved, " + how);
    }
}

TEST(LoudnessMeter, IgnoresExtraChannelsAndLeavesMissingOnesUntouched)
{
    const PlanarSignal signal = testing::randomProgramme(5, 48000, 6, 5.0);
    const int frames = static_cast<int>(signal[0].size());
    const auto pointers = testing::channelPointers(signal);
    const auto interleaved = testing::interleave(signal);

    LoudnessMeter four;
    four.prepare(48000, {1, 1, 1, 1});
    // Six channels go to a meter prepared for four, so the last two must be ignored.
    four.processPlanar(pointers.data(), 6, frames);
    LoudnessMeter fromFrames;
    fromFrames.prepare(48000, {1, 1, 1, 1});
    // The call must state six channels even though four are measured, since that number is also
    // the distance from one frame to the next.
    fromFrames.processInterleaved(interleaved.data(), 6, frames);
    expectSameMeasurement(four, fromFrames, 4, "extra channels");

    LoudnessMeter two;
    two.prepare(48000, {1, 1, 1, 1});
    two.processPlanar(pointers.data(), 2, frames);
    // Frames are counted even when some prepared channels get no samples, so 5 s still make 50
    // blocks.
    EXPECT_EQ(two.blocksFinished, 50u);
    EXPECT_EQ(two.blockMeanSquares[2], 0.0);
    EXPECT_EQ(two.channelSamplePeakDb(3), -1000.0f);
    EXPECT_EQ(two.channelSamplePeakDb(1), four.channelSamplePeakDb(1));

    // A channel without samples stays unfed.
    const float* gap[] = {pointers[0], nullptr};
    LoudnessMeter withGap;
    withGap.prepare(48000, {1, 1});
    withGap.processPlanar(gap, 2, frames);
    EXPECT_EQ(withGap.channelSamplePeakDb(1), -1000.0f);
    EXPECT_EQ(withGap.channelSamplePeakDb(0), four.channelSamplePeakDb(0));
    // Null buffers and a negative frame count must change nothing; the block count below stays at
    // 50.
    withGap.processPlanar(nullptr, 2, frames);
    withGap.processInterleaved(nullptr, 2, frames);
    withGap.processPlanar(gap, 2, -5);
    EXPECT_EQ(withGap.blocksFinished, 50u);
}

TEST(LoudnessMeter, SkipsOnlyTheTruePeakWhenSwitchedOff)
{
    const PlanarSignal signal = testing::randomProgramme(9, 48000, 2, 8.0);
    const auto pointers = testing::channelPointers(signal);
    LoudnessMeter full;
    LoudnessMeter cheap;
    // Set before prepare on purpose, as prepare has to leave the switch as it finds it.
    cheap.truePeakEnabled = false;
    full.prepare(48000, {1, 1});
    cheap.prepare(48000, {1, 1});
    full.processPlanar(pointers.data(), 2, static_cast<int>(signal[0].size()));
    cheap.processPlanar(pointers.data(), 2, static_cast<int>(signal[0].size()));
    const LoudnessResults x = full.getResults();
    const LoudnessResults y = cheap.getResults();
    EXPECT_EQ(y.truePeak, -1000.0f);
    EXPECT_EQ(cheap.channelTruePeakDb(0), -1000.0f);
    // With interpolation on, the true peak may not fall below the highest sample. The other
    // readings are compared exactly, which shows that the switch has no effect on them.
    EXPECT_GE(x.truePeak, x.samplePeak);
    EXPECT_EQ(x.samplePeak, y.samplePeak);
    EXPECT_EQ(x.integrated, y.integrated);
    EXPECT_EQ(x.loudnessRange, y.loudnessRange);
}
} // namespace
} // namespace quillon

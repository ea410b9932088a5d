/*
 * Checks the audio analysis by writing small wave files with known samples to disk, running the
 * analysis on them and comparing levels, loudness, envelopes, pairs and error texts with figures
 * worked out by hand. Helpers build the interleaved samples, encode them into a file and supply
 * the track table that says which channel is a speaker, LFE, object or unrecognised. Most tests
 * then go through one wrapper with a fixed downmix mode. The last ones run the metadata-driven
 * entry point on fixtures and on a hand-made metadata block. Throughout, -1000 stands for "no
 * level", so it is compared exactly while real levels get a tolerance.
 */
#include "engine/audio_analysis.h"

#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/loudness_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quillon
{
namespace
{
using testing::SampleCoding;
using testing::TemporaryFile;
using testing::WaveFileBuilder;

// A RIFF file of interleaved samples in a coding.
WaveFileBuilder waveOf(const std::vector<float>& interleaved, uint16_t channels, uint32_t rate = 48000,
                       SampleCoding coding = SampleCoding::float32)
{
    // The chunk order matters to the tests that cut the file: the data chunk comes last, so bytes
    // taken off the end are sample bytes. A test may still append chunks to the returned builder.
    WaveFileBuilder builder(testing::WaveForm::riff);
    builder.chunk("fmt ", testing::fmtPayload(testing::formatFor(coding, channels, rate)))
        .chunk("data", testing::encodeFrames(interleaved, coding));
    return builder;
}

// The returned object stands for the file on disk. Passed straight into a call as a temporary, it
// lives until that whole expression ends, so the file is there for the entire analysis.
TemporaryFile writeWave(const std::vector<float>& interleaved, uint16_t channels, uint32_t rate = 48000,
                        SampleCoding coding = SampleCoding::float32)
{
    return testing::writeTemporaryWave(waveOf(interleaved, channels, rate, coding));
}

constexpr auto speaker = TrackKind::speaker;
constexpr auto lfe = TrackKind::lfe;
constexpr auto object = TrackKind::object;
constexpr auto unrecognised = TrackKind::unrecognised;

// One row of a test's track table; its position in the list is the channel it describes. The
// weight is the channel's share in the loudness, 0 for an LFE.
struct Track
{
    TrackKind kind;
    std::string name;
    float weight = 1.0f;
};

// The returned function ignores the channel count it is given, so a test must list exactly one
// track per channel of its file. The list is captured by value, which lets callers pass a
// temporary.
TrackTableFor tableOf(const std::vector<Track>& tracks)
{
    return [tracks](int32_t)
    {
        std::vector<TrackRow> rows;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            rows.push_back({static_cast<int32_t>(i), tracks[i].kind, tracks[i].name, "", tracks[i].weight});
        return rows;
    };
}

// The default table of a file without ADM: every track unrecognised.
TrackTableFor defaultTable()
{
    return [](int32_t channels)
    {
        std::vector<TrackRow> rows;
        for (int32_t i = 0; i < channels; ++i)
            rows.push_back({i, TrackKind::unrecognised, "Track " + std::to_string(i + 1), "", 1.0f});
        return rows;
    };
}

// The mode 7 is an arbitrary marker: tests expect it back unchanged in refused and successful
// results alike, which shows that it is passed through and not computed from the audio.
AudioAnalysis analyse(const TemporaryFile& file, const TrackTableFor& table = defaultTable(),
                      const AnalysisProgress& progress = {})
{
    return analyseAudioWithTracks(file.utf8(), table, 7, progress);
}

// Fills one channel of an interleaved buffer and leaves the others at zero. With 48000 Hz, 1
// second and 2 channels it returns 96000 values, the tone for channel 1 sitting at the odd
// indices. A sine's RMS lies 3.01 dB under its peak, so peak 0.5 (-6.02 dB) gives the -9.03 dB
// expected in several tests.
std::vector<float> sine(double rate, double frequency, double seconds, double peak = 1.0, uint16_t channels = 1,
                        uint16_t channel = 0)
{
    const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
    std::vector<float> samples(frames * channels, 0.0f);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i * channels + channel] =
            static_cast<float>(peak * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return samples;
}

// The assertion ends only this helper, at the first mismatch, and the calling test goes on. An
// empty vector passes, so the size has to be checked elsewhere where it matters.
void expectAllEqual(const std::vector<float>& values, float expected, const char* what)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], expected) << what << " at " << i;
}

struct RefusedCase
{
    const char* what;
    testing::FormatFields format;
};

// The tag is the wave format code: 1 for integer PCM, 3 for float, 6 for a-law. Fields not set
// here keep the defaults of the struct.
testing::FormatFields formatWith(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
{
    testing::FormatFields format;
    format.formatTag = tag;
    format.channels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = bits;
    return format;
}

// googletest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.what;
}

class AudioAnalysisRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

// A format outside the limits must give a failed result that still reports what the header said,
// so a caller can show the rate, bit depth and channels of a file it can't measure.
TEST_P(AudioAnalysisRefuses, FormatsOutsideTheLimits)
{
    const auto& format = GetParam().format;
    // The product is taken before the division, as one 12-bit channel shows: 12 / 8 gives 1 byte,
    // and the ten bytes written count as ten frames. With no channel the frame size is 0 and the
    // data chunk is empty.
    const auto frameBytes = static_cast<std::size_t>(format.channels) * format.bitsPerSample / 8;
    const auto file = testing::writeTemporaryWave(
        WaveFileBuilder().chunk("fmt ", testing::fmtPayload(format)).chunk("data", std::string(frameBytes * 10, '\0')));
    const auto result = analyse(file);
    EXPECT_FALSE(result.ok) << GetParam().what;
    EXPECT_EQ(result.error, "no audio (unsupported or corrupted header)") << GetParam().what;
    EXPECT_EQ(result.sampleRate, format.sampleRate);
    EXPECT_EQ(result.bitsPerSample, format.bitsPerSample);
    EXPECT_EQ(result.channels, format.channels);
    // The frame count is filled in even for a refused format, but a frame size of 0 has to yield 0
    // frames and not a division by zero.
    EXPECT_EQ(result.frames, frameBytes == 0 ? 0u : 10u);
    EXPECT_EQ(result.downmixMode, 7);
    EXPECT_TRUE(result.levelSeries.empty());
}

// The numeric limits are probed one step outside: 1025 channels, 999 Hz and 768001 Hz fail here,
// while the timing cases below accept 1024 channels, 1000 Hz and 768000 Hz.
INSTANTIATE_TEST_SUITE_P(Limits, AudioAnalysisRefuses,
                         ::testing::Values(RefusedCase{"1025 channels", formatWith(1025, 48000, 16)},
                                           RefusedCase{"no channel", formatWith(0, 48000, 16)},
                                           RefusedCase{"999 Hz", formatWith(1, 999, 16)},
                                           RefusedCase{"768001 Hz", formatWith(1, 768001, 16)},
                                           RefusedCase{"12 bits", formatWith(1, 48000, 12)},
                                           RefusedCase{"64-bit float", formatWith(1, 48000, 64, 3)},
                                           RefusedCase{"24-bit float", formatWith(1, 48000, 24, 3)},
                                           RefusedCase{"a-law", formatWith(1, 48000, 8, 6)}));

// Expected sizes for one file shape. Points are the frames divided by the samples per point,
// rounded up; blocks are the frames divided by a tenth of the rate, rounded up. The last time is
// the end of the final block, which equals the file's duration.
struct TimingCase
{
    uint32_t rate;
    uint16_t channels;
    std::size_t frames;
    int32_t samplesPerPoint;
    std::size_t points;
    std::size_t blocks;
    double hop;
    double lastTime;
};

void PrintTo(const TimingCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.channels << " channels, " << c.frames << " frames";
}

class AudioAnalysisTiming : public ::testing::TestWithParam<TimingCase>
{
};

// The samples are a constant, since this test looks at sizes and times and not at levels.
TEST_P(AudioAnalysisTiming, BlocksSeriesAndEnvelopeSizes)
{
    const auto& c = GetParam();
    const auto file =
        writeWave(std::vector<float>(c.frames * c.channels, 0.25f), c.channels, c.rate, SampleCoding::pcm16);
    const auto result = analyse(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.sampleRate, c.rate);
    EXPECT_EQ(result.bitsPerSample, 16);
    EXPECT_EQ(result.channels, c.channels);
    EXPECT_EQ(result.frames, c.frames);
    EXPECT_DOUBLE_EQ(result.durationSeconds, static_cast<double>(c.frames) / c.rate);
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.samplesPerPoint, c.samplesPerPoint);
    // These two must stop the test on failure, because the next check calls back() on the
    // envelope, which is undefined on an empty vector.
    ASSERT_EQ(result.envelopeMin.size(), c.channels);
    ASSERT_EQ(result.envelopeMax.size(), c.channels);
    EXPECT_EQ(result.envelopeMin.back().size(), c.points);
    EXPECT_DOUBLE_EQ(result.seriesHopSeconds, c.hop);
    ASSERT_EQ(result.loudnessSeries.size(), c.blocks);
    // A file without frames has an empty series, so front() and back() may only be called when at
    // least one block is expected.
    if (c.blocks > 0)
    {
        EXPECT_DOUBLE_EQ(result.loudnessSeries.back().timeSeconds, c.lastTime);
        // A file shorter than one block ends its first block early: 480 frames at 48000 Hz give a
        // time of 0.01 s and not 0.1 s.
        EXPECT_DOUBLE_EQ(result.loudnessSeries.front().timeSeconds, std::min(c.hop, c.lastTime));
    }
    for (const auto* series :
         {&result.levelSeries, &result.perceptualSeries, &result.lowBandSeries, &result.highBandSeries})
    {
        ASSERT_EQ(series->size(), c.channels);
        EXPECT_EQ(series->back().size(), c.blocks);
    }
    EXPECT_EQ(result.channelLevels.size(), c.channels);
    EXPECT_EQ(result.downmixMode, 7);
}

// The 48100-frame case leaves 100 frames after ten full blocks of 4800, which make an eleventh,
// and 48100 / 64 = 751.6 becomes 752 points. At 1000 Hz a block has just 100 frames, and the file
// with no frames must still succeed with empty series.
INSTANTIATE_TEST_SUITE_P(Formats, AudioAnalysisTiming,
                         ::testing::Values(TimingCase{48000, 2, 48000, 64, 750, 10, 0.1, 1.0},
                                           TimingCase{48000, 2, 48100, 64, 752, 11, 0.1, 48100.0 / 48000},
                                           TimingCase{44100, 1, 44100, 64, 690, 10, 0.1, 1.0},
                                           TimingCase{1000, 1, 1000, 64, 16, 10, 0.1, 1.0},
                                           TimingCase{768000, 1, 768000, 64, 12000, 10, 0.1, 1.0},
                                           TimingCase{48000, 1024, 480, 64, 8, 1, 0.1, 0.01},
                                           TimingCase{48000, 3, 0, 64, 0, 0, 0.1, 0.0}));

// Each limit is tested at its last fitting frame and one past it. Two channels keep 64 frames per
// point up to 400000 points and then go to 65. With 640 channels the step comes after 25000
// points, 16 million over all channels. At 1024 channels that total would allow 15625 points, yet
// the step comes only after 20000. Zero frames still give 64, which keeps later divisions by this
// value valid.
TEST(AudioAnalysis, EnvelopeResolution)
{
    struct Case
    {
        uint64_t frames;
        int32_t channels;
        int32_t samplesPerPoint;
    };
    for (const auto& c : {Case{48000, 2, 64}, Case{400000ull * 64, 2, 64}, Case{400000ull * 64 + 1, 2, 65},
                          Case{20000ull * 64 + 1, 1024, 65}, Case{20000ull * 64, 1024, 64},
                          Case{15625ull * 64 + 1, 1024, 64}, Case{25000ull * 64 + 1, 640, 65}, Case{0, 1, 64}})
        EXPECT_EQ(envelopeSamplesPerPoint(c.frames, c.channels), c.samplesPerPoint)
            << c.frames << " frames, " << c.channels << " channels";
}

TEST(AudioAnalysis, LongFileEnvelopeStaysBounded)
{
    // One 8-bit channel of 25600001 frames (a sparse, silent file): 65 frames per point.
    const auto file = testing::writeTemporaryWave(
        WaveFileBuilder()
            .chunk("fmt ", testing::fmtPayload(testing::formatFor(SampleCoding::pcm8, 1, 48000)))
            .sparseChunk("data", 25600001));
    // At 64 frames per point the file would need 400001 points, one over the limit. With 65 it
    // needs 25600001 / 65 = 393846.2, so 393847, and the blocks are 25600001 / 4800 = 5333.3, so
    // 5334.
    const auto result = analyse(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.samplesPerPoint, 65);
    EXPECT_EQ(result.envelopeMax[0].size(), 393847u);
    EXPECT_EQ(result.levelSeries[0].size(), 5334u);
}

// With 64 frames per point, 200 frames make four points, the last holding just 8 frames. Frame 70
// falls in point 1 (64 to 127) and frame 150 in point 2 (128 to 191). The samples are stored as
// float32, so the extremes can be compared exactly.
TEST(AudioAnalysis, EnvelopeHoldsTheExtremesOfEachPoint)
{
    std::vector<float> samples(2 * 200, 0.0f);
    samples[2 * 10] = 0.5f;       // channel 0, point 0
    samples[2 * 70 + 1] = -0.25f; // channel 1, point 1
    samples[2 * 150] = -0.75f;    // channel 0, point 2
    const auto result = analyse(writeWave(samples, 2));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.envelopeMax[0], (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(result.envelopeMin[0], (std::vector<float>{0.0f, 0.0f, -0.75f, 0.0f}));
    EXPECT_EQ(result.envelopeMin[1], (std::vector<float>{0.0f, -0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(result.envelopeMax[1], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

// A tone on the left and digital silence on the right. The logarithm of zero power must come out
// as -1000 and not as minus infinity, in the per-block series as well as in the whole-file levels.
TEST(AudioAnalysis, SilentChannelHasNoLevels)
{
    const auto result =
        analyse(writeWave(sine(48000, 1000, 1.0, 0.5, 2, 0), 2), tableOf({{speaker, "L", 1.0f}, {speaker, "R", 1.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    expectAllEqual(result.levelSeries[1], -1000.0f, "level");
    expectAllEqual(result.perceptualSeries[1], -1000.0f, "perceptual");
    expectAllEqual(result.lowBandSeries[1], -1000.0f, "low band");
    expectAllEqual(result.highBandSeries[1], -1000.0f, "high band");
    EXPECT_EQ(result.channelLevels[1].rmsDb, -1000.0f);
    EXPECT_EQ(result.channelLevels[1].truePeakDb, -1000.0f);
    EXPECT_EQ(result.channelLevels[1].samplePeakDb, -1000.0f);
    // Peak 0.5 is 20 log10(0.5) = -6.02 dB, and the sine's RMS is 3.01 dB lower.
    EXPECT_NEAR(result.channelLevels[0].rmsDb, -9.03f, 0.01f);
    EXPECT_NEAR(result.channelLevels[0].samplePeakDb, -6.02f, 0.01f);
    // The pair finds no window: the right channel is silent.
    ASSERT_EQ(result.pairs.size(), 1u);
    EXPECT_EQ(result.pairs[0].windowCount, 0);
}

// A full-scale 997 Hz sine in one channel of weight 1 reads -3.01 LUFS, the reference point of
// ITU-R BS.1770. The second channel is a silent object, so the bed and the sum of all tracks must
// agree.
TEST(AudioAnalysis, FullScaleSineOnABedSpeaker)
{
    const auto result = analyse(writeWave(sine(48000, 997, 5.0, 1.0, 2, 0), 2),
                                tableOf({{TrackKind::speaker, "C", 1.0f}, {TrackKind::object, "Voice", 1.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.hasBed);
    EXPECT_NEAR(result.bedLoudness.integrated, -3.01f, 0.01f);
    EXPECT_NEAR(result.allTracksLoudness.integrated, -3.01f, 0.01f);
    EXPECT_NEAR(result.bedLoudness.truePeak, 0.0f, 0.05f);
    EXPECT_NEAR(result.bedLoudness.samplePeak, 0.0f, 0.01f);
    // Five seconds in blocks of 0.1 s. The assertion protects the fixed indices used in the loop
    // and further down.
    ASSERT_EQ(result.levelSeries[0].size(), 50u);
    for (std::size_t b = 0; b < 50; ++b)
    {
        EXPECT_NEAR(result.levelSeries[0][b], -3.01f, 0.01f) << b;
        // The perceptual level lies 0.69 dB above the plain one, the lift that the K-weighting of
        // BS.1770 gives near 1 kHz. The loudness formula takes it off again with its -0.691
        // constant, which is why the loudness reads -3.01.
        EXPECT_NEAR(result.perceptualSeries[0][b], -2.32f, 0.02f) << b;
        EXPECT_LT(result.lowBandSeries[0][b], -30.0f) << b;
        EXPECT_LT(result.highBandSeries[0][b], -30.0f) << b;
    }
    // Momentary loudness from the fourth block, short-term from the thirtieth.
    EXPECT_EQ(result.loudnessSeries[2].bedMomentaryLufs, -1000.0f);
    // Index 3 is the block that completes the first 400 ms window, and index 29 the one that
    // completes the first 3 s window. The block before each must still hold -1000 and no value
    // from a partly filled window.
    EXPECT_NEAR(result.loudnessSeries[3].bedMomentaryLufs, -3.01f, 0.01f);
    EXPECT_EQ(result.loudnessSeries[28].bedShortTermLufs, -1000.0f);
    EXPECT_NEAR(result.loudnessSeries[29].bedShortTermLufs, -3.01f, 0.01f);
    // The full-mix fields stay at -1000 even at a block where the bed has both of its values, so
    // readers must treat them as absent here.
    EXPECT_EQ(result.loudnessSeries[29].fullMixMomentaryLufs, -1000.0f);
    EXPECT_EQ(result.loudnessSeries[29].fullMixShortTermLufs, -1000.0f);
}

// The tone sits on an object, so nothing belongs to the bed: its loudness, its peaks and each
// point of its series stay at -1000, while the sum over all tracks still hears the tone.
TEST(AudioAnalysis, BedWithoutSpeakers)
{
    const auto result = analyse(writeWave(sine(48000, 997, 1.0, 0.5, 2, 0), 2),
                                tableOf({{object, "Voice", 1.0f}, {unrecognised, "Track 2", 1.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.hasBed);
    EXPECT_EQ(result.bedLoudness.integrated, -1000.0f);
    EXPECT_EQ(result.bedLoudness.truePeak, -1000.0f);
    EXPECT_EQ(result.bedLoudness.samplePeak, -1000.0f);
    for (const auto& point : result.loudnessSeries)
    {
        EXPECT_EQ(point.bedMomentaryLufs, -1000.0f);
        EXPECT_EQ(point.bedShortTermLufs, -1000.0f);
    }
    EXPECT_GT(result.allTracksLoudness.integrated, -20.0f);
}

// The LFE's weight of 0 removes it from the loudness but not from the peaks. The speaker alone
// would peak at 0.25, or -12.04 dB; the expected -6.02 dB comes from the 0.5 on the LFE. That
// sample is negative, so the peak has to use the absolute value.
TEST(AudioAnalysis, BedPeaksIncludeTheLfe)
{
    std::vector<float> samples(2 * 4800, 0.0f);
    samples[0] = 0.25f;
    samples[2 * 100 + 1] = -0.5f;
    const auto result = analyse(writeWave(samples, 2), tableOf({{speaker, "C", 1.0f}, {lfe, "LFE", 0.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NEAR(result.bedLoudness.samplePeak, -6.02f, 0.01f);
    // The true peak comes from interpolated values, so it gets a hundredth of a dB of slack below
    // the sample peak.
    EXPECT_GE(result.bedLoudness.truePeak, result.bedLoudness.samplePeak - 0.01f);
}

// A tone well inside the LFE band must leave little above 120 Hz, at least 20 dB less above 250 Hz
// and next to nothing above 1 kHz. The index check matters because the LFE is channel 1 but the
// first entry of the content list.
TEST(AudioAnalysis, LfeBandContentOfA50HzTone)
{
    const auto result = analyse(writeWave(sine(48000, 50, 2.0, 1.0, 2, 1), 2),
                                tableOf({{TrackKind::speaker, "C", 1.0f}, {TrackKind::lfe, "LFE", 0.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.lfeContent.size(), 1u);
    const auto& content = result.lfeContent[0];
    EXPECT_EQ(content.track, 1);
    EXPECT_NEAR(content.levelDb, -3.01f, 0.01f);
    EXPECT_LT(content.above120Db, -25.0f);
    EXPECT_LT(content.above250Db, content.above120Db - 20.0f);
    // The whole-file figure includes the broadband onset of the first block, so its bound is far
    // looser than the -90 dB asked of the later blocks.
    EXPECT_LT(content.above1kDb, -60.0f);
    ASSERT_EQ(content.above120Series.size(), 20u);
    ASSERT_EQ(content.above1kSeries.size(), 20u);
    // After the first block (whose onset is broadband) only the filters' stop bands remain.
    for (std::size_t b = 1; b < 20; ++b)
    {
        EXPECT_LT(content.above120Series[b], -25.0f) << b;
        EXPECT_LT(content.above1kSeries[b], -90.0f) << b;
    }
    // The LFE weighs 0 in the loudness; the silent centre leaves the bed without a level.
    EXPECT_EQ(result.bedLoudness.integrated, -1000.0f);
    EXPECT_NEAR(result.bedLoudness.samplePeak, 0.0f, 0.01f);
}

// Silence has no band content to relate to a level, yet the LFE must still get its entry, filled
// with -1000. The 9600 frames make two blocks.
TEST(AudioAnalysis, SilentLfeKeepsNoLevels)
{
    const auto result =
        analyse(writeWave(std::vector<float>(2 * 9600, 0.0f), 2), tableOf({{speaker, "C", 1.0f}, {lfe, "LFE", 0.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.lfeContent.size(), 1u);
    EXPECT_EQ(result.lfeContent[0].levelDb, -1000.0f);
    EXPECT_EQ(result.lfeContent[0].above1kDb, -1000.0f);
    expectAllEqual(result.lfeContent[0].above120Series, -1000.0f, "above 120 Hz");
}

TEST(AudioAnalysis, PairsOfSpeakersAndObjects)
{
    // L and R; an LFE and an object named as partners (found by name, then dropped: the LFE never pairs);
    // objects Pad L and Pad R; two unrecognised tracks named as partners (dropped too).
    const std::vector<Track> tracks = {{speaker, "L", 1.0f},
                                       {speaker, "R", 1.0f},
                                       {lfe, "Sub L", 0.0f},
                                       {object, "Pad L", 1.0f},
                                       {object, "Pad R", 1.0f},
                                       {object, "Sub R", 1.0f},
                                       {unrecognised, "Keys Left", 1.0f},
                                       {unrecognised, "Keys Right", 1.0f}};
    const uint16_t channels = 8;
    std::vector<float> samples(static_cast<std::size_t>(48000) * channels);
    const auto tone = sine(48000, 440, 1.0, 0.3);
    // L and R carry the same tone, which gives a correlation of +1. Channel 4, Pad R, gets it
    // inverted, so the pair with Pad L comes out at -1.
    for (std::size_t i = 0; i < tone.size(); ++i)
        for (std::size_t c = 0; c < channels; ++c)
            samples[i * channels + c] = c == 4 ? -tone[i] : tone[i];
    const auto result = analyse(writeWave(samples, channels), tableOf(tracks));
    ASSERT_TRUE(result.ok) << result.error;
    // Exactly two pairs may remain of the four sets of partner names. The assertion also guards
    // the two references taken below.
    ASSERT_EQ(result.pairs.size(), 2u);
    const auto& speakers = result.pairs[0];
    EXPECT_EQ(speakers.leftName, "L");
    EXPECT_EQ(speakers.rightName, "R");
    EXPECT_EQ(speakers.kind, 0);
    EXPECT_EQ(speakers.leftIndex, 0);
    EXPECT_EQ(speakers.rightIndex, 1);
    // One second holds two whole 400 ms windows; the last 200 ms are too short for a third.
    EXPECT_EQ(speakers.windowCount, 2);
    EXPECT_NEAR(speakers.medianCorrelation, 1.0f, 1e-5f);
    // The object pair follows the speaker pair and has kind 1 where the speakers have 0. Its
    // indices are channel numbers in the file, 3 and 4, not positions among the objects.
    const auto& objects = result.pairs[1];
    EXPECT_EQ(objects.leftName, "Pad L");
    EXPECT_EQ(objects.rightName, "Pad R");
    EXPECT_EQ(objects.kind, 1);
    EXPECT_EQ(objects.leftIndex, 3);
    EXPECT_EQ(objects.rightIndex, 4);
    EXPECT_NEAR(objects.medianCorrelation, -1.0f, 1e-5f);
    // Opposition is reported as the start time of each window in seconds, and both windows of the
    // inverted pair are listed. The speaker pair would have none to list, being in phase.
    EXPECT_EQ(objects.oppositionTimes, (std::vector<double>{0.0, 0.4}));
}

// One second of audio gives ten calls, from 0.1 to exactly 1. The callback's return value decides
// what follows: true goes on, false ends the analysis.
TEST(AudioAnalysis, ProgressRisesToOneAndCancelStopsAtOnce)
{
    const auto file = writeWave(std::vector<float>(48000 * 2, 0.1f), 2);
    std::vector<float> fractions;
    const auto finished = analyse(file, defaultTable(),
                                  [&](float fraction)
                                  {
                                      fractions.push_back(fraction);
                                      return true;
                                  });
    ASSERT_TRUE(finished.ok);
    ASSERT_EQ(fractions.size(), 10u);
    EXPECT_FLOAT_EQ(fractions.front(), 0.1f);
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);

    int calls = 0;
    const auto cancelled = analyse(file, defaultTable(),
                                   [&](float)
                                   {
                                       ++calls;
                                       return false;
                                   });
    // A single call proves that no further work is reported after the refusal. The result counts
    // as failed, but the channel count read from the header is already in it.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(cancelled.error, "cancelled");
    EXPECT_EQ(cancelled.channels, 2);
}

TEST(AudioAnalysis, NonFiniteFloatSamplesCountAsSilence)
{
    auto samples = sine(48000, 997, 1.0, 0.5, 2, 0);
    // The odd step of 4801 makes the index alternate between the two channels, so each receives
    // both NaN and infinity. The last index reached is 92219 of 96000, which leaves room for the
    // write at i + 1.
    for (std::size_t i = 1000; i < samples.size(); i += 4801)
    {
        samples[i] = std::numeric_limits<float>::quiet_NaN();
        samples[i + 1] = std::numeric_limits<float>::infinity();
    }
    const auto result = analyse(writeWave(samples, 2), tableOf({{speaker, "L", 1.0f}, {speaker, "R", 1.0f}}));
    ASSERT_TRUE(result.ok) << result.error;
    // Only 20 of the 48000 samples of the tone are replaced by zero, too few to move its RMS out
    // of the tolerance. The right channel, otherwise silent, must show an envelope of plain zeros.
    EXPECT_NEAR(result.channelLevels[0].rmsDb, -9.03f, 0.01f);
    EXPECT_NEAR(result.channelLevels[0].samplePeakDb, -6.02f, 0.01f);
    EXPECT_EQ(result.envelopeMax[1], std::vector<float>(result.envelopeMax[1].size(), 0.0f));
    // A NaN that got into a filter or a running sum would spread to later blocks, so every value
    // of these series is checked and not just the blocks that were hit.
    for (const auto* series : {&result.levelSeries, &result.lowBandSeries, &result.highBandSeries})
        for (const auto& values : *series)
            for (const float value : values)
                ASSERT_TRUE(std::isfinite(value));
    EXPECT_NEAR(result.bedLoudness.integrated, -9.03f, 0.02f);
}

// A path that can't be opened has a fixed error text. For a file that opens but isn't a wave file
// only a non-empty text is required, with no channels reported.
TEST(AudioAnalysis, UnreadableFiles)
{
    const auto missing = analyseAudioWithTracks("/nonexistent/quillon/file.wav", defaultTable(), 3, {});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "cannot open file");
    const auto text = TemporaryFile::withBytes("this is not a wave file at all");
    const auto result = analyseAudioWithTracks(text.utf8(), defaultTable(), 0, {});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.channels, 0);
}

TEST(AudioAnalysis, CutDataIsMeasuredAgainstTheDataStart)
{
    // 1000 frames declared, 900 present; a large axml before the data would make the whole file look long
    // enough for 1000 frames.
    const std::vector<float> present(900, 0.5f);
    // The data chunk declares 2000 bytes, two for each of 1000 frames, but carries 1800. The file
    // as a whole is over 10000 bytes long, so comparing the declared size with the file size alone
    // would miss the cut.
    const auto file = testing::writeTemporaryWave(
        WaveFileBuilder()
            .chunk("fmt ", testing::fmtPayload(testing::formatFor(SampleCoding::pcm16, 1, 48000)))
            .chunk("axml", std::string(10000, ' '))
            .chunk("data", testing::encodeFrames(present, SampleCoding::pcm16),
                   testing::ChunkOptions::declaring(2000)));
    const auto result = analyse(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.declaredFrames, 1000u);
    EXPECT_EQ(result.frames, 900u);
    // The duration follows the frames present, not those declared. The level is that of a constant
    // 0.5, whose RMS equals its value, so missing frames counted as zeros would pull it below
    // -6.02 dB.
    EXPECT_DOUBLE_EQ(result.durationSeconds, 900.0 / 48000);
    EXPECT_NEAR(result.channelLevels[0].rmsDb, -6.02f, 0.01f);
}

TEST(AudioAnalysis, DataCutByOneFrameAndAHalf)
{
    // The data chunk ends the file, so removing bytes from the end cuts samples only. Of its 6000
    // bytes 5991 stay, or 998.5 frames.
    auto bytes = waveOf(std::vector<float>(2 * 1000, 0.5f), 2, 48000, SampleCoding::pcm24).bytes();
    bytes.resize(bytes.size() - 9); // one and a half 6-byte frames
    const auto file = TemporaryFile::withBytes(bytes);
    const auto result = analyse(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.declaredFrames, 1000u);
    // The half frame is dropped and not filled up. 998 frames then make 15.6 envelope points,
    // rounded up to 16, and the one block keeps its full level.
    EXPECT_EQ(result.frames, 998u);
    EXPECT_EQ(result.envelopeMax[0].size(), 16u);
    EXPECT_NEAR(result.levelSeries[0].back(), -6.02f, 0.01f);
}

// Bytes after the data chunk must not be taken for samples, nor the file for a cut one. The
// declared frame count stays 0 for a complete file and is filled only when the data is short.
TEST(AudioAnalysis, CompleteFileWithChunksAfterTheData)
{
    const auto file = testing::writeTemporaryWave(
        waveOf(std::vector<float>(1000, 0.5f), 1, 48000, SampleCoding::pcm16).chunk("axml", "<ebuCoreMain/>"));
    const auto result = analyse(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.declaredFrames, 0u);
    EXPECT_EQ(result.frames, 1000u);
}

TEST(AudioAnalysis, FileCutWhileBeingReadStopsAtWhatWasRead)
{
    // Three chunks of reading; the file shrinks at the first progress call, when the second chunk is read
    // already and the third is not.
    const std::size_t frames = 5000000;
    const auto file = writeWave(std::vector<float>(frames, 0.5f), 1, 48000, SampleCoding::pcm16);
    // What remains after taking off two bytes per frame is everything before the samples, so the
    // header size needn't be known. This holds because the data chunk is the last one.
    const auto headerBytes = std::filesystem::file_size(file.path()) - 2 * frames;
    const std::size_t kept = 4500000;
    // The callback runs many times, and the flag makes sure the file is shortened only at the
    // first call.
    bool cut = false;
    const auto result = analyse(file, defaultTable(),
                                [&](float)
                                {
                                    if (!cut)
                                        std::filesystem::resize_file(file.path(), headerBytes + 2 * kept);
                                    cut = true;
                                    return true;
                                });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.truncated);
    EXPECT_EQ(result.declaredFrames, frames);
    EXPECT_EQ(result.frames, kept);
    // The counts must follow the 4500000 frames kept: 937.5 blocks become 938 and 70312.5 envelope
    // points become 70313. The last block is half full, and its level must be taken over its own
    // 2400 frames; divided by 4800 it would read 3 dB too low.
    EXPECT_EQ(result.levelSeries[0].size(), (kept + 4799) / 4800);
    // Every block measured what was read, none stale or zero samples.
    for (const float level : result.levelSeries[0])
        ASSERT_NEAR(level, -6.02f, 0.01f);
    EXPECT_EQ(result.envelopeMax[0].size(), (kept + 63) / 64);
    EXPECT_NEAR(result.channelLevels[0].rmsDb, -6.02f, 0.01f);
}

TEST(AudioAnalysis, ChunkedMeasuresEqualOneMeterOverTheWholeFile)
{
    // Loudness and peaks of a multi-chunk file equal a meter fed the whole signal in one call.
    const int channels = 6;
    const auto programme = testing::randomProgramme(11, 48000.0, channels, 30.0);
    const auto interleaved = testing::interleave(programme);
    const auto file = writeWave(interleaved, channels);
    // Speakers S0 .. S5 with an LFE at channel 3.
    std::vector<Track> tracks(channels, {TrackKind::speaker, "S", 1.0f});
    // The weight of 0 has to match the fourth weight given to the meter below, or the two loudness
    // values would differ for a reason other than the chunking.
    tracks[3] = {TrackKind::lfe, "LFE", 0.0f};
    const auto result = analyse(file, tableOf(tracks));
    ASSERT_TRUE(result.ok) << result.error;

    LoudnessMeter meter;
    meter.prepare(48000.0, {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f});
    meter.processInterleaved(interleaved.data(), channels, static_cast<int>(interleaved.size() / channels));
    const auto expected = meter.getResults();
    // The comparison is exact, without tolerance: the state of filters, windows and peaks has to
    // carry over from chunk to chunk as if there were no border.
    EXPECT_EQ(result.allTracksLoudness.integrated, expected.integrated);
    EXPECT_EQ(result.allTracksLoudness.loudnessRange, expected.loudnessRange);
    EXPECT_EQ(result.allTracksLoudness.truePeak, expected.truePeak);
    EXPECT_EQ(result.allTracksLoudness.samplePeak, expected.samplePeak);
    for (int c = 0; c < channels; ++c)
    {
        EXPECT_EQ(result.channelLevels[c].truePeakDb, meter.channelTruePeakDb(c)) << c;
        EXPECT_EQ(result.channelLevels[c].samplePeakDb, meter.channelSamplePeakDb(c)) << c;
        // The interpolated peak must lie strictly above the sample peak, so a true peak that
        // merely repeated the sample peak would fail here.
        EXPECT_GT(result.channelLevels[c].truePeakDb, result.channelLevels[c].samplePeakDb) << c;
    }

    // A second run gives the very same record.
    const auto again = analyse(file, tableOf(tracks));
    // Whole series are compared value by value, bit-equal results being required. A dependence on
    // timing or on state left from the first run would show up here.
    EXPECT_EQ(again.levelSeries, result.levelSeries);
    EXPECT_EQ(again.perceptualSeries, result.perceptualSeries);
    EXPECT_EQ(again.lowBandSeries, result.lowBandSeries);
    EXPECT_EQ(again.highBandSeries, result.highBandSeries);
    EXPECT_EQ(again.envelopeMin, result.envelopeMin);
    EXPECT_EQ(again.lfeContent[0].above120Series, result.lfeContent[0].above120Series);
}

// The analysis of a file as the editor runs it: its metadata read, its ADM parsed, then its audio.
AudioAnalysis analyseAsLoaded(const std::filesystem::path& path)
{
    const auto admData = readAdmData(path.string());
    // A file without readable metadata is still analysed, with empty metadata and no parsed
    // document.
    if (!admData)
        return analyseAudio(path.string(), AdmData{}, nullptr, {});
    const auto parsed = parseAdmXml(*admData);
    return analyseAudio(path.string(), *admData, &parsed, {});
}

TEST(AudioAnalysisFixtures, EveryAdmWaveFileAnalyses)
{
    const auto folder = testing::fixturePath("adm-wav");
    QUILLON_REQUIRE_FIXTURE(folder);
    const auto files = testing::fixtureFiles("adm-wav", ".wav");
    // Without this check an empty folder would let the loop pass without testing a file.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files)
    {
        const auto result = analyseAsLoaded(path);
        // These checks don't end the test, so one bad file is reported by its path and the
        // remaining files still run.
        EXPECT_TRUE(result.ok) << path << ": " << result.error;
        EXPECT_GT(result.frames, 0u) << path;
        EXPECT_FALSE(result.truncated) << path;
        EXPECT_EQ(result.tracks.size(), static_cast<std::size_t>(result.channels)) << path;
        EXPECT_EQ(result.levelSeries.size(), static_cast<std::size_t>(result.channels)) << path;
    }
}

TEST(AudioAnalysisFixtures, EarTestFile)
{
    const auto path = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto result = analyseAsLoaded(path);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.channels, 4);
    EXPECT_EQ(result.bitsPerSample, 24);
    EXPECT_EQ(result.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ(result.durationSeconds, 0.25);
    // A quarter of a second makes two full blocks and one of 50 ms.
    EXPECT_EQ(result.loudnessSeries.size(), 3u);
    ASSERT_EQ(result.tracks.size(), 4u);
    EXPECT_EQ(result.tracks[0].kind, TrackKind::object);
    EXPECT_EQ(result.tracks[1].kind, TrackKind::object);
    EXPECT_EQ(result.tracks[2].kind, TrackKind::speaker);
    // The kinds come from the file's own metadata: the speaker on track 2 is what makes a bed, and
    // the LFE on track 3 is what gives the content list its one entry.
    EXPECT_EQ(result.tracks[3].kind, TrackKind::lfe);
    EXPECT_TRUE(result.hasBed);
    ASSERT_EQ(result.lfeContent.size(), 1u);
    EXPECT_EQ(result.lfeContent[0].track, 3);
    // Shorter than one 400 ms window: no gated loudness.
    EXPECT_EQ(result.allTracksLoudness.integrated, -1000.0f);
}

TEST(AudioAnalysis, TrackTableAndDownmixModeFromTheMetadata)
{
    const auto file = writeWave(sine(48000, 997, 1.0, 0.5, 2, 0), 2);
    AdmData admData;
    // The segment is filled with 0x55 and only its last byte, index 152, is set to 0. A reader
    // taking the mode from a wrong offset would find 0x55 there instead.
    std::string mode(153, '\x55');
    mode[152] = '\0';
    const auto dbmd = testing::dbmdPayload({{9, mode}});
    admData.dbmd.assign(dbmd.begin(), dbmd.end());
    // No parsed document is passed, only the raw metadata, so the downmix mode must be found
    // without one.
    const auto result = analyseAudio(file.utf8(), admData, nullptr, {});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.downmixMode, 1);
    // Without a document every track keeps its default row.
    ASSERT_EQ(result.tracks.size(), 2u);
    EXPECT_EQ(result.tracks[1].name, "Track 2");
    EXPECT_EQ(result.tracks[1].kind, TrackKind::unrecognised);
    EXPECT_FALSE(result.hasBed);
    EXPECT_NEAR(result.allTracksLoudness.integrated, -9.03f, 0.02f);

    // A parsed object that holds no document is not the same as a null pointer, but it has to lead
    // to the same default rows, one per channel.
    const ParsedAdm unparsed;
    const auto withoutDocument = analyseAudio(file.utf8(), admData, &unparsed, {});
    ASSERT_TRUE(withoutDocument.ok);
    EXPECT_EQ(withoutDocument.tracks.size(), 2u);
}
} // namespace
} // namespace quillon

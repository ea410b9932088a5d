// The comparison of the immersive render with its stereo version: refusals, the alignment of the same material,
// the level match, and the render measured while it streams.

#include "engine/stereo_comparison.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/channel_weights.h"
#include "engine/offline_render.h"
#include "model/adm_data.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "support/fixtures.h"
#include "support/output_choice_labelled.h"
#include "support/stepped_noise.h"

namespace quillon
{
namespace
{
/** Programme-like material at 48 kHz: noise whose level jumps every 50 to 500 ms (-6 to -40 dB). */
std::vector<float> programme(double seconds, std::uint32_t seed = 11)
{
    // The last two arguments are the loudest level and the span below it: -6 - 34 = -40 dB for the
    // quietest stretch.
    return testing::steppedNoise(seconds, 48000.0, seed, -6.0, 34.0);
}

// Builds the stereo side for the tests. The two channels may differ in length or be empty and the
// rate may be 0, since several cases need just such a track.
StereoTrack trackOf(std::vector<float> left, std::vector<float> right, double rate = 48000.0)
{
    StereoTrack track;
    track.name = "stereo.wav";
    track.sampleRate = rate;
    // Deliberately not the 48 kHz of the samples, so that a test can tell the rate of the original
    // file from the rate of the material.
    track.fileSampleRate = 44100.0;
    track.left = std::move(left);
    track.right = std::move(right);
    return track;
}

/** A render measurement of a mono programme played equally on two channels (the mono sum is twice it). */
FoldDownMeasurement measurementOf(const std::vector<float>& mono)
{
    StereoTrack asStereo = trackOf(mono, mono);
    FoldDownMeasurement m;
    m.ok = true;
    m.outputName = "Stereo";
    m.sampleRate = 48000.0;
    // Loudness and mono sum come from the helpers that the last tests check on their own. The sum
    // uses the decimation factor the measurement already holds, so that the factor and the samples
    // agree.
    m.loudness = measureStereoLoudness(asStereo);
    m.monoSum = decimatedMonoSum(asStereo, m.monoSumDecimation);
    SpectralAnalyser analyser;
    analyser.prepare(48000.0);
    const float* channels[] = {mono.data(), mono.data()};
    // The analyser gets the whole programme in one call, after prepare(). Both pointers lead to
    // the same buffer, which makes the two channels equal.
    analyser.process(channels, 2, static_cast<int>(mono.size()));
    m.frames = analyser.takeFrames();
    return m;
}

TEST(StereoComparison, RefusesWhatCannotBeCompared)
{
    // Only the text is set: both failed measurements rely on `ok` being false by default. One
    // carries a reason and the other none, to cover the error passed on and the general one used
    // in its place.
    FoldDownMeasurement failedWithText;
    failedWithText.error = "cannot open audio";
    const FoldDownMeasurement failedSilently;
    const auto good = measurementOf(programme(2.0));
    const auto material = programme(2.0);
    struct Case
    {
        const char* name;
        StereoTrack track;
        const FoldDownMeasurement* measurement;
        const char* error;
    };
    // The first case is wrong on both sides, an empty track and a failed render, and expects the
    // track's error: this pins the order of the checks. One empty channel or a rate of 0 counts as
    // an empty file too.
    for (const auto& c :
         {Case{"empty_track_examined_first", trackOf({}, {}), &failedWithText, "empty stereo file"},
          Case{"one_empty_channel", trackOf(material, {}), &good, "empty stereo file"},
          Case{"no_rate", trackOf(material, material, 0.0), &good, "empty stereo file"},
          Case{"render_failed_with_text", trackOf(material, material), &failedWithText, "cannot open audio"},
          Case{"render_failed_without_text", trackOf(material, material), &failedSilently, "immersive render failed"}})
    {
        const auto comparison = buildStereoComparison(c.track, *c.measurement, 2.0);
        EXPECT_FALSE(comparison.ok) << c.name;
        EXPECT_EQ(comparison.error, c.error) << c.name;
        // A refused comparison still names the stereo file, and its level match stays at the
        // default, so no gain is applied on the strength of a failed measurement.
        EXPECT_EQ(comparison.stereoName, "stereo.wav") << c.name;
        EXPECT_EQ(comparison.levelMatch, LevelMatch{}) << c.name;
    }
}

TEST(StereoComparison, SameMaterialShiftedIsFoundWithItsOffset)
{
    struct Case
    {
        const char* name;
        double seconds;
        double offsetSeconds;
        bool driftValid;
        float minConfidence;     ///< the edges, where one side is silent, weigh more in a short programme
        float loudnessTolerance; ///< the 400 ms blocks fall differently on the shifted copy
    };
    // 10 s is less than the three 4 s windows that measuring the drift takes, so the offset is
    // found but the drift is not valid. A minute leaves the first and last windows far enough
    // apart.
    for (const auto& c : {Case{"late_250_ms_over_10_s_no_drift", 10.0, 0.25, false, 0.85f, 0.3f},
                          Case{"late_250_ms_over_a_minute", 60.0, 0.25, true, 0.97f, 0.1f},
                          Case{"early_40_ms_over_a_minute", 60.0, -0.04, true, 0.97f, 0.1f}})
    {
        const auto render = programme(c.seconds);
        // 0.25 s gives 12000 samples and -0.04 s gives -1920. The sign decides below whether
        // silence is put in front or the start is cut off.
        const auto shift = static_cast<std::ptrdiff_t>(std::lround(c.offsetSeconds * 48000.0));
        std::vector<float> stereo;
        if (shift >= 0)
        {
            // A late version keeps the whole programme behind the silence, so it lasts longer than
            // the render: 60.25 s for a minute.
            stereo.assign(static_cast<std::size_t>(shift), 0.0f);
            stereo.insert(stereo.end(), render.begin(), render.end());
        }
        else
            stereo.assign(render.begin() - shift, render.end());
        // The comparison gets the duration of the render as an argument, because the measurement
        // made here holds no length of its own. In the early case, subtracting the negative shift
        // above moved the start 1920 samples forward, leaving 59.96 s of stereo.
        const auto comparison = buildStereoComparison(trackOf(stereo, stereo), measurementOf(render), c.seconds);
        ASSERT_TRUE(comparison.ok) << c.name << ": " << comparison.error;
        EXPECT_TRUE(comparison.alignment.found) << c.name;
        EXPECT_GT(comparison.alignment.confidence, c.minConfidence) << c.name;
        // 0.2 ms is 9.6 samples at 48 kHz.
        EXPECT_NEAR(comparison.alignment.offsetSeconds, c.offsetSeconds, 0.0002) << c.name;
        EXPECT_EQ(comparison.alignment.driftValid, c.driftValid) << c.name;
        if (c.driftValid)
        {
            // A plain shift has no drift, so the windows near both ends must report the same
            // offset as the whole programme.
            EXPECT_NEAR(comparison.alignment.firstOffsetSeconds, c.offsetSeconds, 0.0002) << c.name;
            EXPECT_NEAR(comparison.alignment.lastOffsetSeconds, c.offsetSeconds, 0.0002) << c.name;
        }
        EXPECT_DOUBLE_EQ(comparison.stereoDurationSeconds, static_cast<double>(stereo.size()) / 48000.0);
        // The duration passed in comes back unchanged, hence the exact comparison, while the
        // stereo duration is worked out from its sample count and rate.
        EXPECT_EQ(comparison.immersiveDurationSeconds, c.seconds);
        EXPECT_EQ(comparison.sampleRate, 48000.0);
        EXPECT_EQ(comparison.stereoFileRate, 44100.0);
        EXPECT_EQ(comparison.renderOutput, "Stereo");
        // Same material at the same level: nothing to match.
        EXPECT_NEAR(comparison.stereoLoudness.integrated, comparison.renderLoudness.integrated, c.loudnessTolerance)
            << c.name;
        EXPECT_NEAR(comparison.levelMatch.gainA, 0.0f, c.loudnessTolerance) << c.name;
        EXPECT_NEAR(comparison.levelMatch.gainB, 0.0f, c.loudnessTolerance) << c.name;
    }
}

TEST(StereoComparison, SilentRenderAlignsNothing)
{
    const auto material = programme(20.0);
    // 960000 samples are 20 s at 48 kHz, as long as the stereo, so silence is the only thing that
    // prevents an alignment.
    const auto comparison =
        buildStereoComparison(trackOf(material, material), measurementOf(std::vector<float>(960000, 0.0f)), 20.0);
    ASSERT_TRUE(comparison.ok);
    EXPECT_FALSE(comparison.alignment.found);
    EXPECT_EQ(comparison.alignment.confidence, 0.0f);
    EXPECT_EQ(comparison.alignment.offsetSeconds, 0.0);
    // -1000 stands for "no loudness measured". Taken as a real level it would be the quieter side
    // and pull the stereo down by hundreds of dB, which is why the level match must stay at its
    // default.
    EXPECT_EQ(comparison.renderLoudness.integrated, -1000.0f);
    EXPECT_EQ(comparison.levelMatch, LevelMatch{}) << "a missing loudness matches nothing";
    EXPECT_FALSE(comparison.spectralCompared) << "no alignment, no spectral comparison";
    EXPECT_TRUE(comparison.spectralNotes.empty());
}

TEST(StereoComparison, ContentInOneVersionOnlyIsNoted)
{
    // An element of two tones (1 and 1.4 kHz, two adjacent bands) plays from 10 s to 18 s in the stereo version
    // only, which is 120 ms late: one note on the stereo side, placed in the render's time.
    const auto render = programme(40.0);
    // 120 ms at 48 kHz are 5760 samples.
    std::vector<float> stereo(5760, 0.0f);
    stereo.insert(stereo.end(), render.begin(), render.end());
    // `i` counts in the render's time: 480000 is 10 s and 864000 is 18 s. Writing at i + 5760 puts
    // the tones at 10.12 s of the late stereo, and the note must come back at 10 s.
    for (std::size_t i = 480000; i < 864000; ++i)
    {
        const double t = static_cast<double>(i) / 48000.0;
        stereo[i + 5760] +=
            static_cast<float>(0.05 * (std::sin(2.0 * M_PI * 1000.0 * t) + std::sin(2.0 * M_PI * 1400.0 * t)));
    }
    const auto comparison = buildStereoComparison(trackOf(stereo, stereo), measurementOf(render), 40.0);
    ASSERT_TRUE(comparison.ok);
    ASSERT_TRUE(comparison.alignment.found);
    EXPECT_TRUE(comparison.spectralCompared);
    ASSERT_EQ(comparison.spectralNotes.size(), 1u);
    const auto& note = comparison.spectralNotes.front();
    EXPECT_TRUE(note.stereoHasMore);
    EXPECT_NEAR(note.startSeconds, 10.0, 1.0);
    EXPECT_NEAR(note.endSeconds, 18.0, 1.0);
    // The note has to cover both tones: its low edge lies at or below the first and its high edge
    // at or above the second.
    EXPECT_LE(note.lowHz, 1000.0f);
    EXPECT_GE(note.highHz, 1400.0f);

    // The same material on both sides: compared, nothing noted.
    const auto same = buildStereoComparison(trackOf(render, render), measurementOf(render), 40.0);
    // This flag separates "compared and nothing found" from "not compared", as with the silent
    // render, where the list of notes is empty as well.
    EXPECT_TRUE(same.spectralCompared);
    EXPECT_TRUE(same.spectralNotes.empty());
}

TEST(StereoComparison, LevelMatchLowersTheLouderAndKeepsTheCeiling)
{
    // The rule of the comparison: the quieter loudness is the target, -1 dBTP ceiling, no trim.
    struct Case
    {
        float stereoLufs, stereoPeak, renderLufs, renderPeak;
        LevelMatch expected;
    };
    // First case: the target is -18, so the stereo drops 4 dB and its peak lands at -4.5, under
    // the ceiling. Second: the loudness is equal, but the stereo peak of 0.5 is 1.5 dB over -1,
    // and both sides drop by 1.5 dB so that they stay matched. Third: with no render loudness
    // nothing is changed, not even for the peak above the ceiling.
    for (const auto& c :
         {Case{-14.0f, -0.5f, -18.0f, -3.0f, {0.0f, -4.0f, 0.0f, 0.0f}},
          Case{-10.0f, 0.5f, -10.0f, -0.2f, {-1.5f, -1.5f, -1.5f, 0.0f}}, Case{-10.0f, 0.5f, -1000.0f, -0.2f, {}}})
    {
        // The render is side A and the stereo is side B, the reverse of the order in the table.
        const auto match = computeLevelMatch(c.renderLufs, c.stereoLufs, c.renderPeak, c.stereoPeak, -1.0f, 0.0f);
        EXPECT_NEAR(match.gainA, c.expected.gainA, 1e-5f);
        EXPECT_NEAR(match.gainB, c.expected.gainB, 1e-5f);
        EXPECT_NEAR(match.ceilingCorrection, c.expected.ceilingCorrection, 1e-5f);
        EXPECT_EQ(match.trim, 0.0f);
    }

    // The comparison applies it to its own readings: a stereo version 6 dB louder is lowered by 6 dB.
    const auto render = programme(5.0);
    std::vector<float> louder(render);
    for (auto& s : louder)
        s *= 2.0f;
    const auto comparison = buildStereoComparison(trackOf(louder, louder), measurementOf(render), 5.0);
    ASSERT_TRUE(comparison.ok);
    EXPECT_EQ(comparison.levelMatch,
              computeLevelMatch(comparison.renderLoudness.integrated, comparison.stereoLoudness.integrated,
                                comparison.renderLoudness.truePeak, comparison.stereoLoudness.truePeak, -1.0f, 0.0f));
    // Doubling the samples adds 20 * log10(2) = 6.02 dB. The render is the quieter side and sets
    // the target, so its own gain is exactly 0.
    EXPECT_NEAR(comparison.levelMatch.gainB, -6.02f, 0.05f);
    EXPECT_EQ(comparison.levelMatch.gainA, 0.0f);
}

TEST(StereoComparison, StereoBandLevelsAreThoseOfOnePass)
{
    // Lengths around the first frame (6143 samples) and the hop, and one shared among many runs.
    const auto material = programme(12.0);
    // The first frame is complete at 6143 samples and the second one hop of 2048 later, at 8191.
    // The lengths 6142 and 8190 fall one sample short of a frame, and 0 must give no levels
    // without failing.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{6142}, std::size_t{6143}, std::size_t{8190}, std::size_t{8191}, material.size()})
    {
        std::vector<float> left(material.begin(), material.begin() + static_cast<std::ptrdiff_t>(length));
        // The right channel is the left one backwards, so the two carry different material.
        std::vector<float> right(left.rbegin(), left.rend());
        const auto track = trackOf(left, right);
        SpectralAnalyser analyser;
        analyser.prepare(48000.0);
        const float* channels[] = {track.left.data(), track.right.data()};
        analyser.process(channels, 2, static_cast<int>(length));
        const auto expected = analyser.takeFrames();
        const auto frames = stereoSpectralFrames(track);
        // The levels are compared exactly, without a tolerance: sharing the work among runs must
        // not change, drop or repeat a single frame.
        EXPECT_EQ(frames.levels, expected.levels) << length << " samples";
        EXPECT_EQ(frames.bandLowHz, expected.bandLowHz);
        EXPECT_EQ(frames.hopSeconds, expected.hopSeconds);
    }
}

TEST(StereoComparison, DecimatedMonoSum)
{
    // The right channel is one sample shorter, so the sum stops after six: 2, 3, 4, 5, 6, 7.
    const auto track = trackOf({1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1});
    struct Case
    {
        std::int32_t decimation;
        std::vector<float> expected;
    };
    // A factor of 0 counts as 1. With 4, the first group gives (2 + 3 + 4 + 5) / 4 = 3.5 and the
    // two samples left over are dropped. With 7 no group is complete and the result is empty.
    for (const auto& c : {Case{1, {2, 3, 4, 5, 6, 7}}, Case{0, {2, 3, 4, 5, 6, 7}}, Case{4, {3.5f}},
                          Case{2, {2.5f, 4.5f, 6.5f}}, Case{7, {}}})
        EXPECT_EQ(decimatedMonoSum(track, c.decimation), c.expected) << "decimation " << c.decimation;
}

TEST(StereoComparison, StereoLoudnessOfAnEmptyOrRatelessTrack)
{
    EXPECT_EQ(measureStereoLoudness(trackOf({}, {})).integrated, -1000.0f);
    // No rate measures as 48 kHz rather than failing.
    const auto material = programme(3.0);
    EXPECT_EQ(measureStereoLoudness(trackOf(material, material, 0.0)).integrated,
              measureStereoLoudness(trackOf(material, material, 48000.0)).integrated);
}

TEST(StereoComparison, RenderIsMeasuredWhileItStreams)
{
    const auto path = testing::fixturePath("adm-wav/eps/channels_stereo_adm.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto admData = readAdmData(path.string());
    ASSERT_TRUE(admData.has_value());
    const auto parsed = parseAdmXml(*admData);
    const auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    const auto analysis = analyseAudio(path.string(), *admData, &parsed, {});
    ASSERT_TRUE(analysis.ok) << analysis.error;

    // One output with two channels and one with many, so that the channel weights are tried on
    // both.
    for (const char* label : {"Stereo", "7.1.4"})
    {
        const auto output = testing::outputChoiceLabelled(label);
        const auto m = renderStereoFoldDown(path.string(), analysis, spatial, output, {}, 0.0f, nullptr);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(m.outputName, label);
        EXPECT_EQ(m.sampleRate, 48000.0);

        // The same render kept whole: its weighted channels summed and averaged over 4 frames.
        std::vector<std::vector<float>> channels;
        double rate = 0.0;
        std::string error;
        // A second render with the same settings serves as reference. The callback appends each
        // block to its channel, and resizing to the same count on later blocks keeps what is
        // already there.
        ASSERT_TRUE(renderFile(
            path.string(), analysis, spatial, output, 0.0f, nullptr, rate,
            [&](const float* const* out, int count, int frames)
            {
                channels.resize(static_cast<std::size_t>(count));
                for (int c = 0; c < count; ++c)
                    channels[static_cast<std::size_t>(c)].insert(channels[static_cast<std::size_t>(c)].end(), out[c],
                                                                 out[c] + frames);
            },
            {}, error));
        const auto weights = channelWeightsForOutput(output);
        const auto frames = channels.front().size();
        // The integer division drops an incomplete last group of up to three frames.
        ASSERT_EQ(m.monoSum.size(), frames / 4);
        double worst = 0.0;
        for (std::size_t k = 0; k < m.monoSum.size(); ++k)
        {
            double s = 0.0;
            for (std::size_t i = 4 * k; i < 4 * k + 4; ++i)
                for (std::size_t c = 0; c < channels.size(); ++c)
                    if (weights[c] > 0.0f)
                        s += channels[c][i];
            worst = std::max(worst, std::abs(s / 4.0 - m.monoSum[k]));
        }
        EXPECT_LT(worst, 1e-6) << label;

        LoudnessMeter meter;
        meter.prepare(48000.0, weights);
        // The pointers are taken once the channels are complete, since appending more samples
        // could move their buffers.
        std::vector<const float*> pointers;
        for (const auto& channel : channels)
            pointers.push_back(channel.data());
        meter.processPlanar(pointers.data(), static_cast<int>(pointers.size()), static_cast<int>(frames));
        // The meter here gets everything in one call, the measurement got it while streaming.
        // Exact equality shows that the block size has no influence on the loudness.
        EXPECT_EQ(m.loudness.integrated, meter.getResults().integrated) << label;
        // Guards against two silent renders agreeing at -1000.
        EXPECT_GT(m.loudness.integrated, -40.0f) << label;
    }
}

TEST(StereoComparison, RenderFailuresComeBackAsText)
{
    AudioAnalysis analysis;
    // The path does not exist, so the empty analysis and the null spatial data are not what the
    // expected error is about.
    const auto m = renderStereoFoldDown("/nonexistent/file.wav", analysis, nullptr,
                                        testing::outputChoiceLabelled("Stereo"), {}, 0.0f, nullptr);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "cannot open audio");
    // The output name is filled in even on failure, and the loudness reads as missing rather than
    // as 0, which would pass for a very loud render.
    EXPECT_EQ(m.outputName, "Stereo");
    EXPECT_EQ(m.loudness.integrated, -1000.0f);
}
} // namespace
} // namespace quillon

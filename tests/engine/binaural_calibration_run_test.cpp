// The render job on small programmes written in code and on real files: refusals, which speaker pairs are
// measured, the fold-down, the weights of each meter, the loudness curve, and the same figures as one serial
// pass over the render.

#include "engine/binaural_calibration.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/binaural_renderer.h"
#include "engine/builtin_hrir.h"
#include "engine/channel_weights.h"
#include "engine/offline_render.h"
#include "engine/stereo_pair_analyser.h"
#include "model/spatial_analysis.h"
#include "support/analysed_file.h"
#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/output_choice_labelled.h"

namespace quillon
{
namespace
{
using testing::outputChoiceLabelled;
using testing::SampleCoding;
using testing::TemporaryFile;

// Seconds in the curve test are frame counts divided by this. The frame counts in the other tests
// assume the same rate, so 96000 frames are 2 s.
constexpr double rate = 48000.0;

/** Seeded noise, a different sequence per channel. */
float noise(std::uint64_t& state)
{
    // A xorshift step. A state of zero would stay zero for ever, so the seed must not be zero.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits divided by 2^53 give a value in [0, 1), which is then stretched to [-1, 1).
    // The cast to float can round the largest values up to exactly 1.
    return static_cast<float>(static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0);
}

/** A programme written in code: tracks with their rows, the samples of each (by frame) and its geometry. */
struct Programme
{
    // Rows and signals run in step: entry i of both describes channel i of the written file.
    // Whatever adds a row must add its signal too.
    std::vector<TrackRow> rows;
    std::vector<std::function<float(int frame)>> signals;
    // Copies of a programme share this geometry, so adding a track to one copy would change the
    // geometry of the other but not its rows.
    std::shared_ptr<SpatialAnalysis> spatial = std::make_shared<SpatialAnalysis>();

    /** A bed track named after a speaker (the LFE row for "LFE"), at its 7.1.4 position in the geometry. */
    Programme& bed(const std::string& name, std::function<float(int)> signal)
    {
        // The layout is looked up on each call, so beds may be added in whatever order a test
        // likes; the channel follows the order of the calls and not that of the layout.
        const auto layout = findSpeakerLayout("7.1.4");
        // A name the layout doesn't hold gives a negative index. Such a track still gets a speaker
        // row and a signal, but no position in the geometry.
        const int index = layout.indexOf(name);
        const bool isLfe = index >= 0 && layout.speakers[static_cast<std::size_t>(index)].isLfe;
        // The row number is the row count before the push, which is also the channel the signal is
        // written to.
        rows.push_back({static_cast<std::int32_t>(rows.size()), isLfe ? TrackKind::lfe : TrackKind::speaker, name, "",
                        isLfe ? 0.0f : 1.0f});
        // The LFE gets no position, so the geometry can hold fewer speakers than there are rows: a
        // full 7.1.4 bed makes 12 rows and 11 positions.
        if (!isLfe && index >= 0)
        {
            SpeakerPosition position;
            position.label = name;
            position.x = layout.speakers[static_cast<std::size_t>(index)].x;
            position.y = layout.speakers[static_cast<std::size_t>(index)].y;
            position.z = layout.speakers[static_cast<std::size_t>(index)].z;
            spatial->speakers.push_back(position);
        }
        signals.push_back(std::move(signal));
        return *this;
    }

    /** An object track standing at one position. */
    Programme& object(float x, float y, float z, std::function<float(int)> signal)
    {
        ObjectTrack track;
        // Numbered over the objects alone, so the first is AO_1001 whether or not a bed comes
        // before it.
        track.id = "AO_" + std::to_string(1001 + spatial->objects.size());
        track.name = track.id;
        // A single keyframe: the object stands still for the whole programme.
        ObjectKeyframe keyframe;
        keyframe.x = x;
        keyframe.y = y;
        keyframe.z = z;
        track.keyframes.push_back(keyframe);
        // The row carries the same id as the geometry's track. It must be built before the track
        // is moved from below, since the move leaves the track's strings unspecified.
        rows.push_back({static_cast<std::int32_t>(rows.size()), TrackKind::object, track.name, track.id, 1.0f});
        spatial->objects.push_back(std::move(track));
        signals.push_back(std::move(signal));
        return *this;
    }

    /** Every 7.1.4 speaker with its own noise. */
    Programme& fullBed(float level)
    {
        // The seed is the row count before the push, so on an empty programme the twelve channels
        // take seeds 0 to 11 and no two of them share a sequence. A level of 0 gives silence on
        // every channel.
        for (const auto& speaker : findSpeakerLayout("7.1.4").speakers)
            bed(speaker.name, noiseOf(level, rows.size()));
        return *this;
    }

    // The function ignores the frame it is asked for and simply steps its state on.
    static std::function<float(int)> noiseOf(float level, std::size_t seed)
    {
        // The state is shared by the copies of the function and never goes back to its start.
        // Writing the same programme twice therefore gives two different files, and tests that
        // compare several runs write it once and reuse the file.
        auto state = std::make_shared<std::uint64_t>(0x9E3779B97F4A7C15ull + 7919 * seed);
        return [state, level](int) { return level * noise(*state); };
    }

    TemporaryFile write(int frames) const
    {
        const auto channels = rows.size();
        std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
        // Samples are interleaved, all channels of one frame before the next frame. Each signal is
        // called once per frame in rising order, which the noise relies on as it counts calls and
        // not frames.
        for (int f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < channels; ++c)
                samples[static_cast<std::size_t>(f) * channels + c] = signals[c](f);
        // Only a format and a data chunk are written, so the file itself says nothing of its
        // tracks; rows and geometry have to be handed over separately.
        testing::WaveFileBuilder builder(testing::WaveForm::riff);
        builder
            .chunk("fmt ",
                   testing::fmtPayload(testing::formatFor(SampleCoding::float32, static_cast<std::uint16_t>(channels))))
            .chunk("data", testing::encodeFrames(samples, SampleCoding::float32));
        return testing::writeTemporaryWave(builder);
    }

    AudioAnalysis analyse(const TemporaryFile& file) const
    {
        // The rows come from the programme through the callback, since the wave file doesn't
        // describe them. The lambda holds a pointer to the programme and is used within this call.
        auto analysis = analyseAudioWithTracks(file.utf8(), [this](std::int32_t) { return rows; }, 0, {});
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(analysis.ok) << analysis.error;
        return analysis;
    }
};

BinauralCalibration calibrate(const Programme& programme, int frames, AnalysisProgress progress = {})
{
    // Kept in a named local so that the file outlasts both the analysis and the render in the next
    // statement.
    const auto file = programme.write(frames);
    // -1 is the ceiling for the binaural peak after the gain. No HRTF set is passed, so these runs
    // don't depend on the built-in one.
    return buildBinauralCalibration(file.utf8(), programme.analyse(file), programme.spatial, progress, -1.0f, nullptr);
}

void expectDefaultReadings(const BinauralCalibration& c)
{
    // What a refused or cancelled job must hand back: -1000 stands for no reading, and no figure
    // of a half-finished measurement may show through.
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.speakerIntegrated, -1000.0f);
    EXPECT_EQ(c.binauralIntegrated, -1000.0f);
    EXPECT_EQ(c.binauralTruePeak, -1000.0f);
    // The gain used while there is nothing to match, the same value that applyBinauralGain gives
    // when a loudness is missing.
    EXPECT_EQ(c.gainDb, -1.5f);
    EXPECT_EQ(c.calibratedIntegrated, -1000.0f);
    EXPECT_EQ(c.binauralPair.windowCount, 0);
    EXPECT_FALSE(c.mixRender.ok);
    EXPECT_EQ(c.mixRender.layout, "7.1.4");
    EXPECT_TRUE(c.mixRender.loudnessSeries.empty());
    EXPECT_EQ(c.mixRender.frontLoudness, -1000.0f);
}

TEST(BinauralCalibrationRun, FailuresKeepEveryDefaultReading)
{
    Programme programme;
    programme.fullBed(0.1f);
    const auto file = programme.write(48000);
    const auto analysis = programme.analyse(file);
    AudioAnalysis other = analysis;
    // The file has 12 channels, so an analysis claiming 14 can't belong to it.
    other.channels = 14;

    struct Case
    {
        const char* name;
        std::string path;
        // A reference, so both analyses must outlive the table of cases.
        const AudioAnalysis& analysis;
        AnalysisProgress progress;
        const char* error;
    };
    // A progress callback that returns false cancels the job. The third case does so at the first
    // report; the fourth lets blocks through until a report reaches 0.5, by which time the meters
    // hold readings that must be dropped.
    const Case cases[] = {
        {"a missing file", file.utf8() + ".missing", analysis, {}, "cannot open audio"},
        {"the analysis of another file", file.utf8(), other, {}, "cannot open audio"},
        {"cancelled at the first block", file.utf8(), analysis, [](float) { return false; }, "cancelled"},
        {"cancelled half-way", file.utf8(), analysis, [](float done) { return done < 0.5f; }, "cancelled"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = buildBinauralCalibration(c.path, c.analysis, programme.spatial, c.progress, -1.0f, nullptr);
        EXPECT_EQ(result.error, c.error);
        expectDefaultReadings(result);
    }
}

TEST(BinauralCalibrationRun, ASilentProgrammeKeepsTheDefaultGain)
{
    Programme programme;
    programme.fullBed(0.0f);
    // Silence is not an error. The job completes, but no loudness is found, so there is nothing to
    // match and the gain stays at its default without being marked as limited.
    const auto result = calibrate(programme, 96000);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.mixRender.ok);
    EXPECT_EQ(result.speakerIntegrated, -1000.0f);
    EXPECT_EQ(result.gainDb, -1.5f);
    EXPECT_FALSE(result.limited);
    EXPECT_EQ(result.calibratedIntegrated, -1000.0f);
    EXPECT_EQ(result.calibratedTruePeak, -1000.0f);
    // Points of the curve are set by time and not by level, so a silent render has them too.
    EXPECT_FALSE(result.mixRender.loudnessSeries.empty());
}

std::vector<std::string> pairNames(const MixRender& mix)
{
    std::vector<std::string> names;
    for (const auto& pair : mix.speakerPairs)
    {
        names.push_back(pair.leftName + "/" + pair.rightName);
        // These checks run in every test that lists pairs: a pair of the render carries kind 2 and
        // a left index of -1, and is listed only with at least one window measured.
        EXPECT_EQ(pair.kind, 2);
        EXPECT_EQ(pair.leftIndex, -1);
        EXPECT_GT(pair.windowCount, 0);
    }
    return names;
}

TEST(BinauralCalibrationRun, SpeakerPairsOnlyWithObjectsAndTopPairsOnlyAboveEarLevel)
{
    struct Case
    {
        const char* name;
        std::vector<float> objectHeights;
        std::vector<std::string> pairs;
    };
    // The speaker pairs are measured when the programme has objects, and the two top pairs join
    // them only when one object stands above z = 0. Heights {0, 0.5} therefore give five pairs,
    // while {-0.5} gives three.
    const Case cases[] = {
        {"a bed alone", {}, {}},
        {"objects at ear level", {0.0f, 0.0f}, {"L/R", "Lss/Rss", "Lrs/Rrs"}},
        {"an object above", {0.0f, 0.5f}, {"L/R", "Lss/Rss", "Lrs/Rrs", "Ltf/Rtf", "Ltr/Rtr"}},
        {"an object below", {-0.5f}, {"L/R", "Lss/Rss", "Lrs/Rrs"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Programme programme;
        programme.fullBed(0.1f);
        // With 12 bed rows in place the objects take seeds 112 and 113, clear of the bed's 0 to
        // 11, so no object repeats the noise of a speaker.
        for (float z : c.objectHeights)
            programme.object(0.3f, 0.5f, z, Programme::noiseOf(0.1f, 100 + programme.rows.size()));
        const auto result = calibrate(programme, 96000);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(pairNames(result.mixRender), c.pairs);
        // The ears and the fold-down are measured whatever the programme.
        EXPECT_EQ(result.binauralPair.leftName, "Binaural L");
        EXPECT_EQ(result.binauralPair.rightName, "Binaural R");
        EXPECT_GT(result.binauralPair.windowCount, 0);
        EXPECT_EQ(result.foldDownPair.leftName, "Lo");
        EXPECT_EQ(result.foldDownPair.rightName, "Ro");
        EXPECT_GT(result.foldDownPair.windowCount, 0);
    }
}

TEST(BinauralCalibrationRun, APairTheFileAlreadyShowsOpposedIsNotReportedAgain)
{
    Programme programme;
    // The object is what makes the job measure speaker pairs; with the bed alone the list would be
    // empty in every case.
    programme.fullBed(0.1f).object(0.0f, 1.0f, 0.0f, Programme::noiseOf(0.1f, 99));
    const auto file = programme.write(96000); // 2 s
    const auto analysis = programme.analyse(file);

    // With 5 windows over 2 s, a marked share of 0.4 covers 0.4 x 5 x 0.4 / 2 = 0.4 of the file
    // and hides the pair, while 0.25 does not, so the limit lies between the two. 50 windows would
    // give 10, far past it. Without a duration no coverage can be worked out and the pair is
    // reported. Left and right must match in that order: R/L does not hide L/R.
    struct Case
    {
        const char* name;
        const char* left;
        const char* right;
        std::int32_t windows;
        float markedNegative;
        double duration;
        bool reported;
    };
    // Coverage: marked share x windows x 0.4 s over the duration.
    const Case cases[] = {
        {"40 % of the file marked", "L", "R", 5, 0.4f, 2.0, false},
        {"25 % of the file marked", "L", "R", 5, 0.25f, 2.0, true},
        {"20 % of the file marked", "L", "R", 5, 0.2f, 2.0, true},
        {"coverage held to 1", "L", "R", 50, 1.0f, 2.0, false},
        {"a file of no duration", "L", "R", 5, 1.0f, 0.0, true},
        {"other names", "R", "L", 5, 1.0f, 2.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the pair added here doesn't reach the next one.
        AudioAnalysis marked = analysis;
        PairSummary pair;
        pair.leftName = c.left;
        pair.rightName = c.right;
        pair.windowCount = c.windows;
        pair.markedNegativeFraction = c.markedNegative;
        marked.pairs.push_back(pair);
        marked.durationSeconds = c.duration;
        const auto result = buildBinauralCalibration(file.utf8(), marked, programme.spatial, {}, -1.0f, nullptr);
        ASSERT_TRUE(result.ok) << result.error;
        const auto names = pairNames(result.mixRender);
        EXPECT_EQ(std::find(names.begin(), names.end(), "L/R") != names.end(), c.reported);
        // Only the pair that was marked may drop out; the side pair shows that the others are
        // still measured.
        EXPECT_NE(std::find(names.begin(), names.end(), "Lss/Rss"), names.end());
    }
}

TEST(BinauralCalibrationRun, FoldsDownWithTheCentreAndSurroundsAtMinus3dBAndNeverTheLfe)
{
    // One over the square root of two, which is -3 dB.
    const float k = 0.70710677f;
    struct Case
    {
        const char* speaker;
        float lo, ro;
    };
    const Case cases[] = {
        {"L", 1, 0},   {"R", 0, 1},   {"C", k, k},   {"LFE", 0, 0}, {"Lss", k, 0}, {"Rss", 0, k},
        {"Lrs", k, 0}, {"Rrs", 0, k}, {"Ltf", k, 0}, {"Rtf", 0, k}, {"Ltr", k, 0}, {"Rtr", 0, k},
    };
    const auto layout = findSpeakerLayout("7.1.4");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speaker);
        // Twelve silent feeds of three frames. Sound goes into one of them per case, so both
        // outputs show that speaker's factors alone.
        std::vector<std::vector<float>> feeds(12, std::vector<float>(3, 0.0f));
        // Three different values with one negative, so that a mixed-up frame or a lost sign would
        // show.
        feeds[static_cast<std::size_t>(layout.indexOf(c.speaker))] = {1.0f, -0.5f, 0.25f};
        std::vector<const float*> pointers;
        for (const auto& feed : feeds)
            pointers.push_back(feed.data());
        float lo[3], ro[3];
        ASSERT_TRUE(foldDownToLoRo(layout, pointers.data(), 12, 3, lo, ro));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(
                lo[i], c.lo * feeds[static_cast<std::size_t>(layout.indexOf(c.speaker))][static_cast<std::size_t>(i)]);
            EXPECT_FLOAT_EQ(
                ro[i], c.ro * feeds[static_cast<std::size_t>(layout.indexOf(c.speaker))][static_cast<std::size_t>(i)]);
        }
    }

    // Speakers beyond the block are left out; without R there is no fold-down.
    std::vector<float> one(3, 1.0f);
    // All twelve pointers share one buffer of ones, so each output is simply the sum of the
    // factors in use.
    std::vector<const float*> pointers(12, one.data());
    // Starting at 9 shows that the fold-down overwrites its outputs: the result must be 1 + 0.7071
    // = 1.7071 and not 10.7071.
    float lo[3] = {9, 9, 9}, ro[3] = {9, 9, 9};
    ASSERT_TRUE(foldDownToLoRo(layout, pointers.data(), 3, 3, lo, ro)) << "L, R and C only";
    EXPECT_FLOAT_EQ(lo[0], 1.0f + k);
    EXPECT_FLOAT_EQ(ro[0], 1.0f + k);
    // A block of one channel holds L but not R, which is refused even though the layout itself
    // names both.
    EXPECT_FALSE(foldDownToLoRo(layout, pointers.data(), 1, 3, lo, ro));
    EXPECT_FALSE(foldDownToLoRo(findSpeakerLayout("Stereo"), pointers.data(), 1, 3, lo, ro));
}

TEST(BinauralCalibrationRun, EachMeterWeighsTheSpeakersItsOwnWay)
{
    // One bed speaker of noise at a time. The speaker meter weighs top speakers 1.0, the full-mix meter 0.6025
    // (2.2 dB less); the 5.1 render's front is L + R + C, its back Ls + Rs.
    const float topDifference = static_cast<float>(-10.0 * std::log10(0.6025));
    struct Case
    {
        const char* speaker;
        // How far the full-mix reading lies below the speaker reading, in dB. It is 0 at ear
        // level, where both meters weigh alike.
        float fullMixBelowSpeaker;
        float frontOverBackAtLeast; ///< dB; a back without sound counts as -1000
    };
    // L leaves the 5.1 back silent, so a front of -20 LUFS, say, lies 980 above the back's -1000
    // and passes the 900 asked for. The -100 of Lrs is not a bound: being negative, it selects the
    // other check below.
    const Case cases[] = {
        {"L", 0.0f, 900.0f},          // on 5.1 straight to L
        {"Ltf", topDifference, 3.0f}, // on 5.1 panned from its position, nearer L and C
        {"Lrs", 0.0f, -100.0f},       // on 5.1 panned from its position, mostly to Ls
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speaker);
        Programme programme;
        // All twelve rows are written each time and eleven are silent, so the cases differ only in
        // where the sound is. The seed is the same too.
        for (const auto& speaker : findSpeakerLayout("7.1.4").speakers)
            programme.bed(
                speaker.name, speaker.name == c.speaker ? Programme::noiseOf(0.2f, 1) : [](int) { return 0.0f; });
        const auto result = calibrate(programme, 5 * 48000);
        ASSERT_TRUE(result.ok) << result.error;
        // Without this, two missing readings of -1000 would differ by 0 and the next check would
        // pass for L and Lrs with nothing measured.
        ASSERT_GT(result.speakerIntegrated, -40.0f);
        EXPECT_NEAR(result.speakerIntegrated - result.mixRender.loudness.integrated, c.fullMixBelowSpeaker, 0.05f);
        const float frontOverBack = result.mixRender.frontLoudness - result.mixRender.backLoudness;
        // With sound mostly at the back the difference is negative, so it is checked from the
        // other side: the back must lead by at least 6 dB.
        if (c.frontOverBackAtLeast >= 0.0f)
            EXPECT_GE(frontOverBack, c.frontOverBackAtLeast);
        else
            EXPECT_LE(frontOverBack, -6.0f) << "the back carries most";
    }
}

TEST(BinauralCalibrationRun, TheLoudnessCurveTakesAPointAtTheFirstBlockEndPastEachTenthOfASecond)
{
    Programme programme;
    programme.fullBed(0.1f);
    // 48000 frames make eleven blocks of 4096 and a last one of 2944. The mark at 4800 is first
    // reached by the block ending at 8192, the one at 9600 by 12288, and so on: ten marks, ten
    // points.
    const auto result = calibrate(programme, 48000);
    ASSERT_TRUE(result.ok) << result.error;
    // Blocks end at 4096 n frames; the marks are every 4800 frames. The block ending at 28672 passes no new
    // mark (28800 comes in the next), and the last block (48000) passes the mark at 1 s.
    const std::vector<int> ends = {8192, 12288, 16384, 20480, 24576, 32768, 36864, 40960, 45056, 48000};
    const auto& series = result.mixRender.loudnessSeries;
    ASSERT_EQ(series.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i)
    {
        // The time is that of the block's end and not of the mark it passed, so the points are
        // unevenly spaced: 8192 / 48000 = 0.1707 s for the first.
        EXPECT_DOUBLE_EQ(series[i].timeSeconds, ends[i] / rate) << i;
        // The job fills in the full mix alone; the bed readings stay at -1000 even though the
        // programme is nothing but a bed.
        EXPECT_EQ(series[i].bedMomentaryLufs, -1000.0f);
        EXPECT_EQ(series[i].bedShortTermLufs, -1000.0f);
    }
    // By the end of one second a 400 ms momentary window has long been filled.
    EXPECT_GT(series.back().fullMixMomentaryLufs, -40.0f);
    EXPECT_EQ(series.front().fullMixShortTermLufs, -1000.0f) << "no 3 s window yet";
}

// The measurements run side by side while the next block renders; they must give exactly what one thread
// measuring the render block after block gives.
TEST(BinauralCalibrationRun, MeasuresExactlyWhatOneSerialPassOverTheRenderMeasures)
{
    Programme programme;
    // The object at z = 0.5 brings in the top pairs, so the job has its full set of pair
    // measurements to run side by side.
    programme.fullBed(0.05f).object(0.5f, 0.5f, 0.5f, Programme::noiseOf(0.2f, 50));
    programme.object(-0.5f, -0.5f, 0.0f, Programme::noiseOf(0.2f, 51));
    // The odd 123 frames leave a short block at the end: 336123 = 82 x 4096 + 251. A measurement
    // that took full blocks for granted would differ there.
    const int frames = 7 * 48000 + 123;
    // Written once and used by both passes, since a second write would carry on the noise and give
    // other samples.
    const auto file = programme.write(frames);
    const auto analysis = programme.analyse(file);
    const auto result = buildBinauralCalibration(file.utf8(), analysis, programme.spatial, {}, -1.0f, nullptr);
    ASSERT_TRUE(result.ok) << result.error;

    const OutputChoice main = outputChoiceLabelled("7.1.4");
    const OutputChoice fiveOne = outputChoiceLabelled("5.1");
    LoudnessMeter speakerMeter, fullMix, binauralMeter, front, back;
    BinauralRenderer binaural;
    StereoPairAnalyser ears, foldDown, leftRight;
    // Room for one block; the callback below relies on n not exceeding 4096.
    std::vector<float> left(4096), right(4096), lo(4096), ro(4096);
    // The meters can be prepared only inside the callbacks, because the file's rate is not known
    // before the render hands it over in fileRate. Each callback has its own flag and prepares
    // just the meters it feeds, so neither relies on the other running first.
    bool first = true;
    bool secondFirst = true;
    double fileRate = 0.0;
    std::string error;
    ASSERT_TRUE(renderFile(
        file.utf8(), analysis, programme.spatial, main, 0.0f, nullptr, fileRate,
        [&](const float* const* feeds, int channels, int n)
        {
            if (first)
            {
                first = false;
                // The two meters hear the same feeds and differ only in their weights: the speaker
                // meter takes those of the output, the full mix those of the layout's speakers.
                speakerMeter.prepare(fileRate, channelWeightsForOutput(main));
                fullMix.prepare(fileRate, channelWeightsForLayout(main.layout.speakers));
                binauralMeter.prepare(fileRate, {1.0f, 1.0f});
                // The renderer gets no HRTF set, to match the null set passed to the job.
                binaural.prepare(fileRate, main.layout, 4096);
                // 0 dB at once and without a ramp. The renderer starts at -1.5 dB, which would
                // otherwise colour the readings the gain is worked out from.
                binaural.setOutputGain(0.0f, true);
                ears.prepare(fileRate, true);
                foldDown.prepare(fileRate, true);
                leftRight.prepare(fileRate, false);
            }
            speakerMeter.processPlanar(feeds, channels, n);
            fullMix.processPlanar(feeds, channels, n);
            binaural.process(feeds, channels, n, left.data(), right.data());
            const float* earPointers[] = {left.data(), right.data()};
            binauralMeter.processPlanar(earPointers, 2, n);
            ears.process(left.data(), right.data(), n, 1, 1);
            // A failure here leaves only this callback; the render goes on to the next block.
            ASSERT_TRUE(foldDownToLoRo(main.layout, feeds, channels, n, lo.data(), ro.data()));
            foldDown.process(lo.data(), ro.data(), n, 1, 1);
            // The first two feeds of 7.1.4 are L and R, the pair that stands first in the job's
            // list.
            leftRight.process(feeds[0], feeds[1], n, 1, 1);
        },
        {}, error, nullptr, &fiveOne,
        [&](const float* const* feeds, int channels, int n)
        {
            if (secondFirst)
            {
                secondFirst = false;
                // In 5.1 order the front is L, R and C and the back Ls and Rs; the LFE at index 3
                // has weight 0 in both.
                front.prepare(fileRate, {1, 1, 1, 0, 0, 0});
                back.prepare(fileRate, {0, 0, 0, 0, 1, 1});
            }
            front.processPlanar(feeds, channels, n);
            back.processPlanar(feeds, channels, n);
        }))
        << error;

    // Compared for equality and not within a tolerance: running the measurements in parallel must
    // not change even the last bit.
    EXPECT_EQ(result.speakerIntegrated, speakerMeter.getResults().integrated);
    const auto mix = fullMix.getResults();
    EXPECT_EQ(result.mixRender.loudness.integrated, mix.integrated);
    EXPECT_EQ(result.mixRender.loudness.loudnessRange, mix.loudnessRange);
    EXPECT_EQ(result.mixRender.loudness.truePeak, mix.truePeak);
    EXPECT_EQ(result.mixRender.loudness.maxMomentary, mix.maxMomentary);
    EXPECT_EQ(result.binauralIntegrated, binauralMeter.getResults().integrated);
    EXPECT_EQ(result.binauralTruePeak, binauralMeter.getResults().truePeak);
    EXPECT_EQ(result.mixRender.frontLoudness, front.getResults().integrated);
    EXPECT_EQ(result.mixRender.backLoudness, back.getResults().integrated);
    // Compares the figures only, so the names given to summarise below don't matter.
    const auto expectSamePair = [](const PairSummary& a, const PairSummary& b)
    {
        EXPECT_EQ(a.windowCount, b.windowCount);
        EXPECT_EQ(a.medianCorrelation, b.medianCorrelation);
        EXPECT_EQ(a.monoLossDb, b.monoLossDb);
        EXPECT_EQ(a.delayFound, b.delayFound);
        EXPECT_EQ(a.delayMs, b.delayMs);
    };
    expectSamePair(result.binauralPair, ears.summarise("", "", 2));
    expectSamePair(result.foldDownPair, foldDown.summarise("", "", 2));
    ASSERT_FALSE(result.mixRender.speakerPairs.empty());
    expectSamePair(result.mixRender.speakerPairs[0], leftRight.summarise("", "", 2));
    // Two silent measurements would agree as well; this shows that there was sound to measure.
    EXPECT_GT(result.speakerIntegrated, -40.0f);
}

// Real files through the built-in set at their own rate, as the render job runs them; the figures are printed
// for a reader to check.
TEST(BinauralCalibrationRun, RealFilesCompleteWithFiguresThatHoldTogether)
{
    struct Case
    {
        const char* file;
        float speakerIntegrated; ///< LUFS
        float gainDb;
    };
    const Case cases[] = {
        // 0.25 s: shorter than one 400 ms gating block, so no integrated loudness and the default gain.
        {"adm-wav/ear/test_bwf.wav", -1000.0f, -1.5f},
        // Objects sharing one track: the ears 2.9 dB under the speakers, matched without limit.
        {"adm-wav/eps/aos_sharing_atu-some_without_parent.wav", -24.45f, 2.94f},
        // First-order HOA straight to the first four speakers: the ears far quieter, the gain held to +6.
        {"adm-wav/eps/hoa_4ch_1stOrderAmbix_commondef.wav", -6.64f, 6.0f},
    };
    for (const auto& test : cases)
    {
        const char* name = test.file;
        SCOPED_TRACE(name);
        const auto path = testing::fixturePath(name).string();
        QUILLON_REQUIRE_FIXTURE(path);
        const auto [analysis, spatial] = testing::analyseFile(path);
        ASSERT_TRUE(analysis.ok) << analysis.error;
        // The set is loaded at the file's own rate, because the renderer falls back to its model
        // when the two differ by half a hertz or more.
        const auto hrtf = loadBuiltinHrtfSet(analysis.sampleRate, findSpeakerLayout("7.1.4"), {}).set;
        // With no set the render would run on the model, and the gains in the table would not
        // hold.
        ASSERT_NE(hrtf, nullptr);
        std::vector<float> progress;
        const auto c = buildBinauralCalibration(
            path, analysis, spatial,
            [&](float done)
            {
                // Each report is kept and answered with true, which lets the job run on; the last
                // one must be 1.
                progress.push_back(done);
                return true;
            },
            -1.0f, hrtf);
        ASSERT_TRUE(c.ok) << c.error;
        ASSERT_TRUE(c.mixRender.ok);
        ASSERT_FALSE(progress.empty());
        EXPECT_FLOAT_EQ(progress.back(), 1.0f);
        std::printf(
            "%s: %.3f s, %d tracks; speaker %.2f LUFS, full mix %.2f LUFS (range %.1f LU, true peak %.2f dBTP), "
            "5.1 front %.2f / back %.2f LUFS; binaural %.2f LUFS, true peak %.2f dBTP; gain %+.2f dB%s -> "
            "%.2f LUFS, %.2f dBTP; speaker pairs %zu, ears median correlation %.3f (%d windows), Lo/Ro %.3f (%d "
            "windows); %zu curve points\n",
            name, analysis.durationSeconds, analysis.channels, c.speakerIntegrated, c.mixRender.loudness.integrated,
            c.mixRender.loudness.loudnessRange, c.mixRender.loudness.truePeak, c.mixRender.frontLoudness,
            c.mixRender.backLoudness, c.binauralIntegrated, c.binauralTruePeak, c.gainDb, c.limited ? " (limited)" : "",
            c.calibratedIntegrated, c.calibratedTruePeak, c.mixRender.speakerPairs.size(),
            c.binauralPair.medianCorrelation, c.binauralPair.windowCount, c.foldDownPair.medianCorrelation,
            c.foldDownPair.windowCount, c.mixRender.loudnessSeries.size());
        // The gain follows its rule from the readings it reports.
        BinauralCalibration again;
        // Only the three readings the rule takes are copied. Applying it afresh must give the same
        // gain and flag, which shows that the job reports the very readings it used.
        again.speakerIntegrated = c.speakerIntegrated;
        again.binauralIntegrated = c.binauralIntegrated;
        again.binauralTruePeak = c.binauralTruePeak;
        applyBinauralGain(again, -1.0f);
        EXPECT_EQ(c.gainDb, again.gainDb);
        EXPECT_EQ(c.limited, again.limited);
        // A peak at -1000 is no reading, and then there is nothing to hold under the ceiling.
        if (c.binauralTruePeak > -999.0f)
        {
            // The small allowance covers float rounding when the gain is added back to the peak.
            EXPECT_LE(c.calibratedTruePeak, -1.0f + 1e-5f);
        }
        EXPECT_NEAR(c.speakerIntegrated, test.speakerIntegrated, 0.05f);
        EXPECT_NEAR(c.gainDb, test.gainDb, 0.05f);
        EXPECT_EQ(c.mixRender.layout, "7.1.4");
        ASSERT_FALSE(c.mixRender.loudnessSeries.empty());
        // For these files the curve closes at the very end, on the short last block too.
        EXPECT_NEAR(c.mixRender.loudnessSeries.back().timeSeconds, analysis.durationSeconds, 1e-9);
    }
}
} // namespace
} // namespace quillon

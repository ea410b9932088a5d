// The offline render of a whole file: refusals, the 4096-frame loop, cut files, cancelling, and the same
// samples as the renderer fed block by block.

#include "engine/offline_render.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "engine/renderer.h"
#include "engine/routing_plan.h"
#include "model/bw64_reader.h"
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
using testing::WaveFileBuilder;

/** A ramp of distinct samples on every channel, so that a lost or repeated frame shows. */
std::vector<float> rampFrames(int frames, int channels)
{
    // Samples are interleaved: channel c of frame f sits at f * channels + c, so with 12 channels
    // frame 2 of channel 3 is element 27.
    std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    // Each channel is the same sine of amplitude 0.25, shifted by one radian per channel. Frame 0
    // holds 0 on channel 0 and about 0.21 on channel 1, so swapped channels show up as well as
    // shifted frames.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(f * channels + c)] = 0.25f * std::sin(0.01f * f + c);
    return samples;
}

// Builds a float32 RIFF file from the ramp. With 0 frames the data chunk is present but empty, and
// `dataOptions` lets the chunk declare a size other than the bytes it holds.
WaveFileBuilder waveOf(int frames, int channels, testing::ChunkOptions dataOptions = {})
{
    WaveFileBuilder builder(testing::WaveForm::riff);
    builder
        .chunk("fmt ",
               testing::fmtPayload(testing::formatFor(SampleCoding::float32, static_cast<std::uint16_t>(channels))))
        .chunk("data", testing::encodeFrames(rampFrames(frames, channels), SampleCoding::float32), dataOptions);
    return builder;
}

/** The analysis of a file whose tracks are all bed speakers named after the 7.1.4 layout (or "Track N"). */
AudioAnalysis analysisOf(const std::string& path)
{
    // The callback below captures this local by reference, so it may only run while this function
    // is still on the stack.
    const auto layout = findSpeakerLayout("7.1.4");
    return analyseAudioWithTracks(
        path,
        [&](std::int32_t channels)
        {
            std::vector<TrackRow> rows;
            for (std::int32_t c = 0; c < channels; ++c)
            {
                // Channels past the last speaker of the layout keep a row but become unrecognised.
                // In a 14-channel file, channels 12 and 13 are named "Track 13" and "Track 14".
                const bool named = c < layout.speakerCount();
                // The object ID stays empty on each row, so no track here is tied to an object of
                // the geometry.
                rows.push_back(
                    {c,
                     named ? (layout.speakers[static_cast<std::size_t>(c)].isLfe ? TrackKind::lfe : TrackKind::speaker)
                           : TrackKind::unrecognised,
                     named ? layout.speakers[static_cast<std::size_t>(c)].name : "Track " + std::to_string(c + 1), "",
                     1.0f});
            }
            return rows;
        },
        0, {});
}

/** What one render handed over. */
struct Blocks
{
    // One entry per callback call, so the length of this vector is also the number of blocks
    // delivered.
    std::vector<int> frames;
    std::vector<int> channels;
    std::vector<float> progress;
    std::vector<std::vector<float>> samples; ///< Per channel, every block one after the other.

    // The returned function holds `this`: the Blocks object must stay in place and alive until the
    // render that uses it has returned.
    RenderBlockCallback callback()
    {
        return [this](const float* const* outputs, int channelCount, int frameCount)
        {
            frames.push_back(frameCount);
            channels.push_back(channelCount);
            // The first call creates the channel vectors. Later calls with the same channel count
            // leave them as they are, so the samples gathered so far survive and the new block is
            // appended.
            samples.resize(static_cast<std::size_t>(channelCount));
            for (int c = 0; c < channelCount; ++c)
                samples[static_cast<std::size_t>(c)].insert(samples[static_cast<std::size_t>(c)].end(), outputs[c],
                                                            outputs[c] + frameCount);
        };
    }
};

TEST(RenderFile, RefusesWhatItCannotRender)
{
    const auto file = testing::writeTemporaryWave(waveOf(100, 14));
    const auto empty = testing::writeTemporaryWave(waveOf(0, 12));
    const auto twelve = testing::writeTemporaryWave(waveOf(100, 12));
    const auto notWave = TemporaryFile::withBytes("not a wave file at all");
    // A good analysis with only `ok` cleared: path and channel count match the file, so the flag
    // alone has to cause the refusal.
    AudioAnalysis failed = analysisOf(file.utf8());
    failed.ok = false;
    const AudioAnalysis ofTwelve = analysisOf(twelve.utf8());

    // `analysis` is a reference, so the analyses must be declared before the table and outlive it.
    struct Case
    {
        const char* name;
        std::string path;
        const AudioAnalysis& analysis;
        const char* error;
    };
    // The empty file must analyse successfully. Otherwise its case would exercise the
    // failed-analysis refusal instead of the "no audio" one.
    const AudioAnalysis ofEmpty = analysisOf(empty.utf8());
    ASSERT_TRUE(ofEmpty.ok) << ofEmpty.error;
    const Case cases[] = {
        {"a file that is not WAVE", notWave.utf8(), ofTwelve, "cannot open audio"},
        {"a missing file", file.utf8() + ".missing", ofTwelve, "cannot open audio"},
        {"an analysis that failed", file.utf8(), failed, "cannot open audio"},
        {"12 analysed channels, 14 in the file", file.utf8(), ofTwelve, "cannot open audio"},
        {"an empty data chunk", empty.utf8(), ofEmpty, "no audio"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Blocks blocks;
        std::string error;
        double rate = 0.0;
        EXPECT_FALSE(renderFile(c.path, c.analysis, nullptr, outputChoiceLabelled("7.1.4"), 0.0f, nullptr, rate,
                                blocks.callback(), {}, error));
        EXPECT_EQ(error, c.error);
        // A refusal has to come before any block is handed over, so a caller that writes blocks
        // out is left with nothing half-written.
        EXPECT_TRUE(blocks.frames.empty());
    }
}

// Renders each length to two outputs at once, the ears as main and 5.1 as second, and checks that
// both receive the same block sizes while progress is reported once per block.
TEST(RenderFile, RendersInBlocksOf4096FramesWithProgressAfterEach)
{
    struct Case
    {
        int frames;
        std::vector<int> blocks;
        std::vector<float> progress;
    };
    // The lengths sit on both sides of the block limit. 4096 must give one full block with no
    // empty one after it, while 4097 leaves a last block of a single frame and a first progress of
    // about 0.9998.
    const Case cases[] = {
        {1, {1}, {1.0f}},
        {4095, {4095}, {1.0f}},
        {4096, {4096}, {1.0f}},
        {4097, {4096, 1}, {4096.0f / 4097.0f, 1.0f}},
        {10000, {4096, 4096, 1808}, {4096.0f / 10000.0f, 8192.0f / 10000.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        const auto file = testing::writeTemporaryWave(waveOf(c.frames, 12));
        const auto analysis = analysisOf(file.utf8());
        ASSERT_TRUE(analysis.ok) << analysis.error;
        Blocks main, second;
        std::vector<float> progress;
        std::string error;
        double rate = 0.0;
        const OutputChoice fiveOne = outputChoiceLabelled("5.1");
        ASSERT_TRUE(renderFile(
            file.utf8(), analysis, nullptr, outputChoiceLabelled("Binaural (headphones)"), 0.0f, nullptr, rate,
            main.callback(),
            [&](float fraction)
            {
                progress.push_back(fraction);
                // Returning true lets the render go on; false would cancel it.
                return true;
            },
            error, nullptr, &fiveOne, second.callback()))
            << error;
        // `rate` starts at 0.0, so this value shows that the render filled it in.
        EXPECT_EQ(rate, 48000.0);
        EXPECT_EQ(main.frames, c.blocks);
        EXPECT_EQ(second.frames, c.blocks);
        EXPECT_EQ(main.channels, std::vector<int>(c.blocks.size(), 2)) << "the ears";
        EXPECT_EQ(second.channels, std::vector<int>(c.blocks.size(), 6)) << "5.1";
        // The sizes must agree before the loop indexes the expected values by the same i.
        ASSERT_EQ(progress.size(), c.progress.size());
        for (std::size_t i = 0; i < progress.size(); ++i)
            EXPECT_FLOAT_EQ(progress[i], c.progress[i]) << i;
    }
}

TEST(RenderFile, ASpeakerOutputGivesOneChannelPerSpeaker)
{
    const auto file = testing::writeTemporaryWave(waveOf(300, 12));
    const auto analysis = analysisOf(file.utf8());
    for (const auto* label : {"Stereo", "5.1", "7.1", "7.1.4", "9.1.4"})
    {
        SCOPED_TRACE(label);
        const OutputChoice output = outputChoiceLabelled(label);
        Blocks blocks;
        std::string error;
        double rate = 0.0;
        ASSERT_TRUE(
            renderFile(file.utf8(), analysis, nullptr, output, 0.0f, nullptr, rate, blocks.callback(), {}, error))
            << error;
        // 300 frames fit in one block, so exactly one channel count is expected.
        EXPECT_EQ(blocks.channels, std::vector<int>{output.layout.speakerCount()});
    }
}

TEST(RenderFile, AFileCutShortOfItsHeaderRendersWhatItHolds)
{
    // The data chunk declares 20000 frames of 12 float channels; the file holds 5000.
    const int held = 5000;
    // The header promises 960000 bytes of samples (20000 * 12 * 4) where only 240000 follow.
    const auto file =
        testing::writeTemporaryWave(waveOf(held, 12, testing::ChunkOptions::declaring(20000ull * 12 * 4)));
    const auto fileSize = std::filesystem::file_size(file.path());
    const auto analysis = analysisOf(file.utf8());
    ASSERT_TRUE(analysis.ok) << analysis.error;
    Blocks blocks;
    std::vector<float> progress;
    std::string error;
    double rate = 0.0;
    ASSERT_TRUE(renderFile(
        file.utf8(), analysis, nullptr, outputChoiceLabelled("7.1.4"), 0.0f, nullptr, rate, blocks.callback(),
        [&](float fraction)
        {
            progress.push_back(fraction);
            return true;
        },
        error))
        << error;
    // 5000 held frames give one full block and a remainder of 904.
    EXPECT_EQ(blocks.frames, (std::vector<int>{4096, held - 4096}));
    // Progress counts against what the file size allows (header included), not against the 20000 declared.
    const double allowed = static_cast<double>(fileSize / (12 * 4));
    // One frame is 48 bytes. The integer division of the file size rounds down to whole frames,
    // and since the header bytes are counted too, the last fraction may end slightly below 1.
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_FLOAT_EQ(progress[1], static_cast<float>(held / allowed));
    // Bed channels reach their speakers unchanged: the rendered frames are the file's.
    const auto expected = rampFrames(held, 12);
    // The stride checks frames 0, 997 and so on up to 4985. The last lies past frame 4096, so the
    // second block is covered as well.
    for (int f = 0; f < held; f += 997)
        EXPECT_EQ(blocks.samples[0][static_cast<std::size_t>(f)], expected[static_cast<std::size_t>(f * 12)]) << f;
}

TEST(RenderFile, AProgressThatRefusesCancelsAfterTheFirstBlock)
{
    const auto file = testing::writeTemporaryWave(waveOf(10000, 12));
    const auto analysis = analysisOf(file.utf8());
    Blocks main, second;
    std::string error;
    double rate = 0.0;
    const OutputChoice fiveOne = outputChoiceLabelled("5.1");
    // The second output is passed too, to show where progress is asked: after both outputs have
    // received the block, since each ends up with exactly one. Uncancelled, 10000 frames would
    // give three.
    EXPECT_FALSE(renderFile(
        file.utf8(), analysis, nullptr, outputChoiceLabelled("7.1.4"), 0.0f, nullptr, rate, main.callback(),
        [](float) { return false; }, error, nullptr, &fiveOne, second.callback()));
    EXPECT_EQ(error, "cancelled");
    EXPECT_EQ(main.frames, std::vector<int>{4096});
    EXPECT_EQ(second.frames, std::vector<int>{4096});
}

TEST(RenderFile, SoloAndMuteApplyToTheMainOutputOnly)
{
    // 8192 frames make exactly two blocks, so the ramp stays within the first and the second can
    // be checked for complete silence.
    const auto file = testing::writeTemporaryWave(waveOf(8192, 12));
    const auto analysis = analysisOf(file.utf8());
    SoloMuteState soloMute;
    soloMute.setTrack(0, SoloMuteState::muteBit);
    soloMute.markChanged();
    // Both outputs use the same layout, so a difference between them can only come from the solo
    // and mute state.
    const OutputChoice sevenOne = outputChoiceLabelled("7.1.4");
    Blocks main, second;
    std::string error;
    double rate = 0.0;
    ASSERT_TRUE(renderFile(file.utf8(), analysis, nullptr, sevenOne, 0.0f, nullptr, rate, main.callback(), {}, error,
                           &soloMute, &sevenOne, second.callback()));
    // The mute ramps the gain down over the first block; the second is silent.
    double mutedEnergy = 0.0, secondEnergy = 0.0;
    for (int f = 4096; f < 8192; ++f)
    {
        // Absolute values are summed so that positive and negative samples cannot cancel: a total
        // of 0 means that each sample is exactly 0.
        mutedEnergy += std::fabs(main.samples[0][static_cast<std::size_t>(f)]);
        secondEnergy += std::fabs(second.samples[0][static_cast<std::size_t>(f)]);
    }
    EXPECT_EQ(mutedEnergy, 0.0) << "L muted on the main output";
    // An unmuted sine of amplitude 0.25 averages about 0.16 in absolute value, roughly 650 over
    // 4096 frames, so 100 leaves a wide margin.
    EXPECT_GT(secondEnergy, 100.0) << "the second output renders everything";
}

/** The file rendered through Renderer::process, read in blocks of `readFrames` and handed over in calls of
    `callFrames`, the renderer prepared for chunks of `chunkFrames`. */
std::vector<std::vector<float>> renderByHand(const std::string& path, const AudioAnalysis& analysis,
                                             const std::shared_ptr<const SpatialAnalysis>& spatial,
                                             const OutputChoice& output, int chunkFrames, int callFrames)
{
    bw64::Bw64Reader reader(path);
    const int channels = reader.channels();
    const auto frames = reader.numberOfFrames();
    Renderer renderer;
    // The renderer must be prepared with the rate, chunk size, plan and output before the first
    // call to process.
    renderer.prepare(reader.sampleRate(), chunkFrames, buildRoutingPlan(analysis, spatial, output), output);
    const int outputs = output.channelCount();
    // Sized for the whole file and zeroed up front, so process can write straight into place
    // without a copy.
    std::vector<std::vector<float>> rendered(static_cast<std::size_t>(outputs),
                                             std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<float> input(static_cast<std::size_t>(channels) * static_cast<std::size_t>(callFrames));
    std::vector<float*> pointers(static_cast<std::size_t>(outputs));
    for (std::uint64_t done = 0; done < frames;)
    {
        const auto got = reader.read(input.data(), static_cast<std::uint64_t>(callFrames));
        // A read that yields nothing would leave `done` unchanged and loop forever; the rest of
        // the output then stays zero.
        if (got == 0)
            break;
        // The pointers move on with `done` before each call, so every call writes right after the
        // previous one.
        for (int o = 0; o < outputs; ++o)
            pointers[static_cast<std::size_t>(o)] = rendered[static_cast<std::size_t>(o)].data() + done;
        // Only the frames actually read are passed, as the last read may be short. The time is the
        // start of this call in seconds: at 48000 Hz, the call starting at frame 4096 gets about
        // 0.085.
        renderer.process(input.data(), channels, static_cast<int>(got), static_cast<double>(done) / reader.sampleRate(),
                         pointers.data(), outputs);
        done += got;
    }
    return rendered;
}

// Real files: the offline render gives the samples of the renderer fed block by block. The file is read in
// pieces of the stream thread's 4096 frames and of device blocks, handed over whole or cut by the renderer
// into its chunks; wherever the chunks are those of the offline render (4096 frames) the samples are the same
// to the bit. Bed-only programmes (no gain ramps) match at every chunk size.
TEST(RenderFile, MatchesTheRendererFedBlockByBlock)
{
    struct Case
    {
        const char* file;
        const char* output;
        int chunkFrames;
        int callFrames;
    };
    // 12288 and 8192 are three and two chunks of 4096, so cutting such a call lands on the offline
    // block boundaries. The cases with 512, 480 and 256 do not share those chunks, and 1000 is not
    // even a multiple of its chunk size.
    const Case cases[] = {
        {"adm-wav/ear/test_bwf.wav", "7.1.4", 4096, 4096},
        {"adm-wav/ear/test_bwf.wav", "7.1.4", 4096, 12288},
        {"adm-wav/ear/test_bwf.wav", "Binaural (headphones)", 4096, 4096},
        {"adm-wav/eps/jp_3_jump_position_interpolate.wav", "7.1.4", 4096, 8192},
        {"adm-wav/eps/nesting1b-same_for_directspeakers.wav", "7.1.4", 512, 512},
        {"adm-wav/eps/nesting1b-same_for_directspeakers.wav", "7.1.4", 480, 480},
        {"adm-wav/eps/channels_stereo_adm.wav", "7.1.4", 256, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.output + " chunks " + std::to_string(c.chunkFrames) + " calls " +
                     std::to_string(c.callFrames));
        const auto path = testing::fixturePath(c.file).string();
        QUILLON_REQUIRE_FIXTURE(path);
        const auto [analysis, spatial] = testing::analyseFile(path);
        ASSERT_TRUE(analysis.ok) << analysis.error;
        const OutputChoice output = outputChoiceLabelled(c.output);

        Blocks offline;
        std::string error;
        double rate = 0.0;
        ASSERT_TRUE(renderFile(path, analysis, spatial, output, -1.5f, nullptr, rate, offline.callback(), {}, error))
            << error;
        const auto byHand = renderByHand(path, analysis, spatial, output, c.chunkFrames, c.callFrames);
        // Channel counts here, and frame counts inside the loop, must match before the samples are
        // compared index by index.
        ASSERT_EQ(offline.samples.size(), byHand.size());
        double energy = 0.0;
        for (std::size_t o = 0; o < byHand.size(); ++o)
        {
            ASSERT_EQ(offline.samples[o].size(), byHand[o].size());
            // Differences are counted and checked once per output, so a mismatch gives one message
            // rather than one per sample.
            std::size_t differing = 0;
            for (std::size_t f = 0; f < byHand[o].size(); ++f)
            {
                const float a = offline.samples[o][f];
                const float b = byHand[o][f];
                // The energy guards against an empty success: two silent renders would also match.
                energy += static_cast<double>(a) * a;
                // The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-6 for
                // a sample of 0.5, 2e-6 for one of 2.0.
                if (std::fabs(a - b) > 1e-6f * std::max(1.0f, std::fabs(b)))
                    ++differing;
            }
            EXPECT_EQ(differing, 0u) << "output " << o;
        }
        EXPECT_GT(energy, 0.0) << "the render carries sound";
    }
}
} // namespace
} // namespace quillon

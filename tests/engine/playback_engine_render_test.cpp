// Playing a file through renderBlock for its whole length gives, sample for sample, the offline render of the
// same output (renderFile): the ring, its wrap, the pieces and the output stages add and lose nothing. On a real BW64
// ADM file and on a longer one written in code.

#include "engine/playback_engine.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "engine/builtin_hrir.h"
#include "engine/offline_render.h"
#include "engine/routing_plan.h"
#include "model/adm_data.h"
#include "model/parsed_adm.h"
#include "model/spatial_analysis.h"
#include "support/benchmark_programme.h"
#include "support/fixtures.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;

namespace
{
// The device blocks of the comparison: the offline render's own.
constexpr int blockFrames = offlineRenderBlockFrames;

struct Programme
{
    std::string path;
    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const SpatialAnalysis> spatial;
};

/** Per output channel, every sample of the file as the offline render gives it. */
std::vector<std::vector<float>> renderOffline(const Programme& programme, const OutputChoice& output,
                                              const std::shared_ptr<const HrtfSet>& set)
{
    std::vector<std::vector<float>> outputs(static_cast<size_t>(output.channelCount()));
    double rate = 0.0;
    std::string error;
    const bool rendered = renderFile(
        programme.path, *programme.analysis, programme.spatial, output, -1.5f, set, rate,
        [&](const float* const* channels, int channelCount, int frames)
        {
            for (int c = 0; c < channelCount && c < static_cast<int>(outputs.size()); ++c)
                outputs[static_cast<size_t>(c)].insert(outputs[static_cast<size_t>(c)].end(), channels[c],
                                                       channels[c] + frames);
        },
        {}, error);
    EXPECT_TRUE(rendered) << error;
    return outputs;
}

/** Per output channel, every sample the engine plays of the file in device blocks of 4096 frames. */
std::vector<std::vector<float>> playThrough(const Programme& programme, int outputIndex, bool builtinSet)
{
    PlaybackEngine engine;
    std::string error;
    EXPECT_TRUE(engine.openFile(programme.path, programme.analysis, programme.spatial, error)) << error;
    if (builtinSet)
    {
        EXPECT_EQ(engine.setHrtf(builtinHrtfSetKey), "");
    }
    engine.prepare(engine.getFileRate(), blockFrames, outputIndex);
    const int channels = outputChoices()[static_cast<size_t>(outputIndex)].channelCount();
    const std::uint64_t total = engine.getTotalFrames();
    std::vector<std::vector<float>> played(static_cast<size_t>(channels));
    engine.play();
    DeviceBlock block(channels, blockFrames);
    while (engine.isPlaying())
    {
        // Whole device blocks as the offline render has them: wait until the ring holds one.
        const std::uint64_t left = total - engine.getPlayPosition();
        EXPECT_TRUE(
            waitUntil([&] { return engine.getBufferedFrames() >= std::min<std::uint64_t>(blockFrames, left); }));
        EXPECT_TRUE(engine.renderBlock(block.data(), channels, blockFrames));
        const auto n = static_cast<size_t>(std::min<std::uint64_t>(blockFrames, left));
        for (int c = 0; c < channels; ++c)
            played[static_cast<size_t>(c)].insert(
                played[static_cast<size_t>(c)].end(), block.buffers[static_cast<size_t>(c)].begin(),
                block.buffers[static_cast<size_t>(c)].begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(engine.getUnderrunCount(), 0u);
    return played;
}

void expectPlayedAsRendered(const Programme& programme, const std::string& what)
{
    const std::vector<OutputChoice> choices = outputChoices();
    const auto builtin =
        loadBuiltinHrtfSet(programme.analysis->sampleRate, findSpeakerLayout("7.1.4"), HrtfLoadOptions{1, 1, -4.0f});
    ASSERT_NE(builtin.set, nullptr) << builtin.error;
    struct Case
    {
        std::string output;
        bool builtinSet;
    };
    const std::vector<Case> cases = {
        {"Binaural (headphones)", false},
        {"Binaural (headphones)", true},
        {"Stereo", false},
        {"5.1", false},
        {"7.1.4", false},
        {"9.1.4", false},
    };
    for (const Case& c : cases)
    {
        const int index = outputIndexOf(c.output);
        const auto expected =
            renderOffline(programme, choices[static_cast<size_t>(index)], c.builtinSet ? builtin.set : nullptr);
        const auto played = playThrough(programme, index, c.builtinSet);
        const std::string label = what + ", " + c.output + (c.builtinSet ? " through the built-in set" : "");
        ASSERT_EQ(played.size(), expected.size()) << label;
        double energy = 0.0;
        for (size_t ch = 0; ch < expected.size(); ++ch)
        {
            ASSERT_EQ(played[ch].size(), expected[ch].size()) << label << ", channel " << ch;
            for (size_t i = 0; i < expected[ch].size(); ++i)
            {
                ASSERT_EQ(played[ch][i], expected[ch][i]) << label << ", channel " << ch << ", frame " << i;
                energy += double(expected[ch][i]) * expected[ch][i];
            }
        }
        EXPECT_GT(energy, 0.0) << label << ": the comparison hears sound";
    }
}
} // namespace

TEST(PlaybackEngineRender, TheEarFilePlaysAsItRendersOffline)
{
    const auto path = fixturePath("adm-wav/ear/test_bwf.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    const auto adm = readAdmData(path);
    ASSERT_TRUE(adm.has_value());
    const ParsedAdm parsed = parseAdmXml(*adm);
    auto analysis = std::make_shared<AudioAnalysis>(analyseAudio(path, *adm, &parsed, {}));
    ASSERT_TRUE(analysis->ok) << analysis->error;
    auto spatial = std::make_shared<const SpatialAnalysis>(buildSpatialAnalysis(parsed, 0.1f));
    expectPlayedAsRendered(Programme{path, analysis, spatial}, "test_bwf.wav");
}

TEST(PlaybackEngineRender, AFileLongerThanTheRingPlaysAsItRendersOffline)
{
    // Five seconds of a 5.1 bed and an object circling the listener: the ring wraps, the stream thread refills it while
    // it plays.
    std::vector<std::string> labels = {"L", "R", "C", "LFE", "Ls", "Rs", "AO_1001"};
    const BedFile file =
        writeBedFile(labels, 5 * 48000 + 123, 48000.0,
                     [](std::uint64_t f, int c) { return 0.001f * static_cast<float>((f * (c + 3)) % 211) - 0.1f; });
    auto analysis = std::make_shared<AudioAnalysis>(*file.analysis);
    analysis->tracks.back().kind = TrackKind::object;
    analysis->tracks.back().objectId = "AO_1001";
    const auto spatial = circlingObjects(1, 5.0);
    expectPlayedAsRendered(Programme{file.file.utf8(), analysis, spatial}, "five seconds written in code");
}

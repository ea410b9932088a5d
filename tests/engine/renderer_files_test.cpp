// The renderer on a real BW64 ADM file: the whole road from the file's metadata and audio to the speakers.

#include "engine/renderer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_analysis.h"
#include "model/bw64_reader.h"
#include "model/spatial_analysis.h"
#include "support/analysed_file.h"
#include "support/fixtures.h"
#include "support/output_choice_labelled.h"

using namespace quillon;
using quillon::testing::fixturePath;

// test_bwf.wav: track 1 is an object at M+000 that jumps to M-030 at 1/8 s. Soloed on 7.1.4, its sound is
// shared among the speakers as the distance panning of each position says: in C before the jump; after it, at
// (0.5, 0.866) on the unit circle, as near to C as to R of the cube, half in each.
TEST(RendererOnFiles, TheJumpingObjectOfTheEarFileFollowsItsPositions)
{
    const auto path = fixturePath("adm-wav/ear/test_bwf.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    const auto [analysis, spatial] = quillon::testing::analyseFile(path);
    ASSERT_TRUE(analysis.ok) << analysis.error;

    const std::vector<std::int32_t> objectTracks = trackOutputMap(analysis, spatial);
    ASSERT_FALSE(objectTracks.empty());
    const int jumping = objectTracks[0];
    ASSERT_EQ(spatial->objects[0].id, "AO_1001");
    ASSERT_GE(jumping, 0);

    const OutputChoice output = quillon::testing::outputChoiceLabelled("7.1.4");
    Renderer renderer;
    renderer.prepare(analysis.sampleRate, 480, buildRoutingPlan(analysis, spatial, output), output);
    SoloMuteState soloMute;
    soloMute.setTrack(jumping, SoloMuteState::soloBit);
    soloMute.markChanged();
    renderer.setSoloMute(&soloMute);

    bw64::Bw64Reader reader(path);
    const int channels = reader.channels();
    const auto frames = static_cast<int>(reader.numberOfFrames());
    std::vector<float> input(static_cast<size_t>(channels) * static_cast<size_t>(frames));
    ASSERT_EQ(reader.read(input.data(), static_cast<std::uint64_t>(frames)), static_cast<std::uint64_t>(frames));
    std::vector<std::vector<float>> speakers(12, std::vector<float>(static_cast<size_t>(frames)));
    std::vector<float*> pointers;
    for (auto& speaker : speakers)
        pointers.push_back(speaker.data());
    renderer.process(input.data(), channels, frames, 0.0, pointers.data(), 12);

    // Energy per speaker before and after the jump, leaving out the chunks that ramp across it.
    const int jump = static_cast<int>(analysis.sampleRate / 8);
    const auto energy = [&](int speaker, int from, int to)
    {
        double sum = 0.0;
        for (int f = from; f < to; ++f)
            sum += double(speakers[static_cast<size_t>(speaker)][static_cast<size_t>(f)]) *
                   speakers[static_cast<size_t>(speaker)][static_cast<size_t>(f)];
        return sum;
    };
    double before = 0.0, after = 0.0;
    for (int s = 0; s < 12; ++s)
    {
        before += energy(s, 480, jump - 480);
        after += energy(s, jump + 480, frames);
    }
    ASSERT_GT(before, 0.0) << "the object's track carries sound";
    ASSERT_GT(after, 0.0);
    float x = 0, y = 0, z = 0;
    polarToCartesian(-30.0f, 0.0f, 1.0f, x, y, z);
    std::vector<float> centre(12), right(12);
    output.layout.distanceGains(0.0f, 1.0f, 0.0f, centre.data(), 12.0f, 0.12f);
    output.layout.distanceGains(x, y, z, right.data(), 12.0f, 0.12f);
    for (int s = 0; s < 12; ++s)
    {
        const auto g = static_cast<size_t>(s);
        EXPECT_NEAR(energy(s, 480, jump - 480) / before, centre[g] * centre[g], 1e-4) << s << " before the jump";
        EXPECT_NEAR(energy(s, jump + 480, frames) / after, right[g] * right[g], 1e-4) << s << " after it";
    }
    EXPECT_GT(energy(2, 480, jump - 480) / before, 0.99) << "C before the jump";
    EXPECT_NEAR(energy(1, jump + 480, frames) / after, 0.46, 0.01) << "R after it, as much as C";
    EXPECT_NEAR(energy(2, jump + 480, frames) / after, 0.46, 0.01);
}

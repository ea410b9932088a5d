// The renderers run on the audio thread: once prepared, processing must not allocate. This program counts
// every allocation of the process.

#include <vector>

#include <gtest/gtest.h>

#include "engine/binaural_renderer.h"
#include "engine/builtin_hrir.h"
#include "engine/renderer.h"
#include "model/spatial_analysis.h"
#include "support/heap_counter.h"
#include "support/speaker_feeds.h"
#include "support/test_hrtf_set.h"

using namespace quillon;

namespace
{
/** Allocations made by `work`. */
template <typename Work> long allocationsDuring(Work&& work)
{
    // The cast to a signed long lets the tests compare the count with plain int literals.
    return static_cast<long>(quillon::testing::heapCountsOf(work).allocations);
}
} // namespace

// Checks the counter itself: a count stuck at zero would let the two tests below pass whatever the
// renderers did.
TEST(RendererRealtime, TheCounterSeesAllocations)
{
    // Static storage lets the lambda write the pointer without a capture, and the volatile pointer
    // makes the store observable, so the compiler cannot drop the allocation.
    static std::vector<int>* volatile kept = nullptr;
    // Two at the least: one for the vector object and one for its buffer of 100 ints.
    EXPECT_GE(allocationsDuring([] { kept = new std::vector<int>(100); }), 2);
    delete kept;
}

TEST(RendererRealtime, BinauralProcessingAllocatesNothing)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    struct Case
    {
        const char* what;
        std::shared_ptr<const HrtfSet> set;
    };
    const std::vector<Case> cases = {
        {"model", nullptr},
        {"built-in set", loadBuiltinHrtfSet(48000.0, layout, HrtfLoadOptions{1, 1, -4.0f}).set},
        {"test set", quillon::testing::makeTestHrtfSet(48000.0, layout, 200)},
    };
    // The set, prepare and the buffers come before the counted lambda, since they may allocate;
    // what is inside it must not.
    for (const Case& c : cases)
    {
        BinauralRenderer renderer;
        renderer.setHrtfSet(c.set);
        renderer.prepare(48000.0, layout, 256);
        EXPECT_EQ(renderer.usesHrir(), c.set != nullptr) << c.what;
        quillon::testing::SpeakerFeeds feeds(12, 1000, 0.1f);
        std::vector<float> left(1000), right(1000);
        EXPECT_EQ(allocationsDuring(
                      [&]
                      {
                          // The gain steps through 0, -3, -6 and -9, so gain changes are counted
                          // too. A call of 1000 frames is longer than the 256 prepared and one of
                          // 17 is shorter; neither may make a buffer grow.
                          for (int round = 0; round < 4; ++round)
                          {
                              renderer.setOutputGain(-3.0f * static_cast<float>(round), false);
                              renderer.process(feeds.pointers.data(), 12, 1000, left.data(), right.data());
                              renderer.process(feeds.pointers.data(), 12, 17, left.data(), right.data());
                          }
                      }),
                  0)
            << c.what;
    }
}

TEST(RendererRealtime, ProgrammeProcessingAllocatesNothing)
{
    // A bed track, an LFE, a moving object, a muted object and a route panned from a fixed position.
    auto spatial = std::make_shared<SpatialAnalysis>();
    for (int o = 0; o < 2; ++o)
    {
        ObjectTrack track;
        track.id = o == 0 ? "AO_1001" : "AO_1002";
        track.muted = o == 1;
        // Keyframes 10 ms apart, each with a 10 ms interpolation, leave no rest between moves.
        // They reach 0.49 s, and the last block below ends near 0.16 s, so the object is moving
        // throughout.
        for (int k = 0; k < 50; ++k)
        {
            ObjectKeyframe keyframe;
            keyframe.time = k * 0.01;
            keyframe.x = static_cast<float>(k % 3) - 1.0f;
            keyframe.y = 0.5f;
            keyframe.interpolationLength = 0.01;
            track.keyframes.push_back(keyframe);
        }
        spatial->objects.push_back(track);
    }
    RoutingPlan plan;
    plan.fileChannelCount = 5;
    // The fields are track, speaker, object and then the position; -1 stands for no speaker or no
    // object.
    plan.entries = {RouteEntry{0, 0, -1}, RouteEntry{1, 3, -1}, RouteEntry{2, -1, 0}, RouteEntry{3, -1, 1},
                    RouteEntry{4, -1, -1, -1.0f, 0.0f, 0.0f}};
    plan.spatial = spatial;
    // Shared by the outputs of the loop below and not cleared between them, so solo bits set for
    // one output are still set for the next.
    SoloMuteState soloMute;

    for (const OutputChoice& output : outputChoices())
    {
        Renderer renderer;
        if (output.binaural)
            renderer.binaural().setHrtfSet(
                loadBuiltinHrtfSet(48000.0, output.layout, HrtfLoadOptions{1, 1, -4.0f}).set);
        renderer.prepare(48000.0, 256, plan, output);
        renderer.setSoloMute(&soloMute);
        std::vector<float> input(5 * 1000, 0.25f);
        std::vector<std::vector<float>> outputs(40, std::vector<float>(1000));
        std::vector<float*> pointers;
        for (auto& channel : outputs)
            pointers.push_back(channel.data());
        EXPECT_EQ(allocationsDuring(
                      [&]
                      {
                          // The flags change inside the count because the renderer must also take
                          // up new solo states without allocating. The one-frame chunk with two
                          // outputs covers the smallest call beside the long one.
                          for (int round = 0; round < 8; ++round)
                          {
                              soloMute.setTrack(round % 5, SoloMuteState::soloBit);
                              soloMute.markChanged();
                              renderer.process(input.data(), 5, 1000, round * 0.02, pointers.data(), 40);
                              renderer.processChunk(input.data(), 5, 1, round * 0.02, pointers.data(), 2);
                          }
                      }),
                  0)
            << output.label;
    }
}

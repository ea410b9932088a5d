// renderBlock runs on the audio thread: it must never allocate or take a lock, whatever it renders (bed,
// objects, binaural through a set with headphone EQ, the A/B stage with crossfeed and meters), whatever the
// block size, and across seeks, solo and mute, trims and the end of the file. This program counts the
// allocations and locks of the thread that plays the audio thread, while the stream thread reads the file.

#include "engine/playback_engine.h"

#include <memory>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_track.h"
#include "model/spatial_analysis.h"
#include "support/benchmark_programme.h"
#include "support/heap_counter.h"
#include "support/lock_counter.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;

namespace
{
/** A 7.1.4 bed and one moving object, with its geometry. */
struct ProgrammeFile
{
    ProgrammeFile()
    {
        std::vector<std::string> labels;
        for (const Speaker& speaker : findSpeakerLayout("7.1.4").speakers)
            labels.push_back(speaker.isLfe ? "LFE" : speaker.name);
        labels.push_back("AO_1001");
        file.emplace(writeBedFile(labels, 3 * 48000, 48000.0,
                                  [](std::uint64_t f, int c) { return 0.01f * static_cast<float>((f * 7 + c) % 13); }));
        auto rows = std::make_shared<AudioAnalysis>(*file->analysis);
        rows->tracks.back().kind = TrackKind::object;
        rows->tracks.back().objectId = "AO_1001";
        analysis = rows;
        spatial = circlingObjects(1, 3.0);
    }

    std::optional<BedFile> file;
    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const SpatialAnalysis> spatial;
};

HeadphoneProfile profileWithBands(int bands)
{
    HeadphoneProfile profile;
    profile.preampDb = -3.0;
    for (int b = 0; b < bands; ++b)
    {
        EqBand band;
        band.frequencyHz = 100.0 * (b + 1);
        band.gainDb = b % 2 == 0 ? 3.0 : -2.0;
        profile.bands.push_back(band);
    }
    return profile;
}

/** Allocations and locks of this thread during `work`. */
template <typename Work> std::pair<std::size_t, std::size_t> allocationsAndLocksOf(Work&& work)
{
    const std::size_t allocations = threadAllocations();
    const std::size_t locks = threadLocks();
    work();
    return {threadAllocations() - allocations, threadLocks() - locks};
}
} // namespace

TEST(PlaybackEngineRealtime, TheCountersSeeAllocationsAndLocks)
{
    static std::vector<int>* volatile kept = nullptr;
    std::mutex mutex;
    const auto [allocations, locks] = allocationsAndLocksOf(
        [&]
        {
            kept = new std::vector<int>(10);
            const std::lock_guard lock(mutex);
        });
    delete kept;
    EXPECT_GE(allocations, 2u);
    if (lockCountingAvailable())
    {
        EXPECT_EQ(locks, 1u);
    }
}

TEST(PlaybackEngineRealtime, RenderBlockNeitherAllocatesNorLocks)
{
    const ProgrammeFile programme;
    auto reference = std::make_shared<StereoTrack>();
    reference->left.assign(100000, 0.1f);
    reference->right.assign(100000, -0.1f);
    const std::vector<int> blockSizes = {1, 2, 7, 64, 128, 480, 512, 1000, 1024, 2048, 4096, 3, 4095};

    for (const char* output : {"Binaural (headphones)", "7.1.4", "Stereo"})
    {
        PlaybackEngine engine;
        std::string error;
        ASSERT_TRUE(engine.openFile(programme.file->file.utf8(), programme.analysis, programme.spatial, error));
        engine.setHrtf(builtinHrtfSetKey);
        engine.setHeadphoneProfiles(profileWithBands(10), profileWithBands(5), true);
        engine.prepare(48000.0, 4096, outputIndexOf(output));
        ASSERT_TRUE(engine.isRenderEnabled()) << output;
        engine.setStereoReference(reference);
        engine.setCrossfeed(true, 0.7f);
        engine.play();
        DeviceBlock block(16, 4096);

        std::size_t allocations = 0, locks = 0;
        const auto render = [&](int frames)
        {
            const auto [a, l] = allocationsAndLocksOf([&] { engine.renderBlock(block.data(), 16, frames); });
            allocations += a;
            locks += l;
        };
        for (int round = 0; round < 40; ++round)
        {
            const int frames = blockSizes[static_cast<size_t>(round) % blockSizes.size()];
            ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() >= 4096 || engine.isEndOfFile(); }));
            render(frames);
            if (round % 5 == 0)
            {
                engine.listenToReference = !engine.listenToReference;
                engine.soloMute.setTrack(round % 13, SoloMuteState::soloBit);
                engine.soloMute.markChanged();
                engine.setTrims(-1.0f * static_cast<float>(round % 4), -2.0f);
                engine.binauralGainDb = -3.0f;
            }
            if (round == 20)
            {
                engine.seek(2.9);
                render(512); // the pending seek
                ASSERT_TRUE(waitUntil([&] { return !engine.isSeekPending(); }));
            }
        }
        // The end of the file, and a block with the ring dry.
        ASSERT_TRUE(waitUntil([&] { return engine.isEndOfFile(); }));
        for (int k = 0; k < 3 && engine.isPlaying(); ++k)
            render(4096);
        EXPECT_FALSE(engine.isPlaying()) << output;
        render(256);
        EXPECT_EQ(allocations, 0u) << output;
        EXPECT_EQ(locks, 0u) << output;
    }
    if (!lockCountingAvailable())
        GTEST_SKIP() << "allocations counted; locks are not counted under ThreadSanitizer";
}

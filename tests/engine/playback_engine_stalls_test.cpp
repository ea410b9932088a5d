// The playback engine's hand-overs when something is slow: a file system that stalls (a ring run dry plays
// silence and counts an underrun, never an old block again), a seek issued while the stream thread is carrying
// out another (not lost), a device block that runs long (a seek waits for it to end).

#include "engine/playback_engine.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/builtin_hrir.h"
#include "engine/frame_stream.h"
#include "engine/speaker_layouts.h"
#include "support/playback_files.h"

using namespace quillon;
using namespace quillon::testing;
using namespace std::chrono_literals;

namespace
{
/** Switches that make a stream's reads or seeks stop until they are released. */
struct Stalls
{
    std::atomic<bool> reads{false};
    std::atomic<bool> seeks{false};
    std::atomic<int> stalledSeeks{0}; ///< Seeks waiting now.

    static void waitWhile(const std::atomic<bool>& stalled)
    {
        while (stalled)
            std::this_thread::sleep_for(1ms);
    }
};

/** A BW64 stream whose reads and seeks wait while their stall is on. */
class StallingStream final : public FrameStream
{
  public:
    StallingStream(std::unique_ptr<FrameStream> stream, Stalls& switches) : inner(std::move(stream)), stalls(switches)
    {
    }
    int channels() const override { return inner->channels(); }
    double sampleRate() const override { return inner->sampleRate(); }
    std::uint64_t playableFrames() const override { return inner->playableFrames(); }
    std::uint64_t tell() const override { return inner->tell(); }
    void seek(std::uint64_t frame) override
    {
        ++stalls.stalledSeeks;
        Stalls::waitWhile(stalls.seeks);
        --stalls.stalledSeeks;
        inner->seek(frame);
    }
    std::uint64_t read(float* destination, std::uint64_t frames) override
    {
        Stalls::waitWhile(stalls.reads);
        return inner->read(destination, frames);
    }

  private:
    std::unique_ptr<FrameStream> inner;
    Stalls& stalls;
};

struct StallingPlayer
{
    explicit StallingPlayer(std::uint64_t frames)
        : file(writeBedFile({"L", "R"}, frames)),
          engine([this](const std::string& path)
                 { return std::make_unique<StallingStream>(openBw64FrameStream(path), stalls); })
    {
        std::string error;
        EXPECT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
        engine.prepare(48000.0, 512, outputIndexOf("Stereo"));
    }

    ~StallingPlayer()
    {
        stalls.reads = false;
        stalls.seeks = false;
    }

    BedFile file;
    Stalls stalls;
    PlaybackEngine engine;
};
} // namespace

TEST(PlaybackEngineStalls, ARingRunDryPlaysSilenceCountsAnUnderrunAndNeverRepeatsABlock)
{
    StallingPlayer player(10 * 48000);
    PlaybackEngine& engine = player.engine;
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 90000; }));
    player.stalls.reads = true;
    engine.play();

    std::uint64_t nextFrame = 0; // the frame the output must go on with
    int silentBlocks = 0;
    const auto playBlock = [&]
    {
        DeviceBlock block(2, 512, 0.5f);
        ASSERT_TRUE(engine.renderBlock(block.data(), 2, 512));
        for (int i = 0; i < 512; ++i)
        {
            const float x = block.buffers[0][static_cast<size_t>(i)];
            if (x == 0.0f)
            {
                // Silence, and only ever silence to the end of the block.
                for (int j = i; j < 512; ++j)
                    ASSERT_EQ(block.buffers[0][static_cast<size_t>(j)], 0.0f);
                ++silentBlocks;
                return;
            }
            ASSERT_EQ(x, frameMark(nextFrame, 0)) << "frame " << nextFrame << ": a stale or skipped frame";
            ++nextFrame;
        }
    };
    // Two seconds of frames were buffered; the stalled reader adds none.
    for (int k = 0; k < 200 && silentBlocks < 3; ++k)
        playBlock();
    EXPECT_EQ(silentBlocks, 3);
    EXPECT_GT(nextFrame, 90000u);
    EXPECT_LT(nextFrame, 96000u);
    EXPECT_EQ(engine.getUnderrunCount(), 3u);
    EXPECT_TRUE(engine.isPlaying()) << "an underrun is not the end of the file";

    player.stalls.reads = false;
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 50000; }));
    silentBlocks = 0;
    for (int k = 0; k < 50; ++k)
        playBlock();
    EXPECT_EQ(silentBlocks, 0) << "the file goes on where it stopped";
    EXPECT_EQ(engine.getUnderrunCount(), 3u);
}

TEST(PlaybackEngineStalls, ASeekIssuedWhileAnotherIsCarriedOutIsNotLost)
{
    StallingPlayer player(5 * 48000);
    PlaybackEngine& engine = player.engine;
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 90000; }));
    player.stalls.seeks = true;
    engine.seek(1.0);
    // No device runs: the stream thread carries the seek out after 60 ms and stalls in the reader's seek.
    ASSERT_TRUE(waitUntil([&] { return player.stalls.stalledSeeks.load() == 1; }));
    engine.seek(3.0);
    player.stalls.seeks = false;

    ASSERT_TRUE(waitUntil([&] { return !engine.isSeekPending(); }));
    EXPECT_DOUBLE_EQ(engine.getPositionSeconds(), 3.0);
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 40000; }));
    engine.play();
    DeviceBlock block(2, 64);
    ASSERT_TRUE(engine.renderBlock(block.data(), 2, 64));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block.buffers[0][static_cast<size_t>(i)], frameMark(3 * 48000 + static_cast<std::uint64_t>(i), 0));
}

TEST(PlaybackEngineStalls, ASeekWaitsForALongBlockToEndBeforeTheRingStartsOver)
{
    // One device block of two seconds of a 7.1.4 bed rendered a frame at a time through the built-in set takes
    // far longer than the 60 ms after which an unanswered seek is carried out. The block must play on from its own
    // place, and the seek take effect only after it.
    std::vector<std::string> labels;
    for (const Speaker& speaker : findSpeakerLayout("7.1.4").speakers)
        labels.push_back(speaker.isLfe ? "LFE" : speaker.name);
    const BedFile file = writeBedFile(labels, 5 * 48000);
    PlaybackEngine engine;
    std::string error;
    ASSERT_TRUE(engine.openFile(file.file.utf8(), file.analysis, nullptr, error)) << error;
    ASSERT_EQ(engine.setHrtf(builtinHrtfSetKey), "");
    engine.prepare(48000.0, 1, outputIndexOf("Binaural (headphones)"));
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 90000; }));
    engine.play();

    const int frames = 2 * 48000;
    DeviceBlock block(2, frames);
    std::atomic<bool> started{false};
    std::chrono::steady_clock::duration took{};
    std::thread audio(
        [&]
        {
            started = true;
            const auto start = std::chrono::steady_clock::now();
            engine.renderBlock(block.data(), 2, frames);
            took = std::chrono::steady_clock::now() - start;
        });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(5ms);
    engine.seek(4.0);
    audio.join();
    if (took < 150ms)
        GTEST_SKIP() << "the block took only " << std::chrono::duration<double, std::milli>(took).count()
                     << " ms on this machine";
    // The stream thread stops refilling once the seek is asked for, so the block plays what the ring held from
    // its own place on, then silence; the ring running dry for a pending seek is no underrun.
    EXPECT_GE(engine.getPlayPosition(), 94208u);
    EXPECT_LE(engine.getPlayPosition(), static_cast<std::uint64_t>(frames));
    EXPECT_EQ(engine.getUnderrunCount(), 0u);
    ASSERT_TRUE(waitUntil([&] { return !engine.isSeekPending(); }));
    DeviceBlock next(2, 1);
    ASSERT_TRUE(waitUntil([&] { return engine.getBufferedFrames() > 0; }));
    engine.renderBlock(next.data(), 2, 1);
    EXPECT_EQ(engine.getPlayPosition(), 4u * 48000u + 1u);
}

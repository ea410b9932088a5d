// The meter runs on the audio thread: once prepared, measuring and reading must neither allocate nor lock.
// This program counts every allocation and replaces the mutex lock with a counting version, and counts
// what the meter's calls do.

#include "engine/loudness_meter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include "support/heap_counter.h"
#include "support/loudness_signals.h"

namespace
{
thread_local bool counting = false;
std::atomic<int> locks{0};
std::size_t allocations = 0; ///< allocations of the last finished counting scope

// Counts the allocations and the locks made between its construction and its end.
struct Counting
{
    Counting()
    {
        locks = 0;
        quillon::testing::resetHeapCounts();
        counting = true;
    }
    ~Counting()
    {
        counting = false;
        allocations = quillon::testing::heapCounts().allocations;
    }
};
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (counting)
        ++locks;
    return next(mutex);
}

namespace quillon
{
namespace
{
TEST(LoudnessMeterOnTheAudioThread, MeasuresAndReadsWithoutAllocatingOrLocking)
{
    const auto signal = testing::randomProgramme(21, 48000, 12, 10.0);
    const auto pointers = testing::channelPointers(signal);
    const auto interleaved = testing::interleave(signal);
    const int frames = static_cast<int>(signal[0].size());

    LoudnessMeter meter;
    meter.prepare(48000, std::vector<float>(12, 1.0f));
    {
        Counting scope;
        for (int done = 0; done < frames / 2; done += 512)
        {
            const float* offset[12];
            for (int c = 0; c < 12; ++c)
                offset[c] = pointers[static_cast<size_t>(c)] + done;
            meter.processPlanar(offset, 12, 512);
            (void)meter.getResults();
        }
        meter.processInterleaved(interleaved.data() + (frames / 2) * 12, 12, frames / 2);
        for (int c = 0; c < 12; ++c)
            meter.processSample(c, 0.25f);
        meter.finishFrame();
        meter.finishBlock();
        const LoudnessResults results = meter.getResults();
        EXPECT_GT(results.integrated, -70.0f);
        (void)meter.channelTruePeakDb(3);
        (void)meter.channelSamplePeakDb(3);
        meter.reset();
        meter.processPlanar(pointers.data(), 12, frames);
        (void)meter.getResults();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(locks.load(), 0);
}

// The counters themselves work, so that the zeros above mean something.
TEST(LoudnessMeterOnTheAudioThread, CountersSeeAllocationsAndLocks)
{
    LoudnessMeter meter;
    {
        Counting scope;
        meter.prepare(48000, {1, 1});
        EXPECT_GT(testing::heapCounts().allocations, 0u);
    }
    std::mutex mutex;
    {
        Counting scope;
        const std::lock_guard<std::mutex> guard(mutex);
        EXPECT_EQ(locks.load(), 1);
    }
}
} // namespace
} // namespace quillon

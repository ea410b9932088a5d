// The meter runs on the audio thread: once prepared, measuring and reading must neither allocate nor lock.
// This program replaces the global allocation functions and the mutex lock with counting versions and
// counts what the meter's calls do.

#include "engine/loudness_meter.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include "support/loudness_signals.h"

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Counts the calls made between its construction and its end on this thread.
struct Counting
{
    Counting()
    {
        allocations = 0;
        locks = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
};
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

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
        meter.finishBlock();
        const LoudnessResults results = meter.getResults();
        EXPECT_GT(results.integrated, -70.0f);
        (void)meter.channelTruePeakDb(3);
        (void)meter.channelSamplePeakDb(3);
        meter.reset();
        meter.processPlanar(pointers.data(), 12, frames);
        (void)meter.getResults();
    }
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(locks.load(), 0);
}

// The counters themselves work, so that the zeros above mean something.
TEST(LoudnessMeterOnTheAudioThread, CountersSeeAllocationsAndLocks)
{
    LoudnessMeter meter;
    {
        Counting scope;
        meter.prepare(48000, {1, 1});
        EXPECT_GT(allocations.load(), 0);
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

// The renderers run on the audio thread: once prepared, processing must not allocate. This program counts
// every allocation through the global operator new.

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "engine/binaural_renderer.h"
#include "engine/builtin_hrir.h"
#include "support/test_hrtf_set.h"

namespace
{
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace quillon;

namespace
{
/** Allocations made by `work`. */
template <typename Work> long allocationsDuring(Work&& work)
{
    const long before = allocations.load();
    work();
    return allocations.load() - before;
}

struct Feeds
{
    Feeds(int speakers, int frames) : buffers(static_cast<size_t>(speakers), std::vector<float>(frames, 0.1f))
    {
        for (auto& b : buffers)
            pointers.push_back(b.data());
    }
    std::vector<std::vector<float>> buffers;
    std::vector<const float*> pointers;
};
} // namespace

TEST(RendererRealtime, TheCounterSeesAllocations)
{
    static std::vector<int>* volatile kept = nullptr;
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
    for (const Case& c : cases)
    {
        BinauralRenderer renderer;
        renderer.setHrtfSet(c.set);
        renderer.prepare(48000.0, layout, 256);
        EXPECT_EQ(renderer.usesHrir(), c.set != nullptr) << c.what;
        Feeds feeds(12, 1000);
        std::vector<float> left(1000), right(1000);
        EXPECT_EQ(allocationsDuring(
                      [&]
                      {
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

// The mix-analysis report when memory runs out part-way: this program replaces the global allocation functions
// so that the n-th allocation from a chosen moment fails.

#include "qc/mix_analysis.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
/** Allocations still granted before the next one fails; negative: no limit. */
std::atomic<long> allocationsLeft{-1};
/** An allocation was refused since the flag was last cleared. */
std::atomic<bool> refused{false};

void* allocate(std::size_t size)
{
    long left = allocationsLeft.load();
    while (left >= 0)
    {
        if (left == 0)
        {
            refused = true;
            throw std::bad_alloc();
        }
        if (allocationsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

// The non-throwing forms too (std::stable_sort takes its buffer through them): a runtime whose own forms stayed
// in place would see their blocks freed here by a heap that is not theirs.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
using namespace quillon;

TEST(MixAnalysisReport, MemoryRunningOutAtAnyAllocationGivesAReportThatIsNotValid)
{
    auto audio = quillon::testing::analysisOfTracks(quillon::testing::bedRows714(), 20, -20.0f);
    audio.tracks.push_back(quillon::testing::trackRow(12, TrackKind::object, "Bird", "AO_1001"));
    audio.channels = 13;
    audio.levelSeries.emplace_back(20, -10.0f);
    audio.channelLevels.emplace_back();
    LfeContent lfe;
    lfe.track = 3;
    lfe.levelDb = -20.0f;
    lfe.above120Db = -5.0f;
    lfe.above250Db = -10.0f;
    lfe.above1kDb = -6.0f;
    lfe.above1kSeries.assign(20, -3.0f);
    audio.lfeContent = {lfe};
    SpatialAnalysis spatial;
    spatial.objects = {quillon::testing::objectAt("AO_1001", -1.0f, 0.5f, 1.0f)};
    const MixAnalysisThresholds thresholds;

    const auto complete = buildMixAnalysisReport(spatial, audio, nullptr, thresholds);
    ASSERT_TRUE(complete.valid);
    bool reachedTheEnd = false;
    long notValid = 0;
    for (long granted = 0; granted < 100000 && !reachedTheEnd; ++granted)
    {
        refused = false;
        allocationsLeft = granted;
        const auto report = buildMixAnalysisReport(spatial, audio, nullptr, thresholds);
        allocationsLeft = -1;
        reachedTheEnd = !refused.load();
        // A refusal that the library works around (a sort without its buffer) still gives the whole report.
        if (report.valid)
        {
            EXPECT_EQ(report.metrics.size(), complete.metrics.size()) << "after " << granted << " allocations";
            EXPECT_EQ(report.observations.size(), complete.observations.size()) << "after " << granted;
        }
        else
        {
            ++notValid;
            EXPECT_EQ(report.limits.size() == 5 || report.limits.empty(), true) << "after " << granted;
        }
    }
    EXPECT_GT(notValid, 100);
    EXPECT_TRUE(reachedTheEnd);
}
} // namespace

/*
 * Replaces the program's global operator new and delete so that heap use can be measured. Each
 * form of new goes through allocate or allocateAligned to counted, which updates the counters;
 * each form of delete goes through release, which takes the block off the live total. The counters
 * are process-wide atomics, apart from the per-thread count, which needs no synchronisation. The
 * counting code must not use operator new itself, or it would call itself without end.
 */
#include "support/heap_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace
{
std::atomic<std::size_t> allocationCount{0};
std::atomic<std::size_t> requestedBytes{0};
std::atomic<std::size_t> largestRequest{0};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
thread_local std::size_t allocationsOfThisThread = 0;

void raiseTo(std::atomic<std::size_t>& maximum, std::size_t value)
{
    std::size_t current = maximum.load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the loop ends once another thread has stored something
    // at least as large: offering 150 against 100 stops if the maximum has meanwhile become 200.
    while (value > current && !maximum.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
    }
}

void* counted(void* block, std::size_t size) noexcept
{
    // A failed request leaves every counter as it was.
    if (block == nullptr)
        return nullptr;
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    ++allocationsOfThisThread;
    requestedBytes.fetch_add(size, std::memory_order_relaxed);
    raiseTo(largestRequest, size);
    // The usable size is added rather than the requested one because release gets only the pointer
    // and has to subtract the same amount.
    const std::size_t usable = malloc_usable_size(block);
    raiseTo(peakBytes, liveBytes.fetch_add(usable, std::memory_order_relaxed) + usable);
    return block;
}

void* allocate(std::size_t size) noexcept
{
    // malloc(0) may return null, which orThrow would take for a failure, so at least one byte is
    // requested; the count still records the caller's 0.
    return counted(std::malloc(std::max<std::size_t>(size, 1)), size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    return counted(std::aligned_alloc(align, rounded), size);
}

void release(void* block) noexcept
{
    if (block == nullptr)
        return;
    // Has to come before free, after which the block's size can no longer be asked for.
    liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

void* orThrow(void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}
} // namespace

namespace quillon::testing
{
HeapCounts heapCounts()
{
    return {allocationCount.load(), requestedBytes.load(), largestRequest.load(), liveBytes.load(), peakBytes.load()};
}

std::size_t threadAllocations()
{
    return allocationsOfThisThread;
}

void* countedMalloc(std::size_t size) noexcept
{
    return allocate(size);
}

void countedFree(void* block) noexcept
{
    release(block);
}

void resetHeapCounts()
{
    allocationCount = 0;
    requestedBytes = 0;
    largestRequest = 0;
    // Live bytes are not cleared: blocks from before the reset are still subtracted when released,
    // and the unsigned total would wrap below zero.
    peakBytes = liveBytes.load();
}
} // namespace quillon::testing

void* operator new(std::size_t size)
{
    return orThrow(allocate(size));
}
void* operator new[](std::size_t size)
{
    return orThrow(allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return orThrow(allocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return orThrow(allocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    // Blocks from aligned_alloc go back through free like those from malloc, so the alignment is
    // not needed here.
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

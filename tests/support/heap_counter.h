#pragma once

#include <cstddef>

namespace quillon::testing
{
/** What the global allocation functions handed out since the last `resetHeapCounts`.

    A test program that calls any function of this header links the counting replacements of the global
    `operator new` and `operator delete` (all their forms), so every allocation of the whole program is
    seen: an audio-thread test shows that a call allocates nothing, a damaged-file test that a read never
    asks for more than the file holds, a benchmark the heap a job holds at most. */
struct HeapCounts
{
    std::size_t allocations = 0; ///< calls of operator new
    std::size_t bytes = 0;       ///< bytes asked for, in all
    std::size_t largest = 0;     ///< the largest single request
    std::size_t live = 0;        ///< bytes held now (usable sizes of the blocks)
    std::size_t peak = 0;        ///< the most bytes held at once
};

/** The counts since the last reset; `live` is always the program's current heap. */
HeapCounts heapCounts();

/** Starts a new count: allocations, bytes and largest from 0, peak from the heap held now. */
void resetHeapCounts();

/** Calls of operator new made by the calling thread since it began (never reset): a test whose other threads
    allocate meanwhile compares two readings around the work of one thread. */
std::size_t threadAllocations();

/** Allocation and release counted like operator new, for libraries that take functions of their own
    (pugixml's memory management functions). */
void* countedMalloc(std::size_t size) noexcept;
void countedFree(void* block) noexcept;

/** Runs the work and returns what it allocated; `peak - live before` is the most it held beyond what was
    held when it started. */
template <typename Work> HeapCounts heapCountsOf(Work&& work)
{
    resetHeapCounts();
    work();
    return heapCounts();
}
} // namespace quillon::testing

#pragma once

#include <cstddef>

namespace quillon::testing
{
/** Disk flushes (fsync, fdatasync) made by the calling thread since it began: a program that calls this links
    replacements of both that count each call of the calling thread before they flush. Compare two readings
    around a piece of work. */
std::size_t threadDiskFlushes();
} // namespace quillon::testing

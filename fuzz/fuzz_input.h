#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon::fuzzing
{
/** The path of a file in memory that holds these bytes, for the readers that take a path. One file per process,
    rewritten on every call, so that a run of millions of inputs leaves nothing behind and writes no disk. */
std::string fileWithBytes(const std::uint8_t* data, std::size_t size);

/** An empty folder of this process named after the stem, on a memory file system where there is one (/dev/shm),
    made on the first call and removed with what it holds when the process ends normally. */
std::filesystem::path scratchFolder(const std::string& stem);

/** Stops the run with the text when a reader broke its promise, so that the input is kept as a finding. */
void check(bool condition, const char* broken);
} // namespace quillon::fuzzing

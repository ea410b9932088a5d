#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::fuzzing
{
/** The path of a file in memory that holds these bytes, for the readers that take a path. One file per process,
    rewritten on every call, so that a run of millions of inputs leaves nothing behind and writes no disk. */
std::string fileWithBytes(const std::uint8_t* data, std::size_t size);
} // namespace quillon::fuzzing

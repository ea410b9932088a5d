#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/hrtf_set.h"

namespace quillon
{
/** Runs a set load that hands untrusted bytes to a C library in a child process of its own, so that a
    crash, a hang or a runaway allocation of the library on a damaged file cannot take the program down: the
    child sends the finished set (or its error) back through a pipe. When the child dies, exceeds the
    timeout or sends something malformed, the result is a null set with `failureText`. Where child processes
    cannot be made this way, the load runs in the calling process. */
HrtfLoadResult loadInChildProcess(const std::function<HrtfLoadResult()>& load, const std::string& failureText,
                                  std::chrono::milliseconds timeout);

/** The bytes that carry a load result from the child process. */
std::string serialiseHrtfLoadResult(const HrtfLoadResult& result);

/** The load result read back from serialiseHrtfLoadResult's bytes; false when they are malformed (every
    count is checked against what remains and against the limits of a finished set). */
bool deserialiseHrtfLoadResult(const std::string& bytes, HrtfLoadResult& result);
} // namespace quillon

#pragma once

#include <cstddef>

namespace quillon::testing
{
/** Whether this build counts locks: a program that calls a function of this header links replacements of
    pthread_mutex_lock, pthread_mutex_trylock, pthread_rwlock_rdlock and pthread_rwlock_wrlock that count each
    call of the calling thread before they lock (std::mutex, std::shared_mutex and std::condition_variable all
    go through them). Under ThreadSanitizer, which replaces them itself, nothing is counted. */
bool lockCountingAvailable();

/** Locks taken (or tried) by the calling thread since it began; compare two readings around a piece of work. */
std::size_t threadLocks();
} // namespace quillon::testing

/*
 * Counts the pthread lock calls of each thread by defining those functions in the program itself.
 * Each replacement raises a thread-local counter, then forwards to the next definition, found
 * through dlsym. With counting compiled out the replacements vanish and threadLocks stays at 0, so
 * a test should ask lockCountingAvailable first.
 */
#include "support/lock_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
#define QUILLON_COUNT_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Tested in a nested #if because a compiler without __has_feature could not parse the call on the
// same line as the defined check.
#define QUILLON_COUNT_LOCKS 0
#endif
#endif
#ifndef QUILLON_COUNT_LOCKS
#define QUILLON_COUNT_LOCKS 1
#endif

namespace
{
thread_local std::size_t locksOfThisThread = 0;
}

namespace quillon::testing
{
bool lockCountingAvailable()
{
    return QUILLON_COUNT_LOCKS != 0;
}

std::size_t threadLocks()
{
    return locksOfThisThread;
}
} // namespace quillon::testing

#if QUILLON_COUNT_LOCKS
namespace
{
/** The next definition of a function after this program's own (the C library's), looked up once. */
template <typename Function> Function* next(Function*& cached, const char* name)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    return cached;
}

int (*realMutexLock)(pthread_mutex_t*) = nullptr;
int (*realMutexTrylock)(pthread_mutex_t*) = nullptr;
int (*realRdlock)(pthread_rwlock_t*) = nullptr;
int (*realWrlock)(pthread_rwlock_t*) = nullptr;
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    ++locksOfThisThread;
    return next(realMutexLock, "pthread_mutex_lock")(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
{
    // Counted before the outcome is known, so a try that finds the mutex busy counts too.
    ++locksOfThisThread;
    return next(realMutexTrylock, "pthread_mutex_trylock")(mutex);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
{
    ++locksOfThisThread;
    return next(realRdlock, "pthread_rwlock_rdlock")(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
{
    ++locksOfThisThread;
    return next(realWrlock, "pthread_rwlock_wrlock")(lock);
}
#endif

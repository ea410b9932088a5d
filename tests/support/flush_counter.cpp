#include "support/flush_counter.h"

#include <dlfcn.h>

namespace
{
thread_local std::size_t flushesOfThisThread = 0;

/** The next definition of a function after this program's own (the C library's), looked up once. */
template <typename Function> Function* next(Function*& cached, const char* name)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    return cached;
}

int (*realFsync)(int) = nullptr;
int (*realFdatasync)(int) = nullptr;
} // namespace

namespace quillon::testing
{
std::size_t threadDiskFlushes()
{
    return flushesOfThisThread;
}
} // namespace quillon::testing

extern "C" int fsync(int fd)
{
    ++flushesOfThisThread;
    return next(realFsync, "fsync")(fd);
}

extern "C" int fdatasync(int fd)
{
    ++flushesOfThisThread;
    return next(realFdatasync, "fdatasync")(fd);
}

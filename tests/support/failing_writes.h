#pragma once

#include <csignal>

#include <sys/resource.h>

namespace quillon::testing
{
/** Every file write of the process beyond its first few bytes fails (EFBIG) while this lives: a write failure
    that also holds for root, for whom a read-only folder is no obstacle. Keep the scope short: the test's own
    file writes fail too. */
class FailingWrites
{
  public:
    FailingWrites()
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 4;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FailingWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

  private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace quillon::testing

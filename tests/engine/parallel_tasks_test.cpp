// The worker pool when the system refuses it a thread: an error the caller can report, never an end of the
// program.

#include "engine/parallel_tasks.h"

#include <cstdlib>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
/** Starts a pool of eight workers with the system allowing the process one thread besides its own, and leaves
    with code 0 whether the pool started or refused with an error. */
[[noreturn]] void startPoolWithOneThreadAllowed()
{
    // The limit does not bind the superuser, hence the change of user first.
    if (geteuid() == 0 && setuid(65534) != 0)
        std::_Exit(0);
    const rlimit limit{2, 2};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        std::_Exit(0);
    try
    {
        quillon::ParallelTasks tasks(8);
    }
    catch (const std::system_error&)
    {
    }
    std::_Exit(0);
}

TEST(ParallelTasks, ThreadRefusedPartWayIsAnErrorNotATermination)
{
    EXPECT_EXIT(startPoolWithOneThreadAllowed(), testing::ExitedWithCode(0), "");
}
} // namespace

/*
 * Starts a program with posix_spawn, collects its output in two files and turns its end into a
 * ChildResult. The constructor spawns; hasExited and wait both collect the exit status through
 * waitpid and share it in the status field. Once wait has run, pid is -1 and the destructor has
 * nothing left to wait for.
 */
#include "support/child_process.h"

#include "support/fixtures.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillon::testing
{
namespace
{
// The pointers borrow the strings' own buffers, so the vector passed in has to outlive them
// unchanged until the spawn. The null at the end is how the exec family finds the end of a list.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& outputFolder,
                           const std::optional<std::vector<std::string>>& environment)
{
    // Several children may share one folder: each gets files of its own.
    static std::atomic<int> counter{0};
    const std::string stem = "child-" + std::to_string(counter++);
    outPath = outputFolder / (stem + ".out");
    errPath = outputFolder / (stem + ".err");

    std::vector<std::string> argvStrings{program.string()};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    auto argv = pointersTo(argvStrings);
    std::vector<std::string> environmentStrings = environment.value_or(std::vector<std::string>());
    auto environmentPointers = pointersTo(environmentStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files, not pipes, so a child that prints a lot cannot block on a full pipe
    // before wait reads it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // An environment that is given but empty starts the child with no variables; only an absent
    // one passes on environ.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                    environment ? environmentPointers.data() : environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (pid > 0)
        wait();
}

bool ChildProcess::hasExited()
{
    if (pid <= 0 || status)
        return true;
    int ended = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs.
    if (::waitpid(pid, &ended, WNOHANG) != pid)
        return false;
    // The system hands out an exit status once, so it is kept here for a later wait.
    status = ended;
    return true;
}

ChildResult ChildProcess::wait()
{
    ChildResult result;
    if (pid <= 0)
        return result;
    if (!status)
    {
        int ended = 0;
        // A signal handled by this process can interrupt the wait, which is then taken up again.
        while (::waitpid(pid, &ended, 0) < 0 && errno == EINTR)
        {
        }
        status = ended;
    }
    // A second wait therefore returns the default result: -1 and empty texts.
    pid = -1;
    // A child that calls exit(3) gives 3, one ended by a signal gives -1.
    result.exitCode = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

ChildResult runChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& outputFolder,
                            const std::optional<std::vector<std::string>>& environment)
{
    return ChildProcess(program, arguments, outputFolder, environment).wait();
}

std::filesystem::path thisProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}
} // namespace quillon::testing

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quillon::testing
{
/** What a finished child process printed, and how it ended (-1 when it did not start or was killed). */
struct ChildResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

/** A program started directly (no shell) with its standard input empty and its output collected in files
    of a folder. `environment` lists "NAME=value" entries; without it the child inherits this process's. */
class ChildProcess
{
  public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& outputFolder,
                 const std::optional<std::vector<std::string>>& environment = std::nullopt);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    /** Waits for the child when nobody did. */
    ~ChildProcess();

    /** Waits until the child ends and gives what it printed. */
    ChildResult wait();

    /** True once the child has ended (or never started); does not wait. */
    bool hasExited();

  private:
    pid_t pid = -1;
    std::optional<int> status;
    std::filesystem::path outPath;
    std::filesystem::path errPath;
};

/** Runs a program to its end: `ChildProcess(...).wait()`. */
ChildResult runChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& outputFolder,
                            const std::optional<std::vector<std::string>>& environment = std::nullopt);

/** The path of the running test program, for running it again as a child. */
std::filesystem::path thisProgram();
} // namespace quillon::testing

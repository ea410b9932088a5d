#include "engine/hrtf_load_isolation.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/builtin_hrir.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;

const char* const failureText = "unreadable SOFA file (code 10000)";

HrtfLoadResult builtinSet()
{
    return loadBuiltinHrtfSet(48000.0, findSpeakerLayout("7.1.4"), HrtfLoadOptions{});
}

void expectSameSet(const HrtfSet& actual, const HrtfSet& expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.licence, expected.licence);
    EXPECT_EQ(actual.database, expected.database);
    EXPECT_EQ(actual.diffuseFieldEqualised, expected.diffuseFieldEqualised);
    EXPECT_EQ(actual.diffuseFieldEqMode, expected.diffuseFieldEqMode);
    EXPECT_EQ(actual.builtIn, expected.builtIn);
    EXPECT_EQ(actual.sampleRate, expected.sampleRate);
    EXPECT_EQ(actual.directionCount, expected.directionCount);
    EXPECT_EQ(actual.irLength, expected.irLength);
    EXPECT_EQ(actual.speakerNames, expected.speakerNames);
    ASSERT_EQ(actual.hrirPairs.size(), expected.hrirPairs.size());
    for (size_t i = 0; i < expected.hrirPairs.size(); ++i)
    {
        EXPECT_EQ(actual.hrirPairs[i].left, expected.hrirPairs[i].left) << i;
        EXPECT_EQ(actual.hrirPairs[i].right, expected.hrirPairs[i].right) << i;
    }
}

TEST(LoadInChildProcess, BringsBackTheSetOrTheErrorTheChildMade)
{
    const auto expected = builtinSet();
    ASSERT_NE(expected.set, nullptr);
    const auto result = loadInChildProcess(builtinSet, failureText, 30s);
    ASSERT_NE(result.set, nullptr) << result.error;
    EXPECT_EQ(result.error, "");
    expectSameSet(*result.set, *expected.set);

    const auto refused = loadInChildProcess(
        [] {
            return HrtfLoadResult{nullptr, "no virtual speaker"};
        },
        failureText, 30s);
    EXPECT_EQ(refused.set, nullptr);
    EXPECT_EQ(refused.error, "no virtual speaker");
}

TEST(LoadInChildProcess, AChildThatCrashesHangsOrThrowsGivesTheFailureText)
{
    const std::vector<std::pair<const char*, std::function<HrtfLoadResult()>>> cases = {
        {"segmentation fault",
         []
         {
             std::raise(SIGSEGV);
             return builtinSet();
         }},
        {"abort",
         []
         {
             std::abort();
             return builtinSet();
         }},
        {"hang",
         []
         {
             std::this_thread::sleep_for(60s);
             return builtinSet();
         }},
        {"exception", []() -> HrtfLoadResult { throw std::runtime_error("thrown"); }},
    };
    for (const auto& [what, load] : cases)
    {
        const auto result = loadInChildProcess(load, failureText, 500ms);
        EXPECT_EQ(result.set, nullptr) << what;
        EXPECT_EQ(result.error, failureText) << what;
    }
}

// A host may catch crashes with handlers of its own (crash reporters); the child inherits them, and one that
// waits for the host's other threads would hang the child until the timeout instead of letting it die.
TEST(LoadInChildProcess, ACrashIsNotHandedToTheParentsCrashHandlers)
{
    struct sigaction hanging;
    std::memset(&hanging, 0, sizeof hanging);
    hanging.sa_handler = [](int)
    {
        for (;;)
            ::pause();
    };
    struct sigaction previous;
    std::memset(&previous, 0, sizeof previous);
    ASSERT_EQ(::sigaction(SIGSEGV, &hanging, &previous), 0);
    const auto started = std::chrono::steady_clock::now();
    const auto result = loadInChildProcess(
        []
        {
            std::raise(SIGSEGV);
            return builtinSet();
        },
        failureText, 20s);
    const auto took = std::chrono::steady_clock::now() - started;
    ::sigaction(SIGSEGV, &previous, nullptr);
    EXPECT_EQ(result.error, failureText);
    EXPECT_LT(took, 10s) << "the child waited in the parent's handler until the timeout";
}

/** The pipes open in this process that a program started from here would inherit. */
std::set<int> inheritablePipes()
{
    std::set<int> pipes;
    for (int fd = 3; fd < 1024; ++fd)
    {
        struct stat info
        {
        };
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0 && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
            pipes.insert(fd);
    }
    return pipes;
}

// A program that another thread starts while a load runs must not keep the result pipe open: the load would
// then wait for that program to end, not for the child, and report a good file as unreadable.
TEST(LoadInChildProcess, ThePipeIsNotInheritedByProgramsStartedMeanwhile)
{
    const std::set<int> before = inheritablePipes();
    const auto result = loadInChildProcess(
        [&]
        {
            for (const int fd : inheritablePipes())
                if (before.count(fd) == 0)
                    return HrtfLoadResult{nullptr, "inherited pipe " + std::to_string(fd)};
            return HrtfLoadResult{nullptr, "no virtual speaker"};
        },
        failureText, 30s);
    EXPECT_EQ(result.error, "no virtual speaker");
}

/** The write ends of pipes open in this process, whether or not they close on exec. */
std::set<int> pipeWriteEnds()
{
    std::set<int> ends;
    for (int fd = 3; fd < 1024; ++fd)
    {
        struct stat info
        {
        };
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_WRONLY && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
            ends.insert(fd);
    }
    return ends;
}

// Loads started on several threads at once: each child holds the write end of its own pipe only. One that
// also held another load's would keep that load waiting until this child ends.
TEST(LoadInChildProcess, ChildrenOfConcurrentLoadsHoldOnlyTheirOwnPipe)
{
    const std::set<int> before = pipeWriteEnds();
    std::atomic<int> leaks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 40; ++i)
                {
                    const auto result = loadInChildProcess(
                        [&]
                        {
                            std::size_t ends = 0;
                            for (const int fd : pipeWriteEnds())
                                ends += before.count(fd) == 0 ? 1 : 0;
                            return HrtfLoadResult{nullptr, ends == 1 ? "one" : "several"};
                        },
                        failureText, 30s);
                    if (result.error != "one")
                        ++leaks;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(leaks.load(), 0);
}

TEST(DeserialiseHrtfLoadResult, RefusesCutOrInconsistentBytes)
{
    const auto original = builtinSet();
    ASSERT_NE(original.set, nullptr);
    const std::string bytes = serialiseHrtfLoadResult(original);
    HrtfLoadResult result;
    ASSERT_TRUE(deserialiseHrtfLoadResult(bytes, result));
    expectSameSet(*result.set, *original.set);

    for (size_t length = 0; length < bytes.size(); length += 1 + length / 3)
        EXPECT_FALSE(deserialiseHrtfLoadResult(bytes.substr(0, length), result)) << length;
    EXPECT_FALSE(deserialiseHrtfLoadResult(bytes + "x", result));

    // A set and an error at once, or neither, is not a result.
    EXPECT_FALSE(
        deserialiseHrtfLoadResult(serialiseHrtfLoadResult(HrtfLoadResult{original.set, "silent HRTF"}), result));
    EXPECT_FALSE(deserialiseHrtfLoadResult(serialiseHrtfLoadResult(HrtfLoadResult{}), result));

    // Responses longer than a finished set holds.
    auto longer = std::make_shared<HrtfSet>(*original.set);
    longer->irLength = 257;
    for (auto& pair : longer->hrirPairs)
    {
        pair.left.resize(257);
        pair.right.resize(257);
    }
    EXPECT_FALSE(deserialiseHrtfLoadResult(serialiseHrtfLoadResult(HrtfLoadResult{longer, ""}), result));
}
} // namespace
} // namespace quillon

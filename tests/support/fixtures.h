#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon::testing
{
/** The folder of real test material shared beside the checkout. */
std::filesystem::path fixturesDir();

/** The folder of published reference values shared beside the checkout. */
std::filesystem::path referenceDir();

/** A path below the folder of expected outputs kept with the tests (texts checked by hand). */
std::filesystem::path expectedOutputPath(const std::string& relative);

/** A path below the fixtures folder. */
std::filesystem::path fixturePath(const std::string& relative);

/** Every regular file below a fixtures subfolder whose extension matches
    (".wav", ".xml", ...; empty for all), sorted by path. */
std::vector<std::filesystem::path> fixtureFiles(const std::string& relativeFolder, const std::string& extension);

/** A test name made from a fixture's relative path: its extension dropped, every character that is not a letter
    or a digit made '_' (for parameterised tests over fixture files). */
std::string fixtureTestName(const std::string& relativePath);

/** Reads a whole file into a byte string; throws std::runtime_error when it cannot. */
std::string readWholeFile(const std::filesystem::path& path);
} // namespace quillon::testing

/** Skips the current test, saying why, when a shared fixture is absent. */
#define QUILLON_REQUIRE_FIXTURE(fixture)                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!std::filesystem::exists(fixture))                                                                         \
            GTEST_SKIP() << "fixture not available: " << std::filesystem::path(fixture);                               \
    } while (false)

// The settings file read and written byte for byte in a temporary configuration folder (never the user's):
// the file format's edge cases, damaged and hostile files, injection through values, the folder rule,
// numbers, folders, and two processes writing at once.

#include "editor/settings_store.h"

#include "support/child_process.h"
#include "support/french_locale.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"
#include "support/temporary_settings.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

using namespace quillon;
using quillon::testing::TemporarySettings;
namespace fs = std::filesystem;

namespace
{
constexpr const char* writerVariable = "QUILLON_TEST_SETTINGS_WRITER";
constexpr const char* quitterVariable = "QUILLON_TEST_SETTINGS_QUITTER";
constexpr int writesPerWriter = 150;

/** Run as a child by the concurrent-writers test: writes keys of its own, "<name>.1" to "<name>.150", each
    once, checking each time that the new value reads back at once and that the line another process keeps
    around them was never lost. */
int runWriterLoop(const juce::String& name)
{
    for (int i = 1; i <= writesPerWriter; ++i)
    {
        const juce::String key = name + "." + juce::String(i);
        if (!setSetting(key, juce::String(i)))
            return 3;
        if (getSetting(key) != juce::String(i))
            return 4;
        if (getSetting("theme") != "light")
            return 2;
    }
    flushSettings();
    return 0;
}

// The test program runs itself as such a writer when the variable names a key (before the tests start), or as
// a program that changes two settings and quits at once, the way a user closes the window right after a choice.
const bool writerChild = []
{
    if (const char* key = std::getenv(writerVariable))
        std::_Exit(runWriterLoop(juce::String(key)));
    if (std::getenv(quitterVariable) != nullptr)
    {
        setSetting("theme", "light");
        setSetting("uiScale", "1.5");
        std::exit(0);
    }
    return false;
}();

std::optional<std::string> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path lockPathOf(const fs::path& settingsPath)
{
    return settingsPath.string() + ".lock";
}

bool isRegularFile(const fs::path& path)
{
    return fs::is_regular_file(fs::symlink_status(path));
}

/** What stands where the settings file should be before a case runs. */
enum class Place
{
    Bytes,   ///< a regular file holding `before`
    Nothing, ///< no file (nor folder)
    Link,    ///< a link to a regular file holding `before`
    DanglingLink,
    LinkToDevice, ///< a link to /dev/zero, which never ends
    Fifo,
};

struct StoreCase
{
    const char* what;
    Place place;
    std::string before;
    const char* key;           ///< read with getSetting and hasSetting
    const char* expectedValue; ///< UTF-8
    bool expectedHas;
    juce::String writeKey; ///< empty: no write (an empty key is tested separately)
    juce::String writeValue;
    bool writeAccepted;
    std::string after; ///< the exact bytes at the settings path after the write
    /** When given: the value read as a number (0.5 when absent, as the crossfeed strength is). */
    std::optional<double> expectedNumber = std::nullopt;
};

void PrintTo(const StoreCase& c, std::ostream* out)
{
    *out << c.what;
}

const std::string twoMebibytes = "theme=light\r\n" + std::string(2 * 1024 * 1024, 'x') + "\r\n";

const StoreCase storeCases[] = {
    // The file format.
    {"PaddedKeyAndValue", Place::Bytes, "  theme =  light  \r\n", "theme", "light", true, "theme", "dark", true,
     "theme=dark\r\n"},
    {"TabsCountAsPadding", Place::Bytes, "\ttheme\t=\tlight\t\r\n", "theme", "light", true, "", "", false,
     "\ttheme\t=\tlight\t\r\n"},
    {"BareKeyHasAnEmptyValue", Place::Bytes, "hrtfFile\r\n", "hrtfFile", "", true, "language", "fr", true,
     "hrtfFile\r\nlanguage=fr\r\n"},
    {"EmptyValueIsPresent", Place::Bytes, "hrtfFile=\r\n", "hrtfFile", "", true, "", "", false, "hrtfFile=\r\n"},
    {"FirstDuplicateReadsAllAreWritten", Place::Bytes, "language=fr\r\ntheme=dark\r\nlanguage=en\r\n", "language", "fr",
     true, "language", "en", true, "language=en\r\ntheme=dark\r\nlanguage=en\r\n"},
    {"BlankLinesAreDropped", Place::Bytes, "theme=light\r\n\r\n   \r\n\t\r\nlanguage=fr\r\n\r\n", "language", "fr",
     true, "uiScale", "1.2", true, "theme=light\r\nlanguage=fr\r\nuiScale=1.2\r\n"},
    {"LineFeedsBecomeCrLf", Place::Bytes, "theme=light\nlanguage=fr\n", "language", "fr", true, "theme", "dark", true,
     "theme=dark\r\nlanguage=fr\r\n"},
    {"CarriageReturnsBecomeCrLf", Place::Bytes, "theme=light\rlanguage=fr\r", "language", "fr", true, "theme", "dark",
     true, "theme=dark\r\nlanguage=fr\r\n"},
    {"MixedLineEnds", Place::Bytes, "a=1\r\nb=2\nc=3\rd=4", "d", "4", true, "b", "5", true,
     "a=1\r\nb=5\r\nc=3\r\nd=4\r\n"},
    {"KeysAreCaseSensitive", Place::Bytes, "theme=light\r\n", "Theme", "", false, "Theme", "dark", true,
     "theme=light\r\nTheme=dark\r\n"},
    {"OnlyTheFirstEqualsSeparates", Place::Bytes, "hrtfFile=/sets/a=b.sofa\r\n", "hrtfFile", "/sets/a=b.sofa", true,
     "folderAdm", "/x=y", true, "hrtfFile=/sets/a=b.sofa\r\nfolderAdm=/x=y\r\n"},
    {"ValuesAreWrittenUnchanged", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, "crossfeedForce", " 0.50 ",
     true, "theme=dark\r\ncrossfeedForce= 0.50 \r\n"},
    {"UnicodeValue", Place::Bytes, "", "none", "", false, "folderReports",
     juce::String::fromUTF8("/Rapports/\xC3\xA9t\xC3\xA9"), true, "folderReports=/Rapports/\xC3\xA9t\xC3\xA9\r\n"},
    {"LastLineWithoutLineEnd", Place::Bytes, "theme=light", "theme", "light", true, "language", "fr", true,
     "theme=light\r\nlanguage=fr\r\n"},
    {"NoFileYet", Place::Nothing, "", "theme", "", false, "language", "fr", true, "language=fr\r\n"},

    // Injection: a value or key that would write lines of its own is refused and the file stays as it was.
    {"LineFeedInAValue", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, "recentFiles", "/music/a\ntheme=light",
     false, "theme=dark\r\n"},
    {"CarriageReturnInAValue", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, "recentFiles",
     "/music/a\rtheme=light", false, "theme=dark\r\n"},
    {"EqualsInAKey", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, "theme=light\r\nx", "1", false,
     "theme=dark\r\n"},
    {"LineBreakInAKey", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, "x\ntheme", "light", false,
     "theme=dark\r\n"},
    {"PaddedKey", Place::Bytes, "theme=dark\r\n", "theme", "dark", true, " theme", "light", false, "theme=dark\r\n"},

    // Damaged and hostile files.
    {"TwoMebibyteFileReadsAsAbsent", Place::Bytes, twoMebibytes, "theme", "", false, "language", "fr", true,
     "language=fr\r\n"},
    {"InvalidUtf8ReadsAsReplacement", Place::Bytes, "\xFF\xFE=1\r\ntheme=li\xC3ght\r\n", "theme", "li\xEF\xBF\xBDght",
     true, "language", "fr", true, "\xFF\xFE=1\r\ntheme=li\xC3ght\r\nlanguage=fr\r\n"},
    {"NulBytesReadAsReplacement", Place::Bytes, std::string("a\0b=1\r\ntheme=li\0ght\r\n", 21), "theme",
     "li\xEF\xBF\xBDght", true, "language", "fr", true, std::string("a\0b=1\r\ntheme=li\0ght\r\nlanguage=fr\r\n", 34)},
    {"LinkIsReadThenReplaced", Place::Link, "theme=light\r\n", "theme", "light", true, "language", "fr", true,
     "theme=light\r\nlanguage=fr\r\n"},
    {"DanglingLinkIsReplaced", Place::DanglingLink, "", "theme", "", false, "language", "fr", true, "language=fr\r\n"},
    {"LinkToADeviceReadsAsAbsent", Place::LinkToDevice, "", "theme", "", false, "language", "fr", true,
     "language=fr\r\n"},
    {"FifoReadsAsAbsentWithoutWaiting", Place::Fifo, "", "theme", "", false, "language", "fr", true, "language=fr\r\n"},

    // Values are data for their readers: a file cannot put NaN or an infinity into a level.
    {"CrossfeedForceNanIsNoNumber", Place::Bytes, "crossfeedForce=nan\r\n", "crossfeedForce", "nan", true, "crossfeed",
     "1", true, "crossfeedForce=nan\r\ncrossfeed=1\r\n", 0.0},
    {"CrossfeedForceInfinityIsNoNumber", Place::Bytes, "crossfeedForce=-inf\r\n", "crossfeedForce", "-inf", true, "",
     "", false, "crossfeedForce=-inf\r\n", 0.0},
    {"CrossfeedForceAbsent", Place::Bytes, "crossfeed=1\r\n", "crossfeedForce", "", false, "", "", false,
     "crossfeed=1\r\n", 0.5},
};

class SettingsStoreCases : public ::testing::TestWithParam<StoreCase>
{
  protected:
    TemporarySettings settings;
};

TEST_P(SettingsStoreCases, ReadAndWriteExactBytes)
{
    const StoreCase& c = GetParam();
    const fs::path path = settings.settingsPath();
    const fs::path linkTarget = settings.configFolder() / "elsewhere.cfg";
    fs::create_directories(path.parent_path());
    switch (c.place)
    {
    case Place::Bytes:
        writeBytes(path, c.before);
        break;
    case Place::Nothing:
        fs::remove_all(settings.configFolder());
        break;
    case Place::Link:
        writeBytes(linkTarget, c.before);
        fs::create_symlink(linkTarget, path);
        break;
    case Place::DanglingLink:
        fs::create_symlink(linkTarget, path);
        break;
    case Place::LinkToDevice:
        fs::create_symlink("/dev/zero", path);
        break;
    case Place::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    }

    // A read that waited on a FIFO or read a device for ever would end the program here, not hang it.
    ::alarm(20);
    EXPECT_EQ(getSetting(c.key).toStdString(), c.expectedValue);
    EXPECT_EQ(hasSetting(c.key), c.expectedHas);
    if (c.expectedNumber)
    {
        EXPECT_EQ(getNumberSetting(c.key, 0.5), *c.expectedNumber);
    }
    if (c.writeKey.isNotEmpty())
    {
        EXPECT_EQ(setSetting(c.writeKey, c.writeValue), c.writeAccepted);
        if (c.writeAccepted)
        {
            EXPECT_EQ(getSetting(c.writeKey), c.writeValue.trim()) << "a read right after the write";
        }
    }
    flushSettings();
    ::alarm(0);

    EXPECT_EQ(readBytes(path), c.after);
    if (c.writeAccepted)
    {
        EXPECT_TRUE(isRegularFile(path)) << "the file was not replaced by a regular file";
    }
    if (c.place == Place::Link)
    {
        EXPECT_EQ(readBytes(linkTarget), c.before) << "written through the link";
    }

    // Nothing of the write is left behind beside the file but the writers' lock.
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        EXPECT_TRUE(entry.path() == path || entry.path() == linkTarget || entry.path() == lockPathOf(path))
            << "left over: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsStoreCases, ::testing::ValuesIn(storeCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

class SettingsStore : public ::testing::Test
{
  protected:
    TemporarySettings settings;
};

TEST_F(SettingsStore, EmptyKeyIsRefused)
{
    writeBytes(settings.settingsPath(), "theme=dark\r\n");
    EXPECT_FALSE(setSetting("", "light"));
    EXPECT_EQ(readBytes(settings.settingsPath()), "theme=dark\r\n");
}

TEST_F(SettingsStore, ReadLimitIsOneMebibyte)
{
    const std::string head = "theme=light\r\n";
    const std::string filler = "x=" + std::string(maxSettingsFileBytes - head.size() - 4, 'y') + "\r\n";
    writeBytes(settings.settingsPath(), head + filler);
    ASSERT_EQ(fs::file_size(settings.settingsPath()), maxSettingsFileBytes);
    EXPECT_EQ(getSetting("theme"), "light") << "a file of exactly the limit is read";

    writeBytes(settings.settingsPath(), head + filler + "z");
    EXPECT_FALSE(hasSetting("theme")) << "one byte more reads as absent";
}

TEST_F(SettingsStore, WriteThatWouldPassTheLimitIsRefused)
{
    writeBytes(settings.settingsPath(), "theme=light\r\n");
    EXPECT_FALSE(setSetting("recentFiles", juce::String::repeatedString("a", static_cast<int>(maxSettingsFileBytes))));
    EXPECT_EQ(readBytes(settings.settingsPath()), "theme=light\r\n") << "every other setting would have been lost";
}

TEST_F(SettingsStore, FolderInPlaceOfTheFileReadsAsAbsentAndIsLeftAlone)
{
    fs::create_directories(settings.settingsPath());
    EXPECT_FALSE(hasSetting("theme"));
    EXPECT_FALSE(setSetting("theme", "light"));
    EXPECT_TRUE(fs::is_directory(settings.settingsPath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(settings.settingsPath().parent_path()), {}), 1)
        << "the temporary file was left behind";
}

TEST_F(SettingsStore, MissingFoldersAreCreatedPrivate)
{
    ASSERT_FALSE(fs::exists(settings.configFolder()));
    EXPECT_TRUE(setSetting("theme", "light"));
    flushSettings();
    EXPECT_EQ(readBytes(settings.settingsPath()), "theme=light\r\n");
    for (const fs::path& folder :
         {settings.configFolder(), settings.configFolder() / "Brennick", settings.settingsPath().parent_path()})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
}

TEST_F(SettingsStore, SettingsFileFollowsTheFolderRule)
{
    using quillon::testing::ScopedEnvironmentVariable;
    quillon::testing::TemporaryFolder home;
    const ScopedEnvironmentVariable homeVariable("HOME", home.path().string());
    const auto settingsFileWith = [](const std::optional<std::string>& configHome)
    {
        const ScopedEnvironmentVariable variable("XDG_CONFIG_HOME", configHome);
        return settingsFile().getFullPathName().toStdString();
    };

    EXPECT_EQ(settingsFileWith("/srv/config"), "/srv/config/Brennick/Quillon/settings.cfg");
    EXPECT_EQ(settingsFileWith("/srv/config/"), "/srv/config/Brennick/Quillon/settings.cfg");
    const std::string underHome = (home.path() / ".config/Brennick/Quillon/settings.cfg").string();
    EXPECT_EQ(settingsFileWith(std::nullopt), underHome);
    EXPECT_EQ(settingsFileWith(""), underHome);
    EXPECT_EQ(settingsFileWith("relative/config"), underHome) << "a relative folder is not used";
    EXPECT_FALSE(fs::exists(home.path() / ".config")) << "asking for the file created something";
}

TEST_F(SettingsStore, WithoutAHomeFolderNothingIsReadOrWritten)
{
    using quillon::testing::ScopedEnvironmentVariable;
    quillon::testing::TemporaryFolder parent;
    const fs::path missingHome = parent.path() / "gone";
    const ScopedEnvironmentVariable homeVariable("HOME", missingHome.string());
    const ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", std::nullopt);

    EXPECT_EQ(settingsFile(), juce::File());
    EXPECT_FALSE(setSetting("theme", "light"));
    EXPECT_FALSE(hasSetting("theme"));
    EXPECT_FALSE(fs::exists(missingHome));
}

struct NumberCase
{
    const char* what;
    std::optional<std::string> stored; ///< nothing: the key is absent
    double expected;
    std::int64_t expectedWhole;
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.what;
}

// getNumberSetting is asked with 0.5 for an absent key, as the crossfeed strength is.
const NumberCase numberCases[] = {
    {"Absent", std::nullopt, 0.5, 0},
    {"TwoDecimals", "0.50", 0.5, 0},
    {"Negative", "-0.25", -0.25, 0},
    {"PlusSign", "+1.5", 1.5, 1},
    {"Whole", "1767225600", 1767225600.0, 1767225600},
    {"TrailingText", "1.2x", 1.2, 1},
    {"Exponent", "2e3", 2000.0, 2},
    {"Empty", "", 0.0, 0},
    {"Word", "abc", 0.0, 0},
    {"DecimalCommaIsNoDecimalPoint", "0,5", 0.0, 0},
    {"NotANumber", "nan", 0.0, 0},
    {"NotANumberInCapitals", "NaN", 0.0, 0},
    {"Infinity", "inf", 0.0, 0},
    {"NegativeInfinity", "-infinity", 0.0, 0},
    {"BeyondDouble", "1e999", 0.0, 1},
    {"SignTwice", "+-1", 0.0, 0},
    {"LargestWhole", "9223372036854775807", 9223372036854775807.0, std::numeric_limits<std::int64_t>::max()},
    {"OverflowingCount", "99999999999999999999", 1e20, 0},
    {"NegativeCount", "-5", -5.0, -5},
};

class SettingsNumbers : public ::testing::TestWithParam<NumberCase>
{
  protected:
    TemporarySettings settings;
};

TEST_P(SettingsNumbers, AreReadWithoutTheLocale)
{
    const NumberCase& c = GetParam();
    writeBytes(settings.settingsPath(), c.stored ? "x=" + *c.stored + "\r\n" : "y=1\r\n");

    quillon::testing::ScopedFrenchLocale french;
    const double value = getNumberSetting("x", 0.5);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_DOUBLE_EQ(value, c.expected);
    EXPECT_EQ(getWholeNumberSetting("x"), c.expectedWhole);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsNumbers, ::testing::ValuesIn(numberCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

TEST_F(SettingsStore, FolderSettingNeedsAnExistingAbsoluteFolder)
{
    quillon::testing::TemporaryFolder music;
    const juce::File fallback("/fallback");
    const auto folderFor = [&](const std::string& stored)
    {
        writeBytes(settings.settingsPath(), "folderAdm=" + stored + "\r\n");
        return getFolderSetting("folderAdm", fallback).getFullPathName().toStdString();
    };

    EXPECT_EQ(folderFor(music.path().string()), music.path().string());
    EXPECT_EQ(folderFor("relative/music"), "/fallback");
    EXPECT_EQ(folderFor(""), "/fallback");
    EXPECT_EQ(folderFor((music.path() / "deleted").string()), "/fallback");
    writeBytes(music.path() / "a.wav", "");
    EXPECT_EQ(folderFor((music.path() / "a.wav").string()), "/fallback") << "a file is no folder";
    fs::remove(settings.settingsPath());
    EXPECT_EQ(getFolderSetting("folderAdm", {}), juce::File());
}

TEST_F(SettingsStore, RememberFolderRewritesOnlyForAnotherFolder)
{
    quillon::testing::TemporaryFolder music;
    const std::string folder = music.path().string();
    writeBytes(settings.settingsPath(), "theme=light\r\nfolderAdm=" + folder + "\r\n");

    // An old time shows whether the file was written again.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, settings.settingsPath().c_str(), old, 0), 0);
    rememberFolder("folderAdm", juce::File(juce::String((music.path() / "second.wav").string())));
    flushSettings();
    struct stat status
    {
    };
    ASSERT_EQ(::stat(settings.settingsPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000) << "the same folder rewrote the file";

    const fs::path other = music.path() / "other";
    fs::create_directories(other);
    rememberFolder("folderAdm", juce::File(juce::String((other / "third.wav").string())));
    flushSettings();
    EXPECT_EQ(readBytes(settings.settingsPath()), "theme=light\r\nfolderAdm=" + other.string() + "\r\n");
}

std::vector<std::string> environmentWith(const std::string& variable)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    environment.push_back(variable);
    return environment;
}

TEST_F(SettingsStore, TwoProcessesWritingKeepEveryWriteAndNeverLeaveAPartialFile)
{
    writeBytes(settings.settingsPath(), "theme=light\r\n");
    const auto environmentFor = [](const std::string& name)
    { return environmentWith(std::string(writerVariable) + "=" + name); };

    quillon::testing::TemporaryFolder output;
    quillon::testing::ChildProcess first(quillon::testing::thisProgram(), {}, output.path(), environmentFor("writerA"));
    quillon::testing::ChildProcess second(quillon::testing::thisProgram(), {}, output.path(),
                                          environmentFor("writerB"));

    // Every state a reader can meet while they write: the kept line first, then whole lines of the two writers.
    const auto isWhole = [](const std::string& bytes)
    {
        if (bytes.rfind("theme=light\r\n", 0) != 0 || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n")
            return false;
        std::size_t position = 13;
        while (position < bytes.size())
        {
            const std::size_t end = bytes.find("\r\n", position);
            const std::string line = bytes.substr(position, end - position);
            if (line.rfind("writerA.", 0) != 0 && line.rfind("writerB.", 0) != 0)
                return false;
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos || line.substr(8, equals - 8) != line.substr(equals + 1) ||
                line.find_first_not_of("0123456789", equals + 1) != std::string::npos)
                return false;
            position = end + 2;
        }
        return true;
    };
    int snapshots = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(first.hasExited() && second.hasExited()) && std::chrono::steady_clock::now() < deadline)
    {
        const auto bytes = readBytes(settings.settingsPath());
        ASSERT_TRUE(bytes.has_value()) << "the file was missing at some moment";
        ASSERT_TRUE(isWhole(*bytes)) << "a reader met: " << *bytes;
        ++snapshots;
    }
    const auto firstResult = first.wait();
    const auto secondResult = second.wait();
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.err;
    EXPECT_EQ(secondResult.exitCode, 0) << secondResult.err;
    EXPECT_GT(snapshots, 0);

    // Each process changes only its own keys: every one of the 300 writes is in the file.
    const auto last = readBytes(settings.settingsPath());
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(isWhole(*last)) << *last;
    int kept = 0;
    for (const char* name : {"writerA", "writerB"})
        for (int i = 1; i <= writesPerWriter; ++i)
            kept += getSetting(juce::String(name) + "." + juce::String(i)) == juce::String(i) ? 1 : 0;
    EXPECT_EQ(kept, 2 * writesPerWriter) << "writes undone by the other process";
    for (const auto& entry : fs::directory_iterator(settings.settingsPath().parent_path()))
        EXPECT_TRUE(entry.path() == settings.settingsPath() || entry.path() == lockPathOf(settings.settingsPath()))
            << "left over: " << entry.path();
}

TEST_F(SettingsStore, ChangesMadeJustBeforeQuittingAreInTheFile)
{
    writeBytes(settings.settingsPath(), "language=fr\r\n");
    quillon::testing::TemporaryFolder output;
    const auto result = quillon::testing::runChildProcess(quillon::testing::thisProgram(), {}, output.path(),
                                                          environmentWith(std::string(quitterVariable) + "=1"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readBytes(settings.settingsPath()), "language=fr\r\ntheme=light\r\nuiScale=1.5\r\n");
}

} // namespace

// The built-in release history and the version and date texts around it.

#include "editor/release_history.h"

#include "editor/ui_language.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
struct VersionCase
{
    const char* a;
    const char* b;
    int expected;
};

TEST(CompareVersions, ComparesThreeNumericFields)
{
    const VersionCase cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10.0", "1.9.0", 1},
        {"2.0.0", "10.0.0", -1},
        {"1.2.0.5", "1.2.0.7", 0},  // a fourth field is never read
        {"1.2.0-beta", "1.2.0", 0}, // a field's number stops at the first other character
        {"", "0.0.0", 0},
        {"1.2.1", "1.2.0", 1},
        {"01.02.003", "1.2.3", 0},
        {"1..3", "1.0.3", 0},
        {"1. 2.0", "1.2.0", 0}, // blanks before a field's number are skipped
        {"-1.0.0", "0.0.0", -1},
        {"+2.0.0", "2.0.0", 0},
        {"v1.0.0", "0.0.0", 0},
        // Fields beyond the int range are limited to it, never wrapped into small numbers.
        {"4294967297.0.0", "1.0.0", 1},
        {"99999999999.0.0", "2147483647.0.0", 0},
        {"-99999999999.0.0", "-2147483648.0.0", 0},
    };
    for (const VersionCase& c : cases)
    {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

struct DateCase
{
    const char* date;
    const char* english;
    const char* french;
};

TEST(FormatReleaseDate, WordsInBothLanguagesOrNothing)
{
    const DateCase cases[] = {
        {"2025-03-01", "March 1, 2025", "1er mars 2025"},
        {"2025-11-20", "November 20, 2025", "20 novembre 2025"},
        {"2025-02-31", "February 31, 2025", "31 f\xC3\xA9vrier 2025"}, // no calendar check
        {"2025-08-15", "August 15, 2025", "15 ao\xC3\xBBt 2025"},
        {"2025-12-02", "December 2, 2025",
         "2 d\xC3\xA9"
         "cembre 2025"},
        {"0000-01-01", "January 1, 0", "1er janvier 0"}, // the year is not checked
        {"2025-13-01", "", ""},
        {"2025-00-10", "", ""},
        {"2025-12-00", "", ""},
        {"2025-12-32", "", ""},
        {"2025-3-01", "", ""},
        {"20250301", "", ""},
        {"2025/03/01", "", ""},
        {"2025-03-01 ", "", ""},
        {"", "", ""},
    };
    for (const DateCase& c : cases)
    {
        EXPECT_EQ(formatReleaseDate(c.date, 0), c.english) << c.date;
        EXPECT_EQ(formatReleaseDate(c.date, 2), c.english) << c.date << " (any language but 1 is English)";
        EXPECT_EQ(formatReleaseDate(c.date, 1), c.french) << c.date;
    }
}

struct UpToCase
{
    const char* version;
    std::vector<std::string> expected;
};

TEST(ReleasesUpTo, TheReleasesAVersionCovers)
{
    const UpToCase cases[] = {
        {"1.2.0", {"1.2.0", "1.1.0", "1.0.0"}},
        {"1.1.5", {"1.1.0", "1.0.0"}},
        {"1.0.0", {"1.0.0"}},
        {"0.9.0", {}},
        {"9.0.0", {"1.2.0", "1.1.0", "1.0.0"}},
        {"1.2", {"1.2.0", "1.1.0", "1.0.0"}},
        {"", {}},
    };
    for (const UpToCase& c : cases)
    {
        std::vector<std::string> versions;
        for (const ReleaseNote& note : releasesUpTo(c.version))
            versions.push_back(note.version);
        EXPECT_EQ(versions, c.expected) << c.version;
    }
}

TEST(ReleaseHistory, NewestFirstWithCompleteBilingualTexts)
{
    const auto& history = releaseHistory();
    ASSERT_EQ(history.size(), 3u);
    const std::size_t itemCounts[] = {9, 8, 7};
    const auto isText = [](const std::string& text)
    {
        return !text.empty() && toJuceString(text).toStdString() == text; // valid UTF-8, nothing replaced
    };
    for (std::size_t index = 0; index < history.size(); ++index)
    {
        const ReleaseNote& note = history[index];
        if (index > 0)
        {
            EXPECT_LT(compareVersions(note.version, history[index - 1].version), 0) << note.version;
        }
        EXPECT_EQ(note.date, "") << "today's table has no dates";
        EXPECT_TRUE(isText(note.titleEn) && isText(note.titleFr)) << note.version;
        EXPECT_EQ(note.items.size(), itemCounts[index]) << note.version;
        for (const auto& [english, french] : note.items)
            EXPECT_TRUE(isText(english) && isText(french) && english != french) << english;
    }
    EXPECT_EQ(history[0].titleFr, "Solo et mute");
    EXPECT_EQ(history[2].items[6].second, "Rapports PDF et HTML, mode d'emploi (Menu > Mode d'emploi), interface en "
                                          "fran\xC3\xA7"
                                          "ais et en anglais, th\xC3\xA8me sombre ou clair.");
}

TEST(ReleaseHistory, OneTableForEveryThread)
{
    std::vector<const std::vector<ReleaseNote>*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index)
        threads.emplace_back([&seen, index] { seen[index] = &releaseHistory(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* table : seen)
        EXPECT_EQ(table, &releaseHistory());
}
} // namespace

// The interface language: locale names, the language the environment asks for (read in child processes
// started with exactly the variables of each case), the choice at start, and UTF-8 texts made safe for the
// framework's strings.

#include "editor/ui_language.h"

#include "support/child_process.h"
#include "support/temporary_folder.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
// Its presence alone, whatever the value, turns the program into the probe. The
// SystemDisplayLanguage test starts this same program again with the variable added, and compares
// what the child prints.
constexpr const char* probeVariable = "QUILLON_TEST_PRINT_SYSTEM_LANGUAGE";

// Run as a child, the test program prints the language its environment gives, then stops.
const bool languageProbe = []
{
    // This runs while a namespace-scope constant is initialised. A normal run returns here and
    // goes on to its tests; a child never gets past the lines below.
    if (std::getenv(probeVariable) == nullptr)
        return false;
    // No newline is written because the parent compares the whole output exactly. The flush is
    // needed because std::_Exit does not flush the stream.
    std::cout << systemDisplayLanguage().toStdString() << std::flush;
    std::_Exit(0);
}();

struct LocaleCase
{
    const char* text;
    bool french;
};

TEST(IsFrenchLocale, LooksAtTheFirstTwoLettersOnly)
{
    // Case is ignored and whatever follows the two letters does not matter, so "fra" passes. A
    // single "f" is too short, a leading space is not skipped, and a region of FR does not make
    // "en-FR" French.
    const LocaleCase cases[] = {
        {"fr-FR", true},
        {"FR", true},
        {"fr", true},
        {"Fr_ca.UTF-8", true},
        {"fra", true},
        {"FRANÇAIS", true},
        {"f", false},
        {"", false},
        {"en-FR", false},
        {"en_FR.UTF-8", false},
        {" fr", false},
        {"\xEF\xBD\x86\xEF\xBD\x92", false},
    };
    for (const LocaleCase& c : cases)
        EXPECT_EQ(isFrenchLocale(juce::String::fromUTF8(c.text)), c.french) << c.text;
}

struct EnvironmentCase
{
    const char* what;
    // Entries of the form NAME=value, without the probe variable, which the test adds.
    std::vector<std::string> variables;
    const char* expected;
};

TEST(SystemDisplayLanguage, FollowsTheEnvironmentInItsOrder)
{
    // The value comes back whole, suffix included. Only the entry before the first colon of
    // LANGUAGE counts: in ":fr" it is empty, so the search moves on to LANG and the later "fr" is
    // not tried.
    const EnvironmentCase cases[] = {
        {"first entry of LANGUAGE", {"LANGUAGE=fr_CA:en_US", "LANG=en_US.UTF-8"}, "fr_CA"},
        {"LANGUAGE before LC_ALL", {"LANGUAGE=en_GB", "LC_ALL=fr_FR.UTF-8"}, "en_GB"},
        {"empty first entry", {"LANGUAGE=:fr", "LANG=de_DE.UTF-8"}, "de_DE.UTF-8"},
        {"LANGUAGE C counts as none", {"LANGUAGE=C", "LANG=fr_FR.UTF-8"}, "fr_FR.UTF-8"},
        {"LC_ALL before LC_MESSAGES", {"LC_ALL=fr_BE.UTF-8", "LC_MESSAGES=en_US.UTF-8"}, "fr_BE.UTF-8"},
        {"LC_ALL C.UTF-8 counts as none", {"LC_ALL=C.UTF-8", "LC_MESSAGES=fr_CH.UTF-8"}, "fr_CH.UTF-8"},
        {"LC_MESSAGES before LANG", {"LC_MESSAGES=de_DE", "LANG=fr_FR.UTF-8"}, "de_DE"},
        {"LANG alone", {"LANG=fr_FR.UTF-8"}, "fr_FR.UTF-8"},
        {"empty values count as unset", {"LANGUAGE=", "LC_ALL=", "LANG=fr_FR"}, "fr_FR"},
        {"POSIX counts as none", {"LANG=POSIX"}, ""},
        {"nothing set", {}, ""},
    };
    quillon::testing::TemporaryFolder output;
    for (const EnvironmentCase& c : cases)
    {
        std::vector<std::string> environment = c.variables;
        environment.push_back(std::string(probeVariable) + "=1");
        const auto result =
            quillon::testing::runChildProcess(quillon::testing::thisProgram(), {}, output.path(), environment);
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, c.expected) << c.what;
    }
}

struct StartCase
{
    const char* setting;
    const char* system;
    // The language number as localisedText reads it: 1 is French, 0 English.
    std::int32_t expected;
};

TEST(LanguageAtStart, SettingFirstThenTheSystem)
{
    // The setting must match exactly, unlike the locale. "FR" is no setting, so the system
    // decides: "en_US.UTF-8" gives 0 and "fr-CA" gives 1.
    const StartCase cases[] = {
        {"en", "fr_FR.UTF-8", 0},
        {"fr", "en_US.UTF-8", 1},
        {"FR", "en_US.UTF-8", 0},
        {"FR", "fr-CA", 1},
        {"", "fr_CA", 1},
        {"", "en_FR", 0},
        {"de", "", 0},
        {" fr", "", 0},
    };
    for (const StartCase& c : cases)
        EXPECT_EQ(languageAtStart(c.setting, c.system), c.expected) << '"' << c.setting << "\" / " << c.system;
}

TEST(LocalisedText, FrenchOnlyForLanguageOne)
{
    // The language is shared by the whole process, so it is put back after the loop. EXPECT_EQ,
    // unlike ASSERT_EQ, lets a failed case still reach that line.
    const std::int32_t before = uiLanguage.load();
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "Open"}, {1, "Ouvrir un fichier \xC3\xA9"}, {2, "Open"}, {-1, "Open"}};
    for (const auto& [language, expected] : cases)
    {
        uiLanguage.exchange(language);
        EXPECT_EQ(localisedText("Open", "Ouvrir un fichier \xC3\xA9"), juce::String::fromUTF8(expected)) << language;
    }
    uiLanguage.exchange(before);
}

struct Utf8Case
{
    const char* what;
    std::string bytes;
    std::string expected; ///< UTF-8 of the framework string
};

TEST(ToJuceString, GivesValidTextForAnyBytes)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // Each byte of a malformed sequence gets its own replacement character: the three surrogate
    // bytes give three. A NUL is replaced too, and its case needs the explicit length 3 to keep
    // the "b". The stray byte's literal is split because "b" would otherwise be read as part of
    // the hex escape.
    const Utf8Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "Quillon", "Quillon"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"four-byte", "\xF0\x9F\x8E\xA7", "\xF0\x9F\x8E\xA7"},
        {"stray byte",
         "a\xFF"
         "b",
         "a" + fffd + "b"},
        {"NUL inside", std::string("a\0b", 3), "a" + fffd + "b"},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"cut at the end", "x\xE2\x82", "x" + fffd + fffd},
    };
    for (const Utf8Case& c : cases)
    {
        const juce::String text = toJuceString(c.bytes);
        EXPECT_EQ(text.toStdString(), c.expected) << c.what;
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8())))
            << c.what;
    }
}
} // namespace

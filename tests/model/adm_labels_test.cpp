// Gain texts of the ADM display tree and the French form of its labels and comparison paths.

#include "model/adm_labels.h"

#include "support/french_locale.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
TEST(FormatAdmNumber, WritesOneDecimalAndTheUnit)
{
    struct Case
    {
        double decibels;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0.0, "0.0 dB"},       {-6.020599913, "-6.0 dB"},
        {-3.0, "-3.0 dB"},     {12.34, "12.3 dB"},
        {-0.25, "-0.2 dB"},    {0.26, "0.3 dB"},
        {-100.0, "-100.0 dB"}, {-std::numeric_limits<double>::infinity(), "-inf dB"}, // a linear gain of 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatAdmNumber(c.decibels), c.text) << c.decibels;
}

TEST(FormatAdmNumber, KeepsThePointUnderAFrenchLocale)
{
    quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    EXPECT_EQ(formatAdmNumber(-6.020599913), "-6.0 dB");
}

TEST(TranslateAdmLabel, GivesTheFrenchWordsWhereALabelBegins)
{
    struct Case
    {
        const char* english;
        const char* french;
    };
    const std::vector<Case> cases = {
        {"ADM", "ADM"},
        {"Programme: Main", "Programme : Main"},
        {"Content: Dialogue", "Contenu : Dialogue"},
        {"Object: Voice", "Objet : Voice"},
        {"Pack: urn:itu:bs:2051:0:pack:stereo_(0+2+0)", "Pack : urn:itu:bs:2051:0:pack:stereo_(0+2+0)"},
        {"Object: (unnamed)", "Objet : (sans nom)"},
        {"Parse error: duplicate ID", "Erreur de lecture : duplicate ID"},
        {"Parse error: (unknown)", "Erreur de lecture : (unknown)"},
        {"Parse error (unknown)", "Erreur de lecture (inconnue)"},
        // Paths: every label after the separator.
        {"Programme: A > Content: B", "Programme : A > Contenu : B"},
        {"Programme: A > Content: B > Object: C > Object: (unnamed)",
         "Programme : A > Contenu : B > Objet : C > Objet : (sans nom)"},
        // A prefix inside a name stays: only the leading one is a kind.
        {"Programme: Content: x", "Programme : Content: x"},
        {"Object: Pack: Voice", "Objet : Pack: Voice"},
        {"Object: Test Programme: No JP", "Objet : Test Programme: No JP"},
        // "(unnamed)" is replaced wherever it stands.
        {"Object: Voice (unnamed) take (unnamed)", "Objet : Voice (sans nom) take (sans nom)"},
        // A name that itself contains the separator.
        {"Object: a > Pack: b", "Objet : a > Pack : b"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(translateAdmLabel(c.english, true), c.french) << c.english;
        EXPECT_EQ(translateAdmLabel(c.english, false), c.english);
    }
}
} // namespace

/*
 * Pins down how channel names are turned into stereo pairs. trimBlanks and splitLeftRight are
 * checked on their own, then findStereoPairs is given a list of names with speaker flags and must
 * return index pairs. Speakers pair by their whole name, objects by an equal base with opposite
 * sides. The order of the result and its upper limit are checked as well.
 */
#include "engine/stereo_pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillon
{
namespace
{
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Inner blanks stay, and a line feed does not count as a blank.
TEST(TrimBlanks, RemovesOnlyOuterSpacesAndTabs)
{
    EXPECT_EQ(trimBlanks(" \tL \t"), "L");
    EXPECT_EQ(trimBlanks("Pad  L"), "Pad  L");
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimBlanks(""), "");
    EXPECT_EQ(trimBlanks("\nL"), "\nL");
}

struct SplitCase
{
    std::string name;
    std::string base;
    // -1 for left, 1 for right, 0 when the name has no side; the base is then empty.
    int32_t side;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class SplitLeftRight : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitLeftRight, GivesBaseAndSide)
{
    const auto split = splitLeftRight(GetParam().name);
    EXPECT_EQ(split.base, GetParam().base);
    EXPECT_EQ(split.side, GetParam().side);
}

// A trailing L or R is removed with its blank, while the words Left and Right leave a # in their
// place, so "Pad L" and "Pad Right" get the different bases "Pad" and "Pad #". In "LeftRight" the
// Left is taken and Right remains as text. A bare L has no base and so gets no side.
INSTANTIATE_TEST_SUITE_P(Names, SplitLeftRight,
                         ::testing::Values(SplitCase{"Pad L", "Pad", -1}, SplitCase{" Pad R\t", "Pad", 1},
                                           SplitCase{"Strings Left", "Strings #", -1},
                                           SplitCase{"Strings Right", "Strings #", 1},
                                           SplitCase{"LeftRight", "#Right", -1}, SplitCase{"Pad Right", "Pad #", 1},
                                           SplitCase{" L", "", 0}, SplitCase{"Pad l", "", 0},
                                           SplitCase{"strings left", "", 0}, SplitCase{"Voice", "", 0},
                                           SplitCase{"", "", 0}));

struct PairCase
{
    const char* what;
    std::vector<std::string> names;
    std::vector<bool> speakers;
    // The left index comes first in a pair, whatever the order of the names.
    Pairs pairs;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.what;
}

class FindStereoPairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(FindStereoPairs, FindsThePairsInOrder)
{
    EXPECT_EQ(findStereoPairs(GetParam().names, GetParam().speakers), GetParam().pairs) << GetParam().what;
}

// Speaker pairs come in the order L/R, Ls/Rs, L/C, C/R, and one speaker may serve in several.
// Objects are used up instead: of two "Pad L" and two "Pad R" the first left takes the first
// right, giving {0, 2} and then {1, 3}.
INSTANTIATE_TEST_SUITE_P(
    Programmes, FindStereoPairs,
    ::testing::Values(
        PairCase{"5.1 bed: table order, L and C and R in several pairs",
                 {"L", "R", "C", "LFE", "Ls", "Rs"},
                 {true, true, true, true, true, true},
                 {{0, 1}, {4, 5}, {0, 2}, {2, 1}}},
        PairCase{"speaker names are trimmed", {" L ", "\tR"}, {true, true}, {{0, 1}}},
        PairCase{"speaker names are case-sensitive", {"l", "r"}, {true, true}, {}},
        PairCase{"the first speaker of a name wins", {"L", "L", "R"}, {true, true, true}, {{0, 2}}},
        PairCase{"objects named L and R are not speakers", {"L", "R"}, {false, false}, {}},
        PairCase{"a flag list shorter than the names: the rest are not speakers",
                 {"L", "R", "Pad L", "Pad R"},
                 {true, true},
                 {{0, 1}, {2, 3}}},
        PairCase{"objects with Left and Right", {"Strings Left", "Strings Right"}, {false, false}, {{0, 1}}},
        PairCase{"a right partner listed first", {"Pad R", "Pad L"}, {false, false}, {{1, 0}}},
        PairCase{"left first, then right partner", {"Pad L", "Voice", "Pad R"}, {false, false, false}, {{0, 2}}},
        PairCase{"bases must be equal", {"Pad L", "Pad Right"}, {false, false}, {}},
        PairCase{"each object pairs once",
                 {"Pad L", "Pad L", "Pad R", "Pad R"},
                 {false, false, false, false},
                 {{0, 2}, {1, 3}}},
        PairCase{"a speaker never pairs by side", {"Pad L", "Pad R"}, {true, false}, {}}));

TEST(FindStereoPairs, StopsAtThirtyTwoPairs)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
    {
        names.push_back("Obj" + std::to_string(i) + " L");
        names.push_back("Obj" + std::to_string(i) + " R");
    }
    const auto pairs = findStereoPairs(names, std::vector<bool>(names.size(), false));
    ASSERT_EQ(pairs.size(), maxStereoPairs);
    EXPECT_EQ(pairs.front(), std::make_pair(0, 1));
    // Object i has the indices 2i and 2i + 1, so the last of the 32 pairs kept, i = 31, is 62 and
    // 63; the other eight are dropped.
    EXPECT_EQ(pairs.back(), std::make_pair(62, 63));
}

TEST(FindStereoPairs, SpeakerPairsCountTowardsTheLimit)
{
    std::vector<std::string> names = {"L", "R", "Ls", "Rs"};
    std::vector<bool> speakers = {true, true, true, true};
    for (int i = 0; i < 40; ++i)
    {
        names.push_back("Obj" + std::to_string(i) + " L");
        names.push_back("Obj" + std::to_string(i) + " R");
        // Two flags per round keep the flag list as long as the names.
        speakers.insert(speakers.end(), {false, false});
    }
    // The bed gives two pairs and the objects offer 40, so a separate limit for objects would let
    // 34 through.
    EXPECT_EQ(findStereoPairs(names, speakers).size(), maxStereoPairs);
}
} // namespace
} // namespace quillon

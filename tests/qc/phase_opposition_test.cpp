// The share of the programme a channel pair spends in phase opposition, at the 30 % limit in single
// precision, and the advice texts every phase-opposition observation shares.

#include "qc/phase_opposition.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
// The names stay empty because coverage depends on the counts alone.
PairSummary pairWith(int windows, float markedShare)
{
    PairSummary pair;
    pair.windowCount = windows;
    pair.markedNegativeFraction = markedShare;
    return pair;
}

struct CoverageCase
{
    const char* name;
    int windows;
    float markedShare;
    double duration;
    float coverage;
    bool covered;
};

// Bad input, such as a missing or negative duration, a duration or share that is no number, or a
// negative share, gives coverage 0 and so never counts as covered.
TEST(PairCoverage, IsTheShareOfTheProgrammeBelowMinusPointThreeInSinglePrecision)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<CoverageCase> cases = {
        // 100 windows x 0.3 x 0.4 s over 40 s is 0.3 exactly as a float: not above the limit.
        {"exactly at the limit", 100, 0.3f, 40.0, 0.3f, false},
        {"just above the limit", 100, 0.31f, 40.0, 0.31f, true},
        {"a third of a minute", 100, 0.5f, 60.0, static_cast<float>(20.0 / 60.0), true},
        {"held to the whole programme", 1000, 1.0f, 10.0, 1.0f, true},
        {"no duration", 100, 1.0f, 0.0, 0.0f, false},
        {"negative duration", 100, 1.0f, -5.0, 0.0f, false},
        {"duration no number", 100, 1.0f, std::numeric_limits<double>::quiet_NaN(), 0.0f, false},
        {"no windows", 0, 1.0f, 40.0, 0.0f, false},
        {"share no number", 100, nan, 40.0, 0.0f, false},
        {"negative share", 100, -0.5f, 40.0, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        const PairSummary pair = pairWith(c.windows, c.markedShare);
        // An exact comparison on purpose: the verdict turns on a strict "above 0.3", so a
        // difference in the last bit could move a pair across the limit. The sum for a third of a
        // minute is 100 x 0.5 x 0.4 = 20 s over 60 s, rounded to float once.
        EXPECT_EQ(coverageRatio(pair, c.duration), c.coverage) << c.name;
        EXPECT_EQ(hasCoverage(pair, c.duration), c.covered) << c.name;
    }
}

TEST(PhaseOppositionAdvice, GivesTheSameTextsInBothLanguagesEveryTime)
{
    // Equal addresses show that both calls return a reference to the same object and not a new
    // copy.
    EXPECT_EQ(&channelSumCancellationNote(), &channelSumCancellationNote());
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this phrase. The rest of the wording can change without breaking the test.
    EXPECT_EQ(channelSumCancellationNote().en.rfind("Adding these channels can cause attenuation or partial "
                                                    "cancellation",
                                                    0),
              0u);
    EXPECT_EQ(channelSumCancellationNote().fr.rfind("Leur addition peut provoquer une atténuation ou une "
                                                    "annulation partielle",
                                                    0),
              0u);
    EXPECT_EQ(widthPolarityAdvice().en.rfind("Check the width processing", 0), 0u);
    EXPECT_EQ(widthPolarityAdvice().fr.rfind("Contrôler les traitements de largeur", 0), 0u);
    EXPECT_TRUE(widthPolarityAdvice().fr.ends_with("vérifier la polarité."));
}
} // namespace
} // namespace quillon

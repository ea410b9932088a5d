/*
 * Checks how raw response pairs become a finished HRTF set, and how speakers are looked up and
 * placed. A test builds a set holding only names and a sample rate, then passes it to
 * finaliseHrtfSet with the pairs, an equaliser and options, and gets back either a set or an error
 * text. Names and pairs correspond by index. Since finalising rescales the responses, most checks
 * compare ratios between taps or ears, in which the common gain cancels out.
 */
#include "engine/hrtf_set.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
// A position at or past the length leaves the response all zero, which the silence test relies on.
std::vector<float> impulseAt(size_t position, size_t length, float value = 1.0f)
{
    std::vector<float> response(length, 0.0f);
    if (position < length)
        response[position] = value;
    return response;
}

// The pairs are left out on purpose, as finaliseHrtfSet takes them as a separate argument and
// stores the processed ones in the set it returns.
std::shared_ptr<HrtfSet> setNamed(const std::vector<std::string>& names, double sampleRate = 48000.0)
{
    auto set = std::make_shared<HrtfSet>();
    set->sampleRate = sampleRate;
    set->speakerNames = names;
    return set;
}

/** One pair per name, both ears the same impulse. */
std::vector<HrirPair> impulsePairs(size_t count, size_t position, size_t length)
{
    return std::vector<HrirPair>(count, HrirPair{impulseAt(position, length), impulseAt(position, length)});
}

double sumOfSquares(const std::vector<float>& response)
{
    double sum = 0.0;
    for (float sample : response)
        sum += double(sample) * sample;
    return sum;
}

// The first option is the diffuse-field equalisation mode; 0 turns it off, so only trimming, level
// and far-ear gain act on the responses.
HrtfLoadOptions plainOptions(float farEarLevelDb = 0.0f)
{
    return HrtfLoadOptions{0, 1, farEarLevelDb};
}

TEST(FinaliseHrtfSet, RefusesSilentResponses)
{
    // One NaN among otherwise valid samples is enough to refuse the whole set, with the same error
    // text as real silence.
    std::vector<HrirPair> nonFinite = impulsePairs(2, 3, 16);
    nonFinite[1].right[5] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<const char*, std::vector<HrirPair>>> cases = {
        {"all zero", impulsePairs(2, 100, 16)},
        {"no pair", {}},
        {"empty responses", {HrirPair{}, HrirPair{}}},
        {"a NaN sample", nonFinite},
    };
    for (const auto& [what, pairs] : cases)
    {
        const auto result = finaliseHrtfSet(setNamed({"L", "R"}), pairs, {}, plainOptions());
        EXPECT_EQ(result.set, nullptr) << what;
        EXPECT_EQ(result.error, "silent HRTF") << what;
    }
}

struct LengthCase
{
    size_t length;   // of every response
    size_t position; // of the impulse in it
    int irLength;
};

// Trimming keeps up to 4 taps ahead of the impulse. For 40 taps with the impulse at 30, the cut is
// at 26 and 14 taps remain; for 10 taps with it at 2, nothing is cut. 1000 taps with it at 500
// leave 504, which are then limited to 256.
TEST(FinaliseHrtfSet, TrimsTheCommonLeadingSilenceToAtMost256TapsWithAFadedEnd)
{
    const std::vector<LengthCase> cases = {
        {1, 0, 1},    {3, 0, 3},     {4, 0, 4},        {10, 2, 10},     {10, 6, 8},
        {40, 30, 14}, {300, 0, 256}, {1000, 500, 256}, {5000, 20, 256},
    };
    for (const auto& c : cases)
    {
        const auto result =
            finaliseHrtfSet(setNamed({"L", "R", "C"}), impulsePairs(3, c.position, c.length), {}, plainOptions());
        ASSERT_NE(result.set, nullptr) << c.length << " " << result.error;
        const HrtfSet& set = *result.set;
        EXPECT_EQ(set.irLength, c.irLength) << c.length << " taps, impulse at " << c.position;
        ASSERT_EQ(set.hrirPairs.size(), 3u);
        for (const auto& pair : set.hrirPairs)
            for (const auto* response : {&pair.left, &pair.right})
            {
                ASSERT_EQ(response->size(), static_cast<size_t>(set.irLength));
                // Shorter responses are exempt: in the one-tap case the last tap is the impulse
                // itself, and fading it to zero would leave silence.
                if (set.irLength >= 4)
                {
                    EXPECT_EQ(response->back(), 0.0f) << c.length;
                }
                // An impulse later than tap 4 moves to tap 4, while an earlier one stays where it
                // was.
                const size_t expectedPeak = c.position > 4 ? 4 : c.position;
                EXPECT_NE((*response)[expectedPeak], 0.0f) << c.length << " " << c.position;
            }
    }
}

TEST(FinaliseHrtfSet, KeepsTheInterauralDelayAndNormalisesTheMeanEnergy)
{
    // The earliest onset, 30, sets one cut at 26 for all four responses, leaving 200 - 26 = 174
    // taps. The impulses land on taps 4 and 16, so the delay of 12 samples between the ears
    // survives. Trimming each response by its own onset would lose it.
    std::vector<HrirPair> pairs = {
        {impulseAt(30, 200, 0.8f), impulseAt(42, 200, 0.3f)},
        {impulseAt(42, 200, 0.3f), impulseAt(30, 200, 0.8f)},
    };
    const auto result = finaliseHrtfSet(setNamed({"L", "R"}), pairs, {}, plainOptions());
    ASSERT_NE(result.set, nullptr);
    const HrtfSet& set = *result.set;
    EXPECT_EQ(set.irLength, 174);
    EXPECT_GT(set.hrirPairs[0].left[4], 0.0f);
    EXPECT_GT(set.hrirPairs[0].right[16], 0.0f);
    // One gain is applied to the whole set, so the level difference between the ears is unchanged.
    EXPECT_FLOAT_EQ(set.hrirPairs[0].right[16] / set.hrirPairs[0].left[4], 0.3f / 0.8f);
    double energy = 0.0;
    for (const auto& pair : set.hrirPairs)
        energy += sumOfSquares(pair.left) + sumOfSquares(pair.right);
    // The target is the mean over all four responses, 10^-0.28 or about 0.525, not a level for
    // each one.
    EXPECT_NEAR(energy / 4.0, std::pow(10.0, -0.28), 1e-6);
}

TEST(FinaliseHrtfSet, LowersTheFarEarOfLeftAndRightSpeakersWithinMinus40To0Db)
{
    // Levels are clamped to -40 to 0 dB before conversion: -50 dB acts as -40 dB, a gain of 0.01,
    // and +3 dB leaves the ear unchanged. Infinities clamp in the same way, and NaN counts as 0
    // dB.
    const std::vector<std::pair<float, double>> cases = {
        {-50.0f, 0.01},
        {-40.0f, 0.01},
        {-4.0f, std::pow(10.0, -0.2)},
        {-0.5f, std::pow(10.0, -0.025)},
        {0.0f, 1.0},
        {3.0f, 1.0},
        {-std::numeric_limits<float>::infinity(), 0.01},
        {std::numeric_limits<float>::infinity(), 1.0},
        {std::numeric_limits<float>::quiet_NaN(), 1.0},
    };
    const std::vector<std::string> names = {"L", "R", "C", "Lss", "Rtr"};
    for (const auto& [level, gain] : cases)
    {
        const auto result =
            finaliseHrtfSet(setNamed(names), impulsePairs(names.size(), 2, 32), {}, plainOptions(level));
        ASSERT_NE(result.set, nullptr);
        const auto& set = *result.set;
        // Reads tap 2, where the impulse stays because onsets up to tap 4 are not trimmed. The
        // pair is used without a null check, so the name must be in the list above.
        auto ratio = [&](const std::string& name, bool rightOverLeft)
        {
            const HrirPair* pair = set.findHrirPair(name);
            return rightOverLeft ? pair->right[2] / pair->left[2] : pair->left[2] / pair->right[2];
        };
        // The right ear is the far one for speakers on the left, and the left ear for those on the
        // right. The centre has no far ear and must stay exactly equal.
        EXPECT_NEAR(ratio("L", true), gain, 1e-6) << level;
        EXPECT_NEAR(ratio("Lss", true), gain, 1e-6) << level;
        EXPECT_NEAR(ratio("R", false), gain, 1e-6) << level;
        EXPECT_NEAR(ratio("Rtr", false), gain, 1e-6) << level;
        EXPECT_EQ(ratio("C", true), 1.0f) << level;
    }
}

// The applied mode can differ from the requested one: it falls back to 0 when there is no filter
// to apply.
struct ModeCase
{
    const char* what;
    int requestedMode;
    std::vector<float> equaliser;
    std::vector<std::string> names;
    double sampleRate;
    int appliedMode;
};

TEST(FinaliseHrtfSet, ReportsTheDiffuseFieldEqualisationActuallyApplied)
{
    const std::vector<float> someEq = {1.0f, 0.5f};
    // Mode 1 uses the equaliser passed in, so an empty one means nothing was applied. Mode 2
    // designs its own from the L and R responses and ignores the argument, so a set without L and
    // R reports 0 even when an equaliser is given. At 300 Hz the spectrum ends at 150 Hz, too low
    // for a design.
    const std::vector<ModeCase> cases = {
        {"none", 0, {}, {"L", "R"}, 48000.0, 0},
        {"whole set", 1, someEq, {"L", "R"}, 48000.0, 1},
        {"whole set, nothing designed", 1, {}, {"L", "R"}, 48000.0, 0},
        {"front pair", 2, {}, {"L", "R", "C"}, 48000.0, 2},
        {"front pair replaces the given one", 2, someEq, {"C", "Ls"}, 48000.0, 0},
        {"front pair at a rate too low to design", 2, {}, {"L", "R"}, 300.0, 0},
    };
    for (const auto& c : cases)
    {
        const HrtfLoadOptions options{c.requestedMode, 1, 0.0f};
        const auto result =
            finaliseHrtfSet(setNamed(c.names, c.sampleRate), impulsePairs(c.names.size(), 0, 64), c.equaliser, options);
        ASSERT_NE(result.set, nullptr) << c.what;
        EXPECT_EQ(result.set->diffuseFieldEqMode, c.appliedMode) << c.what;
        // The flag stands for whole-set equalisation only, so it stays false for the front pair.
        EXPECT_EQ(result.set->diffuseFieldEqualised, c.appliedMode == 1) << c.what;
    }
}

TEST(FinaliseHrtfSet, ConvolvesEveryResponseWithTheEqualiser)
{
    // The impulse turns the convolution into a scaled copy of the equaliser, starting at tap 4
    // after trimming. Ratios to that tap recover -0.5 and 0.25, and the next tap must be zero.
    const auto result = finaliseHrtfSet(setNamed({"L", "R"}), impulsePairs(2, 10, 20), {1.0f, -0.5f, 0.25f},
                                        HrtfLoadOptions{1, 1, 0.0f});
    ASSERT_NE(result.set, nullptr);
    const auto& left = result.set->hrirPairs[0].left;
    EXPECT_EQ(result.set->irLength, 16); // 20 + 3 - 1 taps, from 4 ahead of the onset at 10
    EXPECT_FLOAT_EQ(left[5] / left[4], -0.5f);
    EXPECT_FLOAT_EQ(left[6] / left[4], 0.25f);
    EXPECT_EQ(left[7], 0.0f);
}

TEST(HrtfSet, FindsThePairOfTheFirstSpeakerOfThatName)
{
    // With no speakers the lookup gives null rather than failing. Later checks show that the first
    // of two equal names wins and that case matters.
    HrtfSet set;
    EXPECT_EQ(set.findHrirPair("L"), nullptr);
    set.speakerNames = {"L", "R", "L"};
    set.hrirPairs = {HrirPair{{1.0f}, {}}, HrirPair{{2.0f}, {}}, HrirPair{{3.0f}, {}}};
    ASSERT_NE(set.findHrirPair("L"), nullptr);
    EXPECT_EQ(set.findHrirPair("L")->left[0], 1.0f);
    EXPECT_EQ(set.findHrirPair("R")->left[0], 2.0f);
    EXPECT_EQ(set.findHrirPair("C"), nullptr);
    EXPECT_EQ(set.findHrirPair("l"), nullptr);
}

struct DirectionCase
{
    Speaker speaker;
    // In degrees, positive towards the left.
    float azimuth;
    float elevation;
};

TEST(SpeakerDirection, GivesTheNominalDirectionByNameElseThatOfThePosition)
{
    // For positions, x points right, y ahead and z up. "Up" is at 45 degrees left and √2 from the
    // vertical axis, so a height of √2 gives 45 degrees of elevation. By position alone, the "L"
    // entry placed behind on the right would come out at -135 instead of 30.
    const std::vector<DirectionCase> cases = {
        {{"L"}, 30, 0},
        {{"R"}, -30, 0},
        {{"C"}, 0, 0},
        {{"Ls"}, 110, 0},
        {{"Rs"}, -110, 0},
        {{"Lss"}, 90, 0},
        {{"Rss"}, -90, 0},
        {{"Lrs"}, 135, 0},
        {{"Rrs"}, -135, 0},
        {{"Lw"}, 60, 0},
        {{"Rw"}, -60, 0},
        {{"Ltf"}, 45, 45},
        {{"Rtf"}, -45, 45},
        {{"Ltr"}, 135, 45},
        {{"Rtr"}, -135, 45},
        // The name wins over the position.
        {{"L", 1.0f, -1.0f, 0.0f}, 30, 0},
        {{"Side", 1.0f, 0.0f, 0.0f}, -90, 0},
        {{"Up", -1.0f, 1.0f, std::sqrt(2.0f)}, 45, 45},
        {{"LFE", 0.0f, 1.0f, -1.0f, true}, 0, -45},
    };
    for (const auto& c : cases)
    {
        const auto direction = speakerDirection(c.speaker);
        EXPECT_NEAR(direction.azimuth, c.azimuth, 1e-4) << c.speaker.name;
        EXPECT_NEAR(direction.elevation, c.elevation, 1e-4) << c.speaker.name;
    }
}
} // namespace
} // namespace quillon

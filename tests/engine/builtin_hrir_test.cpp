/*
 * Checks the head-related impulse responses compiled into the engine, first as raw tables and then
 * as the sets built from them. A requested rate selects the nearest table, its responses are
 * resampled if the rates differ, and each is finished to a short common length. The speakers of
 * the requested layout decide which pairs the set holds. The last test measures the finished pairs
 * acoustically, by the delay and energy between the two ears.
 */
#include "engine/builtin_hrir.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hrir_preparation.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
namespace
{
// The first value is the diffuse-field equalisation mode and the last the far-ear level in dB.
// `plainOptions` sets both to zero, so tests that compare responses with the stored data see
// neither adjustment.
const HrtfLoadOptions callerOptions{1, 1, -4.0f};
const HrtfLoadOptions plainOptions{0, 1, 0.0f};

SpeakerLayout layoutOf(std::vector<Speaker> speakers)
{
    return SpeakerLayout{"test", std::move(speakers)};
}

double energyOf(const std::vector<float>& response)
{
    double sum = 0.0;
    for (float sample : response)
        sum += double(sample) * sample;
    return sum;
}

/** Lag in samples by which `later` trails `earlier`, from the peak of their cross-correlation. */
int lagOf(const std::vector<float>& earlier, const std::vector<float>& later, int maximumLag)
{
    // The result is positive when `later` really comes later. Ties keep the lowest lag because the
    // comparison is strict, so silent or empty input gives -maximumLag, not 0.
    int bestLag = 0;
    double best = -std::numeric_limits<double>::infinity();
    for (int lag = -maximumLag; lag <= maximumLag; ++lag)
    {
        double sum = 0.0;
        for (int n = 0; n < static_cast<int>(earlier.size()); ++n)
            if (n + lag >= 0 && n + lag < static_cast<int>(later.size()))
                sum += double(earlier[n]) * later[n + lag];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

TEST(BuiltinHrirTables, HoldThe15SpeakersAtThreeRates)
{
    struct Expected
    {
        const char* name;
        float azimuth;
        float elevation;
    };
    // The order matters, since entry s of a table is compared with row s here. Azimuths run
    // anticlockwise from the front in 0 to 360 degrees: left is 30 and right is 330, not -30.
    const std::vector<Expected> speakers = {
        {"L", 30, 0},   {"R", 330, 0},   {"C", 0, 0},      {"Ls", 110, 0},   {"Rs", 250, 0},
        {"Lss", 90, 0}, {"Rss", 270, 0}, {"Lrs", 135, 0},  {"Rrs", 225, 0},  {"Lw", 60, 0},
        {"Rw", 300, 0}, {"Ltf", 45, 45}, {"Rtf", 315, 45}, {"Ltr", 135, 45}, {"Rtr", 225, 45},
    };
    const std::vector<std::pair<double, int>> rates = {{44100.0, 256}, {48000.0, 256}, {96000.0, 512}};
    const auto tables = builtinHrirTableList();
    ASSERT_EQ(builtinHrirTableCount, 3);
    // A fatal check, because the loop below indexes `tables` by the positions in `rates`.
    ASSERT_EQ(tables.size(), rates.size());
    for (size_t t = 0; t < rates.size(); ++t)
    {
        EXPECT_EQ(tables[t].sampleRate, rates[t].first);
        EXPECT_EQ(tables[t].taps, rates[t].second);
        for (size_t s = 0; s < speakers.size(); ++s)
        {
            const auto& entry = tables[t].entries[s];
            EXPECT_STREQ(entry.name, speakers[s].name);
            EXPECT_EQ(entry.azimuth, speakers[s].azimuth) << entry.name;
            EXPECT_EQ(entry.elevation, speakers[s].elevation) << entry.name;
            double energy = 0.0;
            for (int i = 0; i < tables[t].taps; ++i)
            {
                ASSERT_TRUE(std::isfinite(entry.left[i]) && std::isfinite(entry.right[i])) << entry.name;
                energy += double(entry.left[i]) * entry.left[i] + double(entry.right[i]) * entry.right[i];
            }
            // Energy is summed over both ears, so this catches an entry left silent; it does not
            // show that each ear has sound by itself.
            EXPECT_GT(energy, 0.1) << entry.name << " at " << tables[t].sampleRate;
        }
    }
}

TEST(BuiltinHrirTables, TheNearestTableIsChosenOnALogarithmicScale)
{
    // The switch-over lies at the geometric mean of two neighbouring rates: about 46009 Hz between
    // 44100 and 48000, and about 67882 Hz between 48000 and 96000. The 68000 Hz case tells the
    // scales apart, since a linear midpoint of 72000 Hz would still choose the 48000 Hz table.
    const std::vector<std::pair<double, double>> cases = {
        {8000.0, 44100.0},  {44100.0, 44100.0}, {44100.4, 44100.0}, {46000.0, 44100.0}, {46100.0, 48000.0},
        {48000.0, 48000.0}, {67000.0, 48000.0}, {68000.0, 96000.0}, {88200.0, 96000.0}, {384000.0, 96000.0},
    };
    for (const auto& [rate, stored] : cases)
        EXPECT_EQ(nearestBuiltinHrirTable(rate).sampleRate, stored) << rate;

    // At 88200 Hz the 512 taps of the 96000 Hz table become 471 before finishing (which keeps 256).
    const auto& table = nearestBuiltinHrirTable(88200.0);
    // 512 x 88200 / 96000 = 470.4, rounded up so that the tail is not cut.
    EXPECT_EQ(resampleHrir(table.entries[0].left, 512, 96000.0, 88200.0).size(), 471u);
    const auto set = loadBuiltinHrtfSet(88200.0, findSpeakerLayout("7.1.4"), plainOptions).set;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->irLength, 256);
}

TEST(LoadBuiltinHrtfSet, UsesTheStoredResponsesWithinHalfAHertzAndResamplesOtherwise)
{
    const auto layout = findSpeakerLayout("7.1.4");
    const auto stored = loadBuiltinHrtfSet(44100.0, layout, plainOptions).set;
    const auto nearby = loadBuiltinHrtfSet(44100.4, layout, plainOptions).set;
    const auto resampled = loadBuiltinHrtfSet(44100.6, layout, plainOptions).set;
    ASSERT_TRUE(stored && nearby && resampled);
    // The set reports the rate that was asked for, not the rate of the table its samples came
    // from.
    EXPECT_EQ(nearby->sampleRate, 44100.4);
    EXPECT_EQ(nearby->hrirPairs.front().left, stored->hrirPairs.front().left);
    EXPECT_EQ(nearby->hrirPairs.back().right, stored->hrirPairs.back().right);
    EXPECT_NE(resampled->hrirPairs.front().left, stored->hrirPairs.front().left);
}

TEST(LoadBuiltinHrtfSet, RefusesRatesOutside8000To384000Hz)
{
    const auto layout = findSpeakerLayout("7.1.4");
    // NaN fails every ordered comparison, so a range check that merely asks whether the rate is
    // too low or too high would let it through. The loop further down shows that both end values
    // are accepted.
    for (double rate : {7999.0, 384001.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()})
    {
        const auto result = loadBuiltinHrtfSet(rate, layout, callerOptions);
        EXPECT_EQ(result.set, nullptr) << rate;
        EXPECT_EQ(result.error, "unsupported sample rate") << rate;
    }
    for (double rate : {8000.0, 384000.0})
        EXPECT_NE(loadBuiltinHrtfSet(rate, layout, callerOptions).set, nullptr) << rate;
}

TEST(LoadBuiltinHrtfSet, GivesAPairToEveryNonLfeSpeakerTheTablesName)
{
    struct Case
    {
        const char* what;
        SpeakerLayout layout;
        std::vector<std::string> names; // empty: "no virtual speaker"
    };
    // Matching is by exact name, so a lower-case "l" finds nothing, and the LFE flag excludes a
    // speaker even when its name is in the tables. Pairs follow the order of the layout, not of
    // the tables: Rw comes before Ls in the case with unknown names.
    const std::vector<Case> cases = {
        {"7.1.4", findSpeakerLayout("7.1.4"), {"L", "R", "C", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}},
        {"9.1.4",
         findSpeakerLayout("9.1.4"),
         {"L", "R", "C", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr", "Lw", "Rw"}},
        {"5.1", findSpeakerLayout("5.1"), {"L", "R", "C", "Ls", "Rs"}},
        {"only an LFE", layoutOf({Speaker{"LFE", 0, 1, -1, true}}), {}},
        {"an LFE named like a table speaker", layoutOf({Speaker{"C", 0, 1, 0, true}}), {}},
        {"names not in the tables", layoutOf({Speaker{"Top"}, Speaker{"l"}}), {}},
        {"unknown names skipped", layoutOf({Speaker{"Top"}, Speaker{"Rw"}, Speaker{"Ls"}}), {"Rw", "Ls"}},
        {"empty layout", SpeakerLayout{}, {}},
    };
    for (const auto& c : cases)
    {
        const auto result = loadBuiltinHrtfSet(48000.0, c.layout, callerOptions);
        if (c.names.empty())
        {
            EXPECT_EQ(result.set, nullptr) << c.what;
            EXPECT_EQ(result.error, "no virtual speaker") << c.what;
            // There is no set to look at in these cases, and the fatal check below would end the
            // whole test.
            continue;
        }
        ASSERT_NE(result.set, nullptr) << c.what << ": " << result.error;
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.set->speakerNames, c.names) << c.what;
        EXPECT_EQ(result.set->hrirPairs.size(), c.names.size()) << c.what;
    }
}

TEST(LoadBuiltinHrtfSet, DescribesTheKemarDataAndItsFinishing)
{
    const auto result = loadBuiltinHrtfSet(48000.0, findSpeakerLayout("7.1.4"), callerOptions);
    ASSERT_NE(result.set, nullptr) << result.error;
    const HrtfSet& set = *result.set;
    EXPECT_EQ(set.title, "MIT KEMAR");
    EXPECT_EQ(set.description, "MIT KEMAR dummy head, normal pinna, MIT Media Lab");
    EXPECT_EQ(set.licence, "Free with no restrictions on use, provided the authors are cited - Copyright 1994, MIT "
                           "Media Laboratory (Bill Gardner, Keith Martin)");
    EXPECT_EQ(set.database, "MIT KEMAR");
    EXPECT_TRUE(set.builtIn);
    EXPECT_EQ(set.sampleRate, 48000.0);
    // Counts the directions in the table, not the pairs made for the layout: 7.1.4 yields 11 pairs
    // here.
    EXPECT_EQ(set.directionCount, 15);
    // Mode 1 needs a whole measured sphere: the built-in set is left unequalised.
    EXPECT_EQ(set.diffuseFieldEqMode, 0);
    EXPECT_FALSE(set.diffuseFieldEqualised);
    EXPECT_STREQ(builtinHrtfSetKey, "builtin:sadie-ii-ku100");

    // Mode 2 is kept in the set, unlike mode 1, which falls back to 0; even so the set is not
    // marked as equalised.
    const auto frontPair = loadBuiltinHrtfSet(48000.0, findSpeakerLayout("7.1.4"), HrtfLoadOptions{2, 1, -4.0f});
    ASSERT_NE(frontPair.set, nullptr);
    EXPECT_EQ(frontPair.set->diffuseFieldEqMode, 2);
    EXPECT_FALSE(frontPair.set->diffuseFieldEqualised);
}

TEST(LoadBuiltinHrtfSet, FinishesEveryResponseToAtMost256TapsAtEveryRate)
{
    // The extremes stress the length limits: at 384000 Hz the 512 taps of the 96000 Hz table would
    // resample to 2048 and must be shortened, while at 8000 Hz the 256 taps of the 44100 Hz table
    // shrink to about 47.
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0})
    {
        const auto set = loadBuiltinHrtfSet(rate, findSpeakerLayout("9.1.4"), callerOptions).set;
        ASSERT_NE(set, nullptr) << rate;
        EXPECT_GE(set->irLength, 4) << rate;
        EXPECT_LE(set->irLength, 256) << rate;
        for (const auto& pair : set->hrirPairs)
            for (const auto* response : {&pair.left, &pair.right})
            {
                ASSERT_EQ(response->size(), static_cast<size_t>(set->irLength)) << rate;
                // The last tap must be exactly zero, so a response does not end in a step.
                EXPECT_EQ(response->back(), 0.0f) << rate;
            }
    }
}

TEST(LoadBuiltinHrtfSet, TheNearEarLeadsAndIsLouderAt48kHz)
{
    for (const auto& options : {plainOptions, callerOptions})
    {
        const auto set = loadBuiltinHrtfSet(48000.0, findSpeakerLayout("7.1.4"), options).set;
        ASSERT_NE(set, nullptr);
        const HrirPair* left = set->findHrirPair("L");
        const HrirPair* right = set->findHrirPair("R");
        ASSERT_TRUE(left && right);
        // 0.2 to 0.4 ms at 48 kHz: 9.6 to 19.2 samples.
        const int leftLag = lagOf(left->left, left->right, 48);
        EXPECT_GE(leftLag, 10) << "far-ear level " << options.farEarLevelDb;
        EXPECT_LE(leftLag, 19) << "far-ear level " << options.farEarLevelDb;
        // Twice the energy is about 3 dB. It must hold with `plainOptions` too, where the far ear
        // is not turned down, so the difference has to come from the measured data.
        EXPECT_GT(energyOf(left->left), 2.0 * energyOf(left->right));
        // The arguments swap ears here, because the right ear is the near one for R.
        const int rightLag = lagOf(right->right, right->left, 48);
        EXPECT_GE(rightLag, 10);
        EXPECT_LE(rightLag, 19);
        EXPECT_GT(energyOf(right->right), 2.0 * energyOf(right->left));
    }
}
} // namespace
} // namespace quillon

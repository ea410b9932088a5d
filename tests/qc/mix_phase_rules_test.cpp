/*
 * Checks how measured channel pairs become the phase and mono entries of a mix report, from the
 * choice of entry down to the English and French wording. A test starts from the neutral summary
 * of pair(), changes the fields that matter and hands it to run(), which analyses it with default
 * thresholds. The report is then read either as a list of keys, to see what was raised and what
 * was not, or by looking up one entry for its texts. The last test skips the report and calls the
 * coverage functions directly.
 */
#include "qc/mix_phase_rules.h"

#include "qc/phase_opposition.h"
#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::metricWithKey;
using quillon::testing::observationWithKey;

/** A bed pair of 100 windows with nothing to report: a correlation of 0.5 and no mono loss. */
PairSummary pair(std::string left = "L", std::string right = "R", std::int32_t kind = 0)
{
    // Fields not set here keep the defaults of PairSummary, and the tests rely on those raising
    // nothing. The 100 windows also enter the coverage sums: at 0.4 s each they stand for 40 s of
    // programme.
    PairSummary p;
    p.leftName = std::move(left);
    p.rightName = std::move(right);
    p.kind = kind;
    p.windowCount = 100;
    p.medianCorrelation = 0.5f;
    return p;
}

// The default of 600 s keeps coverage out of the way: even with all 40 s of windows marked, the
// share is under 7%, far from the 30% limit. Thresholds are the defaults, so changing one of them
// can change both the keys and the numbers quoted in the expected texts.
MixAnalysisReport run(std::vector<PairSummary> pairs, double durationSeconds = 600.0)
{
    AudioAnalysis audio;
    audio.ok = true;
    audio.durationSeconds = durationSeconds;
    audio.pairs = std::move(pairs);
    MixAnalysisReport report;
    addPhaseAndMonoItems(report, audio, MixAnalysisThresholds{});
    return report;
}

/** The metric keys ("metric phase.bed"), then the observation keys. */
std::vector<std::string> keysOf(const MixAnalysisReport& report)
{
    // Metrics go first whatever order the rules ran in. Comparing the whole list also catches an
    // extra entry, which looking up a single key would miss.
    std::vector<std::string> keys;
    for (const auto& m : report.metrics)
        keys.push_back("metric " + m.key);
    for (auto& key : quillon::testing::observationKeys(report))
        keys.push_back(std::move(key));
    return keys;
}

TEST(PhaseRules, WhatEachPairRaises)
{
    struct Case
    {
        const char* name;
        PairSummary pair;
        double duration;
        std::vector<std::string> keys;
    };
    // Each case gets a fresh pair() to change, so no field set for one case leaks into the next.
    const auto with = [](auto change)
    {
        PairSummary p = pair();
        change(p);
        return p;
    };
    // Two routes lead to phase.polarity. Either the median is below -0.5 or enough windows are in
    // opposition, and then the mono loss must also pass -3 dB; or the coverage is above 30%, which
    // needs no mono loss. The cases near a limit change one value at a time, to show which
    // condition decides.
    const std::vector<Case> cases = {
        {"seven windows are too few", with([](PairSummary& p) { p.windowCount = 7; }), 600.0, {}},
        {"eight windows are judged",
         with([](PairSummary& p) { p.windowCount = 8; }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        {"a low median alone is no opposition",
         with(
             [](PairSummary& p)
             {
                 // -0.6 is below the median limit, but a loss of 2 dB does not reach 3 dB, so the
                 // pair stays clean. The next case differs only in the loss.
                 p.medianCorrelation = -0.6f;
                 p.monoLossDb = -2.0f;
             }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        {"a low median with a mono loss is",
         with(
             [](PairSummary& p)
             {
                 p.medianCorrelation = -0.6f;
                 p.monoLossDb = -3.5f;
             }),
         600.0,
         {"metric phase.bed", "phase.polarity"}},
        {"windows in opposition with a mono loss",
         with(
             [](PairSummary& p)
             {
                 // The median keeps its harmless 0.5, so the 45% of windows, above the 40%
                 // threshold, must carry the finding.
                 p.oppositionFraction = 0.45f;
                 p.monoLossDb = -4.0f;
             }),
         600.0,
         {"metric phase.bed", "phase.polarity"}},
        {"a median at the limit is not below it",
         with(
             [](PairSummary& p)
             {
                 // -0.5 has an exact float value, so this case tests the strict comparison and not
                 // rounding. The loss of 6 dB is ample, leaving the median as the only reason for
                 // the clean result.
                 p.medianCorrelation = -0.5f;
                 p.monoLossDb = -6.0f;
             }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        // Half of 100 windows of 0.4 s below -0.3 is 20 s: a third of a minute, whatever median and mono loss.
        {"coverage alone",
         with([](PairSummary& p) { p.markedNegativeFraction = 0.5f; }),
         60.0,
         {"metric phase.bed", "phase.polarity"}},
        {"the same windows over ten minutes",
         with([](PairSummary& p) { p.markedNegativeFraction = 0.5f; }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        {"no duration gives no coverage",
         with([](PairSummary& p) { p.markedNegativeFraction = 1.0f; }),
         0.0,
         {"metric phase.bed", "phase.ok"}},
        {"a delay of exactly 0.2 ms",
         with(
             [](PairSummary& p)
             {
                 // The delay limit is inclusive, unlike those for median and coverage: 0.2 is
                 // reported and 0.19 is not.
                 p.delayFound = true;
                 p.delayMs = 0.2f;
             }),
         600.0,
         {"metric phase.bed", "phase.delay"}},
        {"a delay just below",
         with(
             [](PairSummary& p)
             {
                 p.delayFound = true;
                 p.delayMs = 0.19f;
             }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        {"a delay that was not found",
         with([](PairSummary& p) { p.delayMs = 3.0f; }),
         600.0,
         {"metric phase.bed", "phase.ok"}},
        {"opposition hides the delay",
         with(
             [](PairSummary& p)
             {
                 // Both findings would apply to this pair, but only the opposition is reported.
                 p.medianCorrelation = -0.9f;
                 p.monoLossDb = -10.0f;
                 p.delayFound = true;
                 p.delayMs = 1.0f;
             }),
         600.0,
         {"metric phase.bed", "phase.polarity"}},
        {"a stereo object is judged but not listed", with([](PairSummary& p) { p.kind = 1; }), 600.0, {"phase.ok"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(run({c.pair}, c.duration)), c.keys) << c.name;
    // phase.ok needs at least one judged pair: with no pairs, as with a single pair of seven
    // windows, nothing is said rather than something reassuring.
    EXPECT_TRUE(run({}).observations.empty());
}

TEST(PhaseRules, PolarityTexts)
{
    // All three signs of opposition are present at once, so every figure in the detail text has a
    // distinct value to trace. Rounding is covered too: 0.455 becomes 46%, -7.26 becomes -7.3 and
    // -12.04 becomes -12.0.
    PairSummary p = pair("Ls", "Rs");
    p.medianCorrelation = -0.62f;
    p.oppositionFraction = 0.455f;
    p.markedNegativeFraction = 0.5f;
    p.monoLossDb = -7.26f;
    p.lowMonoLossDb = -12.04f;
    p.oppositionTimes = {3.2, 14.0, 40.4};
    // 60 s instead of the default brings the coverage over its limit: 0.5 x 40 s is 20 s, a third
    // of the programme. Over 600 s it would be about 3%.
    const auto report = run({p}, 60.0);
    const auto* o = observationWithKey(report, "phase.polarity");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->section, MixSection::PhaseAndMonoCompatibility);
    EXPECT_EQ(o->severity, ObservationSeverity::Check);
    EXPECT_EQ(o->kind, MeasurementKind::Measured);
    EXPECT_EQ(o->title.en, "Phase opposition measured between Ls and Rs.");
    EXPECT_EQ(o->title.fr, "Opposition de phase mesurée entre Ls et Rs.");
    EXPECT_EQ(o->detail.en,
              "Median correlation -0.62 (threshold -0.50); in opposition (r < -0.5) 46% of the time (threshold 40%); "
              "mono sum -7.3 dB, below 250 Hz -12.0 dB (threshold -3 dB; identical signals: 0 dB, independent: -3 dB); "
              "correlation below -0.3 on 33% of the programme (threshold 30%). Signal analysed: bed tracks Ls / Rs of "
              "the file, as recorded (no render).");
    EXPECT_EQ(o->detail.fr,
              "Corrélation médiane -0,62 (seuil -0,50) ; en opposition (r < -0,5) 46 % du temps (seuil 40 %) ; "
              "sommation mono -7,3 dB, sous 250 Hz -12,0 dB (seuil -3 dB ; signaux identiques : 0 dB, "
              "indépendants : -3 dB) ; corrélation sous -0,3 sur 33,3 % du programme (seuil 30 %). Signal analysé : "
              "pistes Ls / Rs du bed, telles qu'enregistrées (sans rendu).");
    // The explanation and the listening advice are compared with their source functions, so their
    // wording can be edited there without touching this test.
    EXPECT_EQ(o->why.en, channelSumCancellationNote().en);
    EXPECT_EQ(o->why.fr, channelSumCancellationNote().fr);
    EXPECT_EQ(o->listen.fr, widthPolarityAdvice().fr);
    EXPECT_EQ(o->times, p.oppositionTimes);

    // Same measurements, only the kind and names differ. The figures are already checked above, so
    // just the closing sentence on the analysed signal is compared, which must speak of an object
    // and not of bed tracks.
    PairSummary object = p;
    object.kind = 1;
    object.leftName = "Synth L";
    object.rightName = "Synth R";
    const auto objectReport = run({object}, 60.0);
    const auto* objectPolarity = observationWithKey(objectReport, "phase.polarity");
    ASSERT_NE(objectPolarity, nullptr);
    EXPECT_TRUE(objectPolarity->detail.en.ends_with(
        "Signal analysed: the two tracks of the stereo object Synth L / Synth R in the file, without render."));
    EXPECT_TRUE(objectPolarity->detail.fr.ends_with(
        "Signal analysé : les deux pistes de l'objet stéréo Synth L / Synth R du fichier, sans rendu."));
}

TEST(PhaseRules, DelayNamesTheLateChannel)
{
    struct Case
    {
        float delayMs;
        const char* titleEn;
        const char* titleFr;
    };
    // The sign of the delay picks the late channel: positive means the right one, negative the
    // left. The text shows the magnitude, so -1.5 reads 1.50 ms. That case also shows that the 0.2
    // ms limit applies to the absolute value; a signed comparison would drop it.
    const Case cases[] = {
        {0.42f, "Constant delay measured: R 0.42 ms behind L (may be intended).",
         "Décalage constant mesuré : R en retard de 0,42 ms sur L (peut être voulu)."},
        {-1.5f, "Constant delay measured: L 1.50 ms behind R (may be intended).",
         "Décalage constant mesuré : L en retard de 1,50 ms sur R (peut être voulu)."},
    };
    for (const Case& c : cases)
    {
        PairSummary p = pair();
        p.delayFound = true;
        p.delayMs = c.delayMs;
        // This count reappears in the detail as the number of passages.
        p.delayAgreeing = 12;
        // Set only to prove that opposition times do not end up in a delay entry, whose times must
        // be empty below.
        p.oppositionTimes = {1.0};
        const auto report = run({p});
        const auto* o = observationWithKey(report, "phase.delay");
        ASSERT_NE(o, nullptr) << c.delayMs;
        EXPECT_EQ(o->severity, ObservationSeverity::Note);
        EXPECT_EQ(o->title.en, c.titleEn);
        EXPECT_EQ(o->title.fr, c.titleFr);
        EXPECT_EQ(o->detail.en, "Measured on 12 passages where both channels are clearly similar (threshold 0.2 ms). "
                                "Signal analysed: bed tracks L / R of the file, as recorded (no render).");
        EXPECT_EQ(o->detail.fr, "Mesuré sur 12 passages où les deux canaux se ressemblent nettement (seuil 0,2 ms). "
                                "Signal analysé : pistes L / R du bed, telles qu'enregistrées (sans rendu).");
        EXPECT_TRUE(o->times.empty());
    }
}

TEST(PhaseRules, BedListAndCleanBill)
{
    // The four pairs separate being listed from being counted. The list takes only judged bed
    // pairs, so the three-window pair and the object are left out. The count in phase.ok covers
    // every judged pair, object included, hence 3.
    PairSummary front = pair("L", "R");
    front.medianCorrelation = 0.81f;
    PairSummary sides = pair("Lss", "Rss");
    // -0.125 is exact in binary and lies halfway between two printed values; it is expected to
    // round to the even digit, -0.12. It is also well above -0.5, so the pair stays clean.
    sides.medianCorrelation = -0.125f;
    PairSummary shortPair = pair("Ltf", "Rtf");
    shortPair.windowCount = 3;
    const auto report = run({front, sides, shortPair, pair("Obj L", "Obj R", 1)});
    const auto* m = metricWithKey(report, "phase.bed");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->label.en, "Median correlation of bed pairs (bed tracks as recorded)");
    EXPECT_EQ(m->value.en, "L / R 0.81 · Lss / Rss -0.12");
    EXPECT_EQ(m->value.fr, "L / R 0,81 · Lss / Rss -0,12");
    const auto* ok = observationWithKey(report, "phase.ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->severity, ObservationSeverity::Info);
    EXPECT_EQ(ok->title.en, "No marked phase opposition or constant delay on 3 channel pair(s) of the file.");
    EXPECT_EQ(ok->title.fr, "Aucune opposition de phase marquée ni décalage constant sur 3 paire(s) de canaux du "
                            "fichier.");
}

TEST(PhaseRules, TheBedListStopsAtThreeHundredBytesButEveryPairIsJudged)
{
    // Each entry "Bed NN / Bed NN 0.50" is 20 bytes and the separator " · " 4 (the dot is two bytes): the list
    // passes 300 bytes with its thirteenth entry, 308 bytes long, and takes no more.
    std::vector<PairSummary> pairs;
    // Starting at 10 keeps every number at two digits and so every entry at 20 bytes. Twelve
    // entries with eleven separators make 284 bytes, still under 300, so the thirteenth, Bed 22,
    // is added.
    for (int i = 10; i < 30; ++i)
        pairs.push_back(pair("Bed " + std::to_string(i), "Bed " + std::to_string(i)));
    // The last pair, Bed 29, lies well past the cut in the list. Making it the only faulty one
    // shows that the length limit shortens the text and does not end the judging.
    pairs.back().medianCorrelation = -0.9f;
    pairs.back().monoLossDb = -9.0f;
    const auto report = run(pairs);
    const auto* m = metricWithKey(report, "phase.bed");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value.en.size(), 308u);
    EXPECT_TRUE(m->value.en.ends_with("Bed 22 / Bed 22 0.50")) << m->value.en;
    EXPECT_TRUE(m->value.fr.ends_with("Bed 22 / Bed 22 0,50")) << m->value.fr;
    const auto* o = observationWithKey(report, "phase.polarity");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.en, "Phase opposition measured between Bed 29 and Bed 29.");
    // A single finding suppresses phase.ok, even though the other nineteen pairs are clean.
    EXPECT_EQ(observationWithKey(report, "phase.ok"), nullptr);
}

TEST(PairCoverage, TheShareOfTheProgrammeBelowMinusPointThree)
{
    PairSummary p = pair();
    p.markedNegativeFraction = 0.5f;
    EXPECT_FLOAT_EQ(coverageRatio(p, 60.0), 1.0f / 3.0f);
    EXPECT_TRUE(hasCoverage(p, 60.0));
    // Without a duration the ratio is 0 and not a division by zero, so unknown length cannot raise
    // an opposition.
    EXPECT_EQ(coverageRatio(p, 0.0), 0.0f);
    EXPECT_FALSE(hasCoverage(p, 0.0));
    // 20 s of marked windows over 10 s would be 2; the ratio is capped at 1 so that no text can
    // claim more than 100%.
    EXPECT_EQ(coverageRatio(p, 10.0), 1.0f);
    // 100 windows x 0.3 x 0.4 s over 40 s is exactly 0.3 in single precision: not above the limit.
    p.markedNegativeFraction = 0.3f;
    // The limit must be compared as a float: 0.3f widened to double is about 0.300000012, which
    // would count as above a double 0.3.
    EXPECT_FALSE(hasCoverage(p, 40.0));
}
} // namespace

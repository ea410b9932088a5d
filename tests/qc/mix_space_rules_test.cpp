/*
 * Feeds hand-made measurements to the use-of-space rules and checks the metrics and observations
 * they write, down to the English and French wording. zones and banded build the input, run
 * applies the rules with default thresholds to a fresh report, and the lookup helpers pick items
 * out by key. Many cases sit right at a limit, where the comparison of a double share with a float
 * threshold decides the result. The perceptual figures are the ones judged and the raw ones are
 * shown beside them; the raw ones take over when there is no perceptual series.
 */
#include "qc/mix_space_rules.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::metricWithKey;
using quillon::testing::observationKeys;
using quillon::testing::observationWithKey;

constexpr std::size_t kFront = enumIndex(SpeakerZone::Front);
constexpr std::size_t kSurround = enumIndex(SpeakerZone::Surround);
constexpr std::size_t kHeight = enumIndex(SpeakerZone::Height);
constexpr std::size_t kLfe = enumIndex(SpeakerZone::Lfe);

/** Measurements with these zone energies (raw and perceptual alike), one object track, the perceptual series
    present and no bands. */
MixMeasurements zones(double front, double surround, double height, double lfe = 0.0)
{
    MixMeasurements m;
    // The arguments are energies, not shares: the rules divide by the total, and the LFE counts in
    // that total. With 0.5, 0.25, 0.125 and 0.125 the front reads 50.0 %; without the LFE it would
    // be 57.1 %.
    m.zoneEnergy = {front, surround, height, lfe};
    m.zonePerceptual = m.zoneEnergy;
    m.perceptualAvailable = true;
    m.objectTrackCount = 1;
    // A centre below 1 % of the front would add space.centre.empty to reports whose whole
    // observation list is compared.
    m.centreEnergy = front; // a full centre unless a case says otherwise
    return m;
}

// Starts from an empty report, so everything found in the result was written by this one rule set.
// The duration matters to the test of the duration metric, which passes its own.
MixAnalysisReport run(const MixMeasurements& m, double durationSeconds = 10.0)
{
    AudioAnalysis audio;
    audio.durationSeconds = durationSeconds;
    MixAnalysisReport report;
    addUseOfSpaceItems(report, m, audio, MixAnalysisThresholds{});
    return report;
}

TEST(UseOfSpaceRules, HeightShareAgainstTheSinglePrecisionLimits)
{
    struct Case
    {
        const char* name;
        double share;
        const char* key; // nullptr: no height observation
        const char* title;
    };
    const Case cases[] = {
        {"the float nearest 0.02 is not below it", static_cast<double>(0.02f), nullptr, ""},
        {"0.02 lies above that float", 0.02, nullptr, ""},
        {"just below", 0.0199, "space.height.low", "Heights are barely used (2.0 % of the energy)."},
        {"none at all", 0.0, "space.height.low", "Heights are not used."},
        {"0.34", 0.34, nullptr, ""},
        {"the float nearest 0.35 is not above it", static_cast<double>(0.35f), nullptr, ""},
        {"0.35 lies above that float", 0.35, "space.height.high",
         "Heights carry a large share of the energy (35.0 %)."},
        {"0.36", 0.36, "space.height.high", "Heights carry a large share of the energy (36.0 %)."},
    };
    for (const Case& c : cases)
    {
        const auto m = zones(1.0 - c.share, 0.0, c.share);
        // The edge rows need the exact double. If adding up the zones and dividing by the total
        // shifted the share by one rounding step, a row could land on the other side of its limit,
        // so the test stops here in that case.
        ASSERT_EQ(m.zoneShare(SpeakerZone::Height), c.share) << c.name;
        const auto report = run(m);
        const auto* low = observationWithKey(report, "space.height.low");
        const auto* high = observationWithKey(report, "space.height.high");
        // Low and high exclude each other, which lets the lines below treat whichever was found as
        // the single height observation.
        EXPECT_FALSE(low && high) << c.name;
        const auto* found = low ? low : high;
        if (!c.key)
        {
            EXPECT_EQ(found, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->key, c.key) << c.name;
        EXPECT_EQ(found->title.en, c.title) << c.name;
        EXPECT_EQ(found->severity, ObservationSeverity::Note) << c.name;
        EXPECT_EQ(found->kind, MeasurementKind::Interpretation) << c.name;
        EXPECT_EQ(found->section, MixSection::UseOfSpace) << c.name;
        EXPECT_TRUE(found->times.empty()) << c.name;
    }

    // A programme without any energy says nothing about its heights.
    EXPECT_EQ(observationWithKey(run(zones(0.0, 0.0, 0.0)), "space.height.low"), nullptr);
}

TEST(UseOfSpaceRules, HeightTextsGiveBothSharesAndTheActiveTime)
{
    auto m = zones(0.9, 0.0, 0.1);
    // The raw share of 10 % lies between the limits and would raise nothing; the perceptual 1 % is
    // what triggers the observation.
    m.zonePerceptual = {0.99, 0.0, 0.01, 0.0}; // judged on the perceptual share
    // Four active blocks, one of them with sounding heights, give the 25.0 % in the detail text.
    // The three series have one entry per block and must keep the same length.
    m.blockActive = {true, true, true, true};
    m.heightActive = {true, false, false, false};
    m.objectsSounding = {0, 0, 0, 0};
    const auto report = run(m);
    const auto* o = observationWithKey(report, "space.height.low");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.fr, "Les hauteurs sont très peu utilisées (1,0 % de l'énergie).");
    EXPECT_EQ(o->detail.en, "Height share 1.0 % perceptual (10.0 % raw RMS), heights active 25.0 % of the time "
                            "(track energies with Quillon's 7.1.4 panning).");
    // The shares take a decimal comma in French but "7.1.4" keeps its points, so the number
    // conversion cannot simply be run over the whole sentence.
    EXPECT_EQ(o->detail.fr, "Part des hauteurs 1,0 % pondérée perception (10,0 % en RMS brut), hauteurs actives "
                            "25,0 % du temps (énergies des pistes, panoramique 7.1.4 de Quillon).");
    EXPECT_FALSE(o->why.en.empty());
    EXPECT_FALSE(o->listen.fr.empty());
}

// The balance is 10 log10(left / right), positive towards the left, and the title gives its size
// without the sign. 1.9952623149688795 is 10 to the power 0.3, exactly at the 3 dB limit, which
// does not fire; a ratio of 2 is 3.0103 dB and does, though both print as 3.0. With nothing on the
// right the ratio has no finite value, and 60 dB is reported.
TEST(UseOfSpaceRules, LeftRightBalance)
{
    struct Case
    {
        const char* name;
        double left, right;
        const char* value;
        const char* title; // nullptr: no observation
        const char* titleFr;
    };
    const Case cases[] = {
        {"balanced", 1.0, 1.0, "0.0 / 0.0 dB", nullptr, nullptr},
        {"3.0 dB is not beyond the limit", 1.9952623149688795, 1.0, "3.0 / 3.0 dB", nullptr, nullptr},
        {"3.01 dB", 2.0, 1.0, "3.0 / 3.0 dB", "Left / right imbalance of 3.0 dB towards the left.",
         "Déséquilibre gauche / droite de 3,0 dB vers la gauche."},
        {"towards the right", 1.0, 4.0, "-6.0 / -6.0 dB", "Left / right imbalance of 6.0 dB towards the right.",
         "Déséquilibre gauche / droite de 6,0 dB vers la droite."},
        {"everything on the left is capped", 1.0, 0.0, "60.0 / 60.0 dB",
         "Left / right imbalance of 60.0 dB towards the left.",
         "Déséquilibre gauche / droite de 60,0 dB vers la gauche."},
    };
    for (const Case& c : cases)
    {
        auto m = zones(c.left + c.right, 0.0, 0.0);
        // Raw and perceptual sides are set alike here, so both halves of the value agree; the case
        // after the loop sets them apart.
        m.leftEnergy = m.leftPerceptual = c.left;
        m.rightEnergy = m.rightPerceptual = c.right;
        m.estimatedEnergy = 1.0;
        const auto report = run(m);
        ASSERT_NE(metricWithKey(report, "balance.lr"), nullptr);
        EXPECT_EQ(metricWithKey(report, "balance.lr")->value.en, c.value) << c.name;
        const auto* o = observationWithKey(report, "space.balance.lr");
        if (!c.title)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->title.en, c.title) << c.name;
        EXPECT_EQ(o->title.fr, c.titleFr) << c.name;
        EXPECT_EQ(o->severity, ObservationSeverity::Check) << c.name;
        EXPECT_EQ(o->kind, MeasurementKind::Estimated) << c.name;
    }

    // The perceptual balance is the one judged; the raw one is only shown.
    auto m = zones(2.0, 0.0, 0.0);
    // Raw energies of 4 to 1 are 6.0 dB, well past the limit, yet equal perceptual sides keep the
    // observation away.
    m.leftEnergy = 4.0;
    m.rightEnergy = 1.0;
    m.leftPerceptual = m.rightPerceptual = 1.0;
    const auto report = run(m);
    EXPECT_EQ(metricWithKey(report, "balance.lr")->value.en, "0.0 / 6.0 dB");
    EXPECT_EQ(metricWithKey(report, "balance.lr")->value.fr, "0,0 / 6,0 dB");
    EXPECT_EQ(observationWithKey(report, "space.balance.lr"), nullptr);
}

// The text shows "-" for the missing perceptual share, but the numeric values carry the raw share
// in both places, so a reader of the numbers still gets two entries. 0.125 is exact in both float
// and double, which allows the direct comparison.
TEST(UseOfSpaceRules, WithoutPerceptualSeriesTheRawSharesAreJudged)
{
    auto m = zones(0.875, 0.0, 0.125);
    m.zonePerceptual = {0.0, 0.0, 0.0, 0.0};
    m.perceptualAvailable = false;
    const auto report = run(m);
    const auto* height = metricWithKey(report, "zone.height");
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->value.en, "- / 12.5 %");
    EXPECT_EQ(height->value.fr, "- / 12,5 %");
    EXPECT_EQ(height->values, (std::vector<float>{0.125f, 0.125f}));
    // The raw height share drops to 1 % while the perceptual zones stay at zero. The low-height
    // rule still fires on the raw share, and the detail prints that share in both positions.
    m.zoneEnergy = {0.99, 0.0, 0.01, 0.0};
    const auto judged = run(m);
    const auto* low = observationWithKey(judged, "space.height.low");
    ASSERT_NE(low, nullptr);
    // rfind with position 0 matches only at the start of the text, so this is a prefix check.
    EXPECT_EQ(low->detail.en.rfind("Height share 1.0 % perceptual (1.0 % raw RMS)", 0), 0u) << low->detail.en;
}

TEST(UseOfSpaceRules, MetricsInOrderWithTheirKinds)
{
    auto m = zones(0.5, 0.25, 0.125, 0.125);
    // Differs from the raw energies in each zone, so a swapped perceptual / raw pair would show up
    // in the values below.
    m.zonePerceptual = {0.4, 0.3, 0.2, 0.1};
    m.estimatedEnergy = 0.25;
    m.measuredEnergy = 0.75;
    m.bedTrackCount = 11;
    m.lfeTrackCount = 1;
    m.objectTrackCount = 3;
    m.otherTrackCount = 2;
    const auto report = run(m, 75.3);

    std::vector<std::string> keys;
    for (const auto& metricItem : report.metrics)
        keys.push_back(metricItem.key);
    // The order is part of what is tested. No bands.* entries appear because zones leaves the
    // bands unavailable; banded input adds them.
    EXPECT_EQ(keys, (std::vector<std::string>{"duration", "tracks", "zone.front", "zone.surround", "zone.height",
                                              "zone.lfe", "measuredShare", "height.time", "balance.lr", "balance.fb",
                                              "objects.simultaneous"}));
    // Minutes and seconds keep their point in French.
    EXPECT_EQ(metricWithKey(report, "duration")->value.en, "1:15.3");
    EXPECT_EQ(metricWithKey(report, "duration")->value.fr, "1:15.3");
    // Bed, LFE, object and other tracks, in that order; the four counts differ so that a mix-up is
    // visible.
    EXPECT_EQ(metricWithKey(report, "tracks")->value.en, "11 / 1 / 3 / 2");
    EXPECT_EQ(metricWithKey(report, "zone.front")->value.en, "40.0 % / 50.0 %");
    EXPECT_EQ(metricWithKey(report, "zone.front")->value.fr, "40,0 % / 50,0 %");
    EXPECT_EQ(metricWithKey(report, "zone.front")->values, (std::vector<float>{0.4f, 0.5f}));
    EXPECT_EQ(metricWithKey(report, "zone.lfe")->label.en, "Energy share, perceptual / raw RMS: LFE");
    EXPECT_EQ(metricWithKey(report, "zone.height")->label.fr,
              "Part d'énergie, pondérée perception / RMS brut : hauteurs");
    EXPECT_EQ(metricWithKey(report, "measuredShare")->value.en, "75.0 % / 25.0 %");
    // Front over surround: 10 log10(0.4 / 0.3) perceptual, 10 log10(2) raw.
    EXPECT_EQ(metricWithKey(report, "balance.fb")->value.en, "1.2 / 3.0 dB");
    EXPECT_EQ(metricWithKey(report, "objects.simultaneous")->value.en, "0.0 / 0");
    for (const auto& item : report.metrics)
    {
        // Zone shares, height time and balances depend on how tracks are panned and count as
        // estimated. The LFE share is the exception: its key starts with "zone." but it is marked
        // measured, which the next line puts right.
        const bool estimated =
            item.key.rfind("zone.", 0) == 0 || item.key == "height.time" || item.key.rfind("balance.", 0) == 0;
        const bool measured = item.key == "zone.lfe" || !estimated;
        EXPECT_EQ(item.kind, measured ? MeasurementKind::Measured : MeasurementKind::Estimated) << item.key;
        EXPECT_EQ(item.section, MixSection::UseOfSpace) << item.key;
    }
}

TEST(UseOfSpaceRules, ReadingsWithoutEnergyToStandOnHaveNoValue)
{
    // A silent master, or a side that carries nothing, gives no share, balance or ratio: "-", never a 0.0 that
    // reads as measured.
    MixMeasurements frontOnly = zones(1.0, 0.0, 0.0);
    frontOnly.leftEnergy = frontOnly.leftPerceptual = 0.5;
    frontOnly.rightEnergy = frontOnly.rightPerceptual = 0.5;
    frontOnly.measuredEnergy = 1.0;
    // Copied once frontOnly is complete, then stripped of its perceptual energies.
    // perceptualAvailable stays true, so the "-" in these rows comes from the missing energy and
    // not from the flag.
    MixMeasurements rawOnly = frontOnly;
    rawOnly.zonePerceptual = {0.0, 0.0, 0.0, 0.0};
    rawOnly.leftPerceptual = rawOnly.rightPerceptual = 0.0;
    struct Case
    {
        const char* name;
        MixMeasurements measurements;
        const char* key;
        const char* value;
    };
    // What counts is whether the divisor has energy. An empty surround in a sounding mix has a
    // true share of 0.0 %, whereas in a silent mix there is no total to divide by. Front over an
    // empty surround also gives "-", unlike left / right, where one silent side gives the capped
    // 60 dB.
    const Case cases[] = {
        {"silent: zone share", zones(0.0, 0.0, 0.0), "zone.front", "-"},
        {"silent: LFE share", zones(0.0, 0.0, 0.0), "zone.lfe", "-"},
        {"silent: routed energy", zones(0.0, 0.0, 0.0), "measuredShare", "-"},
        {"silent: left / right", zones(0.0, 0.0, 0.0), "balance.lr", "-"},
        {"silent: front / surround", zones(0.0, 0.0, 0.0), "balance.fb", "-"},
        {"no measurements at all", MixMeasurements{}, "zone.front", "-"},
        {"front only: its share", frontOnly, "zone.front", "100.0 % / 100.0 %"},
        {"front only: an empty zone's share is measured", frontOnly, "zone.surround", "0.0 % / 0.0 %"},
        {"front only: no ratio to an empty surround", frontOnly, "balance.fb", "-"},
        {"front only: balanced sides", frontOnly, "balance.lr", "0.0 / 0.0 dB"},
        {"front only: all routed directly", frontOnly, "measuredShare", "100.0 % / 0.0 %"},
        {"perceptual series silent: raw shares only", rawOnly, "zone.front", "- / 100.0 %"},
        {"perceptual series silent: raw balance only", rawOnly, "balance.lr", "- / 0.0 dB"},
    };
    for (const Case& c : cases)
    {
        const auto report = run(c.measurements);
        const auto* metric = metricWithKey(report, c.key);
        // The metric must exist even when it has no value; a missing reading is shown as "-"
        // rather than left out.
        ASSERT_NE(metric, nullptr) << c.name;
        EXPECT_EQ(metric->value.en, c.value) << c.name;
    }
    EXPECT_EQ(observationWithKey(run(zones(0.0, 0.0, 0.0)), "space.balance.lr"), nullptr);
}

/** Measurements whose zones carry these band shares (low, mid, high) with the given zone energies. */
MixMeasurements banded(const std::array<std::array<double, 3>, 3>& shares, const std::array<double, 3>& energy)
{
    auto m = zones(energy[0], energy[1], energy[2]);
    m.bandsAvailable = true;
    // Turns shares into energies: a low share of 0.2 in a zone of 0.25 becomes 0.05. Each triple
    // should add up to 1, so that the bands sum to the energy of their zone. The LFE gets no
    // bands.
    for (std::size_t z = 0; z < 3; ++z)
        for (std::size_t k = 0; k < 3; ++k)
            m.zoneBands[z][k] = shares[z][k] * energy[z];
    return m;
}

// Tone compares tilts, 10 log10(high / mid), with the front at -2.2 dB. Dull heights, 0.1 over
// 0.7, are at -8.5 dB, 6.2 dB away and past the 6 dB limit. Heights of 0.3 and 0.09 differ by just
// 3.0 dB, so they raise the bass observation alone, for a low share of 0.61.
TEST(UseOfSpaceRules, ToneAndLowEndOfTheSurroundsAndHeights)
{
    const std::array<double, 3> front = {0.2, 0.5, 0.3};
    struct Case
    {
        const char* name;
        std::array<double, 3> surround;
        std::array<double, 3> height;
        std::array<double, 3> energy;
        std::vector<std::string> keys;
    };
    // Float rounding works in opposite directions here: 0.6f lies above 0.6, so that low share
    // does not pass its limit, while 0.02f lies below 0.02, so a zone with exactly 2 % is judged.
    // At 1.9 % the same bands raise nothing, although tone and bass would both be past their
    // limits.
    const Case cases[] = {
        {"like the front", front, front, {0.5, 0.25, 0.25}, {}},
        {"dull heights", front, {0.2, 0.7, 0.1}, {0.5, 0.25, 0.25}, {"space.bands.height"}},
        {"bright surrounds, bass-heavy heights",
         {0.1, 0.1, 0.8},
         {0.61, 0.3, 0.09},
         {0.5, 0.25, 0.25},
         {"space.bands.surround", "space.bass.height"}},
        {"a low share of exactly 0.6 lies below the float limit", {0.6, 0.25, 0.15}, front, {0.5, 0.25, 0.25}, {}},
        {"a zone with 1.9 % of the energy is never judged", {0.9, 0.09, 0.01}, front, {0.731, 0.019, 0.25}, {}},
        {"2.0 % of the energy is enough",
         {0.9, 0.09, 0.01},
         front,
         {0.73, 0.02, 0.25},
         {"space.bands.surround", "space.bass.surround"}},
    };
    for (const Case& c : cases)
    {
        const auto m = banded({front, c.surround, c.height}, c.energy);
        const auto report = run(m);
        std::vector<std::string> keys;
        // Keeps the tone and bass keys, so observations from other rules cannot disturb the
        // comparison.
        for (const auto& o : report.observations)
            if (o.key.rfind("space.bands.", 0) == 0 || o.key.rfind("space.bass.", 0) == 0)
                keys.push_back(o.key);
        EXPECT_EQ(keys, c.keys) << c.name;
        // The band metrics are written for all three zones, including one too small to be judged.
        for (const auto zone : {"front", "surround", "height"})
            EXPECT_NE(metricWithKey(report, std::string("bands.") + zone), nullptr) << c.name << " " << zone;
    }

    // Without mids or highs at the front nothing is compared.
    const auto flat =
        run(banded({std::array<double, 3>{1.0, 0.0, 0.0}, {0.1, 0.1, 0.8}, {0.9, 0.05, 0.05}}, {0.5, 0.25, 0.25}));
    // The bass rule is silenced too: the heights have a low share of 0.9 and 25 % of the energy,
    // yet nothing is reported. The full list is compared, so the energies also have to keep clear
    // of the height limits.
    EXPECT_EQ(observationKeys(flat), (std::vector<std::string>{}));
}

TEST(UseOfSpaceRules, ToneTextsNameTheZoneInBothLanguages)
{
    const std::array<double, 3> front = {0.2, 0.5, 0.3};
    const auto brighter = run(banded({front, {0.1, 0.1, 0.8}, {0.1, 0.1, 0.8}}, {0.5, 0.25, 0.25}));
    const auto* surround = observationWithKey(brighter, "space.bands.surround");
    const auto* height = observationWithKey(brighter, "space.bands.height");
    ASSERT_NE(surround, nullptr);
    ASSERT_NE(height, nullptr);
    // Tilts: front 10 log10(0.3 / 0.5) = -2.2 dB, the zones 10 log10(8) = 9.0 dB: 11.25 dB apart.
    EXPECT_EQ(surround->title.en, "The surrounds are much brighter than the front (highs 11.2 dB higher relative to "
                                  "the mids).");
    EXPECT_EQ(surround->title.fr, "Les surrounds sont nettement plus brillants que l'avant (aigu 11,2 dB plus haut, "
                                  "rapporté au médium).");
    // The French adjective agrees with the zone, "brillants" for the surrounds and "brillantes"
    // for the heights, so exchanging the zone name alone would not give a correct sentence.
    EXPECT_EQ(height->title.fr, "Les hauteurs sont nettement plus brillantes que l'avant (aigu 11,2 dB plus haut, "
                                "rapporté au médium).");
    EXPECT_EQ(height->detail.en, "Low / mid / high: front 20.0 % / 50.0 % / 30.0 %, height 10.0 % / 10.0 % / 80.0 % "
                                 "(raw RMS, track energies with Quillon's 7.1.4 panning).");
    EXPECT_EQ(height->detail.fr, "Grave / médium / aigu : avant 20,0 % / 50,0 % / 30,0 %, hauteurs 10,0 % / 10,0 % / "
                                 "80,0 % (RMS brut, énergies des pistes, panoramique 7.1.4 de Quillon).");
    EXPECT_EQ(height->severity, ObservationSeverity::Note);
    EXPECT_EQ(height->kind, MeasurementKind::Interpretation);
    EXPECT_EQ(metricWithKey(brighter, "bands.height")->values, (std::vector<float>{0.1f, 0.1f, 0.8f}));
    EXPECT_EQ(metricWithKey(brighter, "bands.height")->value.fr, "10,0 % / 10,0 % / 80,0 %");

    // 0.1 over 0.7 against the front's 0.3 over 0.5 is a gap of -6.2 dB. The title drops the sign
    // and says "lower" instead.
    const auto darker = run(banded({front, {0.2, 0.7, 0.1}, {0.2, 0.7, 0.1}}, {0.5, 0.25, 0.25}));
    const auto* dull = observationWithKey(darker, "space.bands.surround");
    ASSERT_NE(dull, nullptr);
    EXPECT_EQ(dull->title.en,
              "The surrounds are much darker than the front (highs 6.2 dB lower relative to the mids).");
    EXPECT_EQ(dull->title.fr, "Les surrounds sont nettement plus sombres que l'avant (aigu 6,2 dB plus bas, rapporté "
                              "au médium).");
    EXPECT_EQ(observationWithKey(darker, "space.bands.height")->title.fr.find("sombres") != std::string::npos, true);

    // These surrounds tilt 3.8 dB below the front, within the tone limit, so the low share of 75 %
    // is what gets reported.
    const auto bass = run(banded({front, {0.75, 0.2, 0.05}, front}, {0.5, 0.25, 0.25}));
    const auto* low = observationWithKey(bass, "space.bass.surround");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->title.en, "The surrounds carry a lot of low end (75.0 % of their energy below 250 Hz).");
    EXPECT_EQ(low->title.fr, "Les surrounds portent beaucoup de grave (75,0 % de leur énergie sous 250 Hz).");
}

// The centre is measured against the front energy, not the whole mix. With 0.5 each in surrounds
// and heights the total is 2.0, so a centre of 0.01 is 0.5 % of everything but 1 % of the front,
// and raises nothing. The limit is strict, and 0.0099 is reported although it prints as 1.0 %.
// With no front energy there is no share to judge.
TEST(UseOfSpaceRules, CentreUseAndBedOnly)
{
    struct Case
    {
        const char* name;
        double front, centre;
        const char* detail; // nullptr: no observation
    };
    const Case cases[] = {
        {"silent centre", 1.0, 0.0, "Centre share of the front energy: 0.0 %."},
        {"just under 1 %", 1.0, 0.0099, "Centre share of the front energy: 1.0 %."},
        {"1 %", 1.0, 0.01, nullptr},
        {"no front energy at all", 0.0, 0.0, nullptr},
    };
    for (const Case& c : cases)
    {
        auto m = zones(c.front, 0.5, 0.5);
        m.centreEnergy = c.centre;
        const auto report = run(m);
        const auto* o = observationWithKey(report, "space.centre.empty");
        if (!c.detail)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->detail.en, c.detail) << c.name;
        EXPECT_EQ(o->severity, ObservationSeverity::Info) << c.name;
    }

    // zones sets one object track, which is enough to keep the bed-only observation away; the
    // count is cleared for the second run.
    auto bed = zones(1.0, 0.5, 0.5);
    EXPECT_EQ(observationWithKey(run(bed), "space.bed.only"), nullptr);
    bed.objectTrackCount = 0;
    const auto bedOnly = run(bed);
    const auto* only = observationWithKey(bedOnly, "space.bed.only");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->title.en, "Bed-only mix: no objects.");
    EXPECT_EQ(only->title.fr, "Mix en bed seul : aucun objet.");
    EXPECT_EQ(only->kind, MeasurementKind::Measured);
    EXPECT_EQ(only->severity, ObservationSeverity::Info);
}

TEST(UseOfSpaceRules, ObservationsComeInRuleOrder)
{
    // Chosen to set off several rules at once: heights at 50 % of the energy, dark and with a low
    // share of 0.65, while the surrounds match the front and stay out of the list.
    auto m = banded({std::array<double, 3>{0.2, 0.5, 0.3}, {0.2, 0.5, 0.3}, {0.65, 0.34, 0.01}}, {0.3, 0.2, 0.5});
    m.leftEnergy = m.leftPerceptual = 1.0;
    m.centreEnergy = 0.0;
    m.objectTrackCount = 0;
    // The Check on the left / right balance comes after a Note on the heights, so the rules append
    // in their own order and leave ranking by severity to a later sort.
    EXPECT_EQ(observationKeys(run(m)),
              (std::vector<std::string>{"space.height.high", "space.balance.lr", "space.bands.height",
                                        "space.bass.height", "space.centre.empty", "space.bed.only"}));
}
} // namespace

/*
 * Checks the dynamics, balance and LFE items that addDynamicsAndBalanceItems adds to a report,
 * along with findLfePassages, which finds the instants of LFE content. Most tests build an
 * AudioAnalysis from track rows, change the few levels they are about and pass it to run, which
 * first measures the blocks and then applies the rules with the same thresholds. Others enter
 * later in that path, with hand-written measurements or a bare LfeContent, where exact shares or
 * block positions matter. A block lasts 0.1 s, so block 753 is reported as 1:15.3, and a level of
 * -1000 dB stands for no signal.
 */
#include "qc/mix_dynamics_rules.h"

#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace quillon;
using quillon::testing::analysisOfTracks;
using quillon::testing::metricWithKey;
using quillon::testing::observationWithKey;
using quillon::testing::trackRow;

// Both steps get the same thresholds object, so the measurements and the rules cannot disagree
// about a limit. The spatial part is empty because these items need only the audio side.
MixAnalysisReport run(const AudioAnalysis& audio)
{
    const MixAnalysisThresholds thresholds;
    const auto measurements = measureMixBlocks(SpatialAnalysis{}, audio, thresholds);
    MixAnalysisReport report;
    addDynamicsAndBalanceItems(report, measurements, audio, thresholds);
    return report;
}

/** The keys of the LFE items, metrics first ("metric lfe.share"). */
std::vector<std::string> lfeKeysOf(const MixAnalysisReport& report)
{
    std::vector<std::string> keys;
    for (const auto& m : report.metrics)
        if (m.key.rfind("lfe.", 0) == 0)
            keys.push_back("metric " + m.key);
    for (const auto& o : report.observations)
        if (o.key.rfind("lfe.", 0) == 0)
            keys.push_back(o.key);
    return keys;
}

/** A bed of L, R and an LFE, every track at -20 dB for `blocks` blocks. */
AudioAnalysis stereoWithLfe(std::size_t blocks = 10)
{
    return analysisOfTracks({trackRow(0, TrackKind::speaker, "L"), trackRow(1, TrackKind::speaker, "R"),
                             trackRow(2, TrackKind::lfe, "LFE")},
                            blocks, -20.0f);
}

// The highest peak over the channels is compared with -1 dBTP, and only a value above the limit
// raises the observation. The comparison uses the unrounded level: -0.99 reads "-1.0 dBTP" in the
// metric but still counts as above, which is why the detail shows two decimals.
TEST(DynamicsRules, HighestTruePeakAgainstItsLimit)
{
    struct Case
    {
        const char* name;
        // Peaks of L and R in that order; the LFE channel keeps the level it was built with.
        std::vector<float> truePeaks;
        const char* value;
        // Also ends the case early: with nullptr the detail is not read.
        const char* title; // nullptr: no observation
        const char* detail;
    };
    const Case cases[] = {
        {"at the limit", {-3.0f, -1.0f}, "-1.0 dBTP", nullptr, nullptr},
        {"just above", {-3.0f, -0.99f}, "-1.0 dBTP", "True peak above -1 dBTP on 'R'.", "Max true peak -0.99 dBTP."},
        {"an equal later peak does not take over",
         {0.5f, 0.5f},
         "0.5 dBTP",
         "True peak above -1 dBTP on 'L'.",
         "Max true peak 0.50 dBTP."},
        {"no reading", {-1000.0f, -1000.0f}, "-", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        auto audio = stereoWithLfe();
        for (std::size_t i = 0; i < c.truePeaks.size(); ++i)
            audio.channelLevels[i].truePeakDb = c.truePeaks[i];
        const auto report = run(audio);
        ASSERT_NE(metricWithKey(report, "truepeak"), nullptr) << c.name;
        EXPECT_EQ(metricWithKey(report, "truepeak")->value.en, c.value) << c.name;
        const auto* o = observationWithKey(report, "dyn.truepeak");
        if (!c.title)
        {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->title.en, c.title) << c.name;
        EXPECT_EQ(o->detail.en, c.detail) << c.name;
        EXPECT_EQ(o->severity, ObservationSeverity::Check) << c.name;
    }

    auto audio = stereoWithLfe();
    audio.channelLevels[1].truePeakDb = -0.25f;
    const auto report = run(audio);
    const auto* o = observationWithKey(report, "dyn.truepeak");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.fr, "True peak au-dessus de -1 dBTP sur « R ».");
    EXPECT_EQ(o->detail.fr, "True peak maximal -0,25 dBTP.");
    // -0.25 lies exactly halfway between two decimals and is printed as -0,2, so the rounding goes
    // to the even digit and not away from zero.
    EXPECT_EQ(metricWithKey(report, "truepeak")->value.fr, "-0,2 dBTP");
}

// A track counts as clipped from a sample peak of -0.1 dBFS upwards. The title gives the full
// count, while the detail names at most eight tracks in channel order.
TEST(DynamicsRules, ClippedTracks)
{
    std::vector<TrackRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(trackRow(i, TrackKind::object, "Obj " + std::to_string(i + 1)));
    auto audio = analysisOfTracks(rows, 2, -20.0f);
    audio.channelLevels[0].samplePeakDb = -0.1f; // exactly the limit: clipped
    // Just under the limit. Obj 2 keeps this level for the rest of the test, so it has to be
    // missing from the longer list too.
    audio.channelLevels[1].samplePeakDb = -0.11f;
    EXPECT_EQ(observationWithKey(run(audio), "dyn.clip")->title.en,
              "Samples at full scale on 1 track(s): probable clipping.");

    // Raises channels 2 to 9, which are Obj 3 to Obj 10. With Obj 1 that makes nine clipped
    // tracks, one more than the detail names, so Obj 10 is left out.
    for (int i = 1; i < 9; ++i)
        audio.channelLevels[i + 1].samplePeakDb = 0.0f;
    const auto report = run(audio);
    const auto* o = observationWithKey(report, "dyn.clip");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.en, "Samples at full scale on 9 track(s): probable clipping.");
    EXPECT_EQ(o->title.fr, "Échantillons à pleine échelle sur 9 piste(s) : écrêtage probable.");
    EXPECT_EQ(o->detail.en, "Sample peak >= -0.1 dBFS: Obj 1, Obj 3, Obj 4, Obj 5, Obj 6, Obj 7, Obj 8, Obj 9.");
    EXPECT_EQ(o->detail.fr, "Crête >= -0,1 dBFS : Obj 1, Obj 3, Obj 4, Obj 5, Obj 6, Obj 7, Obj 8, Obj 9.");
    EXPECT_EQ(o->severity, ObservationSeverity::Check);
    EXPECT_FALSE(o->listen.en.empty());

    // Levels of more channels than the file has are not read.
    audio.channels = 1;
    audio.levelSeries.resize(1);
    EXPECT_EQ(observationWithKey(run(audio), "dyn.clip")->title.en,
              "Samples at full scale on 1 track(s): probable clipping.");
}

TEST(DynamicsRules, MostEnergeticTracks)
{
    struct Case
    {
        const char* name;
        std::vector<float> levels; // L, R, LFE, C
        const char* list;          // nullptr: no "dominant" metric
        // Whether the top share passes the 40 % limit. Three even tracks at 33.3 % have a list but
        // no dominant one.
        bool dominant;
    };
    const Case cases[] = {
        {"all silent", {-1000.0f, -1000.0f, -1000.0f, -1000.0f}, nullptr, false},
        {"only the LFE sounds", {-1000.0f, -1000.0f, -10.0f, -1000.0f}, nullptr, false},
        {"one track", {-1000.0f, -1000.0f, -10.0f, -20.0f}, "C 100.0 %", true},
        {"even", {-20.0f, -20.0f, 0.0f, -20.0f}, "L 33.3 %, R 33.3 %, C 33.3 %", false},
        {"one ahead", {-20.0f, -23.0103f, 0.0f, -13.9794f}, "C 72.7 %, L 18.2 %, R 9.1 %", true},
    };
    for (const Case& c : cases)
    {
        auto audio = analysisOfTracks({trackRow(0, TrackKind::speaker, "L"), trackRow(1, TrackKind::speaker, "R"),
                                       trackRow(2, TrackKind::lfe, "LFE"), trackRow(3, TrackKind::speaker, "C")},
                                      2);
        for (std::size_t i = 0; i < 4; ++i)
            audio.levelSeries[i].assign(2, c.levels[i]);
        const auto report = run(audio);
        const auto* list = metricWithKey(report, "dominant");
        if (!c.list)
        {
            EXPECT_EQ(list, nullptr) << c.name;
            EXPECT_EQ(observationWithKey(report, "dyn.dominant"), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->value.en, c.list) << c.name;
        // A list without the observation is a normal outcome, so only its presence is compared.
        EXPECT_EQ(observationWithKey(report, "dyn.dominant") != nullptr, c.dominant) << c.name;
    }
}

// Skips the block measurement and writes the track energies directly, because shares computed from
// dB levels could not hit the limit exactly. The audio only supplies the track names here.
TEST(DynamicsRules, DominantTrackTexts)
{
    // Energies 0.4 / 0.35 / 0.25 of the sum: a share of exactly 0.4 lies below the float limit.
    auto measurements = MixMeasurements{};
    measurements.mappings.assign(3, MixTrackMapping{});
    measurements.lfeTrackCount = 1;
    AudioAnalysis audio =
        analysisOfTracks({trackRow(0, TrackKind::object, "Voice"), trackRow(1, TrackKind::object, "Pad"),
                          trackRow(2, TrackKind::object, "Kit")},
                         1);
    // Captures by reference, so each call replaces the energies in the shared measurements and
    // then builds a new report from them.
    const auto report = [&](std::vector<double> energies)
    {
        measurements.trackEnergy = std::move(energies);
        MixAnalysisReport r;
        addDynamicsAndBalanceItems(r, measurements, audio, MixAnalysisThresholds{});
        return r;
    };
    EXPECT_EQ(observationWithKey(report({0.4, 0.35, 0.25}), "dyn.dominant"), nullptr);

    // These energies are binary fractions that add up to exactly 1, so the percentages carry no
    // rounding error. The largest comes last, so the order in the detail proves that the list is
    // sorted.
    const auto dominated = report({0.25, 0.125, 0.625});
    const auto* o = observationWithKey(dominated, "dyn.dominant");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->title.en, "'Kit' carries 62.5 % of the energy of all tracks.");
    EXPECT_EQ(o->title.fr, "« Kit » porte 62,5 % de l'énergie de toutes les pistes.");
    EXPECT_EQ(o->detail.en, "Top tracks: Kit 62.5 %, Voice 25.0 %, Pad 12.5 %.");
    EXPECT_EQ(o->detail.fr, "Pistes principales : Kit 62,5 %, Voice 25,0 %, Pad 12,5 %.");
    EXPECT_EQ(o->severity, ObservationSeverity::Note);
    EXPECT_EQ(metricWithKey(dominated, "dominant")->value.fr, "Kit 62,5 %, Voice 25,0 %, Pad 12,5 %");
}

TEST(DynamicsRules, BedLoudnessOnlyWithABed)
{
    auto audio = stereoWithLfe();
    audio.bedLoudness.integrated = -23.04f;
    const auto withBed = run(audio);
    ASSERT_NE(metricWithKey(withBed, "loudness.bed"), nullptr);
    EXPECT_EQ(metricWithKey(withBed, "loudness.bed")->value.en, "-23.0 LUFS");
    EXPECT_EQ(metricWithKey(withBed, "loudness.bed")->value.fr, "-23,0 LUFS");
    // The loudness reading stays in place, so the flag alone has to remove the metric.
    audio.hasBed = false;
    EXPECT_EQ(metricWithKey(run(audio), "loudness.bed"), nullptr);
}

/** One LFE record of track 2 of `stereoWithLfe` with these whole-track figures. */
LfeContent lfeRecord(float above120, float above250, float above1k, std::size_t blocks = 10)
{
    LfeContent lfe;
    // The index of the LFE row in stereoWithLfe; a table with another layout needs a different
    // value here.
    lfe.track = 2;
    lfe.levelDb = -20.0f;
    lfe.above120Db = above120;
    lfe.above250Db = above250;
    lfe.above1kDb = above1k;
    lfe.above120Series.assign(blocks, -40.0f);
    lfe.above1kSeries.assign(blocks, -60.0f);
    return lfe;
}

// The classes are tried from the most serious down: above 1 kHz over -30 dB is full band, then
// above 250 Hz over -20 dB, then above 120 Hz over -12 dB is a gentle slope, and otherwise the LFE
// is in order. A figure exactly at a limit falls into the milder class, as -12.0 gives lfe.ok and
// -11.9 gives lfe.softslope.
TEST(DynamicsRules, LfeSpectrumClasses)
{
    struct Case
    {
        const char* name;
        float above120, above250, above1k;
        const char* key;
        ObservationSeverity severity;
        MeasurementKind kind;
    };
    const auto check = ObservationSeverity::Check;
    const auto info = ObservationSeverity::Info;
    const auto measured = MeasurementKind::Measured;
    const Case cases[] = {
        {"band-limited", -40.0f, -50.0f, -60.0f, "lfe.ok", info, measured},
        {"120 Hz content at the limit", -12.0f, -25.0f, -40.0f, "lfe.ok", info, measured},
        {"gentle slope", -11.9f, -25.0f, -40.0f, "lfe.softslope", info, MeasurementKind::Interpretation},
        {"250 Hz content at the limit", -5.0f, -20.0f, -40.0f, "lfe.softslope", info, MeasurementKind::Interpretation},
        {"above 250 Hz", -5.0f, -19.9f, -40.0f, "lfe.above250", check, measured},
        {"1 kHz content at the limit is not full band", -5.0f, -10.0f, -30.0f, "lfe.above250", check, measured},
        {"full band", -5.0f, -10.0f, -29.9f, "lfe.fullband", check, measured},
        {"full band wins over a clean 250 Hz figure", -40.0f, -50.0f, -29.0f, "lfe.fullband", check, measured},
    };
    for (const Case& c : cases)
    {
        auto audio = stereoWithLfe();
        audio.lfeContent = {lfeRecord(c.above120, c.above250, c.above1k)};
        const auto report = run(audio);
        std::vector<std::string> lfeKeys;
        for (const auto& o : report.observations)
            if (o.key.rfind("lfe.", 0) == 0)
                lfeKeys.push_back(o.key);
        // Comparing the whole list proves that the classes exclude one another; a lookup of the
        // expected key alone would miss a second one.
        ASSERT_EQ(lfeKeys, std::vector<std::string>{c.key}) << c.name;
        const auto* o = observationWithKey(report, c.key);
        EXPECT_EQ(o->severity, c.severity) << c.name;
        EXPECT_EQ(o->kind, c.kind) << c.name;
        EXPECT_EQ(o->title.en.rfind("'LFE' ", 0), 0u) << c.name;
        EXPECT_EQ(o->title.fr.rfind("« LFE » ", 0), 0u) << c.name;
        ASSERT_NE(metricWithKey(report, "lfe.spectrum"), nullptr) << c.name;
    }

    auto audio = stereoWithLfe();
    // -25.25 is exactly halfway between two decimals and comes out as -25.2 in the metric and in
    // the text.
    audio.lfeContent = {lfeRecord(-11.5f, -25.25f, -40.0f)};
    const auto report = run(audio);
    EXPECT_EQ(metricWithKey(report, "lfe.share")->value.en, "-20.0 dBFS");
    EXPECT_EQ(metricWithKey(report, "lfe.spectrum")->value.en, "-11.5 / -25.2 / -40.0 dB");
    EXPECT_EQ(metricWithKey(report, "lfe.spectrum")->value.fr, "-11,5 / -25,2 / -40,0 dB");
    const auto* soft = observationWithKey(report, "lfe.softslope");
    EXPECT_EQ(soft->detail.en, "Energy above 120 Hz: -11.5 dB, above 250 Hz: -25.2 dB, above 1 kHz: -40.0 dB (relative "
                               "to the LFE total).");
    EXPECT_EQ(soft->detail.fr, "Énergie au-dessus de 120 Hz : -11,5 dB, au-dessus de 250 Hz : -25,2 dB, au-dessus de "
                               "1 kHz : -40,0 dB (par rapport au total du LFE).");
    EXPECT_FALSE(soft->why.en.empty());
    EXPECT_TRUE(soft->listen.en.empty());
}

// Three situations are kept apart: no LFE row in the table, a row that has no content record, and
// a record without signal.
TEST(DynamicsRules, LfePresence)
{
    // No LFE row: "lfe.none", whatever records there are.
    auto bedOnly = analysisOfTracks({trackRow(0, TrackKind::speaker, "L"), trackRow(1, TrackKind::speaker, "R"),
                                     trackRow(2, TrackKind::speaker, "C")},
                                    10, -20.0f);
    // The record points at track 2, which is a speaker here, so it must not bring up any LFE
    // metric.
    bedOnly.lfeContent = {lfeRecord(-40.0f, -50.0f, -60.0f)};
    EXPECT_EQ(lfeKeysOf(run(bedOnly)), (std::vector<std::string>{"lfe.none"}));
    EXPECT_EQ(observationWithKey(run(bedOnly), "lfe.none")->title.fr, "Aucun canal LFE dans ce fichier.");

    // An LFE row without a record: no LFE item at all.
    auto audio = stereoWithLfe();
    // The row exists, so lfe.none would be untrue, and without a record there is nothing to
    // measure.
    EXPECT_EQ(lfeKeysOf(run(audio)), (std::vector<std::string>{}));

    // A silent LFE: its level reads "-", no spectrum.
    auto silent = lfeRecord(-1000.0f, -1000.0f, -1000.0f);
    // The level decides that the channel is empty. The track's own level series still reads -20 dB
    // and plays no part in that.
    silent.levelDb = -1000.0f;
    audio.lfeContent = {silent};
    const auto report = run(audio);
    EXPECT_EQ(lfeKeysOf(report), (std::vector<std::string>{"metric lfe.share", "lfe.empty"}));
    EXPECT_EQ(metricWithKey(report, "lfe.share")->value.en, "-");
    EXPECT_EQ(observationWithKey(report, "lfe.empty")->title.en, "The LFE channel is silent.");
    EXPECT_FALSE(observationWithKey(report, "lfe.empty")->why.fr.empty());
}

// A record is used only if its track index lies within the table and that row is an LFE. The table
// has rows 0 to 2, so -1, 3 and 1000000 would read outside it, and 1 leads to the wrong kind of
// track.
TEST(DynamicsRules, LfeRecordsOfTracksTheTableDoesNotHoldAreLeftOut)
{
    for (const int track : {-1, 3, 1000000, 1}) // 1 is a speaker track, not an LFE
    {
        auto audio = stereoWithLfe();
        // Loud enough above 1 kHz to be full band, so a record that slipped through would produce
        // the observation and not go unnoticed.
        auto record = lfeRecord(-5.0f, -10.0f, 0.0f);
        record.track = track;
        record.above1kSeries.assign(10, 0.0f);
        audio.lfeContent = {record};
        const auto report = run(audio);
        EXPECT_EQ(metricWithKey(report, "lfe.share"), nullptr) << track;
        EXPECT_EQ(observationWithKey(report, "lfe.fullband"), nullptr) << track;
    }
}

/** The full-band detail of a record whose 1 kHz series is -60 dB except at the given blocks. */
LfePassages passagesAt(const std::vector<std::pair<std::size_t, float>>& flagged, std::size_t blocks = 3000)
{
    auto audio = stereoWithLfe(blocks);
    auto lfe = lfeRecord(-5.0f, -10.0f, -6.0f, blocks);
    for (const auto& [block, level] : flagged)
        lfe.above1kSeries[block] = level;
    return findLfePassages(lfe, audio, MixAnalysisThresholds{});
}

TEST(DynamicsRules, LfePassagesAreFlaggedBlocksLessThanASecondApart)
{
    // One block then another eleven blocks later: the gap from the end of the first to the start of the second
    // is one second, computed from the block positions. It never splits, wherever it falls.
    for (std::size_t b = 0; b + 11 < 3000; ++b)
    {
        const auto passages = passagesAt({{b, -10.0f}, {b + 11, -10.0f}});
        ASSERT_EQ(passages.count, 1u) << "split at block " << b;
        ASSERT_EQ(passages.times.size(), 1u);
    }
    // One block further apart the gap is 1.1 s, which splits the two.
    EXPECT_EQ(passagesAt({{100, -10.0f}, {112, -10.0f}}).count, 2u);

    // Seven passages: the six with the highest peaks, in time order; a passage's peak is its loudest block.
    const auto seven = passagesAt({{10, -15.0f},
                                   {30, -5.0f},
                                   {50, -19.0f},
                                   {52, -1.0f},
                                   {80, -12.0f},
                                   {100, -19.5f},
                                   {120, -8.0f},
                                   {140, -19.5f}});
    EXPECT_EQ(seven.count, 7u);
    EXPECT_TRUE(seven.fullBand);
    const std::vector<double> expected = {1.0, 3.0, 5.0, 8.0, 10.0, 12.0};
    ASSERT_EQ(seven.times.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(seven.times[i], expected[i], 1e-9) << i;

    // Full band needs the block above -20 dB and the track within 20 dB of its level there.
    EXPECT_EQ(passagesAt({{5, -20.0f}}).count, 0u);
    auto audio = stereoWithLfe();
    auto lfe = lfeRecord(-5.0f, -10.0f, -6.0f);
    lfe.above1kSeries = std::vector<float>(10, -10.0f);
    // The record's level is -20 dB, so a block needs a track level above -40 dB. Block 0 sits at
    // exactly -40 and fails, block 1 is lower, and blocks 2 to 4 pass as one passage starting at
    // 0.2 s. The silent blocks after them fail although their 1 kHz share is high.
    audio.levelSeries[2] = {-40.0f, -40.1f, -39.9f, -20.0f, -20.0f, -1000.0f, -1000.0f, -1000.0f, -1000.0f, -20.0f};
    audio.levelSeries[2].resize(8); // blocks beyond the track's series are never flagged
    const auto quiet = findLfePassages(lfe, audio, MixAnalysisThresholds{});
    EXPECT_EQ(quiet.count, 1u);
    ASSERT_EQ(quiet.times.size(), 1u);
    EXPECT_NEAR(quiet.times[0], 0.2, 1e-12);
}

// Follows one record through the classes by lowering its whole-track figures step by step, while
// the flagged blocks stay in its series. This shows which class uses which series and where the
// instants end up.
TEST(DynamicsRules, LfePassageTextsAndTimes)
{
    auto audio = stereoWithLfe(1000);
    auto lfe = lfeRecord(-5.0f, -10.0f, -6.0f, 1000);
    lfe.above1kSeries[10] = -3.0f;
    // Lies over a minute into the track, so the text has to switch to minutes: 75.3 s reads
    // 1:15.3.
    lfe.above1kSeries[753] = -4.0f;
    audio.lfeContent = {lfe};
    const auto report = run(audio);
    const auto* o = observationWithKey(report, "lfe.fullband");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->detail.en, "Energy above 120 Hz: -5.0 dB, above 250 Hz: -10.0 dB, above 1 kHz: -6.0 dB (relative to "
                            "the LFE total). Content above 1 kHz in 2 passage(s); the most marked at: 0:01.0, 1:15.3.");
    EXPECT_EQ(o->detail.fr, "Énergie au-dessus de 120 Hz : -5,0 dB, au-dessus de 250 Hz : -10,0 dB, au-dessus de "
                            "1 kHz : -6,0 dB (par rapport au total du LFE). Contenu au-dessus de 1 kHz dans 2 "
                            "passage(s) ; les plus marqués à : 0:01.0, 1:15.3.");
    EXPECT_EQ(o->times.size(), 2u);
    EXPECT_FALSE(o->why.en.empty());
    EXPECT_FALSE(o->listen.fr.empty());

    // Not full band: blocks above 120 Hz louder than -10 dB, and the short prefix.
    lfe.above1kDb = -30.0f;
    lfe.above120Series[40] = -9.0f;
    lfe.above120Series[41] = -10.0f; // not above -10
    audio.lfeContent = {lfe};
    const auto above250 = run(audio);
    const auto* loose = observationWithKey(above250, "lfe.above250");
    ASSERT_NE(loose, nullptr);
    // The last closing bracket ends the sentence on the energies. Skipping it and its full stop
    // leaves just the part about the instants.
    EXPECT_EQ(loose->detail.en.substr(loose->detail.en.rfind(')') + 2), " Most at: 0:04.0.");
    EXPECT_EQ(loose->detail.fr.substr(loose->detail.fr.rfind(')') + 2), " Surtout à : 0:04.0.");
    EXPECT_EQ(loose->times, (std::vector<double>{4.0}));

    // A gentle slope never carries instants, even with flagged blocks; "lfe.ok" names them in its detail only.
    lfe.above250Db = -25.0f;
    audio.lfeContent = {lfe};
    const auto gentle = run(audio);
    EXPECT_TRUE(observationWithKey(gentle, "lfe.softslope")->times.empty());
    EXPECT_EQ(observationWithKey(gentle, "lfe.softslope")->detail.en.find("Most at"), std::string::npos);
    // Now all three figures are within their limits. Block 40 is still louder than -10 dB above
    // 120 Hz, and that is the instant the detail mentions.
    lfe.above120Db = -20.0f;
    audio.lfeContent = {lfe};
    const auto ok = run(audio);
    const auto* clean = observationWithKey(ok, "lfe.ok");
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(clean->times.empty());
    EXPECT_NE(clean->detail.en.find(" Most at: 0:04.0."), std::string::npos);
    EXPECT_TRUE(clean->why.en.empty());
}
} // namespace

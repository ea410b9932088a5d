#include "qc/mix_analysis.h"

#include "model/bw64_reader.h"
#include "model/parsed_adm.h"
#include "qc/adm_structure_checks.h"
#include "qc/mix_analysis_text.h"
#include "support/adm_documents.h"
#include "support/bed_and_objects_file.h"
#include "support/fixtures.h"
#include "support/mix_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace quillon;
namespace support = quillon::testing;
using quillon::testing::metricWithKey;

/** Two seconds at 48 kHz, float samples: a 7.1.4 bed ("Bed", tracks 1 to 12) and one object "Flute" (track 13)
    standing on the Ltr position; a 997 Hz tone of amplitude 0.25 on L, R and the LFE, the same tone sqrt(3) times
    louder (three times the power) on the object, every other bed channel silent. */
support::TemporaryFile bedAndObjectFile()
{
    const support::GeneratedTone tone{0.25, 997.0};
    return support::writeBedAndObjectsFile({tone, tone, {}, tone},
                                           {{"Flute", -1.0f, -0.5f, 1.0f, {std::sqrt(3.0) * 0.25, 997.0}}}, 2.0);
}

/** The report of a file as the mix-report job makes it: metadata, document, structure findings, geometry,
    audio, then the rules. */
MixAnalysisReport reportOfFile(const std::string& path)
{
    const auto admData = readAdmData(path);
    EXPECT_TRUE(admData.has_value()) << path;
    if (!admData)
        return {};
    const ParsedAdm parsed = parseAdmXml(*admData);
    const QcReport qc = checkAdmStructure(parsed);
    const SpatialAnalysis spatial = buildSpatialAnalysis(parsed, 0.1f);
    const AudioAnalysis audio = analyseAudio(path, *admData, &parsed, {});
    EXPECT_TRUE(audio.ok) << path << ": " << audio.error;
    return buildMixAnalysisReport(spatial, audio, &qc, MixAnalysisThresholds{});
}

TEST(MixAnalysisReport, ASilentMasterShowsNoReadingAsMeasured)
{
    // Every track of the bed and the object silent: nothing has energy to stand on, so no share, balance, ratio
    // or level reads as a measured 0.
    const auto file = support::writeBedAndObjectsFile({}, {{"Flute", -1.0f, -0.5f, 1.0f, {}}}, 4.0);
    const auto report = reportOfFile(file.utf8());
    ASSERT_TRUE(report.valid);
    for (const char* key : {"zone.front", "zone.surround", "zone.height", "zone.lfe", "measuredShare", "balance.lr",
                            "balance.fb", "loudness.bed", "truepeak", "lfe.share"})
    {
        const MixMetric* metric = metricWithKey(report, key);
        ASSERT_NE(metric, nullptr) << key;
        EXPECT_EQ(metric->value.en, "-") << key;
        EXPECT_EQ(metric->value.fr, "-") << key;
    }
}

TEST(MixAnalysisReport, BedWithAnObjectOnTheLeftRearHeight)
{
    // Per block the powers are L 1, R 1, LFE 1 and the object 3 (in units of the tone's power). The object stands
    // on Ltr: distance panning with blur puts all but about 0.05 % of it there. So: front 2 of 6, height 3 of 6,
    // LFE 1 of 6; bed 3 of 6 measured, the object 3 of 6 estimated; left 1 + 3 against right 1 is 6.0 dB; the C
    // speaker only gets the object's leak; among the non-LFE tracks the object holds 3 of 5.
    const auto file = bedAndObjectFile();
    const auto report = reportOfFile(file.utf8());
    ASSERT_TRUE(report.valid);
    EXPECT_EQ(report.limits.size(), 5u);

    struct Expected
    {
        const char* key;
        const char* value;
        MeasurementKind kind;
    };
    const auto estimated = MeasurementKind::Estimated;
    const auto measured = MeasurementKind::Measured;
    const Expected metrics[] = {
        {"duration", "0:02.0", measured},
        {"tracks", "11 / 1 / 1 / 0", measured},
        {"zone.front", "33.3 % / 33.3 %", estimated},
        {"zone.surround", "0.0 % / 0.0 %", estimated},
        {"zone.height", "50.0 % / 50.0 %", estimated},
        {"zone.lfe", "16.7 % / 16.7 %", measured},
        {"measuredShare", "50.0 % / 50.0 %", measured},
        {"height.time", "100.0 %", estimated},
        {"balance.lr", "6.0 / 6.0 dB", estimated},
        {"objects.simultaneous", "1.0 / 1", measured},
        // BS.1770: a 0 dBFS 997 Hz tone in one channel reads -3.01 LUFS; two channels at 0.25 give -12.04.
        {"loudness.bed", "-12.0 LUFS", measured},
        // The object's peak, 0.25 x sqrt(3) = 0.433: -7.27 dBTP.
        {"truepeak", "-7.3 dBTP", measured},
        {"dominant", "Flute 60.0 %, L 20.0 %, R 20.0 %", measured},
        // The LFE tone's RMS, 0.25 / sqrt(2): -15.05 dBFS.
        {"lfe.share", "-15.1 dBFS", measured},
        // The object's one keyframe: static, no speed, no size, no gain automation.
        {"objects.motion", "0 / 1", measured},
        {"objects.speed", "0.0 units/s", measured},
        {"objects.size", "0 (0.00)", measured},
        {"objects.gain", "0", measured},
    };
    for (const Expected& e : metrics)
    {
        const auto* m = metricWithKey(report, e.key);
        ASSERT_NE(m, nullptr) << e.key;
        EXPECT_EQ(m->value.en, e.value) << e.key;
        EXPECT_EQ(m->kind, e.kind) << e.key;
    }
    EXPECT_EQ(metricWithKey(report, "duration")->value.fr, "0:02.0");
    EXPECT_EQ(metricWithKey(report, "zone.height")->value.fr, "50,0 % / 50,0 %");
    EXPECT_EQ(metricWithKey(report, "dominant")->value.fr, "Flute 60,0 %, L 20,0 %, R 20,0 %");

    // Sorted: Check before Note before Info, use of space before dynamics within a severity.
    struct Observed
    {
        const char* key;
        ObservationSeverity severity;
        MixSection section;
        const char* title;
    };
    const Observed observations[] = {
        {"space.balance.lr", ObservationSeverity::Check, MixSection::UseOfSpace,
         "Left / right imbalance of 6.0 dB towards the left."},
        // A 997 Hz tone in the LFE: full band, flagged from the first block to the last, one passage at 0:00.0.
        {"lfe.fullband", ObservationSeverity::Check, MixSection::DynamicsAndBalance,
         "'LFE' carries content above 1 kHz: to check by ear (possibly sent full-band)."},
        {"space.height.high", ObservationSeverity::Note, MixSection::UseOfSpace,
         "Heights carry a large share of the energy (50.0 %)."},
        {"dyn.dominant", ObservationSeverity::Note, MixSection::DynamicsAndBalance,
         "'Flute' carries 60.0 % of the energy of all tracks."},
        // The nine bed channels besides L, R and the LFE carry nothing.
        {"att.silent.bed", ObservationSeverity::Note, MixSection::PointsOfAttention,
         "9 bed channel(s) are silent for the whole programme."},
        // The document has no audioProgramme.
        {"att.qc", ObservationSeverity::Note, MixSection::PointsOfAttention,
         "Metadata QC: 0 failure(s), 1 warning(s) (see the QC tab)."},
        {"space.centre.empty", ObservationSeverity::Info, MixSection::UseOfSpace,
         "The centre channel is almost unused: the front image relies on a phantom centre."},
        {"coh.static", ObservationSeverity::Info, MixSection::SpatialCoherence, "All objects are static."},
    };
    ASSERT_EQ(report.observations.size(), std::size(observations));
    for (std::size_t i = 0; i < std::size(observations); ++i)
    {
        const auto& o = report.observations[i];
        EXPECT_EQ(o.key, observations[i].key) << i;
        EXPECT_EQ(o.severity, observations[i].severity) << o.key;
        EXPECT_EQ(o.section, observations[i].section) << o.key;
        EXPECT_EQ(o.title.en, observations[i].title) << o.key;
    }
    EXPECT_EQ(report.observations[1].times, (std::vector<double>{0.0}));
    EXPECT_NE(report.observations[1].detail.en.find("in 1 passage(s); the most marked at: 0:00.0."), std::string::npos)
        << report.observations[1].detail.en;
    EXPECT_EQ(report.observations[4].detail.en, "C, Lss, Rss, Lrs, Rrs, Ltf, Rtf, Ltr, Rtr.");
    EXPECT_EQ(report.observations[6].detail.en, "Centre share of the front energy: 0.0 %.");
    EXPECT_EQ(report.observations[0].kind, MeasurementKind::Estimated);
}

TEST(MixAnalysisReport, AJobToldToStopGetsNoReportBetweenItsRuleGroups)
{
    // The mix-report job asks between the rule groups whether it is still wanted: always "yes" builds the whole
    // report; a "no" to any question ends the work there with an unfinished report, never taken for a result.
    const auto file = bedAndObjectFile();
    const auto admData = readAdmData(file.utf8());
    ASSERT_TRUE(admData.has_value());
    const ParsedAdm parsed = parseAdmXml(*admData);
    const QcReport qc = checkAdmStructure(parsed);
    const SpatialAnalysis spatial = buildSpatialAnalysis(parsed, 0.1f);
    const AudioAnalysis audio = analyseAudio(file.utf8(), *admData, &parsed, {});
    ASSERT_TRUE(audio.ok) << audio.error;
    const MixAnalysisReport whole = buildMixAnalysisReport(spatial, audio, &qc, MixAnalysisThresholds{});
    ASSERT_TRUE(whole.valid);

    int questions = 0;
    const MixAnalysisReport wanted = buildMixAnalysisReport(spatial, audio, &qc, MixAnalysisThresholds{},
                                                            [&] { return ++questions > 0; });
    ASSERT_GT(questions, 0) << "the rules never asked";
    for (int answeredYes = 0; answeredYes < questions; ++answeredYes)
    {
        int asked = 0;
        const MixAnalysisReport stopped = buildMixAnalysisReport(spatial, audio, &qc, MixAnalysisThresholds{},
                                                                 [&] { return asked++ < answeredYes; });
        EXPECT_FALSE(stopped.valid) << "stopped after " << answeredYes << " questions";
        EXPECT_EQ(asked, answeredYes + 1) << "nothing asked after the no";
    }
    EXPECT_TRUE(wanted.valid);
    EXPECT_EQ(wanted.observations.size(), whole.observations.size());
    EXPECT_EQ(wanted.metrics.size(), whole.metrics.size());
}

TEST(MixAnalysisReport, UnusableAudioLeavesOnlyTheMissingAudioObservation)
{
    struct Case
    {
        const char* name;
        bool ok;
        int channels;
        std::size_t series;
    };
    for (const Case& c : {Case{"failed", false, 2, 2}, Case{"no tracks", true, 0, 0},
                          Case{"one level series short", true, 2, 1}, Case{"one too many", true, 2, 3}})
    {
        auto audio = support::analysisOfTracks(
            {support::trackRow(0, TrackKind::speaker, "L"), support::trackRow(1, TrackKind::speaker, "R")}, 4, -20.0f);
        audio.ok = c.ok;
        audio.channels = c.channels;
        audio.levelSeries.resize(c.series, std::vector<float>(4, -20.0f));
        audio.error = "cannot read the data chunk";
        QcReport qc;
        qc.addFinding(qcSeverityFail, "Broken", "Cassé");
        const auto report = buildMixAnalysisReport(SpatialAnalysis{}, audio, &qc, MixAnalysisThresholds{});
        EXPECT_TRUE(report.valid) << c.name;
        EXPECT_EQ(report.limits.size(), 5u) << c.name;
        EXPECT_TRUE(report.metrics.empty()) << c.name;
        ASSERT_EQ(report.observations.size(), 1u) << c.name;
        const auto& o = report.observations[0];
        EXPECT_EQ(o.key, "audio.missing");
        EXPECT_EQ(o.section, MixSection::PointsOfAttention);
        EXPECT_EQ(o.severity, ObservationSeverity::Check);
        EXPECT_EQ(o.title.en, "Audio analysis unavailable: only metadata could be examined.");
        EXPECT_EQ(o.title.fr, "Analyse audio indisponible : seules les métadonnées ont pu être examinées.");
        EXPECT_EQ(o.detail.en, "cannot read the data chunk");
        EXPECT_EQ(o.detail.fr, "cannot read the data chunk");
    }
}

TEST(MixAnalysisReport, ObservationsOfEveryGroupInTheirFinalOrder)
{
    // A truncated two-channel bed with sound on L alone, a Lo/Ro downmix and metadata findings: by severity,
    // then by section, and in the order the rules added them where both are equal.
    auto audio = support::analysisOfTracks(
        {support::trackRow(0, TrackKind::speaker, "L"), support::trackRow(1, TrackKind::speaker, "R")}, 20);
    audio.levelSeries[0].assign(20, -20.0f);
    audio.truncated = true;
    audio.downmixMode = 4;
    QcReport qc;
    qc.addFinding(qcSeverityOk, "Structure", "Structure");
    qc.addFinding(qcSeverityImportant, "Headphone render modes are set.", "Les modes de rendu casque sont définis.");
    qc.addFinding(qcSeverityFail, "Broken", "Cassé");
    const auto report = buildMixAnalysisReport(SpatialAnalysis{}, audio, &qc, MixAnalysisThresholds{});
    ASSERT_TRUE(report.valid);
    const std::vector<std::string> expected = {
        "space.balance.lr",   "att.truncated",  "att.qc",      "att.notice",
        "space.height.low",   "dyn.dominant",   "att.downmix", "att.silent.bed",
        "space.centre.empty", "space.bed.only", "lfe.none",
    };
    EXPECT_EQ(support::observationKeys(report), expected);
}

TEST(MixAnalysisReport, LimitsInBothLanguages)
{
    const auto limits = mixAnalysisLimits();
    ASSERT_EQ(limits.size(), 5u);
    EXPECT_EQ(limits[0].en, "Perceived quality and artistic intent cannot be judged from the file: an unusual choice "
                            "may be deliberate.");
    EXPECT_EQ(limits[4].fr, "La comparaison avec la version stéréo nécessite le fichier stéréo : le charger dans la "
                            "zone de comparaison.");
    for (const auto& limit : limits)
    {
        EXPECT_FALSE(limit.en.empty());
        EXPECT_FALSE(limit.fr.empty());
        EXPECT_NE(limit.en, limit.fr);
    }
}

TEST(MixAnalysisReport, RealFiles)
{
    const auto folder = support::fixturePath("adm-wav");
    QUILLON_REQUIRE_FIXTURE(folder);
    const auto files = support::realAdmFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& [path, admData] : files)
    {
        const auto report = reportOfFile(path.string());
        EXPECT_TRUE(report.valid) << path;
        ASSERT_FALSE(report.metrics.empty()) << path;
        EXPECT_EQ(report.metrics.front().key, "duration") << path;
        for (std::size_t i = 1; i < report.observations.size(); ++i)
            EXPECT_GE(report.observations[i - 1].severity, report.observations[i].severity) << path;
    }

    // The EAR test file: two objects, a C bed channel and an LFE on four tracks.
    const auto ear = support::fixturePath("adm-wav/ear/test_bwf.wav");
    const auto report = reportOfFile(ear.string());
    ASSERT_TRUE(report.valid);
    EXPECT_EQ(metricWithKey(report, "tracks")->value.en, "1 / 1 / 2 / 0");
}

TEST(MixAnalysisReport, TextOfRealFilesAsCheckedByHand)
{
    // The EAR test file (two objects, one of them moving, a bed channel outside 7.1.4 and a band-limited LFE,
    // five objects sharing one name) and a jump-position test file whose object jumps 40 units in no time.
    struct Case
    {
        const char* fixture;
        const char* expected;
        int language;
    };
    const Case cases[] = {
        {"adm-wav/ear/test_bwf.wav", "qc/mix_analysis_ear_test_bwf.en.txt", 0},
        {"adm-wav/ear/test_bwf.wav", "qc/mix_analysis_ear_test_bwf.fr.txt", 1},
        {"adm-wav/eps/jp_4_zero_length.wav", "qc/mix_analysis_eps_jp_4_zero_length.en.txt", 0},
        {"adm-wav/eps/jp_4_zero_length.wav", "qc/mix_analysis_eps_jp_4_zero_length.fr.txt", 1},
    };
    for (const Case& c : cases)
    {
        const auto file = support::fixturePath(c.fixture);
        QUILLON_REQUIRE_FIXTURE(file);
        const auto report = reportOfFile(file.string());
        ASSERT_TRUE(report.valid) << c.fixture;
        const std::string text = mixAnalysisText(report, c.language);
        const auto kept = support::expectedOutputPath(c.expected);
        const std::string expected = std::filesystem::exists(kept) ? support::readWholeFile(kept) : std::string();
        EXPECT_EQ(text, expected) << kept;
        if (text != expected)
        {
            // Beside the build, for a diff against the kept text.
            const auto written = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / c.expected;
            std::filesystem::create_directories(written.parent_path());
            std::ofstream(written, std::ios::binary) << text;
            ADD_FAILURE() << "the text as written now: " << written;
        }
    }
}
} // namespace

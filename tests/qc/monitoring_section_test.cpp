// The monitoring section of the mix-analysis report: the headphone trim text, the fold-down's mono items at
// their thresholds, the headphone render's correlation, and the order of the observations afterwards.

#include "qc/monitoring_section.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mix_inputs.h"

namespace quillon
{
namespace
{
using testing::metricWithKey;
using testing::observationKeys;
using testing::observationWithKey;
using testing::validMixReport;

// Sets the figures a test cares about and keeps the rest fixed, so a changed text or severity can
// come only from the arguments.
PairSummary measuredPair(float monoLoss, float lowLoss, float opposition, float median = 0.42f)
{
    PairSummary p;
    // A pair is reported only when it has windows; a default PairSummary is the case without them.
    p.windowCount = 200;
    p.medianCorrelation = median;
    p.monoLossDb = monoLoss;
    p.lowMonoLossDb = lowLoss;
    p.oppositionFraction = opposition;
    // These times must reach the observation unchanged and in this order.
    p.oppositionTimes = {12.4, 61.0};
    return p;
}

// A usable calibration whose fold-down lies inside the limits for mono loss (-6 dB), low-end loss
// (-4 dB) and opposition (5 %). It therefore raises no observation by itself, and each test alters
// just the fields it is about.
BinauralCalibration calibration()
{
    BinauralCalibration c;
    c.ok = true;
    c.speakerIntegrated = -23.04f;
    c.gainDb = 0.0f;
    c.calibratedIntegrated = -23.0f;
    // Two decimals on purpose: the text must round -1.26 to -1.3.
    c.calibratedTruePeak = -1.26f;
    c.foldDownPair = measuredPair(-1.5f, -0.5f, 0.0f);
    // The float nearest to 0.815 lies slightly below it, so two decimals give 0.81 and not 0.82.
    c.binauralPair = measuredPair(-0.8f, -0.2f, 0.0f, 0.815f);
    return c;
}

struct TrimCase
{
    const char* name;
    float gain;
    // When true, the text gains a closing remark about the peak margin.
    bool limited;
    float speaker;
    std::string english;
    std::string french;
};

TEST(MonitoringSection, HeadphoneTrimText)
{
    // Negative zero is written like zero, "+0.0", but -0.04 is a real negative value and keeps its
    // minus sign as "-0.0". The ties 4.25 and -3.75 go to the even digit, 4.2 and -3.8. A speaker
    // loudness of -1000 counts as missing: a dash replaces the number while the unit stays, "-
    // LUFS".
    const std::vector<TrimCase> cases = {
        {"zero gain", 0.0f, false, -23.04f, "+0.0 dB (7.1.4 -23.0 LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP)",
         "+0,0 dB (7.1.4 -23,0 LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP)"},
        {"negative zero", -0.0f, false, -23.04f,
         "+0.0 dB (7.1.4 -23.0 LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP)",
         "+0,0 dB (7.1.4 -23,0 LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP)"},
        {"positive gain", 4.25f, false, -23.04f,
         "+4.2 dB (7.1.4 -23.0 LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP)",
         "+4,2 dB (7.1.4 -23,0 LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP)"},
        {"negative gain lowered for the peak", -3.75f, true, -23.04f,
         "-3.8 dB (7.1.4 -23.0 LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP, lowered further for the peak "
         "margin)",
         "-3,8 dB (7.1.4 -23,0 LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP, baissé davantage pour la marge de "
         "crête)"},
        {"a small negative gain prints as %.1f does", -0.04f, false, -23.04f,
         "-0.0 dB (7.1.4 -23.0 LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP)",
         "-0,0 dB (7.1.4 -23,0 LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP)"},
        {"speaker loudness missing", -1.5f, false, -1000.0f,
         "-1.5 dB (7.1.4 - LUFS; headphones -23.0 LUFS, true peak -1.3 dBTP)",
         "-1,5 dB (7.1.4 - LUFS ; casque -23,0 LUFS, true peak -1,3 dBTP)"},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, so no gain or limit flag carries over. The headphone figures
        // are never altered, which is why that part of the text is the same in all rows.
        BinauralCalibration cal = calibration();
        cal.gainDb = c.gain;
        cal.limited = c.limited;
        cal.speakerIntegrated = c.speaker;
        MixAnalysisReport report = validMixReport();
        addMonitoringSection(report, cal);
        const MixMetric* trim = metricWithKey(report, "binaural.trim");
        // Must be an ASSERT, because the lines below dereference the pointer, which is null if the
        // key is not found.
        ASSERT_TRUE(trim) << c.name;
        EXPECT_EQ(trim->value.en, c.english) << c.name;
        EXPECT_EQ(trim->value.fr, c.french) << c.name;
        // The trim is filed under dynamics, although the other two metrics of this section belong
        // to phase and mono compatibility.
        EXPECT_EQ(trim->section, MixSection::DynamicsAndBalance) << c.name;
        EXPECT_EQ(trim->kind, MeasurementKind::Estimated) << c.name;
        EXPECT_EQ(trim->label.en, "Headphone render matched to the 7.1.4 render") << c.name;
        EXPECT_EQ(trim->label.fr, "Rendu casque calé sur le rendu 7.1.4") << c.name;
        EXPECT_TRUE(trim->values.empty()) << c.name;
    }
}

TEST(MonitoringSection, AddsItsMetricsInOrderOnlyForAValidCalibrationAndReport)
{
    MixAnalysisReport report = validMixReport();
    addMonitoringSection(report, calibration());
    // Exactly three also shows that the starting report holds no metrics of its own, and it guards
    // the indexing below.
    ASSERT_EQ(report.metrics.size(), 3u);
    EXPECT_EQ(report.metrics[0].key, "binaural.trim");
    EXPECT_EQ(report.metrics[1].key, "phase.stereo");
    EXPECT_EQ(report.metrics[2].key, "phase.binaural");
    // The baseline fold-down crosses no threshold, so the section adds metrics alone.
    EXPECT_TRUE(report.observations.empty());

    const MixMetric& stereo = report.metrics[1];
    EXPECT_EQ(stereo.section, MixSection::PhaseAndMonoCompatibility);
    EXPECT_EQ(stereo.kind, MeasurementKind::Estimated);
    EXPECT_EQ(stereo.label.en, "Mono compatibility, stereo fold-down of Quillon's 7.1.4 render");
    EXPECT_EQ(stereo.label.fr, "Compatibilité mono, réduction stéréo du rendu 7.1.4 de Quillon");
    EXPECT_EQ(stereo.value.en, "median correlation 0.42; mono -1.5 dB, below 250 Hz -0.5 dB");
    EXPECT_EQ(stereo.value.fr, "corrélation médiane 0,42 ; mono -1,5 dB, sous 250 Hz -0,5 dB");
    EXPECT_EQ(report.metrics[2].label.en, "Correlation of Quillon's headphone render");
    EXPECT_EQ(report.metrics[2].label.fr, "Corrélation du rendu casque de Quillon");
    EXPECT_EQ(report.metrics[2].value.en, "median correlation 0.81; mono -0.8 dB, below 250 Hz -0.2 dB");

    BinauralCalibration failed = calibration();
    // The other figures stay usable, so this flag alone must hold back the whole section, the trim
    // included.
    failed.ok = false;
    MixAnalysisReport untouched = validMixReport();
    addMonitoringSection(untouched, failed);
    EXPECT_TRUE(untouched.metrics.empty());

    // A default-constructed report does not count as valid, and even a good calibration must leave
    // it empty.
    MixAnalysisReport invalid;
    addMonitoringSection(invalid, calibration());
    EXPECT_TRUE(invalid.metrics.empty());

    // A pair without windows gives neither metric nor observation.
    BinauralCalibration silent = calibration();
    silent.foldDownPair = PairSummary{};
    // -20 dB is far past the -6 dB limit, so only the lack of windows can keep the observation
    // away.
    silent.foldDownPair.monoLossDb = -20.0f;
    silent.binauralPair = PairSummary{};
    MixAnalysisReport trimOnly = validMixReport();
    addMonitoringSection(trimOnly, silent);
    // The trim remains, as it does not depend on either pair.
    ASSERT_EQ(trimOnly.metrics.size(), 1u);
    EXPECT_TRUE(trimOnly.observations.empty());
}

struct MonoCase
{
    const char* name;
    float monoLoss;
    float lowLoss;
    float opposition;
    bool observed;
    // Read only when an observation is expected; the two rows without one carry Info just to fill
    // the field.
    ObservationSeverity severity;
};

TEST(MonitoringSection, FoldDownMonoObservationAtItsThresholds)
{
    // A Note needs a mono loss below -6 dB, a low-end loss below -4 dB or opposition above 5 %; a
    // low-end loss below -8 dB or opposition above 15 % makes it a Check. All limits are strict,
    // so a figure equal to one does not cross it. The floats 0.05f and 0.15f are slightly larger
    // than the decimals they stand for, so comparing them with double limits would wrongly count
    // them as above.
    const std::vector<MonoCase> cases = {
        {"mono sum below -6 dB", -7.0f, -2.0f, 0.01f, true, ObservationSeverity::Note},
        {"low end below -4 dB", -1.0f, -4.5f, 0.0f, true, ObservationSeverity::Note},
        {"opposition above 5 %", -1.0f, -1.0f, 0.06f, true, ObservationSeverity::Note},
        {"low end below -8 dB", -1.0f, -9.0f, 0.0f, true, ObservationSeverity::Check},
        {"opposition above 15 % alone", -1.0f, -1.0f, 0.2f, true, ObservationSeverity::Check},
        {"opposition of 15 % exactly", -1.0f, -1.0f, 0.15f, true, ObservationSeverity::Note},
        {"low end of -8 dB exactly", -1.0f, -8.0f, 0.0f, true, ObservationSeverity::Note},
        {"every figure just inside", -5.9f, -3.9f, 0.05f, false, ObservationSeverity::Info},
        {"at the thresholds", -6.0f, -4.0f, 0.05f, false, ObservationSeverity::Info},
    };
    for (const auto& c : cases)
    {
        BinauralCalibration cal = calibration();
        cal.foldDownPair = measuredPair(c.monoLoss, c.lowLoss, c.opposition);
        MixAnalysisReport report = validMixReport();
        addMonitoringSection(report, cal);
        const MixObservation* mono = observationWithKey(report, "phase.mono");
        // Checks presence both ways, so the null test below skips only rows where no observation
        // was expected.
        ASSERT_EQ(mono != nullptr, c.observed) << c.name;
        EXPECT_EQ(report.observations.size(), c.observed ? 1u : 0u) << c.name;
        if (!mono)
            continue;
        EXPECT_EQ(mono->severity, c.severity) << c.name;
        EXPECT_EQ(mono->section, MixSection::PhaseAndMonoCompatibility) << c.name;
        EXPECT_EQ(mono->kind, MeasurementKind::Estimated) << c.name;
        // The opposition times are attached even when the low end or the mono loss alone raised
        // the observation and the opposition is zero.
        EXPECT_EQ(mono->times, (std::vector<double>{12.4, 61.0})) << c.name;
    }
}

TEST(MonitoringSection, FoldDownMonoObservationTexts)
{
    BinauralCalibration cal = calibration();
    // Values picked for their rounding: -7.04 gives -7.0, while the exact ties -2.25 and -0.125 go
    // to the even digit, -2.2 and -0.12.
    cal.foldDownPair = measuredPair(-7.04f, -2.25f, 0.145f, -0.125f);
    MixAnalysisReport report = validMixReport();
    addMonitoringSection(report, cal);
    const MixObservation* mono = observationWithKey(report, "phase.mono");
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->title.en, "Stereo fold-down: level loss when summed to mono (-7.0 dB, below 250 Hz -2.2 dB), to "
                              "listen.");
    // French puts a space before the colon and uses decimal commas, while "-6 dB" and the other
    // whole limits in the detail look the same in both languages.
    EXPECT_EQ(mono->title.fr, "Réduction stéréo : perte de niveau à la sommation mono (-7,0 dB, sous 250 Hz -2,2 dB), "
                              "à écouter.");
    // 0.145 of the time is 15 % in single precision, as everywhere else in the reports.
    EXPECT_EQ(mono->detail.en,
              "Mono sum -7.0 dB (threshold -6 dB), below 250 Hz -2.2 dB (threshold -4 dB); in opposition (r < -0.5) "
              "15% of the time (threshold 5%); median correlation -0.12. Identical signals: 0 dB, independent: -3 "
              "dB. Signal analysed: Quillon's monitoring stereo fold-down of its 7.1.4 render (ITU coefficients), not "
              "your mixing tool's stereo render.");
    // The percent sign follows a space here, "15 %", where the English text has "15%".
    EXPECT_EQ(mono->detail.fr,
              "Sommation mono -7,0 dB (seuil -6 dB), sous 250 Hz -2,2 dB (seuil -4 dB) ; en opposition (r < -0,5) 15 "
              "% du temps (seuil 5 %) ; corrélation médiane -0,12. Signaux identiques : 0 dB, indépendants : -3 dB. "
              "Signal analysé : réduction stéréo de contrôle du rendu 7.1.4 de Quillon (coefficients ITU), pas le "
              "rendu stéréo de votre logiciel.");
    EXPECT_EQ(mono->why.en, "Elements in phase opposition cancel when summed to mono (Bluetooth speaker, phone, "
                            "radio): they lose level, often in the low end first.");
    EXPECT_EQ(mono->why.fr, "Des éléments en opposition de phase s'annulent à la sommation mono (enceinte Bluetooth, "
                            "téléphone, radio) : ils perdent du niveau, souvent d'abord dans le grave.");
    EXPECT_EQ(mono->listen.en, "Listen to the stereo version in mono at the times shown.");
    EXPECT_EQ(mono->listen.fr, "Écouter la version stéréo en mono aux instants indiqués.");
}

TEST(MonitoringSection, HeadphonePairNeverRaisesAnObservation)
{
    BinauralCalibration cal = calibration();
    // Each loss and the opposition share lie far beyond the limits that would make the fold-down a
    // Check. The fold-down itself keeps its harmless baseline, so an observation could come only
    // from the headphone pair.
    cal.binauralPair = measuredPair(-20.0f, -30.0f, 0.9f, -0.9f);
    MixAnalysisReport report = validMixReport();
    addMonitoringSection(report, cal);
    EXPECT_TRUE(metricWithKey(report, "phase.binaural"));
    EXPECT_TRUE(report.observations.empty());
}

TEST(MonitoringSection, SortsTheObservationsAgainKeepingEqualOnesInOrder)
{
    MixAnalysisReport report = validMixReport();
    // Uses the key as the text in both languages, since only the order matters here.
    const auto add = [&report](const char* key, MixSection section, ObservationSeverity severity) {
        addObservation(report, key, section, severity, MeasurementKind::Measured, {key, key});
    };
    // Added out of order on purpose, with two Notes in the same section to show whether equal
    // entries keep their order.
    add("space.check", MixSection::UseOfSpace, ObservationSeverity::Check);
    add("att.note.first", MixSection::PointsOfAttention, ObservationSeverity::Note);
    add("dyn.note", MixSection::DynamicsAndBalance, ObservationSeverity::Note);
    add("att.note.second", MixSection::PointsOfAttention, ObservationSeverity::Note);
    add("phase.info", MixSection::PhaseAndMonoCompatibility, ObservationSeverity::Info);
    // Puts the report in sorted order first, so that the new observation has to find its place in
    // a list already sorted.
    sortObservations(report);

    BinauralCalibration cal = calibration();
    cal.foldDownPair = measuredPair(-7.0f, -2.0f, 0.01f); // a Note in the phase section
    addMonitoringSection(report, cal);
    // Severity decides first, Check before Note before Info, and then the section. The new phase
    // Note therefore goes after the dynamics Note and before the two attention Notes, while
    // phase.info stays last despite its earlier section.
    EXPECT_EQ(observationKeys(report), (std::vector<std::string>{"space.check", "dyn.note", "phase.mono",
                                                                 "att.note.first", "att.note.second", "phase.info"}));
}
} // namespace
} // namespace quillon

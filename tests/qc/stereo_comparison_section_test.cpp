// The immersive / stereo comparison section of the mix-analysis report: its metrics in both languages, each
// observation at its threshold, their order, and the limit it replaces.

#include "qc/stereo_comparison_section.h"

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
// Has to equal, character for character, the limit that the section replaces; sectionOf plants it
// in each report so that the replacement can be observed.
constexpr const char* stereoFileLimit =
    "Comparison with the stereo version needs the stereo file: load it in the comparison zone.";

/** A comparison that raises nothing: same loudness, range and length, in time, no drift. */
StereoComparison quietComparison()
{
    StereoComparison c;
    c.ok = true;
    c.stereoName = "title_stereo.wav";
    c.stereoDurationSeconds = 185.25;
    c.immersiveDurationSeconds = 185.25;
    c.stereoFileRate = 44100.0;
    c.sampleRate = 48000.0;
    c.renderOutput = "7.1.4";
    // The stereo side is 1 LU louder and has 1 LU less range than the render, both under the 3 LU
    // at which an observation is raised. Tests change one value from here, so whatever appears
    // comes from that change.
    c.stereoLoudness.integrated = -20.0f;
    c.stereoLoudness.loudnessRange = 7.0f;
    c.stereoLoudness.truePeak = -1.5f;
    c.renderLoudness.integrated = -21.0f;
    c.renderLoudness.loudnessRange = 8.0f;
    c.renderLoudness.truePeak = -3.25f;
    c.alignment.found = true;
    c.alignment.confidence = 0.934f;
    // In order: gain of the immersive side, gain of the stereo side, peak margin, manual trim. The
    // -1 dB brings the stereo from -20 down to the render's -21 LUFS. The negative zero must still
    // print as "0.0" without a sign.
    c.levelMatch = {-0.0f, -1.0f, 0.0f, 0.0f};
    return c;
}

// Keeps the order of the list, so a comparison with the result checks the order of the
// observations as well as their presence.
std::vector<std::string> keysOf(const std::vector<MixObservation>& observations)
{
    std::vector<std::string> keys;
    for (const auto& o : observations)
        keys.push_back(o.key);
    return keys;
}

// Returns the first metric with this key, or null when there is none. The pointer leads into the
// report's own list, so it is good only while that report exists and its list is unchanged.
const MixMetric* metric(const MixAnalysisReport& report, const std::string& key)
{
    for (const auto& m : report.comparisonMetrics)
        if (m.key == key)
            return &m;
    return nullptr;
}

// The same lookup for the observations, with the same lifetime rule.
const MixObservation* observation(const MixAnalysisReport& report, const std::string& key)
{
    for (const auto& o : report.comparisonObservations)
        if (o.key == key)
            return &o;
    return nullptr;
}

// Runs the section on a fresh report holding two limits: one it must leave alone and the one it
// replaces. The French text of the second is a stand-alone phrase, so the replacement cannot
// depend on the usual French wording.
MixAnalysisReport sectionOf(const StereoComparison& c)
{
    MixAnalysisReport report;
    report.valid = true;
    report.limits = {{"Another limit.", "Une autre limite."}, {stereoFileLimit, "La comparaison demande le fichier."}};
    addStereoComparisonSection(report, c);
    return report;
}

// Starts from a report that already holds a successful comparison, because the failed one must
// also clear what the earlier run left there.
TEST(StereoComparisonSection, ComparisonThatFailedLeavesNoTrace)
{
    MixAnalysisReport report = sectionOf(quietComparison());
    ASSERT_TRUE(report.hasComparison);
    // The successful run has replaced this limit, so it is put back to see that a failed
    // comparison keeps it: the stereo file is still needed.
    report.limits = {{stereoFileLimit, ""}};
    StereoComparison failed = quietComparison();
    failed.ok = false;
    addStereoComparisonSection(report, failed);
    EXPECT_FALSE(report.hasComparison);
    EXPECT_TRUE(report.comparisonMetrics.empty());
    EXPECT_TRUE(report.comparisonObservations.empty());
    EXPECT_EQ(report.limits.front().en, stereoFileLimit);
}

// Compares every metric in full, in both languages and in the order of the report. Values that are
// halfway cases in binary round to even: a true peak of -3.25 shows as -3.2 and a duration of
// 185.25 s as 3:05.2.
TEST(StereoComparisonSection, MetricsInBothLanguages)
{
    auto c = quietComparison();
    c.stereoName = "mix 2.1.wav";
    c.stereoDurationSeconds = 185.25;
    // Makes the stereo 50 ms longer: 0.05 x 48000 = 2400 samples and 0.05 x 24 = 1.2 frames. The
    // difference is stereo minus immersive, hence its plus sign.
    c.immersiveDurationSeconds = 185.2;
    c.alignment.offsetSeconds = 0.0;
    // Trim and margin are both large enough to be mentioned, so the gains text carries both of its
    // optional parts.
    c.levelMatch = {-2.5f, -4.0f, -1.5f, 1.0f};
    // A valid drift adds the start and end offsets to the offset metric. The overall offset is 0,
    // which shows that these two are printed from their own fields.
    c.alignment.driftValid = true;
    c.alignment.firstOffsetSeconds = 0.0123;
    c.alignment.firstTimeSeconds = 30.5;
    c.alignment.lastOffsetSeconds = -0.004;
    c.alignment.lastTimeSeconds = 150.25;
    const auto report = sectionOf(c);

    struct Case
    {
        const char* key;
        MixSection section;
        MeasurementKind kind;
        BilingualText label;
        BilingualText value;
    };
    const auto dyn = MixSection::DynamicsAndBalance;
    const auto estimated = MeasurementKind::Estimated;
    // The peak to loudness ratio is true peak minus integrated loudness: -1.5 + 20.0 = 18.5 for
    // the stereo and -3.25 + 21.0 = 17.75, shown as 17.8, for the render.
    const std::vector<Case> cases = {
        // The file name takes its decimal comma; the minutes:seconds time keeps its point in French.
        {"stereo.file",
         dyn,
         MeasurementKind::Measured,
         {"Stereo version", "Version stéréo"},
         {"mix 2.1.wav (3:05.2, 44.1 kHz)", "mix 2,1.wav (3:05.2, 44,1 kHz)"}},
        {"stereo.lufs",
         dyn,
         estimated,
         {"Integrated loudness: stereo / immersive (7.1.4)", "Loudness intégrée : stéréo / immersif (7.1.4)"},
         {"-20.0 / -21.0 LUFS", "-20,0 / -21,0 LUFS"}},
        {"stereo.lra",
         dyn,
         estimated,
         {"Loudness range (LRA): stereo / immersive", "Plage de loudness (LRA) : stéréo / immersif"},
         {"7.0 / 8.0 LU", "7,0 / 8,0 LU"}},
        {"stereo.tp",
         dyn,
         estimated,
         {"True peak: stereo / immersive", "True peak : stéréo / immersif"},
         {"-1.5 / -3.2 dBTP", "-1,5 / -3,2 dBTP"}},
        {"stereo.plr",
         dyn,
         estimated,
         {"Peak to loudness (PLR): stereo / immersive", "Rapport crête / loudness (PLR) : stéréo / immersif"},
         {"18.5 / 17.8 dB", "18,5 / 17,8 dB"}},
        {"stereo.gains",
         dyn,
         estimated,
         {"Level matching for listening: immersive / stereo", "Égalisation pour l'écoute : immersif / stéréo"},
         {"-2.5 / -4.0 dB (immersive level adjusted by +1.0 dB from equal loudness) (incl. -1.5 dB peak margin)",
          "-2,5 / -4,0 dB (niveau de l'immersif retouché de +1,0 dB par rapport à la loudness égale) (dont -1,5 dB "
          "de marge de crête)"}},
        {"stereo.duration",
         MixSection::DynamicsAndBalance,
         MeasurementKind::Measured,
         {"Duration: immersive / stereo", "Durée : immersif / stéréo"},
         {"3:05.200 / 3:05.250 (difference +50.0 ms, 2400 samples, 1.2 frames at 24 fps)",
          "3:05.200 / 3:05.250 (écart +50,0 ms, 2400 échantillons, 1,2 images à 24 i/s)"}},
        {"stereo.offset",
         dyn,
         estimated,
         {"Time offset of the stereo version", "Décalage temporel de la version stéréo"},
         {"+0.0 ms (correlation 0.93); start +12.3 ms at 0:30.5, end -4.0 ms at 2:30.2",
          "+0,0 ms (corrélation 0,93) ; début +12,3 ms à 0:30.5, fin -4,0 ms à 2:30.2"}},
    };
    // Fixes the number of metrics before the loop uses one index for both lists.
    ASSERT_EQ(report.comparisonMetrics.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& m = report.comparisonMetrics[i];
        const auto& expected = cases[i];
        EXPECT_EQ(m.key, expected.key);
        EXPECT_EQ(m.section, expected.section) << expected.key;
        EXPECT_EQ(m.kind, expected.kind) << expected.key;
        EXPECT_EQ(m.label.en, expected.label.en) << expected.key;
        EXPECT_EQ(m.label.fr, expected.label.fr) << expected.key;
        EXPECT_EQ(m.value.en, expected.value.en) << expected.key;
        EXPECT_EQ(m.value.fr, expected.value.fr) << expected.key;
    }
}

// Each case changes the quiet comparison in one respect and looks at a single metric. A reading
// that is missing, left at its default or set to -1000, shows as "-" on its own side while the
// other side keeps its figure.
TEST(StereoComparisonSection, MetricNotesAndMissingReadings)
{
    struct Case
    {
        const char* name;
        std::function<void(StereoComparison&)> change;
        const char* key;
        const char* english;
    };
    const std::vector<Case> cases = {
        {"small_trim_and_margin_unmentioned",
         [](StereoComparison& c) {
             // Both 0.04 dB values would print as 0.0, so the text leaves out the trim and the
             // margin instead of showing an empty remark.
             c.levelMatch = {0.0f, -1.0f, -0.04f, 0.04f};
         },
         "stereo.gains", "0.0 / -1.0 dB"},
        {"negative_trim",
         [](StereoComparison& c) {
             c.levelMatch = {-2.0f, 0.0f, 0.0f, -2.0f};
         },
         "stereo.gains", "-2.0 / 0.0 dB (immersive level adjusted by -2.0 dB from equal loudness)"},
        {"no_render_loudness", [](StereoComparison& c) { c.renderLoudness = {}; }, "stereo.lufs", "-20.0 / - LUFS"},
        // A ratio without both its readings has no value; neither has a range that was never measured.
        {"no_true_peak", [](StereoComparison& c) { c.stereoLoudness.truePeak = -1000.0f; }, "stereo.plr",
         "- / 17.8 dB"},
        {"no_stereo_loudness", [](StereoComparison& c) { c.stereoLoudness = {}; }, "stereo.plr", "- / 17.8 dB"},
        {"no_stereo_range", [](StereoComparison& c) { c.stereoLoudness.loudnessRange = -1000.0f; }, "stereo.lra",
         "- / 8.0 LU"},
        {"no_drift_part_without_valid_drift", [](StereoComparison& c) { c.alignment.offsetSeconds = -0.0123; },
         "stereo.offset", "-12.3 ms (correlation 0.93)"},
        {"polarity_inverted_after_the_correlation",
         [](StereoComparison& c) {
             // An inverted polarity is told after the correlation, even when no drift part
             // follows.
             c.alignment.offsetSeconds = -0.0123;
             c.alignment.polarityInverted = true;
         },
         "stereo.offset", "-12.3 ms (correlation 0.93); polarity inverted"},
        {"no_file_name_dots_touched_after_letters", [](StereoComparison& c) { c.stereoName = "take.2.wav"; },
         "stereo.file", "take.2.wav (3:05.2, 44.1 kHz)"},
    };
    for (const auto& c : cases)
    {
        auto comparison = quietComparison();
        c.change(comparison);
        const auto report = sectionOf(comparison);
        const auto* m = metric(report, c.key);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->value.en, c.english) << c.name;
    }
    // A dot between two digits becomes a comma in the French text, as in "2.1", but one after a
    // letter does not, so "take.2.wav" keeps its name while the 44.1 kHz next to it changes.
    auto comparison = quietComparison();
    comparison.stereoName = "take.2.wav";
    // The report is a temporary here. The pointer from metric holds until the end of this
    // statement and must not be stored.
    EXPECT_EQ(metric(sectionOf(comparison), "stereo.file")->value.fr, "take.2.wav (3:05.2, 44,1 kHz)");
}

// One change to the quiet comparison and the observations it must raise; an empty list means that
// the change stays under its threshold or has no reading to judge.
struct ObservationCase
{
    const char* name;
    std::function<void(StereoComparison&)> change;
    std::vector<std::string> keys; ///< the observations raised, in order
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ObservationCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoComparisonObservations : public ::testing::TestWithParam<ObservationCase>
{
};

// The whole key list is compared, so a case fails on an extra observation or a wrong order as well
// as on a missing one.
TEST_P(StereoComparisonObservations, RaisedAtTheirThresholds)
{
    auto comparison = quietComparison();
    GetParam().change(comparison);
    const auto report = sectionOf(comparison);
    EXPECT_EQ(keysOf(report.comparisonObservations), GetParam().keys);
    EXPECT_EQ(report.comparisonMetrics.size(), 8u) << "every metric, whatever is raised";
}

// Sets a drift that starts at an offset of 10 ms and changes by changeSeconds between the two
// times. The rate is the change over the time between them: 0.006 s from 10 s to 130 s is 50 ppm,
// and from 10 s to 60 s it is 120 ppm. The overall offset is left as it was.
void setDrift(StereoComparison& c, double changeSeconds, double fromSeconds, double toSeconds)
{
    c.alignment.driftValid = true;
    c.alignment.firstOffsetSeconds = 0.010;
    c.alignment.lastOffsetSeconds = 0.010 + changeSeconds;
    c.alignment.firstTimeSeconds = fromSeconds;
    c.alignment.lastTimeSeconds = toSeconds;
}

// Pairs of cases stand on either side of a limit. Loudness and range count from 3 LU, whichever
// version has more. One frame at 24 fps is 41.67 ms, so 41.7 ms raises the duration note and 40 ms
// does not. An offset counts from 1 ms in either direction. A drift needs both 5 ms and 100 ppm: 6
// ms at 50 ppm and 4 ms at 200 ppm each meet one condition and raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, StereoComparisonObservations,
    ::testing::Values(
        ObservationCase{"nothing", [](StereoComparison&) {}, {}},
        ObservationCase{"louder_at_3_lu",
                        [](StereoComparison& c)
                        {
                            // Exactly 3 LU apart, which already counts.
                            c.stereoLoudness.integrated = -18.0f;
                            c.renderLoudness.integrated = -21.0f;
                        },
                        {"stereo.louder"}},
        ObservationCase{"louder_at_2_99_lu_nothing",
                        [](StereoComparison& c)
                        {
                            // 2.99 LU apart, which still prints as 3.0 but is under the limit: the
                            // unrounded value decides.
                            c.stereoLoudness.integrated = -18.01f;
                            c.renderLoudness.integrated = -21.0f;
                        },
                        {}},
        ObservationCase{
            "immersive_louder", [](StereoComparison& c) { c.stereoLoudness.integrated = -25.0f; }, {"stereo.louder"}},
        ObservationCase{
            "range_3_lu_apart", [](StereoComparison& c) { c.renderLoudness.loudnessRange = 10.0f; }, {"stereo.lra"}},
        ObservationCase{"no_render_loudness_no_level_or_range_note",
                        [](StereoComparison& c)
                        {
                            // Without a render loudness the range is not judged either, although
                            // 20 against 7 LU is far beyond 3 LU.
                            c.renderLoudness.integrated = -1000.0f;
                            c.stereoLoudness.integrated = -10.0f;
                            c.renderLoudness.loudnessRange = 20.0f;
                        },
                        {}},
        // A version shorter than the short-term window has no range to compare.
        ObservationCase{"no_stereo_range_no_range_note",
                        [](StereoComparison& c)
                        {
                            // Loudness is present on both sides here, so the range is the only
                            // reading missing. Taken as a number, -1000 would look like a huge
                            // difference.
                            c.stereoLoudness.loudnessRange = -1000.0f;
                            c.renderLoudness.loudnessRange = 20.0f;
                        },
                        {}},
        ObservationCase{"stereo_loudness_not_finite_no_level_note",
                        [](StereoComparison& c)
                        { c.stereoLoudness.integrated = std::numeric_limits<float>::infinity(); },
                        {}},
        ObservationCase{"longer_by_just_over_a_frame",
                        [](StereoComparison& c) { c.stereoDurationSeconds = c.immersiveDurationSeconds + 0.0417; },
                        {"stereo.duration"}},
        ObservationCase{"longer_by_under_a_frame",
                        [](StereoComparison& c) { c.stereoDurationSeconds = c.immersiveDurationSeconds + 0.04; },
                        {}},
        ObservationCase{
            "offset_half_a_millisecond", [](StereoComparison& c) { c.alignment.offsetSeconds = 0.0005; }, {}},
        ObservationCase{
            "offset_a_millisecond", [](StereoComparison& c) { c.alignment.offsetSeconds = -0.001; }, {"stereo.offset"}},
        ObservationCase{"not_found_whatever_the_offset",
                        [](StereoComparison& c)
                        {
                            // An offset of 500 ms would be reported if the alignment had been
                            // found. Without one the figure means nothing, and stereo.align says
                            // so in its place.
                            c.alignment.found = false;
                            c.alignment.offsetSeconds = 0.5;
                        },
                        {"stereo.align"}},
        ObservationCase{"drift_50_ppm", [](StereoComparison& c) { setDrift(c, 0.006, 10.0, 130.0); }, {}},
        ObservationCase{"drift_120_ppm", [](StereoComparison& c) { setDrift(c, 0.006, 10.0, 60.0); }, {"stereo.drift"}},
        ObservationCase{"drift_fast_but_under_5_ms", [](StereoComparison& c) { setDrift(c, 0.004, 10.0, 30.0); }, {}},
        ObservationCase{"drift_not_valid",
                        [](StereoComparison& c)
                        {
                            // The same figures as in drift_120_ppm, which raises an observation;
                            // the flag cleared on the next line is what silences it.
                            setDrift(c, 0.006, 10.0, 60.0);
                            c.alignment.driftValid = false;
                        },
                        {}},
        ObservationCase{"order_whatever_the_severities",
                        [](StereoComparison& c)
                        {
                            // Raises everything that can occur together, with severities that are
                            // not sorted: stereo.align is a Check and still comes last. The offset
                            // of 0.2 s stays out of the list because the alignment was not found.
                            c.stereoLoudness.integrated = -15.0f;
                            c.renderLoudness.loudnessRange = 12.0f;
                            c.stereoDurationSeconds += 1.0;
                            c.alignment.found = false;
                            c.alignment.offsetSeconds = 0.2;
                            // A change of -10 ms over 50 s is 200 ppm; the direction does not
                            // matter for the threshold.
                            setDrift(c, -0.01, 10.0, 60.0);
                            c.spectralCompared = true;
                            // The first note is one where the stereo has less and the second one
                            // where it has more, yet stereo.missing comes before stereo.extra. The
                            // order follows the kind of observation, not the order of the notes.
                            c.spectralNotes = {{40.0, 45.0, 500.0f, 1000.0f, 6.0f, false},
                                               {20.0, 25.0, 500.0f, 1000.0f, 6.0f, true}};
                        },
                        std::vector<std::string>{"stereo.louder", "stereo.lra", "stereo.duration", "stereo.missing",
                                                 "stereo.extra", "stereo.drift", "stereo.align"}},
        ObservationCase{"offset_before_content",
                        [](StereoComparison& c)
                        {
                            // An alignment that was found reports its offset before the spectral
                            // result, while a failed one is told after it, as the case above
                            // shows.
                            c.alignment.offsetSeconds = 0.02;
                            c.spectralCompared = true;
                        },
                        {"stereo.offset", "stereo.content"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A positive offset means that the stereo is late. The polarity goes into the title of the
// observation and into the metric, where it stands between the correlation and the drift part.
TEST(StereoComparisonSection, AnInvertedPolarityIsToldWithTheOffsetInBothLanguages)
{
    auto c = quietComparison();
    c.alignment.offsetSeconds = 0.1374;
    c.alignment.polarityInverted = true;
    // The offset falls from 10 to 4 ms, so the drift part shows two figures that both differ from
    // the overall 137.4 ms.
    setDrift(c, -0.006, 10.0, 60.0);
    const auto report = sectionOf(c);
    const auto* offset = observation(report, "stereo.offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->title.en,
              "The stereo version is late by 137.4 ms compared with the immersive mix, with its polarity inverted.");
    EXPECT_EQ(offset->title.fr,
              "La version stéréo est en retard de 137,4 ms sur le mix immersif, avec sa polarité inversée.");
    const auto* shown = metric(report, "stereo.offset");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->value.en, "+137.4 ms (correlation 0.93); polarity inverted; start +10.0 ms at 0:10.0, end "
                               "+4.0 ms at 1:00.0");
    EXPECT_EQ(shown->value.fr, "+137,4 ms (corrélation 0,93) ; polarité inversée ; début +10,0 ms à 0:10.0, fin "
                               "+4,0 ms à 1:00.0");
}

// Takes the full wording of the five observations that can stand side by side when the alignment
// is found, then turns the alignment off to read the one that replaces the offset.
TEST(StereoComparisonSection, ObservationTexts)
{
    auto c = quietComparison();
    c.stereoLoudness.integrated = -18.0f;
    c.renderLoudness.integrated = -21.0f;
    // The stereo range stays at 7 LU, so the difference is 3.5 LU in favour of the render.
    c.renderLoudness.loudnessRange = 10.5f;
    c.immersiveDurationSeconds = 185.0;
    // Longer by 41.7 ms, just over one frame: shown as 42 ms and as 1.0 frames, since 0.0417 x 24
    // = 1.0008. In samples, 185.0417 x 48000 = 8882001.6 gives 8882002. The count uses the
    // comparison's 48 kHz, not the 44.1 kHz of the stereo file.
    c.stereoDurationSeconds = 185.0417;
    c.alignment.offsetSeconds = 0.1374;
    // A change of -6 ms over 50 s is 120 ppm. The title gives the size of the change without its
    // sign, and the detail gives both offsets.
    setDrift(c, -0.006, 10.0, 60.0);
    const auto report = sectionOf(c);

    struct Case
    {
        const char* key;
        ObservationSeverity severity;
        MixSection section;
        BilingualText title;
        // Left empty for an observation that has no detail; the comparison then requires the
        // detail to be empty.
        std::string detailEn;
    };
    const auto attention = MixSection::PointsOfAttention;
    for (const auto& t :
         {Case{"stereo.louder",
               ObservationSeverity::Info,
               MixSection::DynamicsAndBalance,
               {"The stereo version is 3.0 LU louder than the immersive mix.",
                "La version stéréo est plus forte de 3,0 LU que le mix immersif."},
               ""},
          Case{"stereo.lra",
               ObservationSeverity::Info,
               MixSection::DynamicsAndBalance,
               {"The immersive mix keeps 3.5 LU more loudness range than the stereo version.",
                "Le mix immersif garde 3,5 LU de plage de loudness de plus que la version stéréo."},
               ""},
          Case{"stereo.duration",
               ObservationSeverity::Note,
               attention,
               {"The stereo version is longer by 42 ms (1.0 frames at 24 fps).",
                "La version stéréo est plus longue de 42 ms (1,0 images à 24 i/s)."},
               "Immersive 3:05.000 (8880000 samples), stereo 3:05.042 (8882002 samples at 48.0 kHz). Threshold: 1 "
               "frame."},
          Case{"stereo.offset",
               ObservationSeverity::Note,
               attention,
               {"The stereo version is late by 137.4 ms compared with the immersive mix.",
                "La version stéréo est en retard de 137,4 ms sur le mix immersif."},
               "Measured on the waveforms (correlation 0.93); accuracy about 1 ms when the two masters are processed "
               "differently. Threshold: 1 ms."},
          Case{"stereo.drift",
               ObservationSeverity::Check,
               attention,
               {"The two versions do not run at the same speed: the offset changes by 6.0 ms between 0:10.0 and "
                "1:00.0.",
                "Les deux versions n'ont pas la même vitesse : le décalage change de 6,0 ms entre 0:10.0 et 1:00.0."},
               "Offset +10.0 ms at 0:10.0, +4.0 ms at 1:00.0 (120 ppm). Thresholds: 5 ms and 100 ppm."}})
    {
        const auto* o = observation(report, t.key);
        ASSERT_NE(o, nullptr) << t.key;
        EXPECT_EQ(o->severity, t.severity) << t.key;
        EXPECT_EQ(o->section, t.section) << t.key;
        EXPECT_EQ(o->title.en, t.title.en) << t.key;
        EXPECT_EQ(o->title.fr, t.title.fr) << t.key;
        EXPECT_EQ(o->detail.en, t.detailEn) << t.key;
        // Each of these observations must explain why it matters, but the wording is left free.
        EXPECT_FALSE(o->why.en.empty()) << t.key;
        // These observations concern the programme as a whole, so they offer no passage to jump
        // to.
        EXPECT_TRUE(o->times.empty()) << t.key;
    }
    EXPECT_EQ(observation(report, "stereo.drift")->detail.fr,
              "Décalage +10,0 ms à 0:10.0, +4,0 ms à 1:00.0 (120 ppm). Seuils : 5 ms et 100 ppm.");

    // The measured offset is still in the comparison, but the report now gives the uncertain
    // alignment in its place, with the confidence of 0.456 rounded to 0.46.
    c.alignment.found = false;
    c.alignment.confidence = 0.456f;
    const auto uncertain = sectionOf(c);
    const auto* align = observation(uncertain, "stereo.align");
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->detail.en, "Correlation 0.46 (reliable from 0.50).");
    EXPECT_EQ(align->detail.fr, "Corrélation 0,46 (fiable à partir de 0,50).");
    EXPECT_EQ(align->severity, ObservationSeverity::Check);
}

// Gives names to the six positions of the note, which are easy to swap in a bare list: two times
// in seconds, two frequencies in hertz, a level in decibels and which side has more.
SpectralNote noteOf(double start, double end, float low, float high, float meanDb, bool stereoHasMore)
{
    return {start, end, low, high, meanDb, stereoHasMore};
}

// Notes are grouped by the side that has more. More in the stereo becomes stereo.missing, a Check,
// as the ADM may lack an element; more in the ADM becomes stereo.extra, a milder Note.
TEST(StereoComparisonSection, ContentFoundInOneVersionOnly)
{
    auto c = quietComparison();
    c.spectralCompared = true;
    // The later passage is given first on purpose: the title, the detail and the times must follow
    // the start time, so 0:30.0 comes before 1:35.2.
    c.spectralNotes = {noteOf(95.25, 101.0, 2000.0f, 5600.0f, 7.25f, true),
                       noteOf(12.0, 16.5, 125.0f, 250.0f, 9.0f, false),
                       noteOf(30.0, 34.0, 707.0f, 1414.0f, 6.0f, true)};
    auto report = sectionOf(c);
    EXPECT_EQ(keysOf(report.comparisonObservations), (std::vector<std::string>{"stereo.missing", "stereo.extra"}));

    const auto* missing = observation(report, "stereo.missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->severity, ObservationSeverity::Check);
    EXPECT_EQ(missing->title.en, "The stereo version contains clearly more than the ADM in 2 passage(s), from 0:30.0: "
                                 "an element may be missing from the ADM.");
    EXPECT_EQ(missing->title.fr, "La version stéréo contient nettement plus que l'ADM dans 2 passage(s), dès 0:30.0 : "
                                 "un élément manque peut-être dans l'ADM.");
    // Frequencies change unit at 1000 Hz, so 707 stays in hertz and 1414 becomes 1.4 kHz. The mean
    // of 7.25 dB is halfway and rounds to the even 7.2.
    EXPECT_EQ(missing->detail.en,
              "0:30.0 - 0:34.0, 707 Hz - 1.4 kHz, +6.0 dB; 1:35.2 - 1:41.0, 2.0 kHz - 5.6 kHz, +7.2 dB. Difference "
              "beyond the usual difference between the two versions, in the frequency range shown. Threshold: 5 dB "
              "over at least 3 s.");
    EXPECT_EQ(missing->detail.fr,
              "0:30.0 - 0:34.0, 707 Hz - 1,4 kHz, +6,0 dB ; 1:35.2 - 1:41.0, 2,0 kHz - 5,6 kHz, +7,2 dB. Écart "
              "au-delà de la différence habituelle entre les deux versions, dans la zone de fréquences indiquée. "
              "Seuil : 5 dB pendant au moins 3 s.");
    // The times keep their full precision for seeking: 95.25 here, where the text shows 1:35.2.
    EXPECT_EQ(missing->times, (std::vector<double>{30.0, 95.25}));

    const auto* extra = observation(report, "stereo.extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->severity, ObservationSeverity::Note);
    EXPECT_EQ(extra->title.en, "The ADM contains clearly more than the stereo version in 1 passage(s), from 0:12.0: "
                               "an element may exist only in the immersive mix.");
    EXPECT_EQ(extra->times, (std::vector<double>{12.0}));
    EXPECT_EQ(extra->listen.en, "In A/B at matched level, listen to these passages: which element is heard in one "
                                "version only?");

    // Compared and nothing found: the note of what cannot be seen, with its thresholds.
    c.spectralNotes.clear();
    // Replaces the lists that missing and extra point into, so neither pointer may be used after
    // this.
    report = sectionOf(c);
    EXPECT_EQ(keysOf(report.comparisonObservations), (std::vector<std::string>{"stereo.content"}));
    const auto* content = observation(report, "stereo.content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->severity, ObservationSeverity::Info);
    EXPECT_EQ(content->title.en, "No element found in one version only (passages of 3 s or more).");
    EXPECT_EQ(content->detail.en,
              "Not detected: an element shorter than 3 s, quieter than 5 dB in its frequency range, playing during the "
              "whole track, or covering the whole spectrum evenly (it looks like a level difference).");
    // Nothing was found, so there is no passage to listen to.
    EXPECT_TRUE(content->times.empty());

    // Not compared: none of the three.
    c.spectralCompared = false;
    // A quiet comparison raises nothing else, so the list is empty. An absent stereo.content thus
    // means that the spectra were not compared, which differs from compared with nothing found.
    EXPECT_TRUE(sectionOf(c).comparisonObservations.empty());
}

// The limit that asks for the stereo file makes no sense once the file has been compared. It gives
// way to one on the reach of the comparison, which names the render layout.
TEST(StereoComparisonSection, LimitAskingForTheStereoFileIsReplaced)
{
    const auto report = sectionOf(quietComparison());
    // Still two entries: the new text takes the place of the old one instead of being added after
    // it, and the unrelated limit keeps its position.
    ASSERT_EQ(report.limits.size(), 2u);
    EXPECT_EQ(report.limits[0].en, "Another limit.");
    EXPECT_EQ(report.limits[1].en, "Immersive / stereo comparison: the immersive side is measured on Quillon's render "
                                   "(7.1.4), not on the final renderer or delivery encoding.");
    EXPECT_EQ(report.limits[1].fr, "Comparaison immersif / stéréo : le côté immersif est mesuré sur le rendu de "
                                   "Quillon (7.1.4), pas sur le renderer final ni l'encodage de diffusion.");
    EXPECT_TRUE(report.metrics.empty()) << "the mix metrics are left alone";
}
} // namespace
} // namespace quillon

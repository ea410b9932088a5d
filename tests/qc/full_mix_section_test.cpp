// The full-mix section of the mix-analysis report: loudness, range, true peak and PLR of the render with
// their observations, the front / back balance of its 5.1 render, and render pairs in phase opposition.

#include "qc/full_mix_section.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qc/phase_opposition.h"
#include "support/mix_inputs.h"

namespace quillon
{
namespace
{
using testing::metricWithKey;
using testing::observationKeys;
using testing::observationWithKey;
using testing::validMixReport;

/** A render that raises nothing: -16 LUFS, 8 LU of range, -1 dBTP, front 6 LU above the back, 100 s long. */
MixRender quietRender()
{
    // The tests below start from this render and change only the fields they are about, so an
    // observation that appears can be traced to a changed field. The readings stay clear of the
    // limits the tests pin down: range 8 against 4, peak to loudness -1 - (-16) = 15 against 8,
    // front minus back -18 - (-24) = 6 against 3.
    MixRender render;
    render.ok = true;
    render.layout = "7.1.4";
    render.loudness.integrated = -16.0f;
    render.loudness.loudnessRange = 8.0f;
    render.loudness.truePeak = -1.0f;
    render.frontLoudness = -18.0f;
    render.backLoudness = -24.0f;
    // The time of the last point in the series gives the programme length. The phase tests depend
    // on it: the time a pair spends in opposition is divided by these 100 s, and with an empty
    // series no coverage can be worked out.
    LoudnessPoint last;
    last.timeSeconds = 100.0;
    render.loudnessSeries = {LoudnessPoint{}, last};
    return render;
}

// Pins the metrics' keys, order, texts in both languages, section and kind when no limit is
// crossed.
TEST(FullMixSection, MetricsOfAQuietRenderInOrder)
{
    MixAnalysisReport report = validMixReport();
    addFullMixSection(report, quietRender());
    std::vector<std::string> keys;
    for (const auto& m : report.metrics)
        keys.push_back(m.key);
    // The whole key list is compared, so a metric that is missing, added or moved fails here,
    // before the texts are looked at.
    EXPECT_EQ(keys, (std::vector<std::string>{"loudness.full", "lra", "truepeak.render", "plr", "balance.fb51"}));
    EXPECT_TRUE(report.observations.empty());

    // One expected metric; the key both finds the metric in the report and labels a failure.
    struct Expected
    {
        const char* key;
        std::string labelEn, labelFr, valueEn, valueFr;
        MixSection section;
    };
    // Values derived from the quiet render: the PLR is -1 - (-16) = 15 dB and the balance is -18 -
    // (-24) = 6 LU. French values differ only in the decimal comma. The balance label names the
    // 5.1 render even though the layout is 7.1.4, and it is the one metric filed under use of
    // space.
    const std::vector<Expected> expected = {
        {"loudness.full", "Integrated loudness, full mix (Quillon 7.1.4 render)",
         "Loudness intégrée, mix complet (rendu 7.1.4 de Quillon)", "-16.0 LUFS", "-16,0 LUFS",
         MixSection::DynamicsAndBalance},
        {"lra", "Loudness range (LRA), full mix (Quillon 7.1.4 render)",
         "Plage de loudness (LRA), mix complet (rendu 7.1.4 de Quillon)", "8.0 LU", "8,0 LU",
         MixSection::DynamicsAndBalance},
        {"truepeak.render", "True peak, full mix (Quillon 7.1.4 render)",
         "True peak, mix complet (rendu 7.1.4 de Quillon)", "-1.0 dBTP", "-1,0 dBTP", MixSection::DynamicsAndBalance},
        {"plr", "Peak to loudness ratio (PLR), full mix (Quillon 7.1.4 render)",
         "Rapport crête / loudness (PLR), mix complet (rendu 7.1.4 de Quillon)", "15.0 dB", "15,0 dB",
         MixSection::DynamicsAndBalance},
        {"balance.fb51", "Front - back, Quillon 5.1 render (BS.1770 integrated, L C R vs Ls Rs, no surround weighting)",
         "Avant - arrière, rendu 5.1 de Quillon (BS.1770 intégrée, L C R contre Ls Rs, sans pondération surround)",
         "6.0 LU", "6,0 LU", MixSection::UseOfSpace},
    };
    for (const auto& e : expected)
    {
        const MixMetric* m = metricWithKey(report, e.key);
        // Stops the test when the key is not found, because the lines below dereference the
        // pointer.
        ASSERT_TRUE(m) << e.key;
        EXPECT_EQ(m->label.en, e.labelEn) << e.key;
        EXPECT_EQ(m->label.fr, e.labelFr) << e.key;
        EXPECT_EQ(m->value.en, e.valueEn) << e.key;
        EXPECT_EQ(m->value.fr, e.valueFr) << e.key;
        EXPECT_EQ(m->section, e.section) << e.key;
        EXPECT_EQ(m->kind, MeasurementKind::Estimated) << e.key;
    }
}

// Both gates are tested apart: a failed render with a valid report, then a good render with an
// invalid report.
TEST(FullMixSection, NothingForAFailedRenderOrAnInvalidReport)
{
    MixRender failed = quietRender();
    failed.ok = false;
    // A range of 1 LU would raise "dyn.lra.low" in a render that is ok, so the empty observation
    // list shows that the failure flag is what holds it back.
    failed.loudness.loudnessRange = 1.0f;
    MixAnalysisReport report = validMixReport();
    addFullMixSection(report, failed);
    EXPECT_TRUE(report.metrics.empty());
    EXPECT_TRUE(report.observations.empty());

    // A default-constructed report counts as not valid. The quiet render would give a valid one
    // five metrics, so an empty list can only come from that check.
    MixAnalysisReport invalid;
    addFullMixSection(invalid, quietRender());
    EXPECT_TRUE(invalid.metrics.empty());
}

// One row of the loudness table: three readings that replace those of the quiet render, then what
// the report must hold.
struct LoudnessCase
{
    const char* name;
    float integrated;
    float range;
    float truePeak;
    // The metric itself stays when there is no reading; its text is then "-".
    std::string loudnessText;
    std::string plrText; ///< empty: no "plr" metric
    // The complete list of observation keys in report order, so an unexpected extra one also fails
    // the row.
    std::vector<std::string> observations;
};

TEST(FullMixSection, LoudnessRangeAndPeakToLoudnessObservations)
{
    // The rows sit on both sides of each limit. PLR is true peak minus integrated loudness: -9 -
    // (-16) = 7 is low, -8 - (-16) = 8 is not, so the test is strictly below 8. Range works the
    // same way around 4: 3.9 is low, 4.0 is not. A reading of -1000 counts as no value, so it must
    // neither enter a ratio nor pass for a very low range.
    const std::vector<LoudnessCase> cases = {
        {"no integrated loudness", -1000.0f, 8.0f, -1.0f, "-", "", {}},
        {"no true peak", -16.0f, 8.0f, -1000.0f, "-16.0 LUFS", "", {}},
        {"PLR 15", -16.0f, 8.0f, -1.0f, "-16.0 LUFS", "15.0 dB", {}},
        {"PLR 7", -16.0f, 8.0f, -9.0f, "-16.0 LUFS", "7.0 dB", {"dyn.plr.low"}},
        {"PLR 8 is not low", -16.0f, 8.0f, -8.0f, "-16.0 LUFS", "8.0 dB", {}},
        {"range 3.9", -16.0f, 3.9f, -1.0f, "-16.0 LUFS", "15.0 dB", {"dyn.lra.low"}},
        {"range 4.0", -16.0f, 4.0f, -1.0f, "-16.0 LUFS", "15.0 dB", {}},
        // A steady programme has a range, of 0 LU: the lowest there is.
        {"range 0: a steady programme", -16.0f, 0.0f, -1.0f, "-16.0 LUFS", "15.0 dB", {"dyn.lra.low"}},
        // No range at all (a programme shorter than the short-term window) is no low range.
        {"range without value", -16.0f, -1000.0f, -1.0f, "-16.0 LUFS", "15.0 dB", {}},
        {"both low, range first", -10.0f, 2.0f, -4.0f, "-10.0 LUFS", "6.0 dB", {"dyn.lra.low", "dyn.plr.low"}},
        // A reading that is not finite comes only from damaged data: no ratio is made from it.
        {"true peak not finite", -16.0f, 8.0f, std::numeric_limits<float>::infinity(), "-16.0 LUFS", "", {}},
    };
    for (const auto& c : cases)
    {
        MixRender render = quietRender();
        render.loudness.integrated = c.integrated;
        render.loudness.loudnessRange = c.range;
        render.loudness.truePeak = c.truePeak;
        MixAnalysisReport report = validMixReport();
        addFullMixSection(report, render);
        // "loudness.full" has to exist in all rows, even without a loudness reading; asserting it
        // first protects the dereference on the next line.
        ASSERT_TRUE(metricWithKey(report, "loudness.full")) << c.name;
        EXPECT_EQ(metricWithKey(report, "loudness.full")->value.en, c.loudnessText) << c.name;
        const MixMetric* plr = metricWithKey(report, "plr");
        // A missing metric is turned into an empty string, so one comparison covers both the rows
        // with a PLR and those without.
        EXPECT_EQ(plr ? plr->value.en : "", c.plrText) << c.name;
        EXPECT_EQ(observationKeys(report), c.observations) << c.name;
    }
}

// Uses one render that is low in both range and PLR to pin the full wording of the two
// observations.
TEST(FullMixSection, DynamicsObservationTexts)
{
    MixRender render = quietRender();
    render.loudness.integrated = -10.0f;
    // 2.25 is exact in binary, so one decimal is a true tie and goes to the even digit: "2.2", not
    // "2.3". The PLR of the same render is -4.25 - (-10) = 5.75, also a tie, which gives "5.8".
    // Changing how numbers are rounded would break these texts.
    render.loudness.loudnessRange = 2.25f;
    render.loudness.truePeak = -4.25f;
    MixAnalysisReport report = validMixReport();
    addFullMixSection(report, render);
    const MixObservation* lra = observationWithKey(report, "dyn.lra.low");
    ASSERT_TRUE(lra);
    EXPECT_EQ(lra->severity, ObservationSeverity::Note);
    // The observation is an interpretation, while the range metric it is drawn from is marked as
    // estimated.
    EXPECT_EQ(lra->kind, MeasurementKind::Interpretation);
    EXPECT_EQ(lra->section, MixSection::DynamicsAndBalance);
    EXPECT_EQ(lra->title.en, "Low loudness range (2.2 LU): little macro-dynamics.");
    EXPECT_EQ(lra->title.fr, "Plage de loudness faible (2,2 LU) : peu de macro-dynamique.");
    EXPECT_EQ(lra->why.en, "Often a genre or mastering choice; in an immersive mix, contrast also helps depth.");
    EXPECT_EQ(lra->why.fr, "Souvent un choix de genre ou de mastering ; en immersif, le contraste aide aussi la "
                           "profondeur.");
    // Title and reason carry the whole message here: no detail, no listening advice and no times
    // to jump to.
    EXPECT_TRUE(lra->detail.en.empty() && lra->listen.en.empty() && lra->times.empty());

    const MixObservation* plr = observationWithKey(report, "dyn.plr.low");
    ASSERT_TRUE(plr);
    EXPECT_EQ(plr->severity, ObservationSeverity::Note);
    EXPECT_EQ(plr->kind, MeasurementKind::Interpretation);
    EXPECT_EQ(plr->title.en, "Low peak-to-loudness ratio (5.8 dB): strongly limited.");
    EXPECT_EQ(plr->title.fr, "Rapport crête / loudness faible (5,8 dB) : forte limitation.");
    EXPECT_EQ(plr->why.en, "Heavy limiting reduces transients; immersive deliveries usually leave more headroom than "
                           "stereo masters.");
    EXPECT_EQ(plr->why.fr, "Une limitation forte réduit les transitoires ; les livraisons immersives laissent souvent "
                           "plus de marge que les masters stéréo.");
    EXPECT_TRUE(plr->detail.en.empty() && plr->listen.en.empty() && plr->times.empty());
}

// One row of the balance table. The balance is front minus back, so it is negative when the back
// is louder.
struct BalanceCase
{
    const char* name;
    float front;
    float back;
    std::string value;   ///< empty: no balance metric
    std::string titleEn; ///< empty: no observation
    std::string titleFr;
};

TEST(FullMixSection, FrontBackBalanceOfThe51Render)
{
    // The limit is strictly below 3 LU: -20 - (-23) = 3.0 raises nothing, while 1.5 does. The sign
    // picks the sentence: -22 - (-20) = -2 gives "The back is 2.0 LU louder", without the minus,
    // and a tie of 0.0 takes the front wording. When either side has no reading, at -999 as well
    // as at -1000, there is neither metric nor observation.
    const std::vector<BalanceCase> cases = {
        {"front 1.5 LU above", -20.0f, -21.5f, "1.5 LU", "The front is only 1.5 LU louder than the back.",
         "L'avant n'est plus fort que l'arrière que de 1,5 LU."},
        {"back 2 LU above", -22.0f, -20.0f, "-2.0 LU", "The back is 2.0 LU louder than the front.",
         "L'arrière est plus fort que l'avant de 2,0 LU."},
        {"equal", -20.0f, -20.0f, "0.0 LU", "The front is only 0.0 LU louder than the back.",
         "L'avant n'est plus fort que l'arrière que de 0,0 LU."},
        {"front 3.5 LU above", -20.0f, -23.5f, "3.5 LU", "", ""},
        {"front 3 LU above", -20.0f, -23.0f, "3.0 LU", "", ""},
        {"no back", -20.0f, -1000.0f, "", "", ""},
        {"no front", -999.0f, -20.0f, "", "", ""},
    };
    for (const auto& c : cases)
    {
        MixRender render = quietRender();
        render.frontLoudness = c.front;
        render.backLoudness = c.back;
        MixAnalysisReport report = validMixReport();
        addFullMixSection(report, render);
        const MixMetric* balance = metricWithKey(report, "balance.fb51");
        EXPECT_EQ(balance ? balance->value.en : "", c.value) << c.name;
        const MixObservation* low = observationWithKey(report, "balance.fb51.low");
        // Checks presence both ways: a row with a title must have the observation and a row
        // without one must not. It also guards the dereferences below.
        ASSERT_EQ(low != nullptr, !c.titleEn.empty()) << c.name;
        if (!low)
            continue;
        EXPECT_EQ(low->title.en, c.titleEn) << c.name;
        EXPECT_EQ(low->title.fr, c.titleFr) << c.name;
        EXPECT_EQ(low->severity, ObservationSeverity::Check) << c.name;
        EXPECT_EQ(low->section, MixSection::UseOfSpace) << c.name;
        EXPECT_EQ(low->kind, MeasurementKind::Estimated) << c.name;
        EXPECT_TRUE(low->times.empty()) << c.name;
    }
}

// Covers the longer texts that the balance table leaves out.
TEST(FullMixSection, FrontBackObservationTexts)
{
    MixRender render = quietRender();
    render.frontLoudness = -22.0f;
    render.backLoudness = -20.0f;
    MixAnalysisReport report = validMixReport();
    addFullMixSection(report, render);
    const MixObservation* low = observationWithKey(report, "balance.fb51.low");
    ASSERT_TRUE(low);
    // The detail keeps the signed value, -22 - (-20) = -2.0 LU, whereas the title of the same
    // observation gives the size of the gap, 2.0 LU.
    EXPECT_EQ(low->detail.en, "Front - back -2.0 LU (threshold 3 LU). Signal analysed: Quillon 5.1 render, BS.1770 "
                              "integrated loudness of L C R against Ls Rs, without surround weighting.");
    EXPECT_EQ(low->detail.fr, "Avant - arrière -2,0 LU (seuil 3 LU). Signal analysé : rendu 5.1 de Quillon, loudness "
                              "intégrée BS.1770 de L C R contre Ls Rs, sans pondération surround.");
    EXPECT_EQ(low->why.en, "A back almost as loud as the front can sound unbalanced on a real system.");
    EXPECT_EQ(low->why.fr, "Un arrière presque aussi fort que l'avant peut sonner déséquilibré sur un vrai système "
                           "d'écoute.");
    EXPECT_EQ(low->listen.en, "Listen on speakers: check that the front stays the main image.");
    EXPECT_EQ(low->listen.fr, "Écouter sur enceintes : vérifier que l'avant reste l'image principale.");
}

// Builds a speaker pair whose only variables are its names, window count and marked fraction, so
// that coverage alone decides whether it is reported.
PairSummary renderPair(std::string left, std::string right, int windows, float marked)
{
    PairSummary p;
    p.leftName = std::move(left);
    p.rightName = std::move(right);
    p.kind = 2;
    p.windowCount = windows;
    // A fraction of the pair's windows, not of the programme: 250 windows at 0.45, each counting
    // 0.4 s, make 45 s.
    p.markedNegativeFraction = marked;
    // This value and the mono loss below are exact in binary, so they are ties when printed:
    // -0.625 reads "-0.62" and -7.25 reads "-7.2".
    p.medianCorrelation = -0.625f;
    p.monoLossDb = -7.25f;
    p.oppositionTimes = {3.2, 40.0, 80.4};
    return p;
}

/** A report whose file pairs raised nothing: a "phase.ok" among other observations. */
MixAnalysisReport reportWithPhaseOk()
{
    // "phase.ok" goes in before "space.other", the reverse of the sorted order, so the tests can
    // tell whether the section sorts the report again.
    MixAnalysisReport report = validMixReport();
    addObservation(report, "phase.ok", MixSection::PhaseAndMonoCompatibility, ObservationSeverity::Info,
                   MeasurementKind::Measured, {"No marked phase opposition", "Aucune opposition"});
    // An unrelated observation that must survive when "phase.ok" is taken out.
    addObservation(report, "space.other", MixSection::UseOfSpace, ObservationSeverity::Info, MeasurementKind::Measured,
                   {"Other", "Autre"});
    return report;
}

TEST(FullMixSection, RenderPairInOppositionReplacesPhaseOk)
{
    MixRender render = quietRender();
    // A layout other than that of the quiet render, so the texts checked below must take it from
    // the render.
    render.layout = "9.1.4";
    // 250 windows x 0.45 x 0.4 s over 100 s: 0.45 of the programme; the second pair covers 0.3 exactly.
    render.speakerPairs = {renderPair("Lss", "Rss", 250, 0.45f), renderPair("Ltf", "Rtf", 250, 0.3f)};
    MixAnalysisReport report = reportWithPhaseOk();
    addFullMixSection(report, render);
    // "phase.render" takes the place of "phase.ok", since the two would contradict each other.
    // There is only one, for Lss / Rss: the Ltf / Rtf pair is at the limit, not above it.
    EXPECT_EQ(observationKeys(report), (std::vector<std::string>{"phase.render", "space.other"}));
    const MixObservation* o = observationWithKey(report, "phase.render");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->severity, ObservationSeverity::Check);
    EXPECT_EQ(o->section, MixSection::PhaseAndMonoCompatibility);
    EXPECT_EQ(o->kind, MeasurementKind::Estimated);
    EXPECT_EQ(o->title.en, "Phase opposition measured between Lss and Rss of the Quillon 9.1.4 render.");
    EXPECT_EQ(o->title.fr, "Opposition de phase mesurée entre Lss et Rss du rendu 9.1.4 de Quillon.");
    // The coverage of 0.45 appears as "45.0 %", and the pair is named again because the signal
    // analysed is the render, not the file's own tracks.
    EXPECT_EQ(o->detail.en, "Correlation below -0.3 on 45.0 % of the programme (threshold 30%); median correlation "
                            "-0.62; mono sum -7.2 dB (identical signals: 0 dB, independent: -3 dB). Signal analysed: "
                            "pair Lss / Rss of the render, which includes the objects.");
    EXPECT_EQ(o->detail.fr, "Corrélation sous -0,3 sur 45,0 % du programme (seuil 30 %) ; corrélation médiane -0,62 ; "
                            "sommation mono -7,2 dB (signaux identiques : 0 dB, indépendants : -3 dB). Signal "
                            "analysé : paire Lss / Rss du rendu, objets compris.");
    // Reason and advice are compared with the shared functions instead of literal text, so
    // rewording them there does not break this test.
    EXPECT_EQ(o->why.en, channelSumCancellationNote().en);
    EXPECT_EQ(o->why.fr, channelSumCancellationNote().fr);
    EXPECT_EQ(o->listen.en, widthPolarityAdvice().en);
    EXPECT_EQ(o->listen.fr, widthPolarityAdvice().fr);
    EXPECT_EQ(o->times, (std::vector<double>{3.2, 40.0, 80.4}));
    for (const auto& m : report.metrics)
    {
        // The balance is taken from the 5.1 render whatever the layout, so its label does not name
        // 9.1.4.
        if (m.key == "balance.fb51")
            continue;
        EXPECT_NE(m.label.en.find("(Quillon 9.1.4 render)"), std::string::npos) << m.key;
        EXPECT_NE(m.label.fr.find("(rendu 9.1.4 de Quillon)"), std::string::npos) << m.key;
    }
}

TEST(FullMixSection, PhaseOkStaysWithoutARenderPairInOpposition)
{
    // The two inputs of the coverage calculation, the pairs and the series that gives the length,
    // vary separately.
    struct Case
    {
        const char* name;
        std::vector<PairSummary> pairs;
        std::vector<LoudnessPoint> series;
    };
    LoudnessPoint end;
    end.timeSeconds = 100.0;
    // Three ways to have no pair above the limit. The second gives 250 x 0.3 x 0.4 / 100 = 0.3,
    // which is not above 0.3; as 0.3f widened to double is slightly more than 0.3, this row is
    // sensitive to the precision of the calculation. The third would cover 0.9 of a 100 s
    // programme, but without a length it must report nothing.
    const std::vector<Case> cases = {
        {"no pairs", {}, {end}},
        {"coverage 0.3 exactly", {renderPair("Lss", "Rss", 250, 0.3f)}, {end}},
        {"no loudness series, no duration", {renderPair("Lss", "Rss", 250, 0.9f)}, {}},
    };
    for (const auto& c : cases)
    {
        MixRender render = quietRender();
        render.speakerPairs = c.pairs;
        render.loudnessSeries = c.series;
        MixAnalysisReport report = reportWithPhaseOk();
        addFullMixSection(report, render);
        // Sorted again: both are information, use of space first.
        EXPECT_EQ(observationKeys(report), (std::vector<std::string>{"space.other", "phase.ok"})) << c.name;
    }
}

// Mixes observations already in the report with new ones of three severities and checks the final
// order.
TEST(FullMixSection, SortsTheNewObservationsAmongTheOthers)
{
    MixRender render = quietRender();
    render.loudness.loudnessRange = 2.0f; // Note, dynamics
    // Front minus back is -20 - (-21) = 1 LU, below the limit of 3.
    render.frontLoudness = -20.0f;        // Check, use of space
    render.backLoudness = -21.0f;
    // Coverage is 250 x 0.9 x 0.4 / 100 = 0.9, well above the limit, so "phase.ok" is dropped as
    // well.
    render.speakerPairs = {renderPair("Lss", "Rss", 250, 0.9f)}; // Check, phase
    MixAnalysisReport report = reportWithPhaseOk();
    // Present before the section runs, yet expected third: new observations are not simply
    // appended or put in front.
    addObservation(report, "att.check", MixSection::PointsOfAttention, ObservationSeverity::Check,
                   MeasurementKind::Measured, {"Check", "Vérifier"});
    addFullMixSection(report, render);
    // Severity comes first: checks, then the note, then information. Among the three checks the
    // section decides: use of space, phase, points of attention. PLR is still 15 dB, so
    // "dyn.plr.low" does not appear.
    EXPECT_EQ(observationKeys(report), (std::vector<std::string>{"balance.fb51.low", "phase.render", "att.check",
                                                                 "dyn.lra.low", "space.other"}));
}
} // namespace
} // namespace quillon

/*
 * Adds what can only be known from a full-mix render to an existing mix analysis report: level
 * metrics, front-back balance, phase opposition and notes on low dynamics. `addFullMixSection`
 * drives the helpers, which write into the same report in both languages at once. Metrics are
 * recorded whenever their readings exist, while observations appear only when a threshold is
 * crossed. Phase results from the render can replace an earlier all-clear in the report, and the
 * observations are sorted once all changes are made.
 */
#include "qc/full_mix_section.h"

#include <string>

#include "qc/mix_thresholds.h"
#include "qc/mix_value_format.h"
#include "qc/phase_opposition.h"
#include "qc/report_numbers.h"
#include "qc/report_texts.h"

namespace quillon
{
namespace
{
// Formats the level twice, because the metric carries an English and a French value; the last
// argument of `formatLevel` selects the French form.
void addLevelMetric(MixAnalysisReport& report, const char* key, const char* labelEn, const char* labelFr,
                    const BilingualText& suffix, float level, const char* unit)
{
    addMetric(report, key, MixSection::DynamicsAndBalance, {labelEn + suffix.en, labelFr + suffix.fr},
              formatLevel(level, unit, false), MeasurementKind::Estimated, formatLevel(level, unit, true));
}

// `balance` is front minus back in LU, so a negative value means a louder back. The metric is
// added in any case, the observation only below the threshold.
void addBalanceItems(MixAnalysisReport& report, double balance, const MixAnalysisThresholds& t)
{
    addMetric(report, "balance.fb51", MixSection::UseOfSpace,
              {"Front - back, Quillon 5.1 render (BS.1770 integrated, L C R vs Ls Rs, no surround weighting)",
               "Avant - arrière, rendu 5.1 de Quillon (BS.1770 intégrée, L C R contre Ls Rs, sans pondération "
               "surround)"},
              formatFigure(balance, 1, false) + " LU", MeasurementKind::Estimated,
              formatFigure(balance, 1, true) + " LU");
    // Written as a negated "less than" so that a NaN balance also leaves here and raises no
    // observation.
    if (!(balance < static_cast<double>(t.frontSurroundDb)))
        return;
    // The sign chooses the sentence and is removed from the figure: 1.2 reads "only 1.2 LU louder
    // than the back", and -1.2 reads "The back is 1.2 LU louder". A balance of exactly 0 takes the
    // first sentence.
    const BilingualText title =
        balance >= 0.0
            ? BilingualText{"The front is only " + formatFigure(balance, 1, false) + " LU louder than the back.",
                            "L'avant n'est plus fort que l'arrière que de " + formatFigure(balance, 1, true) + " LU."}
            : BilingualText{"The back is " + formatFigure(-balance, 1, false) + " LU louder than the front.",
                            "L'arrière est plus fort que l'avant de " + formatFigure(-balance, 1, true) + " LU."};
    // The reference leads into the report, so the remaining fields are filled before another
    // observation is added.
    MixObservation& o = addObservation(report, "balance.fb51.low", MixSection::UseOfSpace, ObservationSeverity::Check,
                                       MeasurementKind::Estimated, title);
    o.detail = {"Front - back " + formatFigure(balance, 1, false) + " LU (threshold " +
                    formatFigure(t.frontSurroundDb, 0, false) +
                    " LU). Signal analysed: Quillon 5.1 render, BS.1770 integrated loudness of L C R against Ls Rs, "
                    "without surround weighting.",
                "Avant - arrière " + formatFigure(balance, 1, true) + " LU (seuil " +
                    formatFigure(t.frontSurroundDb, 0, true) +
                    " LU). Signal analysé : rendu 5.1 de Quillon, loudness intégrée BS.1770 de L C R contre Ls Rs, "
                    "sans pondération surround."};
    o.why = {"A back almost as loud as the front can sound unbalanced on a real system.",
             "Un arrière presque aussi fort que l'avant peut sonner déséquilibré sur un vrai système d'écoute."};
    o.listen = {"Listen on speakers: check that the front stays the main image.",
                "Écouter sur enceintes : vérifier que l'avant reste l'image principale."};
}

/** One "phase.render" observation per render pair in opposition over more than 30 % of the programme; whether
    any was added. */
bool addRenderPhaseItems(MixAnalysisReport& report, const MixRender& render)
{
    // The render's length is taken from the time of its last loudness point, and is 0 when the
    // series is empty. It is the base on which each pair's coverage is judged.
    const double duration = render.loudnessSeries.empty() ? 0.0 : render.loudnessSeries.back().timeSeconds;
    const BilingualText renderName = quillonRenderName(render.layout);
    bool added = false;
    for (const PairSummary& pair : render.speakerPairs)
    {
        if (!hasCoverage(pair, duration))
            continue;
        const double coverage = coverageRatio(pair, duration);
        const std::string& left = pair.leftName;
        const std::string& right = pair.rightName;
        // Each flagged pair gets its own observation under the same key, so the key alone does not
        // identify a pair; the title names the two channels.
        MixObservation& o = addObservation(
            report, "phase.render", MixSection::PhaseAndMonoCompatibility, ObservationSeverity::Check,
            MeasurementKind::Estimated,
            {"Phase opposition measured between " + left + " and " + right + " of the " + renderName.en + ".",
             "Opposition de phase mesurée entre " + left + " et " + right + " du " + renderName.fr + "."});
        o.detail = {"Correlation below -0.3 on " + formatPercent(coverage) +
                        " of the programme (threshold 30%); median correlation " +
                        formatFigure(pair.medianCorrelation, 2, false) + "; mono sum " +
                        formatFigure(pair.monoLossDb, 1, false) +
                        " dB (identical signals: 0 dB, independent: -3 dB). Signal analysed: pair " + left + " / " +
                        right + " of the render, which includes the objects.",
                    "Corrélation sous -0,3 sur " + formatPercentComma(coverage) +
                        " du programme (seuil 30 %) ; corrélation médiane " +
                        formatFigure(pair.medianCorrelation, 2, true) + " ; sommation mono " +
                        formatFigure(pair.monoLossDb, 1, true) +
                        " dB (signaux identiques : 0 dB, indépendants : -3 dB). Signal analysé : paire " + left +
                        " / " + right + " du rendu, objets compris."};
        o.why = channelSumCancellationNote();
        o.listen = widthPolarityAdvice();
        o.times = pair.oppositionTimes;
        added = true;
    }
    return added;
}
} // namespace

// Does nothing unless both the render and the report are usable. The report is changed in place,
// and the steps run in a fixed order: metrics, balance, phase, dynamics, then sorting.
void addFullMixSection(MixAnalysisReport& report, const MixRender& render)
{
    if (!render.ok || !report.valid)
        return;
    const MixAnalysisThresholds thresholds;
    // The label suffixes naming the render: " (Quillon 7.1.4 render)" / " (rendu 7.1.4 de Quillon)".
    const BilingualText renderName = quillonRenderName(render.layout);
    const BilingualText suffix{" (" + renderName.en + ")", " (" + renderName.fr + ")"};
    const LoudnessResults& loudness = render.loudness;

    addLevelMetric(report, "loudness.full", "Integrated loudness, full mix", "Loudness intégrée, mix complet", suffix,
                   loudness.integrated, "LUFS");
    addLevelMetric(report, "lra", "Loudness range (LRA), full mix", "Plage de loudness (LRA), mix complet", suffix,
                   loudness.loudnessRange, "LU");
    addLevelMetric(report, "truepeak.render", "True peak, full mix", "True peak, mix complet", suffix,
                   loudness.truePeak, "dBTP");
    // The ratio needs both readings. A true peak of -1 dBTP and a loudness of -18 LUFS give 17 dB.
    // Without them `plr` holds a 0 that must not be used, so each use below tests `hasPlr` first.
    const bool hasPlr = hasLevelValue(loudness.truePeak) && hasLevelValue(loudness.integrated);
    const double plr = hasPlr ? static_cast<double>(loudness.truePeak) - loudness.integrated : 0.0;
    if (hasPlr)
        addMetric(report, "plr", MixSection::DynamicsAndBalance,
                  {"Peak to loudness ratio (PLR), full mix" + suffix.en,
                   "Rapport crête / loudness (PLR), mix complet" + suffix.fr},
                  formatFigure(plr, 1, false) + " dB", MeasurementKind::Estimated, formatFigure(plr, 1, true) + " dB");

    // Both sides need a value: subtracting a missing one would give a huge false balance. A front
    // at -20 and a back at -23 give 3 LU.
    if (hasLevelValue(render.frontLoudness) && hasLevelValue(render.backLoudness))
        addBalanceItems(report, static_cast<double>(render.frontLoudness) - render.backLoudness, thresholds);

    // A pair found in opposition contradicts an earlier "phase.ok" entry, so that entry is
    // removed. When no render pair is flagged, it stays.
    if (addRenderPhaseItems(report, render))
        std::erase_if(report.observations, [](const MixObservation& o) { return o.key == "phase.ok"; });

    const float range = loudness.loudnessRange;
    // The value test comes first because a missing reading would otherwise look like a very low
    // range. A range equal to the threshold adds no note.
    if (hasLevelValue(range) && range < thresholds.lraLowLu)
    {
        MixObservation& o = addObservation(
            report, "dyn.lra.low", MixSection::DynamicsAndBalance, ObservationSeverity::Note,
            MeasurementKind::Interpretation,
            {"Low loudness range (" + formatFigure(range, 1, false) + " LU): little macro-dynamics.",
             "Plage de loudness faible (" + formatFigure(range, 1, true) + " LU) : peu de macro-dynamique."});
        o.why = {"Often a genre or mastering choice; in an immersive mix, contrast also helps depth.",
                 "Souvent un choix de genre ou de mastering ; en immersif, le contraste aide aussi la profondeur."};
    }
    // Without the `hasPlr` test, the placeholder 0 could pass for a heavily limited mix.
    if (hasPlr && plr < static_cast<double>(thresholds.plrLowDb))
    {
        MixObservation& o = addObservation(
            report, "dyn.plr.low", MixSection::DynamicsAndBalance, ObservationSeverity::Note,
            MeasurementKind::Interpretation,
            {"Low peak-to-loudness ratio (" + formatFigure(plr, 1, false) + " dB): strongly limited.",
             "Rapport crête / loudness faible (" + formatFigure(plr, 1, true) + " dB) : forte limitation."});
        o.why = {"Heavy limiting reduces transients; immersive deliveries usually leave more headroom than stereo "
                 "masters.",
                 "Une limitation forte réduit les transitoires ; les livraisons immersives laissent souvent plus de "
                 "marge que les masters stéréo."};
    }
    // Sorting comes last because the observations above were added in the order of the checks. It
    // may also move entries, so references to them must no longer be in use.
    sortObservations(report);
}
} // namespace quillon

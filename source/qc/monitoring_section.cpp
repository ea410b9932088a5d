/*
 * Extends an already valid report with what the headphone calibration measured: the trim applied
 * to the headphone render, then correlation and mono-sum figures for the stereo fold-down and for
 * the headphone pair. Both pairs go through the same function, but only the fold-down can also
 * raise an observation. Sorting is left to the end of the section, so a direct caller of the pair
 * function has to sort the observations itself.
 */
#include "qc/monitoring_section.h"

#include <string>
#include <utility>

#include "qc/mix_value_format.h"

namespace quillon
{
namespace
{
void addBinauralTrim(MixAnalysisReport& report, const BinauralCalibration& c)
{
    // A negative zero is a zero: its own minus sign would follow the plus.
    const float gain = c.gainDb == 0.0f ? 0.0f : c.gainDb;
    // The prefix supplies only the plus and the figure brings its own minus: 1.5 gives "+1.5", -2
    // gives "-2.0".
    const std::string gainEn = signPrefix(gain) + formatFigure(gain, 1, false);
    const std::string gainFr = signPrefix(gain) + formatFigure(gain, 1, true);
    MixMetric metric;
    metric.key = "binaural.trim";
    metric.section = MixSection::DynamicsAndBalance;
    metric.label = {"Headphone render matched to the 7.1.4 render", "Rendu casque calé sur le rendu 7.1.4"};
    // A level at or below -999 prints as "-" with its unit still behind it. The bracket opened
    // here is closed by whichever branch of the limited test is taken, so both branches must keep
    // it.
    metric.value.en = gainEn + " dB (7.1.4 " + formatReading(c.speakerIntegrated, false) + " LUFS; headphones " +
                      formatReading(c.calibratedIntegrated, false) + " LUFS, true peak " +
                      formatReading(c.calibratedTruePeak, false) + " dBTP" +
                      (c.limited ? ", lowered further for the peak margin)" : ")");
    metric.value.fr = gainFr + " dB (7.1.4 " + formatReading(c.speakerIntegrated, true) + " LUFS ; casque " +
                      formatReading(c.calibratedIntegrated, true) + " LUFS, true peak " +
                      formatReading(c.calibratedTruePeak, true) + " dBTP" +
                      (c.limited ? ", baissé davantage pour la marge de crête)" : ")");
    metric.kind = MeasurementKind::Estimated;
    report.metrics.push_back(std::move(metric));
}

void addMonoObservation(MixAnalysisReport& report, const MixAnalysisThresholds& t, const PairSummary& pair)
{
    // Check needs a low-end loss more than 4 dB past its limit, or an opposition share above three
    // times its limit: by default below -8 dB or above 15 %. The overall loss plays no part, so
    // -10 dB overall with -5 dB in the low end and 10 % opposition stays a Note.
    const bool check =
        pair.lowMonoLossDb < t.monoLowLossDb - 4.0f || pair.oppositionFraction > 3.0f * t.monoNegativeShare;
    const std::string lossEn = formatFigure(pair.monoLossDb, 1, false);
    const std::string lossFr = formatFigure(pair.monoLossDb, 1, true);
    const std::string lowEn = formatFigure(pair.lowMonoLossDb, 1, false);
    const std::string lowFr = formatFigure(pair.lowMonoLossDb, 1, true);
    const std::string medianEn = formatFigure(pair.medianCorrelation, 2, false);
    const std::string medianFr = formatFigure(pair.medianCorrelation, 2, true);
    // Rounded for the text only; the rules compare the raw share. A share of 0.052 exceeds the
    // 0.05 limit, yet both print as "5".
    const std::string share = formatWholePercent(pair.oppositionFraction);
    const std::string shareLimit = formatWholePercent(t.monoNegativeShare);

    // The reference designates the entry just added to the report, so the remaining texts and the
    // times are filled in place.
    MixObservation& o =
        addObservation(report, "phase.mono", MixSection::PhaseAndMonoCompatibility,
                       check ? ObservationSeverity::Check : ObservationSeverity::Note, MeasurementKind::Estimated,
                       {"Stereo fold-down: level loss when summed to mono (" + lossEn + " dB, below 250 Hz " + lowEn +
                            " dB), to listen.",
                        "Réduction stéréo : perte de niveau à la sommation mono (" + lossFr + " dB, sous 250 Hz " +
                            lowFr + " dB), à écouter."});
    // Limits print without decimals, which suits the default -6 and -4; a fractional limit would
    // appear rounded. The -0.5 bound is fixed text and follows no threshold field. The reference
    // figures compare the power of the sum: two equal signals of power P give 4P when identical
    // and 2P when independent, half as much, hence about -3 dB.
    o.detail.en = "Mono sum " + lossEn + " dB (threshold " + formatFigure(t.monoSumLossDb, 0, false) +
                  " dB), below 250 Hz " + lowEn + " dB (threshold " + formatFigure(t.monoLowLossDb, 0, false) +
                  " dB); in opposition (r < -0.5) " + share + "% of the time (threshold " + shareLimit +
                  "%); median correlation " + medianEn +
                  ". Identical signals: 0 dB, independent: -3 dB. Signal analysed: Quillon's monitoring stereo "
                  "fold-down of its 7.1.4 render (ITU coefficients), not your mixing tool's stereo render.";
    // Repeats the English figures with decimal commas. The percentage helper returns no sign,
    // which lets French put a blank before "%" while English has none.
    o.detail.fr = "Sommation mono " + lossFr + " dB (seuil " + formatFigure(t.monoSumLossDb, 0, true) +
                  " dB), sous 250 Hz " + lowFr + " dB (seuil " + formatFigure(t.monoLowLossDb, 0, true) +
                  " dB) ; en opposition (r < -0,5) " + share + " % du temps (seuil " + shareLimit +
                  " %) ; corrélation médiane " + medianFr +
                  ". Signaux identiques : 0 dB, indépendants : -3 dB. Signal analysé : réduction stéréo de "
                  "contrôle du rendu 7.1.4 de Quillon (coefficients ITU), pas le rendu stéréo de votre logiciel.";
    o.why = {"Elements in phase opposition cancel when summed to mono (Bluetooth speaker, phone, radio): they lose "
             "level, often in the low end first.",
             "Des éléments en opposition de phase s'annulent à la sommation mono (enceinte Bluetooth, téléphone, "
             "radio) : ils perdent du niveau, souvent d'abord dans le grave."};
    o.listen = {"Listen to the stereo version in mono at the times shown.",
                "Écouter la version stéréo en mono aux instants indiqués."};
    o.times = pair.oppositionTimes;
}
} // namespace

void addPhaseMonoItems(MixAnalysisReport& report, const MixAnalysisThresholds& thresholds, const PairSummary& pair,
                       const char* key, BilingualText label, bool foldDown)
{
    // Without a single analysed window the pair has no figures to report, so neither metric nor
    // observation is added.
    if (pair.windowCount < 1)
        return;
    addMetric(report, key, MixSection::PhaseAndMonoCompatibility, std::move(label),
              "median correlation " + formatFigure(pair.medianCorrelation, 2, false) + "; mono " +
                  formatFigure(pair.monoLossDb, 1, false) + " dB, below 250 Hz " +
                  formatFigure(pair.lowMonoLossDb, 1, false) + " dB",
              MeasurementKind::Estimated,
              "corrélation médiane " + formatFigure(pair.medianCorrelation, 2, true) + " ; mono " +
                  formatFigure(pair.monoLossDb, 1, true) + " dB, sous 250 Hz " +
                  formatFigure(pair.lowMonoLossDb, 1, true) + " dB");
    // The headphone pair stops here: its figures are listed but never judged against the mono
    // limits.
    if (!foldDown)
        return;
    // One limit passed is enough, and a value exactly on its limit does not count. With the
    // defaults, -3 dB overall and -4.5 dB in the low end raise a Note through the low end alone.
    if (pair.monoLossDb < thresholds.monoSumLossDb || pair.lowMonoLossDb < thresholds.monoLowLossDb ||
        pair.oppositionFraction > thresholds.monoNegativeShare)
        addMonoObservation(report, thresholds, pair);
}

void addMonitoringSection(MixAnalysisReport& report, const BinauralCalibration& calibration)
{
    // Returns before anything is added, so a failed calibration or an invalid report leaves the
    // report as it was. Nothing looks for earlier entries either: a second call on the same report
    // would add another trim metric.
    if (!calibration.ok || !report.valid)
        return;
    // Default limits apply here whatever limits the caller used for the rest of the report.
    const MixAnalysisThresholds thresholds;
    addBinauralTrim(report, calibration);
    addPhaseMonoItems(report, thresholds, calibration.foldDownPair, "phase.stereo",
                      {"Mono compatibility, stereo fold-down of Quillon's 7.1.4 render",
                       "Compatibilité mono, réduction stéréo du rendu 7.1.4 de Quillon"},
                      true);
    addPhaseMonoItems(report, thresholds, calibration.binauralPair, "phase.binaural",
                      {"Correlation of Quillon's headphone render", "Corrélation du rendu casque de Quillon"}, false);
    // Must follow both pair calls, since the fold-down may have added an observation after the
    // existing ones were put in order.
    sortObservations(report);
}
} // namespace quillon

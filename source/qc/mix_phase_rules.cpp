/*
 * Judges each channel pair of the file for cancellation in mono and writes the findings in English
 * and French. A pair that is long enough is tested for opposition first and for a constant delay
 * second, so it raises at most one observation. Bed pairs also add their median correlation to a
 * running list, which becomes one metric after the loop. Two counters, pairs judged and findings
 * raised, decide at the end whether the report may say that nothing marked was found.
 */
#include "qc/mix_phase_rules.h"

#include <cmath>
#include <string>

#include "model/number_text.h"
#include "qc/mix_value_format.h"
#include "qc/phase_opposition.h"

namespace quillon
{
namespace
{
// Each item added here goes into this section, whichever kind of pair it comes from.
constexpr MixSection kSection = MixSection::PhaseAndMonoCompatibility;
// A pair with 7 windows is skipped, one with 8 is judged.
constexpr int kMinWindows = 8;
// The bed list stops growing once its English text reaches this many bytes.
constexpr std::size_t kBedListBytes = 300;
// The values that PairSummary::kind is compared with; they have to stay in step with the ones the
// audio analysis stores.
constexpr std::int32_t kStereoObjectPair = 1;
constexpr std::int32_t kBedPair = 0;

BilingualText sourceText(const PairSummary& pair, const std::string& pairName)
{
    // A kind other than the stereo object gets the bed wording, whereas the bed list further down
    // takes kBedPair alone.
    if (pair.kind == kStereoObjectPair)
        return {"Signal analysed: the two tracks of the stereo object " + pairName + " in the file, without render.",
                "Signal analysé : les deux pistes de l'objet stéréo " + pairName + " du fichier, sans rendu."};
    return {"Signal analysed: bed tracks " + pairName + " of the file, as recorded (no render).",
            "Signal analysé : pistes " + pairName + " du bed, telles qu'enregistrées (sans rendu)."};
}

bool inOpposition(const PairSummary& pair, double durationSeconds, const MixAnalysisThresholds& t)
{
    // Either sign of opposition is enough here: a median correlation under its limit, or too large
    // a part of the time in opposition. Both comparisons are strict, so a value equal to its limit
    // does not count.
    const bool opposed = static_cast<double>(pair.medianCorrelation) < static_cast<double>(t.phaseMedianMax) ||
                         static_cast<double>(pair.oppositionFraction) > static_cast<double>(t.phaseNegativeShare);
    // The loss is a negative number of dB, so "below the limit" means that more level is lost in
    // the mono sum.
    const bool losesInMono = static_cast<double>(pair.monoLossDb) < static_cast<double>(t.phaseMonoLossDb);
    // Opposed channels that keep their level in mono raise nothing by this route. Coverage is a
    // second route that stands on its own: it reports the pair even when the median, the time
    // share and the mono loss are all within their limits.
    return (opposed && losesInMono) || hasCoverage(pair, durationSeconds);
}

void addPolarity(MixAnalysisReport& report, const PairSummary& pair, const BilingualText& source,
                 double durationSeconds, const MixAnalysisThresholds& t)
{
    // The reference stays valid because nothing else is appended to the report before this
    // function returns.
    auto& o = addObservation(report, "phase.polarity", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
                             {"Phase opposition measured between " + pair.leftName + " and " + pair.rightName + ".",
                              "Opposition de phase mesurée entre " + pair.leftName + " et " + pair.rightName + "."});
    const float coverage = coverageRatio(pair, durationSeconds);
    // Both languages share these two texts: they are whole numbers without a percent sign or
    // decimal mark, and each sentence adds its own sign and spacing.
    const std::string opposition = formatWholePercent(pair.oppositionFraction);
    const std::string oppositionLimit = formatWholePercent(t.phaseNegativeShare);
    // The thresholds taken from t follow the settings, while -0.5, -0.3, 250 Hz and 30% are fixed
    // words in both languages. The loss below 250 Hz is shown for information and does not take
    // part in inOpposition.
    o.detail.en = "Median correlation " + formatDecimal(pair.medianCorrelation, 2) + " (threshold " +
                  formatDecimal(t.phaseMedianMax, 2) + "); in opposition (r < -0.5) " + opposition +
                  "% of the time (threshold " + oppositionLimit + "%); mono sum " + formatDecimal(pair.monoLossDb, 1) +
                  " dB, below 250 Hz " + formatDecimal(pair.lowMonoLossDb, 1) + " dB (threshold " +
                  formatDecimal(t.phaseMonoLossDb, 0) +
                  " dB; identical signals: 0 dB, independent: -3 dB); correlation below -0.3 on " +
                  formatWholePercent(coverage) + "% of the programme (threshold 30%). " + source.en;
    o.detail.fr = "Corrélation médiane " + formatDecimalComma(pair.medianCorrelation, 2) + " (seuil " +
                  formatDecimalComma(t.phaseMedianMax, 2) + ") ; en opposition (r < -0,5) " + opposition +
                  " % du temps (seuil " + oppositionLimit + " %) ; sommation mono " +
                  formatDecimalComma(pair.monoLossDb, 1) + " dB, sous 250 Hz " +
                  formatDecimalComma(pair.lowMonoLossDb, 1) + " dB (seuil " + formatDecimalComma(t.phaseMonoLossDb, 0) +
                  " dB ; signaux identiques : 0 dB, indépendants : -3 dB) ; corrélation sous -0,3 sur " +
                  formatPercentComma(coverage) + " du programme (seuil 30 %). " + source.fr;
    o.why = channelSumCancellationNote();
    o.listen = widthPolarityAdvice();
    o.times = pair.oppositionTimes;
}

void addDelay(MixAnalysisReport& report, const PairSummary& pair, const BilingualText& source,
              const MixAnalysisThresholds& t)
{
    // The sign of delayMs says which side is late: positive for the right, negative for the left.
    // With -3.2 the left name becomes `late`, the right one `early`, and the text gives 3.2 ms
    // without a sign.
    const bool rightLate = pair.delayMs > 0.0f;
    const std::string& late = rightLate ? pair.rightName : pair.leftName;
    const std::string& early = rightLate ? pair.leftName : pair.rightName;
    const double delay = std::fabs(static_cast<double>(pair.delayMs));
    auto& o = addObservation(report, "phase.delay", kSection, ObservationSeverity::Note, MeasurementKind::Measured,
                             {"Constant delay measured: " + late + " " + formatDecimal(delay, 2) + " ms behind " +
                                  early + " (may be intended).",
                              "Décalage constant mesuré : " + late + " en retard de " + formatDecimalComma(delay, 2) +
                                  " ms sur " + early + " (peut être voulu)."});
    // This is the number of passages that agree on the delay, so the reader can weigh how well
    // founded it is.
    const std::string agreeing = std::to_string(pair.delayAgreeing);
    o.detail = {"Measured on " + agreeing + " passages where both channels are clearly similar (threshold " +
                    formatDecimal(t.delayMs, 1) + " ms). " + source.en,
                "Mesuré sur " + agreeing + " passages où les deux canaux se ressemblent nettement (seuil " +
                    formatDecimalComma(t.delayMs, 1) + " ms). " + source.fr};
    o.why = {"A delay between two similar channels is often a deliberate choice (widening, spaced microphones, "
             "processing). Unintended, it creates comb filtering in mono and shifts the image.",
             "Un retard entre deux canaux semblables est souvent un choix (élargissement, couple de micros espacés, "
             "traitement). Involontaire, il crée un filtrage en peigne en mono et déplace l'image."};
    o.listen = {"Listen to the pair in mono: a hollow, phasey sound points to an unintended delay.",
                "Écouter la paire en mono : un son creux, « phasé », signale un retard involontaire."};
}
} // namespace

void addPhaseAndMonoItems(MixAnalysisReport& report, const AudioAnalysis& audio,
                          const MixAnalysisThresholds& thresholds)
{
    int pairsConsidered = 0;
    int phaseFindings = 0;
    BilingualText bedList;
    for (const PairSummary& pair : audio.pairs)
    {
        // Leaving before the counter keeps short pairs out of the bed list and out of the number
        // quoted by "phase.ok".
        if (pair.windowCount < kMinWindows)
            continue;
        ++pairsConsidered;
        const std::string pairName = pair.leftName + " / " + pair.rightName;
        const BilingualText source = sourceText(pair, pairName);

        // The size is tested before appending, so the last entry is written whole and may carry
        // the text past the limit: at 290 bytes one more pair still goes in. Testing the English
        // side for both languages makes the two lists stop at the same pair. Pairs left out of the
        // list are still judged below.
        if (pair.kind == kBedPair && bedList.en.size() < kBedListBytes)
        {
            bedList.en += (bedList.en.empty() ? "" : " · ") + pairName + " " + formatDecimal(pair.medianCorrelation, 2);
            bedList.fr +=
                (bedList.fr.empty() ? "" : " · ") + pairName + " " + formatDecimalComma(pair.medianCorrelation, 2);
        }

        // Opposition takes precedence: a pair that meets this test is not examined for a delay,
        // even if one was found.
        if (inOpposition(pair, audio.durationSeconds, thresholds))
        {
            ++phaseFindings;
            addPolarity(report, pair, source, audio.durationSeconds, thresholds);
        }
        else if (pair.delayFound &&
                 std::fabs(static_cast<double>(pair.delayMs)) >= static_cast<double>(thresholds.delayMs))
        {
            ++phaseFindings;
            addDelay(report, pair, source, thresholds);
        }
    }

    // The French list is passed in ready-made. Deriving it from the English one would also change
    // a point between two digits inside a track name into a comma.
    if (!bedList.en.empty())
        addMetric(report, "phase.bed", kSection,
                  {"Median correlation of bed pairs (bed tracks as recorded)",
                   "Corrélation médiane des paires du bed (pistes telles qu'enregistrées)"},
                  bedList.en, MeasurementKind::Measured, bedList.fr);

    // A file without a pair long enough to judge gets no such statement, since nothing was
    // examined.
    if (pairsConsidered > 0 && phaseFindings == 0)
    {
        const std::string n = std::to_string(pairsConsidered);
        auto& o = addObservation(
            report, "phase.ok", kSection, ObservationSeverity::Info, MeasurementKind::Measured,
            {"No marked phase opposition or constant delay on " + n + " channel pair(s) of the file.",
             "Aucune opposition de phase marquée ni décalage constant sur " + n + " paire(s) de canaux du fichier."});
        o.why = {"A low correlation between two channels is not reported: it usually means different content "
                 "(ambience, reverberation).",
                 "Une faible corrélation entre deux canaux n'est pas signalée : elle traduit le plus souvent des "
                 "contenus différents (ambiances, réverbérations)."};
    }
}
} // namespace quillon

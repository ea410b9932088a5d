/*
 * Assembles the base mix-analysis report by running the rule groups one after another on a single
 * report object. The audio is measured once, and the space, dynamics and attention rules share
 * those measurements, while the coherence and phase rules read the analyses directly. Sorting
 * comes after the last group, and the report is marked valid only after that, so a build that is
 * stopped or fails cannot pass for a complete one. Unusable audio takes a short path that still
 * gives a valid report.
 */
#include "qc/mix_analysis.h"

#include "qc/mix_attention_rules.h"
#include "qc/mix_block_measurements.h"
#include "qc/mix_coherence_rules.h"
#include "qc/mix_dynamics_rules.h"
#include "qc/mix_phase_rules.h"
#include "qc/mix_space_rules.h"

namespace quillon
{
// Each entry is the English text followed by the French one, and the list order is the display
// order. The texts name 7.1.4 and a -3 dB height fold, so they must change if the calculation
// does.
std::vector<BilingualText> mixAnalysisLimits()
{
    return {
        {"Perceived quality and artistic intent cannot be judged from the file: an unusual choice may be deliberate.",
         "La qualité perçue et l'intention artistique ne se jugent pas depuis le fichier : un choix atypique peut être "
         "voulu."},
        {"ESTIMATED values are computed by Quillon: zone and speaker energies are the track energies distributed with "
         "Quillon's 7.1.4 panning (distance-based); full-mix loudness, LRA and true peak are measured on Quillon's "
         "7.1.4 render, heights folded at -3 dB as in the immersive meters of mixing software (ITU-R BS.1770-5 Annex "
         "4). Another renderer may give slightly different values.",
         "Les valeurs ESTIMÉ sont calculées par Quillon : les énergies par zone et par enceinte sont celles des "
         "pistes, "
         "réparties avec le panoramique 7.1.4 de Quillon (par distance) ; la loudness, la LRA et le true peak du mix "
         "complet sont mesurés sur le rendu 7.1.4 de Quillon, hauteurs repliées à -3 dB comme dans les compteurs "
         "immersifs des logiciels de mixage (ITU-R BS.1770-5 annexe 4). Un autre moteur de rendu peut donner des "
         "valeurs un peu différentes."},
        {"The result on the final playback system (room, speakers, renderer, delivery encoding) is unknown.",
         "Le résultat sur le système d'écoute final (salle, enceintes, renderer, encodage de diffusion) est inconnu."},
        {"Binaural perception depends on the listener and on the service's renderer: only the headphone render modes "
         "are known.",
         "La perception binaurale dépend de l'auditeur et du renderer du service : seuls les modes de rendu casque "
         "sont connus."},
        {"Comparison with the stereo version needs the stereo file: load it in the comparison zone.",
         "La comparaison avec la version stéréo nécessite le fichier stéréo : le charger dans la zone de "
         "comparaison."},
    };
}

MixAnalysisReport buildMixAnalysisReport(const SpatialAnalysis& spatial, const AudioAnalysis& audio, const QcReport* qc,
                                         const MixAnalysisThresholds& thresholds,
                                         const std::function<bool()>& keepGoing) noexcept
{
    MixAnalysisReport report;
    // An empty function means that nobody can stop the build. It is tested first, because calling
    // an empty std::function throws.
    const auto stopped = [&keepGoing] { return keepGoing && !keepGoing(); };
    try
    {
        // Set first, so a report that is returned early still carries its limits.
        report.limits = mixAnalysisLimits();
        // Missing audio is a result in its own right, not a failure: the report says so and counts
        // as valid.
        if (!mixAudioUsable(audio))
        {
            addMissingAudioItem(report, audio);
            report.valid = true;
            return report;
        }
        // Measuring comes before the first stop check, so a stop request made meanwhile takes
        // effect only once it returns.
        const MixMeasurements measurements = measureMixBlocks(spatial, audio, thresholds);
        if (stopped())
            return report;
        addUseOfSpaceItems(report, measurements, audio, thresholds);
        addDynamicsAndBalanceItems(report, measurements, audio, thresholds);
        if (stopped())
            return report;
        addSpatialCoherenceItems(report, spatial, thresholds);
        if (stopped())
            return report;
        addPhaseAndMonoItems(report, audio, thresholds);
        addPointsOfAttentionItems(report, spatial, audio, measurements, qc);
        // Must follow the last group, since the groups append their observations in call order.
        sortObservations(report);
        report.valid = true;
    }
    catch (...)
    {
        // Also reached when keepGoing itself throws, as it is called inside the try block. What
        // was added before the exception stays in the report.
        report.valid = false;
    }
    return report;
}
} // namespace quillon

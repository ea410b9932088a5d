/*
 * Reports how a mix spreads its energy over front, surround, height and LFE, first as metrics and
 * then as observations. The measurements are reduced once to a SpaceFigures, which the metrics and
 * most rules share, so a balance shown in the list is the same one a rule judges. Each rule then
 * compares its figures with a limit and either appends an observation or leaves the report alone.
 * Energy that is absent is carried as an empty optional or a flag and shown as "-", so silence is
 * not mistaken for a balance of 0 dB or a share of 0%.
 */
#include "qc/mix_space_rules.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "model/number_text.h"
#include "qc/mix_numbers.h"
#include "qc/mix_value_format.h"

namespace quillon
{
namespace
{
constexpr MixSection kSection = MixSection::UseOfSpace;

// The zone arrays of the measurements are indexed by the numeric value of SpeakerZone, so
// renumbering the enum would change which entries are read.
constexpr std::size_t kFront = enumIndex(SpeakerZone::Front);
constexpr std::size_t kSurround = enumIndex(SpeakerZone::Surround);

/** The zone names of texts, in zone order. */
BilingualText zoneName(SpeakerZone zone)
{
    // There is no default label, so compilers that check switches over enums can point out a zone
    // added later. Front leaves the switch and shares the final return with values outside the
    // enum.
    switch (zone)
    {
    case SpeakerZone::Surround:
        return {"surround", "surround"};
    case SpeakerZone::Height:
        return {"height", "hauteurs"};
    case SpeakerZone::Lfe:
        return {"LFE", "LFE"};
    case SpeakerZone::Front:
        break;
    }
    return {"front (L C R)", "avant (L C R)"};
}

// Gives the suffix of rule keys, as in "zone.height" or "space.bass.surround". These are
// identifiers, the same in both languages, and are kept apart from the names shown by zoneName.
const char* zoneKey(SpeakerZone zone)
{
    switch (zone)
    {
    case SpeakerZone::Surround:
        return "surround";
    case SpeakerZone::Height:
        return "height";
    case SpeakerZone::Lfe:
        return "lfe";
    case SpeakerZone::Front:
        break;
    }
    return "front";
}

// The order here is the order in which the zone metrics enter the report.
constexpr SpeakerZone kZones[] = {SpeakerZone::Front, SpeakerZone::Surround, SpeakerZone::Height, SpeakerZone::Lfe};

std::string d1(double x)
{
    return formatDecimal(x, 1);
}

std::string d1f(double x)
{
    return formatDecimalComma(x, 1);
}

/** 10 log10 of front over surround; no value unless both carry energy. */
std::optional<double> frontOverSurroundDb(double front, double surround)
{
    // With one side at 0 the quotient or its logarithm would not be finite. Energies of 4 and 1
    // give about 6.0 dB, and the sign is positive when the front is stronger.
    if (front > 0.0 && surround > 0.0)
        return 10.0 * std::log10(front / surround);
    return std::nullopt;
}

/** The balance of two energies; no value when neither carries any. */
std::optional<double> sideBalanceDb(double a, double b, double total)
{
    // balanceDb returns 0 for two silent sides, which would read as a perfect balance, so that
    // case is caught here. One silent side still gives a figure, held within 60 dB by the clamp.
    if (a + b > 0.0)
        return balanceDb(a, b, total);
    return std::nullopt;
}

/** A figure with one decimal, "-" for no value. */
std::string d1(const std::optional<double>& x)
{
    // Dereferencing yields a double, so this calls the overload above and not itself.
    return x ? d1(*x) : std::string("-");
}

/** Two figures of one metric, "a / b", each "-" without a value; a single "-" when neither has one. */
std::string figurePair(const std::string& a, const std::string& b, const std::string& unit = "")
{
    // The unit is written once, after the second figure: "1.2" and "-" with " dB" give "1.2 / -
    // dB". When both are missing, the unit is dropped along with the separator.
    if (a == "-" && b == "-")
        return "-";
    return a + " / " + b + unit;
}

/** A share of a total as a percentage, "-" when the total carries no energy. */
std::string shareText(double share, bool hasEnergy)
{
    // The share functions return 0 for a total without energy, so the share alone cannot tell an
    // unused zone from a silent programme; the flag does.
    return hasEnergy ? formatPercent(share) : std::string("-");
}

// Attaches the numbers to the metric added last. Call it directly after the addMetric it belongs
// to: a metric added in between would receive them instead, and on an empty list back() is
// undefined.
void setValues(MixAnalysisReport& report, std::vector<float> values)
{
    report.metrics.back().values = std::move(values);
}

/** What the rules read, derived once from the measurements. */
struct SpaceFigures
{
    // The kind for figures that rest on track energies being placed in zones; it is read from the
    // measurements, so one report uses a single kind for them.
    MeasurementKind estimatedKind = MeasurementKind::Measured;
    MixBlockSummary blocks;
    ZoneBands bandShares{};
    // Balances and ratios of energies; no value where there is no energy to weigh.
    std::optional<double> lrRaw;
    // Equal to the raw balance when there are no perceptual levels; see spaceFigures.
    std::optional<double> lrPerceptual;
    std::optional<double> fbRaw;
    std::optional<double> fbPerceptual;
};

SpaceFigures spaceFigures(const MixMeasurements& m)
{
    SpaceFigures figures;
    figures.estimatedKind = m.estimatedKind();
    figures.blocks = m.blockSummary();
    figures.bandShares = m.bandShares();
    figures.lrRaw = sideBalanceDb(m.leftEnergy, m.rightEnergy, m.totalEnergy());
    // Without perceptual levels the raw figure takes this place, so that the balance rule can
    // still judge. The metric then shows the same number twice, unlike the zone shares, which show
    // "-" for the missing perceptual side.
    figures.lrPerceptual = m.perceptualAvailable
                               ? sideBalanceDb(m.leftPerceptual, m.rightPerceptual, m.totalPerceptual())
                               : figures.lrRaw;
    // The LFE and the heights take no part in this ratio.
    figures.fbRaw = frontOverSurroundDb(m.zoneEnergy[kFront], m.zoneEnergy[kSurround]);
    figures.fbPerceptual = m.perceptualAvailable
                               ? frontOverSurroundDb(m.zonePerceptual[kFront], m.zonePerceptual[kSurround])
                               : figures.fbRaw;
    return figures;
}

double zoneBandSum(const MixMeasurements& m, std::size_t zone)
{
    // The sum serves as a test for energy in the zone; its value is not shown.
    return m.zoneBands[zone][0] + m.zoneBands[zone][1] + m.zoneBands[zone][2];
}

void addMetrics(MixAnalysisReport& report, const MixMeasurements& m, const AudioAnalysis& audio,
                const SpaceFigures& figures)
{
    // Minutes and seconds keep their point in French too.
    const std::string duration = formatMinutesSeconds(audio.durationSeconds);
    addMetric(report, "duration", kSection, {"Programme duration", "Durée du programme"}, duration,
              MeasurementKind::Measured, duration);

    // No French value is given: these are whole numbers, such as "10 / 1 / 24 / 0", so the derived
    // text is identical.
    addMetric(report, "tracks", kSection,
              {"Tracks: bed / LFE / objects / other", "Pistes : bed / LFE / objets / autres"},
              std::to_string(m.bedTrackCount) + " / " + std::to_string(m.lfeTrackCount) + " / " +
                  std::to_string(m.objectTrackCount) + " / " + std::to_string(m.otherTrackCount),
              MeasurementKind::Measured);

    for (const SpeakerZone zone : kZones)
    {
        const BilingualText name = zoneName(zone);
        const std::size_t z = enumIndex(zone);
        // This is 0 when the perceptual levels are missing or silent, and the matching flag below
        // turns that 0 into "-".
        const double perceptual = perceptualShare(m.zonePerceptual[z], m.totalPerceptual(), m.perceptualAvailable);
        const double raw = m.rawZoneShare(zone);
        // The LFE keeps the Measured kind even in a report where the other zones are estimated.
        addMetric(report, std::string("zone.") + zoneKey(zone), kSection,
                  {"Energy share, perceptual / raw RMS: " + name.en,
                   "Part d'énergie, pondérée perception / RMS brut : " + name.fr},
                  figurePair(shareText(perceptual, m.perceptualAvailable && m.totalPerceptual() > 0.0),
                             shareText(raw, m.totalEnergy() > 0.0)),
                  zone == SpeakerZone::Lfe ? MeasurementKind::Measured : figures.estimatedKind);
        // The first number is m.zoneShare, the share that the height and tone rules compare with
        // their thresholds, and not the `perceptual` figure of the text. The second is the raw
        // share in both places.
        setValues(report, {static_cast<float>(m.zoneShare(zone)), static_cast<float>(raw)});
    }

    const double routedSum = m.measuredEnergy + m.estimatedEnergy;
    // The floor avoids a division by zero. Below it routedEnergy is false and both shares print as
    // "-", so a quotient made with the floor is not shown. Energies of 3 measured and 1 estimated
    // give 75% and 25%.
    const double routed = routedSum > 1e-30 ? routedSum : 1e-30;
    const bool routedEnergy = routedSum > 1e-30;
    addMetric(report, "measuredShare", kSection,
              {"Energy routed directly (bed, measured) vs estimated (objects)",
               "Énergie routée directement (bed, mesurée) / estimée (objets)"},
              figurePair(shareText(m.measuredEnergy / routed, routedEnergy),
                         shareText(m.estimatedEnergy / routed, routedEnergy)),
              MeasurementKind::Measured);

    // The share of time comes from the block summary and not from the energies, so quiet heights
    // that sound throughout can score high here and low in "zone.height".
    addMetric(report, "height.time", kSection, {"Time with active heights", "Temps avec hauteurs actives"},
              formatPercent(figures.blocks.heightActiveShare), figures.estimatedKind);

    // The sign follows the order of the arguments in spaceFigures: left over right, hence positive
    // for left.
    addMetric(report, "balance.lr", kSection,
              {"Left / right balance (+ = left), perceptual / raw RMS",
               "Équilibre gauche / droite (+ = gauche), pondéré perception / RMS brut"},
              figurePair(d1(figures.lrPerceptual), d1(figures.lrRaw), " dB"), figures.estimatedKind);
    addMetric(
        report, "balance.fb", kSection,
        {"Front / surround ratio, perceptual / raw RMS", "Rapport avant / surround, pondéré perception / RMS brut"},
        figurePair(d1(figures.fbPerceptual), d1(figures.fbRaw), " dB"), figures.estimatedKind);

    // The LFE has no entry here, as a split into low, mid and high is given for the other three
    // zones.
    for (const SpeakerZone zone : {SpeakerZone::Front, SpeakerZone::Surround, SpeakerZone::Height})
    {
        const std::size_t z = enumIndex(zone);
        // A zone without band energy gets no metric at all, since three zero shares would look
        // like a measured result. The negated comparison also skips a sum that is not a number.
        if (!m.bandsAvailable || !(zoneBandSum(m, z) > 0.0))
            continue;
        const BilingualText name = zoneName(zone);
        const auto& shares = figures.bandShares[z];
        addMetric(report, std::string("bands.") + zoneKey(zone), kSection,
                  {"Low / mid / high (<250 Hz, 250 Hz-4 kHz, >4 kHz): " + name.en,
                   "Grave / médium / aigu (<250 Hz, 250 Hz-4 kHz, >4 kHz) : " + name.fr},
                  formatShareTriple(shares, false), figures.estimatedKind, formatShareTriple(shares, true));
        // The numbers keep the order of the label: low, mid, high.
        setValues(report,
                  {static_cast<float>(shares[0]), static_cast<float>(shares[1]), static_cast<float>(shares[2])});
    }

    // The mean has one decimal, while the maximum is a count of objects and stays whole.
    addMetric(report, "objects.simultaneous", kSection,
              {"Objects sounding at once (mean / max)", "Objets sonnant simultanément (moyenne / max)"},
              d1(figures.blocks.objectsMean) + " / " + std::to_string(figures.blocks.objectsMax),
              MeasurementKind::Measured);
}

void addHeightShare(MixAnalysisReport& report, const MixMeasurements& m, const SpaceFigures& figures,
                    const MixAnalysisThresholds& thresholds)
{
    const double h = m.zoneShare(SpeakerZone::Height);
    const double hRaw = m.rawZoneShare(SpeakerZone::Height);
    // The energy test keeps a silent programme from being told that its heights are not used. Both
    // limits are exclusive, so a share equal to either one raises nothing.
    if (m.totalEnergy() > 0.0 && h < static_cast<double>(thresholds.heightShareLow))
    {
        // At a share of 0 the title makes a plain statement; above it the figure is included. The
        // title is completed first because addObservation takes it over by move.
        BilingualText title =
            h <= 0.0
                ? BilingualText{"Heights are not used.", "Les hauteurs ne sont pas utilisées."}
                : BilingualText{"Heights are barely used (" + formatPercent(h) + " of the energy).",
                                "Les hauteurs sont très peu utilisées (" + formatPercentComma(h) + " de l'énergie)."};
        auto& o = addObservation(report, "space.height.low", kSection, ObservationSeverity::Note,
                                 MeasurementKind::Interpretation, std::move(title));
        // Shown beside the share because the two together tell heights that are quiet but constant
        // from heights that are used for a few moments.
        const double active = figures.blocks.heightActiveShare;
        o.detail = {"Height share " + formatPercent(h) + " perceptual (" + formatPercent(hRaw) +
                        " raw RMS), heights active " + formatPercent(active) +
                        " of the time (track energies with Quillon's 7.1.4 panning).",
                    "Part des hauteurs " + formatPercentComma(h) + " pondérée perception (" + formatPercentComma(hRaw) +
                        " en RMS brut), hauteurs actives " + formatPercentComma(active) +
                        " du temps (énergies des pistes, panoramique 7.1.4 de Quillon)."};
        o.why = {"Height is one of the main dimensions of an immersive mix; little use can be a deliberate choice "
                 "(intimate or frontal mix).",
                 "La hauteur est l'une des dimensions majeures d'un mix immersif ; un faible usage peut être un choix "
                 "(mix intimiste ou frontal)."};
        o.listen = {"Check whether elements meant to open up the space actually reach the height speakers.",
                    "Vérifier que les éléments censés ouvrir l'espace atteignent bien les enceintes hautes."};
    }
    else if (h > static_cast<double>(thresholds.heightShareHigh))
    {
        // This branch needs no energy test of its own for the wording, because it states a share
        // that exceeded a limit and so is not an empty figure.
        auto& o = addObservation(
            report, "space.height.high", kSection, ObservationSeverity::Note, MeasurementKind::Interpretation,
            {"Heights carry a large share of the energy (" + formatPercent(h) + ").",
             "Les hauteurs portent une grande part de l'énergie (" + formatPercentComma(h) + ")."});
        o.detail = {"Height share " + formatPercent(h) + " perceptual (" + formatPercent(hRaw) +
                        " raw RMS, track energies with Quillon's 7.1.4 panning).",
                    "Part des hauteurs " + formatPercentComma(h) + " pondérée perception (" + formatPercentComma(hRaw) +
                        " en RMS brut, énergies des pistes, panoramique 7.1.4 de Quillon)."};
        o.why = {"A strong height level can pull attention upwards and translates very differently on systems "
                 "without height speakers.",
                 "Un niveau fort dans les hauts attire l'attention vers le haut et se traduit très différemment sur "
                 "les systèmes sans enceintes hautes."};
        o.listen = {"Check the balance between the ear-level layer and the heights, and the result on a system "
                    "without heights.",
                    "Vérifier l'équilibre entre la couche à hauteur d'oreille et les hauts, et le résultat sur un "
                    "système sans hauteurs."};
    }
}

void addSideBalance(MixAnalysisReport& report, const SpaceFigures& figures, const MixAnalysisThresholds& thresholds)
{
    // Neither side carries energy, so there is nothing to compare. This differs from a balance of
    // 0 dB, which has a value and stops at the next test.
    if (!figures.lrPerceptual)
        return;
    const double lr = *figures.lrPerceptual;
    // The size is compared without its sign, so both sides are treated alike; the sign is used
    // afterwards for the direction. With a limit of 3, a balance of -4.2 is reported as 4.2 dB
    // towards the right.
    if (!(std::fabs(lr) > static_cast<double>(thresholds.balanceLrDb)))
        return;
    const bool left = lr > 0.0;
    // This is the one observation of the section's space rules with severity Check, so
    // sortObservations places it ahead of the others added here.
    auto& o = addObservation(
        report, "space.balance.lr", kSection, ObservationSeverity::Check, figures.estimatedKind,
        {"Left / right imbalance of " + d1(std::fabs(lr)) + " dB towards the " + (left ? "left." : "right."),
         "Déséquilibre gauche / droite de " + d1f(std::fabs(lr)) + " dB vers la " + (left ? "gauche." : "droite.")});
    o.detail = {"Energy left vs right over the whole programme (track energies with Quillon's 7.1.4 panning).",
                "Énergie gauche / droite sur tout le programme (énergies des pistes, panoramique 7.1.4 de Quillon)."};
    o.why = {"A lasting imbalance is often unintended (panning, a forgotten send).",
             "Un déséquilibre durable est souvent involontaire (panoramique, envoi oublié)."};
    o.listen = {"Listen for a shifted image; if it is an artistic choice, nothing to do.",
                "Écouter si l'image paraît décalée ; si c'est un choix artistique, rien à faire."};
}

void addToneAndLowEnd(MixAnalysisReport& report, const MixMeasurements& m, const SpaceFigures& figures,
                      const MixAnalysisThresholds& thresholds)
{
    const auto& shares = figures.bandShares;
    // The front is the reference for tone, so it needs energy in both mids and highs. Without them
    // the function ends here, and the low-end check is skipped as well although it does not use
    // the tilt.
    if (!m.bandsAvailable || !(shares[kFront][1] > 0.0) || !(shares[kFront][2] > 0.0))
        return;
    // Computed once, as both zones are compared with the same reference.
    const double frontTilt = toneTiltDb(shares[kFront]);
    const BilingualText front = {formatShareTriple(shares[kFront], false), formatShareTriple(shares[kFront], true)};

    // The front is left out as the reference, and the LFE is not judged for tone.
    for (const SpeakerZone zone : {SpeakerZone::Surround, SpeakerZone::Height})
    {
        const std::size_t z = enumIndex(zone);
        // A zone with too small a share is not judged, as its tone hardly counts in the whole.
        // Mids are required but highs are not: shares of 0.5, 0.5 and 0 use the floor in
        // toneTiltDb, give about -57 dB and so read as very dark.
        if (!(m.zoneShare(zone) >= static_cast<double>(thresholds.toneZoneShareMin)) || !(shares[z][1] > 0.0))
            continue;
        const bool heights = zone == SpeakerZone::Height;
        const BilingualText subject =
            heights ? BilingualText{"The heights", "Les hauteurs"} : BilingualText{"The surrounds", "Les surrounds"};
        const BilingualText name = zoneName(zone);
        const BilingualText triple = {formatShareTriple(shares[z], false), formatShareTriple(shares[z], true)};

        // The difference of two tilts cancels level, so a quiet zone is compared fairly with a
        // loud front. Front shares of 0.2, 0.6, 0.2 give -4.8 dB and heights of 0.34, 0.6, 0.06
        // give -10 dB, so d is -5.2: the highs are 5.2 dB lower relative to the mids.
        const double d = toneTiltDb(shares[z]) - frontTilt;
        if (std::fabs(d) > static_cast<double>(thresholds.toneTiltDb))
        {
            const bool darker = d < 0.0;
            // The French adjective agrees with its subject: "hauteurs" is feminine and "surrounds"
            // masculine. "Sombres" serves for both, so the zone matters for the bright case alone.
            const std::string frenchWord = darker ? "sombres" : (heights ? "brillantes" : "brillants");
            auto& o = addObservation(
                report, std::string("space.bands.") + zoneKey(zone), kSection, ObservationSeverity::Note,
                MeasurementKind::Interpretation,
                {subject.en + " are much " + (darker ? "darker" : "brighter") + " than the front (highs " +
                     d1(std::fabs(d)) + " dB " + (darker ? "lower" : "higher") + " relative to the mids).",
                 subject.fr + " sont nettement plus " + frenchWord + " que l'avant (aigu " + d1f(std::fabs(d)) +
                     " dB plus " + (darker ? "bas" : "haut") + ", rapporté au médium)."});
            o.detail = {"Low / mid / high: front " + front.en + ", " + name.en + " " + triple.en +
                            " (raw RMS, track energies with Quillon's 7.1.4 panning).",
                        "Grave / médium / aigu : avant " + front.fr + ", " + name.fr + " " + triple.fr +
                            " (RMS brut, énergies des pistes, panoramique 7.1.4 de Quillon)."};
            // The explanation depends on the direction, since a dull zone and a bright one have
            // different usual causes; the listening advice below fits both.
            o.why = darker ? BilingualText{"Often deliberate (ambience, reverb, filtered layers); it can also come "
                                           "from a dull reverb or a forgotten filter, and makes the space feel closed.",
                                           "Souvent voulu (ambiances, réverbération, couches filtrées) ; cela peut "
                                           "aussi venir d'une réverbération terne ou d'un filtre oublié, et refermer "
                                           "l'espace."}
                           : BilingualText{"Often deliberate (air, cymbals, effects); too much brightness away from "
                                           "the front pulls attention and can feel harsh.",
                                           "Souvent voulu (air, cymbales, effets) ; trop de brillance hors de l'avant "
                                           "attire l'attention et peut devenir agressif."};
            o.listen = {"Solo the zone and compare its tone with the front: does it match the intended space?",
                        "Écouter la zone seule et comparer son timbre à l'avant : correspond-il à l'espace voulu ?"};
        }

        // This check is independent of the tone check, so one zone can raise both observations.
        // The earlier reference has gone out of scope by now, which matters because the next
        // append may move the list's elements.
        const double lowShare = shares[z][0];
        if (lowShare > static_cast<double>(thresholds.bassShare))
        {
            auto& o = addObservation(
                report, std::string("space.bass.") + zoneKey(zone), kSection, ObservationSeverity::Note,
                MeasurementKind::Interpretation,
                {subject.en + " carry a lot of low end (" + formatPercent(lowShare) + " of their energy below 250 Hz).",
                 subject.fr + " portent beaucoup de grave (" + formatPercentComma(lowShare) +
                     " de leur énergie sous 250 Hz)."});
            // The zone comes first here and the front second, the reverse of the tone text,
            // because the zone's own low share is the finding.
            o.detail = {"Low / mid / high: " + name.en + " " + triple.en + ", front " + front.en +
                            " (raw RMS, track energies with Quillon's 7.1.4 panning).",
                        "Grave / médium / aigu : " + name.fr + " " + triple.fr + ", avant " + front.fr +
                            " (RMS brut, énergies des pistes, panoramique 7.1.4 de Quillon)."};
            o.why = {"Low frequencies are hard to localise and load speakers that are often smaller; it can be "
                     "deliberate (enveloping bass).",
                     "Le grave se localise mal et charge des enceintes souvent plus petites ; cela peut être voulu "
                     "(grave enveloppant)."};
            o.listen = {"Check the low end on the zone alone, and on a system with smaller speakers there.",
                        "Vérifier le grave de la zone seule, et sur un système aux enceintes plus petites à cet "
                        "endroit."};
        }
    }
}

void addEmptyCentre(MixAnalysisReport& report, const MixMeasurements& m, const SpaceFigures& figures)
{
    // Raw energy is used, not the perceptual one. A silent front ends the rule, which also
    // protects the division below.
    const double front = m.zoneEnergy[kFront];
    if (!(front > 0.0))
        return;
    const double c = m.centreEnergy / front;
    // The limit of 1% is fixed here and does not come from the thresholds. A centre of 0.5 in a
    // front of 100 gives 0.005 and is reported; a centre of 2 gives 0.02 and is not.
    if (!(c < 0.01))
        return;
    auto& o = addObservation(report, "space.centre.empty", kSection, ObservationSeverity::Info, figures.estimatedKind,
                             {"The centre channel is almost unused: the front image relies on a phantom centre.",
                              "Le canal central est presque inutilisé : l'image avant repose sur un centre fantôme."});
    o.detail = {"Centre share of the front energy: " + formatPercent(c) + ".",
                "Part du centre dans l'énergie avant : " + formatPercentComma(c) + "."};
    o.why = {"A phantom centre depends on the listening position; some productions choose it on purpose.",
             "Un centre fantôme dépend de la position d'écoute ; certaines productions le choisissent volontairement."};
    o.listen = {"Check the stability of the lead elements off the sweet spot.",
                "Vérifier la stabilité des éléments principaux hors de la place centrale."};
}

void addBedOnly(MixAnalysisReport& report, const MixMeasurements& m)
{
    // The rule depends on the number of object tracks and not on whether they sound, so a file
    // with silent objects does not count as bed-only.
    if (m.objectTrackCount != 0)
        return;
    auto& o = addObservation(report, "space.bed.only", kSection, ObservationSeverity::Info, MeasurementKind::Measured,
                             {"Bed-only mix: no objects.", "Mix en bed seul : aucun objet."});
    // Detail and listening advice stay empty: there is no figure to explain and nothing particular
    // to listen for.
    o.why = {"Everything is fixed to speaker positions: no metadata-driven movement or size.",
             "Tout est fixé aux positions d'enceintes : aucun mouvement ni taille pilotés par les métadonnées."};
}
} // namespace

void addUseOfSpaceItems(MixAnalysisReport& report, const MixMeasurements& measurements, const AudioAnalysis& audio,
                        const MixAnalysisThresholds& thresholds)
{
    // The figures come first because the metrics and three of the rules read them. The calls only
    // append, so their order sets the order of the metrics, and the order of observations that
    // sortObservations finds equal.
    const SpaceFigures figures = spaceFigures(measurements);
    addMetrics(report, measurements, audio, figures);
    addHeightShare(report, measurements, figures, thresholds);
    addSideBalance(report, figures, thresholds);
    addToneAndLowEnd(report, measurements, figures, thresholds);
    addEmptyCentre(report, measurements, figures);
    addBedOnly(report, measurements);
}
} // namespace quillon

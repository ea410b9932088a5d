/*
 * Turns measurements already taken on the file's tracks into metrics and bilingual observations
 * for the dynamics-and-balance section of the report. The entry point at the end adds loudness and
 * peaks, then the ranking of tracks by energy, then the LFE items; nothing is kept between calls,
 * and results go straight into the report. For each accepted LFE record, the passage search runs
 * first, and its result steers both the choice of observation and the times quoted in it.
 * Threshold tests decide which observations appear, while most metrics are added whatever the
 * thresholds say.
 */
#include "qc/mix_dynamics_rules.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "model/number_text.h"
#include "qc/mix_value_format.h"

namespace quillon
{
namespace
{
constexpr MixSection kSection = MixSection::DynamicsAndBalance;
// An LFE level at or below this value is read as silence, and the record then gets no spectrum or
// passage items.
constexpr float kNoValue = -999.0f;
// Caps both the start times kept by findLfePassages and the times written in the detail text, so
// the two lists stay the same length.
constexpr std::size_t kShownPassages = 6;
constexpr std::size_t kShownClippedNames = 8;
constexpr std::size_t kRankedTracks = 3;
// Flagged blocks this far apart still make one passage; the tolerance keeps a gap of exactly one second,
// computed from block positions in floating point, from splitting at some positions and not at others.
constexpr double kPassageGapSeconds = 1.0;
constexpr double kPassageGapTolerance = 1e-6;

std::string quotedEn(const std::string& name)
{
    return "'" + name + "'";
}

std::string quotedFr(const std::string& name)
{
    return "« " + name + " »";
}

// One pass over the tracks collects the clipped ones and the highest true peak together. The true
// peak metric is added even when no track was read; the two observations depend on their
// thresholds.
void addLoudnessAndPeaks(MixAnalysisReport& report, const AudioAnalysis& audio, const MixAnalysisThresholds& thresholds)
{
    if (audio.hasBed)
        addMetric(report, "loudness.bed", kSection,
                  {"Integrated loudness, bed (bed tracks as recorded)",
                   "Loudness intégrée, bed (pistes du bed telles qu'enregistrées)"},
                  formatLevel(audio.bedLoudness.integrated, "LUFS"), MeasurementKind::Measured);

    std::vector<std::string> clipped;
    // Starting values for a file without tracks: the index stays at -1, which blocks the true peak
    // observation further down.
    float maxTp = -1000.0f;
    int maxTrack = -1;
    // The channel count is raised to at least 0 before the cast, because a negative int would
    // become a huge unsigned value. Taking the smaller of the two sizes keeps the loop inside
    // channelLevels: 8 channels with 6 level records read 6.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(audio.channels, 0)), audio.channelLevels.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const ChannelLevels& levels = audio.channelLevels[i];
        // A sample peak exactly on the threshold counts as clipped, whereas the true peak must go
        // strictly above its own limit to be reported.
        if (static_cast<double>(levels.samplePeakDb) >= static_cast<double>(thresholds.clipSamplePeakDbfs))
            clipped.push_back(mixTrackName(audio, i));
        // The strict comparison keeps the first track when several share the highest peak, so that
        // is the one named in the observation.
        if (levels.truePeakDb > maxTp)
        {
            maxTp = levels.truePeakDb;
            maxTrack = static_cast<int>(i);
        }
    }

    addMetric(report, "truepeak", kSection,
              {"Highest true peak (file tracks)", "True peak maximal (pistes du fichier)"}, formatLevel(maxTp, "dBTP"),
              MeasurementKind::Measured);

    // The index test must hold before the cast to an unsigned index that names the track.
    if (maxTrack >= 0 && static_cast<double>(maxTp) > static_cast<double>(thresholds.truePeakMaxDbtp))
    {
        const std::string name = mixTrackName(audio, static_cast<std::size_t>(maxTrack));
        const double limit = thresholds.truePeakMaxDbtp;
        auto& o = addObservation(
            report, "dyn.truepeak", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
            {"True peak above " + formatDecimal(limit, 0) + " dBTP on " + quotedEn(name) + ".",
             "True peak au-dessus de " + formatDecimalComma(limit, 0) + " dBTP sur " + quotedFr(name) + "."});
        o.detail = {"Max true peak " + formatDecimal(maxTp, 2) + " dBTP.",
                    "True peak maximal " + formatDecimalComma(maxTp, 2) + " dBTP."};
        o.why = {"Peaks this high can clip after encoding or in the playback chain.",
                 "Des crêtes aussi hautes peuvent écrêter après encodage ou dans la chaîne de lecture."};
    }

    if (!clipped.empty())
    {
        // The count covers all the clipped tracks, but the loop below names only the first eight
        // in track order: with 11 clipped tracks the title says 11 and the detail lists 8.
        const std::string n = std::to_string(clipped.size());
        std::string names;
        for (std::size_t i = 0; i < clipped.size() && i < kShownClippedNames; ++i)
            names += (i == 0 ? "" : ", ") + clipped[i];
        const double limit = thresholds.clipSamplePeakDbfs;
        auto& o = addObservation(report, "dyn.clip", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
                                 {"Samples at full scale on " + n + " track(s): probable clipping.",
                                  "Échantillons à pleine échelle sur " + n + " piste(s) : écrêtage probable."});
        o.detail = {"Sample peak >= " + formatDecimal(limit, 1) + " dBFS: " + names + ".",
                    "Crête >= " + formatDecimalComma(limit, 1) + " dBFS : " + names + "."};
        o.listen = {"Listen for distortion on those tracks at their loudest moments.",
                    "Écouter s'il y a de la distorsion sur ces pistes à leurs moments les plus forts."};
    }
}

// Ranks the tracks by their share of the summed energy, LFE tracks left out of both the sum and
// the ranking. The metric lists up to three tracks; the observation is added only when the first
// one's share passes the threshold.
void addDominantTracks(MixAnalysisReport& report, const MixMeasurements& m, const AudioAnalysis& audio,
                       const MixAnalysisThresholds& thresholds)
{
    // A track with no entry in the mapping table counts as a non-LFE track, so its energy is kept.
    const auto isLfe = [&](std::size_t i) { return i < m.mappings.size() && m.mappings[i].isLfe; };
    double sum = 0.0;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < m.trackEnergy.size(); ++i)
    {
        if (isLfe(i))
            continue;
        sum += m.trackEnergy[i];
        if (m.trackEnergy[i] > 0.0)
            candidates.push_back(i);
    }
    // Without a positive sum the shares below would divide by zero. The negated form also returns
    // when the sum is NaN, which a plain test for sum <= 0 would let through.
    if (candidates.empty() || !(sum > 0.0))
        return;
    // Equal energies keep track order, so that the list does not change from one run to the next.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return m.trackEnergy[a] > m.trackEnergy[b]; });
    // Energies of 6, 3 and 1 give shares of 0.6, 0.3 and 0.1. The denominator includes tracks that
    // are not listed, so the shares shown need not add up to 100 %.
    const auto share = [&](std::size_t i) { return m.trackEnergy[i] / sum; };

    // Built once and used twice, in the metric and in the observation's detail; the two languages
    // differ only in how the percentage is written.
    BilingualText list;
    for (std::size_t k = 0; k < candidates.size() && k < kRankedTracks; ++k)
    {
        const std::string separator = k == 0 ? "" : ", ";
        const std::string name = mixTrackName(audio, candidates[k]);
        list.en += separator + name + " " + formatPercent(share(candidates[k]));
        list.fr += separator + name + " " + formatPercentComma(share(candidates[k]));
    }
    addMetric(report, "dominant", kSection, {"Most energetic tracks (RMS)", "Pistes les plus énergiques (RMS)"},
              list.en, MeasurementKind::Measured, list.fr);

    const double top = share(candidates.front());
    // A share equal to the threshold is not reported. The metric above has already been added by
    // then.
    if (!(top > static_cast<double>(thresholds.dominantShare)))
        return;
    const std::string name = mixTrackName(audio, candidates.front());
    auto& o =
        addObservation(report, "dyn.dominant", kSection, ObservationSeverity::Note, MeasurementKind::Measured,
                       {quotedEn(name) + " carries " + formatPercent(top) + " of the energy of all tracks.",
                        quotedFr(name) + " porte " + formatPercentComma(top) + " de l'énergie de toutes les pistes."});
    o.detail = {"Top tracks: " + list.en + ".", "Pistes principales : " + list.fr + "."};
    o.why = {"One element dominating the energy limits how much the others can be spread in the space.",
             "Un élément qui domine l'énergie limite la place des autres dans l'espace."};
    o.listen = {"Check that this dominance is intended and that the other elements remain readable.",
                "Vérifier que cette domination est voulue et que les autres éléments restent lisibles."};
}

// Shared by the two observations that ask for a check, content above 1 kHz and content above 250
// Hz.
const BilingualText kLfeWhy = {
    "Playback chains usually low-pass the LFE around 120 Hz: what lies above is lost or behaves differently from one "
    "system to another. Such content can come from an unintended routing (a full-range track or bus sent to the LFE) "
    "or be a deliberate choice.",
    "Les chaînes de lecture filtrent généralement le LFE vers 120 Hz : ce qui est au-dessus est perdu ou se comporte "
    "différemment d'un système à l'autre. Ce contenu peut venir d'un routage involontaire (piste ou bus pleine bande "
    "envoyé au LFE) ou d'un choix délibéré."};

// The "times above" are those that addLfeRecord appends to the detail text, so this advice belongs
// with an observation that carries that detail.
const BilingualText kLfeListen = {
    "Solo the LFE at the times above: voices, guitars, cymbals or ambience suggest an unintended send. If the content "
    "above 120 Hz is wanted (attack, body of drums), keep it in the bed (C or other channels) and send only the lows "
    "to the LFE.",
    "Écouter le LFE en solo aux instants indiqués : des voix, guitares, cymbales ou ambiances signalent plutôt un "
    "envoi involontaire. Si le contenu au-dessus de 120 Hz est voulu (attaque, corps des drums), le garder dans le bed "
    "(C ou autres canaux) et n'envoyer que le grave au LFE."};

// Adds the level metric, stops there with one observation if the track is silent, and otherwise
// adds the spectrum metric and exactly one of four observations, tested from the most to the least
// marked. The caller must have checked that lfe.track is a valid, non-negative index, since it is
// cast to unsigned without a test here.
void addLfeRecord(MixAnalysisReport& report, const LfeContent& lfe, const AudioAnalysis& audio,
                  const MixAnalysisThresholds& thresholds)
{
    const std::string name = mixTrackName(audio, static_cast<std::size_t>(lfe.track));
    addMetric(report, "lfe.share", kSection, {"LFE level (RMS)", "Niveau du LFE (RMS)"},
              formatLevel(lfe.levelDb, "dBFS"), MeasurementKind::Measured);
    // Leaving here keeps the band ratios of a silent track out of the report and skips the passage
    // search.
    if (lfe.levelDb <= kNoValue)
    {
        auto& o = addObservation(report, "lfe.empty", kSection, ObservationSeverity::Info, MeasurementKind::Measured,
                                 {"The LFE channel is silent.", "Le canal LFE est muet."});
        o.why = {"Not an error in itself: the low end can live entirely in the bed and objects.",
                 "Pas une erreur en soi : le grave peut vivre entièrement dans le bed et les objets."};
        return;
    }

    const auto d1 = [](float x) { return formatDecimal(x, 1); };
    const auto d1f = [](float x) { return formatDecimalComma(x, 1); };
    addMetric(report, "lfe.spectrum", kSection,
              {"LFE energy above 120 / 250 / 1000 Hz (relative)",
               "Énergie du LFE au-dessus de 120 / 250 / 1000 Hz (relative)"},
              d1(lfe.above120Db) + " / " + d1(lfe.above250Db) + " / " + d1(lfe.above1kDb) + " dB",
              MeasurementKind::Measured);

    const LfePassages passages = findLfePassages(lfe, audio, thresholds);
    // Kept apart from the detail because the gentle-slope observation quotes these figures without
    // the passage times.
    const BilingualText base = {
        "Energy above 120 Hz: " + d1(lfe.above120Db) + " dB, above 250 Hz: " + d1(lfe.above250Db) +
            " dB, above 1 kHz: " + d1(lfe.above1kDb) + " dB (relative to the LFE total).",
        "Énergie au-dessus de 120 Hz : " + d1f(lfe.above120Db) + " dB, au-dessus de 250 Hz : " + d1f(lfe.above250Db) +
            " dB, au-dessus de 1 kHz : " + d1f(lfe.above1kDb) + " dB (par rapport au total du LFE)."};
    BilingualText detail = base;
    if (!passages.times.empty())
    {
        const std::string count = std::to_string(passages.count);
        // The number of passages is given only for content above 1 kHz. It counts all the passages
        // found, while the times that follow stop at six.
        const BilingualText prefix =
            passages.fullBand
                ? BilingualText{" Content above 1 kHz in " + count + " passage(s); the most marked at: ",
                                " Contenu au-dessus de 1 kHz dans " + count + " passage(s) ; les plus marqués à : "}
                : BilingualText{" Most at: ", " Surtout à : "};
        const std::string times = formatTimeList(passages.times, kShownPassages, false);
        detail.en += prefix.en + times + ".";
        detail.fr += prefix.fr + times + ".";
    }

    // The full-band case is tested first, so a track that passes both limits gets a single
    // observation, the one about 1 kHz. When only the 250 Hz limit is passed, the times come from
    // the blocks above 120 Hz, as findLfePassages has no series of its own for 250 Hz.
    if (passages.fullBand || static_cast<double>(lfe.above250Db) > static_cast<double>(thresholds.lfeAbove250Db))
    {
        auto& o = passages.fullBand
                      ? addObservation(report, "lfe.fullband", kSection, ObservationSeverity::Check,
                                       MeasurementKind::Measured,
                                       {quotedEn(name) + " carries content above 1 kHz: to check by ear (possibly "
                                                         "sent full-band).",
                                        quotedFr(name) + " contient du signal au-dessus de 1 kHz : à vérifier à "
                                                         "l'écoute (envoi pleine bande possible)."})
                      : addObservation(report, "lfe.above250", kSection, ObservationSeverity::Check,
                                       MeasurementKind::Measured,
                                       {quotedEn(name) + " has significant content above 250 Hz: low-pass filtering "
                                                         "looks absent or loose.",
                                        quotedFr(name) + " a un contenu notable au-dessus de 250 Hz : le filtrage "
                                                         "passe-bas semble absent ou lâche."});
        // Moving is fine here because the other use of this text lies in a branch that excludes
        // this one.
        o.detail = std::move(detail);
        o.why = kLfeWhy;
        o.listen = kLfeListen;
        o.times = passages.times;
    }
    else if (static_cast<double>(lfe.above120Db) > static_cast<double>(thresholds.lfeAbove120Db))
    {
        // Marked as an interpretation because the slope is inferred from two figures, energy over
        // the 120 Hz limit but not over the 250 Hz one, and not measured directly.
        auto& o = addObservation(report, "lfe.softslope", kSection, ObservationSeverity::Info,
                                 MeasurementKind::Interpretation,
                                 {quotedEn(name) + " looks low-passed with a gentle slope: some content just above "
                                                   "120 Hz, then a steady decrease.",
                                  quotedFr(name) + " semble filtré avec une pente douce : un peu de contenu juste "
                                                   "au-dessus de 120 Hz, puis une décroissance régulière."});
        o.detail = base;
        o.why = {
            "The spectrum stays coherent (little energy above 250 Hz): consistent with a deliberate filter, not an "
            "anomaly. Playback chains cut around 120 Hz, so this upper part may be rendered slightly differently "
            "from one system to another.",
            "Le spectre reste cohérent (peu d'énergie au-dessus de 250 Hz) : compatible avec un filtrage voulu, "
            "pas une anomalie. Les chaînes de lecture coupent vers 120 Hz : cette partie haute peut être "
            "restituée un peu différemment d'un système à l'autre."};
    }
    else
    {
        auto& o =
            addObservation(report, "lfe.ok", kSection, ObservationSeverity::Info, MeasurementKind::Measured,
                           {quotedEn(name) + " is band-limited (little energy above 120 Hz).",
                            quotedFr(name) + " est bien limité en fréquence (peu d'énergie au-dessus de 120 Hz)."});
        // The detail can still quote times here: single blocks may exceed -10 dB above 120 Hz
        // while the figure for the whole track stays under its threshold.
        o.detail = std::move(detail);
    }
}
} // namespace

// Picks one series from the track's overall content above 1 kHz, flags its blocks, joins close
// ones into passages, then keeps the start times of the strongest. An empty series, or one with no
// flagged block, gives a count of 0 and no times.
LfePassages findLfePassages(const LfeContent& lfe, const AudioAnalysis& audio, const MixAnalysisThresholds& thresholds)
{
    LfePassages result;
    result.fullBand = static_cast<double>(lfe.above1kDb) > static_cast<double>(thresholds.lfeAbove1kDb);
    const std::vector<float>& series = result.fullBand ? lfe.above1kSeries : lfe.above120Series;
    static const std::vector<float> noLevels;
    const std::vector<float>& levels = lfe.track >= 0 && static_cast<std::size_t>(lfe.track) < audio.levelSeries.size()
                                           ? audio.levelSeries[static_cast<std::size_t>(lfe.track)]
                                           : noLevels;
    // A track at -30 dB gets a floor of -50 dB, and in the 1 kHz case blocks at or below it are
    // ignored however high their ratio.
    const double levelFloor = static_cast<double>(lfe.levelDb) - 20.0;
    const double hop = audio.seriesHopSeconds;

    struct Passage
    {
        double start;
        float peak;
    };
    std::vector<Passage> passages;
    // The first flagged block opens a passage through the empty test, so this value is replaced
    // before any gap is measured from it.
    double lastEnd = -10.0;
    for (std::size_t b = 0; b < series.size(); ++b)
    {
        const double value = series[b];
        // The size test comes before levels[b] because the level series may be shorter than the
        // content series; blocks past its end are not flagged. The 120 Hz case does not look at
        // the levels.
        const bool flagged = result.fullBand ? value > static_cast<double>(thresholds.lfePassageDb) &&
                                                   b < levels.size() && static_cast<double>(levels[b]) > levelFloor
                                             : value > -10.0;
        if (!flagged)
            continue;
        const double t = static_cast<double>(b) * hop;
        // The gap runs from the end of the last flagged block to the start of this one. With a hop
        // of 0.5 s, block 0 ends at 0.5 s: block 3 starts at 1.5 s, a gap of 1 s, and joins it,
        // while block 4 at 2 s would open a new passage.
        if (passages.empty() || t - lastEnd > kPassageGapSeconds + kPassageGapTolerance)
            passages.push_back({t, series[b]});
        else
            passages.back().peak = std::max(passages.back().peak, series[b]);
        lastEnd = t + hop;
    }

    // Taken before the cut to six, so that the report can state the full number.
    result.count = passages.size();
    // Strongest first, to choose which passages are kept; passages with equal peaks stay in time
    // order, so the earlier one wins the last place.
    std::stable_sort(passages.begin(), passages.end(),
                     [](const Passage& a, const Passage& b) { return a.peak > b.peak; });
    for (std::size_t k = 0; k < passages.size() && k < kShownPassages; ++k)
        result.times.push_back(passages[k].start);
    // Choosing by peak has mixed the order, so the kept times are put back in ascending order for
    // display.
    std::sort(result.times.begin(), result.times.end());
    return result;
}

void addDynamicsAndBalanceItems(MixAnalysisReport& report, const MixMeasurements& measurements,
                                const AudioAnalysis& audio, const MixAnalysisThresholds& thresholds)
{
    addLoudnessAndPeaks(report, audio, thresholds);
    addDominantTracks(report, measurements, audio, thresholds);

    // This relies on the track count from the measurements and not on the list of LFE records, so
    // an empty list alone does not lead to the "no LFE" item.
    if (measurements.lfeTrackCount == 0)
        addObservation(report, "lfe.none", kSection, ObservationSeverity::Info, MeasurementKind::Measured,
                       {"No LFE channel in this file.", "Aucun canal LFE dans ce fichier."});
    for (const LfeContent& lfe : audio.lfeContent)
    {
        // Only a record of an LFE track of the table is named and read against that track's levels.
        const bool lfeTrack = lfe.track >= 0 && static_cast<std::size_t>(lfe.track) < measurements.mappings.size() &&
                              measurements.mappings[static_cast<std::size_t>(lfe.track)].isLfe;
        if (lfeTrack)
            addLfeRecord(report, lfe, audio, thresholds);
    }
}
} // namespace quillon

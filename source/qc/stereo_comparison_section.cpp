/*
 * Turns a finished comparison of a stereo file with the immersive mix into bilingual metrics and
 * observations for the mix analysis report. The entry function at the end first empties the
 * comparison part of the report and stops there when the comparison is not ok. Otherwise the
 * helpers run one after the other on a scratch report, whose two lists are then moved into the
 * comparison lists. The helpers share no state beyond that scratch report: metrics are added
 * whatever the values, while observations depend on thresholds and validity flags. Last, the limit
 * that asks for a stereo file is replaced by one that says how the immersive side was measured.
 */
#include "qc/stereo_comparison_section.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/number_text.h"
#include "qc/mix_numbers.h"
#include "qc/mix_value_format.h"
#include "qc/report_numbers.h"

namespace quillon
{
namespace
{
/** The peak-to-loudness ratio with one decimal, "-" unless both its readings have a value. */
std::string plrText(const LoudnessResults& results)
{
    // The marker for "no value" is an ordinary number, so both readings are tested before the
    // ratio is computed; otherwise a missing reading would yield a figure that looks real.
    if (!hasLevelValue(results.truePeak) || !hasLevelValue(results.integrated))
        return "-";
    return formatDecimal(peakToLoudness(results), 1);
}

// Frames per second the length difference is counted in.
constexpr int framesPerSecond = 24;
// Loudness and loudness-range differences worth an observation, LU.
constexpr double loudnessDifferenceLu = 3.0;
constexpr double rangeDifferenceLu = 3.0;
// Offsets below a millisecond are not worth a note.
constexpr double offsetThresholdSeconds = 0.001;
// Same limit as `offsetThresholdSeconds`, in the unit the text quotes. The seconds value decides
// and this one is merely printed, so the two must be changed together.
constexpr int offsetThresholdMs = 1;
// A speed drift needs both a change of offset and a rate.
constexpr double driftChangeSeconds = 0.005;
// Printed counterpart of `driftChangeSeconds`; keep the two equal, or the text quotes a limit that
// was not applied.
constexpr int driftChangeMs = 5;
// 100 ppm is 0.1 ms of drift per second, so at that rate the 5 ms change is reached after 50 s.
constexpr double driftThresholdPpm = 100.0;
// Gains and trims below this are not mentioned, dB.
constexpr double gainNoteDb = 0.05;

// English text of the limit that `addStereoComparisonSection` looks for and replaces. The
// comparison covers the whole sentence, so this must stay identical to the text stored in the
// report's limits, or the request for a stereo file remains after the comparison was made.
constexpr const char* stereoFileLimit =
    "Comparison with the stereo version needs the stereo file: load it in the comparison zone.";

std::string whole(int x)
{
    return std::to_string(x);
}

// Adds its metrics without any condition, so a comparison with a missing reading or an uncertain
// alignment still gets the same set of rows. Differences too small for an observation can
// therefore still be read here.
void addMetrics(MixAnalysisReport& items, const StereoComparison& c)
{
    const auto section = MixSection::DynamicsAndBalance;
    const auto& stereo = c.stereoLoudness;
    const auto& render = c.renderLoudness;
    const auto& match = c.levelMatch;

    // The name takes decimal commas like any value; the minutes:seconds time keeps its point in French too.
    const auto duration = formatMinutesSeconds(c.stereoDurationSeconds);
    // Dividing by 1000.0 keeps the fraction: a rate of 44100 reads "44.1 kHz", in French "44,1
    // kHz". This is the rate of the stereo file, whereas the sample counts further down use
    // `c.sampleRate`.
    addMetric(items, "stereo.file", section, {"Stereo version", "Version stéréo"},
              c.stereoName + " (" + duration + ", " + formatDecimal(c.stereoFileRate / 1000.0, 1) + " kHz)",
              MeasurementKind::Measured,
              frenchValueFrom(c.stereoName) + " (" + duration + ", " +
                  formatDecimalComma(c.stereoFileRate / 1000.0, 1) + " kHz)");

    // The loudness rows put stereo first; the gain and duration rows below put immersive first.
    // The label is what tells the reader the order, so a label and its values must be swapped
    // together.
    addMetric(items, "stereo.lufs", section,
              {"Integrated loudness: stereo / immersive (" + c.renderOutput + ")",
               "Loudness intégrée : stéréo / immersif (" + c.renderOutput + ")"},
              formatReading(stereo.integrated, false) + " / " + formatReading(render.integrated, false) + " LUFS",
              MeasurementKind::Estimated);
    addMetric(items, "stereo.lra", section,
              {"Loudness range (LRA): stereo / immersive", "Plage de loudness (LRA) : stéréo / immersif"},
              formatReading(stereo.loudnessRange, false) + " / " + formatReading(render.loudnessRange, false) + " LU",
              MeasurementKind::Estimated);
    addMetric(items, "stereo.tp", section, {"True peak: stereo / immersive", "True peak : stéréo / immersif"},
              formatReading(stereo.truePeak, false) + " / " + formatReading(render.truePeak, false) + " dBTP",
              MeasurementKind::Estimated);
    addMetric(items, "stereo.plr", section,
              {"Peak to loudness (PLR): stereo / immersive", "Rapport crête / loudness (PLR) : stéréo / immersif"},
              plrText(stereo) + " / " + plrText(render) + " dB",
              MeasurementKind::Estimated);

    // Called once per language, so both texts go through the same conditions and cannot differ in
    // the notes they carry. `gainA` belongs to the immersive side and `gainB` to the stereo side,
    // as in the label.
    const auto gains = [&](bool french)
    {
        auto text = formatFigure(match.gainA, 1, french) + " / " + formatFigure(match.gainB, 1, french) + " dB";
        // The limit fits the single decimal shown: a trim of 0.04 dB would print as 0.0 and is
        // left out, while 1.5 or -1.5 dB is mentioned.
        if (std::abs(match.trim) > gainNoteDb)
            text += (french ? " (niveau de l'immersif retouché de " : " (immersive level adjusted by ") +
                    signPrefix(match.trim) + formatFigure(match.trim, 1, french) +
                    (french ? " dB par rapport à la loudness égale)" : " dB from equal loudness)");
        // Tested on the negative side alone, because the note is about gain taken away to keep
        // peak margin: -0.8 dB is mentioned, zero or a positive value is not.
        if (match.ceilingCorrection < -gainNoteDb)
            text += (french ? " (dont " : " (incl. ") + formatFigure(match.ceilingCorrection, 1, french) +
                    (french ? " dB de marge de crête)" : " dB peak margin)");
        return text;
    };
    addMetric(items, "stereo.gains", section,
              {"Level matching for listening: immersive / stereo", "Égalisation pour l'écoute : immersif / stéréo"},
              gains(false), MeasurementKind::Estimated, gains(true));

    // Stereo minus immersive, so a positive difference means the stereo version is longer,
    // although the two lengths are printed immersive first. With 180.5 s of stereo against 180.0 s
    // of immersive, d is 0.5 s: 500 ms, 12.0 frames at 24 fps, and 24000 samples at a rate of
    // 48000.
    const double d = c.stereoDurationSeconds - c.immersiveDurationSeconds;
    const auto lengths =
        formatMinutesSecondsMs(c.immersiveDurationSeconds) + " / " + formatMinutesSecondsMs(c.stereoDurationSeconds);
    const auto samples = formatSamples(d, c.sampleRate);
    const auto fps = whole(framesPerSecond);
    addMetric(items, "stereo.duration", section, {"Duration: immersive / stereo", "Durée : immersif / stéréo"},
              lengths + " (difference " + formatSignedMs(d) + ", " + samples + " samples, " +
                  formatDecimal(d * framesPerSecond, 1) + " frames at " + fps + " fps)",
              MeasurementKind::Measured,
              lengths + " (écart " + formatSignedMs(d, true) + ", " + samples + " échantillons, " +
                  formatDecimalComma(d * framesPerSecond, 1) + " images à " + fps + " i/s)");

    const auto& a = c.alignment;
    // The offset is shown even when `a.found` is false; the correlation beside it lets the reader
    // judge how far to rely on it. The French fragments have a space before the semicolon, as
    // French typography asks.
    const auto offset = [&](bool french)
    {
        auto text = formatSignedMs(a.offsetSeconds, french) + (french ? " (corrélation " : " (correlation ") +
                    formatFigure(a.confidence, 2, french) + ")";
        if (a.polarityInverted)
            text += french ? " ; polarité inversée" : "; polarity inverted";
        // The first and last offsets are read under this flag alone; without it the text ends
        // after the correlation and polarity.
        if (a.driftValid)
            text += (french ? " ; début " : "; start ") + formatSignedMs(a.firstOffsetSeconds, french) +
                    (french ? " à " : " at ") + formatMinutesSeconds(a.firstTimeSeconds) +
                    (french ? ", fin " : ", end ") + formatSignedMs(a.lastOffsetSeconds, french) +
                    (french ? " à " : " at ") + formatMinutesSeconds(a.lastTimeSeconds);
        return text;
    };
    addMetric(items, "stereo.offset", section,
              {"Time offset of the stereo version", "Décalage temporel de la version stéréo"}, offset(false),
              MeasurementKind::Estimated, offset(true));
}

// Adds up to two observations, one on loudness and one on loudness range, with independent
// thresholds.
void addLoudnessObservations(MixAnalysisReport& items, const StereoComparison& c)
{
    const auto& stereo = c.stereoLoudness;
    const auto& render = c.renderLoudness;
    // Leaving here skips the loudness-range observation as well, even if both ranges have a value.
    if (!hasLevelValue(stereo.integrated) || !hasLevelValue(render.integrated))
        return;

    // Positive when the stereo version is louder: stereo at -9.0 and render at -18.0 LUFS give 9.0
    // LU. The title states the direction in words, so the negative case prints -l to keep the
    // figure positive. A difference of exactly 3.0 LU is reported.
    const double l = static_cast<double>(stereo.integrated) - render.integrated;
    if (std::abs(l) >= loudnessDifferenceLu)
    {
        const BilingualText title =
            l > 0.0
                ? BilingualText{"The stereo version is " + formatDecimal(l, 1) + " LU louder than the immersive mix.",
                                "La version stéréo est plus forte de " + formatDecimalComma(l, 1) +
                                    " LU que le mix immersif."}
                : BilingualText{"The immersive mix is " + formatDecimal(-l, 1) + " LU louder than the stereo version.",
                                "Le mix immersif est plus fort de " + formatDecimalComma(-l, 1) +
                                    " LU que la version stéréo."};
        // The reference leads to the observation just added, so its remaining texts must be filled
        // in before another observation is added, which may move the stored ones.
        auto& o = addObservation(items, "stereo.louder", MixSection::DynamicsAndBalance, ObservationSeverity::Info,
                                 MeasurementKind::Estimated, title);
        o.why = {"A louder version tends to sound better at first listen: the A/B is level-matched (the louder one is "
                 "lowered, nothing is boosted, no clipping added).",
                 "Une version plus forte paraît souvent meilleure à la première écoute : l'A/B est égalisé (la plus "
                 "forte est baissée, rien n'est remonté, aucun écrêtage ajouté)."};
    }

    const bool bothRanges = hasLevelValue(render.loudnessRange) && hasLevelValue(stereo.loudnessRange);
    // The order is the reverse of the loudness difference above: positive means the immersive mix
    // has the wider range. A render range of 12.0 and a stereo range of 5.5 give 6.5 LU. When a
    // range is missing, 0.0 stands in, so the marker value never enters the subtraction.
    const double r = bothRanges ? static_cast<double>(render.loudnessRange) - stereo.loudnessRange : 0.0;
    if (bothRanges && std::abs(r) >= rangeDifferenceLu)
    {
        const BilingualText title = r > 0.0
                                        ? BilingualText{"The immersive mix keeps " + formatDecimal(r, 1) +
                                                            " LU more loudness range than the stereo version.",
                                                        "Le mix immersif garde " + formatDecimalComma(r, 1) +
                                                            " LU de plage de loudness de plus que la version stéréo."}
                                        : BilingualText{"The stereo version has " + formatDecimal(-r, 1) +
                                                            " LU more loudness range than the immersive mix.",
                                                        "La version stéréo a " + formatDecimalComma(-r, 1) +
                                                            " LU de plage de loudness de plus que le mix immersif."};
        auto& o = addObservation(items, "stereo.lra", MixSection::DynamicsAndBalance, ObservationSeverity::Info,
                                 MeasurementKind::Interpretation, title);
        o.why = {"Not a defect: the two versions are often processed differently. It explains part of the difference "
                 "in impact.",
                 "Pas un défaut : les deux versions sont souvent traitées différemment. Cela explique une partie de la "
                 "différence d'impact."};
        o.listen = {"At matched level, compare the quiet and loud passages: which version keeps the contrast you want?",
                    "À niveau égal, comparer les passages calmes et forts : quelle version garde le contraste voulu ?"};
    }
}

// Reports a length difference of one frame or more. The same difference appears in the duration
// metric without a threshold.
void addLengthObservation(MixAnalysisReport& items, const StereoComparison& c)
{
    const double d = c.stereoDurationSeconds - c.immersiveDurationSeconds;
    const double frames = std::abs(d) * framesPerSecond;
    // One frame at 24 fps lasts about 41.7 ms. A difference of 40 ms is 0.96 frame and is passed
    // over; 50 ms is 1.2 frames and is reported. The test uses the unrounded figure, so 0.96 does
    // not pass although it would print as 1.0.
    if (frames < 1.0)
        return;
    const auto ms = formatDecimal(std::abs(d) * 1000.0, 0);
    const auto fps = whole(framesPerSecond);
    auto& o = addObservation(
        items, "stereo.duration", MixSection::PointsOfAttention, ObservationSeverity::Note, MeasurementKind::Measured,
        {std::string(d > 0.0 ? "The stereo version is longer" : "The stereo version is shorter") + " by " + ms +
             " ms (" + formatDecimal(frames, 1) + " frames at " + fps + " fps).",
         std::string(d > 0.0 ? "La version stéréo est plus longue" : "La version stéréo est plus courte") + " de " +
             ms + " ms (" + formatDecimalComma(frames, 1) + " images à " + fps + " i/s)."});
    const auto immersive = formatMinutesSecondsMs(c.immersiveDurationSeconds);
    const auto stereo = formatMinutesSecondsMs(c.stereoDurationSeconds);
    // Both lengths are converted with the same `c.sampleRate`, not with the stereo file's own
    // rate, so that the two counts can be subtracted from each other.
    const auto immersiveSamples = formatSamples(c.immersiveDurationSeconds, c.sampleRate);
    const auto stereoSamples = formatSamples(c.stereoDurationSeconds, c.sampleRate);
    o.detail = {
        "Immersive " + immersive + " (" + immersiveSamples + " samples), stereo " + stereo + " (" + stereoSamples +
            " samples at " + formatDecimal(c.sampleRate / 1000.0, 1) + " kHz). Threshold: 1 frame.",
        "Immersif " + immersive + " (" + immersiveSamples + " échantillons), stéréo " + stereo + " (" + stereoSamples +
            " échantillons à " + formatDecimalComma(c.sampleRate / 1000.0, 1) + " kHz). Seuil : 1 image."};
    o.why = {"Deliveries often require the same length to the frame. Check that both files are the same edit (head, "
             "tail, fades).",
             "Les livraisons demandent souvent la même durée à l'image près. Vérifier que les deux fichiers sont le "
             "même montage (tête, queue, fondus)."};
}

// Covers alignments that were found; `addAlignmentObservation` covers the others, so a comparison
// never gets both observations.
void addOffsetObservation(MixAnalysisReport& items, const StereoComparison& c)
{
    const auto& a = c.alignment;
    // The absolute value makes the limit apply in both directions: 0.4 ms is passed over, early or
    // late, and exactly 1 ms is reported. An inverted polarity with a smaller offset is therefore
    // mentioned in the offset metric alone.
    if (!a.found || std::abs(a.offsetSeconds) < offsetThresholdSeconds)
        return;
    const double ms = std::abs(a.offsetSeconds) * 1000.0;
    // A positive offset means the stereo version comes later. With -0.0125 s the title reads
    // "early by 12.5 ms": the word carries the sign and the number stays positive.
    const bool late = a.offsetSeconds > 0.0;
    auto& o = addObservation(items, "stereo.offset", MixSection::PointsOfAttention, ObservationSeverity::Note,
                             MeasurementKind::Estimated,
                             {std::string("The stereo version is ") + (late ? "late" : "early") + " by " +
                                  formatDecimal(ms, 1) + " ms compared with the immersive mix" +
                                  (a.polarityInverted ? ", with its polarity inverted." : "."),
                              std::string("La version stéréo est en ") + (late ? "retard" : "avance") + " de " +
                                  formatDecimalComma(ms, 1) + " ms sur le mix immersif" +
                                  (a.polarityInverted ? ", avec sa polarité inversée." : ".")});
    o.detail = {"Measured on the waveforms (correlation " + formatDecimal(a.confidence, 2) +
                    "); accuracy about 1 ms when the two masters are processed differently. Threshold: " +
                    whole(offsetThresholdMs) + " ms.",
                "Mesuré sur les formes d'onde (corrélation " + formatDecimalComma(a.confidence, 2) +
                    ") ; précision d'environ 1 ms quand les deux masters sont traités différemment. Seuil : " +
                    whole(offsetThresholdMs) + " ms."};
    o.why = {"The A/B compensates it. For a delivery, check that both files start at the same point (first frame of "
             "action).",
             "L'A/B le compense. Pour une livraison, vérifier que les deux fichiers commencent au même point (première "
             "image d'action)."};
}

// Adds at most one observation per direction, gathering all its passages, or a single one saying
// that nothing was found.
void addContentObservations(MixAnalysisReport& items, const StereoComparison& c)
{
    // Without a spectral comparison nothing is added, not even the "No element found" text, which
    // would present a check that did not run as a result.
    if (!c.spectralCompared)
        return;
    // The thresholds the notes were found with, as the texts quote them.
    const SpectralNoteParams params;
    // Both figures come from default parameters, not from the comparison, so the sentences hold as
    // long as the notes were searched with those defaults. They are printed without decimals, so a
    // fractional limit would appear rounded.
    const auto difference = formatDecimal(params.minDifferenceDb, 0);
    const auto duration = formatDecimal(params.minDurationSeconds, 0);

    // The stereo side comes first, since a passage missing from the ADM is rated Check and the
    // opposite case just Note.
    for (const bool stereoHasMore : {true, false})
    {
        std::vector<SpectralNote> notes;
        for (const auto& note : c.spectralNotes)
            if (note.stereoHasMore == stereoHasMore)
                notes.push_back(note);
        // An empty group has no observation to make, and `notes.front()` below requires at least
        // one note.
        if (notes.empty())
            continue;
        // Puts the earliest passage in front, because the title quotes its start as "from". Notes
        // with equal starts keep the order the comparison gave them. The sort works on copies; the
        // comparison itself stays unchanged.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const SpectralNote& a, const SpectralNote& b) { return a.startSeconds < b.startSeconds; });

        const auto passages = [&](bool french)
        {
            std::string text;
            for (const auto& note : notes)
            {
                if (!text.empty())
                    text += french ? " ; " : "; ";
                // The plus sign is fixed text, so `meanDb` is expected to be a positive amount in
                // both directions. Which version has more is told by the title.
                text += formatMinutesSeconds(note.startSeconds) + " - " + formatMinutesSeconds(note.endSeconds) + ", " +
                        formatFrequency(note.lowHz, french) + " - " + formatFrequency(note.highHz, french) + ", +" +
                        formatFigure(note.meanDb, 1, french) + " dB";
            }
            return text;
        };
        const auto count = std::to_string(notes.size());
        const auto from = formatMinutesSeconds(notes.front().startSeconds);
        auto& o = stereoHasMore
                      ? addObservation(items, "stereo.missing", MixSection::PointsOfAttention,
                                       ObservationSeverity::Check, MeasurementKind::Estimated,
                                       {"The stereo version contains clearly more than the ADM in " + count +
                                            " passage(s), from " + from + ": an element may be missing from the ADM.",
                                        "La version stéréo contient nettement plus que l'ADM dans " + count +
                                            " passage(s), dès " + from + " : un élément manque peut-être dans l'ADM."})
                      : addObservation(
                            items, "stereo.extra", MixSection::PointsOfAttention, ObservationSeverity::Note,
                            MeasurementKind::Estimated,
                            {"The ADM contains clearly more than the stereo version in " + count +
                                 " passage(s), from " + from + ": an element may exist only in the immersive mix.",
                             "L'ADM contient nettement plus que la version stéréo dans " + count + " passage(s), dès " +
                                 from + " : un élément n'existe peut-être que dans le mix immersif."});
        o.why =
            stereoHasMore
                ? BilingualText{"A stem forgotten at export (a lead voice, a percussion...) is easy to miss in a "
                                "dense immersive mix. A possible anomaly to listen to, not a diagnosis.",
                                "Un stem oublié à l'export (une voix lead, une percussion...) passe facilement "
                                "inaperçu dans un mix immersif dense. Une anomalie possible à écouter, pas un "
                                "diagnostic."}
                : BilingualText{"Often intended (an element created for the immersive mix), sometimes a stem "
                                "missing from the stereo version.",
                                "Souvent voulu (un élément créé pour le mix immersif), parfois un stem absent de la "
                                "version stéréo."};
        o.detail = {passages(false) +
                        ". Difference beyond the usual difference between the two versions, in the frequency range "
                        "shown. Threshold: " +
                        difference + " dB over at least " + duration + " s.",
                    passages(true) +
                        ". Écart au-delà de la différence habituelle entre les deux versions, dans la zone de "
                        "fréquences indiquée. Seuil : " +
                        difference + " dB pendant au moins " + duration + " s."};
        o.listen = {"In A/B at matched level, listen to these passages: which element is heard in one version only?",
                    "En A/B à niveau égal, écouter ces passages : quel élément ne s'entend que dans une version ?"};
        // Start times follow the sorted order, so they match the passages listed in the detail
        // text one for one.
        for (const auto& note : notes)
            o.times.push_back(note.startSeconds);
    }

    // Each note belongs to one of the two directions, so an empty list means that the loop above
    // added nothing. This text and the passage observations therefore exclude each other.
    if (c.spectralNotes.empty())
    {
        auto& o = addObservation(
            items, "stereo.content", MixSection::PointsOfAttention, ObservationSeverity::Info,
            MeasurementKind::Estimated,
            {"No element found in one version only (passages of " + duration + " s or more).",
             "Aucun élément trouvé dans une seule des deux versions (passages de " + duration + " s et plus)."});
        // Tells the reader what the search cannot find, with the same two figures as the passage
        // texts, so that "no element found" is not read as proof that the versions are identical.
        o.detail = {"Not detected: an element shorter than " + duration + " s, quieter than " + difference +
                        " dB in its frequency range, playing during the whole track, or covering the whole spectrum "
                        "evenly (it looks like a level difference).",
                    "Non détecté : un élément de moins de " + duration + " s, à moins de " + difference +
                        " dB dans sa zone de fréquences, présent pendant tout le titre, ou couvrant tout le spectre "
                        "de façon égale (il se confond avec une différence de niveau)."};
    }
}

// Does not look at `a.found`, so a drift can be reported beside an uncertain alignment.
void addDriftObservation(MixAnalysisReport& items, const StereoComparison& c)
{
    const auto& a = c.alignment;
    const double change = std::abs(a.lastOffsetSeconds - a.firstOffsetSeconds);
    // Runs before `driftValid` is tested, so `driftPpm` must also accept an alignment whose drift
    // fields are not valid; the result is then discarded.
    const double ppm = std::abs(driftPpm(a));
    // Both limits must be reached. A change of 120 ms over 120 s is 1000 ppm and is reported; 6 ms
    // over the same time is 50 ppm and is not, and a 4 ms change is dropped whatever its rate.
    if (!a.driftValid || change < driftChangeSeconds || ppm < driftThresholdPpm)
        return;
    const auto first = formatMinutesSeconds(a.firstTimeSeconds);
    const auto last = formatMinutesSeconds(a.lastTimeSeconds);
    auto& o = addObservation(items, "stereo.drift", MixSection::PointsOfAttention, ObservationSeverity::Check,
                             MeasurementKind::Estimated,
                             {"The two versions do not run at the same speed: the offset changes by " +
                                  formatDecimal(change * 1000.0, 1) + " ms between " + first + " and " + last + ".",
                              "Les deux versions n'ont pas la même vitesse : le décalage change de " +
                                  formatDecimalComma(change * 1000.0, 1) + " ms entre " + first + " et " + last + "."});
    // The rate has lost its sign and has no decimals, so one text serves both languages; the
    // direction of the drift can be read from the two signed offsets.
    const auto rate = formatDecimal(ppm, 0);
    o.detail = {"Offset " + formatSignedMs(a.firstOffsetSeconds) + " at " + first + ", " +
                    formatSignedMs(a.lastOffsetSeconds) + " at " + last + " (" + rate + " ppm). Thresholds: " +
                    whole(driftChangeMs) + " ms and " + formatDecimal(driftThresholdPpm, 0) + " ppm.",
                "Décalage " + formatSignedMs(a.firstOffsetSeconds, true) + " à " + first + ", " +
                    formatSignedMs(a.lastOffsetSeconds, true) + " à " + last + " (" + rate + " ppm). Seuils : " +
                    whole(driftChangeMs) + " ms et " + formatDecimal(driftThresholdPpm, 0) + " ppm."};
    o.why = {"Usually a wrong sample rate or resampling, or a 0.1 % speed change (23.976 / 24 fps) on one version.",
             "Le plus souvent une fréquence d'échantillonnage ou un rééchantillonnage erroné, ou une vitesse modifiée "
             "de 0,1 % (23,976 / 24 i/s) sur une version."};
    o.listen = {"Compare the versions at the start, then at the end: the A/B drifts out of sync.",
                "Comparer les versions au début, puis à la fin : l'A/B se décale."};
}

// Counterpart of `addOffsetObservation` for an alignment that was not found: it gives no offset
// figure and asks for an adjustment by ear.
void addAlignmentObservation(MixAnalysisReport& items, const StereoComparison& c)
{
    const auto& a = c.alignment;
    if (a.found)
        return;
    auto& o = addObservation(items, "stereo.align", MixSection::PointsOfAttention, ObservationSeverity::Check,
                             MeasurementKind::Estimated,
                             {"The time alignment of the two versions is uncertain: no offset applied.",
                              "L'alignement temporel des deux versions est incertain : aucun décalage appliqué."});
    // The 0.50 is written into both sentences instead of coming from a constant, so it has to
    // follow by hand the correlation from which `found` is set.
    o.detail = {"Correlation " + formatDecimal(a.confidence, 2) + " (reliable from 0.50).",
                "Corrélation " + formatDecimalComma(a.confidence, 2) + " (fiable à partir de 0,50)."};
    o.listen = {"Switch between the versions and adjust the offset by ear (buttons -10 ms / +10 ms).",
                "Basculer entre les versions et ajuster le décalage à l'oreille (boutons -10 ms / +10 ms)."};
}
} // namespace

// Can be called again on the same report: the comparison lists are replaced, not extended.
void addStereoComparisonSection(MixAnalysisReport& report, const StereoComparison& comparison)
{
    // Cleared before the ok test, so a failed comparison leaves no results of an earlier one
    // behind. In that case the limits are untouched and a request for the stereo file stays in
    // place.
    report.hasComparison = false;
    report.comparisonMetrics.clear();
    report.comparisonObservations.clear();
    if (!comparison.ok)
        return;

    // The helpers write to the general metrics and observations, which in `report` belong to the
    // mix itself. A separate object keeps the comparison entries apart from those.
    MixAnalysisReport items;
    addMetrics(items, comparison);
    addLoudnessObservations(items, comparison);
    addLengthObservation(items, comparison);
    addOffsetObservation(items, comparison);
    addContentObservations(items, comparison);
    addDriftObservation(items, comparison);
    addAlignmentObservation(items, comparison);

    // These two lists are all that is taken from the scratch report; anything a helper stored in
    // another of its fields would be lost.
    report.comparisonMetrics = std::move(items.metrics);
    report.comparisonObservations = std::move(items.observations);
    report.hasComparison = true;
    // Replaces the matching limit in place, so the order of the limits is kept and nothing is
    // added when there is no match. The new text no longer equals the searched one, so a later
    // call leaves it as it is.
    for (auto& limit : report.limits)
        if (limit.en == stereoFileLimit)
            limit = {"Immersive / stereo comparison: the immersive side is measured on Quillon's render (" +
                         comparison.renderOutput + "), not on the final renderer or delivery encoding.",
                     "Comparaison immersif / stéréo : le côté immersif est mesuré sur le rendu de Quillon (" +
                         comparison.renderOutput + "), pas sur le renderer final ni l'encodage de diffusion."};
}
} // namespace quillon

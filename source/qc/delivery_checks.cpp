/*
 * Turns an audio analysis, and the full-mix render once it is available, into the rows and verdict
 * of a delivery report. `runDeliveryChecks` binds a `DeliveryRows` to the report and hands it to
 * the section functions, which append through it, so the order of the calls is the order of the
 * rows. Readings are compared with the profile's limits, and texts are written in the report
 * language as each row is built. The overall verdict is read back from the finished rows and
 * therefore comes last. A failed analysis ends the run after a single row.
 */
#include "qc/delivery_checks.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "model/delivery_metadata.h"
#include "qc/enum_index.h"
#include "qc/mix_value_format.h"
#include "qc/phase_opposition.h"
#include "qc/report_numbers.h"
#include "qc/report_texts.h"

namespace quillon
{
namespace
{
/** Builds the rows of one report in one language. */
class DeliveryRows
{
  public:
    // Keeps a reference to the report, not a copy: rows go straight into the caller's object,
    // which has to outlive this builder.
    DeliveryRows(DeliveryReport& target, int reportLanguage)
        : report(target), language(reportLanguage), french(reportLanguage == 1)
    {
    }

    // Hands back one of the two pointers unchanged, so the result lives as long as the text passed
    // in; the callers here pass literals.
    const char* pick(const char* english, const char* frenchText) const { return french ? frenchText : english; }

    // The braces fill `DeliveryCheck` by position, in the order its members are declared, which
    // differs from the order of these parameters. Swapping two of its string members would still
    // compile and would put the texts in the wrong columns.
    void add(DeliveryVerdict verdict, CheckGroup group, bool fullMix, std::string name, std::string value,
             std::string expected)
    {
        report.checks.push_back({verdict, std::move(name), std::move(value), std::move(expected), fullMix, group});
    }

    std::string level(float value, const char* unit) const { return formatValueWithUnit(value, unit, language); }
    std::string oneDecimal(double value) const { return formatFixed1(value, language); }
    /** A reading written with one decimal, "-" when it is not finite. */
    std::string finiteOneDecimal(float value) const
    {
        return std::isfinite(value) ? oneDecimal(value) : std::string("-");
    }

    DeliveryReport& report;
    const int language;
    const bool french;
};

/** How the rows of the file's tracks count. */
struct TrackCounts
{
    std::int32_t objects = 0;
    std::int32_t bed = 0; ///< speaker and LFE tracks
    std::int32_t lfe = 0;
};

// An LFE track counts twice, once as LFE and once as bed, because the bed limit covers the LFE
// too: a 7.1.2 bed gives `bed` 10 and `lfe` 1. Tracks of another kind count nowhere.
TrackCounts countTracks(const std::vector<TrackRow>& rows)
{
    TrackCounts counts;
    for (const auto& row : rows)
        switch (row.kind)
        {
        case TrackKind::object:
            ++counts.objects;
            break;
        case TrackKind::lfe:
            ++counts.lfe;
            ++counts.bed;
            break;
        case TrackKind::speaker:
            ++counts.bed;
            break;
        default:
            break;
        }
    return counts;
}

// Adds the rows that depend on the file alone, so they are complete before a render exists. They
// are marked as not measured on the full mix.
void addFileRows(DeliveryRows& rows, const AudioAnalysis& analysis, const DeliveryProfile& profile)
{
    constexpr auto group = CheckGroup::FileAndFormat;

    if (analysis.truncated)
    {
        // A missing or damaged rate is replaced by 1 so that the division stays defined. With
        // 480000 of 960000 declared frames at 48000 Hz, the row reads 10 s of 20 s.
        const double rate = analysis.sampleRate > 1.0 ? analysis.sampleRate : 1.0;
        const std::string present = rows.oneDecimal(static_cast<double>(analysis.frames) / rate);
        const std::string declared = rows.oneDecimal(static_cast<double>(analysis.declaredFrames) / rate);
        rows.add(
            DeliveryVerdict::Fail, group, false, rows.pick("File integrity", "Intégrité du fichier"),
            rows.pick("truncated: ", "tronqué : ") + present + rows.pick(" s of ", " s sur ") + declared + " s",
            rows.pick("complete file (re-export or re-download)", "fichier complet (réexporter ou retélécharger)"));
    }
    else
        rows.add(DeliveryVerdict::Pass, group, false, rows.pick("File integrity", "Intégrité du fichier"),
                 rows.pick("complete", "complet"), rows.pick("complete file", "fichier complet"));

    // The rate is a floating-point value, so it matches within half a hertz: 48000.4 passes for
    // 48000, while 47999.5 fails. A NaN rate makes the comparison false and fails as well.
    const bool rateMatches = std::fabs(analysis.sampleRate - profile.sampleRate) < 0.5;
    rows.add(rateMatches ? DeliveryVerdict::Pass : DeliveryVerdict::Fail, group, false,
             rows.pick("Sample rate", "Fréquence d'échantillonnage"), formatCount(analysis.sampleRate) + " Hz",
             formatCount(profile.sampleRate) + " Hz");

    rows.add(analysis.bitsPerSample < profile.minBitDepth ? DeliveryVerdict::Fail : DeliveryVerdict::Pass, group, false,
             rows.pick("Bit depth", "Résolution"), formatCount(analysis.bitsPerSample) + " bit",
             ">= " + formatCount(profile.minBitDepth) + " bit");

    rows.add(analysis.channels > profile.maxChannels ? DeliveryVerdict::Fail : DeliveryVerdict::Pass, group, false,
             rows.pick("Channel count", "Nombre de canaux"), formatCount(analysis.channels),
             "<= " + formatCount(profile.maxChannels));

    // Counted from the track rows, whereas the channel count above comes from the analysis header
    // value; the two are judged separately.
    const TrackCounts counts = countTracks(analysis.tracks);
    rows.add(counts.objects > profile.maxObjectTracks ? DeliveryVerdict::Fail : DeliveryVerdict::Pass, group, false,
             rows.pick("Object tracks", "Pistes d'objets"), formatCount(counts.objects),
             "<= " + formatCount(profile.maxObjectTracks));

    // A file without a bed gets an INFO row, which leaves the overall verdict untouched, instead
    // of a width of 0 that would pass.
    if (counts.bed > 0)
    {
        std::string value = formatCount(counts.bed) + rows.pick(" ch", " canaux");
        if (counts.lfe > 0)
            value += rows.pick(" (incl. LFE)", " (LFE compris)");
        rows.add(counts.bed > profile.maxBedChannels ? DeliveryVerdict::Fail : DeliveryVerdict::Pass, group, false,
                 rows.pick("Bed width", "Largeur du bed"), std::move(value),
                 "<= " + formatCount(profile.maxBedChannels) + rows.pick(" ch (7.1.2)", " canaux (7.1.2)"));
    }
    else
        rows.add(DeliveryVerdict::Info, group, false, "Bed", rows.pick("no bed channels", "aucun canal de bed"),
                 rows.pick("Valid; some mixing software may have trouble opening an ADM without a bed correctly.",
                           "Valable ; certains logiciels de mixage peuvent avoir des difficultés à ouvrir "
                           "correctement un ADM sans bed."));

    // A silent LFE is common in a bed that carries no low-frequency effects; it is accepted unless the bed is
    // mostly silent, which points at a broken export rather than an unused LFE.
    std::int32_t silent = 0;
    std::int32_t silentBed = 0;
    std::int32_t silentLfe = 0;
    for (std::size_t i = 0; i < analysis.channelLevels.size(); ++i)
    {
        // A channel is silent when its sample peak holds no level value.
        if (hasLevelValue(analysis.channelLevels[i].samplePeakDb))
            continue;
        ++silent;
        // A silent channel without a matching track row still counts in `silent`, but its kind is
        // unknown, so it cannot count as bed or LFE. The test also keeps the index below within
        // bounds.
        if (i >= analysis.tracks.size())
            continue;
        const TrackKind kind = analysis.tracks[i].kind;
        if (kind == TrackKind::speaker || kind == TrackKind::lfe)
            ++silentBed;
        if (kind == TrackKind::lfe)
            ++silentLfe;
    }
    // The silent LFE is itself part of `silentBed`, and exactly half the bed may be silent. In a
    // 10-channel bed, a silent LFE alone gives 2 <= 10: it is accepted, 0 is shown and the row
    // passes. With 6 silent channels including the LFE, 12 > 10: nothing is excused and all 6 are
    // shown. A bed made of one silent LFE gives 2 > 1 and warns.
    const bool silentLfeAccepted = silentLfe > 0 && 2 * silentBed <= counts.bed;
    const std::int32_t shownSilent = silentLfeAccepted ? silent - silentLfe : silent;
    std::string silentValue = formatCount(shownSilent);
    if (silentLfeAccepted)
        silentValue += rows.pick(" (silent LFE accepted)", " (LFE muet accepté)");
    // Accepting the LFE does not hide the other silent tracks: with 5 silent channels of 10
    // including the LFE, 4 remain and the row still warns.
    rows.add(shownSilent != 0 ? DeliveryVerdict::Warn : DeliveryVerdict::Pass, group, false,
             rows.pick("Silent tracks", "Pistes muettes"), std::move(silentValue),
             silentLfeAccepted ? rows.pick("0 (a silent LFE is allowed)", "0 (un LFE muet est admis)") : "0");

    // Mode 0 adds no row. Modes 5 and 3 get their names here because they differ between the two
    // languages; the remaining names are used as they are in both.
    if (analysis.downmixMode != 0)
    {
        std::string mode;
        if (analysis.downmixMode == 5)
            mode = rows.pick("not indicated", "non indiqué");
        else if (analysis.downmixMode == 3)
            mode = rows.pick("matrix", "matriciel");
        else
            mode = downmixModeName(analysis.downmixMode);
        rows.add(DeliveryVerdict::Info, group, false, rows.pick("5.1 downmix mode", "Mode de downmix 5.1"),
                 std::move(mode),
                 rows.pick("Check against the applicable delivery specification (Lo/Ro: reference renderer default; "
                           "many specifications recommend Direct Render)",
                           "À vérifier selon la spécification applicable (Lo/Ro : défaut du moteur de rendu de "
                           "référence ; de nombreuses spécifications recommandent Direct Render)"));
    }
}

/** The file tracks' true peak: the largest track reading (the first of equal ones) and the name of that track,
    or the whole file's reading when no track has a value. */
struct FileTruePeak
{
    float level = -1000.0f;
    std::string trackName;
};

// `loudest` starts one past the last index, meaning that no track was found. It stays there when
// no channel has a level, and the whole-file reading is then returned with an empty track name.
FileTruePeak fileTruePeak(const AudioAnalysis& analysis)
{
    FileTruePeak peak;
    std::size_t loudest = analysis.channelLevels.size();
    for (std::size_t i = 0; i < analysis.channelLevels.size(); ++i)
    {
        const float level = analysis.channelLevels[i].truePeakDb;
        // The strict comparison keeps the first of equal peaks, so the named track does not change
        // with later ties.
        if (hasLevelValue(level) && level > peak.level)
        {
            peak.level = level;
            loudest = i;
        }
    }
    if (loudest < analysis.channelLevels.size())
    {
        // The level stands even when the channel has no track row; only the name is then left
        // empty.
        if (loudest < analysis.tracks.size())
            peak.trackName = analysis.tracks[loudest].name;
    }
    else
        peak.level = analysis.allTracksLoudness.truePeak;
    return peak;
}

/** The verdict of a reading that must stay below a limit: `over` at or above it, PASS below, WARN when the
    reading is not finite and cannot be judged. A reading of -1000 (silence) is below every limit. */
DeliveryVerdict belowLimit(float reading, float limit, DeliveryVerdict over)
{
    // Has to come before the limit test: comparing NaN with `>=` gives false, which would turn an
    // unreadable level into a PASS.
    if (!std::isfinite(reading))
        return DeliveryVerdict::Warn;
    return reading >= limit ? over : DeliveryVerdict::Pass;
}

// Works with or without a render. Without one, the loudness and true-peak rows of the full mix are
// INFO rows with a pending text, the range row is left out, and the file's own readings are still
// judged. `render` has to be null or usable, since its `ok` flag is not looked at here.
void addLoudnessAndPeakRows(DeliveryRows& rows, const AudioAnalysis& analysis, const MixRender* render,
                            const DeliveryProfile& profile, const std::string& renderSuffix)
{
    const float limit = profile.maxIntegratedLufs;
    const float margin = profile.loudnessMarginLu;
    const std::string marginText = rows.oneDecimal(margin) + " LU";
    const char* pending = rows.pick("pending (7.1.4 render in progress)", "en attente (rendu 7.1.4 en cours)");
    const std::string integratedLimit = "< " + rows.level(limit, "LUFS");
    const char* integratedName = rows.pick("Integrated loudness (full mix)", "Loudness intégrée (mix complet)");

    if (render)
    {
        const float integrated = render->loudness.integrated;
        const bool measured = hasLevelValue(integrated);
        // Both ends of the band are excluded. With a limit of -18 and a margin of 0.5, -18.2
        // warns, -18.5 passes, and -18.0 fails because the limit itself is not allowed.
        const bool inBand = measured && integrated < limit && integrated > limit - margin;
        DeliveryVerdict verdict = DeliveryVerdict::Pass;
        // A render without a loudness value warns: there is nothing to compare, and falling
        // through would leave the initial PASS.
        if (!measured || inBand)
            verdict = DeliveryVerdict::Warn;
        else if (integrated >= limit)
            verdict = DeliveryVerdict::Fail;
        std::string value = rows.level(integrated, "LUFS") + renderSuffix;
        if (inBand)
            value += rows.pick(": close to the limit, another renderer may measure up to ",
                               " : proche de la limite, un autre moteur de rendu peut mesurer jusqu'à ") +
                     marginText + rows.pick(" more", " de plus");
        rows.add(verdict, CheckGroup::Loudness, true, integratedName, std::move(value),
                 integratedLimit + rows.pick(" (keep a ", " (gardez ") + marginText +
                     rows.pick(" margin)", " de marge)"));
    }
    else
        rows.add(DeliveryVerdict::Info, CheckGroup::Loudness, true, integratedName, pending, integratedLimit);

    // The bed's loudness is given for reference only; the limit applies to the full mix, so the
    // row is INFO whatever the value.
    if (analysis.hasBed)
        rows.add(DeliveryVerdict::Info, CheckGroup::Loudness, false,
                 rows.pick("Integrated loudness (bed)", "Loudness intégrée (bed)"),
                 rows.level(analysis.bedLoudness.integrated, "LUFS") +
                     rows.pick(" (bed tracks as recorded)", " (pistes du bed telles qu'enregistrées)"),
                 rows.pick("reference", "référence"));

    const float peakLimit = profile.maxTruePeakDbtp;
    const std::string peakLimitText = "< " + rows.level(peakLimit, "dBTP");
    const char* peakName = rows.pick("True peak (full mix)", "True peak (mix complet)");
    if (render)
        rows.add(belowLimit(render->loudness.truePeak, peakLimit, DeliveryVerdict::Fail), CheckGroup::Peaks, true,
                 peakName, rows.level(render->loudness.truePeak, "dBTP") + renderSuffix, peakLimitText);
    else
        rows.add(DeliveryVerdict::Info, CheckGroup::Peaks, true, peakName, pending, peakLimitText);

    const FileTruePeak peak = fileTruePeak(analysis);
    // The same limit as for the render, but milder: a track at or above it gives WARN, where the
    // full mix gives FAIL.
    const DeliveryVerdict peakVerdict = belowLimit(peak.level, peakLimit, DeliveryVerdict::Warn);
    std::string peakValue = rows.level(peak.level, "dBTP");
    // The track is named only when the row warns. The name is empty when the reading came from the
    // whole file, and no name is then added.
    if (peakVerdict == DeliveryVerdict::Warn && !peak.trackName.empty())
        peakValue +=
            " (" + peak.trackName + rows.pick(": no headroom on this track)", " : marge nulle sur cette piste)");
    rows.add(peakVerdict, CheckGroup::Peaks, false,
             rows.pick("True peak (file tracks)", "True peak (pistes du fichier)"), std::move(peakValue),
             peakLimitText);

    // The clipping limit is fixed at 0 dBFS and does not come from the profile. A sample peak of
    // exactly 0.0 already fails.
    const float samplePeak = analysis.allTracksLoudness.samplePeak;
    rows.add(belowLimit(samplePeak, 0.0f, DeliveryVerdict::Fail), CheckGroup::Peaks, false,
             rows.pick("Clipping (file tracks)", "Écrêtage (pistes du fichier)"), rows.level(samplePeak, "dBFS"),
             rows.pick("< 0.0 dBFS", "< 0,0 dBFS"));

    if (render)
    {
        const float range = render->loudness.loudnessRange;
        const std::string value = rows.level(range, "LU") + renderSuffix;
        const char* rangeName = rows.pick("Loudness range (full mix)", "Plage de loudness (mix complet)");
        if (profile.maxLoudnessRangeLu > 0.0f)
        {
            DeliveryVerdict verdict = DeliveryVerdict::Pass;
            // The finite test is needed because NaN is not greater than the limit and would pass.
            // Unlike the loudness and peak limits, this one is inclusive: a range equal to it
            // passes.
            if (!std::isfinite(range) || range > profile.maxLoudnessRangeLu)
                verdict = DeliveryVerdict::Warn;
            rows.add(verdict, CheckGroup::Loudness, true, rangeName, value,
                     "<= " + rows.oneDecimal(profile.maxLoudnessRangeLu) + " LU");
        }
        else
            rows.add(DeliveryVerdict::Info, CheckGroup::Loudness, true, rangeName, value,
                     rows.pick("not checked", "non contrôlée"));
    }

    rows.add(DeliveryVerdict::Info, CheckGroup::Loudness, false,
             rows.pick("Full-mix measurement", "Mesure du mix complet"),
             rows.pick("BS.1770-5 Annex 4, heights -3 dB", "BS.1770-5 annexe 4, hauteurs -3 dB"),
             rows.pick("Quillon 7.1.4 render, as in mixing-software meters; another renderer may measure a few "
                       "tenths of a LU more or less: keep the margin",
                       "rendu 7.1.4 de Quillon, comme les compteurs des logiciels de mixage ; un autre moteur peut "
                       "mesurer quelques dixièmes de LU de plus ou de moins : gardez la marge"));
}

// Reduces the pairs of the file and of the render to at most one row, which describes the pair in
// opposition over the largest share of the programme and counts the others.
void addPhaseRow(DeliveryRows& rows, const AudioAnalysis& analysis, const MixRender* render,
                 const std::string& renderSuffix)
{
    struct Candidate
    {
        // Points into the pair lists of the analysis or the render, which belong to the caller and
        // stay unchanged while the row is built. Null means that no pair was flagged.
        const PairSummary* pair = nullptr;
        bool fromRender = false;
        float coverage = 0.0f;
    };
    Candidate worst;
    int measured = 0;
    int flagged = 0;
    const auto consider = [&](const std::vector<PairSummary>& pairs, bool fromRender)
    {
        for (const auto& pair : pairs)
        {
            // A pair without a measured window says nothing about phase, so it counts neither as
            // measured nor as flagged.
            if (pair.windowCount < 1)
                continue;
            ++measured;
            if (!hasCoverage(pair, analysis.durationSeconds))
                continue;
            ++flagged;
            const float coverage = coverageRatio(pair, analysis.durationSeconds);
            // The first flagged pair is taken whatever its coverage. After that only a strictly
            // larger one replaces it, so on a tie the earlier pair stays, and file pairs come
            // before render pairs.
            if (!worst.pair || coverage > worst.coverage)
                worst = {&pair, fromRender, coverage};
        }
    };
    consider(analysis.pairs, false);
    if (render)
        consider(render->speakerPairs, true);
    // No row at all when nothing was measured; a PASS here would claim a check that did not take
    // place.
    if (measured == 0)
        return;

    const char* name = rows.pick("Phase opposition", "Opposition de phase");
    const char* expected = rows.pick("correlation below -0.3 on less than 30% of the programme",
                                     "corrélation sous -0,3 sur moins de 30 % du programme");
    if (!worst.pair)
    {
        rows.add(DeliveryVerdict::Pass, CheckGroup::Phase, false, name, rows.pick("none measured", "aucune mesurée"),
                 expected);
        return;
    }

    const std::string percent = formatWholePercent(worst.coverage);
    std::string value =
        worst.pair->leftName + " / " + worst.pair->rightName +
        (worst.fromRender ? renderSuffix : std::string(rows.pick(" (file tracks)", " (pistes du fichier)"))) + " : " +
        percent + rows.pick("% of the programme, mono ", " % du programme, mono ") +
        rows.finiteOneDecimal(worst.pair->monoLossDb) + " dB";
    // The worst pair is already named, so it is left out of the count: 3 flagged pairs read "(+2
    // other pair(s))".
    if (flagged > 1)
    {
        value += " (+";
        value += std::to_string(flagged - 1);
        value += rows.pick(" other pair(s))", " autre(s) paire(s))");
    }
    // The full-mix mark follows the source of the worst pair, even when pairs from both sources
    // were flagged.
    rows.add(DeliveryVerdict::Warn, CheckGroup::Phase, worst.fromRender, name, std::move(value), expected);
}

/** How much a row's verdict weighs in the overall verdict; INFO weighs nothing. */
int verdictRank(DeliveryVerdict verdict)
{
    // Indexed by the enum's value. The enum values cannot be compared directly, because Info is 3
    // and would outrank Fail at 2.
    constexpr std::array<int, 4> ranks = {1, 2, 3, 0}; // PASS, WARN, FAIL, INFO
    const std::size_t index = enumIndex(verdict);
    // A value outside the enum weighs nothing; a negative one becomes a very large index and is
    // caught by the same test.
    return index < ranks.size() ? ranks[index] : 0;
}

// Keeps the heaviest verdict, starting from PASS. INFO weighs less than PASS, so a report of INFO
// rows alone ends as PASS, and INFO is not returned.
DeliveryVerdict overallVerdict(const std::vector<DeliveryCheck>& checks)
{
    DeliveryVerdict overall = DeliveryVerdict::Pass;
    for (const auto& check : checks)
        if (verdictRank(check.verdict) > verdictRank(overall))
            overall = check.verdict;
    return overall;
}
} // namespace

DeliveryReport runDeliveryChecks(const AudioAnalysis& analysis, const MixRender* render, const DeliveryProfile& profile,
                                 int language)
{
    DeliveryReport report;
    // Copied before the analysis is tested, so that a report on an unreadable file still carries
    // the profile's name and limits.
    report.profileName = profile.name;
    report.maxIntegratedLufs = profile.maxIntegratedLufs;
    report.maxTruePeakDbtp = profile.maxTruePeakDbtp;
    report.maxLoudnessRangeLu = profile.maxLoudnessRangeLu;
    report.loudnessMarginLu = profile.loudnessMarginLu;

    DeliveryRows rows(report, language);
    if (!analysis.ok)
    {
        rows.add(DeliveryVerdict::Fail, CheckGroup::FileAndFormat, false, rows.pick("Audio analysis", "Analyse audio"),
                 analysis.error.empty() ? std::string(rows.pick("unreadable", "illisible")) : analysis.error,
                 rows.pick("readable BW64 audio", "audio BW64 lisible"));
        // Set by hand because this path returns before the rows are weighed.
        report.verdict = DeliveryVerdict::Fail;
        return report;
    }

    addFileRows(rows, analysis, profile);

    // A render that is not ok is treated like a missing one. The functions below then need only a
    // null test, and the report's render readings keep their -1000.
    const MixRender* measuredRender = render && render->ok ? render : nullptr;
    std::string renderSuffix;
    if (measuredRender)
    {
        report.renderIntegratedLufs = measuredRender->loudness.integrated;
        report.renderTruePeakDbtp = measuredRender->loudness.truePeak;
        renderSuffix = " (" + shownText(quillonRenderName(measuredRender->layout), language) + ")";
    }
    addLoudnessAndPeakRows(rows, analysis, measuredRender, profile, renderSuffix);
    addPhaseRow(rows, analysis, measuredRender, renderSuffix);

    // Has to follow the last added row, since a row added later would not count.
    report.verdict = overallVerdict(report.checks);
    return report;
}

// Returns literals, so the text needs no freeing. The switch has no default, which lets compilers
// warn when a new verdict is not handled; a value outside the enum falls through to the "?".
const char* deliveryVerdictName(DeliveryVerdict verdict, int language)
{
    const bool french = language == 1;
    switch (verdict)
    {
    case DeliveryVerdict::Pass:
        return french ? "OK" : "PASS";
    case DeliveryVerdict::Warn:
        return french ? "ATTENTION" : "WARN";
    case DeliveryVerdict::Fail:
        return french ? "ÉCHEC" : "FAIL";
    case DeliveryVerdict::Info:
        return "INFO";
    }
    return "?";
}
} // namespace quillon

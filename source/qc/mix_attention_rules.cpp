/*
 * Adds the observations that call for a human check: objects placed like a bed, the downmix
 * setting, silent or undescribed tracks, a truncated file and the QC results. Each rule is a
 * separate function that returns without a trace when it has nothing to report, and
 * addPointsOfAttentionItems runs them in a fixed order. They read existing analyses and
 * measurements and append to the report, which the caller sorts later. A separate entry point
 * covers the case where no audio could be analysed.
 */
#include "qc/mix_attention_rules.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/speaker_layouts.h"
#include "model/delivery_metadata.h"
#include "qc/mix_value_format.h"

namespace quillon
{
namespace
{
// Section of the observations below, except the one on bed positions, which is filed under use of
// space.
constexpr MixSection kSection = MixSection::PointsOfAttention;
// Largest difference accepted on each axis, in the coordinate units of the keyframes. The axes are
// tested separately, so the accepted region is a box and not a sphere.
constexpr float kPlaceTolerance = 0.02f;
// Speakers above this height are left out of the bed comparison, so an object on a height speaker
// does not count.
constexpr float kEarLevelMaxZ = 0.1f;
// Counts different speakers, not objects: six objects spread over two speakers give no note.
constexpr std::size_t kPlacesForNote = 3;
// Values of the file's downmix mode that the rule below treats specially: the first two mean there
// is no choice to report, the third has its own French name.
constexpr std::int32_t kNoDownmixInformation = 0;
constexpr std::int32_t kDownmixNotIndicated = 5;
constexpr std::int32_t kDownmixMatrix = 3;

// The limit itself counts as within. A NaN coordinate makes the comparison false, so it matches no
// place.
bool within(float a, float b)
{
    return std::fabs(a - b) <= kPlaceTolerance;
}

bool samePlace(const ObjectKeyframe& k, float x, float y, float z)
{
    return within(k.x, x) && within(k.y, y) && within(k.z, z);
}

/** The ear-level bed speaker (7.1.4 first, then 5.1, each in channel order) a position sits on; null when none
    is within reach. */
const Speaker* bedPlaceOf(const ObjectKeyframe& position, const std::vector<SpeakerLayout>& layouts)
{
    // The first match wins, so a place that both layouts share is reported from the 7.1.4 one. The
    // returned pointer refers into the caller's layouts and is valid only while they are
    // unchanged.
    for (const SpeakerLayout& layout : layouts)
        for (const Speaker& speaker : layout.speakers)
            if (!speaker.isLfe && speaker.z <= kEarLevelMaxZ && samePlace(position, speaker.x, speaker.y, speaker.z))
                return &speaker;
    return nullptr;
}

// Applies only to a file without bed tracks. It counts every fixed, unmuted object that sits on a
// speaker, but the threshold looks at the number of different speakers: four objects over three
// speakers give a note that says 4 objects and lists 3 places.
void addObjectsOnBedPlaces(MixAnalysisReport& report, const SpatialAnalysis& spatial, const MixMeasurements& m)
{
    if (m.bedTrackCount != 0)
        return;
    const std::vector<SpeakerLayout> layouts = {findSpeakerLayout("7.1.4"), findSpeakerLayout("5.1")};
    std::size_t placedCount = 0;
    std::vector<std::string> places;
    for (const ObjectTrack& object : spatial.objects)
    {
        // The empty test must come before the call to front(), which is undefined on an empty
        // list. Muted and moving objects are ignored.
        if (object.muted || object.keyframes.empty() || !isStaticPosition(object.keyframes, object.keyframes.front()))
            continue;
        // Only the first keyframe is compared with the speakers. The others are within tolerance
        // of that keyframe, not of the speaker: with a speaker at x = 0, keyframes at 0.015 and
        // 0.03 still count as placed on it.
        const Speaker* speaker = bedPlaceOf(object.keyframes.front(), layouts);
        if (speaker == nullptr)
            continue;
        ++placedCount;
        // Names are kept once, in the order in which objects first reach them; this is also the
        // order of the printed list.
        if (std::find(places.begin(), places.end(), speaker->name) == places.end())
            places.push_back(speaker->name);
    }
    if (places.size() < kPlacesForNote)
        return;

    std::string placeList;
    for (const std::string& place : places)
        placeList += (placeList.empty() ? "" : ", ") + place;
    const std::string n = std::to_string(placedCount);
    // The reference is used to fill in the remaining texts before any other observation is added,
    // so it need not outlast a growth of the list.
    auto& o = addObservation(
        report, "space.objects.bedplaces", MixSection::UseOfSpace, ObservationSeverity::Info, MeasurementKind::Measured,
        {n + " fixed objects sit on bed speaker positions (" + placeList + "), and the file has no bed.",
         n + " objets fixes occupent les places des enceintes du bed (" + placeList +
             "), et le fichier n'a pas de bed."});
    o.detail = {"Positions read from the ADM metadata.", "Positions lues dans les métadonnées ADM."};
    o.why = {"Not an anomaly: using objects rather than a bed can be a production choice. A bed could carry the same "
             "content, if that suits your workflow.",
             "Pas une anomalie : utiliser des objets plutôt qu'un bed peut être un choix de production. Un bed "
             "pourrait porter le même contenu, si cela convient à votre méthode de travail."};
}

// Reports any mode that the file states explicitly, as a note and not as an error, since the right
// choice depends on the delivery specification.
void addDownmixMode(MixAnalysisReport& report, const AudioAnalysis& audio)
{
    if (audio.downmixMode == kNoDownmixInformation || audio.downmixMode == kDownmixNotIndicated)
        return;
    const std::string name = downmixModeName(audio.downmixMode);
    // Only the matrix mode has a French word of its own; other modes keep the same name in both
    // languages.
    const std::string frenchName = audio.downmixMode == kDownmixMatrix ? "matriciel" : name;
    auto& o = addObservation(
        report, "att.downmix", kSection, ObservationSeverity::Note, MeasurementKind::Measured,
        {"The 5.1 downmix mode is set to " + name + ".", "Le mode de downmix 5.1 est réglé sur " + frenchName + "."});
    o.why = {"Check that this choice matches the applicable delivery specification. Lo/Ro is the default setting of "
             "the reference renderer; many delivery specifications recommend Direct Render.",
             "Vérifiez que ce choix correspond à la spécification de livraison applicable. Lo/Ro est le réglage par "
             "défaut du moteur de rendu de référence ; de nombreuses spécifications de livraison recommandent Direct "
             "Render."};
}

// Sorts silent tracks into bed channels and everything else, because the two call for different
// advice: a silent object asks for a check, a silent bed channel is only a note.
void addSilentTracks(MixAnalysisReport& report, const AudioAnalysis& audio, const MixMeasurements& m)
{
    std::vector<std::string> silentObjects;
    std::vector<std::string> silentBed;
    // The two lists are read in parallel by track number, so the shorter one sets the limit.
    const std::size_t tracks = std::min(m.trackEnergy.size(), m.mappings.size());
    for (std::size_t i = 0; i < tracks; ++i)
    {
        // Silence means an energy of exactly zero over the programme: a track with even very faint
        // noise is not listed. LFE channels are left out, so an unused one raises nothing.
        if (m.trackEnergy[i] != 0.0 || m.mappings[i].isLfe)
            continue;
        // A channel without a row of its own is an undescribed track, named as the table names one.
        const bool speaker = i < audio.tracks.size() && audio.tracks[i].kind == TrackKind::speaker;
        (speaker ? silentBed : silentObjects).push_back(mixTrackName(audio, i));
    }

    if (!silentObjects.empty())
    {
        const std::string n = std::to_string(silentObjects.size());
        const std::string names = joinNames(silentObjects);
        auto& o = addObservation(report, "att.silent", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
                                 {n + " object track(s) are silent for the whole programme.",
                                  n + " piste(s) d'objet sont muettes sur tout le programme."});
        // Track names are not translated, so the same list serves both languages.
        o.detail = {names, names};
        o.why = {"A silent object may be a forgotten element or a routing problem at export.",
                 "Un objet muet peut être un élément oublié ou un problème de routage à l'export."};
    }
    if (!silentBed.empty())
    {
        const std::string n = std::to_string(silentBed.size());
        const std::string names = joinNames(silentBed);
        auto& o =
            addObservation(report, "att.silent.bed", kSection, ObservationSeverity::Note, MeasurementKind::Measured,
                           {n + " bed channel(s) are silent for the whole programme.",
                            n + " canal(aux) du bed sont muets sur tout le programme."});
        o.detail = {names, names};
        o.why = {"Often deliberate (the zone is handled by objects, or left empty). Check that no stem is missing "
                 "there.",
                 "Souvent voulu (la zone est confiée aux objets, ou laissée vide). Vérifier qu'il n'y manque pas un "
                 "stem."};
    }
}

// The count comes from the measurements. It is reported because these tracks still enter the zone
// estimates, at an assumed front position.
void addUnmappedTracks(MixAnalysisReport& report, const MixMeasurements& m)
{
    if (m.otherTrackCount <= 0)
        return;
    const std::string n = std::to_string(m.otherTrackCount);
    auto& o = addObservation(report, "att.unmapped", kSection, ObservationSeverity::Note, MeasurementKind::Measured,
                             {n + " track(s) are not described by the ADM metadata.",
                              n + " piste(s) ne sont pas décrites par les métadonnées ADM."});
    o.why = {"Their role and position are unknown: they are counted at the front in the estimates.",
             "Leur rôle et leur position sont inconnus : elles sont comptées à l'avant dans les estimations."};
}

void addTruncation(MixAnalysisReport& report, const AudioAnalysis& audio)
{
    if (audio.truncated)
        addObservation(report, "att.truncated", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
                       {"The file is truncated: the end of the programme is missing.",
                        "Le fichier est tronqué : la fin du programme manque."});
}

// Important findings are copied one by one with their own text, while warnings and failures are
// merged into a single line of counts that points to the QC tab.
void addQcFindings(MixAnalysisReport& report, const QcReport& qc)
{
    std::size_t warnings = 0;
    std::size_t failures = 0;
    for (const QcFinding& finding : qc.findings)
    {
        // A finding without French text falls back to its English one, so the observation is not
        // blank in a French report.
        if (finding.severity == qcSeverityImportant)
            addObservation(report, "att.notice", kSection, ObservationSeverity::Important, MeasurementKind::Measured,
                           {finding.textEn, finding.textFr.empty() ? finding.textEn : finding.textFr});
        else if (finding.severity == qcSeverityWarn)
            ++warnings;
        else if (finding.severity == qcSeverityFail)
            ++failures;
    }
    if (warnings + failures == 0)
        return;
    const std::string f = std::to_string(failures);
    const std::string w = std::to_string(warnings);
    // One failure is enough to raise the level from note to check. With no failures and two
    // warnings the line is a note reading "0 failure(s), 2 warning(s)".
    addObservation(report, "att.qc", kSection, failures == 0 ? ObservationSeverity::Note : ObservationSeverity::Check,
                   MeasurementKind::Measured,
                   {"Metadata QC: " + f + " failure(s), " + w + " warning(s) (see the QC tab).",
                    "QC des métadonnées : " + f + " échec(s), " + w + " avertissement(s) (voir l'onglet QC)."});
}
} // namespace

// Compares every keyframe with the same reference and not with its neighbour, so a slow drift is
// noticed: x values of 0, 0.015 and 0.03 are not static against the first, although each step is
// below 0.02. An empty list gives true, so a caller that needs a position must test for that
// itself.
bool isStaticPosition(std::span<const ObjectKeyframe> keyframes, const ObjectKeyframe& reference)
{
    return std::all_of(keyframes.begin(), keyframes.end(),
                       [&](const ObjectKeyframe& k) { return samePlace(k, reference.x, reference.y, reference.z); });
}

// Needs measurements taken from the same audio analysis, since the silent-track rule uses one
// track number for both. The QC rule is skipped when no QC report is given.
void addPointsOfAttentionItems(MixAnalysisReport& report, const SpatialAnalysis& spatial, const AudioAnalysis& audio,
                               const MixMeasurements& measurements, const QcReport* qc)
{
    addObjectsOnBedPlaces(report, spatial, measurements);
    addDownmixMode(report, audio);
    addSilentTracks(report, audio, measurements);
    addUnmappedTracks(report, measurements);
    addTruncation(report, audio);
    if (qc != nullptr)
        addQcFindings(report, *qc);
}

// Used in place of the rule groups when the audio cannot be used. The analysis error is shown as
// the detail, in the same words for both languages.
void addMissingAudioItem(MixAnalysisReport& report, const AudioAnalysis& audio)
{
    auto& o = addObservation(report, "audio.missing", kSection, ObservationSeverity::Check, MeasurementKind::Measured,
                             {"Audio analysis unavailable: only metadata could be examined.",
                              "Analyse audio indisponible : seules les métadonnées ont pu être examinées."});
    o.detail = {audio.error, audio.error};
}
} // namespace quillon

/*
 * Adds to a QC report the findings that come from the analysed object tracks and the file's
 * metadata, each in English and French. One entry point runs four steps in a fixed order: position
 * glitches, ADM rendering parameters the listening render leaves out, the 5.1 downmix mode and the
 * headphone render modes. The steps share only the report, which they append to, so their order is
 * the order of the findings. The render mode step also builds a track table, to tell LFE tracks
 * from the others.
 */
#include "qc/analysis_findings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/delivery_metadata.h"
#include "model/track_table.h"

namespace quillon
{
namespace
{
/** A rendering parameter of Objects blocks that the listening render leaves out: its names and whether a block
    uses it. */
struct BlockParameter
{
    const char* english;
    const char* french;
    // A plain function pointer, so a table entry must be a lambda without captures. It has to
    // treat an absent optional value as not used.
    bool (*usedBy)(const adm::ObjectsBlock&);
};

/** In the order the finding lists them. */
constexpr std::array<BlockParameter, 5> blockParameters = {{
    {"diffuse", "diffuse", [](const adm::ObjectsBlock& b) { return b.diffuse && *b.diffuse > 0.0f; }},
    {"channel lock", "verrouillage sur une enceinte",
     [](const adm::ObjectsBlock& b) { return b.channelLock.value_or(false); }},
    {"divergence", "divergence",
     [](const adm::ObjectsBlock& b) { return b.objectDivergence && *b.objectDivergence > 0.0f; }},
    {"screen edge lock", "verrouillage au bord de l'écran",
     [](const adm::ObjectsBlock& b) { return b.screenEdgeLock; }},
    {"head-locked", "verrouillé à la tête", [](const adm::ObjectsBlock& b) { return b.headLocked.value_or(false); }},
}};

/** Whether the document excludes zones anywhere: the element in the `axml` text as written, or a block the
    reader found it in (which also covers a document that writes the element with a namespace prefix). */
bool usesZoneExclusion(const std::string& axml, const adm::Document& document)
{
    // The search text has no closing bracket, so an opening tag with attributes matches too. A hit
    // here saves the walk through the blocks.
    if (std::string_view(axml).find("<zoneExclusion") != std::string_view::npos)
        return true;
    for (const adm::AudioChannelFormat& channel : document.audioChannelFormats())
        for (const adm::ObjectsBlock& block : channel.objectsBlocks)
            if (block.zoneExclusion)
                return true;
    return false;
}

// Makes one warning per object that has glitches, however many there are, giving their number and
// the time of the first.
void addGlitchFindings(QcReport& report, const std::vector<ObjectTrack>& objects)
{
    for (const ObjectTrack& object : objects)
    {
        if (object.glitchTimes.empty())
            continue;
        const std::string& label = object.name.empty() ? object.id : object.name;
        const std::string count = std::to_string(object.glitchTimes.size());
        // The list is not empty at this point, so front() is valid. The finding calls this time
        // the first, which relies on the times being in ascending order.
        const double first = object.glitchTimes.front();
        report.addFinding(qcSeverityWarn,
                          "Position glitch on '" + label + "': " + count +
                              " brief jump(s) away and back in < 0.1 s (first at " + formatDecimal2(first, false) +
                              " s). Likely an automation / export defect of the mixing software: check the "
                              "automation there.",
                          "Saut de position sur « " + label + " » : " + count +
                              " saut(s) bref(s) aller-retour en moins de 0,1 s (le premier à " +
                              formatDecimal2(first, true) +
                              " s). Probablement un défaut d'automation ou d'export du logiciel de mixage : y "
                              "vérifier l'automation.");
    }
}

// Reports the mode for information, with OK severity whatever its value. Mode 5 is reported as not
// indicated, 1 to 4 by name, and other values add nothing.
void addDownmixModeFinding(QcReport& report, const AdmData& adm)
{
    const std::int32_t mode = readDownmixMode(adm.dbmd);
    if (mode == 5)
    {
        report.addFinding(qcSeverityOk, "5.1 downmix mode: not indicated in this file.",
                          "Mode de downmix 5.1 : non indiqué dans ce fichier.");
        return;
    }
    if (mode < 1 || mode > 4)
        return;
    const std::string name = downmixModeName(mode);
    // Only mode 3 has a translated name; the other names are the same in both languages.
    const std::string frenchName = mode == 3 ? "matriciel" : name;
    report.addFinding(qcSeverityOk,
                      "The 5.1 downmix mode is set to " + name +
                          ". Check that this choice matches the applicable delivery specification. Lo/Ro is the "
                          "default setting of the reference renderer; many delivery specifications recommend "
                          "Direct Render.",
                      "Le mode de downmix 5.1 est réglé sur " + frenchName +
                          ". Vérifiez que ce choix correspond à la spécification de livraison applicable. Lo/Ro "
                          "est le réglage par défaut du moteur de rendu de référence ; de nombreuses "
                          "spécifications de livraison recommandent Direct Render.");
}

// Adds the count of tracks per headphone mode, then a second, more important finding when the
// tracks that count all appear to have been left on Mid. The dbmd data alone provides the modes;
// the ADM document serves only to spot the LFE.
void addRenderModeFindings(QcReport& report, const AdmData& adm, const ParsedAdm& parsed)
{
    const DbmdRenderModes renderModes = readObjectRenderModes(adm.dbmd);
    if (!renderModes.valid)
    {
        report.addFinding(qcSeverityOk, "Headphone (binaural) render modes: not present in this file.",
                          "Modes de rendu casque (binaural) : absents de ce fichier.");
        return;
    }
    const std::vector<std::int32_t>& modes = renderModes.modes;
    // One row is requested per mode, so both lists share the same track index. Without a parsed
    // document the rows stay unrecognised, and no track is then set aside as LFE.
    const std::vector<TrackRow> rows = buildTrackTable(adm, parsed, static_cast<int>(modes.size()));
    std::size_t near = 0, far = 0, mid = 0, off = 0, rendered = 0;
    for (std::size_t track = 0; track < modes.size(); ++track)
    {
        const std::int32_t mode = modes[track];
        near += mode == 1 ? 1 : 0;
        far += mode == 2 ? 1 : 0;
        // Mode 3 and anything above it count as Mid.
        mid += mode >= 3 ? 1 : 0;
        off += mode == 0 ? 1 : 0;
        const bool isLfe = track < rows.size() && rows[track].kind == TrackKind::lfe;
        // Counts the tracks the Mid finding speaks of, leaving out those that are off and the LFE.
        // With modes 3, 3, 3, 0 and an LFE on the first track, mid is 3 and off is 1, but rendered
        // is 2.
        rendered += mode != 0 && !isLfe ? 1 : 0;
    }
    // The bracket stays open here because each language closes it with its own word for tracks.
    const std::string counts = "Near " + std::to_string(near) + ", Mid " + std::to_string(mid) + ", Far " +
                               std::to_string(far) + ", Off " + std::to_string(off) + " (" +
                               std::to_string(modes.size());
    report.addFinding(qcSeverityOk, "Headphone (binaural) render modes: " + counts + " tracks).",
                      "Modes de rendu casque (binaural) : " + counts + " pistes).");
    // The first test avoids a finding about zero tracks when everything is off or LFE. The near
    // and far counts include LFE tracks, so one LFE set to Near or Far is enough to suppress the
    // finding.
    if (rendered > 0 && near == 0 && far == 0)
    {
        const std::string n = std::to_string(rendered);
        report.addFinding(qcSeverityImportant,
                          "Headphone render modes: all " + n +
                              " tracks render as Mid (no Near or Far). Fine if intended; otherwise the default "
                              "was never changed. These modes set the distance heard on headphones on streaming "
                              "services.",
                          "Modes de rendu casque : les " + n +
                              " pistes sont rendues en Mid (aucune en Near ni en Far). Très bien si c'est voulu ; "
                              "sinon, le réglage par défaut n'a jamais été changé. Ces modes fixent la distance "
                              "perçue au casque sur les plateformes.");
    }
}
} // namespace

// Appends one parameter to both language lists, with a comma before it unless the list is still
// empty. Counts of 1 and 3 in turn give "diffuse (1 channel), divergence (3 channels)". A count of
// zero or less leaves both lists untouched.
void appendParameterUse(std::string& english, std::string& french, int count, const char* englishName,
                        const char* frenchName)
{
    if (count <= 0)
        return;
    const bool plural = count > 1;
    const std::string n = std::to_string(count);
    if (!english.empty())
        english += ", ";
    english += std::string(englishName) + " (" + n + (plural ? " channels)" : " channel)");
    if (!french.empty())
        french += ", ";
    french += std::string(frenchName) + " (" + n + (plural ? " canaux)" : " canal)");
}

// Collects the names of the parameters in use into one finding per file, not one per parameter. A
// document that was not parsed gives no finding here.
void addUnsupportedRenderParameterFindings(QcReport& report, const AdmData& adm, const ParsedAdm& parsed)
{
    if (!parsed.document)
        return;
    std::string english;
    std::string french;
    // The parameters form the outer loop, so the names come out in table order, at the price of
    // walking the document once for each of them.
    for (const BlockParameter& parameter : blockParameters)
    {
        // A channel format counts once however many of its blocks use the parameter.
        int channels = 0;
        for (const adm::AudioChannelFormat& channel : parsed.document->audioChannelFormats())
            for (const adm::ObjectsBlock& block : channel.objectsBlocks)
                if (parameter.usedBy(block))
                {
                    ++channels;
                    // Leaves the block loop only; the count goes on with the next channel format.
                    break;
                }
        appendParameterUse(english, french, channels, parameter.english, parameter.french);
    }
    if (usesZoneExclusion(adm.axml, *parsed.document))
    {
        // Listed without a channel count, because the element may have been found only in the
        // text, where no channel is known.
        english += english.empty() ? "zone exclusion" : ", zone exclusion";
        french += french.empty() ? "zones exclues" : ", zones exclues";
    }
    // The two lists are always extended together, so testing the English one answers for both.
    if (english.empty())
        return;
    report.addFinding(qcSeverityImportant,
                      "Listening: this file uses ADM rendering parameters that Quillon's listening render does not "
                      "apply: " +
                          english +
                          ". Metadata, analyses and QC are not affected; check these elements by ear in the mixing "
                          "software.",
                      "Écoute : ce fichier utilise des paramètres de rendu ADM que l'écoute de Quillon n'applique "
                      "pas : " +
                          french +
                          ". Les métadonnées, les analyses et le contrôle qualité n'en dépendent pas ; écouter ces "
                          "éléments dans le logiciel de mixage.");
}

// As the function is noexcept, an exception that got past the handler would end the program. The
// single try block around the four steps means that a failure in one also skips those after it.
void addAnalysisFindings(QcReport& report, const std::vector<ObjectTrack>& objects, const AdmData& adm,
                         const ParsedAdm& parsed) noexcept
{
    try
    {
        addGlitchFindings(report, objects);
        addUnsupportedRenderParameterFindings(report, adm, parsed);
        addDownmixModeFinding(report, adm);
        addRenderModeFindings(report, adm, parsed);
    }
    catch (...)
    {
        // The findings made so far stay; the others are not made (in practice only memory runs out here).
    }
}
} // namespace quillon

// The findings of an opened file beyond its structure: position glitches, rendering parameters the listening
// render leaves out (with their channel counts in both languages), the 5.1 downmix mode and the headphone
// render modes of the dbmd chunk, in that order after the structure checks.

#include "qc/analysis_findings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/parsed_adm.h"
#include "qc/adm_structure_checks.h"
#include "support/adm_documents.h"
#include "support/bw64_writer.h"

namespace quillon
{
namespace
{
using testing::admDataWithAxml;
using testing::admDocumentXml;
using testing::dbmdPayload;
using testing::downmixSegment;
using testing::renderModeSegment;

// The iterator pair copies the string's full length, so zero bytes inside it survive. The render
// mode strings below need this, since a zero is one of their mode values. An empty string gives an
// empty vector, which is how a file without a dbmd chunk is built.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

/** One Objects channel format whose blocks hold the given elements (one string per block). */
std::string objectsChannel(int number, const std::vector<std::string>& blocks)
{
    // The number is added to 1000 to fill four digits: channel 1 becomes AC_00031001 and channel 4
    // would be AC_00031004, the ID that one case below writes by hand. Channels of one document
    // need different numbers, or their IDs collide.
    const std::string id = std::to_string(1000 + number);
    // The element is built by joining text without escaping, so the block strings have to be
    // well-formed XML by themselves.
    std::string xml = "<audioChannelFormat audioChannelFormatID=\"AC_0003" + id +
                      "\" audioChannelFormatName=\"Object " + std::to_string(number) + "\" typeDefinition=\"Objects\">";
    // Block IDs count from 1 behind seven zeros, so the first block of channel 1 is
    // AB_00031001_00000001. The suffix keeps its eight digits for up to nine blocks. An empty
    // string still produces a block with a position, which gives a channel whose first block uses
    // no parameter.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        xml += "<audioBlockFormat audioBlockFormatID=\"AB_0003" + id + "_0000000" + std::to_string(i + 1) +
               "\"><position coordinate=\"azimuth\">0</position><position coordinate=\"elevation\">0</position>" +
               blocks[i] + "</audioBlockFormat>";
    return xml + "</audioChannelFormat>";
}

struct Findings
{
    std::vector<QcFinding> list;
    std::vector<std::string> english() const
    {
        std::vector<std::string> texts;
        for (const auto& f : list)
            texts.push_back(f.textEn);
        return texts;
    }
};

/** The findings this file adds, without its structure checks. */
std::vector<QcFinding> findingsOf(const AdmData& adm, const std::vector<ObjectTrack>& objects = {})
{
    // The report starts empty and checkAdmStructure is not called, so the returned list holds just
    // what addAnalysisFindings appended, in the order it was appended. With no objects passed,
    // position glitches cannot appear in it.
    QcReport report;
    addAnalysisFindings(report, objects, adm, parseAdmXml(adm));
    return report.findings;
}

// This note is reported even when there is neither a document nor a dbmd chunk. Tests that expect
// nothing else from findingsOf therefore count one finding, not zero.
const std::string noRenderModes = "Headphone (binaural) render modes: not present in this file.";

// Sets just the fields that the glitch finding is tested with. The times are in seconds; their
// number becomes the jump count and the first one is quoted in the text. The other fields keep
// their defaults.
ObjectTrack glitchingObject(std::string id, std::string name, std::vector<double> times)
{
    ObjectTrack track;
    track.id = std::move(id);
    track.name = std::move(name);
    track.glitchTimes = std::move(times);
    return track;
}

TEST(GlitchFindings, OneWarningPerObjectThatJumpsInObjectOrder)
{
    // Three objects lead to two warnings: the steady one is skipped without leaving a gap, so
    // 'Fly' is at index 1 of the findings and not at index 2.
    const std::vector<ObjectTrack> objects = {
        glitchingObject("AO_1001", "", {1.004, 2.5}), // no name: named by its ID
        glitchingObject("AO_1002", "Steady", {}),     // no glitch, no finding
        glitchingObject("AO_1003", "Fly", {125.125}),
    };
    // The empty axml yields no document, which keeps rendering parameter findings out. Two glitch
    // warnings and the render mode note make the three findings asserted next.
    const auto findings = findingsOf(admDataWithAxml(""), objects);
    // The size is asserted, not just expected, because the indexing below would read past the end
    // of a shorter list.
    ASSERT_EQ(findings.size(), 3u);
    EXPECT_EQ(findings[0].severity, qcSeverityWarn);
    // The name is empty, so the ID takes its place. Two times give "2 brief jump(s)", and the
    // first, 1.004, is printed with two decimals as 1.00.
    EXPECT_EQ(findings[0].textEn, "Position glitch on 'AO_1001': 2 brief jump(s) away and back in < 0.1 s (first at "
                                  "1.00 s). Likely an automation / export defect of the mixing software: check the "
                                  "automation there.");
    // The French text carries the same figures with a decimal comma: 1,00 s and 0,1 s.
    EXPECT_EQ(findings[0].textFr, "Saut de position sur « AO_1001 » : 2 saut(s) bref(s) aller-retour en moins de 0,1 s "
                                  "(le premier à 1,00 s). Probablement un défaut d'automation ou d'export du "
                                  "logiciel de mixage : y vérifier l'automation.");
    EXPECT_EQ(findings[1].severity, qcSeverityWarn);
    EXPECT_NE(findings[1].textEn.find("'Fly': 1 brief jump(s)"), std::string::npos);
    // 125.125 has an exact binary form, so two decimals is a true tie. The expected text takes the
    // even digit, 125.12; rounding halves up would print 125.13 and break this line.
    EXPECT_NE(findings[1].textEn.find("(first at 125.12 s)"), std::string::npos); // "%.2f" of 125.125
    EXPECT_NE(findings[1].textFr.find("« Fly » : 1 saut(s)"), std::string::npos);
    EXPECT_EQ(findings[2].textEn, noRenderModes); // without a document or dbmd, only the render-mode note
    // The loop covers the render mode note as well as the glitches: none of these findings may be
    // marked as coming from the phase analysis.
    for (const auto& f : findings)
        EXPECT_FALSE(f.fromPhaseAnalysis);
}

// One document and the parameter list its finding should contain. The English list decides whether
// a finding is expected; when it is empty, the French one is not looked at.
struct ParameterCase
{
    const char* name;
    std::vector<std::string> channels; ///< channel format elements
    std::string english;               ///< the list in the finding; empty: no finding
    std::string french;
};

TEST(RenderParameterFindings, ListEachParameterWithTheChannelsUsingIt)
{
    // Shared by several cases. Given to both blocks of a single channel it must still count as one
    // channel.
    const std::string diffuse = "<diffuse>0.5</diffuse>";
    // Counts are of channels, not blocks. In the second case channel 2 diverges only in its second
    // block, channel 3 in its single block and channel 4 in both, which makes three. A channel
    // using two parameters counts under each. The list order is fixed: head-locked comes last
    // although channel 1 uses it. Zone exclusion follows the counted parameters and has no count,
    // even when its element is empty. The screen edge lock channel is written out because it is an
    // attribute of the position, which objectsChannel writes without one.
    const std::vector<ParameterCase> cases = {
        {"none",
         {objectsChannel(1, {"<diffuse>0</diffuse><channelLock>0</channelLock><headLocked>0</headLocked>"})},
         "",
         ""},
        {"diffuse in one channel, divergence in three",
         {objectsChannel(1, {diffuse, diffuse}), objectsChannel(2, {"", "<objectDivergence>0.2</objectDivergence>"}),
          objectsChannel(3, {"<objectDivergence>1</objectDivergence>"}),
          objectsChannel(4, {"<objectDivergence>0.5</objectDivergence>", "<objectDivergence>0.7</objectDivergence>"})},
         "diffuse (1 channel), divergence (3 channels)",
         "diffuse (1 canal), divergence (3 canaux)"},
        {"every block parameter, in the fixed order",
         {objectsChannel(1, {"<headLocked>1</headLocked>"}), objectsChannel(2, {"<channelLock>1</channelLock>"}),
          objectsChannel(3, {"<channelLock>1</channelLock>" + diffuse}),
          "<audioChannelFormat audioChannelFormatID=\"AC_00031004\" typeDefinition=\"Objects\">"
          "<audioBlockFormat audioBlockFormatID=\"AB_00031004_00000001\"><position coordinate=\"azimuth\" "
          "screenEdgeLock=\"left\">0</position><position coordinate=\"elevation\">0</position></audioBlockFormat>"
          "</audioChannelFormat>",
          objectsChannel(5, {"<objectDivergence>0.1</objectDivergence>"})},
         "diffuse (1 channel), channel lock (2 channels), divergence (1 channel), screen edge lock (1 channel), "
         "head-locked (1 channel)",
         "diffuse (1 canal), verrouillage sur une enceinte (2 canaux), divergence (1 canal), verrouillage au bord "
         "de l'écran (1 canal), verrouillé à la tête (1 canal)"},
        {"only a zone exclusion: no count",
         {objectsChannel(1, {"<zoneExclusion><zone minX=\"-1\" maxX=\"-0.7\" minY=\"-1\" maxY=\"1\" minZ=\"-1\" "
                             "maxZ=\"1\">Left</zone></zoneExclusion>"})},
         "zone exclusion",
         "zones exclues"},
        {"a zone exclusion after a counted parameter",
         {objectsChannel(1, {diffuse + "<zoneExclusion/>"})},
         "diffuse (1 channel), zone exclusion",
         "diffuse (1 canal), zones exclues"},
        {"flags and values that say no",
         {objectsChannel(1, {"<channelLock>0</channelLock><headLocked>0</headLocked><diffuse>0.0</diffuse>"
                             "<objectDivergence>0</objectDivergence>"})},
         "",
         ""},
    };
    for (const auto& c : cases)
    {
        // The channels of a case go into one document, so their uses are added up in a single
        // finding.
        std::string elements;
        for (const auto& channel : c.channels)
            elements += channel;
        const AdmData adm = admDataWithAxml(admDocumentXml(elements));
        const ParsedAdm parsed = parseAdmXml(adm);
        // A document that does not parse gives no finding either, so without this check the cases
        // that expect none would pass for the wrong reason.
        ASSERT_TRUE(parsed.document) << c.name << ": " << parsed.error;
        QcReport report;
        // Called directly rather than through addAnalysisFindings, so the render mode note is not
        // in the report and the size is exactly zero or one.
        addUnsupportedRenderParameterFindings(report, adm, parsed);
        // No finding means there is no text to compare, so the case ends here, before the list is
        // indexed.
        if (c.english.empty())
        {
            EXPECT_TRUE(report.findings.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(report.findings.size(), 1u) << c.name;
        const QcFinding& f = report.findings[0];
        // The finding itself is marked important, yet the report's worst severity must stay OK, as
        // the end of this loop checks.
        EXPECT_EQ(f.severity, qcSeverityImportant) << c.name;
        // The whole sentence is compared with the list set into it, so a stray separator before
        // the first parameter or after the last would show.
        EXPECT_EQ(f.textEn, "Listening: this file uses ADM rendering parameters that Quillon's listening render does "
                            "not apply: " +
                                c.english +
                                ". Metadata, analyses and QC are not affected; check these elements by ear in the "
                                "mixing software.")
            << c.name;
        EXPECT_EQ(f.textFr, "Écoute : ce fichier utilise des paramètres de rendu ADM que l'écoute de Quillon "
                            "n'applique pas : " +
                                c.french +
                                ". Les métadonnées, les analyses et le contrôle qualité n'en dépendent pas ; écouter "
                                "ces éléments dans le logiciel de mixage.")
            << c.name;
        EXPECT_EQ(report.worstSeverity, qcSeverityOk) << c.name; // information, not a verdict
    }
}

TEST(RenderParameterFindings, SeeAZoneExclusionWrittenWithANamespacePrefix)
{
    // Written by hand because objectsChannel emits names without a prefix. The block has the same
    // two position coordinates and a filled zone, all under the adm prefix.
    const std::string block = "<adm:audioChannelFormat audioChannelFormatID=\"AC_00031001\" typeDefinition=\"Objects\">"
                              "<adm:audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\">"
                              "<adm:position coordinate=\"azimuth\">0</adm:position>"
                              "<adm:position coordinate=\"elevation\">0</adm:position>"
                              "<adm:zoneExclusion><adm:zone minX=\"-1\" maxX=\"-0.7\" minY=\"-1\" maxY=\"1\" "
                              "minZ=\"-1\" maxZ=\"1\">Left</adm:zone></adm:zoneExclusion>"
                              "</adm:audioBlockFormat></adm:audioChannelFormat>";
    // The prefix is bound to its namespace on the root element; without that declaration the
    // prefixed names would not be namespace-well-formed XML.
    const std::string axml =
        "<?xml version=\"1.0\"?><adm:ebuCoreMain xmlns:adm=\"urn:ebu:metadata-schema:ebuCore_2014\">"
        "<adm:coreMetadata><adm:format><adm:audioFormatExtended>" +
        block + "</adm:audioFormatExtended></adm:format></adm:coreMetadata></adm:ebuCoreMain>";
    const AdmData adm = admDataWithAxml(axml);
    const ParsedAdm parsed = parseAdmXml(adm);
    ASSERT_TRUE(parsed.document) << parsed.error;
    // Guards the input itself: the plain tag must not occur anywhere, so a search for the
    // unprefixed text alone could not produce the finding expected below.
    ASSERT_EQ(axml.find("<zoneExclusion"), std::string::npos);
    QcReport report;
    addUnsupportedRenderParameterFindings(report, adm, parsed);
    ASSERT_EQ(report.findings.size(), 1u);
    // The full stop right after "zone exclusion" shows that it is the only entry in the list and
    // that it carries no channel count.
    EXPECT_NE(report.findings[0].textEn.find("does not apply: zone exclusion."), std::string::npos);
}

TEST(RenderParameterFindings, NothingWithoutADocument)
{
    // The text says zone exclusion, but a document that cannot be parsed is not judged.
    const AdmData adm = admDataWithAxml("<zoneExclusion> not an ADM document");
    const ParsedAdm parsed = parseAdmXml(adm);
    // Confirms the premise of the test. If this text ever parsed, the empty report below would say
    // nothing about the case without a document.
    ASSERT_FALSE(parsed.document);
    QcReport report;
    addUnsupportedRenderParameterFindings(report, adm, parsed);
    EXPECT_TRUE(report.findings.empty());
}

TEST(ParameterUse, CountsInBothLanguagesAndSkipsUnusedParameters)
{
    struct Case
    {
        int count;
        std::string english;
        std::string french;
    };
    // Zero and negative counts both leave the strings untouched. One takes the singular and two
    // the plural, which in French changes the word itself: canal, canaux.
    const std::vector<Case> cases = {
        {0, "", ""},
        {-2, "", ""},
        {1, "diffuse (1 channel)", "diffuse (1 canal)"},
        {2, "diffuse (2 channels)", "diffuse (2 canaux)"},
    };
    for (const auto& c : cases)
    {
        // Fresh strings for each case, so the first entry of a list is tested without a separator
        // before it.
        std::string english, french;
        appendParameterUse(english, french, c.count, "diffuse", "diffuse");
        EXPECT_EQ(english, c.english) << c.count;
        EXPECT_EQ(french, c.french) << c.count;
    }
    // With text already present, a comma and a space go in first: "a" becomes "a, head-locked (12
    // channels)". Each language string is extended separately.
    std::string english = "a", french = "b";
    appendParameterUse(english, french, 12, "head-locked", "verrouillé à la tête");
    EXPECT_EQ(english, "a, head-locked (12 channels)");
    EXPECT_EQ(french, "b, verrouillé à la tête (12 canaux)");
}

TEST(DownmixModeFindings, NameTheModeOrSayItIsNotIndicated)
{
    struct Case
    {
        const char* name;
        std::string dbmd;
        std::string english; ///< empty: no finding
        std::string french;
    };
    // Builds a payload whose single segment has ID 9 and differs between cases only in the stored
    // mode byte.
    const auto mode = [](std::uint8_t stored) { return dbmdPayload({{9, downmixSegment(153, stored)}}); };
    // The expected sentences are put together from a start, the mode name and this common ending,
    // so the cases differ in the name alone.
    const std::string setTo = "The 5.1 downmix mode is set to ";
    const std::string check = ". Check that this choice matches the applicable delivery specification. Lo/Ro is "
                              "the default setting of the reference renderer; many delivery specifications "
                              "recommend Direct Render.";
    const std::string regle = "Le mode de downmix 5.1 est réglé sur ";
    const std::string verifiez = ". Vérifiez que ce choix correspond à la spécification de livraison applicable. "
                                 "Lo/Ro est le réglage par défaut du moteur de rendu de référence ; de nombreuses "
                                 "spécifications de livraison recommandent Direct Render.";
    // A missing chunk and a chunk without the downmix segment both stay silent, whereas a segment
    // holding 0x04 is reported as not indicated. Of the mode names only matrix is translated; the
    // others read the same in French.
    const std::vector<Case> cases = {
        {"no dbmd", "", "", ""},
        {"no downmix segment", dbmdPayload({{1, "abc"}}), "", ""},
        {"Direct Render", mode(0x00), setTo + "Direct Render" + check, regle + "Direct Render" + verifiez},
        {"room balance", mode(0x01), setTo + "Direct Render + room balance" + check,
         regle + "Direct Render + room balance" + verifiez},
        {"matrix", mode(0x02), setTo + "matrix" + check, regle + "matriciel" + verifiez},
        {"Lo/Ro", mode(0x0B), setTo + "Lo/Ro" + check, regle + "Lo/Ro" + verifiez},
        {"not indicated", mode(0x04), "5.1 downmix mode: not indicated in this file.",
         "Mode de downmix 5.1 : non indiqué dans ce fichier."},
    };
    for (const auto& c : cases)
    {
        // Starting from a default AdmData leaves the file without a document, so the downmix
        // finding must come from the dbmd bytes alone.
        AdmData adm;
        adm.dbmd = bytesOf(c.dbmd);
        const auto findings = findingsOf(adm);
        // The render-mode note always comes last.
        ASSERT_EQ(findings.size(), c.english.empty() ? 1u : 2u) << c.name;
        // Taken from the back because its index depends on the case: 0 without a downmix finding,
        // 1 with one.
        EXPECT_EQ(findings.back().textEn, noRenderModes) << c.name;
        if (c.english.empty())
            continue;
        // Naming a mode is information, whichever mode it is, so the severity is OK even for those
        // the text advises to check.
        EXPECT_EQ(findings[0].severity, qcSeverityOk) << c.name;
        EXPECT_EQ(findings[0].textEn, c.english) << c.name;
        EXPECT_EQ(findings[0].textFr, c.french) << c.name;
    }
}

/** A file of four tracks whose fourth is the LFE of the common definitions, with these headphone modes. */
AdmData fourTracksWithModes(const std::string& modeBytes)
{
    // The document has no channel formats of its own, so no rendering parameter finding gets in
    // before the render mode ones. Tracks refer to the common definitions instead.
    AdmData adm = admDataWithAxml(admDocumentXml(""));
    const char* refs[] = {"AT_00010001_01", "AT_00010002_01", "AT_00010003_01", "AT_00010004_01"};
    // Track indices and UIDs count from 1 while the loop counts from 0, so the last reference, the
    // LFE, belongs to track 4.
    for (std::uint16_t t = 0; t < 4; ++t)
        adm.chna.push_back(
            {static_cast<std::uint16_t>(t + 1), "ATU_0000000" + std::to_string(t + 1), refs[t], "AP_00010003"});
    // The count follows the mode string and not the four tracks, which lets a case declare more
    // modes than the file has tracks.
    const auto count = static_cast<std::uint16_t>(modeBytes.size());
    // The last argument grows by two for each mode: four modes give 150, the value the final test
    // writes directly, and six give 154.
    adm.dbmd = bytesOf(dbmdPayload({{10, renderModeSegment(count, modeBytes, 142 + 2 * count)}}));
    return adm;
}

TEST(RenderModeFindings, SummaryAndTheAllMidNote)
{
    struct Case
    {
        const char* name;
        std::string modes; ///< one byte per track
        std::string summaryEn;
        std::string summaryFr;
        std::string allMidCount; ///< the IMPORTANT note's track count; empty: no note
    };
    // The strings are built with an explicit length because they contain zeros, where a plain
    // literal would end early. For the modes 4, 3, 0, 4 the summary counts three Mid, but the note
    // says 2 since it leaves out the LFE. The third track being off does not suppress that note,
    // whereas a single Near or Far does. Six modes 3, 3, 3, 0, 3, 3 give 5: three tracks before
    // the LFE and two after it.
    const std::vector<Case> cases = {
        {"three Mid and an LFE that is off", std::string("\3\3\3\0", 4), "Near 0, Mid 3, Far 0, Off 1 (4 tracks).",
         "Near 0, Mid 3, Far 0, Off 1 (4 pistes).", "3"},
        {"all off", std::string("\0\0\0\0", 4), "Near 0, Mid 0, Far 0, Off 4 (4 tracks).",
         "Near 0, Mid 0, Far 0, Off 4 (4 pistes).", ""},
        {"Mid on the LFE only", std::string("\0\0\0\3", 4), "Near 0, Mid 1, Far 0, Off 3 (4 tracks).",
         "Near 0, Mid 1, Far 0, Off 3 (4 pistes).", ""},
        {"Mid coded 4 counts as Mid, the LFE too", std::string("\4\3\0\4", 4),
         "Near 0, Mid 3, Far 0, Off 1 (4 tracks).", "Near 0, Mid 3, Far 0, Off 1 (4 pistes).", "2"},
        {"one Near", std::string("\1\3\3\3", 4), "Near 1, Mid 3, Far 0, Off 0 (4 tracks).",
         "Near 1, Mid 3, Far 0, Off 0 (4 pistes).", ""},
        {"one Far", std::string("\3\2\3\0", 4), "Near 0, Mid 2, Far 1, Off 1 (4 tracks).",
         "Near 0, Mid 2, Far 1, Off 1 (4 pistes).", ""},
        // Tracks beyond the file's own count as not LFE.
        {"more modes than tracks", std::string("\3\3\3\0\3\3", 6), "Near 0, Mid 5, Far 0, Off 1 (6 tracks).",
         "Near 0, Mid 5, Far 0, Off 1 (6 pistes).", "5"},
    };
    for (const auto& c : cases)
    {
        const auto findings = findingsOf(fourTracksWithModes(c.modes));
        // The summary is expected in each case, and the note about Mid is the optional second
        // finding.
        ASSERT_EQ(findings.size(), c.allMidCount.empty() ? 1u : 2u) << c.name;
        EXPECT_EQ(findings[0].severity, qcSeverityOk) << c.name;
        EXPECT_EQ(findings[0].textEn, "Headphone (binaural) render modes: " + c.summaryEn) << c.name;
        EXPECT_EQ(findings[0].textFr, "Modes de rendu casque (binaural) : " + c.summaryFr) << c.name;
        if (c.allMidCount.empty())
            continue;
        EXPECT_EQ(findings[1].severity, qcSeverityImportant) << c.name;
        // The number in this sentence is the count without the LFE, so it can be smaller than the
        // Mid figure in the summary above.
        EXPECT_EQ(findings[1].textEn, "Headphone render modes: all " + c.allMidCount +
                                          " tracks render as Mid (no Near or Far). Fine if intended; otherwise the "
                                          "default was never changed. These modes set the distance heard on "
                                          "headphones on streaming services.")
            << c.name;
        EXPECT_EQ(findings[1].textFr, "Modes de rendu casque : les " + c.allMidCount +
                                          " pistes sont rendues en Mid (aucune en Near ni en Far). Très bien si "
                                          "c'est voulu ; sinon, le réglage par défaut n'a jamais été changé. Ces "
                                          "modes fixent la distance perçue au casque sur les plateformes.")
            << c.name;
    }
}

TEST(AnalysisFindings, FollowTheStructureChecksInTheirOrder)
{
    // Reused for its track table; its axml and dbmd are both replaced below so that each kind of
    // finding has a cause.
    AdmData adm = fourTracksWithModes(std::string("\3\3\3\0", 4));
    adm.axml = admDocumentXml(objectsChannel(1, {"<headLocked>1</headLocked>"}));
    // One payload carries both segments, the downmix mode and the render modes, because setting
    // the chunk again would discard the modes already in it.
    auto dbmd =
        dbmdPayload({{9, downmixSegment(153, 0x02)}, {10, renderModeSegment(4, std::string("\3\3\3\0", 4), 150)}});
    adm.dbmd = bytesOf(dbmd);
    // Parsed only after the new axml is in place; the result is then shared by the structure
    // checks and the analysis findings.
    const ParsedAdm parsed = parseAdmXml(adm);
    QcReport report = checkAdmStructure(parsed);
    // Remembers where the added findings begin, so the order check holds whatever number of
    // findings the structure checks make.
    const std::size_t structureFindings = report.findings.size();
    addAnalysisFindings(report, {glitchingObject("AO_1001", "Fly", {0.5})}, adm, parsed);
    std::vector<std::string> starts;
    // The first 24 characters are enough to tell the five findings apart, and they include the
    // object's name in the glitch text.
    for (std::size_t i = structureFindings; i < report.findings.size(); ++i)
        starts.push_back(report.findings[i].textEn.substr(0, 24));
    EXPECT_EQ(starts, (std::vector<std::string>{"Position glitch on 'Fly'", "Listening: this file use",
                                                "The 5.1 downmix mode is ", "Headphone (binaural) ren",
                                                "Headphone render modes: "}));
    // The glitch is the one warning among the five added findings; the others are OK or important,
    // and important does not raise the worst severity.
    EXPECT_EQ(report.worstSeverity, qcSeverityWarn);
}
} // namespace
} // namespace quillon

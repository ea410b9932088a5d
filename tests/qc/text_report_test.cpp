// The plain-text report: each section with and without its data in both languages, the aligned loudness
// tables, and the whole report of a real file against a text checked by hand.

#include "qc/text_report.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "qc/mix_analysis_text.h"
#include "support/fixtures.h"
#include "support/mix_inputs.h"
#include "support/report_inputs.h"
#include "support/text_search.h"

namespace quillon
{
namespace
{
// Language codes as plain ints. The same two values go into ReportData::language,
// loudnessTextTable and mixAnalysisText, so all three must agree on the numbering.
constexpr int kEnglish = 0;
constexpr int kFrench = 1;
using testing::contains;

/** The number of characters (not bytes) of a UTF-8 text. */
std::size_t characterCount(const std::string& text)
{
    // A UTF-8 byte of the form 10xxxxxx continues a character that has already started, so just
    // the other bytes are counted. "Intégrée" takes 10 bytes, because each é is two, but gives 8
    // here. An empty text gives 0.
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// Comparing the complete text, not a part of it, also proves that the loudness, delivery,
// comparison and mix sections leave no trace, not even a heading, when their pointers are unset.
TEST(TextReport, OnlyTheQualityControlSection)
{
    QcReport qc;
    qc.addFinding(qcSeverityOk, "Structure: 1 programme(s).", "Structure : 1 programme(s).");
    // The empty second text matters: the French report below must fall back to the English wording
    // for this finding, while the first finding appears in its own French version. One OK and one
    // WARN also show that the verdict follows the worse of the two.
    qc.addFinding(qcSeverityWarn, "Object AO_1001 has an empty name.", "");
    ReportData data;
    // The characters &, < and > must come out unchanged, since this is plain text and needs no
    // markup escaping.
    data.fileName = "master & mix <1>.wav";
    data.qc = &qc;
    EXPECT_EQ(buildTextReport(data), "===================================\n"
                                     "Quillon - QC, Loudness & Delivery Report\n"
                                     "===================================\n"
                                     "File: master & mix <1>.wav\n"
                                     "\n"
                                     "-- Quality Control --\n"
                                     "VERDICT: WARN\n"
                                     "\n"
                                     "[OK] Structure: 1 programme(s).\n"
                                     "[WARN] Object AO_1001 has an empty name.\n");

    data.language = kFrench;
    // Each of these two fields adds a header line of its own. Both were empty in the English
    // report above, which shows neither line.
    data.comparedWith = "b.wav";
    data.generatedAt = "02/01/2026 03:04";
    EXPECT_EQ(buildTextReport(data), "===================================\n"
                                     "Quillon - Rapport QC, loudness et livraison\n"
                                     "===================================\n"
                                     "Fichier : master & mix <1>.wav\n"
                                     "Comparé avec : b.wav\n"
                                     "Généré le : 02/01/2026 03:04\n"
                                     "\n"
                                     "-- Contrôle qualité --\n"
                                     "VERDICT : ATTENTION\n"
                                     "\n"
                                     "[OK] Structure : 1 programme(s).\n"
                                     "[ATTENTION] Object AO_1001 has an empty name.\n");

    // Quality control keeps its heading without data and says so in one line, unlike the optional
    // sections, which vanish. The ends_with check also proves that nothing follows it.
    data.qc = nullptr;
    EXPECT_TRUE(buildTextReport(data).ends_with("-- Contrôle qualité --\n(pas de données QC)\n"));
    data.language = kEnglish;
    EXPECT_TRUE(buildTextReport(data).ends_with("-- Quality Control --\n(no QC data)\n"));
}

TEST(TextReport, LoudnessSection)
{
    AudioAnalysis audio = testing::analysisOfTracks(
        {testing::trackRow(0, TrackKind::speaker, "L"), testing::trackRow(1, TrackKind::object, "Voice")}, 100);
    // The arguments are integrated loudness, true peak, loudness range, maximum short-term and
    // maximum momentary. Some values are picked for rounding to one decimal: -23.04 gives -23.0,
    // while -3.25 is exact in binary, so it is a true tie and the expected text has the even
    // digit, -3.2.
    audio.bedLoudness = testing::loudnessReadings(-23.04f, -3.25f, 4.5f, -21.0f, -20.0f);
    audio.allTracksLoudness.truePeak = -2.5f;
    // A level this low stands for no measurable signal and must print as a lone dash before the
    // unit, not as -1000.0.
    audio.allTracksLoudness.samplePeak = -1000.0f;
    MixRender render;
    render.ok = true;
    render.layout = "9.1.4";
    // A second set of readings, different from the bed's in every value, so that a mix-up of the
    // two tables would show. Here -1.06 rounds away to -1.1 and the tie 7.25 gives 7.2.
    render.loudness = testing::loudnessReadings(-18.44f, -1.06f, 7.25f, -15.5f, -14.0f);

    ReportData data;
    data.analysis = &audio;
    data.render = &render;
    // The expected text begins with the last line of the quality control section, which pins the
    // loudness section directly after it as well as the order of its parts: bed, full mix, file
    // tracks.
    EXPECT_TRUE(contains(buildTextReport(data),
                         "(no QC data)\n"
                         "\n-- Loudness (ITU-R BS.1770 / EBU R128) --\n"
                         "Bed - EXACT measurement (bed tracks as recorded):\n"
                         "  Integrated     -23.0 LUFS\n"
                         "  True peak      -3.2 dBTP\n"
                         "  Loudness range 4.5 LU\n"
                         "  Max short-term -21.0 LUFS\n"
                         "  Max momentary  -20.0 LUFS\n"
                         "Full mix - Quillon 9.1.4 render, measured per ITU-R BS.1770-5 Annex 4 (another renderer may "
                         "differ slightly):\n"
                         "  Integrated     -18.4 LUFS\n"
                         "  True peak      -1.1 dBTP\n"
                         "  Loudness range 7.2 LU\n"
                         "  Max short-term -15.5 LUFS\n"
                         "  Max momentary  -14.0 LUFS\n"
                         "File tracks (bed + objects, no render): true peak -2.5 dBTP, sample peak - dBFS\n"));

    // Without a bed the section starts with the full mix; without a render it says so in one line.
    audio.hasBed = false;
    // ReportData holds pointers, so changes to audio and render reach the next report without
    // being set again. The bed readings are still filled in: hasBed alone removes their table.
    // French output also needs a decimal comma, so -2.5 becomes -2,5.
    data.render = nullptr;
    data.language = kFrench;
    EXPECT_TRUE(buildTextReport(data).ends_with(
        "\n-- Loudness (ITU-R BS.1770 / EBU R128) --\n"
        "Mix complet : en attente (rendu 7.1.4 en cours).\n"
        "Pistes du fichier (bed + objets, sans rendu) : true peak -2,5 dBTP, crête échantillon - dBFS\n"));
    // A render that is present but not ok must read exactly like a missing one, even though its
    // readings and its 9.1.4 layout are still set.
    render.ok = false;
    data.render = &render;
    data.language = kEnglish;
    EXPECT_TRUE(contains(buildTextReport(data), "--\nFull mix: pending (7.1.4 render in progress).\nFile tracks"));

    // A failed analysis drops the whole section, heading included, because none of its figures can
    // then be relied on.
    audio.ok = false;
    EXPECT_FALSE(contains(buildTextReport(data), "-- Loudness"));
}

TEST(TextReport, LoudnessTablesLineUpInBothLanguages)
{
    const LoudnessResults results = testing::loudnessReadings(-23.0f, -1.0f, 5.0f, -20.0f, -18.0f);
    for (const int language : {kEnglish, kFrench})
    {
        std::string table;
        // The "> " prefix is part of each line, so it counts in the columns checked below: 2 + 15
        // = 17 in English, where "Loudness range" is the longest label, and 2 + 18 = 20 in French.
        loudnessTextTable(table, results, "> ", language);
        std::size_t lines = 0;
        for (std::size_t start = 0; start < table.size(); ++lines)
        {
            const std::size_t end = table.find('\n', start);
            // This must stop the test: with npos, the step to end + 1 would wrap round to 0 and
            // the loop would start over for ever.
            ASSERT_NE(end, std::string::npos);
            const std::string line = table.substr(start, end - start);
            // The value is the last two words: the number and its unit.
            const std::size_t valueStart = line.rfind(' ', line.rfind(' ') - 1) + 1;
            // Columns are counted in characters because accented labels hold more bytes than they
            // show. The French line for "Intégrée" has 22 bytes before its value but 20
            // characters, so a byte count would call an aligned table crooked.
            EXPECT_EQ(characterCount(line.substr(0, valueStart)), language == kFrench ? 20u : 17u) << line;
            start = end + 1;
        }
        // An empty table would skip the loop above and pass without a single check, so the number
        // of lines is tested too.
        EXPECT_EQ(lines, 5u);
    }
    std::string french;
    loudnessTextTable(french, results, "", kFrench);
    EXPECT_EQ(french, "Intégrée          -23,0 LUFS\n"
                      "True peak         -1,0 dBTP\n"
                      "Plage (LRA)       5,0 LU\n"
                      "Max court terme   -20,0 LUFS\n"
                      "Max momentanée    -18,0 LUFS\n");
}

TEST(TextReport, DeliverySection)
{
    DeliveryReport report;
    report.profileName = "Immersive master - 7.1.4 monitoring";
    report.verdict = DeliveryVerdict::Fail;
    // Each row gives its verdict, label, found value and expected value, and the report prints
    // these three texts as they are.
    report.checks = {{DeliveryVerdict::Fail, "Sample rate", "96000 Hz", "48000 Hz", false, CheckGroup::FileAndFormat},
                     {DeliveryVerdict::Info, "Bed", "no bed channels", "Valid", false, CheckGroup::FileAndFormat}};
    ReportData data;
    data.delivery = &report;
    EXPECT_TRUE(buildTextReport(data).ends_with("\n-- Delivery check: Immersive master - 7.1.4 monitoring --\n"
                                                "VERDICT: FAIL\n"
                                                "\n"
                                                "[FAIL] Sample rate: 96000 Hz  (expected 48000 Hz)\n"
                                                "[INFO] Bed: no bed channels  (expected Valid)\n"));

    report.profileName = "Master immersif - écoute 7.1.4";
    // The row texts are supplied in French here, since the report itself translates just the
    // heading, the verdict words and "expected", and puts a space before the colon. Pass is
    // printed as OK.
    report.checks = {{DeliveryVerdict::Fail, "Fréquence d'échantillonnage", "96000 Hz", "48000 Hz", false,
                      CheckGroup::FileAndFormat},
                     {DeliveryVerdict::Pass, "Résolution", "24 bit", ">= 24 bit", false, CheckGroup::FileAndFormat}};
    data.language = kFrench;
    EXPECT_TRUE(buildTextReport(data).ends_with("\n-- Contrôle de livraison : Master immersif - écoute 7.1.4 --\n"
                                                "VERDICT : ÉCHEC\n"
                                                "\n"
                                                "[ÉCHEC] Fréquence d'échantillonnage : 96000 Hz  (attendu : 48000 Hz)\n"
                                                "[OK] Résolution : 24 bit  (attendu : >= 24 bit)\n"));
}

TEST(TextReport, SemanticComparisonSection)
{
    AdmDiff diff;
    ReportData data;
    data.diff = &diff;
    // An empty comparison still gets its section with one line of text, which tells it apart from
    // no comparison at all.
    EXPECT_TRUE(buildTextReport(data).ends_with("\n-- Semantic Diff (A vs B) --\nNo semantic differences.\n"));

    // The leading 2 marks a modified element, shown as [~]. Each change holds a field name, its
    // old value and its new value, and an empty side prints as (none). The identifier AO_1001 does
    // not appear in the text.
    diff.add({2,
              "Object",
              "Object: Voice",
              "AO_1001",
              "Programme: Main > Content: Dialogue",
              {{"Gain", "", "-3.0 dB"}, {"name", "Voice", ""}}});
    // The leading 1 marks a removed element, shown as [-]. With an empty parent path, the brackets
    // after the title must disappear as well.
    diff.add({1, "Programme", "Programme: Old", "APR_1002", "", {}});
    EXPECT_TRUE(buildTextReport(data).ends_with("\n-- Semantic Diff (A vs B) --\n"
                                                "+0 added, -1 removed, ~1 modified\n"
                                                "\n"
                                                "[~] Object: Voice  (Programme: Main > Content: Dialogue)\n"
                                                "      Gain: (none) -> -3.0 dB\n"
                                                "      name: Voice -> (none)\n"
                                                "[-] Programme: Old\n"));
    // The same entries are reused, so the element words are translated while the text is built:
    // "Object: Voice" becomes "Objet : Voice", also inside the parent path. Field names and values
    // such as -3.0 dB stay unchanged.
    data.language = kFrench;
    EXPECT_TRUE(buildTextReport(data).ends_with("\n-- Comparaison sémantique (A / B) --\n"
                                                "+0 ajouté(s), -1 supprimé(s), ~1 modifié(s)\n"
                                                "\n"
                                                "[~] Objet : Voice  (Programme : Main > Contenu : Dialogue)\n"
                                                "      Gain: (aucun) -> -3.0 dB\n"
                                                "      name: Voice -> (aucun)\n"
                                                "[-] Programme : Old\n"));
}

TEST(TextReport, MixAnalysisOnlyWhenValid)
{
    MixAnalysisReport mix;
    mix.limits = {{"A limit.", "Une limite."}};
    ReportData data;
    data.mixAnalysis = &mix;
    // A report that is set but not yet valid must be left out, although it already holds a limit.
    EXPECT_FALSE(contains(buildTextReport(data), "MIX ANALYSIS"));
    mix.valid = true;
    for (const int language : {kEnglish, kFrench})
    {
        data.language = language;
        // The expected text comes from mixAnalysisText itself, so this checks the section's place,
        // the blank line before it and the language passed on, not its wording.
        EXPECT_TRUE(buildTextReport(data).ends_with("\n\n" + mixAnalysisText(mix, language)));
    }
}

/** Reads a text file whole; empty when it cannot be read. */
std::string textOf(const std::filesystem::path& path)
{
    // Binary mode keeps line endings as stored, so the comparison with the expected text is byte
    // for byte on every platform.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The report of a real two-channel file compared with its sibling, in both languages. The expected texts were
// checked by hand against the file: its findings, its measured loudness, the delivery rows, the comparison and
// the mix analysis. A different report is written beside the snapshots for a reader to compare.
TEST(TextReport, RealFileMatchesTheTextCheckedByHand)
{
    const auto path = testing::fixturePath("adm-wav/eps/two_prog_st.wav");
    const auto compared = testing::fixturePath("adm-wav/eps/two_prog.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    QUILLON_REQUIRE_FIXTURE(compared);
    for (const auto& [language, name] :
         {std::pair{kEnglish, "two_prog_st_report_en.txt"}, std::pair{kFrench, "two_prog_st_report_fr.txt"}})
    {
        SCOPED_TRACE(name);
        const auto inputs =
            testing::reportInputsOfFile(path.string(), "two_prog_st.wav", language, compared.string(), "two_prog.wav");
        ASSERT_TRUE(inputs->analysis.ok) << inputs->analysis.error;
        // Without a finished render the report would hold the "pending" line and fail later as a
        // long text difference; stopping here names the real cause.
        ASSERT_NE(inputs->data.render, nullptr);
        const std::string report = buildTextReport(inputs->data);
        const std::string expected = textOf(std::filesystem::path(QUILLON_EXPECTED_DIR) / name);
        ASSERT_FALSE(expected.empty()) << "missing expected text " << name;
        if (report != expected)
        {
            const auto folder = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / "qc";
            // An ofstream does not create folders and would fail silently in a missing one, so the
            // folder has to exist first.
            std::filesystem::create_directories(folder);
            std::ofstream(folder / name, std::ios::binary) << report;
        }
        // A non-fatal check, so a difference in English still lets the French report be built,
        // compared and written out.
        EXPECT_EQ(report, expected);
    }
}
} // namespace
} // namespace quillon

// The HTML report built from records made in code: the escaping, the style sheet, each section with and
// without its data in both languages, and every text taken from a file escaped.

#include "qc/html_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qc/mix_vocabulary.h"
#include "support/mix_inputs.h"
#include "support/text_search.h"

namespace quillon
{
namespace
{
// Builds report records by hand, turns them into a page with buildHtmlReport and looks for exact
// HTML fragments in the string that comes back. ReportData carries the language, a few header
// texts and pointers to the records, so a test can change a record or the language and build again
// to see the effect on the same data. Two helpers supply loudness figures whose rounding shows in
// the tables. The section tests pin wording, order and fallbacks, and the last test fills the
// records with one text full of markup and counts how often its escaped form appears.
constexpr int kEnglish = 0;
constexpr int kFrench = 1;
using testing::contains;
using testing::countOf;

/** The part of the page from the first `from` up to (not including) the next `to` after it; empty when absent. */
std::string between(const std::string& page, const std::string& from, const std::string& to)
{
    // The result keeps `from` itself, because the piece is cut at the start of the match and not
    // behind it.
    const auto start = page.find(from);
    if (start == std::string::npos)
        return {};
    // The search starts behind `from`, so a `to` that overlaps the opening text does not end the
    // piece at once.
    const auto end = page.find(to, start + from.size());
    // Without a closing `to` the piece runs to the end of the page; only a missing `from` gives an
    // empty string.
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Analysis of two tracks with fixed loudness figures. With `bed` false the first track becomes an
// object and only the LFE is left beside it; the loudness table then has no bed column, although
// bedLoudness is still filled. The column therefore depends on the kinds of the tracks, not on the
// figures being present.
AudioAnalysis analysisWithBed(bool bed)
{
    AudioAnalysis audio =
        testing::analysisOfTracks({testing::trackRow(0, bed ? TrackKind::speaker : TrackKind::object, "L"),
                                   testing::trackRow(1, TrackKind::lfe, "LFE")},
                                  100);
    // In the table the third figure is the integrated loudness, then come loudness range, maximum
    // momentary, maximum short-term and true peak. The first two and the last do not appear there.
    // -23.04 prints as -23.0, and -3.25, an exact half in binary, prints as -3.2: the tie goes to
    // the even digit.
    audio.bedLoudness = {-30.0f, -29.0f, -23.04f, 4.5f, -20.0f, -21.0f, -3.25f, -4.0f};
    // The line under the table reads these two: -2.5 prints unchanged, and -2.75 is again an exact
    // tie that goes to the even digit, giving -2.8.
    audio.allTracksLoudness.truePeak = -2.5f;
    audio.allTracksLoudness.samplePeak = -2.75f;
    return audio;
}

// A finished render whose figures all differ from those of the bed, so that swapped columns would
// fail the table test. The order is that of bedLoudness: -18.44 prints as -18.4, 7.25 as 7.2 and
// -1.06 as -1.1. The layout name is a parameter because the page prints it in the column's tag.
MixRender measuredRender(std::string layout = "7.1.4")
{
    MixRender render;
    render.ok = true;
    render.layout = std::move(layout);
    render.loudness = {-25.0f, -24.0f, -18.44f, 7.25f, -14.0f, -15.5f, -1.06f, -1.5f};
    return render;
}

TEST(HtmlReport, EscapesTheFiveMarkupCharactersAndNothingElse)
{
    // Text that is already escaped is escaped again ("&amp;" becomes "&amp;amp;"), so a text must
    // pass through escapeHtml exactly once. Accented letters and dashes stay as they are, which
    // the page's utf-8 charset allows.
    const struct
    {
        // A std::string and not a plain pointer, so that the last case keeps its embedded zero
        // byte: it is built with the explicit length 3, where a bare literal would end after "a".
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"R&B <mix>", "R&amp;B &lt;mix&gt;"},
        {"\"quoted\" and 'single'", "&quot;quoted&quot; and &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"Élan — ü", "Élan — ü"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& test : cases)
        EXPECT_EQ(escapeHtml(test.text), test.escaped) << test.text;
}

TEST(HtmlReport, PageFrameAndStyleSheet)
{
    ReportData data;
    data.fileName = "mix.wav";
    const std::string page = buildHtmlReport(data);
    // rfind with position 0 can match only at the very start, so this is a prefix test; a mismatch
    // gives npos instead of 0.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                         "<title>Quillon - QC, Loudness &amp; Delivery Report</title>\n<style>\n",
                         0),
              0u);
    const std::string sheet = between(page, "<style>\n", "<h1>");
    // The length counts the whole piece that was cut out: 8 characters for the opening tag and its
    // line break, 22 for the closing line, and 1176 for the rules between them. Any edit to the
    // style sheet changes this number.
    EXPECT_EQ(sheet.size(), 1206u);
    EXPECT_TRUE(sheet.ends_with("</style></head><body>\n"));
    EXPECT_TRUE(contains(page, "</style></head><body>\n<h1>Quillon &mdash; QC, Loudness &amp; Delivery Report</h1>\n"
                               "<div class=\"meta\">File: <b>mix.wav</b></div>\n"));
    EXPECT_TRUE(page.ends_with("</body></html>\n"));

    // The same data is used again with two more header fields. On the English page both were empty
    // and the header block closed right after the file name, so an empty field leaves neither a
    // label nor a separator behind.
    data.language = kFrench;
    data.comparedWith = "autre.wav";
    data.generatedAt = "02/01/2026 03:04";
    const std::string french = buildHtmlReport(data);
    EXPECT_TRUE(french.starts_with("<!DOCTYPE html>\n<html lang=\"fr\">"));
    EXPECT_TRUE(contains(french, "<title>Quillon - Rapport QC, loudness et livraison</title>"));
    EXPECT_TRUE(contains(french, "<h1>Quillon &mdash; Rapport QC, loudness et livraison</h1>\n"
                                 "<div class=\"meta\">Fichier : <b>mix.wav</b> &nbsp;|&nbsp; Comparé avec : "
                                 "<b>autre.wav</b><br>Généré le : 02/01/2026 03:04</div>\n"));
}

TEST(HtmlReport, QualityControlSection)
{
    ReportData data;
    // With no QC record the heading stays and a placeholder sentence takes the place of the
    // verdict and the list. The delivery and loudness sections behave differently: they vanish
    // altogether without their data.
    EXPECT_TRUE(contains(buildHtmlReport(data), "<h2>Quality Control</h2>\n<p>(no QC data)</p>\n"));
    EXPECT_FALSE(contains(buildHtmlReport(data), "class=\"verdict\""));
    data.language = kFrench;
    EXPECT_TRUE(contains(buildHtmlReport(data), "<h2>Contrôle qualité</h2>\n<p>(pas de données QC)</p>\n"));

    QcReport qc;
    qc.addFinding(qcSeverityOk, "Structure fine.", "Structure correcte.");
    // The empty French text makes the French page below show the English sentence, while the label
    // in brackets is still chosen by language.
    qc.addFinding(qcSeverityImportant, "Worth a look.", "");
    qc.addFinding(qcSeverityWarn, "A warning.", "Un avertissement.");
    qc.addFinding(qcSeverityFail, "A failure.", "Un échec.");
    // Pushed directly into the list to get a severity outside the known values. Such a finding is
    // listed with the class and label of OK, and the verdict stays FAIL even though 9 is the
    // highest number in the list.
    qc.findings.push_back({9, "Unknown severity.", "", false});
    // Only the address is stored, so the record has to live until the last page is built from it.
    data.qc = &qc;
    data.language = kEnglish;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<p>Verdict: <span class=\"verdict\" style=\"background:#cc3b3b\">FAIL</span></p>\n<ul>\n"
                         "<li class=\"ok\">[OK] Structure fine.</li>\n"
                         "<li class=\"notice\">[IMPORTANT] Worth a look.</li>\n"
                         "<li class=\"warn\">[WARN] A warning.</li>\n"
                         "<li class=\"fail\">[FAIL] A failure.</li>\n"
                         "<li class=\"ok\">[OK] Unknown severity.</li>\n</ul>\n"));
    data.language = kFrench;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<p>Verdict : <span class=\"verdict\" style=\"background:#cc3b3b\">ÉCHEC</span></p>\n<ul>\n"
                         "<li class=\"ok\">[OK] Structure correcte.</li>\n"
                         "<li class=\"notice\">[IMPORTANT] Worth a look.</li>\n"
                         "<li class=\"warn\">[ATTENTION] Un avertissement.</li>\n"));

    // The badge text joins the colour to the word that follows it, so a right word on a wrong
    // colour does not match.
    const struct
    {
        std::int32_t worst;
        const char* badge;
    } colours[] = {{qcSeverityOk, "background:#3a9d5d\">OK"},
                   {qcSeverityWarn, "background:#d99a1c\">WARN"},
                   {qcSeverityFail, "background:#cc3b3b\">FAIL"}};
    data.language = kEnglish;
    for (const auto& colour : colours)
    {
        // A report without findings, where only worstSeverity is set: the badge is taken from that
        // field and not worked out from the list. The record lives for one pass of the loop, so
        // the page is built inside it.
        QcReport only;
        only.worstSeverity = colour.worst;
        data.qc = &only;
        EXPECT_TRUE(contains(buildHtmlReport(data), colour.badge)) << colour.badge;
    }
}

TEST(HtmlReport, LoudnessTableWithAndWithoutBedAndRender)
{
    // `table` is a fragment searched for anywhere in the page, so a case may give the whole
    // section or just the rows that matter to it.
    struct Case
    {
        const char* what;
        bool bed;
        bool render;
        int language;
        std::string table;
    };
    // The first case fixes the column order, bed before full mix, and which figure lands in which
    // row. The second drops the bed column, shows a dash before each unit while the render is
    // pending, and uses the decimal comma. The third needs only one row to show that a pending
    // render leaves the bed figures in place.
    const Case cases[] = {
        {"bed and render", true, true, kEnglish,
         "<h2>Loudness (ITU-R BS.1770 / EBU R128)</h2>\n<table><tr><th></th><th>Bed <span class=\"tag\" "
         "style=\"background:#3a9d5d\">EXACT</span><br><small>bed tracks as recorded</small></th><th>Full mix <span "
         "class=\"tag\" style=\"background:#d99a1c\">QUILLON 7.1.4 RENDER</span><br><small>measured per ITU-R "
         "BS.1770-5 Annex 4; another renderer may differ slightly</small></th></tr>\n"
         "<tr><td>Integrated</td><td>-23.0 LUFS</td><td>-18.4 LUFS</td></tr>\n"
         "<tr><td>True peak</td><td>-3.2 dBTP</td><td>-1.1 dBTP</td></tr>\n"
         "<tr><td>Loudness range</td><td>4.5 LU</td><td>7.2 LU</td></tr>\n"
         "<tr><td>Max short-term</td><td>-21.0 LUFS</td><td>-15.5 LUFS</td></tr>\n"
         "<tr><td>Max momentary</td><td>-20.0 LUFS</td><td>-14.0 LUFS</td></tr>\n"
         "</table>\n<p>File tracks (bed + objects, no render): true peak -2.5 dBTP, sample peak -2.8 dBFS</p>\n"},
        {"no bed, render pending, in French", false, false, kFrench,
         "<h2>Loudness (ITU-R BS.1770 / EBU R128)</h2>\n<table><tr><th></th><th>Mix complet <span class=\"tag\" "
         "style=\"background:#d99a1c\">RENDU 7.1.4 QUILLON</span><br><small>en attente (rendu en "
         "cours)</small></th></tr>\n"
         "<tr><td>Intégrée</td><td>- LUFS</td></tr>\n"
         "<tr><td>True peak</td><td>- dBTP</td></tr>\n"
         "<tr><td>Plage de loudness (LRA)</td><td>- LU</td></tr>\n"
         "<tr><td>Max court terme</td><td>- LUFS</td></tr>\n"
         "<tr><td>Max momentanée</td><td>- LUFS</td></tr>\n"
         "</table>\n<p>Pistes du fichier (bed + objets, sans rendu) : true peak -2,5 dBTP, crête échantillon -2,8 "
         "dBFS</p>\n"},
        {"bed, render pending", true, false, kEnglish,
         "<small>pending (render in progress)</small></th></tr>\n<tr><td>Integrated</td><td>-23.0 "
         "LUFS</td><td>- LUFS</td></tr>\n"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        const AudioAnalysis audio = analysisWithBed(test.bed);
        const MixRender render = measuredRender();
        ReportData data;
        data.analysis = &audio;
        // A null render stands for one that is still in progress; the full mix column is then
        // kept, with dashes.
        data.render = test.render ? &render : nullptr;
        data.language = test.language;
        EXPECT_TRUE(contains(buildHtmlReport(data), test.table)) << buildHtmlReport(data);
    }

    // A render that was not measured reads as none; an analysis that failed shows no loudness at all.
    AudioAnalysis audio = analysisWithBed(true);
    // The layout differs from the default on purpose: the page must name 7.1.4 in the pending tag,
    // which shows that nothing is read from a render whose `ok` is false.
    MixRender failed = measuredRender("9.1.4");
    failed.ok = false;
    ReportData data;
    data.analysis = &audio;
    data.render = &failed;
    EXPECT_TRUE(contains(buildHtmlReport(data), "QUILLON 7.1.4 RENDER</span><br><small>pending"));
    // The page builder reads the analysis through the pointer set above, so changing the record is
    // enough. A failed analysis and a null one both remove the heading too.
    audio.ok = false;
    EXPECT_FALSE(contains(buildHtmlReport(data), "<h2>Loudness"));
    data.analysis = nullptr;
    EXPECT_FALSE(contains(buildHtmlReport(data), "<h2>Loudness"));
}

TEST(HtmlReport, DeliverySection)
{
    DeliveryReport report;
    report.profileName = "Master";
    // Set by hand to Warn although one check below is a Fail: the badge repeats the report's own
    // verdict and is not recomputed from the checks.
    report.verdict = DeliveryVerdict::Warn;
    // Each row gives verdict, name, value found and value expected. The Info row has its own class
    // and label, and the value 8, which belongs to no known verdict, falls back to the info class
    // with "[?]". The ">=" in the bit depth row also shows the expected value being escaped.
    report.checks = {
        {DeliveryVerdict::Pass, "Sample rate", "48000 Hz", "48000 Hz", false, CheckGroup::FileAndFormat},
        {DeliveryVerdict::Warn, "Silent tracks", "1", "0", false, CheckGroup::FileAndFormat},
        {DeliveryVerdict::Fail, "Bit depth", "16 bit", ">= 24 bit", false, CheckGroup::FileAndFormat},
        {DeliveryVerdict::Info, "Bed", "no bed channels", "Valid", false, CheckGroup::FileAndFormat},
        {static_cast<DeliveryVerdict>(8), "Odd", "x", "y", false, CheckGroup::FileAndFormat},
    };
    ReportData data;
    EXPECT_FALSE(contains(buildHtmlReport(data), "Delivery check"));
    data.delivery = &report;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<h2>Delivery check</h2>\n<p>Master &mdash; verdict: <span class=\"verdict\" "
                         "style=\"background:#d99a1c\">WARN</span></p>\n<ul>\n"
                         "<li class=\"ok\">[PASS] Sample rate: <b>48000 Hz</b> (expected 48000 Hz)</li>\n"
                         "<li class=\"warn\">[WARN] Silent tracks: <b>1</b> (expected 0)</li>\n"
                         "<li class=\"fail\">[FAIL] Bit depth: <b>16 bit</b> (expected &gt;= 24 bit)</li>\n"
                         "<li class=\"info\">[INFO] Bed: <b>no bed channels</b> (expected Valid)</li>\n"
                         "<li class=\"info\">[?] Odd: <b>x</b> (expected y)</li>\n</ul>\n"));
    // The language changes the headings, the labels and the spacing before colons; the names and
    // values of the checks are printed as they stand in the record.
    data.language = kFrench;
    report.verdict = DeliveryVerdict::Fail;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<h2>Contrôle de livraison</h2>\n<p>Master &mdash; verdict : <span class=\"verdict\" "
                         "style=\"background:#cc3b3b\">ÉCHEC</span></p>\n<ul>\n"
                         "<li class=\"ok\">[OK] Sample rate : <b>48000 Hz</b> (attendu : 48000 Hz)</li>\n"));
    // In French a passed check and a passed report both read OK, whereas the English list says
    // PASS.
    report.verdict = DeliveryVerdict::Pass;
    EXPECT_TRUE(contains(buildHtmlReport(data), "background:#3a9d5d\">OK</span>"));
}

TEST(HtmlReport, SemanticComparisonSection)
{
    // An empty comparison still gets its section, with a sentence saying that nothing differs.
    AdmDiff diff;
    ReportData data;
    data.diff = &diff;
    EXPECT_TRUE(contains(buildHtmlReport(data), "<h2>Semantic Diff (A vs B)</h2>\n<p>No semantic differences.</p>\n"));
    data.language = kFrench;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<h2>Comparaison sémantique (A / B)</h2>\n<p>Aucune différence sémantique.</p>\n"));

    // The first number is the kind of change: 0 added, 1 removed, 2 modified. It selects the sign,
    // the class and the counter in the summary line. The identifier is not printed, and the path
    // appears in brackets only when it is not empty, as the removed pack shows.
    diff.add({0, "Object", "Object: Rain", "AO_1003", "Programme: Main > Content: FX", {}});
    diff.add({1, "Pack", "Pack: Old", "AP_00031002", "", {}});
    // One attribute has no old value and the other no new one, so each side of the arrow is seen
    // with its "(none)" text.
    diff.add({2,
              "Object",
              "Object: Voice",
              "AO_1001",
              "Programme: Main",
              {{"Gain", "", "-3.0 dB"}, {"Importance", "5", ""}}});
    data.language = kEnglish;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<p>+1 added, -1 removed, ~1 modified</p>\n<ul>\n"
                         "<li class=\"added\">[+] Object: Rain <span class=\"chg\">(Programme: Main &gt; Content: "
                         "FX)</span></li>\n"
                         "<li class=\"removed\">[-] Pack: Old</li>\n"
                         "<li class=\"modified\">[~] Object: Voice <span class=\"chg\">(Programme: Main)</span>"
                         "<br><span class=\"chg\">Gain: (none) &rarr; -3.0 dB</span>"
                         "<br><span class=\"chg\">Importance: 5 &rarr; (none)</span></li>\n</ul>\n"));
    // The French page translates the type word in front of the label and the level names inside
    // the path, but not the names that follow them.
    data.language = kFrench;
    EXPECT_TRUE(contains(buildHtmlReport(data),
                         "<p>+1 ajouté(s), -1 supprimé(s), ~1 modifié(s)</p>\n<ul>\n"
                         "<li class=\"added\">[+] Objet : Rain <span class=\"chg\">(Programme : Main &gt; Contenu : "
                         "FX)</span></li>\n"));
    // Attribute names and values are left as recorded: "-3.0 dB" keeps its decimal point here,
    // unlike the figures in the loudness table.
    EXPECT_TRUE(contains(buildHtmlReport(data), "Gain: (aucun) &rarr; -3.0 dB"));
}

TEST(HtmlReport, MixAnalysisSection)
{
    MixAnalysisReport report;
    report.limits = {{"Cannot judge intent.", "L'intention ne se juge pas."}};
    addMetric(report, "duration", MixSection::UseOfSpace, {"Programme duration", "Durée du programme"}, "3:00.0",
              MeasurementKind::Measured);
    // The empty French label falls back to the English one, so "LFE level" appears on both pages.
    addMetric(report, "lfe", MixSection::DynamicsAndBalance, {"LFE level", ""}, "-23.5 dBFS",
              MeasurementKind::Estimated);
    // The returned reference is used at once to fill in the remaining texts, before anything else
    // is added to the report.
    MixObservation& observation =
        addObservation(report, "dyn.truepeak", MixSection::DynamicsAndBalance, ObservationSeverity::Check,
                       MeasurementKind::Measured, {"True peak above -1 dBTP.", "True peak au-dessus de -1 dBTP."});
    // The two texts are each given in one language only, and the fallback works one way. The
    // French page borrows the English detail, but the English page leaves out the "listen" line
    // and does not show the French sentence.
    observation.detail = {"Max 0.2 dBTP.", ""};
    observation.listen = {"", "Écouter les crêtes."};

    ReportData data;
    data.mixAnalysis = &report;
    // `valid` has not been set yet, so the report is treated as unfinished and nothing of it is
    // shown, not even its limits.
    EXPECT_FALSE(contains(buildHtmlReport(data), "Mix analysis"));
    EXPECT_FALSE(contains(buildHtmlReport(data), "Limits"));

    report.valid = true;
    // All five section headings appear even when their lists are empty. Inside a section the
    // observations come before the metrics, although the metrics were added first here.
    const std::string english = buildHtmlReport(data);
    EXPECT_TRUE(contains(english, "<h2>Mix analysis</h2>\n<h3>Use of space</h3>\n<ul>\n"
                                  "<li>Programme duration: <b>3:00.0</b> <i>(MEASURED)</i></li>\n</ul>\n"
                                  "<h3>Dynamics and balance</h3>\n<ul>\n"
                                  "<li><b>[CHECK] True peak above -1 dBTP.</b> <i>(MEASURED)</i>"
                                  "<br><span class=\"chg\">Max 0.2 dBTP.</span></li>\n"
                                  "<li>LFE level: <b>-23.5 dBFS</b> <i>(ESTIMATED)</i></li>\n</ul>\n"
                                  "<h3>Spatial coherence</h3>\n<ul>\n</ul>\n"
                                  "<h3>Phase and mono compatibility</h3>\n<ul>\n</ul>\n"
                                  "<h3>Points of attention</h3>\n<ul>\n</ul>\n"
                                  "<h3>Limits</h3>\n<ul>\n<li>Cannot judge intent.</li>\n</ul>\n</body>"));
    EXPECT_FALSE(contains(english, "Immersive / stereo comparison"));

    // The flag adds the comparison section, placed after the five others and before the limits.
    report.hasComparison = true;
    addMetric(report, "stereo.lufs", MixSection::UseOfSpace, {"Integrated loudness", ""}, "-23.0 / -24.0 LUFS",
              MeasurementKind::Measured);
    // addMetric appends to the main list, so the entry is copied to the comparison list and then
    // removed from the main one; left there, it would also be printed under use of space.
    report.comparisonMetrics.push_back(report.metrics.back());
    report.metrics.pop_back();
    // The comparison section ignores the section stored in its entries: this observation says
    // points of attention and the metric above says use of space, yet both are expected in the
    // same list. The empty detail, why and listen texts add no lines.
    report.comparisonObservations.push_back({"stereo.louder",
                                             MixSection::PointsOfAttention,
                                             ObservationSeverity::Note,
                                             MeasurementKind::Interpretation,
                                             {"The stereo is louder.", "La stéréo est plus forte."},
                                             {},
                                             {},
                                             {},
                                             {}});
    data.language = kFrench;
    const std::string french = buildHtmlReport(data);
    // Metric values are converted for French, so 3:00.0 becomes 3:00,0 and both numbers of a pair
    // change. The detail sentence "Max 0.2 dBTP." is plain text and keeps its point.
    EXPECT_TRUE(contains(french, "<h2>Analyse du mix</h2>\n<h3>Utilisation de l&#39;espace</h3>\n<ul>\n"
                                 "<li>Durée du programme: <b>3:00,0</b> <i>(MESURÉ)</i></li>\n"));
    EXPECT_TRUE(contains(french, "<li><b>[À VÉRIFIER] True peak au-dessus de -1 dBTP.</b> <i>(MESURÉ)</i>"
                                 "<br><span class=\"chg\">Max 0.2 dBTP.</span>"
                                 "<br><span class=\"chg\">Écouter les crêtes.</span></li>\n"
                                 "<li>LFE level: <b>-23,5 dBFS</b> <i>(ESTIMÉ)</i></li>\n"));
    EXPECT_TRUE(contains(french, "<h3>Comparaison immersif / stéréo</h3>\n<ul>\n"
                                 "<li><b>[À NOTER] La stéréo est plus forte.</b> <i>(INTERPRÉTATION)</i></li>\n"
                                 "<li>Integrated loudness: <b>-23,0 / -24,0 LUFS</b> <i>(MESURÉ)</i></li>\n</ul>\n"
                                 "<h3>Limites</h3>\n<ul>\n<li>L&#39;intention ne se juge pas.</li>\n</ul>\n"));
}

// Every text that comes from a file or a record goes through the escaping, the render's layout name included;
// the fixed texts of the program, the verdict names and the numbers do not need it.
TEST(HtmlReport, EveryTextFromAFileIsEscaped)
{
    // Contains all five characters that the escaping replaces. The expected form is written out by
    // hand and not produced with escapeHtml, so a mistake in that function cannot hide itself.
    const std::string hostile = "<script>alert('x')</script>&\"";
    const std::string escaped = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;";

    QcReport qc;
    // Both languages carry the text, here and in the other bilingual fields, so the same count
    // holds for both pages.
    qc.addFinding(qcSeverityWarn, "Object " + hostile, "Objet " + hostile);
    AdmDiff diff;
    diff.add({2, "Object", "Object: " + hostile, "AO_1001", "Programme: " + hostile, {{hostile, hostile, hostile}}});
    AudioAnalysis audio = analysisWithBed(true);
    // The render must stay `ok`, because the layout name is printed only for a finished one.
    const MixRender render = measuredRender(hostile);
    DeliveryReport delivery;
    delivery.profileName = hostile;
    delivery.checks = {{DeliveryVerdict::Warn, hostile, hostile, hostile, false, CheckGroup::Peaks}};
    MixAnalysisReport mix;
    mix.valid = true;
    mix.limits = {{hostile, hostile}};
    // The last argument is one more text that the count below leaves out: of a metric, the page is
    // expected to show only label and value.
    addMetric(mix, "k", MixSection::UseOfSpace, {hostile, hostile}, hostile, MeasurementKind::Measured, hostile);
    MixObservation& observation = addObservation(mix, "k", MixSection::PointsOfAttention, ObservationSeverity::Info,
                                                 MeasurementKind::Measured, {hostile, hostile});
    observation.detail = observation.why = observation.listen = {hostile, hostile};
    mix.hasComparison = true;
    // Copied after the observation has received its three extra texts; an earlier copy would lack
    // them and the count would come out too low.
    mix.comparisonMetrics = mix.metrics;
    mix.comparisonObservations = mix.observations;

    ReportData data;
    data.fileName = hostile;
    data.comparedWith = hostile;
    data.generatedAt = hostile;
    data.qc = &qc;
    data.diff = &diff;
    data.analysis = &audio;
    data.render = &render;
    data.delivery = &delivery;
    data.mixAnalysis = &mix;
    // file name, compared with, time, finding, diff label, path, attribute name, old and new value, layout tag,
    // profile name, check name, value and expected, limit, then per metric label and value and per observation
    // title, detail, why and listen, in the sections and in the comparison.
    const std::size_t insertions = 3 + 1 + 5 + 1 + 4 + 1 + 2 * (2 + 4);
    // The sum is 3 + 1 + 5 + 1 + 4 + 1 + 2 x (2 + 4) = 27 for either language. A new printed text
    // has to be added both to the records above and to this sum.
    for (const int language : {kEnglish, kFrench})
    {
        SCOPED_TRACE(language);
        data.language = language;
        const std::string page = buildHtmlReport(data);
        EXPECT_FALSE(contains(page, "<script"));
        EXPECT_FALSE(contains(page, "'x'"));
        // An exact count catches what the two searches above cannot: a text that was dropped, and
        // one escaped twice, since "&amp;lt;" no longer matches the expected form.
        EXPECT_EQ(countOf(page, escaped), insertions);
    }
}
} // namespace
} // namespace quillon

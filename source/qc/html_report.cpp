/*
 * Builds the HTML report as one string by appending to a single buffer from top to bottom. The
 * writer keeps a reference to the report data and fixes the language once. Its section methods
 * then run in page order, and a section returns early or writes a short placeholder when its data
 * is absent. Record texts are put in the report language first and escaped last, just before they
 * join the markup, while the program's fixed texts go in as they are and may hold entities. The
 * opening part leaves the body element open, so it has to come first and the closing tags have to
 * follow the last section.
 */
#include "qc/html_report.h"

#include "model/adm_labels.h"
#include "qc/mix_vocabulary.h"
#include "qc/report_numbers.h"
#include "qc/report_texts.h"

namespace quillon
{
namespace
{
// Ends the head element and opens the body, so it must follow the title and come before any
// visible content. The class names here are the ones the three mapping functions below return;
// renaming one means changing both places.
constexpr const char* kStyleSheet =
    "<style>\n"
    "  body{font:14px/1.5 -apple-system,Segoe UI,Roboto,sans-serif;color:#1b202a;background:#fff;margin:2rem;"
    "max-width:60rem}\n"
    "  h1{font-size:1.4rem;margin:0 0 .25rem}\n"
    "  h2{font-size:1.1rem;margin:1.5rem 0 .5rem;border-bottom:1px solid #ccc;padding-bottom:.2rem}\n"
    "  .meta{color:#607080;font-size:.9rem;margin-bottom:1rem}\n"
    "  .verdict{font-weight:700;padding:.15rem .5rem;border-radius:.25rem;color:#fff}\n"
    "  ul{list-style:none;padding:0;margin:0}\n"
    "  li{padding:.2rem .5rem;border-left:4px solid #ccc;margin:.15rem 0;font-family:ui-monospace,Consolas,"
    "monospace;font-size:.85rem}\n"
    "  .ok{border-color:#3a9d5d}.warn{border-color:#d99a1c;background:#fdf6e6}.fail{border-color:#cc3b3b;"
    "background:#fbeaea}.notice{border-color:#e0b000;background:#fff8d6}\n"
    "  .added{border-color:#3a9d5d;background:#eef7f0}.removed{border-color:#cc3b3b;background:#fbeaea}"
    ".modified{border-color:#d99a1c;background:#fdf6e6}\n"
    "  .chg{color:#607080;margin-left:1.5rem}\n"
    "  .info{border-color:#8aa0b4}\n"
    "  table{border-collapse:collapse;margin:.3rem 0 1rem}td,th{padding:.2rem .8rem;text-align:left;"
    "border-bottom:1px solid #e3e7ec}\n"
    "  .tag{font-size:.75rem;font-weight:700;padding:.05rem .4rem;border-radius:.6rem;color:#fff}\n"
    "</style></head><body>\n";

// Badge backgrounds, written inline because the verdict class sets only white text and the shape.
// They repeat the border colours of the ok, warn and fail classes, so a badge matches the list
// items under it.
constexpr const char* kGreen = "#3a9d5d";
constexpr const char* kAmber = "#d99a1c";
constexpr const char* kRed = "#cc3b3b";

// Turns a finding's severity into a style class. Any value outside the three named cases falls to
// "ok" and still gets a styled item.
const char* findingClass(std::int32_t severity)
{
    switch (severity)
    {
    case qcSeverityImportant:
        return "notice";
    case qcSeverityWarn:
        return "warn";
    case qcSeverityFail:
        return "fail";
    default:
        return "ok";
    }
}

// Unlike findings, a check whose verdict is none of pass, warn or fail gets the neutral "info"
// border, so it does not look like a pass.
const char* checkClass(DeliveryVerdict verdict)
{
    switch (verdict)
    {
    case DeliveryVerdict::Pass:
        return "ok";
    case DeliveryVerdict::Warn:
        return "warn";
    case DeliveryVerdict::Fail:
        return "fail";
    default:
        return "info";
    }
}

// Kind 0 is an entry found only in the second file's side of the list, shown as added, and 1 is
// shown as removed; every other value is shown as modified.
const char* diffClass(std::int32_t kind)
{
    switch (kind)
    {
    case 0:
        return "added";
    case 1:
        return "removed";
    default:
        return "modified";
    }
}

/** Writes the page of one report. */
class HtmlWriter
{
  public:
    // Members are initialised in declaration order, not in the order written here: sep reads
    // french, so french must stay declared before it. The French separator has a space before the
    // colon. The data is held by reference and must outlive the writer.
    explicit HtmlWriter(const ReportData& reportData)
        : data(reportData), language(reportData.language), french(reportData.language == 1), sep(french ? " : " : ": ")
    {
    }

    // Returns the text unescaped, so a fixed text with a special character must already contain
    // the entity, as "Loudness &amp; Delivery" does.
    const char* pick(const char* english, const char* frenchText) const { return french ? frenchText : english; }
    // Chooses the language before escaping; the result can go straight into element content.
    std::string shown(const BilingualText& text) const { return escapeHtml(shownText(text, language)); }
    std::string level(float value, const char* unit) const { return formatValueWithUnit(value, unit, language); }

    // Writes everything from the doctype to the identification block. The style sheet constant
    // closes the head element between the title and the first heading, which is why no closing tag
    // appears here.
    void head()
    {
        out += "<!DOCTYPE html>\n<html lang=\"";
        out += french ? "fr" : "en";
        out += "\"><head><meta charset=\"utf-8\">\n<title>";
        out += pick("Quillon - QC, Loudness &amp; Delivery Report", "Quillon - Rapport QC, loudness et livraison");
        out += "</title>\n";
        out += kStyleSheet;
        out += "<h1>Quillon &mdash; ";
        out += pick("QC, Loudness &amp; Delivery Report", "Rapport QC, loudness et livraison");
        out += "</h1>\n<div class=\"meta\">";
        out += pick("File: ", "Fichier : ");
        out += "<b>" + escapeHtml(data.fileName) + "</b>";
        // The compared file and the generation time are optional: an empty string drops the label
        // together with the value.
        if (!data.comparedWith.empty())
        {
            out += " &nbsp;|&nbsp; ";
            out += pick("Compared with: ", "Comparé avec : ");
            out += "<b>" + escapeHtml(data.comparedWith) + "</b>";
        }
        if (!data.generatedAt.empty())
        {
            out += "<br>";
            out += pick("Generated: ", "Généré le : ");
            out += escapeHtml(data.generatedAt);
        }
        out += "</div>\n";
    }

    // The heading is written even without QC data, followed by a placeholder sentence, so a reader
    // can tell that the check was not run from a check that found nothing.
    void qualityControl()
    {
        heading("h2", "Quality Control", "Contrôle qualité");
        if (!data.qc)
        {
            paragraph("(no QC data)", "(pas de données QC)");
            return;
        }
        const std::int32_t worst = data.qc->worstSeverity;
        // Only fail and warn change the colour. Any other worst severity, "important" included,
        // keeps the green badge, while the name beside it still gives the actual severity.
        badgeLine("Verdict",
                  worst == qcSeverityFail   ? kRed
                  : worst == qcSeverityWarn ? kAmber
                                            : kGreen,
                  severityName(worst, language));
        out += "<ul>\n";
        for (const auto& finding : data.qc->findings)
        {
            out += "<li class=\"";
            out += findingClass(finding.severity);
            out += "\">[";
            out += severityName(finding.severity, language);
            out += "] " + escapeHtml(shownFindingText(finding, language)) + "</li>\n";
        }
        out += "</ul>\n";
    }

    // Needs a successful audio analysis but not a render: without one the table still appears, its
    // full-mix column marked as pending.
    void loudness()
    {
        const AudioAnalysis* analysis = successfulAnalysis(data);
        if (!analysis)
            return;
        const MixRender* render = measuredRender(data);
        // A default-constructed result stands in for a missing render, so the rows below are
        // written the same way in both cases.
        const LoudnessResults fullMix = render ? render->loudness : LoudnessResults{};
        // Escaped once here because the name comes from the render record and is joined unescaped
        // into the column tag below. Without a render the tag names 7.1.4.
        const std::string layout = escapeHtml(render ? render->layout : std::string("7.1.4"));

        out += "<h2>Loudness (ITU-R BS.1770 / EBU R128)</h2>\n<table><tr><th></th>";
        // The bed column exists under the same condition that htmlLoudnessRow tests for its bed
        // cell. If the two differed, the full-mix values would slide under the wrong heading.
        if (analysis->hasBed)
        {
            out += "<th>Bed <span class=\"tag\" style=\"background:#3a9d5d\">";
            out += pick("EXACT", "EXACTE");
            out += "</span><br><small>";
            out += pick("bed tracks as recorded", "pistes du bed telles qu'enregistrées");
            out += "</small></th>";
        }
        out += "<th>";
        out += pick("Full mix", "Mix complet");
        out += " <span class=\"tag\" style=\"background:#d99a1c\">";
        out += french ? "RENDU " + layout + " QUILLON" : "QUILLON " + layout + " RENDER";
        out += "</span><br><small>";
        if (render)
            out += pick("measured per ITU-R BS.1770-5 Annex 4; another renderer may differ slightly",
                        "mesuré selon ITU-R BS.1770-5 annexe 4 ; un autre moteur de rendu peut différer un peu");
        else
            out += pick("pending (render in progress)", "en attente (rendu en cours)");
        out += "</small></th></tr>\n";

        const LoudnessResults& bed = analysis->bedLoudness;
        htmlLoudnessRow(out, data, pick("Integrated", "Intégrée"), bed.integrated, fullMix.integrated, "LUFS",
                        language);
        htmlLoudnessRow(out, data, "True peak", bed.truePeak, fullMix.truePeak, "dBTP", language);
        htmlLoudnessRow(out, data, pick("Loudness range", "Plage de loudness (LRA)"), bed.loudnessRange,
                        fullMix.loudnessRange, "LU", language);
        htmlLoudnessRow(out, data, pick("Max short-term", "Max court terme"), bed.maxShortTerm, fullMix.maxShortTerm,
                        "LUFS", language);
        htmlLoudnessRow(out, data, pick("Max momentary", "Max momentanée"), bed.maxMomentary, fullMix.maxMomentary,
                        "LUFS", language);

        out += "</table>\n<p>";
        // These peaks come from the tracks themselves, before any rendering, so they stay outside
        // the table and are available while the render is pending.
        out += pick("File tracks (bed + objects, no render): true peak ",
                    "Pistes du fichier (bed + objets, sans rendu) : true peak ");
        out += level(analysis->allTracksLoudness.truePeak, "dBTP");
        out += pick(", sample peak ", ", crête échantillon ");
        out += level(analysis->allTracksLoudness.samplePeak, "dBFS");
        out += "</p>\n";
    }

    void delivery()
    {
        if (!data.delivery)
            return;
        const DeliveryReport& report = *data.delivery;
        heading("h2", "Delivery check", "Contrôle de livraison");
        const DeliveryVerdict verdict = report.verdict;
        // badgeLine does not escape its lead text, so the profile name is escaped here and the
        // dash entity is added afterwards; escaping the joined text would print the entity
        // literally.
        badgeLine(escapeHtml(report.profileName) + " &mdash; verdict",
                  verdict == DeliveryVerdict::Fail   ? kRed
                  : verdict == DeliveryVerdict::Warn ? kAmber
                                                     : kGreen,
                  deliveryVerdictName(verdict, language));
        out += "<ul>\n";
        for (const auto& check : report.checks)
        {
            out += "<li class=\"";
            out += checkClass(check.verdict);
            out += "\">[";
            out += deliveryVerdictName(check.verdict, language);
            out += "] " + escapeHtml(check.name) + sep + "<b>" + escapeHtml(check.value) + "</b> ";
            out += pick("(expected ", "(attendu : ");
            out += escapeHtml(check.expected) + ")</li>\n";
        }
        out += "</ul>\n";
    }

    // Written only when a comparison was made. Two files without differences get a sentence
    // instead of an empty list.
    void comparison()
    {
        if (!data.diff)
            return;
        const AdmDiff& diff = *data.diff;
        heading("h2", "Semantic Diff (A vs B)", "Comparaison sémantique (A / B)");
        if (!hasAdmDifferences(diff))
        {
            paragraph("No semantic differences.", "Aucune différence sémantique.");
            return;
        }
        out += "<p>" + admDiffSummary(diff, language) + "</p>\n<ul>\n";
        for (const auto& entry : diff.entries)
        {
            out += "<li class=\"";
            out += diffClass(entry.kind);
            out += "\">[";
            out += diffKindSign(entry.kind);
            // The label is translated before it is escaped, so the translation sees the text as
            // recorded and not its entities.
            out += "] " + escapeHtml(translateAdmLabel(entry.label, french));
            if (!entry.path.empty())
                out += " <span class=\"chg\">(" + escapeHtml(translateAdmLabel(entry.path, french)) + ")</span>";
            // One line per changed property, old value then new value. An empty value is replaced
            // by a word for "none", so the arrow has something on both sides.
            for (const auto& change : entry.changes)
                out += "<br><span class=\"chg\">" + escapeHtml(change.name) + ": " +
                       escapeHtml(noneIfEmpty(change.oldValue, language)) + " &rarr; " +
                       escapeHtml(noneIfEmpty(change.newValue, language)) + "</span>";
            out += "</li>\n";
        }
        out += "</ul>\n";
    }

    // An invalid report is skipped as a whole, because a build that was stopped or failed may hold
    // only part of its observations.
    void mixAnalysis()
    {
        if (!data.mixAnalysis || !data.mixAnalysis->valid)
            return;
        const MixAnalysisReport& report = *data.mixAnalysis;
        heading("h2", "Mix analysis", "Analyse du mix");
        // Goes through both lists once per section, so items keep their order in the report within
        // a section. A section without items still gets its heading and an empty list.
        for (const MixSection section : mixSectionsInOrder)
        {
            out += "<h3>" + shown(mixSectionTitle(section)) + "</h3>\n<ul>\n";
            for (const auto& observation : report.observations)
                if (observation.section == section)
                    observationItem(observation);
            for (const auto& metric : report.metrics)
                if (metric.section == section)
                    metricItem(metric);
            out += "</ul>\n";
        }
        if (report.hasComparison)
        {
            heading("h3", "Immersive / stereo comparison", "Comparaison immersif / stéréo");
            out += "<ul>\n";
            for (const auto& observation : report.comparisonObservations)
                observationItem(observation);
            for (const auto& metric : report.comparisonMetrics)
                metricItem(metric);
            out += "</ul>\n";
        }
        heading("h3", "Limits", "Limites");
        out += "<ul>\n";
        for (const auto& limit : report.limits)
            out += "<li>" + shown(limit) + "</li>\n";
        out += "</ul>\n";
    }

    // Public because buildHtmlReport appends the closing tags and then moves the finished page
    // out.
    std::string out;

  private:
    /** A fixed heading of the program in the report language, on its own line. */
    void heading(const char* tag, const char* english, const char* frenchText)
    {
        out += '<';
        out += tag;
        out += '>';
        out += pick(english, frenchText);
        out += "</";
        out += tag;
        out += ">\n";
    }

    /** A fixed sentence of the program in the report language, as a paragraph on its own line. */
    void paragraph(const char* english, const char* frenchText)
    {
        out += "<p>";
        out += pick(english, frenchText);
        out += "</p>\n";
    }

    /** "<p>" + the lead text + sep + a coloured badge + "</p>" and a line end. */
    void badgeLine(const std::string& lead, const char* colour, const char* name)
    {
        // Both the lead and the name go in unescaped: callers pass fixed texts or text they have
        // already escaped.
        out += "<p>" + lead + sep + "<span class=\"verdict\" style=\"background:";
        out += colour;
        out += "\">";
        out += name;
        out += "</span></p>\n";
    }

    void observationItem(const MixObservation& observation)
    {
        out += "<li><b>[" + shown(observationSeverityName(observation.severity)) + "] " + shown(observation.title) +
               "</b> <i>(" + shown(measurementKindName(observation.kind)) + ")</i>";
        // Walks the three optional texts by pointer, which avoids copying them into the list. The
        // test uses the report language, so a text that is empty in that language leaves no blank
        // line.
        for (const BilingualText* text : {&observation.detail, &observation.why, &observation.listen})
            if (!shownText(*text, language).empty())
                out += "<br><span class=\"chg\">" + shown(*text) + "</span>";
        out += "</li>\n";
    }

    void metricItem(const MixMetric& metric)
    {
        out += "<li>" + shown(metric.label) + ": <b>" + shown(metric.value) + "</b> <i>(" +
               shown(measurementKindName(metric.kind)) + ")</i></li>\n";
    }

    // These members are const or references, so one writer serves one report in one language.
    const ReportData& data;
    const int language;
    const bool french;
    const char* const sep;
};
} // namespace

// Works in a single pass over the source, so an entity it has just written is never escaped again:
// "<" becomes "&lt;", not "&amp;lt;". The five characters are ASCII and cannot occur inside a
// multi-byte UTF-8 sequence, so byte-by-byte comparison is enough. The reserved size is a lower
// bound; the string grows when entities are added.
std::string escapeHtml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    return escaped;
}

// Repeats the analysis and bed test for each row rather than taking a flag, so a caller that
// writes its own table must use the same test for its header.
void htmlLoudnessRow(std::string& out, const ReportData& data, const char* label, float bedValue, float fullMixValue,
                     const char* unit, int language)
{
    out += "<tr><td>";
    out += label;
    out += "</td>";
    if (const AudioAnalysis* analysis = successfulAnalysis(data); analysis && analysis->hasBed)
        out += "<td>" + formatValueWithUnit(bedValue, unit, language) + "</td>";
    out += "<td>" + formatValueWithUnit(fullMixValue, unit, language) + "</td></tr>\n";
}

// The calls below set the order of the page. Each section closes the elements it opens, so
// sections can be moved among themselves, but not before the head or after the closing tags.
std::string buildHtmlReport(const ReportData& data)
{
    HtmlWriter writer(data);
    writer.head();
    writer.qualityControl();
    writer.loudness();
    writer.delivery();
    writer.comparison();
    writer.mixAnalysis();
    writer.out += "</body></html>\n";
    // The buffer is a member, so a plain return would copy the whole page. The writer is not used
    // after the move.
    return std::move(writer.out);
}
} // namespace quillon

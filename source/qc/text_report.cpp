/*
 * Builds a plain-text report by appending to one string held by a writer object, which reads the
 * report data through a reference. A section method shortens itself or leaves early when its part
 * of the data is missing, so the caller can run them one after another without checks of its own.
 * The order of those calls is the order of the text. The writer picks its wordings by language
 * number: 1 means French, any other value English. The loudness table is a free function that
 * appends to the string it is given; the writer passes its own, for the bed and for the full mix.
 */
#include "qc/text_report.h"

#include "model/adm_labels.h"
#include "qc/mix_analysis_text.h"
#include "qc/report_numbers.h"
#include "qc/report_texts.h"

namespace quillon
{
namespace
{
/** Writes the text of one report. */
class TextReportWriter
{
  public:
    // Members are initialised in the order of their declaration, so `french` is ready when `sep`
    // reads it; declaring `sep` above `french` would read an unset value. French sets a space
    // before the colon, hence the two separators.
    explicit TextReportWriter(const ReportData& reportData)
        : data(reportData), language(reportData.language), french(reportData.language == 1), sep(french ? " : " : ": ")
    {
    }

    const char* pick(const char* english, const char* frenchText) const { return french ? frenchText : english; }

    /** Appends every part in turn. */
    template <typename... Parts> void write(const Parts&... parts) { ((out += parts), ...); }

    void header()
    {
        const std::string rule(35, '=');
        write(rule, "\n",
              pick("Quillon - QC, Loudness & Delivery Report\n", "Quillon - Rapport QC, loudness et livraison\n"), rule,
              "\n");
        write(pick("File: ", "Fichier : "), data.fileName, "\n");
        // An empty name or date leaves out its whole line, label included.
        if (!data.comparedWith.empty())
            write(pick("Compared with: ", "Comparé avec : "), data.comparedWith, "\n");
        if (!data.generatedAt.empty())
            write(pick("Generated: ", "Généré le : "), data.generatedAt, "\n");
        out += "\n";
    }

    // The heading appears even without QC data and is then followed by a placeholder line, whereas
    // loudness(), delivery() and comparison() write nothing when their data is missing.
    void qualityControl()
    {
        out += pick("-- Quality Control --\n", "-- Contrôle qualité --\n");
        if (!data.qc)
        {
            out += pick("(no QC data)\n", "(pas de données QC)\n");
            return;
        }
        write("VERDICT", sep, severityName(data.qc->worstSeverity, language), "\n\n");
        for (const auto& finding : data.qc->findings)
        {
            write("[", severityName(finding.severity, language), "] ", shownFindingText(finding, language), "\n");
        }
    }

    // Writes up to three blocks: the bed, the full mix and the raw file tracks. Until
    // measuredRender() returns a render, a pending line stands in for the full mix table, so the
    // report can be built before that measurement exists.
    void loudness()
    {
        const AudioAnalysis* analysis = successfulAnalysis(data);
        if (!analysis)
            return;
        out += "\n-- Loudness (ITU-R BS.1770 / EBU R128) --\n";
        if (analysis->hasBed)
        {
            out += pick("Bed - EXACT measurement (bed tracks as recorded):\n",
                        "Bed - mesure EXACTE (pistes du bed telles qu'enregistrées) :\n");
            loudnessTextTable(out, analysis->bedLoudness, "  ", language);
        }
        if (const MixRender* render = measuredRender(data))
        {
            write(pick("Full mix - ", "Mix complet - "), shownText(quillonRenderName(render->layout), language),
                  pick(", measured per ITU-R BS.1770-5 Annex 4 (another renderer may differ slightly):\n",
                       ", mesuré selon ITU-R BS.1770-5 annexe 4 (un autre moteur de rendu peut différer un peu) :\n"));
            loudnessTextTable(out, render->loudness, "  ", language);
        }
        else
            out += pick("Full mix: pending (7.1.4 render in progress).\n",
                        "Mix complet : en attente (rendu 7.1.4 en cours).\n");
        // These two peaks come from the tracks before any render, so they can differ from the true
        // peak in the full mix table above.
        out += pick("File tracks (bed + objects, no render): true peak ",
                    "Pistes du fichier (bed + objets, sans rendu) : true peak ");
        out += formatValueWithUnit(analysis->allTracksLoudness.truePeak, "dBTP", language);
        out += pick(", sample peak ", ", crête échantillon ");
        write(formatValueWithUnit(analysis->allTracksLoudness.samplePeak, "dBFS", language), "\n");
    }

    void delivery()
    {
        if (!data.delivery)
            return;
        const DeliveryReport& report = *data.delivery;
        write(pick("\n-- Delivery check: ", "\n-- Contrôle de livraison : "), report.profileName, " --\n");
        write("VERDICT", sep, deliveryVerdictName(report.verdict, language), "\n\n");
        // One line a check, in the form "[verdict] name: value  (expected limit)".
        for (const auto& check : report.checks)
            write("[", deliveryVerdictName(check.verdict, language), "] ", check.name, sep, check.value,
                  pick("  (expected ", "  (attendu : "), check.expected, ")\n");
    }

    void comparison()
    {
        if (!data.diff)
            return;
        const AdmDiff& diff = *data.diff;
        out += pick("\n-- Semantic Diff (A vs B) --\n", "\n-- Comparaison sémantique (A / B) --\n");
        if (!hasAdmDifferences(diff))
        {
            out += pick("No semantic differences.\n", "Aucune différence sémantique.\n");
            return;
        }
        write(admDiffSummary(diff, language), "\n\n");
        for (const auto& entry : diff.entries)
        {
            write("[", diffKindSign(entry.kind), "] ", translateAdmLabel(entry.label, french));
            if (!entry.path.empty())
                write("  (", translateAdmLabel(entry.path, french), ")");
            out += "\n";
            // The old value comes first; noneIfEmpty() words an empty side, so that the arrow
            // still has something on both sides.
            for (const auto& change : entry.changes)
                write("      ", change.name, ": ", noneIfEmpty(change.oldValue, language), " -> ",
                      noneIfEmpty(change.newValue, language), "\n");
        }
    }

    void mixAnalysis()
    {
        // Presence is tested first because `valid` can be read only from data that exists.
        if (data.mixAnalysis && data.mixAnalysis->valid)
            write("\n", mixAnalysisText(*data.mixAnalysis, language));
    }

    // Public so that buildTextReport() can move the finished text out.
    std::string out;

  private:
    // A reference, not a copy: the report data must outlive the writer.
    const ReportData& data;
    const int language;
    const bool french;
    const std::string sep;
};
} // namespace

void loudnessTextTable(std::string& out, const LoudnessResults& results, const char* indent, int language)
{
    const bool french = language == 1;
    // Appends one row straight to `out`, so the order of the calls below is the order of the rows.
    const auto line = [&](const char* english, const char* frenchLabel, float reading, const char* unit)
    {
        out += indent;
        out += french ? frenchLabel : english;
        out += formatValueWithUnit(reading, unit, language);
        out += "\n";
    };
    // Padded by characters, not bytes: the French "é" counts once.
    line("Integrated     ", "Intégrée          ", results.integrated, "LUFS");
    line("True peak      ", "True peak         ", results.truePeak, "dBTP");
    line("Loudness range ", "Plage (LRA)       ", results.loudnessRange, "LU");
    line("Max short-term ", "Max court terme   ", results.maxShortTerm, "LUFS");
    line("Max momentary  ", "Max momentanée    ", results.maxMomentary, "LUFS");
}

std::string buildTextReport(const ReportData& data)
{
    TextReportWriter writer(data);
    writer.header();
    writer.qualityControl();
    writer.loudness();
    writer.delivery();
    writer.comparison();
    writer.mixAnalysis();
    // `out` is a member, not a local variable, so a plain return would copy the whole text. Moving
    // it is fine here because the writer is not used again.
    return std::move(writer.out);
}
} // namespace quillon

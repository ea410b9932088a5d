/*
 * Prints a mix-analysis report as plain text by appending to one string. The writer formats single
 * metrics and observations, and the function at the end decides their order by filtering the
 * report's lists section by section. Within a section metrics come before observations, the
 * reverse of the HTML page.
 */
#include "qc/mix_analysis_text.h"

#include <vector>

#include "qc/mix_vocabulary.h"

namespace quillon
{
namespace
{
class TextWriter
{
  public:
    // Language 1 selects French and any other value English for the fixed texts; the report's own
    // texts receive the number unchanged.
    explicit TextWriter(int reportLanguage) : language(reportLanguage), french(reportLanguage == 1) {}

    // Returns a reference rather than a copy, so use the result while the text it came from still
    // exists.
    const std::string& pick(const BilingualText& text) const { return shownText(text, language); }
    const char* pick(const char* english, const char* frenchText) const { return french ? frenchText : english; }

    // Gives one line such as "  Label : value  [kind]", with the same spaced colon in both
    // languages.
    void metric(const MixMetric& m)
    {
        out += "  ";
        out += pick(m.label);
        out += " : ";
        out += pick(m.value);
        out += "  [";
        out += pick(measurementKindName(m.kind));
        out += "]\n";
    }

    void observation(const MixObservation& o)
    {
        out += "  [";
        out += pick(observationSeverityName(o.severity));
        out += "] ";
        out += pick(o.title);
        out += "  (";
        out += pick(measurementKindName(o.kind));
        out += ")\n";
        // The detail has no prefix, while the reason and the listening advice are introduced by a
        // word.
        indented("", o.detail);
        indented(pick("Why: ", "Pourquoi : "), o.why);
        indented(pick("Listen: ", "À écouter : "), o.listen);
    }

    std::string out;

  private:
    // Tests the text in the chosen language before writing anything, so an empty text leaves
    // neither a lone prefix nor a blank line.
    void indented(const char* prefix, const BilingualText& text)
    {
        const std::string& shown = pick(text);
        if (shown.empty())
            return;
        out += "      ";
        out += prefix;
        out += shown;
        out += '\n';
    }

    int language;
    bool french;
};
} // namespace

std::string mixAnalysisText(const MixAnalysisReport& report, int language)
{
    TextWriter w(language);
    w.out += w.pick("MIX ANALYSIS", "ANALYSE DU MIX");
    w.out += "\n\n";

    // A section without items still prints its title, so the layout is the same for every report.
    for (const MixSection section : mixSectionsInOrder)
    {
        w.out += "== " + w.pick(mixSectionTitle(section)) + " ==\n";
        for (const auto& m : report.metrics)
            if (m.section == section)
                w.metric(m);
        for (const auto& o : report.observations)
            if (o.section == section)
                w.observation(o);
        w.out += '\n';
    }

    if (report.hasComparison)
    {
        // This overload of pick returns a plain character pointer, so the line end is appended
        // separately.
        w.out += w.pick("== Immersive / stereo comparison ==", "== Comparaison immersif / stéréo ==");
        w.out += '\n';
        for (const auto& m : report.comparisonMetrics)
            w.metric(m);
        for (const auto& o : report.comparisonObservations)
            w.observation(o);
        w.out += '\n';
    }

    w.out += w.pick("== Limits ==", "== Limites ==");
    w.out += '\n';
    for (const auto& limit : report.limits)
        w.out += "  - " + w.pick(limit) + "\n";
    // Moves the text out of the writer, which would otherwise be copied because it is a member.
    return std::move(w.out);
}
} // namespace quillon

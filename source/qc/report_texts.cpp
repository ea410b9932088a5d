/*
 * Short shared wordings, built from their arguments alone, where language 1 selects French except
 * in the render name, which returns both languages.
 */
#include "qc/report_texts.h"

namespace quillon
{
bool hasAdmDifferences(const AdmDiff& diff)
{
    return diff.added != 0 || diff.removed != 0 || diff.changed != 0;
}

std::string admDiffSummary(const AdmDiff& diff, int language)
{
    const bool french = language == 1;
    // Each sign ends the fragment before its count, so fragments and counts must be appended in
    // this order for "+2 added, -1 removed" to come out.
    std::string text = "+";
    text += std::to_string(diff.added);
    text += french ? " ajouté(s), -" : " added, -";
    text += std::to_string(diff.removed);
    text += french ? " supprimé(s), ~" : " removed, ~";
    text += std::to_string(diff.changed);
    text += french ? " modifié(s)" : " modified";
    return text;
}

BilingualText quillonRenderName(const std::string& layout)
{
    return {"Quillon " + layout + " render", "rendu " + layout + " de Quillon"};
}

std::string noneIfEmpty(const std::string& text, int language)
{
    if (!text.empty())
        return text;
    return language == 1 ? "(aucun)" : "(none)";
}
} // namespace quillon

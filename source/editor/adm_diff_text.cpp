/*
 * Turns a finished comparison into the plain text of the Diff tab, or gives the hint shown there
 * before one has been made; the report depends on its arguments alone, its language included.
 */
#include "editor/adm_diff_text.h"

#include "editor/ui_language.h"
#include "model/adm_labels.h"

namespace quillon
{
juce::String diffPlaceholderText()
{
    return localisedText("Load a reference ADM file, then \"Compare with...\" > \"Another ADM file\" to diff.",
                         "Charger un fichier ADM de référence, puis « Comparer avec... » > « Un autre fichier ADM ».");
}

juce::String admDiffText(const AdmDiff& diff, const juce::String& referenceName, const juce::String& comparedName,
                         bool french)
{
    // The literals hold accented letters, so they are decoded explicitly as UTF-8.
    const auto pick = [french](const char* english, const char* inFrench)
    { return juce::String::fromUTF8(french ? inFrench : english); };
    const juce::String lineEnd = "\r\n";
    const juce::String none = pick("(none)", "(aucun)");

    juce::String text = pick("DIFF: ", "COMPARAISON : ") + referenceName + "  vs  " + comparedName + lineEnd;
    if (diff.added == 0 && diff.removed == 0 && diff.changed == 0)
        return text + lineEnd + pick("No semantic differences.", "Aucune différence sémantique.") + lineEnd;

    // With 2 added, 1 removed and 3 changed this gives "  +2 added, -1 removed, ~3 modified".
    text << "  +" << diff.added << pick(" added, -", " ajouté(s), -") << diff.removed
         << pick(" removed, ~", " supprimé(s), ~") << diff.changed << pick(" modified", " modifié(s)") << lineEnd
         << lineEnd;
    for (const AdmDiffEntry& entry : diff.entries)
    {
        text << "[" << diffKindSign(entry.kind) << "]  " << toJuceString(translateAdmLabel(entry.label, french));
        if (!entry.path.empty())
            text << "      (" << toJuceString(translateAdmLabel(entry.path, french)) << ")";
        text << lineEnd;
        // An empty value stands for a missing side: an attribute "gain" going from nothing to 0.5
        // is printed as "gain: (none) -> 0.5".
        for (const AttributeChange& change : entry.changes)
            text << "        " << toJuceString(change.name) << ": "
                 << (change.oldValue.empty() ? none : toJuceString(change.oldValue)) << " -> "
                 << (change.newValue.empty() ? none : toJuceString(change.newValue)) << lineEnd;
    }
    return text;
}
} // namespace quillon

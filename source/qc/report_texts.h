#pragma once

#include <string>

#include "model/adm_diff.h"

namespace quillon
{
// Texts the HTML and the plain-text reports share. Language 1 is French, any other value English.

/** The counts of a comparison: "+2 added, -1 removed, ~3 modified" / "+2 ajouté(s), -1 supprimé(s),
    ~3 modifié(s)". */
std::string admDiffSummary(const AdmDiff& diff, int language);

/** The text itself, or "(none)" / "(aucun)" when it is empty. */
std::string noneIfEmpty(const std::string& text, int language);
} // namespace quillon

#pragma once

#include <string>

#include "model/adm_diff.h"
#include "qc/mix_report.h"

namespace quillon
{
// Texts the reports, the delivery checks and the findings share. Language 1 is French, any other value English.

/** Whether a comparison counted any added, removed or modified entry. */
bool hasAdmDifferences(const AdmDiff& diff);

/** The counts of a comparison: "+2 added, -1 removed, ~3 modified" / "+2 ajouté(s), -1 supprimé(s),
    ~3 modifié(s)". */
std::string admDiffSummary(const AdmDiff& diff, int language);

/** The text itself, or "(none)" / "(aucun)" when it is empty. */
std::string noneIfEmpty(const std::string& text, int language);

/** How every text names the program's own full-mix render of a layout: "Quillon 7.1.4 render" /
    "rendu 7.1.4 de Quillon". */
BilingualText quillonRenderName(const std::string& layout);
} // namespace quillon

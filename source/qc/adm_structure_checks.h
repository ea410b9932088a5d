#pragma once

#include "model/parsed_adm.h"
#include "qc/qc_report.h"

#include <string>

namespace quillon
{
/** The structure checks every opened file goes through, on its parsed ADM document.

    A failed parse gives a report with a single FAIL finding. Otherwise the report starts with the structure
    summary (programme, object and pack counts, the packs of the merged common definitions included), followed
    by the warnings: no programme; per object, in document order, an empty name, no pack and no track UID
    reference; object names used more than once, in byte order of the name; packs without channel format, in
    document order. Only reads the document. */
QcReport checkAdmStructure(const ParsedAdm& parsed);

/** Parses an `axml` text (as held in `AdmData::axml`) and returns its structure checks; the parsed document is
    released afterwards. A text that cannot be parsed gives the single FAIL finding. */
QcReport parseAndCheckAdm(std::string axml);
} // namespace quillon

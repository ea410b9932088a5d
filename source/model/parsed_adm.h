#pragma once

#include "model/adm_data.h"
#include "model/adm_document.h"

#include <memory>
#include <string>

namespace quillon
{
/** The ADM document of one file as parsed from its `axml` text, or why it could not be parsed.

    The document is never changed after parsing, so the record (usually handed on in a shared pointer) may be read
    from any thread. */
struct ParsedAdm
{
    /** The parsed document, the common definitions merged in; null when parsing failed. */
    std::shared_ptr<const adm::Document> document;
    /** Empty on success; the parser's error text, or "unknown", on failure. */
    std::string error;
};

/** Parses the `axml` text of a file into its ADM document, with the default parse options (common definitions
    merged in). Malformed XML, unresolved references, duplicate IDs and values out of range give a null document
    and the error text. Never throws. */
ParsedAdm parseAdmXml(const AdmData& data);
} // namespace quillon

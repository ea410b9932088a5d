#pragma once

/** The built-in ITU-R BS.2094 common definitions as elements of the document model. Internal to the document
    model: `parseDocument` merges them into every document. */

#include "model/adm_document_draft.h"

namespace adm
{
/** The channel, pack, stream and track formats of the common-definitions table as drafts, in the table's order.
    Built once, on first use (thread-safe). */
const draft::Document& commonDefinitionDrafts();
} // namespace adm

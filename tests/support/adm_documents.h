#pragma once

#include "model/adm_data.h"

#include <string>

namespace quillon::testing
{
/** A whole ADM document (ebuCoreMain / coreMetadata / format / audioFormatExtended) around the given elements. */
std::string admDocumentXml(const std::string& elements);

/** The metadata of a file whose `axml` chunk is the given text (no `chna`, no `dbmd`). */
AdmData admDataWithAxml(std::string axml);
} // namespace quillon::testing

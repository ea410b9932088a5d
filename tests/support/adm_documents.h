#pragma once

#include "model/adm_data.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillon::testing
{
/** A whole ADM document (ebuCoreMain / coreMetadata / format / audioFormatExtended) around the given elements. */
std::string admDocumentXml(const std::string& elements);

/** The metadata of a file whose `axml` chunk is the given text (no `chna`, no `dbmd`). */
AdmData admDataWithAxml(std::string axml);

/** The path and metadata of every real WAVE file below the fixtures' "adm-wav" folder that has an `axml` chunk, in
    path order; empty when the fixtures are absent. */
std::vector<std::pair<std::filesystem::path, AdmData>> realAdmFiles();
} // namespace quillon::testing

#pragma once

#include "model/adm_data.h"
#include "model/spatial_analysis.h"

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

namespace quillon::testing
{
/** One cartesian Objects block: its rtime (seconds), position and a size used as width, height and depth (none
    when 0). Each block lasts 20 ms. */
struct CartesianBlock
{
    double time;
    double x, y, z;
    double size = 0.0;
};

/** An audioObject AO_(1000 + index) with its pack and one Objects channel of those blocks. */
std::string cartesianObjectXml(int index, const std::string& name, const std::vector<CartesianBlock>& blocks);

/** The spatial analysis (threshold 0.1) of a document of those elements; the document must parse. */
SpatialAnalysis spatialAnalysisOfXml(const std::string& elements);

/** Three objects: "Spiky" moving over one second with a position spike of two blocks at 0.5 s (one glitch run),
    "Sized" circling with a size of 0.12, and "Parked wide" standing still with a size of 0.3. */
std::string glitchAndSizesXml();
} // namespace quillon::testing

#pragma once

#include <memory>
#include <string>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"

namespace quillon::testing
{
/** A BW64 ADM file as the program holds it once opened: its audio analysis and its programme geometry. */
struct AnalysedFile
{
    AudioAnalysis analysis;
    std::shared_ptr<const SpatialAnalysis> spatial;
};

/** Reads the file's metadata, parses its ADM, analyses its audio and builds its geometry (proximity threshold
    0.1). A file without metadata gives an analysis that is not `ok` (error "no metadata") and no geometry. */
AnalysedFile analyseFile(const std::string& path);
} // namespace quillon::testing

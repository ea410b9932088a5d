#pragma once

#include <vector>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"

namespace quillon
{
/** Per object track of the geometry, in order: the index of the first track of the analysed file that the
    object carries (its row's object ID equals the track's ID), -1 when no track does. The analysis's rows are
    read whatever its ok flag says. */
std::vector<int> objectTrackIndices(const AudioAnalysis& analysis, const SpatialAnalysis& spatial);
} // namespace quillon

#include "engine/object_track_indices.h"

#include <string>
#include <unordered_map>

namespace quillon
{
std::vector<int> objectTrackIndices(const AudioAnalysis& analysis, const SpatialAnalysis& spatial)
{
    // One pass over the rows: the first track of every object ID.
    std::unordered_map<std::string, int> firstTrack;
    for (const TrackRow& row : analysis.tracks)
        if (!row.objectId.empty())
            firstTrack.try_emplace(row.objectId, row.index);

    std::vector<int> indices;
    indices.reserve(spatial.objects.size());
    for (const ObjectTrack& object : spatial.objects)
    {
        const auto found = firstTrack.find(object.id);
        indices.push_back(found == firstTrack.end() ? -1 : found->second);
    }
    return indices;
}
} // namespace quillon

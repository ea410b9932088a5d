/*
 * Turns the track table of an analysed file into one route per row, which the renderer later mixes
 * from. Each row's kind decides whether it gets a speaker index, an object index or only a
 * position to be panned from. Object rows go through a picker that lives for one plan build, so
 * its counts start at zero for each plan. The reverse map from objects to file channels is read
 * off a plan built the same way, so the two agree on which row feeds which object.
 */
#include "engine/routing_plan.h"

#include <algorithm>

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"

namespace quillon
{
std::int32_t ObjectChannelPicker::objectIndexFor(const std::string& objectId, const std::vector<ObjectTrack>& objects)
{
    if (indexed != &objects || indexedSize != objects.size())
    {
        tracksById.clear();
        for (size_t i = 0; i < objects.size(); ++i)
            tracksById[objects[i].id].push_back(static_cast<std::int32_t>(i));
        indexed = &objects;
        indexedSize = objects.size();
    }
    std::int32_t& uses = useCounts[objectId];
    const auto tracks = tracksById.find(objectId);
    // The count rises only when a track is handed out. With tracks 3 and 7 under one ID,
    // successive rows get 3, 7, then -1.
    if (tracks == tracksById.end() || static_cast<size_t>(uses) >= tracks->second.size())
        return -1;
    return tracks->second[static_cast<size_t>(uses++)];
}

RoutingPlan buildRoutingPlan(const AudioAnalysis& analysis, std::shared_ptr<const SpatialAnalysis> spatial,
                             const OutputChoice& output)
{
    const SpeakerLayout& layout = output.layout;
    ObjectChannelPicker picker;
    RoutingPlan plan;
    plan.fileChannelCount = analysis.channels;
    plan.entries.reserve(analysis.tracks.size());
    for (const TrackRow& row : analysis.tracks)
    {
        RouteEntry entry;
        entry.track = row.index;
        switch (row.kind)
        {
        case TrackKind::speaker:
            entry.speaker = layout.indexOf(row.name);
            if (entry.speaker < 0 && spatial)
            {
                const auto& speakers = spatial->speakers;
                const auto found = std::find_if(speakers.begin(), speakers.end(),
                                                [&](const SpeakerPosition& p) { return p.label == row.name; });
                if (found != speakers.end())
                {
                    entry.x = found->x;
                    entry.y = found->y;
                    entry.z = found->z;
                }
            }
            break;
        case TrackKind::lfe:
            entry.speaker = layout.indexOf("LFE");
            // Without this flag the renderer would pan the LFE from the entry's default position
            // into the main speakers.
            entry.dropped = entry.speaker < 0;
            break;
        case TrackKind::object:
            if (spatial)
                entry.object = picker.objectIndexFor(row.objectId, spatial->objects);
            break;
        default:
            // A documented limit of the listening render: straight to the speaker of the same index.
            if (row.index >= 0 && row.index < layout.speakerCount() &&
                !layout.speakers[static_cast<size_t>(row.index)].isLfe)
                entry.speaker = row.index;
            break;
        }
        plan.entries.push_back(entry);
    }
    // Moved only after the loop, whose speaker and object cases still read the geometry.
    plan.spatial = std::move(spatial);
    return plan;
}

std::vector<std::int32_t> trackOutputMap(const AudioAnalysis& analysis,
                                         const std::shared_ptr<const SpatialAnalysis>& spatial)
{
    if (!spatial)
        return {};
    std::vector<std::int32_t> map(spatial->objects.size(), -1);
    // The choice of output does not affect the result, since object indices never depend on the
    // layout.
    for (const RouteEntry& entry : buildRoutingPlan(analysis, spatial, outputChoices()[1]).entries)
        if (entry.object >= 0 && static_cast<size_t>(entry.object) < map.size() &&
            map[static_cast<size_t>(entry.object)] == -1)
            map[static_cast<size_t>(entry.object)] = entry.track;
    return map;
}
} // namespace quillon

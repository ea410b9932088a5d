#include "engine/routing_plan.h"

#include <algorithm>

namespace quillon
{
std::int32_t ObjectChannelPicker::objectIndexFor(const std::string& objectId, const std::vector<std::string>& objectIds)
{
    auto met = std::find(idsMet.begin(), idsMet.end(), objectId);
    if (met == idsMet.end())
    {
        idsMet.push_back(objectId);
        useCounts.push_back(0);
        met = idsMet.end() - 1;
    }
    std::int32_t& uses = useCounts[static_cast<size_t>(met - idsMet.begin())];
    std::int32_t rank = 0;
    for (size_t i = 0; i < objectIds.size(); ++i)
    {
        if (objectIds[i] != objectId)
            continue;
        if (rank == uses)
        {
            ++uses;
            return static_cast<std::int32_t>(i);
        }
        ++rank;
    }
    return -1;
}

std::vector<RouteEntry> routeTracks(const std::vector<TrackRow>& tracks, const RoutingGeometry* geometry,
                                    const OutputChoice& output)
{
    const SpeakerLayout& layout = output.layout;
    ObjectChannelPicker picker;
    std::vector<RouteEntry> entries;
    entries.reserve(tracks.size());
    for (const TrackRow& track : tracks)
    {
        RouteEntry entry;
        entry.track = track.index;
        switch (track.kind)
        {
        case TrackKind::speaker:
            entry.speaker = layout.indexOf(track.name);
            if (entry.speaker < 0 && geometry != nullptr)
            {
                const auto& speakers = geometry->speakers;
                const auto found = std::find_if(speakers.begin(), speakers.end(),
                                                [&](const RoutingSpeakerPosition& p) { return p.label == track.name; });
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
            entry.dropped = entry.speaker < 0;
            break;
        case TrackKind::object:
            if (geometry != nullptr)
                entry.object = picker.objectIndexFor(track.objectId, geometry->objectIds);
            break;
        default:
            // Unrecognised (HOA, Matrix, Binaural): straight to the speaker of the same index, as a
            // documented limit of the listening render.
            if (track.index >= 0 && track.index < layout.speakerCount() &&
                !layout.speakers[static_cast<size_t>(track.index)].isLfe)
                entry.speaker = track.index;
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::int32_t> objectChannelTracks(const std::vector<TrackRow>& tracks, const RoutingGeometry* geometry)
{
    if (geometry == nullptr)
        return {};
    std::vector<std::int32_t> map(geometry->objectIds.size(), -1);
    const OutputChoice stereo = outputChoices()[1];
    for (const RouteEntry& entry : routeTracks(tracks, geometry, stereo))
        if (entry.object >= 0 && static_cast<size_t>(entry.object) < map.size() &&
            map[static_cast<size_t>(entry.object)] == -1)
            map[static_cast<size_t>(entry.object)] = entry.track;
    return map;
}
} // namespace quillon

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/speaker_layouts.h"
#include "model/track_table.h"

namespace quillon
{
struct SpatialAnalysis; // the programme's geometry

/** How one track of the file reaches the outputs: straight to a speaker, panned from an object's trajectory,
    panned from a fixed position, or not at all. */
struct RouteEntry
{
    std::int32_t track = 0;    ///< File channel index.
    std::int32_t speaker = -1; ///< Index in the layout; -1 = none.
    std::int32_t object = -1;  ///< Index of the object channel in the programme's geometry; -1 = none.
    float x = 0.0f;            ///< Position used when the entry is panned (default front centre).
    float y = 1.0f;
    float z = 0.0f;
    bool dropped = false; ///< The track reaches no output (an LFE on a layout without one).

    friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

/** The routes of every track of a file onto one output, in track-table order; the renderer takes it. */
struct RoutingPlan
{
    std::int32_t fileChannelCount = 0;
    std::vector<RouteEntry> entries;
    /** The programme's geometry, whose object channels the entries' object indices name; may be null. */
    std::shared_ptr<const SpatialAnalysis> spatial;
};

/** A bed speaker of the programme at its position, by label. */
struct RoutingSpeakerPosition
{
    std::string label;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

/** What the routing reads of the programme's geometry: the ID of every object channel in order (an object
    with two channels appears twice) and the positions of the bed speakers. */
struct RoutingGeometry
{
    std::vector<std::string> objectIds;
    std::vector<RoutingSpeakerPosition> speakers;
};

/** Gives the track rows of one object their object channels while routes are built: the first row of an
    object ID takes the object's first channel, the second row its second, and so on. */
class ObjectChannelPicker
{
  public:
    /** Index in objectIds of the channel for the next row of this object; -1 when the object has no channel
        left (or none at all). */
    std::int32_t objectIndexFor(const std::string& objectId, const std::vector<std::string>& objectIds);

  private:
    std::vector<std::string> idsMet;
    std::vector<std::int32_t> useCounts;
};

/** The route of every track onto the output, in order: speaker tracks to the speaker of their label (else
    panned from the geometry's position of that label, else from front centre), LFE tracks to the layout's
    LFE (dropped without one), object tracks to their object channel, unrecognised tracks to the speaker of
    their own index unless it is beyond the layout or the LFE. A route without speaker or object is panned
    from its position. geometry may be null (no object is then found). */
std::vector<RouteEntry> routeTracks(const std::vector<TrackRow>& tracks, const RoutingGeometry* geometry,
                                    const OutputChoice& output);

/** For each object channel of the geometry, the first file channel routed to it (on the "Stereo" output), or
    -1; empty without geometry. The timeline solos and mutes objects through it. */
std::vector<std::int32_t> objectChannelTracks(const std::vector<TrackRow>& tracks, const RoutingGeometry* geometry);

} // namespace quillon

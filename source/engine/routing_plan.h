#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/speaker_layouts.h"

namespace quillon
{
struct AudioAnalysis;
struct ObjectTrack;
struct SpatialAnalysis;

/** How one track of the file reaches the outputs: straight to a speaker, panned from an object's trajectory,
    panned from a fixed position, or not at all. */
struct RouteEntry
{
    std::int32_t track = 0;    ///< File channel index.
    std::int32_t speaker = -1; ///< Index in the layout; -1 = none.
    std::int32_t object = -1;  ///< Index of an ObjectTrack of the programme's geometry; -1 = none.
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
    /** The programme's geometry, whose object tracks the entries' object indices name; may be null. */
    std::shared_ptr<const SpatialAnalysis> spatial;
};

/** Gives the track rows of one object their object channels while a plan is built: the first row of an object
    ID takes the object's first ObjectTrack, the second row its second, and so on. */
class ObjectChannelPicker
{
  public:
    /** Index in `objects` of the track for the next row of this object (IDs compared byte for byte); -1 when
        the object has no track left, or none at all. The tracks are indexed by ID once per list (a list is
        known by its address and size: pass the same, unchanged list for all rows), so that a hostile programme
        with many rows and tracks costs their sum, not their product. */
    std::int32_t objectIndexFor(const std::string& objectId, const std::vector<ObjectTrack>& objects);

  private:
    std::unordered_map<std::string, std::int32_t> useCounts; ///< Per ID met, the rows that took a track.
    const std::vector<ObjectTrack>* indexed = nullptr;
    std::size_t indexedSize = 0;
    std::unordered_map<std::string, std::vector<std::int32_t>> tracksById; ///< Of `indexed`, in list order.
};

/** The routing of a file onto an output, one entry per row of the analysis's track table: speaker tracks to
    the speaker of their label (else panned from the geometry's position of that label, else from front
    centre), LFE tracks to the layout's LFE (dropped without one), object tracks to their ObjectTrack,
    unrecognised tracks (HOA, Matrix, Binaural) straight to the speaker of their own index unless that is the
    LFE or beyond the layout. A route left without speaker or object is panned from its position. spatial may
    be null (no object is then found); the plan keeps it. */
RoutingPlan buildRoutingPlan(const AudioAnalysis& analysis, std::shared_ptr<const SpatialAnalysis> spatial,
                             const OutputChoice& output);

/** For each ObjectTrack of the geometry, the first file channel routed to it (on the "Stereo" output), or -1;
    empty without geometry. The timeline solos and mutes objects through it. */
std::vector<std::int32_t> trackOutputMap(const AudioAnalysis& analysis,
                                         const std::shared_ptr<const SpatialAnalysis>& spatial);
} // namespace quillon

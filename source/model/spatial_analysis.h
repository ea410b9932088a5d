#pragma once

/** The geometry of a programme: the trajectory of every object channel, the positions of the bed speakers, the
    LFE count and how close the objects come to one another. */

#include "model/object_proximity.h"
#include "model/object_track.h"
#include "model/parsed_adm.h"
#include "model/speaker_position.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon
{
/** The geometry of one programme, built once (`buildSpatialAnalysis`) and then shared read-only. */
struct SpatialAnalysis
{
    /** One per object channel that has at least one Objects block, in document order. */
    std::vector<ObjectTrack> objects;
    /** One per DirectSpeakers channel with a position, LFE excluded. */
    std::vector<SpeakerPosition> speakers;
    /** DirectSpeakers channels recognised as LFE. */
    std::int32_t lfeCount = 0;
    /** Every pair of object tracks, closest first (`findObjectProximities`). */
    std::vector<ObjectProximity> proximities;
    /** The proximities whose `close` flag is set. */
    std::int32_t closePairs = 0;
    /** The gap below which two objects count as close. */
    float proximityThreshold = 0.1f;
    /** A limit left part of the document out: the walk stopped before its last object channels (`SpatialLimits`,
        or a failure part-way), or the proximities pair only the leading object tracks (`ProximityBudget`). Never
        set for a real programme. */
    bool partial = false;

    /** The smallest and largest keyframe time over all object tracks; false, with both 0, when there is no
        keyframe at all. */
    bool timeRange(double& first, double& last) const;
};

/** How much a document may make `buildSpatialAnalysis` build, so that a small hostile document (thousands of
    objects sharing one large pack) cannot fill the memory: when a limit is reached the walk stops there, the
    record keeps what was built before and is marked `partial`.

    The keyframes are bounded by the document's own Objects blocks: a real programme makes one keyframe per block
    (a few more where objects share a channel), while a document that reaches one channel through many objects
    and references would make objects x references x blocks of them. */
struct SpatialLimits
{
    /** Keyframes over all object tracks, whatever the document holds (about 2.4 GB of them). A channel whose
        keyframes would pass the limit in force ends the walk. */
    std::size_t maxKeyframes = std::size_t{1} << 25;
    /** Speaker positions. */
    std::size_t maxSpeakers = std::size_t{1} << 16;
    /** References followed from objects to packs, from packs to packs and from packs to channels. */
    std::uint64_t maxReferences = std::uint64_t{1} << 26;
    /** Keyframes over all object tracks, per Objects block of the document. */
    std::size_t keyframesPerBlock = 4;
    /** Keyframes allowed however few blocks the document holds, so that a small programme whose objects share a
        channel stays whole. */
    std::size_t minKeyframes = 256;
};

/** The keyframes that `buildSpatialAnalysis` makes at most of the document: `keyframesPerBlock` x its Objects
    blocks, at least `minKeyframes`, at most `maxKeyframes`. */
std::size_t keyframeLimit(const adm::Document& document, const SpatialLimits& limits);

/** The geometry of a parsed programme, with the given proximity threshold (the parse job passes 0.1).

    Every audioObject of the document (nested ones too) in document order yields, for every channel format of
    the packs it references (and of the packs those reference, depth first: a pack's own channels, then its
    packs in order; each pack once per object), in reference order: an `ObjectTrack` of the channel's Objects
    blocks (timed from the object's start, sorted by time with equal times in document order, position spikes
    marked with a 0.1 s window and a 0.15 jump), or the speaker position of its first DirectSpeakers block, or a
    count in `lfeCount`. The proximities follow (`findObjectProximities` within the default budget).

    No document gives an empty record with the threshold. A walk stopped by a limit, and proximities that pair
    only some of the tracks, mark the record `partial`. Never throws: a failure part-way returns the record as
    built so far, without proximities, marked `partial`. */
SpatialAnalysis buildSpatialAnalysis(const ParsedAdm& parsed, float proximityThreshold,
                                     const SpatialLimits& limits = {});
} // namespace quillon

#pragma once

/** How close the objects of a programme come to one another: for every pair of object tracks, the smallest gap
    between the boxes their extents give, and when. */

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
struct SpatialAnalysis;

/** The closest approach of two object tracks. */
struct ObjectProximity
{
    /** Name of the first object track of the pair. */
    std::string objectA;
    /** Name of the second object track (later in the object list). */
    std::string objectB;
    /** Smallest distance between the two objects' extents, never negative. */
    float gap = 0.0f;
    /** Seconds: the earliest keyframe time at which that smallest gap occurs. */
    double time = 0.0;
    /** The proximity threshold is above `gap`. */
    bool close = false;
};

/** How much work the proximity measure may do, so that a hostile document (thousands of objects, millions of
    keyframes) cannot hold up the parse job or fill the memory with pairs.

    Only the first M object tracks of the list are paired: M is the largest count up to `maxTracks` for which
    (the keyframes of these M tracks) x (M - 1) stays within `maxMeasurements`. The sweep then walks these M
    tracks alone, so that the budget counts every keyframe it walks (a track left out costs nothing). Pairs with
    a later track are left out; the pairs measured are exact, at the times of the paired tracks. The default
    budget pairs every object of a real programme: 118 objects over three hours at 20 blocks per second. */
struct ProximityBudget
{
    /** At most this many object tracks are paired (130816 pairs). */
    std::size_t maxTracks = 512;
    /** At most this many gap measurements, counted as keyframes x (tracks - 1). */
    std::uint64_t maxMeasurements = std::uint64_t{1} << 32;
};

/** The number of leading object tracks that `findObjectProximities` pairs within the budget. */
std::size_t proximityTrackCount(const SpatialAnalysis& analysis, const ProximityBudget& budget = {});

/** The closest approach of every pair of object tracks (within the budget), sorted by gap, equal gaps in pair
    order (a ascending, then b).

    The pairs are measured at every keyframe time of the programme (`allKeyframeTimes`) from the time both are
    active, at the positions that the sweep (`KeyframeCursors`) gives: gap = max(distance - ra - rb, 0), each r
    the largest extent of the track's current keyframe, in single precision. A pair keeps its smallest gap and
    the earliest time it occurs; a pair that is never active together, or whose gap is never a number, is left
    out. A pair's gap changes only when one of its tracks moves, so at each time only the pairs of a track that
    moved are measured again: the work is about (keyframes) x (tracks), not (times) x (pairs). */
std::vector<ObjectProximity> findObjectProximities(const SpatialAnalysis& analysis, float threshold,
                                                   const ProximityBudget& budget = {});
} // namespace quillon

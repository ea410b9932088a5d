#pragma once

/** The sweep over the keyframe times of a programme that the proximity and activity measures share: at each
    time, every object track moves on to its last keyframe at or before that time. */

#include "model/object_track.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace quillon
{
struct SpatialAnalysis;

/** Every keyframe time of every object track (glitch keyframes included), sorted ascending, exact duplicates
    removed. Times that are not numbers are left out. */
std::vector<double> allKeyframeTimes(const SpatialAnalysis& analysis);

/** The same for a list of object tracks. Linear in the keyframes (a merge of the sorted tracks), times the
    logarithm of the track count. */
std::vector<double> allKeyframeTimes(std::span<const ObjectTrack> tracks);

/** True when every track's keyframe times are numbers in ascending order, as `buildSpatialAnalysis` makes
    them. */
bool keyframesInOrder(std::span<const ObjectTrack> tracks);

/** The working state of a sweep: per object track, `next` (the first keyframe not yet passed) and `current` (0
    while the track has not started, else 1 + the index of the last non-glitch keyframe passed), both from 0.

    A step at time t passes, on every track, each keyframe whose time is at or before t + 1e-9, making each
    non-glitch one the current one. A track is thus active from its first non-glitch keyframe to the end of the
    programme, at the position of its last non-glitch keyframe, without interpolation. Steps must come at
    ascending times; a step costs the logarithm of the track count per keyframe passed, so a sweep over all
    keyframe times costs no more than a merge of the tracks. The tracks must outlive the cursors. */
class KeyframeCursors
{
  public:
    explicit KeyframeCursors(std::span<const ObjectTrack> tracks);

    /** The next step of a sweep over every keyframe time: the first keyframe time after the last step (the
        first of all before any), found without listing the times. Stepping at each gives the times that
        `allKeyframeTimes` lists, provided the keyframes are in order (`keyframesInOrder`). False when every
        keyframe has been passed. */
    bool nextTime(double& t) const;

    /** One step at time t. Returns the tracks whose `current` changed, in no particular order; the list is valid
        until the next step. */
    std::span<const std::size_t> advance(double t);

    /** The first keyframe of a track not yet passed. */
    std::size_t next(std::size_t track) const { return next_[track]; }
    /** 0 while a track has not started, else 1 + the index of its last non-glitch keyframe passed. */
    std::size_t current(std::size_t track) const { return current_[track]; }
    /** The number of tracks whose `current` is not 0. */
    std::size_t activeCount() const { return active_; }
    /** The keyframes passed so far, over all tracks: the work the sweep has done. */
    std::size_t passedCount() const { return passed_; }

  private:
    /** A track waiting to pass its next keyframe, at that keyframe's time. */
    struct Pending
    {
        double time = 0.0;
        std::size_t track = 0;
    };

    std::span<const ObjectTrack> tracks_;
    std::vector<std::size_t> next_;
    std::vector<std::size_t> current_;
    std::size_t active_ = 0;
    std::size_t passed_ = 0;
    /** Min-heap of the tracks with keyframes left, by their next keyframe's time. */
    std::vector<Pending> pending_;
    /** Min-heap of the times of keyframes passed within the tolerance before their own time: steps to come. */
    std::vector<double> early_;
    std::vector<std::size_t> changed_;
};

/** A whole sweep over the tracks: at every keyframe time, ascending (`allKeyframeTimes`), one step of the
    cursors, then `step` (the time, the tracks whose `current` changed). */
void sweepKeyframeTimes(std::span<const ObjectTrack> tracks, KeyframeCursors& cursors,
                        const std::function<void(double, std::span<const std::size_t>)>& step);

/** The same sweep within a budget of keyframes passed: the step after which the cursors have passed more than
    `maxPassed` keyframes is walked but not handed to `step`, and the sweep ends there. False when it ended so. */
bool sweepKeyframeTimesWithin(std::span<const ObjectTrack> tracks, KeyframeCursors& cursors, std::size_t maxPassed,
                              const std::function<void(double, std::span<const std::size_t>)>& step);
} // namespace quillon

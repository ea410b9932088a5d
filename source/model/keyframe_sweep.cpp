#include "model/keyframe_sweep.h"

#include "model/spatial_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace quillon
{
namespace
{
constexpr double timeTolerance = 1e-9;

/** A keyframe time as a heap key: a time that is not a number comes after every other, so that it is never
    reached and never holds up the other tracks. */
double heapKey(double time)
{
    return std::isnan(time) ? std::numeric_limits<double>::infinity() : time;
}

bool sortedWithoutNan(const std::vector<ObjectKeyframe>& keyframes)
{
    for (std::size_t k = 0; k < keyframes.size(); ++k)
        if (std::isnan(keyframes[k].time) || (k > 0 && keyframes[k].time < keyframes[k - 1].time))
            return false;
    return true;
}

std::vector<double> sortedTimesOf(std::span<const ObjectTrack> tracks)
{
    std::vector<double> times;
    for (const auto& track : tracks)
        for (const auto& keyframe : track.keyframes)
            if (!std::isnan(keyframe.time))
                times.push_back(keyframe.time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}
} // namespace

std::vector<double> allKeyframeTimes(const SpatialAnalysis& analysis)
{
    return allKeyframeTimes(std::span<const ObjectTrack>(analysis.objects));
}

std::vector<double> allKeyframeTimes(std::span<const ObjectTrack> tracks)
{
    std::size_t total = 0;
    for (const auto& track : tracks)
    {
        if (!sortedWithoutNan(track.keyframes))
            return sortedTimesOf(tracks);
        total += track.keyframes.size();
    }
    // A merge of the sorted tracks: the heap holds, per track with keyframes left, (time, track).
    using Head = std::pair<double, std::size_t>;
    std::vector<Head> heads;
    std::vector<std::size_t> position(tracks.size(), 0);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].keyframes.empty())
            heads.emplace_back(tracks[i].keyframes.front().time, i);
    std::make_heap(heads.begin(), heads.end(), std::greater<>());
    std::vector<double> times;
    times.reserve(total);
    while (!heads.empty())
    {
        std::pop_heap(heads.begin(), heads.end(), std::greater<>());
        auto& [time, track] = heads.back();
        if (times.empty() || times.back() != time)
            times.push_back(time);
        const auto& keyframes = tracks[track].keyframes;
        if (++position[track] < keyframes.size())
        {
            time = keyframes[position[track]].time;
            std::push_heap(heads.begin(), heads.end(), std::greater<>());
        }
        else
            heads.pop_back();
    }
    times.shrink_to_fit();
    return times;
}

KeyframeCursors::KeyframeCursors(std::span<const ObjectTrack> tracks)
    : tracks_(tracks), next_(tracks.size(), 0), current_(tracks.size(), 0)
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].keyframes.empty())
            pending_.emplace_back(heapKey(tracks[i].keyframes.front().time), i);
    std::make_heap(pending_.begin(), pending_.end(), std::greater<>());
}

std::span<const std::size_t> KeyframeCursors::advance(double t)
{
    changed_.clear();
    const double limit = t + timeTolerance;
    while (!pending_.empty() && pending_.front().first <= limit)
    {
        std::pop_heap(pending_.begin(), pending_.end(), std::greater<>());
        auto& [time, track] = pending_.back();
        const auto& keyframes = tracks_[track].keyframes;
        std::size_t& next = next_[track];
        std::size_t& current = current_[track];
        const std::size_t before = current;
        while (next < keyframes.size() && keyframes[next].time <= limit)
        {
            if (!keyframes[next].glitch)
                current = next + 1;
            ++next;
        }
        if (current != before)
        {
            changed_.push_back(track);
            if (before == 0)
                ++active_;
        }
        if (next < keyframes.size())
        {
            time = heapKey(keyframes[next].time);
            std::push_heap(pending_.begin(), pending_.end(), std::greater<>());
        }
        else
            pending_.pop_back();
    }
    return changed_;
}
} // namespace quillon

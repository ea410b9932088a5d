#include "model/keyframe_sweep.h"

#include "model/spatial_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#if defined(_MSC_VER) && !defined(__clang__)
#include <xmmintrin.h>
#endif

namespace quillon
{
namespace
{
constexpr double timeTolerance = 1e-9;

/** Asks for the memory of a keyframe ahead of its use. A sweep visits the tracks in turn, each at its own place,
    more places at once than the processor follows by itself: without this, every keyframe costs a trip to
    memory. */
inline void prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_MSC_VER)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

/** A binary min-heap of entries with a `time`, kept in a vector. Replacing the top in one sift costs half of
    what a pop and a push cost, and the sweeps do it for every keyframe. */
template <typename Entry> void siftDown(std::vector<Entry>& heap, std::size_t i)
{
    const std::size_t size = heap.size();
    const Entry moving = heap[i];
    for (;;)
    {
        std::size_t child = 2 * i + 1;
        if (child >= size)
            break;
        if (child + 1 < size && heap[child + 1].time < heap[child].time)
            ++child;
        if (!(heap[child].time < moving.time))
            break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = moving;
}

template <typename Entry> void makeHeap(std::vector<Entry>& heap)
{
    for (std::size_t i = heap.size() / 2; i-- > 0;)
        siftDown(heap, i);
}

/** Gives the top entry a later time and restores the heap. */
template <typename Entry> void replaceTop(std::vector<Entry>& heap, double time)
{
    heap.front().time = time;
    siftDown(heap, 0);
}

template <typename Entry> void popTop(std::vector<Entry>& heap)
{
    heap.front() = heap.back();
    heap.pop_back();
    if (!heap.empty())
        siftDown(heap, 0);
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

bool keyframesInOrder(std::span<const ObjectTrack> tracks)
{
    return std::all_of(tracks.begin(), tracks.end(),
                       [](const ObjectTrack& track) { return sortedWithoutNan(track.keyframes); });
}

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
    // A merge of the sorted tracks: the heap holds, per track with keyframes left, its next time.
    struct Head
    {
        double time = 0.0;
        std::size_t track = 0;
        std::size_t position = 0;
    };
    std::vector<Head> heads;
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].keyframes.empty())
            heads.push_back({tracks[i].keyframes.front().time, i, 0});
    makeHeap(heads);
    std::vector<double> times;
    times.reserve(total);
    while (!heads.empty())
    {
        Head& head = heads.front();
        if (times.empty() || times.back() != head.time)
            times.push_back(head.time);
        const auto& keyframes = tracks[head.track].keyframes;
        if (++head.position < keyframes.size())
        {
            if (head.position + 1 < keyframes.size())
                prefetch(&keyframes[head.position + 1]);
            replaceTop(heads, keyframes[head.position].time);
        }
        else
            popTop(heads);
    }
    times.shrink_to_fit();
    return times;
}

KeyframeCursors::KeyframeCursors(std::span<const ObjectTrack> tracks)
    : tracks_(tracks), next_(tracks.size(), 0), current_(tracks.size(), 0)
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (!tracks[i].keyframes.empty() && !std::isnan(tracks[i].keyframes.front().time))
            pending_.push_back({tracks[i].keyframes.front().time, i});
    makeHeap(pending_);
}

bool KeyframeCursors::nextTime(double& t) const
{
    if (pending_.empty() && early_.empty())
        return false;
    if (early_.empty())
        t = pending_.front().time;
    else if (pending_.empty())
        t = early_.front();
    else
        t = std::min(pending_.front().time, early_.front());
    return true;
}

std::span<const std::size_t> KeyframeCursors::advance(double t)
{
    changed_.clear();
    while (!early_.empty() && early_.front() <= t)
    {
        std::pop_heap(early_.begin(), early_.end(), std::greater<>());
        early_.pop_back();
    }
    const double limit = t + timeTolerance;
    while (!pending_.empty() && pending_.front().time <= limit)
    {
        const std::size_t track = pending_.front().track;
        const auto& keyframes = tracks_[track].keyframes;
        std::size_t& next = next_[track];
        std::size_t& current = current_[track];
        const std::size_t before = current;
        const std::size_t first = next;
        while (next < keyframes.size() && keyframes[next].time <= limit)
        {
            if (!keyframes[next].glitch)
                current = next + 1;
            if (keyframes[next].time > t)
            {
                early_.push_back(keyframes[next].time);
                std::push_heap(early_.begin(), early_.end(), std::greater<>());
            }
            ++next;
        }
        passed_ += next - first;
        if (current != before)
        {
            changed_.push_back(track);
            if (before == 0)
                ++active_;
        }
        // A track stops at a keyframe time that is not a number: no time ever reaches it.
        if (next < keyframes.size() && !std::isnan(keyframes[next].time))
        {
            if (next + 1 < keyframes.size())
                prefetch(&keyframes[next + 1]);
            replaceTop(pending_, keyframes[next].time);
        }
        else
            popTop(pending_);
    }
    return changed_;
}
void sweepKeyframeTimes(std::span<const ObjectTrack> tracks, KeyframeCursors& cursors,
                        const std::function<void(double, std::span<const std::size_t>)>& step)
{
    sweepKeyframeTimesWithin(tracks, cursors, std::numeric_limits<std::size_t>::max(), step);
}

bool sweepKeyframeTimesWithin(std::span<const ObjectTrack> tracks, KeyframeCursors& cursors, std::size_t maxPassed,
                              const std::function<void(double, std::span<const std::size_t>)>& step)
{
    const auto stepWithin = [&](double t)
    {
        const auto changed = cursors.advance(t);
        if (cursors.passedCount() > maxPassed)
            return false;
        step(t, changed);
        return true;
    };
    if (keyframesInOrder(tracks))
    {
        // The cursors know the next time: no list of every time is needed.
        double t = 0.0;
        while (cursors.nextTime(t))
            if (!stepWithin(t))
                return false;
        return true;
    }
    for (const double t : allKeyframeTimes(tracks))
        if (!stepWithin(t))
            return false;
    return true;
}
} // namespace quillon

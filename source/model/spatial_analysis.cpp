/*
 * Flattens a document's graph of objects, packs and channels into tracks and speaker positions,
 * then measures how close the tracks come. Walker descends from each object through its packs to
 * their channels, carrying the object's own values in an ObjectInfo, and appends directly to the
 * result. The reference, keyframe and speaker limits share one stop flag, so what was added before
 * a stop remains. The proximity pass reads the finished tracks and therefore follows the walk.
 */
#include "model/spatial_analysis.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quillon
{
namespace
{
/** What a channel of an object takes from the object. */
struct ObjectInfo
{
    std::string id;
    std::string name;
    double start = 0.0;
    float gain = 1.0f;
    bool muted = false;
};

ObjectInfo objectInfo(const adm::AudioObject& object)
{
    ObjectInfo info;
    info.id = object.id.text();
    info.name = object.name.empty() ? info.id : object.name;
    info.start = object.start ? object.start->seconds() : 0.0;
    info.gain = object.gain ? static_cast<float>(object.gain->linear()) : 1.0f;
    info.muted = object.mute.value_or(false);
    return info;
}

/** Walks the objects of a document into a record, within the limits. */
class Walker
{
  public:
    // Stamps begin at 0, which no object uses because walk passes 1 + index, so every pack starts
    // unvisited.
    Walker(const adm::Document& document, const SpatialLimits& limits, SpatialAnalysis& result)
        : packs_(document.audioPackFormats()), limits_(limits), maxKeyframes_(keyframeLimit(document, limits)),
          result_(result), visitedBy_(packs_.size(), 0)
    {
    }

    /** Walks every object; false when a limit stopped the walk. */
    bool walk(std::span<const adm::AudioObject> objects)
    {
        for (std::size_t i = 0; i < objects.size() && !stopped_; ++i)
        {
            const ObjectInfo info = objectInfo(objects[i]);
            for (const auto* pack : objects[i].packFormats)
                if (!stopped_ && follow())
                    walkPack(*pack, i + 1, info);
        }
        return !stopped_;
    }

  private:
    /** Counts one reference followed; false (and the walk stops) past the limit. */
    bool follow()
    {
        // A limit of 2 lets two references through; the third call sets the flag that ends all the
        // loops.
        if (references_ >= limits_.maxReferences)
            stopped_ = true;
        else
            ++references_;
        return !stopped_;
    }

    /** Marks a pack as visited by the object of the given stamp; false when it already was. */
    bool firstVisit(const adm::AudioPackFormat& pack, std::size_t stamp)
    {
        const auto index = static_cast<std::size_t>(&pack - packs_.data());
        if (index >= packs_.size())
            return true; // not one of the document's packs: nothing to remember it by
        // Stamps need no clearing between objects: the 2 left by the second object does not match
        // the third object's 3.
        if (visitedBy_[index] == stamp)
            return false;
        visitedBy_[index] = stamp;
        return true;
    }

    /** The pack's channels, then its nested packs depth first, each pack once per object. An explicit stack
        keeps deep nesting off the call stack. */
    void walkPack(const adm::AudioPackFormat& root, std::size_t stamp, const ObjectInfo& info)
    {
        if (!firstVisit(root, stamp))
            return;
        stack_.clear();
        walkChannels(root, info);
        stack_.emplace_back(&root, 0);
        while (!stack_.empty() && !stopped_)
        {
            // Both names refer into the stack, which emplace_back may reallocate, so nextChild
            // advances before the push and neither is used after it.
            auto& [pack, nextChild] = stack_.back();
            if (nextChild == pack->packFormats.size())
            {
                stack_.pop_back();
                continue;
            }
            const adm::AudioPackFormat& child = *pack->packFormats[nextChild++];
            // The reference is counted before the visit check, so a repeated pack still uses
            // budget. If A nests B and B nests A, the second arrival at A is refused and the loop
            // ends.
            if (follow() && firstVisit(child, stamp))
            {
                walkChannels(child, info);
                stack_.emplace_back(&child, 0);
            }
        }
    }

    void walkChannels(const adm::AudioPackFormat& pack, const ObjectInfo& info)
    {
        for (const auto* channel : pack.channelFormats)
            if (!stopped_ && follow())
                walkChannel(*channel, info);
    }

    void walkChannel(const adm::AudioChannelFormat& channel, const ObjectInfo& info)
    {
        // Objects blocks take precedence: a channel holding both kinds yields only a track, and
        // one with neither yields nothing.
        if (!channel.objectsBlocks.empty())
            addTrack(channel, info);
        else if (!channel.directSpeakersBlocks.empty())
            addSpeaker(channel, info);
    }

    void addTrack(const adm::AudioChannelFormat& channel, const ObjectInfo& info)
    {
        const auto& blocks = channel.objectsBlocks;
        // keyframes_ never exceeds the maximum, so the subtraction cannot wrap. With 250 of 256
        // used, a channel of 6 blocks fits and one of 7 stops the walk; a track is never cut
        // short.
        if (blocks.size() > maxKeyframes_ - keyframes_)
        {
            stopped_ = true;
            return;
        }
        keyframes_ += blocks.size();
        ObjectTrack track{info.id, info.name, {}, {}, info.gain, info.muted};
        track.keyframes.reserve(blocks.size());
        for (const auto& block : blocks)
        {
            track.keyframes.push_back(keyframeFromBlock(block));
            // Block times count from the object's start: start 10 s and rtime 2.5 s give 12.5 s.
            track.keyframes.back().time += info.start;
        }
        // Most documents list their blocks in time order; equal times keep the document's order.
        const auto earlier = [](const ObjectKeyframe& a, const ObjectKeyframe& b) { return a.time < b.time; };
        if (!std::is_sorted(track.keyframes.begin(), track.keyframes.end(), earlier))
            std::stable_sort(track.keyframes.begin(), track.keyframes.end(), earlier);
        // Must follow the sort, because spikes are found by comparing keyframes in time order.
        track.markGlitches(0.1, 0.15f);
        result_.objects.push_back(std::move(track));
    }

    void addSpeaker(const adm::AudioChannelFormat& channel, const ObjectInfo& info)
    {
        SpeakerPosition speaker;
        speaker.objectName = info.name;
        // walkChannel has made sure that there is a first block. The speaker is consulted even
        // after a false result, to tell an LFE from a channel that is simply dropped.
        if (speakerPositionFor(channel.directSpeakersBlocks.front(), channel.name, speaker))
        {
            if (result_.speakers.size() >= limits_.maxSpeakers)
                stopped_ = true;
            else
                result_.speakers.push_back(std::move(speaker));
        }
        else if (speaker.isLfe() && result_.lfeCount < std::numeric_limits<std::int32_t>::max())
            ++result_.lfeCount;
    }

    // Must stay declared before visitedBy_, which takes its size from it: members are initialised
    // in declaration order.
    std::span<const adm::AudioPackFormat> packs_;
    // Held by reference, so the limits must outlive the walker.
    const SpatialLimits& limits_;
    const std::size_t maxKeyframes_;
    SpatialAnalysis& result_;
    /** Per pack of the document, the stamp (1 + index) of the last object that visited it. */
    std::vector<std::size_t> visitedBy_;
    // Each entry is a pack and the index of its next nested pack to follow.
    std::vector<std::pair<const adm::AudioPackFormat*, std::size_t>> stack_;
    std::size_t keyframes_ = 0;
    std::uint64_t references_ = 0;
    bool stopped_ = false;
};
} // namespace

std::size_t keyframeLimit(const adm::Document& document, const SpatialLimits& limits)
{
    std::size_t blocks = 0;
    for (const auto& channel : document.audioChannelFormats())
        blocks += channel.objectsBlocks.size();
    const std::size_t perBlock = limits.keyframesPerBlock;
    // Dividing first avoids overflow in the product. By default 100 blocks allow 400 keyframes, 10
    // blocks give 40 and are raised to 256, and more than 8388608 blocks get the maximum.
    const std::size_t allowed =
        perBlock != 0 && blocks > limits.maxKeyframes / perBlock ? limits.maxKeyframes : blocks * perBlock;
    // The maximum is applied last, so it wins over a larger minKeyframes.
    return std::min(std::max(allowed, limits.minKeyframes), limits.maxKeyframes);
}

bool SpatialAnalysis::timeRange(double& first, double& last) const
{
    // The bounds start crossed and stay so unless a keyframe moves them; a time that is not a
    // number moves neither.
    first = 1e300;
    last = -1e300;
    for (const auto& track : objects)
        for (const auto& keyframe : track.keyframes)
        {
            first = std::min(first, keyframe.time);
            last = std::max(last, keyframe.time);
        }
    if (first > last)
    {
        first = 0.0;
        last = 0.0;
        return false;
    }
    return true;
}

SpatialAnalysis buildSpatialAnalysis(const ParsedAdm& parsed, float proximityThreshold, const SpatialLimits& limits)
{
    SpatialAnalysis result;
    result.proximityThreshold = proximityThreshold;
    const adm::Document* document = parsed.document.get();
    if (document == nullptr)
        return result;
    try
    {
        result.partial = !Walker(*document, limits, result).walk(document->audioObjects());
        // Uses the same default budget as the search below, so the flag matches the tracks that
        // are really paired.
        result.partial = result.partial || proximityTrackCount(result) < result.objects.size();
        result.proximities = findObjectProximities(result, proximityThreshold);
        result.closePairs = static_cast<std::int32_t>(std::count_if(
            result.proximities.begin(), result.proximities.end(), [](const ObjectProximity& p) { return p.close; }));
    }
    catch (...)
    {
        // The record as built so far, without proximities.
        result.proximities.clear();
        // Reset along with the list, so that the count agrees with it even if the failure came
        // after the search.
        result.closePairs = 0;
        result.partial = true;
    }
    return result;
}
} // namespace quillon

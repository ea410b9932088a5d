/*
 * Builds keyframes from Objects blocks and reads a finished track. keyframeFromBlock converts one
 * block, turning polar positions and angular sizes into cartesian lengths through
 * polarToCartesian. Once the caller has put the keyframes in time order, markGlitches compares
 * neighbours to flag spikes, and stateAt finds the current keyframe by binary search and blends
 * from the one before it. Both depend on ascending times.
 */
#include "model/object_track.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace quillon
{
namespace
{
constexpr float pi = 3.1415927f;
constexpr float radiansPerDegree = pi / 180.0f;
// Lets a query that rounding put just below a keyframe's time still find that keyframe.
constexpr double timeTolerance = 1e-9;

float distanceBetween(const ObjectKeyframe& a, const ObjectKeyframe& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/** The index of the keyframe that ends a spike leaving keyframe `base`, or 0 when the window (or the look-ahead)
    ends first. */
std::size_t spikeReturn(const std::vector<ObjectKeyframe>& keyframes, std::size_t base, double window, float threshold)
{
    const ObjectKeyframe& origin = keyframes[base];
    // Exclusive bound: the last index looked at is base + 64, or the track's last keyframe.
    const std::size_t end = std::min(keyframes.size(), base + 1 + maxGlitchLookahead);
    float peak = 0.0f;
    for (std::size_t n = base + 1; n < end && keyframes[n].time - origin.time <= window; ++n)
    {
        const float u = distanceBetween(origin, keyframes[n]);
        // The first keyframe after the base can only set the peak. A peak of 0.4 needs a return to
        // below 0.14; from a peak of about 0.57 upwards the fixed 0.2 decides.
        if (n > base + 1 && peak > threshold && u < std::min(0.35f * peak, 0.2f))
            return n;
        peak = std::max(peak, u);
    }
    // A return is at least base + 2, so 0 is free to mean none.
    return 0;
}
} // namespace

void ObjectTrack::markGlitches(double windowSeconds, float jumpThreshold)
{
    glitchTimes.clear();
    for (auto& keyframe : keyframes)
        keyframe.glitch = false;
    std::size_t i = 0;
    // A spike needs a base, an excursion and a return. Adding to i, not subtracting from the size,
    // avoids unsigned wrap on tracks shorter than two keyframes.
    while (i + 2 < keyframes.size())
    {
        if (distanceBetween(keyframes[i], keyframes[i + 1]) <= jumpThreshold)
        {
            ++i;
            continue;
        }
        const std::size_t back = spikeReturn(keyframes, i, windowSeconds, jumpThreshold);
        if (back == 0)
        {
            ++i;
            continue;
        }
        for (std::size_t k = i + 1; k < back; ++k)
            keyframes[k].glitch = true;
        glitchTimes.push_back(keyframes[i + 1].time);
        // The return keyframe stays unflagged and becomes the next base, so a new spike may start
        // right there.
        i = back;
    }
}

bool ObjectTrack::stateAt(double t, ObjectKeyframe& out) const noexcept
{
    const double limit = t + timeTolerance;
    // Written so that a time that is not a number finds no keyframe.
    if (keyframes.empty() || !(keyframes.front().time <= limit))
        return false;
    // Finds the first keyframe beyond the limit, so the last of several equal times wins. The
    // check above guarantees that one keyframe precedes it.
    const auto after =
        std::upper_bound(keyframes.begin(), keyframes.end(), limit,
                         [](double time, const ObjectKeyframe& keyframe) { return time < keyframe.time; });
    const auto k = after - 1;
    out = *k;
    // The first keyframe has nothing to move from, and a length that is zero or not a number must
    // not reach the division.
    if (k == keyframes.begin() || !(k->interpolationLength > 0.0) || t >= k->time + k->interpolationLength)
        return true;
    // The tolerance can select a keyframe slightly after t, which would make the fraction negative
    // without the clamp. With a keyframe at 2.0 s and length 0.5, t = 2.1 gives 0.2.
    const float f = static_cast<float>(std::clamp((t - k->time) / k->interpolationLength, 0.0, 1.0));
    const ObjectKeyframe& p = *(k - 1);
    out.x = p.x + (k->x - p.x) * f;
    out.y = p.y + (k->y - p.y) * f;
    out.z = p.z + (k->z - p.z) * f;
    return true;
}

ObjectKeyframe keyframeFromBlock(const adm::ObjectsBlock& block)
{
    ObjectKeyframe keyframe;
    keyframe.time = block.rtime ? block.rtime->seconds() : 0.0;
    keyframe.width = block.width.value_or(0.0f);
    keyframe.height = block.height.value_or(0.0f);
    keyframe.depth = block.depth.value_or(0.0f);
    keyframe.gain = block.gain ? static_cast<float>(block.gain->linear()) : 1.0f;
    if (block.jumpPosition.value_or(false))
        keyframe.interpolationLength = block.interpolationLength.value_or(0.0);
    else
        keyframe.interpolationLength = block.duration ? block.duration->seconds() : 0.0;

    float distance = 1.0f;
    if (const auto* cartesian = std::get_if<adm::CartesianPosition>(&block.position))
    {
        keyframe.x = cartesian->x;
        keyframe.y = cartesian->y;
        keyframe.z = cartesian->z.value_or(0.0f);
    }
    else if (const auto* spherical = std::get_if<adm::SphericalPosition>(&block.position))
    {
        distance = spherical->distance.value_or(1.0f);
        polarToCartesian(spherical->azimuth, spherical->elevation, distance, keyframe.x, keyframe.y, keyframe.z);
        keyframe.polar = true;
    }

    if (keyframe.polar)
    {
        // Width and height are angles: the half angle's chord at the object's distance, depth a length.
        const float w = std::clamp(keyframe.width, 0.0f, 180.0f);
        const float h = std::clamp(keyframe.height, 0.0f, 180.0f);
        // A width of 60 degrees at distance 1 gives sin(30) = 0.5. The clamp to 180 keeps the half
        // angle within 90, where a larger width never gives a smaller extent.
        const float horizontal = std::sin(w * 0.5f * pi / 180.0f) * distance;
        keyframe.extentX = std::max(std::max(keyframe.depth, 0.0f) * 0.5f, horizontal);
        keyframe.extentY = keyframe.extentX;
        keyframe.extentZ = std::sin(h * 0.5f * pi / 180.0f) * distance;
    }
    else
    {
        // Cartesian sizes are taken whole, not halved; depth runs along y and height along z.
        keyframe.extentX = std::max(keyframe.width, 0.0f);
        keyframe.extentY = std::max(keyframe.depth, 0.0f);
        keyframe.extentZ = std::max(keyframe.height, 0.0f);
    }
    return keyframe;
}

void polarToCartesian(float azimuthDeg, float elevationDeg, float distance, float& x, float& y, float& z)
{
    const float az = azimuthDeg * radiansPerDegree;
    const float el = elevationDeg * radiansPerDegree;
    x = -std::sin(az) * std::cos(el) * distance;
    y = std::cos(az) * std::cos(el) * distance;
    z = std::sin(el) * distance;
}
} // namespace quillon

/*
 * Hands a host the meter's published values through a reference-counted interface, without locks.
 * The object keeps no values of its own: it refers to the processor's atomics and loads them at
 * each call. A successful query counts a reference, and release gives it back without ever
 * destroying the object.
 */
#include "engine/live_loudness_readout.h"

#include <algorithm>

namespace quillon
{
LiveLoudnessReadout::LiveLoudnessReadout(const std::array<std::atomic<float>, readingCount>& publishedReadings,
                                         const std::atomic<std::int32_t>& meteredChannelCount) noexcept
    : readings(publishedReadings), channelCount(meteredChannelCount)
{
}

bool LiveLoudnessReadout::answers(const Steinberg::TUID queried) noexcept
{
    return Steinberg::FUnknownPrivate::iidEqual(queried, ILiveLoudness_iid);
}

Steinberg::tresult PLUGIN_API LiveLoudnessReadout::queryInterface(const Steinberg::TUID queried, void** object)
{
    if (object == nullptr)
        return Steinberg::kInvalidArgument;
    if (answers(queried) || Steinberg::FUnknownPrivate::iidEqual(queried, Steinberg::FUnknown_iid))
    {
        addRef();
        *object = static_cast<ILiveLoudness*>(this);
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API LiveLoudnessReadout::addRef()
{
    return ++references;
}

Steinberg::uint32 PLUGIN_API LiveLoudnessReadout::release()
{
    // Never below the processor's own reference.
    Steinberg::uint32 current = references.load();
    // A failed exchange reloads `current`, so the test against 1 is made afresh each time and
    // simultaneous releases cannot take the count below 1.
    while (current > 1 && !references.compare_exchange_weak(current, current - 1))
    {
    }
    return current > 1 ? current - 1 : current;
}

Steinberg::tresult PLUGIN_API LiveLoudnessReadout::getReadings(float* values, Steinberg::int32 count,
                                                               Steinberg::int32* meteredChannels)
{
    if (count < 0)
        return Steinberg::kInvalidArgument;
    if (values != nullptr)
    {
        // A count above readingCount is cut, and the rest of the caller's array stays untouched.
        // Each value is loaded on its own, so one call may mix readings of two updates.
        const int n = std::min<int>(count, readingCount);
        for (int i = 0; i < n; ++i)
            values[i] = readings[static_cast<size_t>(i)].load();
    }
    if (meteredChannels != nullptr)
        *meteredChannels = channelCount.load();
    return Steinberg::kResultOk;
}
} // namespace quillon

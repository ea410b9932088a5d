#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/live_loudness_interface.h"

namespace quillon
{
/** The processor's answer to ILiveLoudness: reads its published readings and metered channel count. Owned by
    the processor, which outlives every reference a host holds through its component; the reference count is
    kept for the host's sake and never deletes the object. */
class LiveLoudnessReadout final : public ILiveLoudness
{
  public:
    LiveLoudnessReadout(const std::array<std::atomic<float>, readingCount>& readings,
                        const std::atomic<std::int32_t>& channelCount) noexcept;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API getReadings(float* values, Steinberg::int32 count,
                                              Steinberg::int32* meteredChannels) override;

    /** Answers a query made of the processor: this object (counted) for ILiveLoudness or FUnknown. */
    static bool answers(const Steinberg::TUID queried) noexcept;

  private:
    const std::array<std::atomic<float>, readingCount>& readings;
    const std::atomic<std::int32_t>& channelCount;
    std::atomic<Steinberg::uint32> references{1};
};
} // namespace quillon

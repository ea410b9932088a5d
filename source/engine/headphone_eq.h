#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/eq_design.h"
#include "engine/headphone_profile.h"

namespace quillon
{
/** A prepared filter set of the headphone chain: the stages in order and the
    linear output gain. */
struct FilterSlot
{
    /** Most stages of one chain: two profiles of at most 32 used bands each. */
    static constexpr int maxStages = 64;

    /** Stages in use, 0..maxStages. */
    std::int32_t stageCount = 0;
    /** Linear gain applied after the stages (preamps and automatic preamp). */
    float gain = 1.0f;
    std::array<Biquad, maxStages> stages{};
};

/** Designs the headphone chain into a slot without allocating: the used bands
    of the correction, then of the simulation when `simulationOn`, and the gain
    from the chain's preamps and its automatic preamp. */
void designFilterSlot(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, bool simulationOn,
                      double sampleRate, FilterSlot& slot);

/** Equalises the two channels of the binaural output with the listener's
    correction profile and, when the simulation is on, a simulated headphone
    profile after it.

    The message thread designs each new filter set into one of three slots and
    hands it over through one atomic word; `process`, on the audio thread,
    adopts the newest set at the start of a block and never locks, allocates
    or waits. */
class HeadphoneEq
{
  public:
    /** Rate 48000 Hz, empty profiles, simulation on: the audio passes unchanged. */
    HeadphoneEq() = default;

    HeadphoneEq(const HeadphoneEq&) = delete;
    HeadphoneEq& operator=(const HeadphoneEq&) = delete;

    /** Sets the rate of the designs (48000 Hz when it is not a positive finite
        number), clears the filter states and publishes a new design. Message
        thread, only while the audio thread is not inside `process` (the
        playback engine suspends rendering around it). */
    void setSampleRate(double rate);

    /** Copies the correction and simulation profiles and the simulation switch
        and publishes the new design. Message thread; "no profile" is an empty
        profile. */
    void setProfiles(const HeadphoneProfile& correctionProfile, const HeadphoneProfile& simulationProfile,
                     bool simulationEnabled);

    /** Designs the current chain into the free slot and publishes it. Message thread. */
    void rebuildFilters();

    /** Filters a block in place; a null channel is skipped. Audio thread only:
        no allocation, no lock, no wait. */
    void process(float* left, float* right, int numSamples) noexcept;

  private:
    static constexpr std::int32_t newSlotFlag = 4;
    static constexpr std::int32_t slotIndexMask = 3;

    void rebuildFiltersLocked();

    std::array<FilterSlot, 3> slots{};
    /** Bits 0-1 a slot index; `newSlotFlag` set while the audio thread has not yet taken it. */
    std::atomic<std::int32_t> publishedSlot{1};
    /** The slot `process` runs (audio thread only). */
    std::int32_t audioSlot = 0;
    /** The slot the next design fills (under `mutex`). */
    std::int32_t writeSlot = 2;
    /** Transposed direct-form II states per channel and stage position; they
        survive a slot change and are cleared only by `setSampleRate`. */
    double z1[2][FilterSlot::maxStages]{};
    double z2[2][FilterSlot::maxStages]{};

    std::mutex mutex;
    double sampleRate = 48000.0;
    HeadphoneProfile correction;
    HeadphoneProfile simulation;
    bool simulationOn = true;
};
} // namespace quillon

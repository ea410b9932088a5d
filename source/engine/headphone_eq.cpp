/*
 * Designs the headphone chain on the message thread and runs it on the audio thread. Three slots
 * rotate between the two: one to write, one running and one parked in publishedSlot. An atomic
 * exchange swaps ownership, so neither side touches a slot the other holds. The mutex guards the
 * settings and the write side; process does not take it. Filter states belong to the channels, not
 * to the slots, so a new design carries on from the states the old one left.
 */
#include "engine/headphone_eq.h"

#include <cmath>

namespace quillon
{
namespace
{
/** Runs the stages of a slot over `Channels` channels side by side, each with
    its own states, in transposed direct form II. */
template <int Channels>
void runStages(const FilterSlot& slot, float* const (&channels)[Channels], int numSamples,
               double (*z1)[FilterSlot::maxStages], double (*z2)[FilterSlot::maxStages]) noexcept
{
    const int stageCount = slot.stageCount;
    const float gain = slot.gain;
    for (int i = 0; i < numSamples; ++i)
    {
        double x[Channels];
        for (int c = 0; c < Channels; ++c)
            x[c] = channels[c][i];
        for (int k = 0; k < stageCount; ++k)
        {
            const Biquad& q = slot.stages[static_cast<std::size_t>(k)];
            for (int c = 0; c < Channels; ++c)
            {
                // y has to use z1 before it is overwritten, and z1 the z2 of the previous sample;
                // the output then feeds the next stage.
                const double y = q.b0 * x[c] + z1[c][k];
                z1[c][k] = q.b1 * x[c] - q.a1 * y + z2[c][k];
                z2[c][k] = q.b2 * x[c] - q.a2 * y;
                x[c] = y;
            }
        }
        for (int c = 0; c < Channels; ++c)
            channels[c][i] = static_cast<float>(x[c]) * gain;
    }
}
} // namespace

void designFilterSlot(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, bool simulationOn,
                      double sampleRate, FilterSlot& slot)
{
    slot.stageCount = 0;
    auto addStages = [&](const HeadphoneProfile& profile)
    {
        forEachUsedEqBand(profile,
                          [&](const EqBand& band)
                          {
                              if (slot.stageCount < FilterSlot::maxStages)
                                  slot.stages[static_cast<std::size_t>(slot.stageCount++)] =
                                      designEqBiquad(band, sampleRate);
                          });
    };
    addStages(correction);
    if (simulationOn)
        addStages(simulation);

    const EqPreamps preamps = computeEqPreamps(correction, simulation, sampleRate);
    // The automatic preamp was worked out from curves that already hold the profile preamps, so it
    // is added to them: -6 dB with an automatic -1 dB gives -7 dB, a gain of about 0.447.
    const double chainPreampDb =
        correction.preampDb + (simulationOn ? simulation.preampDb + preamps.withSimulationDb : preamps.correctionDb);
    slot.gain = static_cast<float>(std::pow(10.0, chainPreampDb / 20.0));
}

void HeadphoneEq::setSampleRate(double rate)
{
    {
        std::lock_guard lock(mutex);
        sampleRate = rate > 0.0 && std::isfinite(rate) ? rate : 48000.0;
    }
    // The audio thread is not running here (the engine suspends rendering).
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < FilterSlot::maxStages; ++k)
        {
            z1[ch][k] = 0.0;
            z2[ch][k] = 0.0;
        }
    // Called after the lock is released, because it takes the same non-recursive mutex and would
    // deadlock.
    rebuildFilters();
}

void HeadphoneEq::setProfiles(const HeadphoneProfile& correctionProfile, const HeadphoneProfile& simulationProfile,
                              bool simulationEnabled)
{
    std::lock_guard lock(mutex);
    correction = correctionProfile;
    simulation = simulationProfile;
    simulationOn = simulationEnabled;
    rebuildFiltersLocked();
}

void HeadphoneEq::rebuildFilters()
{
    std::lock_guard lock(mutex);
    rebuildFiltersLocked();
}

void HeadphoneEq::rebuildFiltersLocked()
{
    designFilterSlot(correction, simulation, simulationOn, sampleRate, slots[static_cast<std::size_t>(writeSlot)]);
    // The slot given back is free: the audio thread's former slot, or an
    // earlier design it never took.
    writeSlot = publishedSlot.exchange(writeSlot | newSlotFlag, std::memory_order_acq_rel) & slotIndexMask;
}

void HeadphoneEq::process(float* left, float* right, int numSamples) noexcept
{
    // The flag is tested first: exchanging without it would give up the running slot for an older
    // one. Example: from 1 published, 0 running and 2 free, a design publishes 2 and gets 1 back;
    // process then runs 2 and leaves 0 behind without the flag.
    if ((publishedSlot.load(std::memory_order_acquire) & newSlotFlag) != 0)
        audioSlot = publishedSlot.exchange(audioSlot, std::memory_order_acq_rel) & slotIndexMask;

    const FilterSlot& slot = slots[static_cast<std::size_t>(audioSlot)];
    if (left != nullptr && right != nullptr)
    {
        // Both channels in one pass: their filter recursions overlap in time.
        float* const both[2] = {left, right};
        runStages<2>(slot, both, numSamples, z1, z2);
        return;
    }
    // The pointer offset picks the channel's own row of states; a skipped channel keeps its states
    // as they were.
    for (int ch = 0; ch < 2; ++ch)
    {
        float* const one[1] = {ch == 0 ? left : right};
        if (one[0] != nullptr)
            runStages<1>(slot, one, numSamples, z1 + ch, z2 + ch);
    }
}
} // namespace quillon

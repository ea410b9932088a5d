#include "engine/headphone_eq.h"

#include <cmath>

namespace quillon
{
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
    if ((publishedSlot.load(std::memory_order_acquire) & newSlotFlag) != 0)
        audioSlot = publishedSlot.exchange(audioSlot, std::memory_order_acq_rel) & slotIndexMask;

    const FilterSlot& slot = slots[static_cast<std::size_t>(audioSlot)];
    const int stageCount = slot.stageCount;
    float* const channels[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch)
    {
        float* samples = channels[ch];
        if (samples == nullptr)
            continue;
        double* s1 = z1[ch];
        double* s2 = z2[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            double x = samples[i];
            for (int k = 0; k < stageCount; ++k)
            {
                const Biquad& q = slot.stages[static_cast<std::size_t>(k)];
                const double y = q.b0 * x + s1[k];
                s1[k] = q.b1 * x - q.a1 * y + s2[k];
                s2[k] = q.b2 * x - q.a2 * y;
                x = y;
            }
            samples[i] = static_cast<float>(x) * slot.gain;
        }
    }
}
} // namespace quillon

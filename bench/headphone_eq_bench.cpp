#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/headphone_eq.h"
#include "engine/headphone_profile_text.h"

using namespace quillon;

namespace
{
/** A profile of `count` peaking bands spread over the audible range. */
HeadphoneProfile manyBands(int count)
{
    HeadphoneProfile profile;
    for (int i = 0; i < count; ++i)
        profile.bands.push_back({EqBandType::PK, true, 30.0 * (1.0 + i * 20.0), i % 2 == 0 ? 2.0 : -2.0, 1.5});
    return profile;
}
} // namespace

// One stereo block of 512 frames through a chain of 4, 32 and 64 stages: the
// audio-thread cost of the headphone correction.
static void BM_HeadphoneEqProcess(benchmark::State& state)
{
    const int stages = static_cast<int>(state.range(0));
    HeadphoneEq eq;
    if (stages == 4)
        eq.setProfiles(builtinHeadphoneProfiles()[0], {}, true);
    else
        eq.setProfiles(manyBands(std::min(stages, 32)), manyBands(stages - std::min(stages, 32)), true);

    std::mt19937 generator(1);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    std::vector<float> left(512);
    std::vector<float> right(512);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = distribution(generator);
    for (auto _ : state)
    {
        eq.process(left.data(), right.data(), static_cast<int>(left.size()));
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_HeadphoneEqProcess)->Arg(4)->Arg(32)->Arg(64);

// A new design on the message thread: the cookbook formulas and the two
// automatic-preamp curves (201 + 241 points) for a correction and a simulation.
static void BM_HeadphoneEqSetProfiles(benchmark::State& state)
{
    const auto builtins = builtinHeadphoneProfiles();
    HeadphoneEq eq;
    for (auto _ : state)
        eq.setProfiles(builtins[1], builtins[3], true);
}
BENCHMARK(BM_HeadphoneEqSetProfiles);

// Reading a profile text of 32 filter lines.
static void BM_ParseHeadphoneProfile(benchmark::State& state)
{
    const std::string text = headphoneProfileToText(manyBands(32));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseHeadphoneProfile(text));
}
BENCHMARK(BM_ParseHeadphoneProfile);

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/binaural_renderer.h"
#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"

using namespace quillon;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void binauralOnly(benchmark::State& state)
{
    const SpeakerLayout layout = findSpeakerLayout("7.1.4");
    BinauralRenderer renderer;
    if (state.range(0) != 0)
        renderer.setHrtfSet(loadBuiltinHrtfSet(rate, layout, HrtfLoadOptions{1, 1, -4.0f}).set);
    renderer.prepare(rate, layout, block);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<std::vector<float>> feeds(12, std::vector<float>(block));
    std::vector<const float*> pointers;
    for (auto& feed : feeds)
    {
        for (float& x : feed)
            x = noise(random);
        pointers.push_back(feed.data());
    }
    std::vector<float> left(block), right(block);
    for (auto _ : state)
    {
        renderer.process(pointers.data(), 12, block, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["realtime"] = benchmark::Counter(block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(binauralOnly)->Arg(0)->Arg(1)->ArgNames({"hrir"});

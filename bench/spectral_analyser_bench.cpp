// The spectral analyser on three minutes of a stereo signal at 48 kHz, fed in blocks of 4096 frames as the
// offline render hands them over, and the spectral-difference notes between two such series. The
// "x_realtime" counter says how many times faster than real time the analyser runs.

#include "engine/spectral_analyser.h"
#include "engine/spectral_notes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using namespace quillon;

constexpr double rate = 48000.0;
constexpr double seconds = 180.0;
constexpr int block = 4096;

/** One block of seeded noise per channel, reused over the programme. */
std::vector<std::vector<float>> noiseBlock(int channels)
{
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels), std::vector<float>(block));
    std::uint32_t state = 1;
    for (auto& channel : samples)
        for (auto& x : channel)
        {
            state = state * 1664525u + 1013904223u;
            x = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
    return samples;
}

SpectralFrames analyse(const std::vector<std::vector<float>>& samples)
{
    SpectralAnalyser analyser;
    analyser.prepare(rate);
    std::vector<const float*> pointers;
    for (const auto& channel : samples)
        pointers.push_back(channel.data());
    const auto blocks = static_cast<std::int64_t>(seconds * rate / block);
    for (std::int64_t b = 0; b < blocks; ++b)
        analyser.process(pointers.data(), static_cast<int>(pointers.size()), block);
    return analyser.takeFrames();
}

void BM_SpectralAnalyserStereo(benchmark::State& state)
{
    const auto samples = noiseBlock(2);
    std::int64_t frames = 0;
    for (auto _ : state)
        frames = analyse(samples).frameCount();
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SpectralDifferenceNotes(benchmark::State& state)
{
    const auto render = analyse(noiseBlock(2));
    auto stereo = render;
    // Two bands raised over a minute in the middle, so that the passes find a passage.
    const auto count = stereo.frameCount();
    for (std::int64_t k = count / 3; k < 2 * count / 3; ++k)
        for (int b : {5, 6})
            stereo.levels[static_cast<std::size_t>(k * 13 + b)] += 10.0f;
    std::size_t notes = 0;
    for (auto _ : state)
        notes = spectralDifferenceNotes(render, stereo, 0.0).size();
    state.counters["notes"] = static_cast<double>(notes);
}
} // namespace

BENCHMARK(BM_SpectralAnalyserStereo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpectralDifferenceNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

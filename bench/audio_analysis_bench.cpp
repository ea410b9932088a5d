// The whole-file analysis against a loudness-only pass of libebur128 (integrated loudness, loudness range and
// true peak of every channel) over the same generated file: a 7.1.4 bed plus 16 objects, 28 tracks, 48 kHz,
// 24-bit, three minutes. Prints the time ratio and the heap peak of the analysis.

#include "engine/audio_analysis.h"
#include "engine/channel_weights.h"
#include "engine/speaker_layouts.h"
#include "model/bw64_reader.h"
#include "support/benchmark_programme.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace quillon;

using testing::BenchmarkProgramme;
constexpr uint32_t rate = BenchmarkProgramme::rate;
constexpr int channels = BenchmarkProgramme::channels;
constexpr double seconds = BenchmarkProgramme::seconds;

std::vector<TrackRow> trackTable()
{
    return BenchmarkProgramme::trackTable();
}

const BenchmarkProgramme& generatedFile()
{
    return BenchmarkProgramme::instance();
}

// Wall seconds of the latest pass of each side, kept at file scope because one benchmark needs the
// other's result. Zero in `peerSeconds` means that the libebur128 pass has not run, for example
// under a benchmark filter.
double peerSeconds = 0.0;
double analysisSeconds = 0.0;

/** libebur128's integrated loudness, range and true peak of every channel, fed from the same reader. */
void BM_Libebur128LoudnessOnly(benchmark::State& state)
{
    const auto& file = generatedFile();
    const auto rows = trackTable();
    for (auto _ : state)
    {
        // The clock starts before the file is opened, as the analysis is given only a path and its
        // time includes the opening too.
        const auto started = std::chrono::steady_clock::now();
        bw64::Bw64Reader reader(file.path());
        // `ebur128_destroy` takes the address of the state pointer, so the deleter passes that of
        // its own parameter.
        std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
            ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK),
            [](ebur128_state* s) { ebur128_destroy(&s); });
        // Every channel measured (the LFE too, so that both sides filter and peak 28 channels), with the same
        // weights as the analysis where libebur128 has them.
        for (int c = 0; c < channels; ++c)
            ebur128_set_channel(meter.get(), static_cast<unsigned>(c),
                                rows[c].weight > 1.0f ? EBUR128_LEFT_SURROUND : EBUR128_CENTER);
        // About two million samples a block whatever the channel count: 2097152 / 28 gives 74898
        // whole frames, some 1.6 s at 48 kHz.
        const uint64_t blockFrames = (std::size_t{1} << 21) / channels;
        std::vector<float> samples(blockFrames * channels);
        // A read of zero frames ends the loop; the last block may be shorter, so the meter gets
        // the count read and not the buffer's size.
        while (const auto got = reader.read(samples.data(), blockFrames))
            ebur128_add_frames_float(meter.get(), samples.data(), static_cast<std::size_t>(got));
        double integrated = 0.0;
        double range = 0.0;
        double peak = 0.0;
        ebur128_loudness_global(meter.get(), &integrated);
        ebur128_loudness_range(meter.get(), &range);
        for (int c = 0; c < channels; ++c)
        {
            double channelPeak = 0.0;
            ebur128_true_peak(meter.get(), static_cast<unsigned>(c), &channelPeak);
            // libebur128 gives a linear peak for each channel; the largest is the file's, and is
            // turned into decibels below (0.5 gives about -6.0 dBTP).
            peak = std::max(peak, channelPeak);
        }
        // Stopped only after the queries, because the integrated loudness and the range are worked
        // out in them and belong to the cost.
        peerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        benchmark::DoNotOptimize(integrated);
        state.counters["integrated_LUFS"] = integrated;
        state.counters["range_LU"] = range;
        state.counters["true_peak_dBTP"] = 20.0 * std::log10(peak);
    }
    state.counters["realtime_x"] = seconds / peerSeconds;
}

void BM_AnalyseAudio(benchmark::State& state)
{
    const auto& file = generatedFile();
    const auto rows = trackTable();
    for (auto _ : state)
    {
        // What is already on the heap is noted first and taken off the peak below, so the counter
        // shows only what the analysis adds.
        const auto baseline = quillon::testing::heapCounts().live;
        quillon::testing::resetHeapCounts();
        const auto started = std::chrono::steady_clock::now();
        const auto result = analyseAudioWithTracks(file.path(), [&](int32_t) { return rows; }, 0, {});
        analysisSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!result.ok)
        {
            state.SkipWithError(result.error.c_str());
            return;
        }
        // Capacity counts, not size, as that is what the vectors hold on the heap. These buffers
        // are made during the measured call, so `heap_peak_MB` contains them and `result_MB` shows
        // their part.
        std::size_t resultBytes = 0;
        for (const auto* perChannel : {&result.envelopeMin, &result.envelopeMax, &result.levelSeries,
                                       &result.perceptualSeries, &result.lowBandSeries, &result.highBandSeries})
            for (const auto& values : *perChannel)
                resultBytes += values.capacity() * sizeof(float);
        resultBytes += result.loudnessSeries.capacity() * sizeof(LoudnessPoint);
        state.counters["integrated_LUFS"] = result.allTracksLoudness.integrated;
        state.counters["range_LU"] = result.allTracksLoudness.loudnessRange;
        state.counters["true_peak_dBTP"] = result.allTracksLoudness.truePeak;
        state.counters["heap_peak_MB"] = static_cast<double>(quillon::testing::heapCounts().peak - baseline) / 1e6;
        state.counters["result_MB"] = static_cast<double>(resultBytes) / 1e6;
    }
    state.counters["realtime_x"] = seconds / analysisSeconds;
    // Above 1 the analysis is the slower: 9 s against 6 s gives 1.5. Without a peer time there is
    // nothing to divide by.
    if (peerSeconds > 0.0)
    {
        state.counters["ratio_to_libebur128"] = analysisSeconds / peerSeconds;
        std::printf("analysis %.2f s, libebur128 loudness-only %.2f s: ratio %.2f\n", analysisSeconds, peerSeconds,
                    analysisSeconds / peerSeconds);
    }
}
} // namespace

// The peer first, so that the analysis can report the ratio.
BENCHMARK(BM_Libebur128LoudnessOnly)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// One iteration is a pass over the whole file; real time matches the steady clock behind the
// counters.
BENCHMARK(BM_AnalyseAudio)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The render job on the 28-track, three-minute programme of the analysis benchmark (a 7.1.4 bed and 16 objects
// circling at three heights): one pass rendering 7.1.4 and 5.1, binaural through the built-in set, the meters,
// the fold-down and the pair analysers. Prints how many times faster than real time it runs and the most heap
// it holds beyond its inputs, which stays with the block buffers whatever the file's length.

#include "engine/audio_analysis.h"
#include "engine/binaural_calibration.h"
#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"
#include "support/benchmark_programme.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
using namespace quillon;
using testing::BenchmarkProgramme;

void BM_BuildBinauralCalibration(benchmark::State& state)
{
    const auto& programme = BenchmarkProgramme::instance();
    const auto rows = BenchmarkProgramme::trackTable();
    const auto analysis = analyseAudioWithTracks(programme.path(), [&](int32_t) { return rows; }, 0, {});
    if (!analysis.ok)
    {
        state.SkipWithError(analysis.error.c_str());
        return;
    }
    const auto spatial = testing::circlingObjects(BenchmarkProgramme::objectChannels, BenchmarkProgramme::seconds);
    const auto hrtf = loadBuiltinHrtfSet(BenchmarkProgramme::rate, findSpeakerLayout("7.1.4"), {}).set;
    if (!hrtf)
    {
        state.SkipWithError("no built-in HRIR set");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto before = testing::heapCounts().live;
        testing::resetHeapCounts();
        const auto started = std::chrono::steady_clock::now();
        const auto result = buildBinauralCalibration(programme.path(), analysis, spatial, {}, -1.0f, hrtf);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!result.ok)
        {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.counters["speaker_LUFS"] = result.speakerIntegrated;
        state.counters["full_mix_LUFS"] = result.mixRender.loudness.integrated;
        state.counters["binaural_LUFS"] = result.binauralIntegrated;
        state.counters["binaural_dBTP"] = result.binauralTruePeak;
        state.counters["gain_dB"] = result.gainDb;
        state.counters["speaker_pairs"] = static_cast<double>(result.mixRender.speakerPairs.size());
        state.counters["heap_peak_MB"] = static_cast<double>(testing::heapCounts().peak - before) / 1e6;
        std::printf("render job %.2f s for %.0f s of programme: %.1f x real time\n", seconds,
                    BenchmarkProgramme::seconds, BenchmarkProgramme::seconds / seconds);
    }
    state.counters["realtime_x"] = BenchmarkProgramme::seconds / seconds;
}
} // namespace

BENCHMARK(BM_BuildBinauralCalibration)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

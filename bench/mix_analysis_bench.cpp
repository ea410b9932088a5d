// The mix-analysis rules over the whole-file analysis of the generated programme (a 7.1.4 bed plus 16 objects,
// 28 tracks, three minutes) whose objects circle the room, against the time of that analysis; and the rules over
// one hour of block levels (36,000 blocks of 28 tracks) made in memory.

#include "engine/audio_analysis.h"
#include "model/spatial_analysis.h"
#include "qc/mix_analysis.h"
#include "support/benchmark_programme.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace quillon;

using testing::BenchmarkProgramme;

// Stays 0 until analysedProgramme() has run once. It is a divisor in the report below, so that
// call has to come first.
double analysisSeconds = 0.0;

// The analysis runs on the first call only, and its duration is stored as a side effect. A failed
// result is kept as well, so callers must check ok before using it.
const AudioAnalysis& analysedProgramme()
{
    static const AudioAnalysis audio = []
    {
        // Made before the clock starts, so building the table is not charged to the analysis. The
        // callback returns these rows whatever number it is passed.
        const auto rows = BenchmarkProgramme::trackTable();
        const auto started = std::chrono::steady_clock::now();
        auto result =
            analyseAudioWithTracks(BenchmarkProgramme::instance().path(), [&](int32_t) { return rows; }, 0, {});
        analysisSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    }();
    return audio;
}

void BM_MixReportOfTheAnalysedProgramme(benchmark::State& state)
{
    const AudioAnalysis& audio = analysedProgramme();
    // Checked before the loop, since a report on a failed analysis would give a time that means
    // nothing.
    if (!audio.ok)
    {
        state.SkipWithError(audio.error.c_str());
        return;
    }
    // The object paths are given the analysed duration, so positions and levels cover the same
    // stretch of time. They are made once, outside the timed loop.
    const auto spatial = testing::circlingObjects(BenchmarkProgramme::objectChannels, audio.durationSeconds);
    // Overwritten in every round, so the share and the printed time describe the last report, not
    // the mean that the library shows.
    double reportSeconds = 0.0;
    std::size_t items = 0;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto report = buildMixAnalysisReport(*spatial, audio, nullptr, MixAnalysisThresholds{});
        reportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Counts what the rules produced, so a suspiciously fast run that reported next to nothing
        // shows up in the counters.
        items = report.metrics.size() + report.observations.size();
        benchmark::DoNotOptimize(report.valid);
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["analysis_s"] = analysisSeconds;
    // A plain fraction, not a percentage: a 2 ms report after a 4 s analysis gives 0.0005.
    state.counters["share_of_analysis"] = reportSeconds / analysisSeconds;
    std::printf("analysis %.3f s, mix report %.2f ms: %.4f of the analysis\n", analysisSeconds, reportSeconds * 1e3,
                reportSeconds / analysisSeconds);
}

/** One hour of block levels for the 28 tracks (every level series, K-weighted and band series filled). */
AudioAnalysis hourOfLevels()
{
    AudioAnalysis audio;
    // No analysis runs here, so the fields that describe a successful one are filled in by hand.
    audio.ok = true;
    audio.channels = BenchmarkProgramme::channels;
    audio.tracks = BenchmarkProgramme::trackTable();
    audio.durationSeconds = 3600.0;
    audio.hasBed = true;
    // One default entry per channel. The signal itself is only in the series below.
    audio.channelLevels.assign(BenchmarkProgramme::channels, ChannelLevels{});
    // 36000 blocks over 3600 s make 0.1 s a block. This count and durationSeconds have to change
    // together.
    constexpr std::size_t blocks = 36000;
    // Gives all four series the same shape, channels by blocks, before the loop below writes to
    // them by index.
    for (auto* series : {&audio.levelSeries, &audio.perceptualSeries, &audio.lowBandSeries, &audio.highBandSeries})
        series->assign(BenchmarkProgramme::channels, std::vector<float>(blocks));
    for (int c = 0; c < BenchmarkProgramme::channels; ++c)
        for (std::size_t b = 0; b < blocks; ++b)
        {
            // Swings between -42 and -18, with one cycle in about 628 blocks, or 63 s. The channel
            // number shifts the phase, so the tracks do not rise and fall together. Channel 0
            // starts at -30, which makes its other series -29, -34 and -42.
            const float level = -30.0f + 12.0f * static_cast<float>(std::sin(0.01 * static_cast<double>(b) + c));
            audio.levelSeries[c][b] = level;
            audio.perceptualSeries[c][b] = level + 1.0f;
            audio.lowBandSeries[c][b] = level - 4.0f;
            audio.highBandSeries[c][b] = level - 12.0f;
        }
    return audio;
}

void BM_MixReportOfOneHour(benchmark::State& state)
{
    // The levels and paths are made before the loop, so only the rules are timed and no audio file
    // is needed.
    const AudioAnalysis audio = hourOfLevels();
    const auto spatial = testing::circlingObjects(BenchmarkProgramme::objectChannels, audio.durationSeconds);
    for (auto _ : state)
    {
        const auto report = buildMixAnalysisReport(*spatial, audio, nullptr, MixAnalysisThresholds{});
        benchmark::DoNotOptimize(report.valid);
    }
}
} // namespace

// With a fixed count the function is called once for its five rounds, so its summary is printed
// once. Wall time is used, as in the analysis time it is compared with.
BENCHMARK(BM_MixReportOfTheAnalysedProgramme)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The library picks the iteration count here and may call the function several times, rebuilding
// the hour of levels each time outside the timing.
BENCHMARK(BM_MixReportOfOneHour)->Unit(benchmark::kMillisecond)->UseRealTime();

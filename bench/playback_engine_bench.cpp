// The playback engine's audio thread on a large programme: a 7.1.4 bed plus 118 moving objects (130 tracks of
// 16-bit audio at 48 kHz, 20 s written to a temporary file), played in device blocks of 512 frames to 7.1.4 and
// to binaural through the built-in HRIR set while the stream thread reads the file. Each iteration is one
// renderBlock call, timed alone; the calls are paced at four times real time, so that the stream thread reads
// as it would under a device (the file comes from the page cache once written). Counters: "x_realtime" (block duration
// over the mean block time), "worst_block_ms" and "worst_block_share" (the slowest block over its duration; the goal is
// under 0.25), "p99_9_block_ms" (the block time 999 blocks in 1000 stay under; a loaded machine's preemptions show in
// the worst block, not here), "underruns" (blocks the ring ran dry in; should stay 0) and "realtime_priority" (1 when
// the timed thread ran at real-time priority, as a device's audio thread does).

#include "engine/playback_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio_analysis.h"
#include "engine/builtin_hrir.h"
#include "engine/speaker_layouts.h"
#include "model/spatial_analysis.h"
#include "support/benchmark_programme.h"
#include "support/bw64_writer.h"
#include "support/temporary_file.h"

using namespace quillon;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int objectCount = 118;
constexpr double programmeSeconds = 20.0;

/** The 130-track file, written once: every channel a different slow sine with a little noise. */
const testing::TemporaryFile& programmeFile()
{
    static const testing::TemporaryFile file = []
    {
        testing::TemporaryFile written(".wav");
        const int channels = 12 + objectCount;
        const auto frames = static_cast<std::uint64_t>(programmeSeconds * rate);
        const std::uint64_t dataBytes = frames * channels * 2;
        testing::WaveFileBuilder builder(testing::WaveForm::riff);
        builder.chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16, channels, 48000)))
            .sparseChunk("data", dataBytes);
        builder.writeTo(written.path());
        std::fstream out(written.path(), std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(builder.size() - dataBytes));
        std::vector<std::int16_t> samples(static_cast<size_t>(channels) * 4800);
        std::uint32_t noise = 1;
        for (std::uint64_t first = 0; first < frames; first += 4800)
        {
            for (int f = 0; f < 4800; ++f)
                for (int c = 0; c < channels; ++c)
                {
                    noise = noise * 1664525u + 1013904223u;
                    const double t = static_cast<double>(first + static_cast<std::uint64_t>(f)) / rate;
                    const double x = 0.1 * std::sin(t * (200.0 + 7.0 * c)) + 0.01 * ((noise >> 16) / 32768.0 - 1.0);
                    samples[static_cast<size_t>(f * channels + c)] = static_cast<std::int16_t>(std::lround(x * 32767));
                }
            out.write(reinterpret_cast<const char*>(samples.data()),
                      static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
        }
        return written;
    }();
    return file;
}

void playProgramme(benchmark::State& state, const char* outputLabel)
{
    const auto choices = outputChoices();
    int outputIndex = 0;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].label == outputLabel)
            outputIndex = static_cast<int>(i);
    const bool binaural = choices[static_cast<size_t>(outputIndex)].binaural;

    auto analysis = std::make_shared<AudioAnalysis>();
    analysis->ok = true;
    analysis->sampleRate = rate;
    analysis->tracks = testing::bedAndObjectTracks(objectCount);
    analysis->channels = static_cast<std::int32_t>(analysis->tracks.size());
    PlaybackEngine engine;
    std::string error;
    if (!engine.openFile(programmeFile().utf8(), analysis, testing::circlingObjects(objectCount, programmeSeconds),
                         error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    if (binaural && !engine.setHrtf(builtinHrtfSetKey).empty())
    {
        state.SkipWithError("the built-in HRIR set did not load");
        return;
    }
    engine.prepare(rate, block, outputIndex);
    const int outputs = 16;
    std::vector<std::vector<float>> buffers(outputs, std::vector<float>(block));
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());

    const auto startOver = [&]
    {
        engine.seek(0.0);
        while (engine.isSeekPending() || engine.getBufferedFrames() < 48000)
        {
            engine.renderBlock(pointers.data(), outputs, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine.play();
    };
    startOver();
    // An audio device's thread runs at real-time priority; so does this one where the system allows it, so
    // that the worst block measures the engine rather than the other programs of a busy machine.
    sched_param previousParameters{};
    int previousPolicy = SCHED_OTHER;
    pthread_getschedparam(pthread_self(), &previousPolicy, &previousParameters);
    sched_param realtime{};
    realtime.sched_priority = 70;
    const bool realtimePriority = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
    double worst = 0.0;
    double total = 0.0;
    std::int64_t blocks = 0;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    const auto pace = std::chrono::duration<double>(block / rate / 4.0);
    auto nextBlock = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (!engine.isPlaying())
        {
            startOver();
            nextBlock = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_until(nextBlock);
        nextBlock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(pace);
        const auto start = std::chrono::steady_clock::now();
        engine.renderBlock(pointers.data(), outputs, block);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        benchmark::DoNotOptimize(pointers[0][0]);
        worst = std::max(worst, seconds);
        total += seconds;
        times.push_back(seconds);
        ++blocks;
    }
    if (realtimePriority)
        pthread_setschedparam(pthread_self(), previousPolicy, &previousParameters);
    const double blockSeconds = block / rate;
    state.counters["x_realtime"] = blocks > 0 ? blockSeconds * static_cast<double>(blocks) / total : 0.0;
    state.counters["worst_block_ms"] = worst * 1000.0;
    state.counters["worst_block_share"] = worst / blockSeconds;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty())
        state.counters["p99_9_block_ms"] = sorted[sorted.size() * 999 / 1000] * 1000.0;
    state.counters["underruns"] = static_cast<double>(engine.getUnderrunCount());
    state.counters["realtime_priority"] = realtimePriority ? 1.0 : 0.0;
}

void speakers714(benchmark::State& state)
{
    playProgramme(state, "7.1.4");
}

void binauralBuiltinSet(benchmark::State& state)
{
    playProgramme(state, "Binaural (headphones)");
}
} // namespace

BENCHMARK(speakers714)->Name("playback_130_tracks/to_7.1.4")->UseManualTime()->Iterations(4000);
BENCHMARK(binauralBuiltinSet)->Name("playback_130_tracks/to_binaural_builtin_set")->UseManualTime()->Iterations(4000);

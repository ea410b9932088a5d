// The stereo-version comparison of a long title: loading a 44.1 kHz stereo WAV to the programme's 48 kHz, and
// comparing it with a fold-down already rendered and measured (offset, drift, level match, spectral notes).
// The longest version the loader accepts is 40 minutes; the comparison itself is also timed on 60 minutes.
// Counters: load_s and compare_s split the time, offset_ms, drift_ppm and confidence tell whether it aligned;
// peak_MB is the most heap the step held beyond what was held before it, decoded_MB the stereo
// version held at 48 kHz, and peak_per_decoded their ratio.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/stereo_comparison.h"
#include "engine/stereo_reference_loader.h"
#include "support/heap_counter.h"
#include "support/temporary_file.h"

using namespace quillon;

namespace
{
constexpr double renderRate = 48000.0;
constexpr double stereoFileRate = 44100.0;
// The stereo version plays 137 ms late; the two-minute case also runs 120 ppm fast, as an ill-converted copy
// would (over 40 minutes such a drift moves the offset by 288 ms, more than the whole-programme envelope
// correlation of the alignment can bridge: the long cases keep the speed).
constexpr double stereoDelaySeconds = 0.137;
double speedFor(double seconds)
{
    return seconds <= 120.0 ? 1.0 + 120e-6 : 1.0;
}

/** A programme as a function of time, so that it can be sampled at both rates: two tones whose pitch and level
    change every 50 to 500 ms, with 5 ms ramps between the segments. */
class Programme
{
  public:
    explicit Programme(double seconds)
    {
        std::uint32_t state = 2024;
        const auto next = [&]
        {
            state = state * 1664525u + 1013904223u;
            return static_cast<double>(state >> 8) / 16777216.0;
        };
        for (double t = 0.0; t < seconds + 1.0;)
        {
            starts.push_back(t);
            levels.push_back(std::pow(10.0, (-6.0 - 34.0 * next()) / 20.0));
            pitches.push_back(110.0 * std::pow(2.0, 6.0 * next()));
            t += 0.05 + 0.45 * next();
        }
    }

    /** The sample at time t (seconds); silence before 0. */
    float at(double t, std::size_t& segment) const
    {
        if (t < 0.0)
            return 0.0f;
        while (segment + 1 < starts.size() && starts[segment + 1] <= t)
            ++segment;
        const double ramp = std::min(1.0, (t - starts[segment]) / 0.005);
        const double f = pitches[segment];
        return static_cast<float>(
            levels[segment] * ramp *
            (0.6 * std::sin(2.0 * std::numbers::pi * f * t) + 0.3 * std::sin(2.0 * std::numbers::pi * 2.7 * f * t)));
    }

  private:
    std::vector<double> starts, levels, pitches;
};

/** The render of the programme measured as the fold-down measurement does it, kept for the benchmark runs. */
FoldDownMeasurement measuredRender(const Programme& programme, double seconds)
{
    FoldDownMeasurement m;
    m.ok = true;
    m.outputName = "Stereo";
    m.sampleRate = renderRate;
    LoudnessMeter meter;
    meter.prepare(renderRate, {1.0f, 1.0f});
    SpectralAnalyser analyser;
    analyser.prepare(renderRate);
    const auto frames = static_cast<std::size_t>(seconds * renderRate);
    std::vector<float> block(4096);
    std::size_t segment = 0;
    for (std::size_t offset = 0; offset < frames; offset += block.size())
    {
        const auto n = std::min(block.size(), frames - offset);
        for (std::size_t i = 0; i < n; ++i)
            block[i] = programme.at(static_cast<double>(offset + i) / renderRate, segment);
        const float* channels[] = {block.data(), block.data()};
        meter.processPlanar(channels, 2, static_cast<int>(n));
        analyser.process(channels, 2, static_cast<int>(n));
        for (std::size_t i = 0; i + 4 <= n; i += 4)
            m.monoSum.push_back(0.5f * (block[i] + block[i + 1] + block[i + 2] + block[i + 3]));
    }
    m.loudness = meter.getResults();
    m.frames = analyser.takeFrames();
    return m;
}

/** The stereo version as a listener would get it: 137 ms late, 120 ppm fast, at 44.1 kHz, 16-bit WAV (or
    FLAC). */
quillon::testing::TemporaryFile writeStereoFile(const Programme& programme, double seconds, bool flac = false)
{
    return [&]
    {
        quillon::testing::TemporaryFile target(flac ? ".flac" : ".wav");
        auto stream = juce::File(juce::String::fromUTF8(target.utf8().c_str())).createOutputStream();
        std::unique_ptr<juce::AudioFormat> format;
        if (flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format->createWriterFor(stream.release(), stereoFileRate, 2, 16, {}, 0));
        const auto frames = static_cast<std::size_t>(seconds * stereoFileRate);
        std::vector<float> block(65536);
        std::size_t segment = 0;
        for (std::size_t offset = 0; offset < frames; offset += block.size())
        {
            const auto n = std::min(block.size(), frames - offset);
            for (std::size_t i = 0; i < n; ++i)
            {
                const double t =
                    (static_cast<double>(offset + i) / stereoFileRate - stereoDelaySeconds) * speedFor(seconds);
                block[i] = programme.at(t, segment);
            }
            const float* channels[] = {block.data(), block.data()};
            writer->writeFromFloatArrays(channels, 2, static_cast<int>(n));
        }
        return target;
    }();
}

/** The stereo file of a length, written once per program run. */
const quillon::testing::TemporaryFile& stereoFile(const Programme& programme, double seconds)
{
    static std::map<double, quillon::testing::TemporaryFile> files;
    if (const auto found = files.find(seconds); found != files.end())
        return found->second;
    return files.emplace(seconds, writeStereoFile(programme, seconds)).first->second;
}

void reportMemory(benchmark::State& state, std::size_t before, const StereoTrack& track)
{
    const auto counts = quillon::testing::heapCounts();
    const double decoded = 2.0 * static_cast<double>(track.left.size()) * sizeof(float);
    state.counters["peak_MB"] = static_cast<double>(counts.peak - before) / 1e6;
    state.counters["decoded_MB"] = decoded / 1e6;
    state.counters["peak_per_decoded"] = static_cast<double>(counts.peak - before) / decoded;
}

void reportAlignment(benchmark::State& state, const StereoComparison& comparison)
{
    const auto& a = comparison.alignment;
    state.counters["offset_ms"] = a.offsetSeconds * 1000.0;
    state.counters["drift_ppm"] =
        a.lastTimeSeconds > a.firstTimeSeconds
            ? (a.lastOffsetSeconds - a.firstOffsetSeconds) / (a.lastTimeSeconds - a.firstTimeSeconds) * 1e6
            : 0.0;
    state.counters["gain_B_dB"] = comparison.levelMatch.gainB;
    state.counters["confidence"] = a.confidence;
    state.counters["drift_valid"] = a.driftValid ? 1.0 : 0.0;
}

/** Loads the file at the programme's rate in every round, with the heap it held. */
void timeLoading(benchmark::State& state, const quillon::testing::TemporaryFile& file)
{
    for (auto _ : state)
    {
        quillon::testing::resetHeapCounts();
        const auto before = quillon::testing::heapCounts().live;
        std::string error;
        const auto track =
            loadStereoReference(juce::File(juce::String::fromUTF8(file.utf8().c_str())), renderRate, error, {});
        if (track == nullptr)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        reportMemory(state, before, *track);
    }
}

constexpr double fortyMinutes = 2400.0;
constexpr double sixtyMinutes = 3600.0;

void BM_LoadFortyMinutes(benchmark::State& state)
{
    const Programme programme(fortyMinutes);
    const auto& file = stereoFile(programme, fortyMinutes);
    timeLoading(state, file);
}
BENCHMARK(BM_LoadFortyMinutes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_LoadTenMinutesOfFlac(benchmark::State& state)
{
    // A FLAC file is decoded twice: once to count the frames it really holds, once to load them.
    constexpr double tenMinutes = 600.0;
    const Programme programme(tenMinutes);
    const auto file = writeStereoFile(programme, tenMinutes, true);
    timeLoading(state, file);
}
BENCHMARK(BM_LoadTenMinutesOfFlac)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_LoadAHeaderPromisingFortyMinutes(benchmark::State& state)
{
    // 878 bytes: a WAV header declaring 2399 s of 8 kHz mono and 417 frames, loaded for a 48 kHz programme.
    std::string bytes = "RIFF....WAVEfmt ";
    const auto put = [&](std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(2399u * 8000u * 2u, 4);
    for (int i = 0; i < 417; ++i)
        put(static_cast<std::uint32_t>(i * 37), 2);
    const auto file = quillon::testing::TemporaryFile::withBytes(bytes, ".wav");
    timeLoading(state, file);
}
BENCHMARK(BM_LoadAHeaderPromisingFortyMinutes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_LoadAndCompare(benchmark::State& state)
{
    const auto seconds = static_cast<double>(state.range(0));
    const Programme programme(seconds);
    const auto& file = stereoFile(programme, seconds);
    const auto render = measuredRender(programme, seconds);
    for (auto _ : state)
    {
        quillon::testing::resetHeapCounts();
        const auto before = quillon::testing::heapCounts().live;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const auto track =
            loadStereoReference(juce::File(juce::String::fromUTF8(file.utf8().c_str())), renderRate, error, {});
        if (track == nullptr)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto loaded = std::chrono::steady_clock::now();
        const auto comparison = buildStereoComparison(*track, render, seconds);
        const auto compared = std::chrono::steady_clock::now();
        state.counters["load_s"] = std::chrono::duration<double>(loaded - start).count();
        state.counters["compare_s"] = std::chrono::duration<double>(compared - loaded).count();
        reportMemory(state, before, *track);
        reportAlignment(state, comparison);
    }
}
BENCHMARK(BM_LoadAndCompare)->Arg(120)->Arg(2400)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_CompareSixtyMinutes(benchmark::State& state)
{
    // The stereo version as the loader would hold it, made in memory (the loader refuses over 40 minutes).
    const Programme programme(sixtyMinutes);
    const auto render = measuredRender(programme, sixtyMinutes);
    auto stereo = std::make_shared<StereoTrack>();
    stereo->name = "stereo.wav";
    stereo->sampleRate = renderRate;
    stereo->fileSampleRate = stereoFileRate;
    std::size_t segment = 0;
    const auto frames = static_cast<std::size_t>(sixtyMinutes * renderRate);
    stereo->left.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
        stereo->left[i] =
            programme.at((static_cast<double>(i) / renderRate - stereoDelaySeconds) * speedFor(sixtyMinutes), segment);
    stereo->right = stereo->left;
    for (auto _ : state)
    {
        quillon::testing::resetHeapCounts();
        const auto before = quillon::testing::heapCounts().live;
        const auto comparison = buildStereoComparison(*stereo, render, sixtyMinutes);
        reportMemory(state, before, *stereo);
        reportAlignment(state, comparison);
    }
}
BENCHMARK(BM_CompareSixtyMinutes)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

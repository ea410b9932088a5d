// Rendering cost of a large programme: a 7.1.4 bed plus 118 moving objects (130 tracks at 48 kHz), to the
// 7.1.4 speakers and to binaural through the built-in HRIR set, on one core. The "x_realtime" counter says
// how many times faster than real time each runs.

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio_analysis.h"
#include "engine/binaural_renderer.h"
#include "engine/builtin_hrir.h"
#include "engine/renderer.h"
#include "engine/routing_plan.h"
#include "engine/speaker_layouts.h"
#include "model/spatial_analysis.h"
#include "support/benchmark_programme.h"

using namespace quillon;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int objectCount = 118;
// The object paths are built for this length and renderProgramme wraps its clock at it, so both
// have to use the same value.
constexpr double programmeSeconds = 10.0;
constexpr int programmeFrames = 48000; // one second of audio, looped over the programme's time

std::shared_ptr<const SpatialAnalysis> movingObjects()
{
    return quillon::testing::circlingObjects(objectCount, programmeSeconds);
}

std::vector<TrackRow> programmeTracks()
{
    return quillon::testing::bedAndObjectTracks(objectCount);
}

// Set-up happens before the loop, so only Renderer::process is timed. The number of input channels
// comes from the track list, which the routing plan is also built from, so the plan and the
// interleaved input agree on it.
void renderProgramme(benchmark::State& state, const OutputChoice& output)
{
    const auto spatial = movingObjects();
    AudioAnalysis analysis;
    analysis.tracks = programmeTracks();
    analysis.channels = static_cast<std::int32_t>(analysis.tracks.size());
    const int channels = analysis.channels;
    RoutingPlan plan = buildRoutingPlan(analysis, spatial, output);

    Renderer renderer;
    // The set is handed over before prepare, here and in binauralStage; the check below then shows
    // whether it is in use. When it is not, SkipWithError makes the timed loop run zero times.
    if (output.binaural)
        renderer.binaural().setHrtfSet(loadBuiltinHrtfSet(rate, output.layout, HrtfLoadOptions{1, 1, -4.0f}).set);
    renderer.prepare(rate, block, std::move(plan), output);
    if (output.binaural && !renderer.binaural().usesHrir())
        state.SkipWithError("the built-in HRIR set did not load");

    // A fixed seed gives each run of one build the same input, so timings can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> input(static_cast<size_t>(channels) * programmeFrames);
    for (float& x : input)
        x = noise(random);
    const int outputCount = output.channelCount();
    std::vector<std::vector<float>> outputs(static_cast<size_t>(outputCount), std::vector<float>(block));
    std::vector<float*> pointers;
    for (auto& channel : outputs)
        pointers.push_back(channel.data());

    long frame = 0;
    for (auto _ : state)
    {
        // The modulus is 48000 - 512 = 47488, so the last frame read is at most 47487 + 511 =
        // 47998, inside the buffer. 47488 is no multiple of 512: frame 47616 wraps to 128, and
        // later passes start blocks at other offsets.
        const long inputFrame = frame % (programmeFrames - block);
        // The objects' time wraps separately from the audio: frame 480256 gives 256 / 48000, about
        // 0.005 s, so the movement restarts after ten seconds.
        const double seconds = std::fmod(static_cast<double>(frame) / rate, programmeSeconds);
        renderer.process(input.data() + inputFrame * channels, channels, block, seconds, pointers.data(), outputCount);
        benchmark::DoNotOptimize(pointers[0][0]);
        frame += block;
    }
    // The library multiplies the value by the iterations and divides by the time taken. A block
    // lasts 512 / 48000 = 10.67 ms, so one rendered in 1 ms counts as about 10.7.
    state.counters["x_realtime"] = benchmark::Counter(block / rate, benchmark::Counter::kIsIterationInvariantRate);
}

void speakers714(benchmark::State& state)
{
    // Chosen by position, while the reported name is fixed at registration: reordering
    // outputChoices would change what is measured under the same name.
    renderProgramme(state, outputChoices()[4]);
}

void binaural(benchmark::State& state)
{
    renderProgramme(state, outputChoices()[0]);
}

/** The binaural stage alone on 12 feeds of noise: the spherical-head model (0) or the built-in set (1). */
void binauralStage(benchmark::State& state)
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
        // The same noise block is convolved each time, so the input stays constant while the
        // renderer carries on from call to call.
        renderer.process(pointers.data(), 12, block, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(speakers714)->Name("programme_130_tracks/to_7.1.4");
BENCHMARK(binaural)->Name("programme_130_tracks/to_binaural_builtin_set");
BENCHMARK(binauralStage)->Arg(0)->Arg(1)->ArgNames({"hrir"});

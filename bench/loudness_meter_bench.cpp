// Throughput of the loudness meter against libebur128 on the same 12-channel 48 kHz programme, integrated
// loudness, range and true peak on for both, and the ratio of the two measured in the same run.

#include "engine/loudness_meter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/channel_weights.h"
#include "engine/speaker_layouts.h"
#include "support/ebur128_peer.h"
#include "support/loudness_signals.h"

namespace
{
using namespace quillon;

// Both meters are given this rate, and the test signal is generated at it, so neither reading
// involves a resample.
constexpr double rate = 48000.0;
// Also the stride of the interleaved buffer and the number of planar pointers, so it has to agree
// with the number of weights the layout picked in programme() gives.
constexpr int channels = 12;
constexpr int callFrames = 4096; // frames per process call, as an audio callback or a file reader hands them

// One signal held in both memory layouts, so that each entry point of the meter reads its native
// form and no conversion falls inside a timed pass.
struct Programme
{
    testing::PlanarSignal planar;
    std::vector<float> interleaved;
    std::vector<float> weights;
    std::size_t frames = 0;
};

// Built on the first call and shared by all the benchmarks here, so they measure the same samples.
// The fixed seed makes the signal repeat from run to run.
const Programme& programme()
{
    static const Programme p = []
    {
        Programme q;
        q.planar = testing::randomProgramme(2024, rate, channels, 60.0);
        q.interleaved = testing::interleave(q.planar);
        q.weights = channelWeightsForOutput(outputChoices()[4]); // 7.1.4
        // Taken from the first channel for all of them: the planar pass moves every channel by the
        // same offset, so the channels must be equally long.
        q.frames = q.planar[0].size();
        return q;
    }();
    return p;
}

// One whole pass over the programme. The reset comes first because the caller keeps one prepared
// meter for many passes, and each must measure the programme alone. The last block is cut to what
// is left: 10000 frames would go in as 4096, 4096 and 1808.
LoudnessResults measureInterleaved(LoudnessMeter& meter)
{
    const Programme& p = programme();
    meter.reset();
    for (std::size_t done = 0; done < p.frames; done += callFrames)
        meter.processInterleaved(p.interleaved.data() + done * channels, channels,
                                 static_cast<int>(std::min<std::size_t>(callFrames, p.frames - done)));
    return meter.getResults();
}

// The same pass from separate channel buffers. Only the pointers are moved on for each block, no
// samples are copied, so the difference from the interleaved pass is the meter's own handling of
// the layout.
LoudnessResults measurePlanar(LoudnessMeter& meter)
{
    const Programme& p = programme();
    meter.reset();
    const float* at[channels];
    for (std::size_t done = 0; done < p.frames; done += callFrames)
    {
        for (int c = 0; c < channels; ++c)
            at[c] = p.planar[static_cast<std::size_t>(c)].data() + done;
        meter.processPlanar(at, channels, static_cast<int>(std::min<std::size_t>(callFrames, p.frames - done)));
    }
    return meter.getResults();
}

// The peer gets the same samples, weights, rate and block size as our meter, which is what makes
// the two times and readings comparable.
testing::PeerReadings measurePeer()
{
    const Programme& p = programme();
    return testing::measureWithPeer(p.interleaved.data(), p.frames, p.weights, rate, callFrames);
}

void setThroughput(benchmark::State& state)
{
    // An item is one sample of one channel, not a frame: 4096 frames of 12 channels count as 49152
    // items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(programme().frames) *
                            channels);
}

template <LoudnessResults (*measure)(LoudnessMeter&)> void BM_LoudnessMeter(benchmark::State& state)
{
    LoudnessMeter meter;
    // Asking for the weights also builds the programme if it does not exist yet, which keeps its
    // generation out of the timed loop.
    meter.prepare(rate, programme().weights);
    for (auto _ : state)
        benchmark::DoNotOptimize(measure(meter));
    setThroughput(state);
}

void BM_Libebur128(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(measurePeer());
    setThroughput(state);
}

// Both meters timed back to back, best of a few runs each, and their readings side by side.
void BM_ThroughputRatio(benchmark::State& state)
{
    LoudnessMeter meter;
    meter.prepare(rate, programme().weights);
    // Larger than any real duration, so the first run always replaces it in the minimum.
    double ours = 1e300;
    double peer = 1e300;
    LoudnessResults results;
    testing::PeerReadings peerReadings;
    for (auto _ : state)
    {
        // The meters take turns within each run, so a slow spell of the machine tends to touch
        // both. The minimum then drops the disturbed runs of each separately.
        for (int run = 0; run < 3; ++run)
        {
            auto start = std::chrono::steady_clock::now();
            results = measureInterleaved(meter);
            // Ends our interval and starts the peer's, so nothing lies between the two.
            auto middle = std::chrono::steady_clock::now();
            peerReadings = measurePeer();
            auto end = std::chrono::steady_clock::now();
            ours = std::min(ours, std::chrono::duration<double>(middle - start).count());
            peer = std::min(peer, std::chrono::duration<double>(end - middle).count());
        }
    }
    // Above 1 our meter is the faster: 0.6 s for the peer against 0.2 s for ours gives 3. The
    // readings beside it come from the last run, not from the fastest.
    state.counters["ratio"] = peer / ours;
    state.counters["I"] = results.integrated;
    state.counters["I_peer"] = peerReadings.integrated;
    state.counters["LRA"] = results.loudnessRange;
    state.counters["LRA_peer"] = peerReadings.loudnessRange;
    state.counters["TP"] = results.truePeak;
    state.counters["TP_peer"] = peerReadings.maxTruePeakDb;
    std::printf("LoudnessMeter %.1f Msamples/s, libebur128 %.1f Msamples/s: ratio %.2f\n",
                static_cast<double>(programme().frames) * channels / ours / 1e6,
                static_cast<double>(programme().frames) * channels / peer / 1e6, peer / ours);
}
} // namespace

BENCHMARK_TEMPLATE(BM_LoudnessMeter, measureInterleaved)
    ->Name("LoudnessMeterInterleaved")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LoudnessMeter, measurePlanar)->Name("LoudnessMeterPlanar")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libebur128)->Unit(benchmark::kMillisecond);
// One iteration is enough because the body repeats the measurement itself. The fixed count also
// avoids the library's trial calls, each of which would print its own line.
BENCHMARK(BM_ThroughputRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

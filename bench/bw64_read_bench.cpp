// How fast the BW64 reader turns stored samples into floats: the whole-file analysis reads masters of
// a hundred gigabytes through it, mostly 24-bit.

#include "model/bw64_reader.h"
#include "model/bw64_sample_decoding.h"

#include "support/bw64_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace quillon::testing;

namespace
{
// The buffers are made and filled before the loop, so only the decoding is timed.
void decodeBlock(benchmark::State& state, bw64::SampleFormat format)
{
    constexpr std::size_t samples = 1 << 18;
    const auto width = bw64::bytesPerSample(format);
    std::vector<unsigned char> stored(samples * width);
    // A repeatable pattern: 131 is odd, so the low byte runs through all 256 values (7, 138, 13
    // and so on) before it repeats.
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<unsigned char>(i * 131 + 7);
    std::vector<float> decoded(samples);
    for (auto _ : state)
    {
        bw64::decodeSamples(format, stored.data(), decoded.data(), samples);
        // Without these two calls the compiler could treat the decoded floats as unread and drop
        // the work.
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    // Bytes are the stored ones, 3 per sample for 24-bit, and not the floats written; the items
    // per second below compare formats of different widths.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples));
}

void BM_Decode16(benchmark::State& state)
{
    decodeBlock(state, bw64::SampleFormat::signed16);
}
void BM_Decode24(benchmark::State& state)
{
    decodeBlock(state, bw64::SampleFormat::signed24);
}
void BM_Decode32(benchmark::State& state)
{
    decodeBlock(state, bw64::SampleFormat::signed32);
}
void BM_DecodeFloat(benchmark::State& state)
{
    decodeBlock(state, bw64::SampleFormat::float32);
}

// Reading a 24-bit, 16-channel file (page-cached) in the analysis' blocks of 100 ms at 48 kHz.
void BM_ReadFile24(benchmark::State& state)
{
    constexpr unsigned channels = 16;
    constexpr std::uint64_t frames = 48000 * 20;
    const auto file =
        writeTemporaryWave(WaveFileBuilder(WaveForm::bw64)
                               .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, channels)))
                               .chunk("data", std::string(static_cast<std::size_t>(frames * channels * 3), '\x35')));
    bw64::Bw64Reader reader(file.utf8());
    std::vector<float> block(4800 * channels);
    for (auto _ : state)
    {
        // The reader is opened once and stands at the end after a pass; without the rewind later
        // iterations would read nothing.
        reader.seek(0);
        // 960000 frames in blocks of 4800 make 200 reads, and one more that returns zero ends the
        // pass.
        while (reader.read(block.data(), 4800) != 0)
            benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames * channels * 3));
}
} // namespace

BENCHMARK(BM_Decode16);
BENCHMARK(BM_Decode24);
BENCHMARK(BM_Decode32);
BENCHMARK(BM_DecodeFloat);
BENCHMARK(BM_ReadFile24)->Unit(benchmark::kMillisecond);

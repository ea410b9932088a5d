// How long the parse job spends on the geometry of a large programme, and how much memory it takes: 118 moving
// objects for up to 180 minutes at 20 blocks per second, each object's blocks offset from the others' so that no
// two share a time (the worst case of the proximity sweep: every keyframe time moves one object). The document is
// generated directly as a model, without its XML. Then the small hostile documents of the fixtures, whose
// references would multiply their keyframes: their partial record.
//
// "PeakGB" / "PeakMB" is the largest heap the build takes on top of what was in use before it (the document).

#include "model/keyframe_sweep.h"
#include "model/object_activity.h"
#include "model/spatial_analysis.h"

#include "support/adm_documents.h"
#include "support/fixtures.h"
#include "support/heap_counter.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using namespace quillon;

namespace
{
constexpr int objectCount = 118;
constexpr std::int64_t blocksPerSecond = 20;

/** A programme of `minutes` minutes: object i has a block every 1/20 s from i / (20 x 118) s, moving round the
    room at its own pace, with a width now and then. */
ParsedAdm programme(int minutes)
{
    const std::int64_t blocks = static_cast<std::int64_t>(minutes) * 60 * blocksPerSecond;
    const std::int64_t denominator = blocksPerSecond * objectCount;
    adm::Document::Contents contents;
    contents.objects.resize(objectCount);
    contents.packFormats.resize(objectCount);
    contents.channelFormats.resize(objectCount);
    for (int i = 0; i < objectCount; ++i)
    {
        auto& channel = contents.channelFormats[i];
        channel.id = adm::AudioChannelFormatId{0x00031001u + static_cast<std::uint64_t>(i)};
        channel.name = "Object " + std::to_string(i + 1);
        channel.type = adm::TypeDefinition::objects;
        channel.objectsBlocks.resize(static_cast<std::size_t>(blocks));
        for (std::int64_t j = 0; j < blocks; ++j)
        {
            auto& block = channel.objectsBlocks[static_cast<std::size_t>(j)];
            block.id = adm::AudioBlockFormatId{(channel.id.value << 32) | static_cast<std::uint64_t>(j + 1)};
            block.rtime = adm::Time{j * objectCount + i, denominator};
            block.duration = adm::Time{objectCount, denominator};
            const float azimuth = static_cast<float>((j * (i + 1)) % 360) - 180.0f;
            const float elevation = static_cast<float>((j + i) % 60) - 10.0f;
            block.position = adm::SphericalPosition{azimuth, elevation, 1.0f};
            if (j % 7 == 0)
                block.width = static_cast<float>(i % 30);
        }
        auto& pack = contents.packFormats[i];
        pack.id = adm::AudioPackFormatId{0x00031001u + static_cast<std::uint64_t>(i)};
        pack.type = adm::TypeDefinition::objects;
        pack.channelFormats = {&channel};
        auto& object = contents.objects[i];
        object.id = adm::AudioObjectId{0x1001u + static_cast<std::uint64_t>(i)};
        object.name = channel.name;
        object.packFormats = {&pack};
    }
    return ParsedAdm{std::make_shared<const adm::Document>(std::move(contents)), {}};
}

/** Builds the geometry once and returns it with the peak heap it took beyond what was held before. */
SpatialAnalysis measuredBuild(const ParsedAdm& parsed, double& peakBytes)
{
    SpatialAnalysis analysis;
    const std::size_t before = quillon::testing::heapCounts().live;
    const auto heap = quillon::testing::heapCountsOf([&] { analysis = buildSpatialAnalysis(parsed, 0.1f); });
    peakBytes = static_cast<double>(heap.peak - before);
    return analysis;
}

std::size_t keyframesOf(const SpatialAnalysis& analysis)
{
    std::size_t keyframes = 0;
    for (const auto& track : analysis.objects)
        keyframes += track.keyframes.size();
    return keyframes;
}

void BM_BuildSpatialAnalysis(benchmark::State& state)
{
    const ParsedAdm parsed = programme(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        double peak = 0.0;
        SpatialAnalysis analysis = measuredBuild(parsed, peak);
        benchmark::DoNotOptimize(analysis.closePairs);
        state.counters["keyframes"] = static_cast<double>(keyframesOf(analysis));
        state.counters["pairs"] = static_cast<double>(analysis.proximities.size());
        state.counters["partial"] = analysis.partial ? 1.0 : 0.0;
        state.counters["PeakGB"] = peak / 1e9;
    }
}

/** The hostile documents: each iteration builds the geometry and counts the active objects, as the views do. */
void BM_HostileDocument(benchmark::State& state, const char* name)
{
    const auto path = quillon::testing::fixturePath(std::string("hostile/") + name);
    if (!std::filesystem::exists(path))
    {
        state.SkipWithError("fixture not available");
        return;
    }
    const ParsedAdm parsed = parseAdmXml(quillon::testing::admDataWithAxml(quillon::testing::readWholeFile(path)));
    for (auto _ : state)
    {
        double peak = 0.0;
        SpatialAnalysis analysis = measuredBuild(parsed, peak);
        auto counts = activeObjectCounts(analysis);
        benchmark::DoNotOptimize(counts.data());
        state.counters["keyframes"] = static_cast<double>(keyframesOf(analysis));
        state.counters["pairs"] = static_cast<double>(analysis.proximities.size());
        state.counters["partial"] = analysis.partial ? 1.0 : 0.0;
        state.counters["PeakMB"] = peak / 1e6;
    }
}

void BM_FindObjectProximities(benchmark::State& state)
{
    const SpatialAnalysis analysis = buildSpatialAnalysis(programme(static_cast<int>(state.range(0))), 0.1f);
    for (auto _ : state)
    {
        auto proximities = findObjectProximities(analysis, 0.1f);
        benchmark::DoNotOptimize(proximities.data());
    }
}

void BM_ActiveObjectCounts(benchmark::State& state)
{
    const SpatialAnalysis analysis = buildSpatialAnalysis(programme(static_cast<int>(state.range(0))), 0.1f);
    for (auto _ : state)
    {
        auto counts = activeObjectCounts(analysis);
        benchmark::DoNotOptimize(counts.data());
    }
}

void BM_AllKeyframeTimes(benchmark::State& state)
{
    const SpatialAnalysis analysis = buildSpatialAnalysis(programme(static_cast<int>(state.range(0))), 0.1f);
    for (auto _ : state)
    {
        auto times = allKeyframeTimes(analysis);
        benchmark::DoNotOptimize(times.data());
    }
}

// The whole build on 10, 30 and 180 minutes (180 minutes: about 25.5 million blocks, some 6 GB for the
// document and the record together), then the proximity sweep, the time list and the activity sweep alone on
// 30 minutes, then the hostile documents.
BENCHMARK(BM_BuildSpatialAnalysis)->Arg(10)->Arg(30)->Arg(180)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FindObjectProximities)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_AllKeyframeTimes)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ActiveObjectCounts)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_HostileDocument, repeated_references, "repeated-references.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDocument, nested_packs, "nested-packs.xml")->Unit(benchmark::kMillisecond);
} // namespace

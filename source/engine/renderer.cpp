#include "engine/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/finite_sample.h"
#include "engine/wide_variants.h"
#include "model/spatial_analysis.h"

namespace quillon
{
namespace
{
void clearChannel(float* channel, int n) noexcept
{
    if (channel != nullptr)
        std::fill(channel, channel + n, 0.0f);
}

/** Frames mixed together: the tracks' columns of one sub-block stay in cache while every route reads them. */
constexpr int mixFrames = 256;

/** Floats between the starts of two columns: a sub-block plus one cache line, so that the columns written
    frame by frame do not all fall into the same few cache sets. */
size_t columnStride(int blockSize)
{
    return static_cast<size_t>(std::min(blockSize, mixFrames)) + 16;
}

/** Adds one route's share of a sub-block to its targets: target_l[i] += (v_l + m c_l) x x[i] for i = 0..count-1
    with m = first + i + 1, v_l the gain at the chunk's start and c_l = (a_l - v_l) / n, so that the gain reaches
    a_l on the chunk's last frame. Targets whose gains are both exactly 0 are skipped. */
QUILLON_WIDE_VARIANTS void mixRoute(float* const* targets, int targetCount, const float* current, const float* reached,
                                    const float* x, int count, int first, int n) noexcept
{
    for (int l = 0; l < targetCount; ++l)
    {
        const float v = current[l];
        const float a = reached[l];
        float* target = targets[l];
        if ((v == 0.0f && a == 0.0f) || target == nullptr)
            continue;
        target += first;
        const float c = (a - v) / static_cast<float>(n);
        for (int i = 0; i < count; ++i)
            target[i] += (v + static_cast<float>(first + i + 1) * c) * x[i];
    }
}

/** column_k[i] := frames[i x stride + track_k] for i < count (non-finite samples as 0): the active tracks of a
    sub-block taken out of the interleaved input, eight frames at a time so that the input is read in order and
    each column gets whole vectors. */
void gatherColumns(const float* frames, size_t stride, int count, const size_t* tracks, float* const* columns,
                   size_t activeCount) noexcept
{
    constexpr int group = 8;
    int i = 0;
    for (; i + group <= count; i += group)
    {
        const float* rows = frames + static_cast<size_t>(i) * stride;
        for (size_t k = 0; k < activeCount; ++k)
        {
            const float* sample = rows + tracks[k];
            float values[group];
            for (int u = 0; u < group; ++u)
                values[u] = sample[static_cast<size_t>(u) * stride];
            std::memcpy(columns[k] + i, values, sizeof values);
        }
    }
    for (; i < count; ++i)
    {
        const float* frame = frames + static_cast<size_t>(i) * stride;
        for (size_t k = 0; k < activeCount; ++k)
            columns[k][i] = frame[tracks[k]];
    }
    for (size_t k = 0; k < activeCount; ++k)
        for (int j = 0; j < count; ++j)
            columns[k][j] = finiteOrSilence(columns[k][j]);
}
} // namespace

Renderer::Renderer()
{
    outputChoice.rolloffDb = 12.0f;
    trackGains.fill(0.0f);
    speakerGains.fill(0.0f);
}

void Renderer::prepare(double newSampleRate, int newBlockSize, RoutingPlan plan, const OutputChoice& output)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    blockSize = std::max(1, newBlockSize);
    routing = std::move(plan);
    outputChoice = output;
    speakerCount = outputChoice.layout.speakerCount();

    const size_t entries = routing.entries.size();
    const size_t speakers = static_cast<size_t>(speakerCount);
    targetGains.assign(entries * speakers, 0.0f);
    speakerFeeds.assign(speakers * static_cast<size_t>(blockSize), 0.0f);
    speakerFeedPointers.resize(speakers);
    for (size_t s = 0; s < speakers; ++s)
        speakerFeedPointers[s] = speakerFeeds.data() + s * static_cast<size_t>(blockSize);
    columns.assign(entries * columnStride(blockSize), 0.0f);
    chunkGains.assign(entries * speakers, 0.0f);
    routeActive.assign(entries, 0);
    activeTracks.assign(entries, 0);
    activeColumns.assign(entries, nullptr);

    if (outputChoice.binaural)
        binauralStage.prepare(sampleRate, outputChoice.layout, blockSize);

    for (size_t j = 0; j < entries; ++j)
    {
        const RouteEntry& entry = routing.entries[j];
        if (entry.dropped)
            continue;
        float* row = targetGains.data() + j * speakers;
        if (entry.speaker >= 0 && entry.speaker < speakerCount)
            row[entry.speaker] = 1.0f;
        else if (entry.object < 0)
            outputChoice.layout.distanceGains(entry.x, entry.y, entry.z, row, outputChoice.rolloffDb, panningBlur);
    }
    currentGains = targetGains;
    trackGains.fill(1.0f);
    speakerGains.fill(1.0f);
    lastSoloMuteCounter = -1;
}

void Renderer::process(const float* interleaved, int inputChannels, int numFrames, double startSeconds,
                       float* const* outputs, int numOutputs) noexcept
{
    if (interleaved == nullptr || outputs == nullptr || numFrames <= 0)
        return;
    numOutputs = std::clamp(numOutputs, 0, maximumOutputs);
    std::array<float*, maximumOutputs> chunkOutputs{};
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min(blockSize, numFrames - done);
        for (int o = 0; o < numOutputs; ++o)
            chunkOutputs[static_cast<size_t>(o)] = outputs[o] != nullptr ? outputs[o] + done : nullptr;
        processChunk(interleaved + static_cast<size_t>(done) * static_cast<size_t>(std::max(0, inputChannels)),
                     inputChannels, n, startSeconds + done / sampleRate, chunkOutputs.data(), numOutputs);
        done += n;
    }
}

void Renderer::readSoloMute() noexcept
{
    if (soloMute == nullptr)
        return;
    const std::int32_t counter = soloMute->changeCounter.load(std::memory_order_acquire);
    if (counter == lastSoloMuteCounter)
        return;
    lastSoloMuteCounter = counter;
    soloMuteGains(soloMute->trackFlags, trackGains.data());
    soloMuteGains(soloMute->speakerFlags, speakerGains.data());
}

void Renderer::updateObjectRow(const RouteEntry& entry, double t, float* row) const noexcept
{
    const ObjectTrack& track = routing.spatial->objects[static_cast<size_t>(entry.object)];
    ObjectKeyframe state;
    if (!track.stateAt(t, state))
    {
        // Before the first keyframe the object stands where it starts; without any, at the origin, gain 1.
        state = track.keyframes.empty() ? ObjectKeyframe{} : track.keyframes.front();
        if (track.keyframes.empty())
            state.x = state.y = state.z = 0.0f;
    }
    outputChoice.layout.distanceGains(state.x, state.y, state.z, row, outputChoice.rolloffDb, panningBlur);
    float g = track.muted ? 0.0f : state.gain * track.gain;
    // A gain beyond the float range (hostile ADM) would make every output infinite and the LFE 0 x inf = NaN.
    if (!std::isfinite(g))
        g = 0.0f;
    if (g != 1.0f)
        for (int s = 0; s < speakerCount; ++s)
            row[s] *= g;
}

void Renderer::processChunk(const float* input, int inputChannels, int n, double t0, float* const* outputs,
                            int numOutputs) noexcept
{
    if (input == nullptr || outputs == nullptr || n <= 0)
        return;
    if (n > blockSize)
    {
        process(input, inputChannels, n, t0, outputs, numOutputs);
        return;
    }
    numOutputs = std::clamp(numOutputs, 0, maximumOutputs);
    const bool binauralOutput = outputChoice.binaural;

    // 1. Targets, cleared.
    const int targetCount = binauralOutput ? speakerCount : std::min(speakerCount, numOutputs);
    float* const* targets = binauralOutput ? speakerFeedPointers.data() : outputs;
    for (int l = 0; l < targetCount; ++l)
        clearChannel(targets[l], n);
    if (!binauralOutput)
        for (int o = targetCount; o < numOutputs; ++o)
            clearChannel(outputs[o], n);

    // 2. Solo and mute.
    readSoloMute();

    // 3.-4. Routes: the gain each route reaches at the end of this chunk, per target.
    const double tMid = t0 + n * 0.5 / sampleRate;
    const bool hasObjects = routing.spatial != nullptr;
    const size_t speakers = static_cast<size_t>(speakerCount);
    const size_t entryCount = routing.entries.size();
    const size_t columnLength = columnStride(blockSize);
    size_t activeCount = 0;
    for (size_t j = 0; j < entryCount; ++j)
    {
        const RouteEntry& entry = routing.entries[j];
        routeActive[j] = 0;
        if (entry.dropped || entry.track < 0 || entry.track >= inputChannels)
            continue;
        const float h =
            entry.track < SoloMuteState::trackFlagCount ? trackGains[static_cast<size_t>(entry.track)] : 1.0f;
        float* target = targetGains.data() + j * speakers;
        if (hasObjects && entry.object >= 0 && static_cast<size_t>(entry.object) < routing.spatial->objects.size())
            updateObjectRow(entry, tMid, target);
        const float* current = currentGains.data() + j * speakers;
        float* reached = chunkGains.data() + j * speakers;
        for (int l = 0; l < targetCount; ++l)
        {
            const float speakerGain = l < SoloMuteState::speakerFlagCount ? speakerGains[static_cast<size_t>(l)] : 1.0f;
            reached[l] = h * target[l] * speakerGain;
            // Silent routes (both gains exactly 0) cost nothing.
            if (reached[l] != 0.0f || current[l] != 0.0f)
                routeActive[j] = 1;
        }
        if (routeActive[j] != 0)
        {
            activeTracks[activeCount] = static_cast<size_t>(entry.track);
            activeColumns[activeCount] = columns.data() + j * columnLength;
            ++activeCount;
        }
    }

    // Mixing, a sub-block of frames at a time: the active tracks' samples first gathered from the
    // interleaved input into columns, then every route adds its ramped share to its targets.
    const size_t stride = static_cast<size_t>(std::max(0, inputChannels));
    for (int first = 0; activeCount > 0 && first < n; first += mixFrames)
    {
        const int count = std::min(mixFrames, n - first);
        gatherColumns(input + static_cast<size_t>(first) * stride, stride, count, activeTracks.data(),
                      activeColumns.data(), activeCount);
        for (size_t j = 0; j < entryCount; ++j)
            if (routeActive[j] != 0)
                mixRoute(targets, targetCount, currentGains.data() + j * speakers, chunkGains.data() + j * speakers,
                         columns.data() + j * columnLength, count, first, n);
    }
    for (size_t j = 0; j < entryCount; ++j)
        if (routeActive[j] != 0)
            std::copy_n(chunkGains.data() + j * speakers, targetCount, currentGains.data() + j * speakers);

    // 5. Ears.
    if (binauralOutput)
    {
        if (numOutputs >= 2 && outputs[0] != nullptr && outputs[1] != nullptr)
        {
            binauralStage.process(speakerFeedPointers.data(), speakerCount, n, outputs[0], outputs[1]);
            for (int o = 2; o < numOutputs; ++o)
                clearChannel(outputs[o], n);
        }
        else
            for (int o = 0; o < numOutputs; ++o)
                clearChannel(outputs[o], n); // no room for the ears: silence rather than stale samples
    }
}
} // namespace quillon

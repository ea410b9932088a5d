/*
 * Provides audio whose content a playback test can predict. writeBedFile asks sample for a value
 * per frame and channel, writes them as a float WAV file and pairs it with the result of
 * bedAnalysis, which is put together without reading the file back. Both are made from the same
 * labels, rate and frame count, which keeps them in step.
 */
#include "support/playback_files.h"

#include <thread>

#include "engine/speaker_layouts.h"
#include "support/bw64_writer.h"

namespace quillon::testing
{
float frameMark(std::uint64_t frame, int channel)
{
    // Multiples of 2^-17 below 1 are exact floats.
    const auto step = static_cast<float>(frame % 100000 + 1) / 131072.0f;
    // Adding 1 keeps frame 0 from being silent: it gives 1/131072 on channel 0 and -1/262144 on
    // channel 1. Frame 100000 repeats frame 0.
    return channel % 2 == 0 ? step : -step * 0.5f;
}

std::shared_ptr<const AudioAnalysis> bedAnalysis(const std::vector<std::string>& labels, double rate,
                                                 std::uint64_t frames)
{
    auto analysis = std::make_shared<AudioAnalysis>();
    analysis->ok = true;
    analysis->sampleRate = rate;
    analysis->bitsPerSample = 32;
    analysis->channels = static_cast<std::int32_t>(labels.size());
    analysis->frames = frames;
    analysis->durationSeconds = static_cast<double>(frames) / rate;
    for (size_t c = 0; c < labels.size(); ++c)
    {
        TrackRow row;
        row.index = static_cast<std::int32_t>(c);
        row.kind = labels[c] == "LFE" ? TrackKind::lfe : TrackKind::speaker;
        row.name = labels[c];
        row.weight = labels[c] == "LFE" ? 0.0f : 1.0f;
        analysis->tracks.push_back(row);
    }
    analysis->hasBed = true;
    return analysis;
}

BedFile writeBedFile(const std::vector<std::string>& labels, std::uint64_t frames, double rate,
                     const std::function<float(std::uint64_t, int)>& sample)
{
    const int channels = static_cast<int>(labels.size());
    // Stored frame by frame, as the data chunk needs it: with 6 channels, channel 1 of frame 2
    // sits at index 13.
    std::vector<float> interleaved(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)] = sample(f, c);
    const auto builder =
        WaveFileBuilder(WaveForm::riff)
            .chunk("fmt ", fmtPayload(formatFor(SampleCoding::float32, static_cast<std::uint16_t>(channels),
                                                static_cast<std::uint32_t>(rate))))
            .chunk("data", encodeFrames(interleaved, SampleCoding::float32));
    return BedFile{writeTemporaryWave(builder), bedAnalysis(labels, rate, frames)};
}

DeviceBlock::DeviceBlock(int channels, int frames, float fill)
    : buffers(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames), fill))
{
    // Taken once the buffers have their final size; growing one later could leave its pointer
    // dangling.
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int outputIndexOf(const std::string& label)
{
    const auto choices = outputChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].label == label)
            return static_cast<int>(i);
    return -1;
}
} // namespace quillon::testing

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_analysis.h"
#include "support/temporary_file.h"

namespace quillon
{
class PlaybackEngine;
}

namespace quillon::testing
{
/** A sample that names its frame and channel, so that a test sees which frame of the file it hears: exact in
    float, never 0, and different for every frame within 100000 and every channel. */
float frameMark(std::uint64_t frame, int channel);

/** A float BW64 file of bed channels written in code and the analysis the engine needs of it (a speaker row per
    label, the LFE for "LFE"). */
struct BedFile
{
    TemporaryFile file;
    std::shared_ptr<const AudioAnalysis> analysis;
};

/** A file of `frames` frames, one channel per label, each sample made by `sample` (frame, channel); frameMark
    by default. */
BedFile writeBedFile(const std::vector<std::string>& labels, std::uint64_t frames, double rate = 48000.0,
                     const std::function<float(std::uint64_t, int)>& sample = frameMark);

/** The analysis of a file of bed channels with these labels, as the engine uses it (track table, rate). */
std::shared_ptr<const AudioAnalysis> bedAnalysis(const std::vector<std::string>& labels, double rate,
                                                 std::uint64_t frames);

/** Output buffers of a device block and the pointers renderBlock takes. */
struct DeviceBlock
{
    DeviceBlock(int channels, int frames, float fill = 0.0f);
    float* const* data() { return pointers.data(); }
    int channels() const { return static_cast<int>(buffers.size()); }
    int frames() const { return buffers.empty() ? 0 : static_cast<int>(buffers[0].size()); }
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

/** Polls the condition every millisecond until it holds or the time is up; returns whether it held. */
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

/** Index of the named output in outputChoices() ("Binaural (headphones)", "Stereo", "5.1", ...). */
int outputIndexOf(const std::string& label);
} // namespace quillon::testing

/*
 * Generates repeatable programmes of two kinds: a three-minute audio file streamed to disk, and
 * track tables, object paths and level series built in memory. Noise starts from a constant state,
 * and motion and levels are formulas of the object or track number and time, so runs get the same
 * data. In the track tables the bed rows precede the object rows and a row's index equals its
 * position. busyBedLevels takes its tracks from the speakers of a SpatialAnalysis, such as the one
 * busySpatialProgramme returns, so that labels match between the two.
 */
#include "support/benchmark_programme.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "engine/channel_weights.h"
#include "engine/speaker_layouts.h"
#include "support/bw64_writer.h"

namespace quillon::testing
{
const BenchmarkProgramme& BenchmarkProgramme::instance()
{
    // Initialised once, even when several threads make the first call. If the constructor throws,
    // the next call tries again.
    static const BenchmarkProgramme programme;
    return programme;
}

std::vector<TrackRow> BenchmarkProgramme::trackTable()
{
    std::vector<TrackRow> rows;
    const auto layout = findSpeakerLayout("7.1.4");
    for (const auto& speaker : layout.speakers)
    {
        const auto index = static_cast<int32_t>(rows.size());
        rows.push_back({index, speaker.isLfe ? TrackKind::lfe : TrackKind::speaker, speaker.name, "",
                        channelWeightForSpeaker(speaker)});
    }
    for (int i = 0; i < objectChannels; ++i)
    {
        const auto index = static_cast<int32_t>(rows.size());
        std::string name = i % 2 == 0 ? "Object L" : "Object R";
        name.insert(6, std::to_string(i / 2));
        rows.push_back({index, TrackKind::object, name, "AO_" + std::to_string(1001 + i), 1.0f});
    }
    return rows;
}

BenchmarkProgramme::BenchmarkProgramme()
{
    const auto frames = static_cast<uint64_t>(seconds * rate);
    // Three bytes per 24-bit sample: 8640000 frames * 28 channels * 3 = 725760000 bytes, which
    // fits the 32-bit sizes of a plain RIFF file.
    const uint64_t dataBytes = frames * channels * 3;
    WaveFileBuilder builder(WaveForm::riff);
    // The data chunk is first laid down as a hole, so the header and the full file length exist
    // before any audio is generated.
    builder.chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, channels, rate))).sparseChunk("data", dataBytes);
    builder.writeTo(file_.path());
    // Holds because data is the last chunk and its even length needs no pad byte. A chunk added
    // behind it would shift the result.
    const auto dataStart = builder.size() - dataBytes;

    // Opening for input as well as output keeps the header just written; output alone would
    // truncate the file.
    std::fstream out(file_.path(), std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(dataStart));
    // State of a xorshift generator, which must not be zero or it would stay there. All channels
    // draw from it in turn, so a different channel count or loop order changes the samples.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<double> smooth(channels, 0.0);
    std::vector<unsigned char> block;
    const uint64_t blockFrames = 48000;
    // One second at a time keeps the buffer at 48000 * 28 * 3 = 4032000 bytes instead of the whole
    // programme.
    for (uint64_t first = 0; first < frames; first += blockFrames)
    {
        const auto count = std::min(blockFrames, frames - first);
        block.resize(count * channels * 3);
        for (uint64_t i = 0; i < count; ++i)
        {
            const double t = static_cast<double>(first + i) / rate;
            for (int c = 0; c < channels; ++c)
            {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                // The shift leaves 53 bits, which a double holds exactly. Dividing by 2^53,
                // doubling and subtracting 1 gives a value in [-1, 1).
                const double white = static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
                // One-pole low-pass with its own memory per channel. The coefficient runs from
                // 0.05 to 0.13 over five neighbouring channels, so their spectra differ.
                smooth[c] += (0.05 + 0.02 * (c % 5)) * (white - smooth[c]);
                const double swing = 0.5 + 0.45 * std::sin(0.21 * t + c);
                // Each channel is silent for 4 s in every 40 s, shifted by 3 s per channel:
                // channel 0 pauses from 0 s, channel 1 again from 37 s. The filter keeps running
                // meanwhile, so a pause does not disturb the noise sequence.
                const bool paused = std::fmod(t + 3.0 * c, 40.0) < 4.0;
                const double x = paused ? 0.0 : 0.9 * swing * smooth[c];
                // The upper limit lies one step below 1, since 1.0 * 8388608 would not fit 24
                // bits; the result stays within -8388608 to 8388607.
                const auto value =
                    static_cast<int32_t>(std::lround(std::clamp(x, -1.0, 1.0 - 1.0 / 8388608.0) * 8388608.0));
                unsigned char* s = block.data() + (i * channels + c) * 3;
                // Little-endian, low byte first. The low three bytes of the two's complement value
                // are the 24-bit sample, negative values included.
                s[0] = static_cast<unsigned char>(value & 0xFF);
                s[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
                s[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
            }
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    if (!out)
        throw std::runtime_error("cannot write the benchmark file");
}

std::vector<TrackRow> bedAndObjectTracks(int objectCount)
{
    std::vector<TrackRow> rows;
    for (const auto& speaker : findSpeakerLayout("7.1.4").speakers)
    {
        const auto index = static_cast<int32_t>(rows.size());
        rows.push_back({index, speaker.isLfe ? TrackKind::lfe : TrackKind::speaker, speaker.name, "",
                        channelWeightForSpeaker(speaker)});
    }
    for (int o = 0; o < objectCount; ++o)
    {
        const auto index = static_cast<int32_t>(rows.size());
        const std::string id = "AO_" + std::to_string(1001 + o);
        rows.push_back({index, TrackKind::object, id, id, 1.0f});
    }
    return rows;
}

std::shared_ptr<const SpatialAnalysis> circlingObjects(int objectCount, double seconds)
{
    auto spatial = std::make_shared<SpatialAnalysis>();
    for (int o = 0; o < objectCount; ++o)
    {
        ObjectTrack track;
        track.id = "AO_" + std::to_string(1001 + o);
        track.name = track.id;
        // Turns per second, from 0.2 to 0.5, repeating after seven objects.
        const double speed = 0.2 + 0.05 * (o % 7);
        const float height = static_cast<float>(o % 3) * 0.5f;
        // The end is included: 10 s give 101 keyframes, from 0 to 10 s.
        for (int k = 0; k <= static_cast<int>(seconds * 10); ++k)
        {
            ObjectKeyframe keyframe;
            keyframe.time = k * 0.1;
            // The last term spreads the starting points evenly: with four objects they begin a
            // quarter turn apart. Angle 0 is x = 0, y = 1.
            const double angle = 2.0 * std::numbers::pi * (speed * keyframe.time + o / double(objectCount));
            keyframe.x = static_cast<float>(std::sin(angle));
            keyframe.y = static_cast<float>(std::cos(angle));
            keyframe.z = height;
            // The first keyframe has nothing to interpolate from; the later ones interpolate
            // across the whole 0.1 s gap.
            keyframe.interpolationLength = k == 0 ? 0.0 : 0.1;
            track.keyframes.push_back(keyframe);
        }
        spatial->objects.push_back(std::move(track));
    }
    return spatial;
}

SpatialAnalysis busySpatialProgramme(int objectCount, double seconds, double rate)
{
    SpatialAnalysis a;
    const struct
    {
        const char* label;
        float x, y, z;
    } bed[] = {{"L", -0.5f, 1.0f, 0.0f},    {"R", 0.5f, 1.0f, 0.0f},    {"C", 0.0f, 1.0f, 0.0f},
               {"Lss", -1.0f, 0.0f, 0.0f},  {"Rss", 1.0f, 0.0f, 0.0f},  {"Lrs", -1.0f, -1.0f, 0.0f},
               {"Rrs", 1.0f, -1.0f, 0.0f},  {"Ltf", -1.0f, 1.0f, 1.0f}, {"Rtf", 1.0f, 1.0f, 1.0f},
               {"Ltb", -1.0f, -1.0f, 1.0f}, {"Rtb", 1.0f, -1.0f, 1.0f}};
    for (const auto& s : bed)
    {
        SpeakerPosition sp;
        sp.label = s.label;
        sp.x = s.x;
        sp.y = s.y;
        sp.z = s.z;
        a.speakers.push_back(sp);
    }
    // The LFE is only counted, as it has no position in the list above.
    a.lfeCount = 1;

    const int keyframes = static_cast<int>(seconds * rate) + 1;
    for (int o = 0; o < objectCount; ++o)
    {
        ObjectTrack track;
        track.id = "AO_" + std::to_string(1001 + o);
        track.name = "Object " + std::to_string(o + 1) + " with a long descriptive name";
        track.keyframes.reserve(static_cast<std::size_t>(keyframes));
        // Speeds repeat after 17 objects and radii after 7, so objects with equal speed generally
        // differ in radius. The radius runs from 0.3 to 0.9.
        const double speed = 0.05 + 0.01 * (o % 17);
        const float radius = 0.3f + 0.6f * static_cast<float>(o % 7) / 6.0f;
        for (int k = 0; k < keyframes; ++k)
        {
            ObjectKeyframe key;
            key.time = k / rate;
            const double angle = speed * key.time * 6.283185307179586 + o;
            key.x = radius * static_cast<float>(std::sin(angle));
            key.y = radius * static_cast<float>(std::cos(angle));
            key.z = static_cast<float>(o % 3) * 0.5f - 0.25f;
            key.interpolationLength = 1.0 / rate;
            if (o % 2 == 0)
                key.extentX = key.extentY = key.extentZ = key.width = key.height = key.depth =
                    0.05f + 0.01f * static_cast<float>(o % 5);
            // A two-keyframe spike every 7 s in every fifth object.
            if (o % 5 == 0 && k % 140 >= 70 && k % 140 < 72)
            {
                // The flag is set by hand because these keyframes do not pass through
                // buildSpatialAnalysis. Negating x mirrors the object to the other side for
                // keyframes 70 and 71 of each 140, which at 20 per second first happens at 3.5 s.
                key.glitch = true;
                key.x = -key.x;
            }
            track.keyframes.push_back(key);
        }
        a.objects.push_back(std::move(track));
    }
    return a;
}
AudioAnalysis busyBedLevels(const SpatialAnalysis& spatial, double seconds)
{
    AudioAnalysis audio;
    audio.ok = true;
    audio.seriesHopSeconds = 0.1;
    const int steps = int(seconds / audio.seriesHopSeconds);
    // Appends the row and its levels together, so that tracks and levelSeries keep matching
    // positions.
    const auto addTrack = [&](TrackKind kind, const std::string& name)
    {
        TrackRow row;
        row.index = int(audio.tracks.size());
        row.kind = kind;
        row.name = name;
        audio.tracks.push_back(row);
        std::vector<float> levels(std::size_t(steps), 0.0f);
        // Swings between -50 and -10. The track index shifts the phase by one radian per track, so
        // neighbours do not peak together.
        for (int i = 0; i < steps; ++i)
            levels[std::size_t(i)] = -30.0f + 20.0f * float(std::sin(0.3 * i + row.index));
        audio.levelSeries.push_back(std::move(levels));
    };
    for (const SpeakerPosition& sp : spatial.speakers)
        addTrack(TrackKind::speaker, sp.label);
    addTrack(TrackKind::lfe, "LFE");
    return audio;
}
} // namespace quillon::testing

#include "engine/stereo_reference_loader.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/heap_counter.h"
#include "support/temporary_file.h"

namespace quillon
{
namespace
{
using testing::TemporaryFile;

using Channels = std::vector<std::vector<float>>;

juce::File fileOf(const TemporaryFile& temporary)
{
    return juce::File(juce::String::fromUTF8(temporary.utf8().c_str()));
}

/** Writes the channels with one of JUCE's writers ("wav", "aiff", "flac"), 24 bits unless told otherwise. */
void writeAudio(const TemporaryFile& target, const std::string& format, double rate, const Channels& channels,
                int bits = 24)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == "wav")
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff")
        audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    auto stream = fileOf(target).createOutputStream();
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        audioFormat->createWriterFor(stream.get(), rate, static_cast<unsigned>(channels.size()), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    stream.release(); // the writer owns it now
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back(channel.data());
    ASSERT_TRUE(writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()),
                                             static_cast<int>(channels.front().size())));
}

std::vector<float> tone(double hz, double rate, std::size_t length, float amplitude = 0.5f)
{
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i)
        samples[i] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return samples;
}

std::vector<float> noise(std::size_t length, std::uint32_t seed)
{
    std::vector<float> samples(length);
    for (auto& s : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        s = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return samples;
}

double rmsOf(const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

/** Every sample of a file as JUCE reads it, channel by channel. */
Channels readBack(const TemporaryFile& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(fileOf(file)));
    if (reader == nullptr)
        return {};
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), length);
    reader->read(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, length);
    Channels channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.emplace_back(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + length);
    return channels;
}

/** The conversion done in one pass over a whole channel padded with zeros: the form the block-wise loader
    must match. */
std::vector<float> resampledInOnePass(std::vector<float> input, double fileRate, double targetRate)
{
    const double ratio = fileRate / targetRate;
    const auto latency = std::lround(100.0 / ratio);
    const auto outLength = static_cast<std::int64_t>(std::floor(static_cast<double>(input.size()) / ratio));
    const auto total = outLength + latency;
    const auto needed = static_cast<std::size_t>(std::ceil(static_cast<double>(total) * ratio)) + 512;
    if (input.size() < needed)
        input.resize(needed, 0.0f);
    if (ratio > 1.0)
        for (const double q : {0.5098, 0.6013, 0.9, 2.5629})
        {
            juce::IIRFilter filter;
            filter.setCoefficients(juce::IIRCoefficients::makeLowPass(fileRate, 0.45 * targetRate, q));
            filter.processSamples(input.data(), static_cast<int>(input.size()));
        }
    juce::WindowedSincInterpolator interpolator;
    std::vector<float> out(static_cast<std::size_t>(total));
    interpolator.process(ratio, input.data(), out.data(), static_cast<int>(total));
    return {out.begin() + latency, out.end()};
}

// ---------------------------------------------------------------------------------------------------------------
// Rates and lengths

struct RateCase
{
    const char* name;
    const char* format;
    double fileRate;
    double targetRate;
    int channels;
    std::size_t length;
    std::size_t expectedLength;
    bool resampled;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RateCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoLoaderRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(StereoLoaderRates, HoldsTheTargetRateAndLength)
{
    const auto& c = GetParam();
    TemporaryFile file(std::string(".") + c.format);
    Channels written;
    for (int ch = 0; ch < c.channels; ++ch)
        written.push_back(noise(c.length, 17u + static_cast<std::uint32_t>(ch)));
    writeAudio(file, c.format, c.fileRate, written);

    std::string error;
    const auto track = loadStereoReference(fileOf(file), c.targetRate, error, {});
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(track->sampleRate, c.targetRate);
    EXPECT_NEAR(track->fileSampleRate, c.fileRate, 1e-6);
    EXPECT_EQ(track->left.size(), c.expectedLength);
    EXPECT_EQ(track->right.size(), c.expectedLength);
    if (c.channels == 1)
    {
        EXPECT_EQ(track->left, track->right);
    }

    // Taken as read: the samples are the file's; resampled: those of the one-pass conversion of them.
    const auto fileSamples = readBack(file);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& got = ch == 0 ? track->left : track->right;
        const auto& source = fileSamples[static_cast<std::size_t>(std::min(ch, c.channels - 1))];
        const auto expected = c.resampled ? resampledInOnePass(source, track->fileSampleRate, c.targetRate) : source;
        ASSERT_EQ(got.size(), expected.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, static_cast<double>(std::abs(got[i] - expected[i])));
        EXPECT_LT(worst, c.resampled ? 1e-6 : 1e-9) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, StereoLoaderRates,
                         ::testing::Values(
                             // 88200 / 0.91875 = 96000; no low-pass when the file rate is lower.
                             RateCase{"mono_44k1_to_48k", "wav", 44100.0, 48000.0, 1, 88200, 96000, true},
                             // JUCE's readers give whole-hertz rates (an AIFF rate of 48000.3 reads as 48000): the
                             // half-hertz rule is seen from the side of the programme's rate.
                             RateCase{"within_half_hertz_kept", "aiff", 48000.0, 48000.3, 2, 70000, 70000, false},
                             RateCase{"half_hertz_away_resampled", "aiff", 48000.0, 48000.5, 2, 70000, 70000, true},
                             RateCase{"96k_to_48k_several_blocks", "wav", 96000.0, 48000.0, 2, 230001, 115000, true},
                             // Over one round of eight blocks, in runs of 65536 outputs shared among threads.
                             RateCase{"mono_44k1_to_48k_several_rounds", "wav", 44100.0, 48000.0, 1, 600000, 653061,
                                      true},
                             RateCase{"flac_44k1_to_48k", "flac", 44100.0, 48000.0, 2, 150000, 163265, true},
                             RateCase{"same_rate_stereo", "wav", 48000.0, 48000.0, 2, 65537, 65537, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StereoLoader, LowPassKeepsTheBandAndRemovesWhatTheTargetRateCannotHold)
{
    // 96 kHz to 48 kHz: a 1 kHz tone passes at its level, a 30 kHz tone (above the new Nyquist) is at
    // least 30 dB down instead of folding back at full level.
    constexpr double rate = 96000.0;
    const std::size_t length = 96000;
    for (const auto& [hz, keptDb] : std::vector<std::pair<double, double>>{{1000.0, 0.0}, {30000.0, -30.0}})
    {
        TemporaryFile file(".wav");
        writeAudio(file, "wav", rate, {tone(hz, rate, length)});
        std::string error;
        const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
        ASSERT_NE(track, nullptr) << error;
        const double levelDb = 20.0 * std::log10(rmsOf(track->left, 4800, 43200) / (0.5 / std::sqrt(2.0)) + 1e-12);
        if (keptDb == 0.0)
        {
            EXPECT_NEAR(levelDb, 0.0, 0.2) << hz << " Hz";
        }
        else
        {
            EXPECT_LT(levelDb, keptDb) << hz << " Hz";
        }
    }
}

TEST(StereoLoader, ResamplingKeepsTheTiming)
{
    // A click at 1.0 s of a 44.1 kHz file lies at 1.0 s of the 48 kHz track: the interpolator's delay is removed.
    std::vector<float> clicks(88200, 0.0f);
    clicks[44100] = 0.9f;
    TemporaryFile file(".wav");
    writeAudio(file, "wav", 44100.0, {clicks});
    std::string error;
    const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
    ASSERT_NE(track, nullptr) << error;
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < track->left.size(); ++i)
        if (std::abs(track->left[i]) > std::abs(track->left[loudest]))
            loudest = i;
    EXPECT_NEAR(static_cast<double>(loudest), 48000.0, 1.0);
}

// ---------------------------------------------------------------------------------------------------------------
// Limits and failures

/** A 16-bit PCM WAV file of that many frames of silence, written sparse so that long files cost no disk. */
void writeSilentWav(const TemporaryFile& file, std::uint16_t channels, std::uint32_t rate, std::uint64_t frames)
{
    testing::WaveFileBuilder()
        .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16, channels, rate)))
        .sparseChunk("data", frames * channels * 2)
        .writeTo(file.path());
}

struct RefusalCase
{
    const char* name;
    std::uint16_t channels;
    std::uint32_t fileRate;
    std::uint64_t frames;
    double targetRate;
    const char* error; ///< empty: accepted
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoLoaderLimits : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(StereoLoaderLimits, AcceptsOrRefusesWithItsText)
{
    const auto& c = GetParam();
    TemporaryFile file(".wav");
    writeSilentWav(file, c.channels, c.fileRate, c.frames);
    std::string error = "stale";
    const auto track = loadStereoReference(fileOf(file), c.targetRate, error, {});
    EXPECT_EQ(error, c.error);
    if (!std::string(c.error).empty())
    {
        EXPECT_EQ(track, nullptr);
        return;
    }
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->left.size(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StereoLoaderLimits,
    ::testing::Values(RefusalCase{"exactly_2400_s_accepted", 1, 8000, 2400ull * 8000, 8000.0, ""},
                      RefusalCase{"one_sample_over_2400_s", 1, 8000, 2400ull * 8000 + 1, 8000.0,
                                  "file too long (over 40 min)"},
                      RefusalCase{"six_channels", 6, 48000, 480, 48000.0, "not a stereo file (6 channels)"},
                      RefusalCase{"three_channels", 3, 48000, 480, 48000.0, "not a stereo file (3 channels)"},
                      RefusalCase{"file_rate_below_8000", 1, 7999, 480, 48000.0, "unsupported sample rate"},
                      RefusalCase{"file_rate_above_768000", 1, 768001, 480, 48000.0, "unsupported sample rate"},
                      RefusalCase{"target_rate_below_8000", 1, 48000, 480, 7999.0, "unsupported sample rate"},
                      RefusalCase{"target_rate_not_a_number", 1, 48000, 480, std::numeric_limits<double>::quiet_NaN(),
                                  "unsupported sample rate"},
                      RefusalCase{"target_rate_infinite", 1, 48000, 480, std::numeric_limits<double>::infinity(),
                                  "unsupported sample rate"},
                      RefusalCase{"no_samples", 2, 48000, 0, 48000.0, "empty audio file"},
                      // 15 frames at 768 kHz make no whole sample at 48 kHz.
                      RefusalCase{"under_one_programme_sample", 2, 768000, 15, 48000.0, "empty audio file"},
                      // 40 minutes at 192 kHz held at 192 kHz would take 3.7 GB: refused before anything is allocated.
                      RefusalCase{"forty_minutes_at_192k_for_a_192k_programme", 2, 192000, 2400ull * 192000, 192000.0,
                                  "file too long for a programme at 192.0 kHz (over 20 min 0 s)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StereoLoader, UnreadableFilesAreRefused)
{
    const auto garbage = TemporaryFile::withBytes(std::string(4096, 'x'), ".wav");
    const TemporaryFile missing(".flac");
    for (const auto* file : {&garbage, &missing})
    {
        std::string error;
        EXPECT_EQ(loadStereoReference(fileOf(*file), 48000.0, error, {}), nullptr);
        EXPECT_EQ(error, "unsupported or unreadable audio file");
    }
}

/** A WAV file of 16 bytes of audio, or an AIFF file of its COMM chunk alone (16 frames, no sound data chunk), whose
    header gives each frame the channels and bits asked for. */
std::string headerOnlyFile(const std::string& format, std::uint16_t channels, std::uint16_t bits)
{
    const auto little = [](std::uint32_t value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    const auto big = [](std::uint32_t value, int bytes)
    {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        return out;
    };
    const std::string audio(16, '\x11');
    if (format == "wav")
    {
        const std::string fmt = little(1, 2) + little(channels, 2) + little(48000, 4) +
                                little(48000u * channels * bits / 8, 4) + little(channels * bits / 8u, 2) +
                                little(bits, 2);
        const std::string body = "WAVEfmt " + little(16, 4) + fmt + "data" + little(16, 4) + audio;
        return "RIFF" + little(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
    // 48000 Hz as an 80-bit extended number.
    const std::string rate = big(0x400e, 2) + big(0xbb800000u, 4) + big(0, 4);
    const std::string comm = big(channels, 2) + big(16, 4) + big(bits, 2) + rate;
    const std::string body = "AIFFCOMM" + big(18, 4) + comm;
    return "FORM" + big(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(StereoLoader, FramesOfNoWholeByteAreRefused)
{
    // A header whose frame takes less than a byte (no bits, or under 8 bits of mono) describes no audio that can
    // be read, one of 65523-bit samples none either: refused like any unreadable file, never a division by that
    // size or a read that never ends.
    struct Case
    {
        const char* format;
        std::uint16_t channels;
        std::uint16_t bits;
    };
    for (const Case& c : {Case{"wav", 2, 0}, Case{"wav", 1, 4}, Case{"aiff", 2, 0}, Case{"aiff", 1, 4},
                          Case{"aiff", 2, 65523}})
    {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.channels) + " x " + std::to_string(c.bits));
        const auto file =
            TemporaryFile::withBytes(headerOnlyFile(c.format, c.channels, c.bits), std::string(".") + c.format);
        std::string error;
        EXPECT_EQ(loadStereoReference(fileOf(file), 48000.0, error, {}), nullptr);
        EXPECT_EQ(error, "unsupported or unreadable audio file");
    }
}

TEST(StereoLoader, AChunkLongerThanTheFileIsRefusedBeforeAnythingIsAllocated)
{
    // The framework's WAV reader allocates these chunks at their declared size: 1.4 GB each (twice, for the
    // reader and the length check) for a file of a few kilobytes, before this check.
    constexpr std::uint64_t declared = 1'400'000'000;
    for (const char* id : {"bext", "smpl", "inst", "cue "})
    {
        for (const bool lying : {true, false})
        {
            SCOPED_TRACE(std::string(id) + (lying ? " declaring 1.4 GB" : " declaring its size"));
            TemporaryFile file(".wav");
            testing::WaveFileBuilder()
                .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16, 2, 48000)))
                .chunk(id, std::string(64, '\0'),
                       lying ? testing::ChunkOptions::declaring(declared) : testing::ChunkOptions{})
                .chunk("data", testing::encodeFrames(std::vector<float>(2000, 0.25f), testing::SampleCoding::pcm16))
                .writeTo(file.path());
            // A chunk declaring 1.4 GB ends past the file: its data chunk is never reached.
            std::string error;
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes of peak memory added";
            if (lying)
            {
                EXPECT_EQ(track, nullptr);
                EXPECT_EQ(error, "unsupported or unreadable audio file");
            }
            else
            {
                ASSERT_NE(track, nullptr) << error;
                EXPECT_EQ(track->left.size(), 1000u);
            }
        }
    }
}

TEST(StereoLoader, DamagedFilesNeverCrash)
{
    // A FLAC file cut at several points, and a WAV file whose header promises far more than it holds: each
    // loads what it can or says why, and the promise never allocates beyond the length limit.
    TemporaryFile whole(".flac");
    writeAudio(whole, "flac", 44100.0, {noise(200000, 8), noise(200000, 9)});
    const auto bytes = testing::readWholeFile(whole.path());
    for (const double share : {0.0, 0.01, 0.3, 0.7, 0.999})
    {
        const auto cut =
            TemporaryFile::withBytes(bytes.substr(0, static_cast<std::size_t>(share * bytes.size())), ".flac");
        std::string error;
        const auto track = loadStereoReference(fileOf(cut), 48000.0, error, {});
        EXPECT_TRUE(track != nullptr || !error.empty()) << share;
        if (track != nullptr)
        {
            EXPECT_EQ(track->left.size(), track->right.size());
        }
    }

    // A header that promises far more than the file holds: the frames that are there, nothing beyond.
    TemporaryFile promising(".wav");
    testing::WaveFileBuilder()
        .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16, 2, 48000)))
        .chunk("data", testing::encodeFrames(std::vector<float>(2000, 0.25f), testing::SampleCoding::pcm16),
               testing::ChunkOptions::declaring(4000000000ull))
        .writeTo(promising.path());
    std::string error;
    const auto track = loadStereoReference(fileOf(promising), 48000.0, error, {});
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(track->left.size(), 1000u);
    EXPECT_EQ(track->declaredFileFrames, 1000000000);
}

TEST(StereoLoader, FortyMinutesAt192kForA48kProgrammeHoldOnlyTheResult)
{
    // Converted round by round: the heap holds the 48 kHz result and a few blocks, not the file at 192 kHz.
    // (A shorter file shows it; the proportion is what matters.)
    TemporaryFile file(".wav");
    const std::uint64_t frames = 192000ull * 20;
    writeSilentWav(file, 2, 192000, frames);
    std::string error;
    testing::resetHeapCounts();
    const auto before = testing::heapCounts().live;
    const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
    const auto counts = testing::heapCounts();
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(track->left.size(), frames / 4);
    const double resultBytes = 2.0 * static_cast<double>(track->left.size()) * sizeof(float);
    // Beyond the result: the input of one resampling round per channel (half a million samples) and the
    // workers' runs.
    EXPECT_LT(static_cast<double>(counts.peak - before), resultBytes + 16.0 * 1024 * 1024);
}

// ---------------------------------------------------------------------------------------------------------------
// Headers that promise more than the file holds

constexpr double promisedSeconds = 2399.0;

std::string bytesOf(const TemporaryFile& file)
{
    return testing::readWholeFile(file.path());
}

/** Writes the channels with JUCE's writer of the format, 16 bits (Ogg Vorbis: its lowest quality). */
std::string encoded(const std::string& format, double rate, const Channels& channels)
{
    const TemporaryFile file("." + format);
    if (format == "ogg")
    {
        juce::OggVorbisAudioFormat ogg;
        auto stream = fileOf(file).createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            ogg.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels.size()), 16, {}, 0));
        if (writer == nullptr)
            return {};
        stream.release();
        std::vector<const float*> pointers;
        for (const auto& channel : channels)
            pointers.push_back(channel.data());
        writer->writeFromFloatArrays(pointers.data(), static_cast<int>(pointers.size()),
                                     static_cast<int>(channels.front().size()));
    }
    else
    {
        writeAudio(file, format, rate, channels, 16);
    }
    return bytesOf(file);
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
}

/** The checksum of an Ogg page (polynomial 0x04c11db7, no reflection), its own field counted as zero. */
std::uint32_t oggPageChecksum(const std::string& page)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i)
    {
        const auto byte = (i >= 22 && i < 26) ? 0u : static_cast<unsigned char>(page[i]);
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

/** The file with its header's length (frames at its rate) replaced: the data chunk of a WAV file, the COMM
    frames and SSND size of an AIFF file, the stream information of a FLAC file, the granule position of the
    last page of an Ogg file (its checksum made again). */
std::string declaringFrames(std::string bytes, const std::string& format, std::uint64_t frames, int bytesPerFrame)
{
    if (format == "wav")
    {
        const auto data = bytes.find("data");
        const auto size = frames * static_cast<std::uint64_t>(bytesPerFrame);
        for (int i = 0; i < 4; ++i)
            bytes[data + 4 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    else if (format == "aiff")
    {
        putBigEndian(bytes, bytes.find("COMM") + 10, frames, 4);
        putBigEndian(bytes, bytes.find("SSND") + 4, frames * static_cast<std::uint64_t>(bytesPerFrame) + 8, 4);
    }
    else if (format == "flac")
    {
        const auto at = bytes.find("fLaC") + 21;
        bytes[at] = static_cast<char>((static_cast<unsigned char>(bytes[at]) & 0xf0) | ((frames >> 32) & 0x0f));
        putBigEndian(bytes, at + 1, frames & 0xffffffffu, 4);
    }
    else
    {
        const auto last = bytes.rfind("OggS");
        for (int i = 0; i < 8; ++i)
            bytes[last + 6 + static_cast<std::size_t>(i)] = static_cast<char>((frames >> (8 * i)) & 0xff);
        const auto crc = oggPageChecksum(bytes.substr(last));
        for (int i = 0; i < 4; ++i)
            bytes[last + 22 + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xff);
    }
    return bytes;
}

struct HostileCase
{
    const char* name;
    const char* format;
    double rate;
    int channels;
    std::size_t frames; ///< what the file really holds
    double targetRate;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

class StereoLoaderPromises : public ::testing::TestWithParam<HostileCase>
{
};

// Each file holds a fraction of a second and declares 2399 s: once loaded as 40 minutes of silence (888 MB and
// half a minute for an 878-byte WAV at a 48 kHz programme, 1.8 GB at 96 kHz).
TEST_P(StereoLoaderPromises, LoadOnlyWhatTheFileHoldsInLittleTimeAndMemory)
{
    const auto& c = GetParam();
    Channels written;
    for (int ch = 0; ch < c.channels; ++ch)
        written.push_back(noise(c.frames, 31u + static_cast<std::uint32_t>(ch)));
    const std::string whole = encoded(c.format, c.rate, written);
    if (whole.empty())
        GTEST_SKIP() << "no " << c.format << " writer at " << c.rate << " Hz";
    const auto declared = static_cast<std::uint64_t>(promisedSeconds * c.rate);
    const auto file =
        TemporaryFile::withBytes(declaringFrames(whole, c.format, declared, 2 * c.channels), std::string(".") + c.format);

    std::string error;
    std::shared_ptr<const StereoTrack> track;
    const auto started = std::chrono::steady_clock::now();
    const auto before = testing::heapCounts().live;
    const auto counts = testing::heapCountsOf([&] { track = loadStereoReference(fileOf(file), c.targetRate, error, {}); });
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(track->declaredFileFrames, static_cast<std::int64_t>(declared));
    EXPECT_LT(counts.peak - before, 8u << 20) << "bytes held at most";
    EXPECT_LT(seconds, 10.0) << "a generous bound for a file of a few kilobytes";
    if (std::string(c.format) == "ogg")
    {
        // Bounded by the audio packets of its pages, at least what it decodes to.
        EXPECT_GE(track->fileFrames, static_cast<std::int64_t>(c.frames));
        EXPECT_LT(track->fileFrames, static_cast<std::int64_t>(c.rate));
    }
    else
    {
        EXPECT_EQ(track->fileFrames, static_cast<std::int64_t>(c.frames));
    }
    if (c.targetRate == c.rate)
    {
        // The file's own samples, not silence after them.
        const auto fileSamples = readBack(file);
        ASSERT_GE(fileSamples.front().size(), c.frames);
        EXPECT_EQ(std::vector<float>(track->left.begin(), track->left.begin() + static_cast<std::ptrdiff_t>(c.frames)),
                  std::vector<float>(fileSamples.front().begin(),
                                     fileSamples.front().begin() + static_cast<std::ptrdiff_t>(c.frames)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Promises, StereoLoaderPromises,
    ::testing::Values(
        // 878 bytes: the 44-byte header and 417 frames of 8 kHz mono.
        HostileCase{"wav_878_bytes_8k_mono_at_48k", "wav", 8000.0, 1, 417, 48000.0},
        HostileCase{"wav_878_bytes_8k_mono_at_96k", "wav", 8000.0, 1, 417, 96000.0},
        HostileCase{"wav_4_kb_48k_stereo_as_is", "wav", 48000.0, 2, 1000, 48000.0},
        HostileCase{"aiff_4_kb_8k_mono_at_48k", "aiff", 8000.0, 1, 2000, 48000.0},
        HostileCase{"aiff_4_kb_48k_stereo_as_is", "aiff", 48000.0, 2, 1000, 48000.0},
        HostileCase{"flac_8k_mono_at_96k", "flac", 8000.0, 1, 400, 96000.0},
        HostileCase{"flac_48k_stereo_as_is", "flac", 48000.0, 2, 300, 48000.0},
        HostileCase{"ogg_44k1_stereo_at_48k", "ogg", 44100.0, 2, 30000, 48000.0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StereoLoader, AFileCutShortLoadsWhatItHoldsAndKeepsItsDeclaredLength)
{
    struct Cut
    {
        const char* format;
        double share;
    };
    constexpr std::size_t frames = 96000;
    for (const auto& cut : {Cut{"wav", 0.5}, Cut{"aiff", 0.25}, Cut{"flac", 0.6}})
    {
        SCOPED_TRACE(cut.format);
        const std::string whole = encoded(cut.format, 48000.0, {noise(frames, 21), noise(frames, 22)});
        const auto file = TemporaryFile::withBytes(whole.substr(0, static_cast<std::size_t>(cut.share * whole.size())),
                                                   std::string(".") + cut.format);
        std::string error;
        const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
        ASSERT_NE(track, nullptr) << error;
        EXPECT_EQ(track->declaredFileFrames, static_cast<std::int64_t>(frames));
        EXPECT_EQ(track->fileFrames, static_cast<std::int64_t>(track->left.size()));
        // Noise barely compresses: the frames held are about the share of the bytes kept (FLAC: whole frames).
        EXPECT_NEAR(static_cast<double>(track->fileFrames), cut.share * frames, 0.05 * frames);
        // No silence stands in for the missing part: the last samples held are the file's noise.
        EXPECT_GT(rmsOf(track->left, track->left.size() - 64, track->left.size()), 0.1);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Progress and cancellation

TEST(StereoLoader, ProgressNeverGoesBackAndEndsAtOne)
{
    for (const double target : {48000.0, 44100.0})
    {
        TemporaryFile file(".wav");
        writeAudio(file, "wav", 44100.0, {noise(300000, 3), noise(300000, 4)});
        std::vector<float> seen;
        std::string error;
        const auto track = loadStereoReference(fileOf(file), target, error,
                                               [&](float f)
                                               {
                                                   seen.push_back(f);
                                                   return true;
                                               });
        ASSERT_NE(track, nullptr) << error;
        ASSERT_EQ(seen.size(), 5u) << "one call per block of 65536 samples";
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_GT(seen[i], seen[i - 1]);
        EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    }
}

TEST(StereoLoader, CancellingStopsTheLoadAtOnce)
{
    // While reading as is, and while resampling (96 kHz to 48 kHz): the call that returns false is the last.
    for (const double target : {96000.0, 48000.0})
    {
        TemporaryFile file(".wav");
        writeAudio(file, "wav", 96000.0, {noise(400000, 5), noise(400000, 6)});
        int calls = 0;
        std::string error;
        const auto track = loadStereoReference(fileOf(file), target, error, [&](float) { return ++calls < 2; });
        EXPECT_EQ(track, nullptr);
        EXPECT_EQ(error, "cancelled");
        EXPECT_EQ(calls, 2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Name and file types

TEST(StereoLoader, NameIsWhatFollowsTheLastSeparatorOfEitherKind)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    for (const auto& c :
         {Case{"/masters/title/mix 2.1.wav", "mix 2.1.wav"}, Case{"C:\\masters\\title\\take.flac", "take.flac"},
          Case{"/share/from windows\\take 3.aiff", "take 3.aiff"}, Case{"plain.wav", "plain.wav"},
          Case{"/ends/with/", ""}})
        EXPECT_EQ(stereoFileName(c.path), c.name) << c.path;

    TemporaryFile file(".wav");
    writeAudio(file, "wav", 48000.0, {noise(100, 1)});
    std::string error;
    const auto track = loadStereoReference(fileOf(file), 48000.0, error, {});
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(track->name, file.path().filename().string());
}

TEST(StereoLoader, OffersTheUsualStereoFileTypes)
{
    EXPECT_EQ(stereoFileWildcard(), "*.wav;*.bwf;*.aif;*.aiff;*.flac");
}
} // namespace
} // namespace quillon

#include "engine/stereo_reference_loader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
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

/** Writes the channels with one of JUCE's writers ("wav", "aiff", "flac"), 24 bits. */
void writeAudio(const TemporaryFile& target, const std::string& format, double rate, const Channels& channels)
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
        audioFormat->createWriterFor(stream.get(), rate, static_cast<unsigned>(channels.size()), 24, {}, 0));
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

    TemporaryFile promising(".wav");
    testing::WaveFileBuilder()
        .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16, 2, 48000)))
        .chunk("data", testing::encodeFrames(std::vector<float>(2000, 0.25f), testing::SampleCoding::pcm16),
               testing::ChunkOptions::declaring(4000000000ull))
        .writeTo(promising.path());
    std::string error;
    EXPECT_EQ(loadStereoReference(fileOf(promising), 48000.0, error, {}), nullptr);
    EXPECT_EQ(error, "file too long (over 40 min)") << "a promise of 1.0e9 frames at 48 kHz";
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

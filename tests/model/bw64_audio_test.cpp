/*
 * Checks that samples read through bw64::Bw64Reader come back with the right values, from the
 * right frame and in the right number. Apart from one test on fixture files, each test builds a
 * wave from chunks, writes it to a temporary file, opens a reader on it and compares the floats
 * with a known signal. Hand-written bytes pin the decoder down, and a round trip then ties the
 * test encoder to it, so that the other tests can use encodeFrames as their source. Positions and
 * counts are in frames, buffers hold interleaved samples, so a sample index is frame times
 * channels.
 */
#include "model/bw64_reader.h"

#include "support/bw64_writer.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace quillon::testing;

namespace
{
// Raw stored bytes of a few samples and the values they must decode to, written without the test writer's
// encoder so that a fault shared by encoder and decoder cannot hide.
struct DecodeCase
{
    const char* name;
    SampleCoding coding;
    std::string stored;
    std::vector<float> expected;
};

// Shifts the bits out lowest byte first, so the result is little-endian whatever the host's byte
// order: 0.5f is 0x3F000000 and becomes 00 00 00 3F.
std::string floatBytes(std::initializer_list<float> values)
{
    std::string out;
    for (const float value : values)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return out;
}

std::vector<DecodeCase> decodeCases()
{
    // The PCM strings contain zero bytes, so each needs its explicit length; without it
    // std::string would stop at the first one, which in the 8-bit row is the very first byte.
    // 8-bit samples are offset by 128: C0 is 192, and (192 - 128) / 128 is 0.5. The wider ones are
    // signed and little-endian: FF 7F is 32767, divided by 32768. The divisors are powers of two,
    // so the expected floats are exact and are compared without a tolerance.
    return {
        {"unsigned 8-bit", SampleCoding::pcm8, std::string("\x00\x80\xff\xc0", 4), {-1.0f, 0.0f, 127.0f / 128, 0.5f}},
        {"signed 16-bit",
         SampleCoding::pcm16,
         std::string("\x00\x80\xff\x7f\x00\x40\xff\xff", 8),
         {-1.0f, 32767.0f / 32768, 0.5f, -1.0f / 32768}},
        {"signed 24-bit",
         SampleCoding::pcm24,
         std::string("\x00\x00\x80\xff\xff\x7f\x00\x00\x40\xff\xff\xff", 12),
         {-1.0f, 8388607.0f / 8388608, 0.5f, -1.0f / 8388608}},
        {"signed 32-bit",
         SampleCoding::pcm32,
         std::string("\x00\x00\x00\x80\x00\x00\x00\x40\xff\xff\xff\xff\x01\x00\x00\x00", 16),
         {-1.0f, 0.5f, -1.0f / 2147483648.0f, 1.0f / 2147483648.0f}},
        {"float 32-bit", SampleCoding::float32, floatBytes({0.5f, -0.25f, 1.5f, -1.0f}), {0.5f, -0.25f, 1.5f, -1.0f}},
    };
}

// Reads from the reader's current position, so a second call carries on where the first stopped.
// The buffer is sized for the full request and then cut to the frames read() reports; asking for
// more than is left is fine and gives a shorter, possibly empty, vector.
std::vector<float> readAll(bw64::Bw64Reader& reader, std::uint64_t frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * reader.channels());
    samples.resize(static_cast<std::size_t>(reader.read(samples.data(), frames)) * reader.channels());
    return samples;
}

// A deterministic test signal: a different ramp per channel, exact in 24 bits.
float patternSample(std::uint64_t frame, unsigned channel)
{
    // The remainder lies in 0..16777215, so step covers -8388608..8388607, the signed 24-bit
    // range, which a float holds exactly. Frame 0 of channel 0 gives -1.0; frame 1 gives -8380689
    // / 8388608.
    const auto step = static_cast<std::int64_t>((frame * 7919 + channel * 104729) % 16777216) - 8388608;
    return static_cast<float>(step) / 8388608.0f;
}

std::vector<float> pattern(std::uint64_t frames, unsigned channels)
{
    // Channels vary fastest, so channel c of frame f sits at f * channels + c.
    std::vector<float> samples;
    samples.reserve(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
            samples.push_back(patternSample(f, c));
    return samples;
}
} // namespace

TEST(Bw64Audio, DecodesEverySampleFormatToKnownValues)
{
    for (const auto& testCase : decodeCases())
        for (const bool extensible : {false, true})
        {
            SCOPED_TRACE(std::string(testCase.name) + (extensible ? " extensible" : ""));
            const auto file =
                writeTemporaryWave(WaveFileBuilder()
                                       .chunk("fmt ", fmtPayload(formatFor(testCase.coding, 2, 96000, extensible)))
                                       .chunk("data", testCase.stored));
            bw64::Bw64Reader reader(file.utf8());
            // Four stored values over two channels are 2 frames. The request for 10 below also
            // checks that the read stops there.
            EXPECT_EQ(reader.numberOfFrames(), 2u);
            EXPECT_EQ(readAll(reader, 10), testCase.expected);
        }
}

TEST(Bw64Audio, TestWriterEncodingRoundTrips)
{
    // Multiples of 1/4 survive even 8 bits exactly (0.75 is 96 / 128), so one list serves all
    // codings. 1.0 would not: PCM ends one step below it.
    const std::vector<float> values = {-1.0f, -0.5f, 0.0f, 0.25f, 0.5f, 0.75f};
    for (const auto coding :
         {SampleCoding::pcm8, SampleCoding::pcm16, SampleCoding::pcm24, SampleCoding::pcm32, SampleCoding::float32})
    {
        const auto file = writeTemporaryWave(WaveFileBuilder()
                                                 .chunk("fmt ", fmtPayload(formatFor(coding, 3)))
                                                 .chunk("data", encodeFrames(values, coding)));
        bw64::Bw64Reader reader(file.utf8());
        EXPECT_EQ(readAll(reader, 2), values);
    }
}

TEST(Bw64Audio, TellSeekAndTheEndOfTheData)
{
    const auto samples = pattern(1000, 2);
    const auto file = writeTemporaryWave(WaveFileBuilder()
                                             .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, 2)))
                                             .chunk("data", encodeFrames(samples, SampleCoding::pcm24))
                                             .chunk("axml", "<after the data/>"));
    bw64::Bw64Reader reader(file.utf8());
    EXPECT_EQ(reader.tell(), 0u);
    reader.seek(990);
    EXPECT_EQ(reader.tell(), 990u);
    const auto tail = readAll(reader, 100); // only 10 are left: the chunk after the data is not audio
    // Frame 990 of a stereo signal starts at sample 1980.
    EXPECT_EQ(tail, std::vector<float>(samples.begin() + 1980, samples.end()));
    EXPECT_EQ(reader.tell(), 1000u);
    EXPECT_TRUE(readAll(reader, 10).empty());
    // A seek past the end is not an error; it stops at the frame count.
    reader.seek(5000);
    EXPECT_EQ(reader.tell(), 1000u);
    // Having hit the end must not stick: after seeking back, one frame gives samples 6 and 7.
    reader.seek(3);
    EXPECT_EQ(readAll(reader, 1), std::vector<float>(samples.begin() + 6, samples.begin() + 8));
    EXPECT_EQ(reader.tell(), 4u);
}

TEST(Bw64Audio, ReadsSpanningManyBlocksMatchFrameByFrame)
{
    // More than one internal block (1 MiB) in a single read, at an odd frame size.
    constexpr std::uint64_t frames = 200000;
    // Three 3-byte samples make 9-byte frames, 1800000 bytes in all. 1 MiB is 116508 such frames
    // and 4 bytes over, so a block of exactly that size would split a frame.
    const auto samples = pattern(frames, 3);
    const auto file = writeTemporaryWave(WaveFileBuilder()
                                             .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, 3)))
                                             .chunk("data", encodeFrames(samples, SampleCoding::pcm24)));
    bw64::Bw64Reader reader(file.utf8());
    reader.seek(1);
    const auto all = readAll(reader, frames);
    // Must stop the test on a wrong size: std::equal below takes its length from all and would run
    // past the end of samples if all were too long.
    ASSERT_EQ(all.size(), (frames - 1) * 3);
    EXPECT_TRUE(std::equal(all.begin(), all.end(), samples.begin() + 3));
}

TEST(Bw64Audio, DataLongerThanTheFileReadsWhatIsThere)
{
    const auto samples = pattern(10, 1);
    auto bytes = encodeFrames(samples, SampleCoding::pcm16);
    bytes.pop_back(); // the last frame is cut in half
    auto options = ChunkOptions::declaring(2000);
    // The 19 bytes left are an odd number. A pad byte would supply the missing half of the tenth
    // frame and make it look complete.
    options.padByte = false;
    const auto file = writeTemporaryWave(
        WaveFileBuilder().chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm16))).chunk("data", bytes, options));
    bw64::Bw64Reader reader(file.utf8());
    // The count follows the declared 2000 bytes at 2 bytes per frame, not the 9 whole frames
    // present.
    EXPECT_EQ(reader.numberOfFrames(), 1000u);
    const auto got = readAll(reader, 1000);
    ASSERT_EQ(got.size(), 9u);
    // The pattern is exact in 24 bits only, so storing it as 16-bit may cost up to one step.
    EXPECT_NEAR(got[8], samples[8], 1.0 / 32768);
    EXPECT_EQ(reader.tell(), 9u);
    EXPECT_TRUE(readAll(reader, 1000).empty());
    // Seeking inside the declared but absent part is allowed; nothing comes back from there.
    reader.seek(500);
    EXPECT_EQ(reader.tell(), 500u);
    EXPECT_TRUE(readAll(reader, 10).empty());
}

TEST(Bw64Audio, UndecodableFormatsOpenButRefuseToRead)
{
    auto adpcm = formatFor(SampleCoding::pcm16);
    adpcm.formatTag = 2;
    auto twelveBits = formatFor(SampleCoding::pcm16);
    twelveBits.bitsPerSample = 12;
    twelveBits.blockAlignment = 2;
    auto double64 = formatFor(SampleCoding::float32);
    double64.bitsPerSample = 64;
    auto padded24 = formatFor(SampleCoding::pcm24, 2);
    padded24.blockAlignment = 8;
    // The reader is constructed outside the try block, so a format refused on opening fails the
    // test; only read() may throw. The last variant declares 8-byte frames where two 24-bit
    // samples fill 6.
    for (const auto& fields : {adpcm, twelveBits, double64, padded24})
    {
        const auto file = writeTemporaryWave(
            WaveFileBuilder().chunk("fmt ", fmtPayload(fields)).chunk("data", std::string(64, '\0')));
        bw64::Bw64Reader reader(file.utf8());
        std::vector<float> samples(64);
        try
        {
            reader.read(samples.data(), 1);
            // Reached only if read() returned; the failure is recorded without an exception, so
            // the remaining formats still run.
            ADD_FAILURE() << "read did not throw";
        }
        catch (const std::exception& error)
        {
            EXPECT_STREQ(error.what(), "unsupported sample format");
        }
    }
}

TEST(Bw64Audio, RealRectangleWavesAgreeAcrossBitDepths)
{
    // The same rectangle wave stored as 16-bit, 24-bit and 32-bit (EXTENSIBLE) PCM.
    const char* names[] = {"bw64/rect_16bit.wav", "bw64/rect_24bit.wav", "bw64/rect_32bit.wav",
                           "bw64/rect_24bit_rf64.wav"};
    std::vector<std::vector<float>> decoded;
    for (const auto* name : names)
    {
        QUILLON_REQUIRE_FIXTURE(fixturePath(name));
        bw64::Bw64Reader reader(fixturePath(name).string());
        decoded.push_back(readAll(reader, reader.numberOfFrames()));
        ASSERT_EQ(decoded.back().size(), 22050u * 2);
    }
    // Index 1 is the 24-bit file, so the order of names matters here.
    const auto& reference = decoded[1];
    EXPECT_EQ(reference[0], 0.0f);
    // Sample 2 is the first channel of frame 1. Floats near 0.756 are about 6e-8 apart, so this
    // tolerance accepts only the exact value.
    EXPECT_NEAR(reference[2], 0x60c183 / 8388608.0, 1e-9);
    float peak = 0;
    for (std::size_t file = 0; file < decoded.size(); ++file)
        for (std::size_t i = 0; i < reference.size(); ++i)
        {
            // One 16-bit step, the precision of the coarsest file.
            ASSERT_NEAR(decoded[file][i], reference[i], 1.0 / 32768) << names[file] << " sample " << i;
            peak = std::max(peak, std::abs(reference[i]));
        }
    // Agreement alone would also hold for silence; the peak shows there is a signal.
    EXPECT_NEAR(peak, 0.756, 0.001);
}

TEST(Bw64Audio, IndependentReadersOnTwoThreads)
{
    constexpr std::uint64_t frames = 60000;
    constexpr unsigned channels = 4;
    const auto samples = pattern(frames, channels);
    const auto file = writeTemporaryWave(WaveFileBuilder(WaveForm::bw64)
                                             .chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, channels)))
                                             .chunk("data", encodeFrames(samples, SampleCoding::pcm24)));
    // Each thread reads the whole file in its own block size and from its own start.
    const auto readInBlocks = [&](std::uint64_t block, std::uint64_t start, bool& matches)
    {
        // Each thread opens its own reader on the same path; only samples, which neither modifies,
        // is shared.
        bw64::Bw64Reader reader(file.utf8());
        matches = true;
        std::vector<float> buffer(block * channels);
        // The later passes seek back after the reader has reached the end.
        for (int pass = 0; pass < 3; ++pass)
        {
            reader.seek(start);
            for (std::uint64_t at = start; at < frames;)
            {
                const auto got = reader.read(buffer.data(), block);
                // Without the check for 0, a reader that stops early would keep this loop running
                // forever.
                if (got == 0 ||
                    !std::equal(buffer.begin(), buffer.begin() + got * channels, samples.begin() + at * channels))
                {
                    matches = false;
                    return;
                }
                at += got;
            }
        }
    };
    bool first = false;
    bool second = false;
    // std::thread copies its arguments, so the result flags need std::ref. From frame 777 in
    // blocks of 1000, the second thread ends each pass with a short block of 223 frames.
    std::thread a(readInBlocks, 4096, 0, std::ref(first));
    std::thread b(readInBlocks, 1000, 777, std::ref(second));
    a.join();
    b.join();
    // The flags are read only after both joins, which order the threads' writes before these
    // reads.
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

/*
 * Turns raw sample bytes into floats, one small loop per stored format behind a single switch.
 * decodeSamples picks the loop, and bytesPerSample gives the matching stride, so a caller can size
 * its source buffer as samples times that stride. Integer formats are assembled byte by byte,
 * which makes the result independent of the host's byte order and of the source's alignment. No
 * function checks a buffer size or keeps state.
 */
#include "model/bw64_sample_decoding.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace bw64
{
namespace
{
// Plain loops over whole blocks, so that the compiler can vectorise them.
void decodeUnsigned8(const unsigned char* source, float* destination, std::size_t samples)
{
    // Silence is stored as 128: byte 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
    constexpr float scale = 1.0f / 128.0f;
    for (std::size_t i = 0; i < samples; ++i)
        destination[i] = (static_cast<float>(source[i]) - 128.0f) * scale;
}

void decodeSigned16(const unsigned char* source, float* destination, std::size_t samples)
{
    constexpr float scale = 1.0f / 32768.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        // The cast to 16 bits comes before the signed one, so that bit 15 becomes the sign: bytes
        // 00 80 make 0x8000, which is -32768 and decodes to -1.0.
        const auto bits = static_cast<std::uint16_t>(source[2 * i] | (source[2 * i + 1] << 8));
        destination[i] = static_cast<float>(static_cast<std::int16_t>(bits)) * scale;
    }
}

void decodeSigned24(const unsigned char* source, float* destination, std::size_t samples)
{
    // The three bytes go to the top of a 32-bit word, so that the sign comes for free.
    constexpr float scale = 1.0f / 2147483648.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        const unsigned char* s = source + 3 * i;
        // The lowest byte of the word stays zero, so the value is the sample times 256 and the
        // scale is 2^-31 rather than 2^-23. Bytes 00 00 80 give 0x80000000, hence -1.0.
        const std::uint32_t bits = (static_cast<std::uint32_t>(s[0]) << 8) | (static_cast<std::uint32_t>(s[1]) << 16) |
                                   (static_cast<std::uint32_t>(s[2]) << 24);
        destination[i] = static_cast<float>(static_cast<std::int32_t>(bits)) * scale;
    }
}

void decodeSigned32(const unsigned char* source, float* destination, std::size_t samples)
{
    constexpr float scale = 1.0f / 2147483648.0f;
    for (std::size_t i = 0; i < samples; ++i)
    {
        const unsigned char* s = source + 4 * i;
        // Each byte is widened before its shift, because shifting a promoted int by 24 could reach
        // its sign bit.
        const std::uint32_t bits = static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
                                   (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
        // A float has 24 significant bits, so samples of large magnitude are rounded here.
        destination[i] = static_cast<float>(static_cast<std::int32_t>(bits)) * scale;
    }
}

void decodeFloat32(const unsigned char* source, float* destination, std::size_t samples)
{
    // The stored bytes already are the host's floats on a little-endian machine; otherwise each
    // word is rebuilt from its bytes.
    if constexpr (std::endian::native == std::endian::little)
    {
        std::memcpy(destination, source, samples * sizeof(float));
    }
    else
    {
        for (std::size_t i = 0; i < samples; ++i)
        {
            const unsigned char* s = source + 4 * i;
            const std::uint32_t bits = static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
                                       (static_cast<std::uint32_t>(s[2]) << 16) |
                                       (static_cast<std::uint32_t>(s[3]) << 24);
            destination[i] = std::bit_cast<float>(bits);
        }
    }
}
} // namespace

std::size_t bytesPerSample(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::unsigned8:
        return 1;
    case SampleFormat::signed16:
        return 2;
    case SampleFormat::signed24:
        return 3;
    case SampleFormat::signed32:
    case SampleFormat::float32:
        return 4;
    case SampleFormat::unsupported:
        break;
    }
    // Zero also covers a value outside the enumeration, so check for it before dividing by the
    // result.
    return 0;
}

void decodeSamples(SampleFormat format, const unsigned char* source, float* destination, std::size_t samples)
{
    switch (format)
    {
    case SampleFormat::unsigned8:
        decodeUnsigned8(source, destination, samples);
        break;
    case SampleFormat::signed16:
        decodeSigned16(source, destination, samples);
        break;
    case SampleFormat::signed24:
        decodeSigned24(source, destination, samples);
        break;
    case SampleFormat::signed32:
        decodeSigned32(source, destination, samples);
        break;
    case SampleFormat::float32:
        decodeFloat32(source, destination, samples);
        break;
    // The destination keeps its earlier contents here.
    case SampleFormat::unsupported:
        break;
    }
}
} // namespace bw64

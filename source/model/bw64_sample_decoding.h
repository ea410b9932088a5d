#pragma once

#include "model/bw64_chunks.h"

#include <cstddef>

namespace bw64
{
/** Bytes of one stored sample of a format; 0 for `unsupported`. */
std::size_t bytesPerSample(SampleFormat format);

/** Decodes `samples` stored little-endian samples into floats: integers scaled to [-1, 1) (8-bit offset by 128),
    IEEE floats as stored (NaN and infinities included). `unsupported` writes nothing. */
void decodeSamples(SampleFormat format, const unsigned char* source, float* destination, std::size_t samples);
} // namespace bw64

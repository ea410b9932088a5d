#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/** Little-endian field loads for the BW64 reader; the caller has checked that the bytes exist. */
namespace bw64
{
/** The little-endian unsigned integer of `width` bytes at `offset`. */
inline std::uint64_t loadLe(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

/** The 16-bit little-endian field at `offset`. */
inline std::uint16_t loadLe16(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(loadLe(bytes, offset, 2));
}

/** The 32-bit little-endian field at `offset`. */
inline std::uint32_t loadLe32(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(loadLe(bytes, offset, 4));
}

/** The 64-bit little-endian field at `offset`. */
inline std::uint64_t loadLe64(std::string_view bytes, std::size_t offset)
{
    return loadLe(bytes, offset, 8);
}
} // namespace bw64

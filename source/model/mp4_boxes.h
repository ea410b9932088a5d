#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** A box found inside an `Mp4Buffer`: its type and where its payload (after the header) lies. */
struct Mp4Box
{
    /** The 4-character type. */
    std::string type;
    /** Offset of the payload in the buffer. */
    std::uint64_t payloadOffset = 0;
    /** Payload length in bytes (the box size less its header). */
    std::uint64_t payloadSize = 0;
};

/** A bounds-checked view on bytes in memory, with a sticky flag set by the first read that runs past the end. */
class Mp4Buffer
{
  public:
    /** Views `length` bytes at `start`; the bytes must outlive the view. */
    Mp4Buffer(const std::uint8_t* start, std::size_t length) noexcept : data(start), size(length) {}

    /** The number of bytes viewed. */
    std::uint64_t length() const noexcept { return size; }

    /** True once any read has run past the end. */
    bool overrun() const noexcept { return overrunFlag; }

    /** The big-endian value of `n` bytes (1 to 8) at `offset`; 0, setting the overrun flag, when fewer lie
        there (or `n` is out of range). */
    std::uint64_t readBigEndian(std::uint64_t offset, int n) noexcept;

    /** The four bytes at `offset` as text, bytes below 32 or above 126 written "?"; empty, setting the overrun
        flag, when fewer than four bytes lie there. */
    std::string fourcc(std::uint64_t offset);

    /** True when `n` bytes lie at `offset`; never sets the overrun flag. */
    bool holds(std::uint64_t offset, std::uint64_t n) const noexcept { return offset <= size && n <= size - offset; }

    /** The byte at `offset`, which the caller has checked with `holds`. */
    std::uint8_t byteAt(std::uint64_t offset) const noexcept { return data[offset]; }

  private:
    const std::uint8_t* data;
    std::uint64_t size;
    bool overrunFlag = false;
};

/** Turns 4 bytes into a box-type text, every byte below 32 or above 126 written "?". */
std::string mp4TypeText(const std::uint8_t* bytes);

/** Lists the boxes inside [offset, min(offset + length, buffer length)) in order, up to the first one whose size
    is impossible. Every box examined costs one unit of `budget`, which all listings of one parse share; the
    listing ends when it is used up. Once the buffer has overrun, nothing is listed. */
std::vector<Mp4Box> listMp4Boxes(Mp4Buffer& buffer, std::uint64_t offset, std::uint64_t length, int& budget);

/** The first box of that type in the list, or null. */
const Mp4Box* findMp4Box(const std::vector<Mp4Box>& boxes, const char* type) noexcept;

/** The big-endian value of `n` bytes at `offset` inside the payload of `box`; 0 when the field does not lie
    wholly inside that payload (a box too short for the field holds no such field). */
std::uint64_t readMp4Field(Mp4Buffer& buffer, const Mp4Box& box, std::uint64_t offset, int n) noexcept;
} // namespace quillon

/*
 * Finds boxes in a byte buffer and reads big-endian fields from them, checking each access against
 * the buffer's length first. `listMp4Boxes` walks one level of boxes; passing a found box's
 * payload range back to it lists the next level down. The buffer's overrun flag is shared by all
 * its readers and is never cleared here, so one failed read makes later ones return 0 or empty
 * text, even at good offsets.
 */
#include "model/mp4_boxes.h"

#include <algorithm>
#include <cstring>

namespace quillon
{
std::uint64_t Mp4Buffer::readBigEndian(std::uint64_t offset, int n) noexcept
{
    if (overrunFlag || n < 1 || n > 8 || !holds(offset, static_cast<std::uint64_t>(n)))
    {
        overrunFlag = true;
        return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | data[offset + static_cast<std::uint64_t>(i)];
    return value;
}

std::string Mp4Buffer::fourcc(std::uint64_t offset)
{
    if (overrunFlag || !holds(offset, 4))
    {
        overrunFlag = true;
        return {};
    }
    return mp4TypeText(data + offset);
}

std::string mp4TypeText(const std::uint8_t* bytes)
{
    std::string text(4, '?');
    for (std::size_t i = 0; i < 4; ++i)
        if (bytes[i] >= 32 && bytes[i] <= 126)
            text[i] = static_cast<char>(bytes[i]);
    return text;
}

std::vector<Mp4Box> listMp4Boxes(Mp4Buffer& buffer, std::uint64_t offset, std::uint64_t length, int& budget)
{
    std::vector<Mp4Box> boxes;
    if (offset > buffer.length())
        return boxes;
    // Clamping the length to what remains before adding keeps a huge length from wrapping the
    // 64-bit sum.
    const std::uint64_t end = offset + std::min(length, buffer.length() - offset);
    std::uint64_t a = offset;
    while (end - a >= 8)
    {
        if (budget <= 0)
            break;
        --budget;
        const std::uint64_t size32 = buffer.readBigEndian(a, 4);
        std::string type = buffer.fourcc(a + 4);
        std::uint64_t header = 8;
        std::uint64_t size = size32;
        if (size32 == 1)
        {
            header = 16;
            size = buffer.readBigEndian(a + 8, 8);
        }
        else if (size32 == 0)
        {
            size = end - a;
        }
        // A size below the header would make the payload size wrap, and a size of 0 would stall
        // the walk. The upper bound keeps a at or before end, so end - a cannot wrap either.
        if (buffer.overrun() || size < header || size > end - a)
            break;
        boxes.push_back({std::move(type), a + header, size - header});
        a += size;
    }
    return boxes;
}

const Mp4Box* findMp4Box(const std::vector<Mp4Box>& boxes, const char* type) noexcept
{
    for (const auto& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

std::uint64_t readMp4Field(Mp4Buffer& buffer, const Mp4Box& box, std::uint64_t offset, int n) noexcept
{
    // A field outside the box gives 0 without setting the overrun flag, so one short box does not
    // stop later reads.
    if (n < 1 || offset > box.payloadSize || static_cast<std::uint64_t>(n) > box.payloadSize - offset)
        return 0;
    return buffer.readBigEndian(box.payloadOffset + offset, n);
}
} // namespace quillon

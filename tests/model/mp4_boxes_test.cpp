/*
 * Feeds hand-built bytes to the MP4 box reader and checks that impossible sizes and offsets give
 * empty or shortened results. Mp4Buffer remembers its first read past the end and fails from then
 * on, so cases that provoke one use a fresh buffer. listMp4Boxes walks the boxes of a byte range
 * and lowers a budget that the caller may share between listings, and readMp4Field then reads
 * inside one listed box.
 */
#include "model/mp4_boxes.h"

#include "support/mp4_builder.h"

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
using namespace quillon::testing::mp4;

// Passes the address of the string's bytes, so each test keeps the string in a variable that
// outlives its reads.
Mp4Buffer viewOf(const std::string& bytes)
{
    return Mp4Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Mp4Buffer, ReadsBigEndianAndSticksOnceItRunsPastTheEnd)
{
    const std::string bytes = bigEndian(0x0102030405060708ull, 8) + "ab\x01z";
    Mp4Buffer buffer = viewOf(bytes);
    EXPECT_EQ(buffer.readBigEndian(0, 8), 0x0102030405060708ull);
    EXPECT_EQ(buffer.readBigEndian(6, 2), 0x0708u);
    EXPECT_EQ(buffer.fourcc(8), "ab?z");
    EXPECT_FALSE(buffer.overrun());

    // The buffer holds 12 bytes, and four bytes from offset 9 would end at 13, one too far.
    EXPECT_EQ(buffer.readBigEndian(9, 4), 0u);
    EXPECT_TRUE(buffer.overrun());
    // Every later read fails, in range or not.
    EXPECT_EQ(buffer.readBigEndian(0, 1), 0u);
    EXPECT_EQ(buffer.fourcc(0), "");
    // Large enough that the empty listing can only come from the overrun.
    int budget = 100;
    EXPECT_TRUE(listMp4Boxes(buffer, 0, bytes.size(), budget).empty());
}

TEST(Mp4Buffer, RejectsWidthsOutsideOneToEightAndHugeOffsets)
{
    // No byte is zero, so a result of 0 cannot have come from the data.
    const std::string bytes(16, '\x7f');
    // Each width needs its own buffer, because the overrun of the first would make the others fail
    // anyway.
    for (int width : {0, 9, -1})
    {
        Mp4Buffer buffer = viewOf(bytes);
        EXPECT_EQ(buffer.readBigEndian(0, width), 0u) << width;
        EXPECT_TRUE(buffer.overrun()) << width;
    }
    Mp4Buffer buffer = viewOf(bytes);
    // The offset plus 4 wraps around to 2 in 64 bits, so a bounds check on the plain sum would
    // accept it.
    EXPECT_EQ(buffer.readBigEndian(~0ull - 1, 4), 0u);
    EXPECT_TRUE(buffer.overrun());
    Mp4Buffer other = viewOf(bytes);
    EXPECT_EQ(other.fourcc(14), "");
    EXPECT_TRUE(other.overrun());
}

struct ListingCase
{
    const char* name;
    std::string bytes;
    // The size leaves out the header, so a box of eight bytes is expected with 0.
    std::vector<std::pair<std::string, std::uint64_t>> expected; // type and payload size
};

void PrintTo(const ListingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Mp4BoxListing : public ::testing::TestWithParam<ListingCase>
{
};

TEST_P(Mp4BoxListing, ListsUpToTheFirstImpossibleBox)
{
    const auto& c = GetParam();
    Mp4Buffer buffer = viewOf(c.bytes);
    int budget = 1000;
    const auto boxes = listMp4Boxes(buffer, 0, c.bytes.size(), budget);
    // Must be fatal, since the loop below indexes both lists with the same counter.
    ASSERT_EQ(boxes.size(), c.expected.size());
    // Starts at 0 and follows the payload offsets, which have to grow strictly; a walk that stands
    // still or turns back would fail here.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ(boxes[i].type, c.expected[i].first) << i;
        EXPECT_EQ(boxes[i].payloadSize, c.expected[i].second) << i;
        EXPECT_GT(boxes[i].payloadOffset, offset);
        EXPECT_LE(boxes[i].payloadOffset + boxes[i].payloadSize, c.bytes.size());
        offset = boxes[i].payloadOffset;
    }
}

// A size must cover its own header: 8 bytes, or 16 with the large size, which makes 7 and 15
// impossible. A bad box also ends the listing for valid ones behind it. The last literal is split
// because the hex escape would otherwise swallow the letters "ab" as digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp4BoxListing,
    ::testing::Values(
        ListingCase{"plain", box("free", "abcd") + box("skip", ""), {{"free", 4}, {"skip", 0}}},
        ListingCase{"sizeZeroRunsToTheEnd", box("free", "ab") + boxToEnd("mdat", "123456"), {{"free", 2}, {"mdat", 6}}},
        ListingCase{"sizeOneTakesTheLargeSize", largeBox("mdat", "xyz") + box("free", ""), {{"mdat", 3}, {"free", 0}}},
        ListingCase{
            "sizeBelowHeaderStops", box("free", "") + bigEndian(7, 4) + "junk" + box("free", ""), {{"free", 0}}},
        ListingCase{"largeSizeBelowItsHeaderStops", bigEndian(1, 4) + "mdat" + bigEndian(15, 8), {}},
        ListingCase{"sizePastTheEndStops", box("free", "") + bigEndian(100, 4) + "free1234", {{"free", 0}}},
        ListingCase{"tailShorterThanAHeaderIsIgnored", box("free", "") + "1234567", {{"free", 0}}},
        ListingCase{"typeBytesOutsidePrintableBecomeQuestionMarks",
                    bigEndian(8, 4) + "\x01\xff"
                                      "ab",
                    {{"??ab", 0}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Mp4BoxListingLimits, StaysInsideTheRangeAndTheBuffer)
{
    // Three boxes of 8 bytes each, starting at 0, 8 and 16.
    const std::string bytes = box("aaaa", "") + box("bbbb", "") + box("cccc", "");
    Mp4Buffer buffer = viewOf(bytes);
    int budget = 1000;
    // A range that ends inside the second box keeps only the first.
    EXPECT_EQ(listMp4Boxes(buffer, 0, 12, budget).size(), 1u);
    // A range longer than the buffer is cut to the buffer.
    EXPECT_EQ(listMp4Boxes(buffer, 8, ~0ull, budget).size(), 2u);
    // An offset past the buffer gives nothing, without an overrun.
    EXPECT_TRUE(listMp4Boxes(buffer, 1000, 8, budget).empty());
    EXPECT_FALSE(buffer.overrun());
}

TEST(Mp4BoxListingLimits, TheSharedBudgetEndsEveryListing)
{
    std::string bytes;
    for (int i = 0; i < 10; ++i)
        bytes += box("free", "");
    Mp4Buffer buffer = viewOf(bytes);
    int budget = 4;
    EXPECT_EQ(listMp4Boxes(buffer, 0, bytes.size(), budget).size(), 4u);
    // Each listed box costs one unit, so the second listing finds nothing left although the bytes
    // are unchanged.
    EXPECT_EQ(budget, 0);
    EXPECT_TRUE(listMp4Boxes(buffer, 0, bytes.size(), budget).empty());
    // A budget below zero must count as used up, not as unlimited.
    int negative = -5;
    EXPECT_TRUE(listMp4Boxes(buffer, 0, bytes.size(), negative).empty());
}

TEST(Mp4BoxField, ReadsOnlyInsideTheBoxPayload)
{
    const std::string bytes = box("mvhd", bigEndian(0x11223344, 4)) + box("free", bigEndian(0x55667788, 4));
    Mp4Buffer buffer = viewOf(bytes);
    int budget = 10;
    const auto boxes = listMp4Boxes(buffer, 0, bytes.size(), budget);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(readMp4Field(buffer, boxes[0], 0, 4), 0x11223344u);
    // The field would lie in the next box: a box that short holds no such field.
    EXPECT_EQ(readMp4Field(buffer, boxes[0], 2, 4), 0u);
    // Adding the width to this offset wraps around to 3, which would look like a position inside
    // the payload.
    EXPECT_EQ(readMp4Field(buffer, boxes[0], ~0ull, 4), 0u);
    // Both refusals are decided from the box size alone, so the buffer stays usable for further
    // reads.
    EXPECT_FALSE(buffer.overrun());
}
} // namespace
} // namespace quillon

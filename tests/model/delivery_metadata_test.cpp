/*
 * Checks the readers of the dbmd payload, which take a downmix mode from segment 9 and a list of
 * object render modes from segment 10. The payloads are built as strings, damaged where a case
 * needs it, and turned into byte vectors for the readers. All offsets rest on one layout: four
 * leading bytes, then segments of an id byte, a two-byte size with the low byte first, the payload
 * and one trailing byte, ended by id 0. One test takes the longer way through a wave file and
 * readAdmData.
 */
#include "model/delivery_metadata.h"

#include "model/adm_data.h"
#include "support/bw64_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::testing;

namespace
{
// The vector gets exactly the length of the string, embedded zero bytes included, and a char such
// as '\xF8' arrives as 0xF8 whether char is signed or not.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

/** A `dbmd` payload whose first segment (id 1) declares `declared` bytes though it holds 8, followed by `rest`. */
std::string withOverrunningFirstSegment(std::uint16_t declared, const std::vector<DbmdSegmentSpec>& rest)
{
    // Gives 17 bytes: 4 leading, 3 of segment head, 8 of payload, 1 trailing and the ending id.
    std::string payload = dbmdPayload({{1, std::string(8, 'x')}});
    payload.pop_back(); // the ending id 0
    // Byte 4 is the segment id, so the size sits in bytes 5 and 6. A declared 1000, 0x03E8, is
    // stored as E8 03.
    payload[5] = static_cast<char>(declared & 0xFF);
    payload[6] = static_cast<char>(declared >> 8);
    std::string tail = dbmdPayload(rest);
    // Drops the four leading bytes of the second payload, so that its segments follow directly on
    // the first one and the result keeps a single ending id.
    return payload + tail.substr(4);
}
} // namespace

TEST(ReadDownmixMode, SegmentWalkAndModeByte)
{
    struct Case
    {
        const char* name;
        std::string dbmd;
        std::int32_t expected;
    };
    // The low three bits of 0x0B are 3, and the reader returns the stored value plus one, hence 4
    // in the cases below.
    const std::string loRo = downmixSegment(153, 0x0B);
    // Result 0 means that no mode could be read, while 5 means that a stored value above 3 was
    // found. The payload needs 153 bytes: 152 give 0, also when the cut falls inside the segment,
    // whereas losing only the trailing byte and the end does no harm. Literals with zero bytes
    // pass their length, since they would otherwise end at the first zero.
    const std::vector<Case> cases = {
        {"empty payload", "", 0},
        {"shorter than 7 bytes", std::string("\0\0\0\1\x09\x99", 6), 0},
        {"only the ending id", dbmdPayload({}), 0},
        {"stored 0: Direct Render", dbmdPayload({{9, downmixSegment(153, 0x00)}}), 1},
        {"stored 1: Direct Render + room balance", dbmdPayload({{9, downmixSegment(153, 0x01)}}), 2},
        {"stored 2: matrix", dbmdPayload({{9, downmixSegment(153, 0x02)}}), 3},
        {"stored 3 in 0x0B: Lo/Ro", dbmdPayload({{9, loRo}}), 4},
        {"stored 6 in 0x06: not indicated", dbmdPayload({{9, downmixSegment(153, 0x06)}}), 5},
        {"stored 4: not indicated", dbmdPayload({{9, downmixSegment(153, 0x04)}}), 5},
        {"high bits ignored (0xF8)", dbmdPayload({{9, downmixSegment(153, 0xF8)}}), 1},
        {"longer payload", dbmdPayload({{9, downmixSegment(400, 0x02)}}), 3},
        {"payload of 152 bytes", dbmdPayload({{9, downmixSegment(152, 0)}}), 0},
        {"empty segment 9", dbmdPayload({{9, ""}}), 0},
        {"after other segments", dbmdPayload({{1, "abc"}, {7, std::string(300, 'z')}, {9, loRo}}), 4},
        {"id 0 ends the walk before segment 9", dbmdPayload({{0, ""}, {9, loRo}}), 0},
        {"only the first segment 9 counts, even too short", dbmdPayload({{9, downmixSegment(100, 0)}, {9, loRo}}), 0},
        {"first of two segments 9", dbmdPayload({{9, loRo}, {9, downmixSegment(153, 0x00)}}), 4},
        {"segment running past the end hides the next", withOverrunningFirstSegment(1000, {{9, loRo}}), 0},
        {"segment 9 itself running past the end", dbmdPayload({{9, loRo}}).substr(0, 4 + 3 + 152), 0},
        {"trailing byte and end missing", dbmdPayload({{9, loRo}}).substr(0, 4 + 3 + 153), 4},
        {"size field cut off", dbmdPayload({{9, loRo}}).substr(0, 6), 0},
        {"segment 10 is not a downmix", dbmdPayload({{10, loRo}}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readDownmixMode(bytesOf(c.dbmd)), c.expected) << c.name;
}

// Codes 0 and 5 share the dash although the reader keeps them apart, and codes outside the known
// range fall back to it too.
TEST(DownmixModeName, EveryCode)
{
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "-"},
        {1, "Direct Render"},
        {2, "Direct Render + room balance"},
        {3, "matrix"},
        {4, "Lo/Ro"},
        {5, "-"},
        {6, "-"},
        {-1, "-"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(downmixModeName(code), name) << code;
}

TEST(ReadObjectRenderModes, SegmentTenShapes)
{
    struct Case
    {
        const char* name;
        std::string dbmd;
        bool valid;
        std::vector<std::int32_t> modes;
    };
    // The values 7 and 12 lie above the highest mode, so both are expected back as 4.
    const std::string modeBytes("\x02\x07\x0C", 3);
    // 148 is the smallest size for three entries: 2 * 3 + 142.
    const std::string threeModes = renderModeSegment(3, modeBytes, 148);
    // The needed size grows with the entry count: six entries take 2 * 6 + 142 = 154 bytes. A
    // count of 0xFFFF would need 131212, more than a two-byte size can declare, so it must be
    // refused before any entry is read. A count of zero is invalid even when the size fits.
    const std::vector<Case> cases = {
        {"no dbmd", "", false, {}},
        {"shorter than 7 bytes", std::string("\0\0\0\1\x0A\x99", 6), false, {}},
        {"no segment 10", dbmdPayload({{9, downmixSegment(153, 0)}}), false, {}},
        {"size exactly 2 c + 142, modes clamped to 4", dbmdPayload({{10, threeModes}}), true, {2, 4, 4}},
        {"size 2 c + 141", dbmdPayload({{10, renderModeSegment(3, modeBytes, 147)}}), false, {}},
        {"larger than needed", dbmdPayload({{10, renderModeSegment(3, modeBytes, 400)}}), true, {2, 4, 4}},
        {"every code",
         dbmdPayload({{10, renderModeSegment(6, std::string("\x00\x01\x02\x03\x04\x05", 6), 154)}}),
         true,
         {0, 1, 2, 3, 4, 4}},
        {"no entry", dbmdPayload({{10, renderModeSegment(0, "", 142)}}), false, {}},
        {"shorter than the fixed part", dbmdPayload({{10, renderModeSegment(3, modeBytes, 141)}}), false, {}},
        {"sync word in the wrong byte order",
         dbmdPayload({{10, renderModeSegment(3, modeBytes, 148, std::string("\xF8\x72\x6F\xBD", 4))}}),
         false,
         {}},
        {"after a downmix segment", dbmdPayload({{9, downmixSegment(153, 0)}, {10, threeModes}}), true, {2, 4, 4}},
        {"id 0 before it", dbmdPayload({{0, ""}, {10, threeModes}}), false, {}},
        {"hidden behind an overrunning segment", withOverrunningFirstSegment(0xFFFF, {{10, threeModes}}), false, {}},
        {"only the first segment 10 counts",
         dbmdPayload({{10, renderModeSegment(3, modeBytes, 147)}, {10, threeModes}}),
         false,
         {}},
        {"entry count larger than the payload", dbmdPayload({{10, renderModeSegment(0xFFFF, "", 148)}}), false, {}},
    };
    for (const auto& c : cases)
    {
        const auto result = readObjectRenderModes(bytesOf(c.dbmd));
        EXPECT_EQ(result.valid, c.valid) << c.name;
        // Compared for invalid payloads too: a refused segment must leave the list empty, not
        // partly filled.
        EXPECT_EQ(result.modes, c.modes) << c.name;
    }
}

TEST(ParseObjectRenderModes, NullOrEmptyPayloadIsInvalid)
{
    // The size of 200 would be long enough for a real payload, so only the null pointer can cause
    // the refusal. The next check turns this around, with a valid address and no bytes.
    EXPECT_FALSE(parseObjectRenderModes(nullptr, 200).valid);
    const std::uint8_t byte = 0;
    EXPECT_FALSE(parseObjectRenderModes(&byte, 0).valid);
}

TEST(FindDbmdSegment, ViewsThePayloadInPlace)
{
    const auto dbmd = bytesOf(dbmdPayload({{3, "ab"}, {4, "xyz"}}));
    const auto segment = findDbmdSegment(dbmd, 4);
    ASSERT_TRUE(segment.has_value());
    EXPECT_EQ(segment->id, 4);
    EXPECT_EQ(std::string(segment->payload.begin(), segment->payload.end()), "xyz");
    // The address proves that nothing was copied. Segment 4 has its payload at offset 13: 4
    // leading bytes, 3 + 2 + 1 for segment 3, then its own 3-byte head. The view is therefore
    // usable only while dbmd exists.
    EXPECT_EQ(segment->payload.data(), dbmd.data() + 4 + 3 + 2 + 1 + 3);
    EXPECT_FALSE(findDbmdSegment(dbmd, 5).has_value());
}

TEST(DeliveryMetadata, ReadFromTheDbmdChunkOfAFile)
{
    // The dbmd chunk stands between others, so it has to be found by its name. The nine data bytes
    // hold three 24-bit samples.
    WaveFileBuilder builder(WaveForm::bw64);
    builder.chunk("fmt ", fmtPayload(formatFor(SampleCoding::pcm24, 3)))
        .chunk("axml", "<ebuCoreMain/>")
        .chunk("dbmd", dbmdPayload({{9, downmixSegment(153, 0x02)},
                                    {10, renderModeSegment(3, std::string("\x01\x02\x03", 3), 148)}}))
        .chunk("data", std::string(9, '\0'));
    const auto adm = readAdmData(writeTemporaryWave(builder).utf8());
    ASSERT_TRUE(adm.has_value());
    EXPECT_EQ(readDownmixMode(adm->dbmd), 3);
    EXPECT_EQ(downmixModeName(readDownmixMode(adm->dbmd)), "matrix");
    const auto modes = readObjectRenderModes(adm->dbmd);
    EXPECT_TRUE(modes.valid);
    // These values are within range and come back unchanged, unlike the stored downmix value 2,
    // which is read as 3.
    EXPECT_EQ(modes.modes, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(DeliveryMetadata, EveryCutOfAPayloadIsReadOrAbsent)
{
    // Each prefix sits in a vector of exactly its size, so a read past the end is an out-of-bounds read.
    const std::string full =
        dbmdPayload({{9, downmixSegment(153, 0x03)}, {10, renderModeSegment(2, std::string("\x01\x02", 2), 146)}});
    // 160 bytes: the segment is readable as soon as its payload is complete, without its trailing
    // byte.
    const std::size_t downmixEnd = 4 + 3 + 153;
    // 310 bytes: the trailing byte of segment 9, then the head and the 146 payload bytes of
    // segment 10, which is 2 * 2 + 142.
    const std::size_t renderModesEnd = downmixEnd + 1 + 3 + 146;
    // Includes both the empty payload and the complete one, which is two bytes longer than
    // renderModesEnd.
    for (std::size_t length = 0; length <= full.size(); ++length)
    {
        const auto cut = bytesOf(full.substr(0, length));
        EXPECT_EQ(readDownmixMode(cut), length >= downmixEnd ? 4 : 0) << length;
        EXPECT_EQ(readObjectRenderModes(cut).valid, length >= renderModesEnd) << length;
    }
}

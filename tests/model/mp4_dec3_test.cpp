/*
 * Checks how parseDec3 turns a dec3 payload into the fields of an Mp4Track. Each table row gives a
 * payload and the expected fields; parsed() wraps the payload in a box, points an Mp4Box at it and
 * runs the parser on a fresh track, and one parameterised test compares the result. The rows cover
 * layouts, the object trailer and cut payloads; a separate test gives the parser a box size larger
 * than its buffer.
 */
#include "model/mp4_dec3.h"

#include "support/mp4_builder.h"

#include <gtest/gtest.h>

namespace quillon
{
namespace
{
using namespace quillon::testing::mp4;

struct Dec3Case
{
    const char* name;
    std::string payload;
    bool hasDec3;
    int bitrate;
    int substreams;
    // Counts the first independent substream alone: 5.1 gives 6, and stays 6 when dependent
    // substreams widen the layout to 7.1.2.
    int channels;
    std::string layout;
    bool joc;
    int complexity;
};

void PrintTo(const Dec3Case& c, std::ostream* out)
{
    *out << c.name;
}

Mp4Track parsed(const std::string& payload)
{
    const std::string bytes = box("dec3", payload);
    Mp4Buffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Mp4Track track;
    // The payload starts at 8, just after the box's 4-byte size and 4-byte type.
    parseDec3(buffer, Mp4Box{"dec3", 8, payload.size()}, track);
    return track;
}

// Channel locations, bit 8 first: Lc/Rc, Lrs/Rrs, Cs, Ts, Lsd/Rsd, Lw/Rw, Lvh/Rvh, Cvh, LFE2.
constexpr int lrsRrs = 1 << 7;
constexpr int lvhRvh = 1 << 2;

const Dec3Substream surround51{7, 1, 0, 0};
// The backs raise the 5 main channels to 7 and the height pair adds the last figure, hence
// "7.1.2".
const Dec3Substream surround51WithBacksAndHeights{7, 1, 1, lrsRrs | lvhRvh};

class Dec3Parsing : public ::testing::TestWithParam<Dec3Case>
{
};

TEST_P(Dec3Parsing, GivesLayoutAndObjectDeclaration)
{
    const auto& c = GetParam();
    const Mp4Track track = parsed(c.payload);
    EXPECT_EQ(track.hasDec3, c.hasDec3);
    EXPECT_EQ(track.averageBitrateKbps, c.bitrate);
    EXPECT_EQ(track.dec3IndependentSubstreams, c.substreams);
    EXPECT_EQ(track.dec3Channels, c.channels);
    EXPECT_EQ(track.dec3Layout, c.layout);
    EXPECT_EQ(track.hasJoc, c.joc);
    EXPECT_EQ(track.jocComplexity, c.complexity);
}

// With 0x1ff all nine locations are set: 5 main channels plus Lc/Rc, Lrs/Rrs, Cs, Lsd/Rsd and
// Lw/Rw make 14, LFE and LFE2 make 2, and Ts, Lvh/Rvh and Cvh make 4, hence "14.2.4".
INSTANTIATE_TEST_SUITE_P(
    Cases, Dec3Parsing,
    ::testing::Values(
        Dec3Case{"surround51", dec3Payload(640, {surround51}, false), true, 640, 1, 6, "5.1", false, 0},
        Dec3Case{"dependentSubstreamAddsBacksAndHeights", dec3Payload(1024, {surround51WithBacksAndHeights}, false),
                 true, 1024, 1, 6, "7.1.2", false, 0},
        Dec3Case{"fullChanLoc", dec3Payload(1536, {{7, 1, 2, 0x1ff}}, false), true, 1536, 1, 6, "14.2.4", false, 0},
        Dec3Case{"monoWithoutLfe", dec3Payload(96, {{1, 0, 0, 0}}, false), true, 96, 1, 1, "1.0", false, 0},
        Dec3Case{"jocDeclared", dec3Payload(768, {surround51}, true, 1, 16), true, 768, 1, 6, "5.1", true, 16},
        Dec3Case{"jocFlagClear", dec3Payload(768, {surround51}, true, 0, 16), true, 768, 1, 6, "5.1", false, 0},
        // Fewer than 16 bits after the substreams: no object declaration.
        Dec3Case{"jocTrailerTooShort", dec3Payload(768, {surround51}, false) + "\x01", true, 768, 1, 6, "5.1", false,
                 0},
        Dec3Case{"secondSubstreamOnlyCounted", dec3Payload(448, {surround51, {2, 0, 0, 0}}, true, 1, 5), true, 448, 2,
                 6, "5.1", true, 5},
        // Cut inside the first substream's chan_loc: only the data rate is known.
        Dec3Case{"cutInsideFirstSubstream", dec3Payload(640, {surround51WithBacksAndHeights}, false).substr(0, 5), true,
                 640, 0, 0, "", false, 0},
        // Cut inside the second substream: the first one's channels are known, but no layout or count.
        Dec3Case{"cutInsideSecondSubstream", dec3Payload(448, {surround51, {2, 0, 0, 0}}, false).substr(0, 6), true,
                 448, 0, 6, "", false, 0},
        Dec3Case{"tooShortToParse", std::string("\x50\x00\x20\x0f", 4), false, 0, 0, 0, "", false, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Dec3ParsingBounds, APayloadOutsideTheBufferIsNotRead)
{
    const std::string bytes = box("dec3", dec3Payload(640, {surround51}, false));
    Mp4Buffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    Mp4Track track;
    // The buffer holds 13 bytes but the box claims 1000 from offset 8, so not even the data rate,
    // whose bytes are present, may be taken.
    parseDec3(buffer, Mp4Box{"dec3", 8, 1000}, track);
    EXPECT_FALSE(track.hasDec3);
    EXPECT_EQ(track.averageBitrateKbps, 0);
}
} // namespace
} // namespace quillon

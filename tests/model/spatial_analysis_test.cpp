/*
 * Builds small ADM documents as text, parses them and checks the record that buildSpatialAnalysis
 * makes of them: object tracks with keyframes, placed speakers, an LFE count, pairs of close
 * objects and a partial flag. The helpers nest as the XML does: positions go into blocks and
 * blocks into channels, while packs and objects refer to these by ID. analysisOf joins the steps,
 * from wrapping the elements to running the analysis with a threshold of 0.1. In several tests a
 * channel's azimuth doubles as its mark, which trackAzimuths reads back to show where the channel
 * landed.
 */
#include "model/spatial_analysis.h"

#include "support/adm_documents.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

using namespace quillon;
using quillon::testing::admDataWithAxml;
using quillon::testing::admDocumentXml;

namespace
{
// std::to_chars writes the shortest text that reads back as the same double and ignores the
// locale, so 0.1 gives "0.1" and 30.0 gives "30". It adds no terminating null, which is why the
// string is made from the range up to the returned end.
std::string number(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string position(const std::string& coordinate, double value)
{
    return "<position coordinate=\"" + coordinate + "\">" + number(value) + "</position>";
}

std::string polar(double azimuth, double elevation = 0.0)
{
    return position("azimuth", azimuth) + position("elevation", elevation);
}

std::string cartesian(double x, double y)
{
    return "<cartesian>1</cartesian>" + position("X", x) + position("Y", y);
}

/** One audioBlockFormat: rtime and duration attributes when not empty, and its contents. */
struct Block
{
    std::string rtime;
    std::string duration;
    std::string body;
};

/** An audioChannelFormat with ID digits such as "00031001" (the type follows from the digits). */
std::string channel(const std::string& digits, const std::string& name, const std::vector<Block>& blocks)
{
    // The prefix 0003 gives Objects and other digits give DirectSpeakers, so the tests use 0001
    // for speaker channels. pack() draws the type the same way, which keeps a pack and its
    // channels of one type when their digits agree.
    const bool objects = digits.substr(0, 4) == "0003";
    std::string xml = "<audioChannelFormat audioChannelFormatID=\"AC_" + digits + "\"" +
                      (name.empty() ? "" : " audioChannelFormatName=\"" + name + "\"") + " typeDefinition=\"" +
                      (objects ? "Objects" : "DirectSpeakers") + "\">";
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        char index[32];
        std::snprintf(index, sizeof index, "%08zx", i + 1);
        xml += "<audioBlockFormat audioBlockFormatID=\"AB_" + digits + "_" + index + "\"";
        if (!blocks[i].rtime.empty())
            xml += " rtime=\"" + blocks[i].rtime + "\"";
        if (!blocks[i].duration.empty())
            xml += " duration=\"" + blocks[i].duration + "\"";
        xml += ">" + blocks[i].body + "</audioBlockFormat>";
    }
    return xml + "</audioChannelFormat>";
}

std::string references(const std::string& element, const std::vector<std::string>& ids)
{
    std::string xml;
    for (const auto& id : ids)
        xml += "<" + element + ">" + id + "</" + element + ">";
    return xml;
}

/** An audioPackFormat of the given channels and nested packs (ID digits such as "00031001"). */
std::string pack(const std::string& digits, const std::vector<std::string>& channels,
                 const std::vector<std::string>& packs = {})
{
    const bool objects = digits.substr(0, 4) == "0003";
    return "<audioPackFormat audioPackFormatID=\"AP_" + digits + "\" typeDefinition=\"" +
           (objects ? "Objects" : "DirectSpeakers") + "\">" + references("audioChannelFormatIDRef", channels) +
           references("audioPackFormatIDRef", packs) + "</audioPackFormat>";
}

/** An audioObject: its ID, name (none when empty), extra attributes, packs, nested objects and sub-elements. */
std::string object(const std::string& id, const std::string& name, const std::vector<std::string>& packs,
                   const std::vector<std::string>& objects = {}, const std::string& attributes = "",
                   const std::string& elements = "")
{
    return "<audioObject audioObjectID=\"" + id + "\"" + (name.empty() ? "" : " audioObjectName=\"" + name + "\"") +
           attributes + ">" + references("audioPackFormatIDRef", packs) + references("audioObjectIDRef", objects) +
           elements + "</audioObject>";
}

// EXPECT_EQ records a failure and goes on, so the result is returned either way; a mistake in a
// test's XML shows up here before the checks on the analysis fail.
ParsedAdm parsed(const std::string& elements)
{
    ParsedAdm result = parseAdmXml(admDataWithAxml(admDocumentXml(elements)));
    EXPECT_EQ(result.error, "");
    return result;
}

SpatialAnalysis analysisOf(const std::string& elements, const SpatialLimits& limits = {})
{
    return buildSpatialAnalysis(parsed(elements), 0.1f, limits);
}

/** The channel of an Objects channel format "AC_0003xxxx" with one block at azimuth az and time 0. */
std::string objectChannel(const std::string& digits, double azimuth)
{
    return channel(digits, "ch" + digits, {{"", "", polar(azimuth)}});
}

std::vector<std::string> trackNames(const SpatialAnalysis& analysis)
{
    std::vector<std::string> names;
    for (const auto& track : analysis.objects)
        names.push_back(track.name);
    return names;
}

/** The azimuth of each object track's first keyframe, rounded to a degree. */
std::vector<int> trackAzimuths(const SpatialAnalysis& analysis)
{
    std::vector<int> azimuths;
    for (const auto& track : analysis.objects)
    {
        // Calling front() needs at least one keyframe. A channel without blocks makes no track, as
        // the depth-first test shows with its channel named "empty".
        const auto& k = track.keyframes.front();
        // Azimuth grows to the left while x grows to the right, hence the minus sign: azimuth 30
        // is stored as x = -0.5, y = 0.866, and atan2(0.5, 0.866) gives 30 again.
        azimuths.push_back(static_cast<int>(std::lround(std::atan2(-k.x, k.y) * 180.0 / 3.141592653589793)));
    }
    return azimuths;
}
} // namespace

TEST(BuildSpatialAnalysis, NoDocumentGivesAnEmptyRecordWithTheThreshold)
{
    // The threshold differs from the default of 0.1 checked below, so a record that merely kept
    // its default would fail.
    const SpatialAnalysis analysis = buildSpatialAnalysis(ParsedAdm{nullptr, "unknown"}, 0.25f);
    EXPECT_TRUE(analysis.objects.empty());
    EXPECT_TRUE(analysis.speakers.empty());
    EXPECT_EQ(analysis.lfeCount, 0);
    EXPECT_TRUE(analysis.proximities.empty());
    EXPECT_EQ(analysis.closePairs, 0);
    EXPECT_EQ(analysis.proximityThreshold, 0.25f);
    EXPECT_EQ(SpatialAnalysis{}.proximityThreshold, 0.1f);
}

TEST(BuildSpatialAnalysis, ObjectFieldsAndKeyframeTimes)
{
    // The first object starts at 2 s and its blocks begin at 0 and 1 s, so the keyframes fall at 2
    // and 3 s. The second object has no start, name, gain or mute and shows the defaults.
    const SpatialAnalysis analysis = analysisOf(
        object("AO_1001", "Voice", {"AP_00031001"}, {}, " start=\"00:00:02.00000\"",
               "<gain gainUnit=\"dB\">-6</gain><mute>1</mute>") +
        object("AO_100a", "", {"AP_00031002"}) + pack("00031001", {"AC_00031001"}) + pack("00031002", {"AC_00031002"}) +
        channel("00031001", "Voice",
                {{"00:00:00.00000", "00:00:01.00000", polar(0)}, {"00:00:01.00000", "00:00:01.00000", polar(30)}}) +
        // Blocks out of time order, two of them at one time: sorted, equal times in document order.
        channel("00031002", "",
                {{"00:00:03.00000", "", cartesian(0.3, 0)},
                 {"00:00:01.00000", "", cartesian(0.1, 0)},
                 {"00:00:03.00000", "", cartesian(0.4, 0)},
                 {"", "", cartesian(0.0, 0)}}));
    ASSERT_EQ(analysis.objects.size(), 2u);

    const ObjectTrack& voice = analysis.objects[0];
    EXPECT_EQ(voice.id, "AO_1001");
    EXPECT_EQ(voice.name, "Voice");
    // -6 dB is 10^(-6/20) = 0.50119 as a linear factor.
    EXPECT_NEAR(voice.gain, 0.5011872f, 1e-6);
    EXPECT_TRUE(voice.muted);
    ASSERT_EQ(voice.keyframes.size(), 2u);
    EXPECT_DOUBLE_EQ(voice.keyframes[0].time, 2.0);
    EXPECT_DOUBLE_EQ(voice.keyframes[1].time, 3.0);
    EXPECT_TRUE(voice.keyframes[1].polar);
    EXPECT_DOUBLE_EQ(voice.keyframes[1].interpolationLength, 1.0);

    const ObjectTrack& unnamed = analysis.objects[1];
    EXPECT_EQ(unnamed.id, "AO_100a");
    EXPECT_EQ(unnamed.name, "AO_100a");
    EXPECT_EQ(unnamed.gain, 1.0f);
    EXPECT_FALSE(unnamed.muted);
    // Time and x together identify a block. The two blocks at 3 s differ just in x, so a sort that
    // is not stable could swap 0.3 and 0.4; the block without rtime sorts first at 0.
    std::vector<std::pair<double, float>> keyframes;
    for (const auto& k : unnamed.keyframes)
        keyframes.emplace_back(k.time, k.x);
    const std::vector<std::pair<double, float>> expected = {{0.0, 0.0f}, {1.0, 0.1f}, {3.0, 0.3f}, {3.0, 0.4f}};
    EXPECT_EQ(keyframes, expected);

    // Both start at -1, a time no block has, so a call that left them untouched would be seen. The
    // tracks run from 2 to 3 s and from 0 to 3 s, which together give 0 to 3 s.
    double first = -1, last = -1;
    EXPECT_TRUE(analysis.timeRange(first, last));
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(last, 3.0);
}

// x jumps from 0 to 0.5 and back within 20 ms, so the middle keyframe is marked and its time is
// also listed in glitchTimes. The marking is part of the build and needs no further call.
TEST(BuildSpatialAnalysis, GlitchesAreMarkedOnTheBuiltTracks)
{
    const SpatialAnalysis analysis =
        analysisOf(object("AO_1001", "Spiky", {"AP_00031001"}) + pack("00031001", {"AC_00031001"}) +
                   channel("00031001", "",
                           {{"00:00:00.00000", "", cartesian(0, 0)},
                            {"00:00:00.01000", "", cartesian(0.5, 0)},
                            {"00:00:00.02000", "", cartesian(0, 0)}}));
    ASSERT_EQ(analysis.objects.size(), 1u);
    EXPECT_TRUE(analysis.objects[0].keyframes[1].glitch);
    EXPECT_EQ(analysis.objects[0].glitchTimes, std::vector<double>{0.01});
}

TEST(BuildSpatialAnalysis, ChannelsOfPacksAndNestedPacksInDepthFirstOrder)
{
    // P1 holds C1 and the packs P2 and P3; P2 holds C2 and P4; P3 holds C3 and P4 again; P4 holds C4. The second
    // object references P1 twice and P4 directly too.
    const std::string packs = pack("00031001", {"AC_00031001"}, {"AP_00031002", "AP_00031003"}) +
                              pack("00031002", {"AC_00031002"}, {"AP_00031004"}) +
                              pack("00031003", {"AC_00031003"}, {"AP_00031004"}) +
                              pack("00031004", {"AC_00031004", "AC_00031005"}) + pack("00031006", {"AC_00031006"});
    const std::string channels = objectChannel("00031001", 10) + objectChannel("00031002", 20) +
                                 objectChannel("00031003", 30) + objectChannel("00031004", 40) +
                                 objectChannel("00031005", 50) + channel("00031006", "empty", {});
    const SpatialAnalysis analysis =
        analysisOf(object("AO_1001", "First", {"AP_00031001", "AP_00031006"}) +
                   object("AO_1002", "Second", {"AP_00031004", "AP_00031001", "AP_00031001"}) + packs + channels);
    EXPECT_EQ(trackNames(analysis), (std::vector<std::string>{"First", "First", "First", "First", "First", "Second",
                                                              "Second", "Second", "Second", "Second"}));
    // A pack gives its own channels before its nested packs. First: P1 gives 10, P2 gives 20 and
    // leads to P4 with 40 and 50, then P3 gives 30 and skips P4 as already visited. Second starts
    // at P4 with 40 and 50, then P1, P2 and P3 give 10, 20 and 30. Visited packs are therefore
    // remembered per object, not for the whole document.
    EXPECT_EQ(trackAzimuths(analysis), (std::vector<int>{10, 20, 40, 50, 30, 40, 50, 10, 20, 30}));
    EXPECT_EQ(analysis.proximities.size(), 45u);
}

TEST(BuildSpatialAnalysis, NestedObjectsAreObjectsOfTheDocument)
{
    const SpatialAnalysis analysis =
        analysisOf(object("AO_1001", "Parent", {}, {"AO_1002", "AO_1003"}) +
                   object("AO_1002", "Child 1", {"AP_00031001"}) + object("AO_1003", "Child 2", {"AP_00031001"}) +
                   pack("00031001", {"AC_00031001"}) + objectChannel("00031001", 0));
    // The parent has no pack and gives no track, and its references do not add the children a
    // second time; walking them as well would give four tracks.
    EXPECT_EQ(trackNames(analysis), (std::vector<std::string>{"Child 1", "Child 2"}));
    ASSERT_EQ(analysis.proximities.size(), 1u);
    // Both children use the same channel at azimuth 0, so they coincide: a gap of 0 lies within
    // the threshold of 0.1 and counts as a close pair.
    EXPECT_EQ(analysis.proximities[0].gap, 0.0f);
    EXPECT_EQ(analysis.closePairs, 1);
}

TEST(BuildSpatialAnalysis, SpeakersAndLfe)
{
    const SpatialAnalysis analysis = analysisOf(
        object("AO_1001", "Bed", {"AP_00011001"}) +
        pack("00011001", {"AC_00011001", "AC_00011002", "AC_00011003", "AC_00011004", "AC_00011005", "AC_00011006"}) +
        channel("00011001", "FrontLeft", {{"", "", "<speakerLabel>M+030</speakerLabel>" + polar(30)}}) +
        channel("00011002", "RoomLeft", {{"", "", "<speakerLabel>RC_Lss</speakerLabel>" + cartesian(-1, 0)}}) +
        channel("00011003", "Unlabelled", {{"", "", polar(-30, 30)}}) +
        channel("00011004", "Sub", {{"", "", "<speakerLabel>LFE1</speakerLabel>" + polar(0, -30)}}) +
        channel("00011005", "NoPosition", {{"", "", "<speakerLabel>M+110</speakerLabel>"}}) +
        channel("00011006", "lfe", {{"", "", ""}}));
    // The six channels split into three groups. FrontLeft, RoomLeft and Unlabelled are placed; Sub
    // counts as LFE by its label and "lfe" by its name, even though the latter has no position;
    // NoPosition is neither placed nor counted.
    ASSERT_EQ(analysis.speakers.size(), 3u);
    EXPECT_EQ(analysis.lfeCount, 2);
    EXPECT_TRUE(analysis.objects.empty());

    const SpeakerPosition& left = analysis.speakers[0];
    EXPECT_EQ(left.label, "L");
    EXPECT_EQ(left.longName, "Left");
    EXPECT_EQ(left.objectName, "Bed");
    EXPECT_NEAR(left.x, -0.5f, 1e-6);
    EXPECT_NEAR(left.y, 0.8660254f, 1e-6);
    EXPECT_EQ(analysis.speakers[1].label, "Lss");
    EXPECT_EQ(analysis.speakers[1].longName, "Left Side Surround");
    EXPECT_EQ(analysis.speakers[1].x, -1.0f);
    EXPECT_EQ(analysis.speakers[2].label, "Unlabelled");
    EXPECT_EQ(analysis.speakers[2].longName, "");
    EXPECT_NEAR(analysis.speakers[2].z, 0.5f, 1e-6);

    double first = -1, last = -1;
    // Speakers have no times, so without object tracks the call returns false and sets both
    // outputs to 0, replacing the -1.
    EXPECT_FALSE(analysis.timeRange(first, last));
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(last, 0.0);
}

TEST(BuildSpatialAnalysis, BedOf714FromTheCommonDefinitions)
{
    // The document holds just the object; its pack and channels come from the common definitions.
    // Of the twelve channels the LFE goes into lfeCount, which leaves eleven labels.
    const SpatialAnalysis analysis = analysisOf(object("AO_1001", "Bed 7.1.4", {"AP_00010017"}));
    std::vector<std::string> labels;
    for (const auto& speaker : analysis.speakers)
        labels.push_back(speaker.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"L", "R", "C", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"}));
    EXPECT_EQ(analysis.lfeCount, 1);
    for (const auto& speaker : analysis.speakers)
    {
        EXPECT_FALSE(speaker.longName.empty()) << speaker.label;
        EXPECT_EQ(speaker.objectName, "Bed 7.1.4");
    }
}

TEST(BuildSpatialAnalysis, LimitsStopTheWalkOfAHostileDocument)
{
    // Three objects share one pack of two channels of three blocks each; a DirectSpeakers pack follows.
    const std::string elements =
        object("AO_1001", "A", {"AP_00031001"}) + object("AO_1002", "B", {"AP_00031001"}) +
        object("AO_1003", "C", {"AP_00031001", "AP_00011001"}) + pack("00031001", {"AC_00031001", "AC_00031002"}) +
        pack("00011001", {"AC_00011001", "AC_00011002"}) +
        channel("00031001", "",
                {{"", "", polar(0)}, {"00:00:01.00000", "", polar(1)}, {"00:00:02.00000", "", polar(2)}}) +
        channel("00031002", "",
                {{"", "", polar(0)}, {"00:00:01.00000", "", polar(1)}, {"00:00:02.00000", "", polar(2)}}) +
        channel("00011001", "", {{"", "", "<speakerLabel>M+030</speakerLabel>" + polar(30)}}) +
        channel("00011002", "", {{"", "", "<speakerLabel>M-030</speakerLabel>" + polar(-30)}});
    // The cap on keyframes is the total limit or, if smaller, the larger of blocks x per-block
    // limit and the minimum. With {100, 100, 100, 0, 17} it is 17: five channels of three make 15,
    // a sixth would make 18. With {14, 100, 100, 4, 18} the total of 14 wins over 24 and admits
    // four. Speaker blocks do not count: with 8 blocks instead of 6, two per block would allow 16
    // and so a fifth channel.
    struct Case
    {
        std::string what;
        // Filled by position: keyframes in total, speakers, references followed, keyframes per
        // Objects block, and the minimum below which the per-block allowance cannot fall. Fields
        // left out, as in the references case, keep their defaults.
        SpatialLimits limits;
        std::size_t tracks;
        std::size_t speakers;
    };
    // The document holds 6 Objects blocks; its walk makes 18 keyframes.
    const std::vector<Case> cases = {
        {"no limit reached", {}, 6, 2},
        {"keyframes: the fifth channel would pass 14", {14, 100, 100, 100, 0}, 4, 0},
        {"keyframes: exactly enough", {18, 100, 100, 100, 0}, 6, 2},
        {"speakers: one", {100, 1, 100}, 6, 1},
        // References: three per object (its pack and the pack's two channels), the ninth stops the walk.
        {"references: stops inside the third object", {100, 100, 8}, 5, 0},
        {"keyframes per block: 2 x 6 blocks, the fifth channel would pass 12", {100, 100, 100, 2, 0}, 4, 0},
        {"keyframes per block: 3 x 6 blocks, exactly enough", {100, 100, 100, 3, 0}, 6, 2},
        {"keyframes per block: none, the minimum allows 17", {100, 100, 100, 0, 17}, 5, 0},
        {"keyframes per block: the minimum allows all", {100, 100, 100, 1, 18}, 6, 2},
        {"keyframes per block: the whole limit holds over the minimum", {14, 100, 100, 4, 18}, 4, 0},
    };
    const ParsedAdm document = parsed(elements);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SpatialAnalysis analysis = buildSpatialAnalysis(document, 0.1f, c.limits);
        EXPECT_EQ(analysis.objects.size(), c.tracks);
        EXPECT_EQ(analysis.speakers.size(), c.speakers);
        EXPECT_EQ(analysis.proximities.size(), c.tracks * (c.tracks - 1) / 2);
        // Only the whole walk reaches the DirectSpeakers pack of the third object.
        EXPECT_EQ(analysis.partial, c.speakers < 2);
    }
}

TEST(BuildSpatialAnalysis, DeepAndWideNestingOfPacks)
{
    // A chain of 200 packs, each holding one channel, and a pack referencing every one of them: the chain is
    // walked once per object, however often it is reached.
    std::string elements = object("AO_1001", "Deep", {"AP_00030001", "AP_00030fff"});
    std::vector<std::string> all;
    for (int i = 1; i <= 200; ++i)
    {
        char digits[32];
        std::snprintf(digits, sizeof digits, "0003%04x", i);
        char nextDigits[32];
        std::snprintf(nextDigits, sizeof nextDigits, "0003%04x", i + 1);
        all.push_back(std::string("AP_") + digits);
        // Pack i holds channel i and refers to pack i + 1; the last one ends the chain, so no
        // reference is left dangling.
        elements +=
            pack(digits, {std::string("AC_") + digits},
                 i < 200 ? std::vector<std::string>{std::string("AP_") + nextDigits} : std::vector<std::string>{});
        elements += objectChannel(digits, i % 90);
    }
    elements += pack("00030fff", {}, all);
    const SpatialAnalysis analysis = analysisOf(elements);
    // Without the memory of visited packs, the wide pack would repeat each tail of the chain and
    // add 200 + 199 + ... + 1 = 20100 tracks.
    ASSERT_EQ(analysis.objects.size(), 200u);
    // A pack's channel comes before its nested pack, so channel i is track i - 1 and the last one
    // has azimuth 20. The modulo keeps the angles from 0 to 89, which trackAzimuths returns
    // unchanged.
    EXPECT_EQ(trackAzimuths(analysis)[199], 200 % 90);
}

TEST(BuildSpatialAnalysis, PartialOnlyWhenALimitLeavesSomethingOut)
{
    // `count` objects with one pack each; `shared` makes every pack hold the same one-block channel.
    const auto objects = [](int count, bool shared)
    {
        std::string elements;
        for (int i = 1; i <= count; ++i)
        {
            char digits[32];
            std::snprintf(digits, sizeof digits, "0003%04x", i);
            char objectId[32];
            std::snprintf(objectId, sizeof objectId, "AO_%04x", 0x1000 + i);
            const std::string channelId = shared ? "AC_00030001" : std::string("AC_") + digits;
            elements += object(objectId, "", {std::string("AP_") + digits}) + pack(digits, {channelId});
            // The shared channel is written once; in the first round digits is 00030001, the ID
            // that channelId refers to.
            if (!shared || i == 1)
                elements += objectChannel(digits, i % 90);
        }
        return elements;
    };
    struct Case
    {
        std::string what;
        std::string elements;
        std::size_t tracks;
        std::size_t pairs;
        bool partial;
    };
    // Under the default limits one shared block leaves an allowance of 256 keyframes: 20 objects
    // fit and 300 are cut to 256. With a channel each, the allowance grows with the blocks and 513
    // objects stay in. There the bound is on pairing: the 513th track is kept without pairs, and
    // that is enough to set partial.
    const std::vector<Case> cases = {
        {"a small programme whose objects share one channel", objects(20, true), 20, 20 * 19 / 2, false},
        {"more shared references than the minimum allows", objects(300, true), 256, 256 * 255 / 2, true},
        {"512 objects are all paired", objects(512, false), 512, 512 * 511 / 2, false},
        {"the 513th object is not paired", objects(513, false), 513, 512 * 511 / 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SpatialAnalysis analysis = analysisOf(c.elements);
        EXPECT_EQ(analysis.objects.size(), c.tracks);
        EXPECT_EQ(analysis.proximities.size(), c.pairs);
        EXPECT_EQ(analysis.partial, c.partial);
    }
}

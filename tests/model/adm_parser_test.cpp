// The document model read from XML made in code: the fields the program reads, the order of the lists, the
// references, and the refusal of every kind of bad input with its error text.

#include "model/adm_parser.h"

#include <algorithm>
#include <cctype>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** A document holding the given audioFormatExtended content. */
std::string withElements(const std::string& body)
{
    // The wrapper's tags carry no attributes, and the helpers further down count on that:
    // renamed() finds a tag only when its name is followed directly by the closing bracket. The
    // body is put in unchanged, so a caller can pass broken content on purpose.
    return "<?xml version=\"1.0\"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>" + body +
           "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

// For bodies that must be accepted; a ParseError is let through and fails the test. References
// between elements are pointers into the document's own lists, so a test has to keep the returned
// pointer for as long as it uses anything found through it.
std::shared_ptr<const adm::Document> parse(const std::string& body)
{
    return adm::parseDocument(withElements(body));
}

/** The what() text of the refusal, or "parsed" when the text is accepted. */
std::string refusal(const std::string& xml)
{
    // An accepted document gives a word that is no error text, so a refusal that does not happen
    // shows up as a plain text difference. Exceptions other than ParseError are not caught and
    // fail the test.
    try
    {
        adm::parseDocument(xml);
        return "parsed";
    }
    catch (const adm::ParseError& error)
    {
        return error.what();
    }
}

// Gives a reference where a test takes the object for granted. An unknown ID throws, which fails
// the test at once, so callers can take the address and compare it with a reference read from the
// document.
const adm::AudioObject& object(const adm::Document& document, const char* id)
{
    const auto* found = document.find<adm::AudioObject>(id);
    if (!found)
        throw std::runtime_error(std::string("no object ") + id);
    return *found;
}

// The references stand in neither ID order nor definition order: pack 2 before pack 1, object 1003
// before 1002, track UIDs 2, 0, 1. A reader that sorted them would fail. They also point forward,
// to elements defined later in the text, so they can be resolved only once those elements have
// been read.
TEST(AdmParser, ReadsObjectFieldsAndReferencesInOrder)
{
    const auto document = parse(R"(
        <audioObject audioObjectID="AO_1001" audioObjectName="Bed" start="00:00:02.50000" importance="7">
          <gain gainUnit="dB">-3</gain>
          <mute>1</mute>
          <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>
          <audioPackFormatIDRef>AP_00010001</audioPackFormatIDRef>
          <audioObjectIDRef>AO_1003</audioObjectIDRef>
          <audioObjectIDRef>AO_1002</audioObjectIDRef>
          <audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>
          <audioTrackUIDRef>ATU_00000000</audioTrackUIDRef>
          <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>
        </audioObject>
        <audioObject audioObjectID="AO_1002"><gain>0.5</gain><mute>false</mute></audioObject>
        <audioObject audioObjectID="AO_1003" audioObjectName="Plain"/>
        <audioTrackUID UID="ATU_00000001"/>
        <audioTrackUID UID="ATU_00000002"/>)");

    ASSERT_EQ(document->audioObjects().size(), 3u);
    const adm::AudioObject& bed = document->audioObjects()[0];
    EXPECT_EQ(bed.id.text(), "AO_1001");
    EXPECT_EQ(bed.name, "Bed");
    ASSERT_TRUE(bed.start);
    EXPECT_DOUBLE_EQ(bed.start->seconds(), 2.5);
    EXPECT_EQ(bed.importance, 7);
    ASSERT_TRUE(bed.gain);
    EXPECT_EQ(bed.gain->unit, adm::GainUnit::decibels);
    EXPECT_DOUBLE_EQ(bed.gain->value, -3.0);
    // The linear factor is 10 to the power of -3/20, about 0.70794578. It is computed and not
    // read, hence the tolerance.
    EXPECT_NEAR(bed.gain->linear(), 0.70794578, 1e-8);
    EXPECT_EQ(bed.mute, true);

    // The body defines neither pack. Both are still resolved, and their order is that of the
    // references.
    ASSERT_EQ(bed.packFormats.size(), 2u);
    EXPECT_EQ(bed.packFormats[0]->id.text(), "AP_00010002");
    EXPECT_EQ(bed.packFormats[1]->id.text(), "AP_00010001");
    ASSERT_EQ(bed.objects.size(), 2u);
    // Compares addresses and not IDs: the reference must lead to the element in the document's
    // list and not to a copy of it.
    EXPECT_EQ(bed.objects[0], &object(*document, "AO_1003"));
    EXPECT_EQ(bed.objects[1], &object(*document, "AO_1002"));
    ASSERT_EQ(bed.trackUids.size(), 3u);
    EXPECT_EQ(bed.trackUids[0]->id.text(), "ATU_00000002");
    EXPECT_TRUE(bed.trackUids[1]->isSilent()); // ATU_00000000, not defined by the file
    // The zero ID leads to one shared object that lies outside the document, so it can be
    // recognised by its address too.
    EXPECT_EQ(bed.trackUids[1], &adm::silentTrackUid());
    EXPECT_EQ(bed.trackUids[2]->id.text(), "ATU_00000001");
    EXPECT_EQ(document->audioTrackUids().size(), 2u); // the silent UID is no element of the document

    const adm::AudioObject& nested = document->audioObjects()[1];
    EXPECT_TRUE(nested.name.empty());
    // Attributes that are not written stay empty. No default such as a start of 0 is filled in, so
    // a caller can tell "not stated" from "stated as zero".
    EXPECT_FALSE(nested.start);
    EXPECT_FALSE(nested.importance);
    ASSERT_TRUE(nested.gain);
    // A gain without a gainUnit is linear. 20 times the base-10 logarithm of 0.5 is about -6.0206
    // dB.
    EXPECT_EQ(nested.gain->unit, adm::GainUnit::linear);
    EXPECT_NEAR(nested.gain->decibels(), -6.0206, 1e-4);
    // The text "false" gives a stated false, as "1" gave true for the first object. The third
    // object has no mute element, and its field is empty.
    EXPECT_EQ(nested.mute, false);

    const adm::AudioObject& plain = document->audioObjects()[2];
    EXPECT_FALSE(plain.gain);
    EXPECT_FALSE(plain.mute);
}

// One document in which every kind of link occurs, written so that mix-ups show: the programme
// names its contents in reverse, both contents share one object, and one track UID goes through a
// track format while the other names its channel directly.
TEST(AdmParser, LinksTheWholeChainFromProgrammeToTrackUid)
{
    const auto document = parse(R"(
        <audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main">
          <audioContentIDRef>ACO_1002</audioContentIDRef><audioContentIDRef>ACO_1001</audioContentIDRef>
        </audioProgramme>
        <audioContent audioContentID="ACO_1001" audioContentName="Music"><audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
        <audioContent audioContentID="ACO_1002" audioContentName="Speech"><audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
        <audioObject audioObjectID="AO_1001" audioObjectName="Voice">
          <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef><audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>
        </audioObject>
        <audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Voice" typeLabel="0003">
          <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>
          <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>
        </audioPackFormat>
        <audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Voice" typeDefinition="Objects"/>
        <audioStreamFormat audioStreamFormatID="AS_00031001" audioStreamFormatName="PCM_Voice">
          <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>
          <audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>
        </audioStreamFormat>
        <audioTrackFormat audioTrackFormatID="AT_00031001_01" audioTrackFormatName="PCM_Voice">
          <audioStreamFormatIDRef>AS_00031001</audioStreamFormatIDRef>
        </audioTrackFormat>
        <audioTrackUID UID="ATU_00000001">
          <audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>
          <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>
        </audioTrackUID>
        <audioTrackUID UID="ATU_00000002"><audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioTrackUID>)");

    const auto& programme = document->audioProgrammes()[0];
    EXPECT_EQ(programme.name, "Main");
    ASSERT_EQ(programme.contents.size(), 2u);
    EXPECT_EQ(programme.contents[0]->name, "Speech");
    EXPECT_EQ(programme.contents[1]->name, "Music");
    // Both contents must hold the same pointer. An object read once for each parent would have
    // equal fields but two addresses.
    EXPECT_EQ(programme.contents[0]->objects[0], programme.contents[1]->objects[0]);

    const auto* pack = document->find<adm::AudioPackFormat>("AP_00031001");
    ASSERT_TRUE(pack);
    // The type comes from the typeLabel "0003", as this pack has no typeDefinition.
    EXPECT_EQ(pack->type, adm::TypeDefinition::objects);
    EXPECT_EQ(pack->channelFormats[0]->name, "Voice");
    // A pack of the file may nest one that the file does not define; the name shows which pack the
    // reference was resolved to.
    EXPECT_EQ(pack->packFormats[0]->name, "urn:itu:bs:2051:0:pack:stereo_(0+2+0)");

    const auto* stream = document->find<adm::AudioStreamFormat>("AS_00031001");
    const auto* track = document->find<adm::AudioTrackFormat>("AT_00031001_01");
    ASSERT_TRUE(stream && track);
    EXPECT_EQ(stream->channelFormat, pack->channelFormats[0]);
    // The stream has no pack reference, and a single reference that is not written is a null
    // pointer.
    EXPECT_EQ(stream->packFormat, nullptr);
    EXPECT_EQ(stream->trackFormats, std::vector<const adm::AudioTrackFormat*>{track});
    // The stream and the track format refer to each other. Such a loop is allowed and must not be
    // taken for the nesting cycles that are refused for objects and packs.
    EXPECT_EQ(track->streamFormat, stream);

    const auto* uid = document->find<adm::AudioTrackUid>("ATU_00000001");
    ASSERT_TRUE(uid);
    EXPECT_EQ(uid->trackFormat, track);
    EXPECT_EQ(uid->packFormat, pack);
    // The link is null although a channel could be reached through the track format and its
    // stream. The reader fills in what the element itself states and derives nothing, so code that
    // wants the channel has to follow the chain.
    EXPECT_EQ(uid->channelFormat, nullptr);
    const auto* direct = document->find<adm::AudioTrackUid>("ATU_00000002");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->trackFormat, nullptr);
    EXPECT_EQ(direct->channelFormat, pack->channelFormats[0]);

    // Lookups take either case and refuse texts of another kind.
    EXPECT_EQ(document->find<adm::AudioTrackFormat>("AT_00031001_01"), track);
    // Both lookups give null for different reasons: no object has the first ID, while the second
    // names a pack that exists but is asked for as an object.
    EXPECT_EQ(document->find<adm::AudioObject>("AO_10A1"), nullptr);
    EXPECT_EQ(document->find<adm::AudioObject>("AP_00031001"), nullptr);
}

// Each of the five blocks shows another form of input: a polar position without distance, a
// cartesian one with the flag, a cartesian one without flag or Z, a polar one with distance and
// screen edge lock, and a block with nothing but its ID.
TEST(AdmParser, ReadsObjectsBlocks)
{
    const auto document = parse(R"(
        <audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Fly" typeLabel="0003" typeDefinition="Objects">
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000001" rtime="00:00:00.00000" duration="00:00:00.1S2">
            <position coordinate="azimuth">-22.5</position><position coordinate="elevation">+10</position>
            <gain gainUnit="dB">-6</gain><width>30</width><height>15.5</height><depth>0.25</depth>
            <jumpPosition interpolationLength="0.05">1</jumpPosition>
            <zoneExclusion><zone minX="-1" maxX="-0.7" minY="-1" maxY="1" minZ="-1" maxZ="1">Left</zone></zoneExclusion>
          </audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000002" rtime="00:00:00.50000">
            <cartesian>1</cartesian>
            <position coordinate="X">-0.5</position><position coordinate="Y">1.0</position><position coordinate="Z">0.25</position>
            <jumpPosition>0</jumpPosition>
          </audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000003">
            <position coordinate="X">0.5</position><position coordinate="Y">0.5</position>
          </audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000004"><position coordinate="azimuth" screenEdgeLock="left">0</position><position coordinate="elevation">0</position><position coordinate="distance">0.5</position></audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000005"/>
        </audioChannelFormat>)");

    const auto* channel = document->find<adm::AudioChannelFormat>("AC_00031001");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->type, adm::TypeDefinition::objects);
    // The channel's type decides which of the three lists receives the blocks, so the other two
    // must stay empty.
    EXPECT_TRUE(channel->directSpeakersBlocks.empty());
    EXPECT_TRUE(channel->otherBlocks.empty());
    const auto& blocks = channel->objectsBlocks;
    ASSERT_EQ(blocks.size(), 5u);

    EXPECT_EQ(blocks[0].id.text(), "AB_00031001_00000001");
    EXPECT_DOUBLE_EQ(blocks[0].rtime->seconds(), 0.0);
    // The fraction is written as 1S2, one part of two, which is half a second. Read as a decimal
    // fraction it would be about a tenth.
    EXPECT_DOUBLE_EQ(blocks[0].duration->seconds(), 0.5);
    const auto* polar = std::get_if<adm::SphericalPosition>(&blocks[0].position);
    ASSERT_TRUE(polar);
    EXPECT_FLOAT_EQ(polar->azimuth, -22.5f);
    EXPECT_FLOAT_EQ(polar->elevation, 10.0f);
    // The distance stays empty when it is not written; the reader does not assume one.
    EXPECT_FALSE(polar->distance);
    EXPECT_EQ(blocks[0].gain, (adm::Gain{-6.0, adm::GainUnit::decibels}));
    EXPECT_EQ(blocks[0].width, 30.0f);
    EXPECT_EQ(blocks[0].height, 15.5f);
    EXPECT_EQ(blocks[0].depth, 0.25f);
    EXPECT_EQ(blocks[0].jumpPosition, true);
    EXPECT_EQ(blocks[0].interpolationLength, 0.05);
    // Empty and not false, because the block has no cartesian element. The zone exclusion below is
    // a plain flag: the reader notes that there is one and the test expects nothing about its
    // zone.
    EXPECT_FALSE(blocks[0].cartesian);
    EXPECT_TRUE(blocks[0].zoneExclusion);
    EXPECT_FALSE(blocks[1].zoneExclusion);

    EXPECT_FALSE(blocks[1].duration);
    EXPECT_EQ(blocks[1].cartesian, true);
    EXPECT_EQ(blocks[1].jumpPosition, false);
    EXPECT_FALSE(blocks[1].interpolationLength);
    EXPECT_EQ(blocks[1].position, (adm::Position{adm::CartesianPosition{-0.5f, 1.0f, 0.25f}}));
    // This block has no cartesian flag. The names X and Y alone choose the cartesian alternative,
    // and the Z that is not written stays empty.
    EXPECT_EQ(blocks[2].position, (adm::Position{adm::CartesianPosition{0.5f, 0.5f, std::nullopt}}));
    EXPECT_EQ(blocks[3].position, (adm::Position{adm::SphericalPosition{0.0f, 0.0f, 0.5f}}));
    // The attribute stands on one of the three position elements and marks the whole block. The
    // flag tells that a lock is stated, not which edge.
    EXPECT_TRUE(blocks[3].screenEdgeLock);
    EXPECT_FALSE(blocks[2].screenEdgeLock);

    // A block without position elements holds neither alternative, so code that reads a position
    // has to handle three cases and not two.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(blocks[4].position)); // no position
    EXPECT_FALSE(blocks[4].rtime);
    EXPECT_FALSE(blocks[4].gain);
    EXPECT_FALSE(blocks[4].width);
    EXPECT_FALSE(blocks[4].jumpPosition);
}

// Covers the two other places where blocks can go: direct speakers with labels and bounds, and
// blocks of a type whose content is not kept beyond the ID and the times.
TEST(AdmParser, ReadsDirectSpeakersAndOtherBlocks)
{
    const auto document = parse(R"(
        <audioChannelFormat audioChannelFormatID="AC_00011001" audioChannelFormatName="Left" typeDefinition="DirectSpeakers">
          <audioBlockFormat audioBlockFormatID="AB_00011001_00000001">
            <speakerLabel>urn:itu:bs:2051:0:speaker:M+030</speakerLabel><speakerLabel> L </speakerLabel>
            <position coordinate="azimuth" bound="min">25</position>
            <position coordinate="azimuth">30</position>
            <position coordinate="azimuth" bound="max">35</position>
            <position coordinate="elevation" screenEdgeLock="top">0</position>
            <position coordinate="distance">1</position>
          </audioBlockFormat>
        </audioChannelFormat>
        <audioChannelFormat audioChannelFormatID="AC_00011002" audioChannelFormatName="Cart">
          <audioBlockFormat audioBlockFormatID="AB_00011002_00000001">
            <position coordinate="X" bound="min">-0.1</position><position coordinate="X">-1</position>
            <position coordinate="Y">1</position>
          </audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00011002_00000002"/>
        </audioChannelFormat>
        <audioChannelFormat audioChannelFormatID="AC_00041001" audioChannelFormatName="W" typeLabel="0004">
          <audioBlockFormat audioBlockFormatID="AB_00041001_00000001" rtime="00:00:01.00000"><order>0</order></audioBlockFormat>
        </audioChannelFormat>)");

    const auto* left = document->find<adm::AudioChannelFormat>("AC_00011001");
    ASSERT_TRUE(left);
    ASSERT_EQ(left->directSpeakersBlocks.size(), 1u);
    const auto& block = left->directSpeakersBlocks[0];
    // Both labels are kept in order, and the blanks around the second are trimmed.
    EXPECT_EQ(block.speakerLabels, (std::vector<std::string>{"urn:itu:bs:2051:0:speaker:M+030", "L"}));
    EXPECT_EQ(block.position, (adm::Position{adm::SphericalPosition{30.0f, 0.0f, 1.0f}})); // bounds left out

    const auto* cartesian = document->find<adm::AudioChannelFormat>("AC_00011002");
    ASSERT_TRUE(cartesian);
    EXPECT_EQ(cartesian->type, adm::TypeDefinition::directSpeakers); // from the ID's type digits
    ASSERT_EQ(cartesian->directSpeakersBlocks.size(), 2u);
    // The lower bound for X, -0.1, is written before the coordinate itself, so a reader that took
    // the first X element would give -0.1 instead of -1.
    EXPECT_EQ(cartesian->directSpeakersBlocks[0].position,
              (adm::Position{adm::CartesianPosition{-1.0f, 1.0f, std::nullopt}}));
    EXPECT_TRUE(cartesian->directSpeakersBlocks[1].speakerLabels.empty());

    const auto* hoa = document->find<adm::AudioChannelFormat>("AC_00041001");
    ASSERT_TRUE(hoa);
    EXPECT_EQ(hoa->type, adm::TypeDefinition::hoa);
    // The type of this channel is neither objects nor direct speakers, so its block lands in the
    // third list with its ID and start time. Its order element is accepted without being checked
    // here.
    ASSERT_EQ(hoa->otherBlocks.size(), 1u);
    EXPECT_EQ(hoa->otherBlocks[0].id.text(), "AB_00041001_00000001");
    EXPECT_DOUBLE_EQ(hoa->otherBlocks[0].rtime->seconds(), 1.0);
}

// The same object must be found under each wrapper. In the third text an empty format element
// comes first, so a search that stops at the first format would fail. The last text ends in seven
// NUL bytes, made with the counting constructor because a NUL inside a literal would end the
// string early.
TEST(AdmParser, FindsAudioFormatExtendedWhereverTheFormatsPutIt)
{
    const std::string body = R"(<audioObject audioObjectID="AO_1001" audioObjectName="X"/>)";
    const std::vector<std::string> documents = {
        "<audioFormatExtended>" + body + "</audioFormatExtended>",
        "<ebuCoreMain><coreMetadata><format><audioFormatExtended>" + body +
            "</audioFormatExtended></format></coreMetadata></ebuCoreMain>",
        "<ebuCoreMain><coreMetadata><format/><format><audioFormatExtended>" + body +
            "</audioFormatExtended></format></coreMetadata></ebuCoreMain>",
        "<ituADM><coreMetadata><format><audioFormatExtended>" + body +
            "</audioFormatExtended></format></coreMetadata></ituADM>",
        "<ituADM><audioFormatExtended>" + body + "</audioFormatExtended></ituADM>",
        // BOM, comments and the NUL padding of a chunk around it
        "\xEF\xBB\xBF<!-- c --><audioFormatExtended>" + body + "</audioFormatExtended>" + std::string(7, '\0'),
    };
    for (const auto& xml : documents)
    {
        SCOPED_TRACE(xml);
        const auto document = adm::parseDocument(xml);
        ASSERT_EQ(document->audioObjects().size(), 1u);
        EXPECT_EQ(document->audioObjects()[0].name, "X");
    }
    // The second way into the parser must give the same reading. The document is a temporary that
    // lives until the end of the full expression, so the name is compared there and no reference
    // to it is kept.
    EXPECT_EQ(adm::parseDocumentInPlace(documents[1])->audioObjects()[0].name, "X");
}

// One refused document: a label for the failure trace, the text to parse and the complete error
// text.
struct RefusalCase
{
    const char* what;
    std::string xml;
    std::string error;
};

// Built in a function so that the rows can share small helpers. These put a defect into an
// otherwise valid element, and their fixed IDs are what the expected texts end in.
std::vector<RefusalCase> refusalCases()
{
    // With empty arguments this gives an acceptable object, so a refusal comes from what the row
    // puts in. Its ID is why these rows expect "in audioObject AO_1001".
    const auto object = [](const std::string& attributes, const std::string& children = "") {
        return withElements("<audioObject audioObjectID=\"AO_1001\" " + attributes + ">" + children + "</audioObject>");
    };
    const auto objectsBlock = [](const std::string& attributes, const std::string& children)
    {
        return withElements("<audioChannelFormat audioChannelFormatID=\"AC_00031001\" typeLabel=\"0003\">"
                            "<audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\" " +
                            attributes + ">" + children + "</audioBlockFormat></audioChannelFormat>");
    };
    // The end of the message for an error inside the block that objectsBlock() builds; it has to
    // agree with the ID written there.
    const std::string where = " in audioBlockFormat AB_00031001_00000001";
    // A polar position needs both azimuth and elevation. Rows about one coordinate add the other
    // from here, so that the position is complete and the range error is what gets reported.
    // azimuth0 alone is the row for an incomplete position.
    const std::string azimuth0 = "<position coordinate=\"azimuth\">0</position>";
    const std::string elevation0 = "<position coordinate=\"elevation\">0</position>";
    // Byte 36 in the first row is where the name in the wrong end tag begins: 21 bytes of
    // audioFormatExtended tag, 13 of audioObject tag and 2 for the opening of the end tag. The
    // largest float is about 3.4e38, so 4e38, 1e39 and 1e308 are valid doubles that no float can
    // hold; they must be refused as out of range and not become infinity. The two spellings of one
    // object ID count as duplicates, reported in lower case.
    return {
        {"malformed XML", "<audioFormatExtended><audioObject></audioFormatExtended>",
         "malformed XML at byte 36: Start-end tags mismatch"},
        {"empty text", "", "malformed XML at byte 0: No document element found"},
        {"no audioFormatExtended", "<ebuCoreMain><coreMetadata/></ebuCoreMain>", "no audioFormatExtended element"},
        {"other root", "<root><audioFormatExtended/></root>", "no audioFormatExtended element"},
        {"missing ID", withElements("<audioObject audioObjectName=\"x\"/>"), "audioObject without audioObjectID"},
        {"malformed ID", withElements("<audioObject audioObjectID=\"AO_10001\"/>"), "malformed ID 'AO_10001'"},
        {"malformed reference", object("", "<audioPackFormatIDRef>AP_0001</audioPackFormatIDRef>"),
         "malformed ID 'AP_0001' in audioObject AO_1001"},
        {"duplicate ID in two cases",
         withElements("<audioObject audioObjectID=\"AO_100a\"/><audioObject audioObjectID=\"AO_100A\"/>"),
         "duplicate ID AO_100a"},
        {"unresolved reference", object("", "<audioObjectIDRef>AO_1002</audioObjectIDRef>"),
         "unresolved reference AO_1002 in audioObject AO_1001"},
        {"unknown track UID", object("", "<audioTrackUIDRef>ATU_00000009</audioTrackUIDRef>"),
         "unresolved reference ATU_00000009 in audioObject AO_1001"},
        {"two track formats on a UID",
         withElements("<audioTrackUID UID=\"ATU_00000001\"><audioTrackFormatIDRef>AT_00010001_01"
                      "</audioTrackFormatIDRef><audioTrackFormatIDRef>AT_00010002_01</audioTrackFormatIDRef>"
                      "</audioTrackUID>"),
         "more than one audioTrackFormatIDRef in audioTrackUID ATU_00000001"},
        {"unparsable start", object("start=\"1.5\""), "unparsable start '1.5' in audioObject AO_1001"},
        {"unparsable importance", object("importance=\"high\""), "unparsable importance 'high' in audioObject AO_1001"},
        {"importance out of range", object("importance=\"11\""), "importance out of range '11' in audioObject AO_1001"},
        {"unparsable object gain", object("", "<gain>loud</gain>"), "unparsable gain 'loud' in audioObject AO_1001"},
        {"unparsable mute", object("", "<mute>yes</mute>"), "unparsable mute 'yes' in audioObject AO_1001"},
        {"unknown gain unit", object("", "<gain gainUnit=\"DB\">-3</gain>"),
         "unknown gainUnit 'DB' in audioObject AO_1001"},
        {"unparsable rtime", objectsBlock("rtime=\"00:00:0a.0\"", ""), "unparsable rtime '00:00:0a.0'" + where},
        {"unparsable duration", objectsBlock("duration=\"1s\"", ""), "unparsable duration '1s'" + where},
        {"azimuth out of range", objectsBlock("", "<position coordinate=\"azimuth\">180.5</position>" + elevation0),
         "azimuth out of range '180.5'" + where},
        {"elevation out of range", objectsBlock("", azimuth0 + "<position coordinate=\"elevation\">-91</position>"),
         "elevation out of range '-91'" + where},
        {"negative distance",
         objectsBlock("", azimuth0 + elevation0 + "<position coordinate=\"distance\">-0.1</position>"),
         "distance out of range '-0.1'" + where},
        {"not-a-number", objectsBlock("", "<position coordinate=\"azimuth\">nan</position>" + elevation0),
         "unparsable azimuth 'nan'" + where},
        {"unparsable width", objectsBlock("", "<width>1,5</width>"), "unparsable width '1,5'" + where},
        {"X beyond a float",
         objectsBlock("", "<position coordinate=\"X\">1e308</position><position coordinate=\"Y\">0</position>"),
         "X out of range '1e308'" + where},
        {"distance beyond a float",
         objectsBlock("", azimuth0 + elevation0 + "<position coordinate=\"distance\">1e39</position>"),
         "distance out of range '1e39'" + where},
        {"width beyond a float", objectsBlock("", "<width>-1e39</width>"), "width out of range '-1e39'" + where},
        {"divergence beyond a float", objectsBlock("", "<objectDivergence>4e38</objectDivergence>"),
         "objectDivergence out of range '4e38'" + where},
        {"diffuse out of range", objectsBlock("", "<diffuse>1.5</diffuse>"), "diffuse out of range '1.5'" + where},
        {"unparsable channel lock", objectsBlock("", "<channelLock>on</channelLock>"),
         "unparsable channelLock 'on'" + where},
        {"negative interpolation length", objectsBlock("", "<jumpPosition interpolationLength=\"-1\">1</jumpPosition>"),
         "interpolationLength out of range '-1'" + where},
        {"unknown coordinate", objectsBlock("", "<position coordinate=\"W\">0</position>"),
         "unknown coordinate 'W'" + where},
        {"unknown bound", objectsBlock("", "<position coordinate=\"X\" bound=\"wrong\">0</position>"),
         "unknown bound 'wrong'" + where},
        {"mixed coordinates", objectsBlock("", azimuth0 + "<position coordinate=\"X\">0</position>"),
         "polar and cartesian coordinates mixed" + where},
        {"incomplete polar position", objectsBlock("", azimuth0), "position without azimuth or elevation" + where},
        {"repeated coordinate", objectsBlock("", azimuth0 + azimuth0), "more than one azimuth position" + where},
        {"block without ID",
         withElements("<audioChannelFormat audioChannelFormatID=\"AC_00031001\"><audioBlockFormat/>"
                      "</audioChannelFormat>"),
         "audioBlockFormat without audioBlockFormatID in audioChannelFormat AC_00031001"},
        {"unknown typeLabel", withElements("<audioPackFormat audioPackFormatID=\"AP_00031001\" typeLabel=\"0009\"/>"),
         "unknown typeLabel '0009' in audioPackFormat AP_00031001"},
        {"unknown typeDefinition",
         withElements("<audioPackFormat audioPackFormatID=\"AP_00031001\" typeDefinition=\"objects\"/>"),
         "unknown typeDefinition 'objects' in audioPackFormat AP_00031001"},
        {"disagreeing type",
         withElements("<audioPackFormat audioPackFormatID=\"AP_00031001\" typeLabel=\"0001\" "
                      "typeDefinition=\"Objects\"/>"),
         "typeLabel and typeDefinition disagree in audioPackFormat AP_00031001"},
        {"no type at all", withElements("<audioChannelFormat audioChannelFormatID=\"AC_00001001\"/>"),
         "no type given for audioChannelFormat AC_00001001"},
    };
}

// The whole text is compared, not a part of it. No row expects "parsed", so a document that is
// accepted fails its row, and the loop still goes on to the next.
TEST(AdmParser, RefusesBadInputWithAStableText)
{
    for (const RefusalCase& c : refusalCases())
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.xml), c.error);
    }
}

/** A chain of `count` objects, each nesting the next, or (closed) the last nesting the first. */
std::string objectChain(int count, bool closed)
{
    // Object number n refers to number n + 1. The last refers to nothing or, in a closed chain,
    // back to number 0, so a closed chain of one object would refer to itself.
    std::string body;
    for (int i = 0; i < count; ++i)
    {
        // Numbers count up from 0x1000 and are written in hexadecimal, so number 10 is AO_100a.
        // The longest chain used here, 3000 objects, ends at AO_1bb7 and stays within the four
        // digits of an object ID.
        const auto id = [](int n) { return adm::formatId(adm::IdKind::audioObject, 0x1000 + n); };
        body += "<audioObject audioObjectID=\"" + id(i) + "\">";
        if (i + 1 < count)
            body += "<audioObjectIDRef>" + id(i + 1) + "</audioObjectIDRef>";
        else if (closed)
            body += "<audioObjectIDRef>" + id(0) + "</audioObjectIDRef>";
        body += "</audioObject>";
    }
    return withElements(body);
}

// Code that follows nested objects or packs could run without end on a cycle, so both kinds are
// refused on reading. The message names an element on the cycle, and the tests fix which one.
TEST(AdmParser, RefusesNestingCyclesAndExcessiveDepth)
{
    EXPECT_EQ(refusal(withElements("<audioObject audioObjectID=\"AO_1001\"><audioObjectIDRef>AO_1001"
                                   "</audioObjectIDRef></audioObject>")),
              "reference cycle through audioObject AO_1001");
    // The walk starts at the first object, follows the chain and comes back to it, so AO_1000 is
    // named whether the cycle has 2 members or 40.
    EXPECT_EQ(refusal(objectChain(2, true)), "reference cycle through audioObject AO_1000");
    EXPECT_EQ(refusal(objectChain(40, true)), "reference cycle through audioObject AO_1000");
    // Packs can nest like objects and are checked in the same way. The cycle is refused although
    // both references can be resolved.
    EXPECT_EQ(refusal(withElements(R"(
        <audioPackFormat audioPackFormatID="AP_00031001"><audioPackFormatIDRef>AP_00031002</audioPackFormatIDRef></audioPackFormat>
        <audioPackFormat audioPackFormatID="AP_00031002"><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioPackFormat>)")),
              "reference cycle through audioPackFormat AP_00031001");
    // A cycle below an acyclic entry point is found too.
    EXPECT_EQ(refusal(withElements(R"(
        <audioObject audioObjectID="AO_1001"><audioObjectIDRef>AO_1002</audioObjectIDRef></audioObject>
        <audioObject audioObjectID="AO_1002"><audioObjectIDRef>AO_1003</audioObjectIDRef></audioObject>
        <audioObject audioObjectID="AO_1003"><audioObjectIDRef>AO_1002</audioObjectIDRef></audioObject>)")),
              "reference cycle through audioObject AO_1002");

    // Deep but acyclic: 256 levels are read, one more is refused.
    const auto deep = adm::parseDocument(objectChain(256, false));
    // The depth counts the top object as well, so a chain of 256 objects is exactly at the limit.
    EXPECT_EQ(deep->audioObjects().size(), 256u);
    // One object more goes past the limit. The message names the top of the chain, not the object
    // at which the limit was passed.
    EXPECT_EQ(refusal(objectChain(257, false)), "audioObject AO_1000 nests deeper than 256 levels");
    // A shared child reached again after it was checked still counts its depth.
    EXPECT_EQ(refusal(objectChain(3000, false)), "audioObject AO_1000 nests deeper than 256 levels");
}

// AO_1003 is reached three times, twice from the same parent, yet no path leads back to where it
// began. A check that refused every element it had already seen would fail here; what counts is
// whether an element lies on the path being followed.
TEST(AdmParser, SharedChildrenAreNoCycle)
{
    const auto document = parse(R"(
        <audioObject audioObjectID="AO_1001"><audioObjectIDRef>AO_1003</audioObjectIDRef><audioObjectIDRef>AO_1003</audioObjectIDRef></audioObject>
        <audioObject audioObjectID="AO_1002"><audioObjectIDRef>AO_1003</audioObjectIDRef></audioObject>
        <audioObject audioObjectID="AO_1003"/>)");
    // The repeated reference is kept twice. Duplicates are refused for the IDs of elements, not
    // for references to them.
    EXPECT_EQ(document->audioObjects()[0].objects.size(), 2u);
    EXPECT_EQ(document->audioObjects()[1].objects[0], &document->audioObjects()[2]);
}
/** Every field of the document that the reader fills, one line per element, for comparing two readings. */
std::string modelText(const adm::Document& document)
{
    // The text serves for comparing two documents and not for display. A field that is left out of
    // it can differ without a test noticing, so a new field of the model has to be written here as
    // well.
    std::ostringstream out;
    // The stream would otherwise take the global locale, which may use a comma or group the
    // digits.
    out.imbue(std::locale::classic());
    // With 17 significant digits two different doubles give different texts. The default of 6
    // would make close values look equal.
    out.precision(17);
    // Written as a fraction, so half a second is 1/2 and nothing is rounded. A time that is not
    // given becomes a dash, which differs from a time of zero.
    const auto time = [&](const std::optional<adm::Time>& t)
    { out << (t ? std::to_string(t->numerator) + "/" + std::to_string(t->denominator) : std::string("-")) << " "; };
    // Writes the IDs of the referenced elements in list order, so a changed order changes the
    // text. It does not go into those elements: a stream and its track format refer to each other,
    // and following the links would not end.
    const auto ids = [&](const auto& list)
    {
        for (const auto* element : list)
            out << (element ? element->id.text() : std::string("null")) << " ";
    };
    // A dash keeps "not stated" apart from a stated false or 0, which are both written as 0. The
    // lambda is generic because the fields are of several types.
    const auto optional = [&](const auto& value)
    {
        if (value)
            out << *value << " ";
        else
            out << "- ";
    };
    // The name of the alternative comes first, so polar 0 0 and cartesian 0 0 remain different
    // texts. A block without a position gets a word of its own.
    const auto position = [&](const adm::Position& p)
    {
        if (const auto* polar = std::get_if<adm::SphericalPosition>(&p))
        {
            out << "polar " << polar->azimuth << " " << polar->elevation << " ";
            optional(polar->distance);
        }
        else if (const auto* cartesian = std::get_if<adm::CartesianPosition>(&p))
        {
            out << "cartesian " << cartesian->x << " " << cartesian->y << " ";
            optional(cartesian->z);
        }
        else
            out << "none ";
    };
    // The unit is part of the text: -3 dB gives -3.000000dB, while a linear 0.5 gives 0.500000
    // with nothing after it.
    const auto gain = [&](const std::optional<adm::Gain>& g)
    { out << (g ? std::to_string(g->value) + (g->unit == adm::GainUnit::decibels ? "dB" : "") : "-") << " "; };
    // Each list is written in its own order, and every element starts with a line break and a word
    // for its kind. An element that is dropped, added or moved therefore shows as a difference
    // between lines.
    for (const auto& e : document.audioProgrammes())
    {
        out << "\nprogramme " << e.id.text() << " " << e.name << " ";
        ids(e.contents);
    }
    for (const auto& e : document.audioContents())
    {
        out << "\ncontent " << e.id.text() << " " << e.name << " ";
        ids(e.objects);
    }
    for (const auto& e : document.audioObjects())
    {
        out << "\nobject " << e.id.text() << " " << e.name << " ";
        time(e.start);
        optional(e.importance);
        gain(e.gain);
        optional(e.mute);
        ids(e.packFormats);
        ids(e.objects);
        ids(e.trackUids);
    }
    for (const auto& e : document.audioPackFormats())
    {
        // The type is an enumeration and is written as its number, which is enough for telling two
        // types apart.
        out << "\npack " << e.id.text() << " " << e.name << " " << static_cast<int>(e.type) << " ";
        ids(e.channelFormats);
        ids(e.packFormats);
    }
    for (const auto& e : document.audioChannelFormats())
    {
        out << "\nchannel " << e.id.text() << " " << e.name << " " << static_cast<int>(e.type);
        // The three block lists are introduced by different words, so a block that ends up in
        // another list changes the text even when its ID and times are the same.
        for (const auto& b : e.objectsBlocks)
        {
            out << "\n  objects block " << b.id.text() << " ";
            time(b.rtime);
            time(b.duration);
            gain(b.gain);
            optional(b.width);
            optional(b.height);
            optional(b.depth);
            optional(b.jumpPosition);
            optional(b.interpolationLength);
            optional(b.cartesian);
            position(b.position);
            optional(b.diffuse);
            optional(b.channelLock);
            optional(b.objectDivergence);
            optional(b.headLocked);
            // These two are plain flags without an empty state. Each is one digit, so they can be
            // told apart without a blank between them.
            out << b.screenEdgeLock << b.zoneExclusion;
        }
        for (const auto& b : e.directSpeakersBlocks)
        {
            out << "\n  speakers block " << b.id.text() << " ";
            time(b.rtime);
            time(b.duration);
            for (const auto& label : b.speakerLabels)
                out << label << " ";
            position(b.position);
        }
        // For these blocks the model text has the ID and the times and nothing else.
        for (const auto& b : e.otherBlocks)
        {
            out << "\n  block " << b.id.text() << " ";
            time(b.rtime);
            time(b.duration);
        }
    }
    for (const auto& e : document.audioStreamFormats())
    {
        // Single links may be null, which is written as a dash, so a lost link differs from one
        // that leads to another element.
        out << "\nstream " << e.id.text() << " " << e.name << " "
            << (e.channelFormat ? e.channelFormat->id.text() : "-") << " "
            << (e.packFormat ? e.packFormat->id.text() : "-") << " ";
        ids(e.trackFormats);
    }
    for (const auto& e : document.audioTrackFormats())
        out << "\ntrack format " << e.id.text() << " " << e.name << " "
            << (e.streamFormat ? e.streamFormat->id.text() : "-");
    for (const auto& e : document.audioTrackUids())
        out << "\ntrack UID " << e.id.text() << " " << (e.trackFormat ? e.trackFormat->id.text() : "-") << " "
            << (e.channelFormat ? e.channelFormat->id.text() : "-") << " "
            << (e.packFormat ? e.packFormat->id.text() : "-");
    return out.str();
}

/** The model text of a document, or the text of its refusal. */
std::string readingOf(const std::string& xml)
{
    // Puts a refusal and a successful reading into one kind of value, so the tables below can
    // expect either. The prefix "refused: " keeps the two apart, and one test searches for that
    // word.
    try
    {
        // The document is a temporary, which is enough because modelText() returns a string of its
        // own and keeps no pointer into it.
        return modelText(*adm::parseDocument(xml, {false}));
    }
    catch (const adm::ParseError& error)
    {
        return std::string("refused: ") + error.what();
    }
}

/** Where the start tag of the first element named `name` (with any prefix) begins its name; npos without one. */
std::size_t startTagName(const std::string& xml, const std::string& name)
{
    // Looks at every place where the name occurs in the text and goes on until one is the name in
    // a start tag. The same letters also occur in attribute names, in longer element names and in
    // end tags.
    for (std::size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at + 1))
    {
        const std::size_t end = at + name.size();
        // A tag name follows the opening bracket or, with a prefix, a colon. Attribute names such
        // as audioObjectID follow a blank and drop out here.
        const bool named = at > 0 && (xml[at - 1] == '<' || xml[at - 1] == ':');
        if (named && end < xml.size() && (xml[end] == ' ' || xml[end] == '>' || xml[end] == '/'))
        {
            // A prefixed end tag also has a colon before its name, so the text is searched
            // backwards to the opening bracket. A slash behind that bracket marks an end tag, and
            // the search goes on.
            const std::size_t open = xml.rfind('<', at);
            if (xml[open + 1] != '/')
                return at;
        }
    }
    return std::string::npos;
}

/** The document with `prefix:` put before the name of every element from the first one named `from` on (the
    end tags of the elements around it keep their names). */
std::string prefixed(const std::string& xml, const std::string& prefix, const std::string& from = "")
{
    // Starts at the bracket that opens the first matching tag, or at 0 when no name is given, and
    // copies what comes before it unchanged. The named element has to occur in the text, as the
    // position is used without a check.
    const std::size_t start = from.empty() ? 0 : xml.rfind('<', startTagName(xml, from));
    std::string result = xml.substr(0, start);
    // Tells end tags of renamed elements from end tags of elements opened before the start. For a,
    // holding an empty b, inside a wrapper w: a raises it to 1, b leaves it, the end of a is
    // prefixed and lowers it to 0, and the end of w finds 0 and keeps its name.
    int depth = 0; // of the elements opened since the start
    for (std::size_t i = start; i < xml.size(); ++i)
    {
        result += xml[i];
        if (xml[i] != '<' || i + 1 >= xml.size())
            continue;
        const bool end = xml[i + 1] == '/';
        // A letter must follow the bracket, or the slash of an end tag. That leaves the XML
        // declaration and comments alone. The cast is needed because std::isalpha takes no
        // negative values, and a plain char may be negative.
        const bool element = std::isalpha(static_cast<unsigned char>(xml[i + (end ? 2 : 1)])) != 0;
        if (!element)
            continue;
        // An empty element has a slash right before its closing bracket. It has no end tag, so it
        // must not raise the depth.
        const bool empty = xml[xml.find('>', i) - 1] == '/';
        // Copies the slash now, so that the prefix comes after it, and moves the index on, so that
        // the loop does not copy it a second time.
        if (end)
            result += xml[++i];
        if (!end || depth > 0)
            result += prefix + ":";
        depth += end ? -1 : (empty ? 0 : 1);
        // The end tags of the wrapper are met at depth 0. Without the limit the depth would become
        // negative, and a later element would then get a prefix on its start tag but none on its
        // end tag.
        depth = std::max(depth, 0);
    }
    return result;
}

/** Inserts text after the name in the start tag of the first element named `name`. */
std::string declaring(std::string xml, const std::string& name, const std::string& text)
{
    // The text goes in right after the name, before attributes that are already there, and a
    // prefixed name is found too. Some cases use this to add elements: a text that begins by
    // closing the tag and ends in an unclosed one is completed by the tag's own closing bracket.
    // The named element must occur in the document.
    xml.insert(startTagName(xml, name) + name.size(), " " + text);
    return xml;
}

/** The document with every tag of the named element given another name. */
std::string renamed(std::string xml, const std::string& name, const std::string& newName)
{
    // The closing bracket is part of the search, so only tags without attributes match, and
    // "format" does not touch audioFormatExtended. The new name may carry a prefix of its own.
    // Each search begins one character after the last match, and the replaced tag no longer
    // matches as long as the new name differs from the old.
    for (const std::string form : {"<", "</"})
        for (std::size_t at = xml.find(form + name + ">"); at != std::string::npos;
             at = xml.find(form + name + ">", at + 1))
            xml.replace(at + form.size(), name.size(), newName);
    return xml;
}

/** An ASCII document in UTF-16 (big-endian, with its byte-order mark): the parser reads a converted copy. */
std::string inUtf16(const std::string& ascii)
{
    // Each character becomes a zero byte followed by itself, which is right for ASCII alone; a
    // multi-byte UTF-8 letter would turn into several wrong characters. The zero is appended as a
    // single character because a string literal would end at it.
    std::string result = "\xFE\xFF";
    for (const char c : ascii)
    {
        result += '\0';
        result += c;
    }
    return result;
}

/** One document of every kind of element the reader takes. */
std::string everyKindOfElement()
{
    // The starting point for both namespace tests, so it must be accepted as it stands, with every
    // reference resolved. The order of the elements matters as well: the helpers work on the first
    // element of a name, and prefixed() changes everything from there to the end. Starting at
    // audioPackFormat, for instance, leaves the programme, the contents and the objects without a
    // prefix.
    return withElements(R"(
        <audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main">
          <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
        <audioContent audioContentID="ACO_1001" audioContentName="Mix">
          <audioObjectIDRef>AO_1001</audioObjectIDRef><audioObjectIDRef>AO_1002</audioObjectIDRef></audioContent>
        <audioObject audioObjectID="AO_1001" audioObjectName="Voice" start="00:00:01.00000" importance="5">
          <gain gainUnit="dB">-3</gain><mute>0</mute>
          <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>
          <audioObjectIDRef>AO_1002</audioObjectIDRef>
          <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>
        <audioObject audioObjectID="AO_1002" audioObjectName="Bed">
          <audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>
          <audioTrackUIDRef>ATU_00000002</audioTrackUIDRef></audioObject>
        <audioPackFormat audioPackFormatID="AP_00031001" typeDefinition="Objects">
          <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioPackFormat>
        <audioPackFormat audioPackFormatID="AP_00011001" typeLabel="0001">
          <audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef></audioPackFormat>
        <audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Voice" typeDefinition="Objects">
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000001" rtime="00:00:00.00000" duration="00:00:00.50000">
            <position coordinate="azimuth">30</position><position coordinate="elevation">10</position>
            <position coordinate="distance" screenEdgeLock="left">0.5</position>
            <gain>0.5</gain><width>20</width><height>5</height><depth>0.1</depth>
            <jumpPosition interpolationLength="0.05">1</jumpPosition><diffuse>0.25</diffuse>
            <channelLock>1</channelLock><objectDivergence>0.3</objectDivergence><headLocked>0</headLocked>
            <zoneExclusion><zone minElevation="-90" maxElevation="-45" minAzimuth="-180" maxAzimuth="-90">Low</zone>
            </zoneExclusion>
          </audioBlockFormat>
          <audioBlockFormat audioBlockFormatID="AB_00031001_00000002" rtime="00:00:00.50000">
            <cartesian>1</cartesian><position coordinate="X">-0.5</position><position coordinate="Y">1</position>
          </audioBlockFormat></audioChannelFormat>
        <audioChannelFormat audioChannelFormatID="AC_00011001" typeDefinition="DirectSpeakers">
          <audioBlockFormat audioBlockFormatID="AB_00011001_00000001">
            <speakerLabel>M+030</speakerLabel><position coordinate="azimuth">30</position>
            <position coordinate="azimuth" bound="max">35</position><position coordinate="elevation">0</position>
          </audioBlockFormat></audioChannelFormat>
        <audioChannelFormat audioChannelFormatID="AC_00041001" typeDefinition="HOA">
          <audioBlockFormat audioBlockFormatID="AB_00041001_00000001" rtime="00:00:00.00000"/></audioChannelFormat>
        <audioStreamFormat audioStreamFormatID="AS_00031001">
          <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>
          <audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef></audioStreamFormat>
        <audioTrackFormat audioTrackFormatID="AT_00031001_01">
          <audioStreamFormatIDRef>AS_00031001</audioStreamFormatIDRef></audioTrackFormat>
        <audioTrackUID UID="ATU_00000001"><audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>
          <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioTrackUID>
        <audioTrackUID UID="ATU_00000002"><audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>
          </audioTrackUID>)");
}

// Each case writes the same content with other namespace declarations or with foreign elements
// added, and must give exactly the model text of the plain document. Comparing the full text also
// finds a single lost field or reference.
TEST(AdmParser, NamespacePrefixesAreReadLikeTheSameDocumentWithout)
{
    const std::string plain = everyKindOfElement();
    const std::string expected = readingOf(plain);
    // Makes sure the reference reading is a real one. If the plain document were refused, a case
    // refused for the same reason would compare as equal.
    ASSERT_EQ(expected.find("refused"), std::string::npos) << expected;
    const std::string ebu = "urn:ebu:metadata-schema:ebuCore_2014";
    // Cuts out what stands between the two audioFormatExtended tags and puts the tags back, which
    // removes the wrapper and the XML declaration. 21 is the length of the start tag, which has no
    // attributes here.
    const std::string bare =
        "<audioFormatExtended>" +
        plain.substr(plain.find("<audioFormatExtended>") + 21,
                     plain.find("</audioFormatExtended>") - plain.find("<audioFormatExtended>") - 21) +
        "</audioFormatExtended>";
    struct Case
    {
        const char* what;
        std::string xml;
    };
    // What counts is the namespace a name resolves to, not its prefix. In the case with a default
    // namespace and a prefix for the same one, the elements up to the first object have no prefix
    // and the later ones do, yet all are read. The foreign audioObject would add a line for
    // AO_1003 if it were taken for ADM. The undeclared dc prefix is accepted because it stands
    // outside audioFormatExtended. In the last case 22 is the length of the end tag, so the extra
    // element goes directly behind it.
    const std::vector<Case> cases = {
        {"a prefix on every element, declared on the root",
         declaring(prefixed(plain, "adm"), "ebuCoreMain", "xmlns:adm=\"" + ebu + "\"")},
        {"the prefix declared on audioFormatExtended, the wrapper without one",
         declaring(prefixed(plain, "adm", "audioFormatExtended"), "audioFormatExtended", "xmlns:adm=\"" + ebu + "\"")},
        {"a prefixed audioFormatExtended as the root",
         declaring(prefixed(bare, "adm"), "audioFormatExtended", "xmlns:adm=\"urn:metadata-schema:adm\"")},
        {"the wrapper prefixed too, with its own prefix",
         declaring(declaring(renamed(renamed(renamed(prefixed(plain, "adm", "audioFormatExtended"), "ebuCoreMain",
                                                     "ebu:ebuCoreMain"),
                                             "coreMetadata", "ebu:coreMetadata"),
                                     "format", "ebu:format"),
                             "ebuCoreMain", "xmlns:ebu=\"" + ebu + "\""),
                   "audioFormatExtended", "xmlns:adm=\"" + ebu + "\"")},
        {"an ituADM root with a prefix", declaring(prefixed(renamed(plain, "ebuCoreMain", "ituADM"), "adm"), "ituADM",
                                                   "xmlns:adm=\"urn:metadata-schema:adm\"")},
        {"a default namespace, no prefix", declaring(plain, "ebuCoreMain", "xmlns=\"" + ebu + "\"")},
        {"a default namespace on the root and a prefix for the same namespace inside",
         declaring(declaring(prefixed(plain, "adm", "audioObject"), "ebuCoreMain", "xmlns=\"" + ebu + "\""),
                   "audioFormatExtended", "xmlns:adm=\"" + ebu + "\"")},
        {"the same prefix declared again on an inner element",
         declaring(declaring(prefixed(plain, "adm"), "ebuCoreMain", "xmlns:adm=\"" + ebu + "\""), "audioChannelFormat",
                   "xmlns:adm=\"" + ebu + "\"")},
        {"an element of another namespace is not ADM",
         declaring(plain, "audioFormatExtended",
                   "xmlns:x=\"urn:example:other\"><x:audioObject audioObjectID=\"AO_1003\"/><x:note/")},
        {"an undeclared prefix outside the ADM part is not read",
         declaring(plain, "coreMetadata", "><dc:title>x</dc:title")},
        {"a prefix on every element, in UTF-16",
         inUtf16(declaring(prefixed(plain, "adm"), "ebuCoreMain", "xmlns:adm=\"" + ebu + "\""))},
        {"the prefix declared on audioFormatExtended before its last attribute",
         declaring(prefixed(plain, "adm", "audioObject"), "audioFormatExtended",
                   "xmlns=\"" + ebu + "\" xmlns:adm=\"" + ebu + "\" version=\"ITU-R_BS.2076-2\"")},
        {"an element of another namespace after audioFormatExtended",
         plain.substr(0, plain.find("</audioFormatExtended>") + 22) +
             "<x:extra xmlns:x=\"urn:example:other\"/>" + plain.substr(plain.find("</audioFormatExtended>") + 22)},
    };
    // The second trace shows the start of the document, where most declarations stand; it is cut
    // to 400 characters to keep a failure readable.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.xml.substr(0, 400));
        EXPECT_EQ(readingOf(c.xml), expected);
    }
}

// Separates two outcomes. An undeclared prefix on the way to the ADM elements or among them
// refuses the document, while an element in a declared but different namespace is left out and the
// rest is read.
TEST(AdmParser, UndeclaredOrForeignNamespacesAreNoAdm)
{
    const std::string plain = everyKindOfElement();
    // The expected reading is either a refusal or the model text of the same document without the
    // foreign element, made with the same reader.
    struct Case
    {
        const char* what;
        std::string xml;
        std::string reading;
    };
    // The refusal names the first undeclared element, so a fully prefixed document is refused at
    // its root. A declaration ends with its element: the one on audioContent does not reach the
    // packs after it. Several rows put a text, an entity, a CDATA section or UTF-16 before the
    // element, and its name must still be reported correctly. In the last row the undeclared
    // prefix lies inside a foreign element and is no error. A hexadecimal escape takes in every
    // hexadecimal digit that follows, so the letter after one in these literals must not be a to
    // f.
    const std::vector<Case> cases = {
        {"an undeclared prefix on audioFormatExtended", prefixed(plain, "adm"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:ebuCoreMain'"},
        {"an undeclared prefix below the wrapper", prefixed(plain, "adm", "audioFormatExtended"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioFormatExtended'"},
        {"an undeclared prefix inside the ADM part", prefixed(plain, "adm", "audioChannelFormat"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioChannelFormat'"},
        {"a prefix declared on a sibling only",
         declaring(prefixed(plain, "adm", "audioPackFormat"), "audioContent", "xmlns:adm=\"urn:x\""),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioPackFormat'"},
        {"an element under another default namespace",
         withElements("<audioObject audioObjectID=\"AO_1001\"/>"
                      "<audioObject xmlns=\"urn:example:other\" audioObjectID=\"AO_1002\"/>"),
         readingOf(withElements("<audioObject audioObjectID=\"AO_1001\"/>"))},
        {"the elements in another namespace than their audioFormatExtended",
         declaring(prefixed(withElements("<audioObject audioObjectID=\"AO_1001\"/>"), "adm", "audioObject"),
                   "audioFormatExtended", "xmlns:adm=\"urn:example:other\""),
         readingOf(withElements(""))},
        {"an undeclared prefix right after a text",
         withElements("<audioProgramme audioProgrammeID=\"APR_1001\">Main<adm:audioContentIDRef/></audioProgramme>"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioContentIDRef'"},
        {"an undeclared prefix after a text with an entity and a CR LF",
         withElements("<audioProgramme audioProgrammeID=\"APR_1001\">Main &amp; more\r\n<adm:audioContentIDRef>"
                      "ACO_1001</adm:audioContentIDRef></audioProgramme>"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioContentIDRef'"},
        {"an undeclared prefix after a CDATA section",
         withElements("<audioProgramme audioProgrammeID=\"APR_1001\"><![CDATA[Main]]><adm:audioContentIDRef>"
                      "ACO_1001</adm:audioContentIDRef></audioProgramme>"),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioContentIDRef'"},
        {"an undeclared prefix of non-ASCII letters", withElements("<\xC3\xA9t\xC3\xA9:audioObject/>"),
         "refused: undeclared namespace prefix '\xC3\xA9t\xC3\xA9' on element '\xC3\xA9t\xC3\xA9:audioObject'"},
        {"an undeclared prefix on the last element, in UTF-16", inUtf16(withElements("<adm:audioObject/>")),
         "refused: undeclared namespace prefix 'adm' on element 'adm:audioObject'"},
        {"another default namespace declared below, without any prefix",
         withElements("<audioObject audioObjectID=\"AO_1001\"/><audioContent audioContentID=\"ACO_1001\">"
                      "<audioObjectIDRef xmlns=\"urn:example:other\">AO_1001</audioObjectIDRef></audioContent>"),
         readingOf(withElements("<audioObject audioObjectID=\"AO_1001\"/>"
                                "<audioContent audioContentID=\"ACO_1001\"></audioContent>"))},
        {"an undeclared prefix in another namespace's element",
         withElements("<x:note xmlns:x=\"urn:example:other\"><y:audioObject audioObjectID=\"AO_1001\"/></x:note>"),
         readingOf(withElements(""))},
    };
    // Accepted and refused rows need no separate handling, because readingOf() gives a text for
    // both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readingOf(c.xml), c.reading);
    }
}
} // namespace

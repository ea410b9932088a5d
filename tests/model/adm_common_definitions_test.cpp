// The built-in common definitions as elements of every document: checked against the published BS.2094
// document read with our own parser, and merged into files in a fixed order, a file's own definition of a
// common ID taking its place.

#include "model/adm_parser.h"

#include "support/fixtures.h"

#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Writes the shortest decimal text that reads back as the same float, so different values cannot
// share a text, and the locale plays no part: -30.0f becomes "-30". to_chars adds no terminator,
// hence the string is built up to result.ptr.
std::string number(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Names the coordinate system first, so a polar and a cartesian position with equal numbers stay
// apart. A missing third coordinate is written as "-" and thus differs from one given as 0 or 1; a
// position of neither kind gives "none".
std::string positionText(const adm::Position& position)
{
    if (const auto* polar = std::get_if<adm::SphericalPosition>(&position))
        return "polar " + number(polar->azimuth) + " " + number(polar->elevation) + " " +
               (polar->distance ? number(*polar->distance) : "-");
    if (const auto* cartesian = std::get_if<adm::CartesianPosition>(&position))
        return "cartesian " + number(cartesian->x) + " " + number(cartesian->y) + " " +
               (cartesian->z ? number(*cartesian->z) : "-");
    return "none";
}

// Lists references by ID in their stored order, so a changed order counts as a difference: "[
// AC_00010001 AC_00010002 ]", or "[ ]" for no elements. The pointers are followed without a check
// and must not be null.
template <typename Element> std::string idList(const std::vector<const Element*>& elements)
{
    std::string text = "[";
    for (const Element* element : elements)
    {
        text += ' ';
        text += element->id.text();
    }
    return text + " ]";
}

// For single references, which may be null: "-" marks one that leads nowhere.
template <typename Element> std::string idOf(const Element* element)
{
    return element ? element->id.text() : "-";
}

/** One line per element and per block: everything the comparison checks, in document order. */
std::vector<std::string> describe(const adm::Document& document)
{
    // The lists are walked in a fixed order, channels with their blocks, then packs, streams and
    // tracks, so two documents can be compared line by line. References appear as IDs, since the
    // pointers differ from one document to the next.
    std::vector<std::string> lines;
    for (const auto& channel : document.audioChannelFormats())
    {
        lines.push_back(channel.id.text() + " name=" + channel.name +
                        " type=" + std::string(adm::typeDefinitionName(channel.type)));
        // The three block lists are written one after another, so a mixture of kinds within a
        // channel would lose its original order here. Only this kind shows labels and a position.
        for (const auto& block : channel.directSpeakersBlocks)
        {
            std::string line = "  block " + block.id.text() + " labels=[";
            for (const auto& label : block.speakerLabels)
            {
                line += ' ';
                line += label;
            }
            lines.push_back(line + " ] " + positionText(block.position));
        }
        for (const auto& block : channel.objectsBlocks)
            lines.push_back(std::string("  block ") + block.id.text() + " objects");
        for (const auto& block : channel.otherBlocks)
            lines.push_back(std::string("  block ") + block.id.text());
    }
    for (const auto& pack : document.audioPackFormats())
        lines.push_back(pack.id.text() + " name=" + pack.name +
                        " type=" + std::string(adm::typeDefinitionName(pack.type)) +
                        " channels=" + idList(pack.channelFormats) + " packs=" + idList(pack.packFormats));
    // The link between streams and tracks is written from both ends: a stream lists its tracks
    // here, and a track names its stream below.
    for (const auto& stream : document.audioStreamFormats())
        lines.push_back(stream.id.text() + " name=" + stream.name + " channel=" + idOf(stream.channelFormat) +
                        " pack=" + idOf(stream.packFormat) + " tracks=" + idList(stream.trackFormats));
    for (const auto& track : document.audioTrackFormats())
        lines.push_back(track.id.text() + " name=" + track.name + " stream=" + idOf(track.streamFormat));
    return lines;
}

// An empty document parsed with the default options holds nothing but the built-in elements.
std::shared_ptr<const adm::Document> commonDefinitionsOnly()
{
    return adm::parseDocument("<audioFormatExtended/>");
}

TEST(AdmCommonDefinitions, BuiltInSetEqualsThePublishedDocument)
{
    const auto path = quillon::testing::fixturePath("common-definitions/common_definitions.xml");
    QUILLON_REQUIRE_FIXTURE(path);
    // The built-in set has to be switched off here, or the parser would merge it in and the
    // comparison would partly be of the set with itself.
    const auto published =
        adm::parseDocument(quillon::testing::readWholeFile(path), adm::ParseOptions{.commonDefinitions = false});
    const auto builtIn = commonDefinitionsOnly();

    // These counts do not end the test when they differ, so they show which kind of element is
    // missing before the text comparison starts.
    EXPECT_EQ(builtIn->audioChannelFormats().size(), published->audioChannelFormats().size());
    EXPECT_EQ(builtIn->audioPackFormats().size(), published->audioPackFormats().size());
    EXPECT_EQ(builtIn->audioStreamFormats().size(), published->audioStreamFormats().size());
    EXPECT_EQ(builtIn->audioTrackFormats().size(), published->audioTrackFormats().size());
    EXPECT_TRUE(builtIn->audioObjects().empty());
    EXPECT_TRUE(builtIn->audioTrackUids().empty());

    const auto expected = describe(*published);
    const auto actual = describe(*builtIn);
    // Fatal, because the loop indexes both lists by the size of expected.
    ASSERT_EQ(actual.size(), expected.size());
    // Stops after ten differing lines, as a single shift in the order could otherwise report
    // nearly the whole set.
    int mismatches = 0;
    for (std::size_t i = 0; i < expected.size() && mismatches < 10; ++i)
        if (actual[i] != expected[i])
        {
            ++mismatches;
            ADD_FAILURE() << "line " << i << "\n  built in:  " << actual[i] << "\n  published: " << expected[i];
        }
}

TEST(AdmCommonDefinitions, PublishedDocumentReadWithTheMergeGivesTheSameSet)
{
    // Every element of the file redefines a common one, so the file's elements take every place.
    const auto path = quillon::testing::fixturePath("common-definitions/common_definitions.xml");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto merged = adm::parseDocument(quillon::testing::readWholeFile(path));
    // describe follows document order, so this also requires the file to list its elements in the
    // order of the built-in set.
    EXPECT_EQ(describe(*merged), describe(*commonDefinitionsOnly()));
}

TEST(AdmCommonDefinitions, ComeFirstInEveryListAndResolveTheFilesReferences)
{
    const auto document = adm::parseDocument(R"(<audioFormatExtended>
        <audioObject audioObjectID="AO_1001" audioObjectName="Stereo">
          <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>
          <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>
        </audioObject>
        <audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Own" typeLabel="0003"/>
        <audioTrackUID UID="ATU_00000001"><audioTrackFormatIDRef>AT_00010001_01</audioTrackFormatIDRef></audioTrackUID>
        </audioFormatExtended>)");
    const auto common = commonDefinitionsOnly();
    const auto packs = document->audioPackFormats();
    // The file adds one pack under an ID that is not among the common ones, so the list grows by
    // one and nothing is replaced.
    ASSERT_EQ(packs.size(), common->audioPackFormats().size() + 1);
    EXPECT_EQ(packs.front().id.text(), common->audioPackFormats().front().id.text());
    EXPECT_EQ(packs.back().name, "Own");

    // The file does not define AP_00010002, so the object's reference can only lead to the
    // built-in stereo pack.
    const auto& stereo = *document->audioObjects()[0].packFormats[0];
    EXPECT_EQ(stereo.type, adm::TypeDefinition::directSpeakers);
    ASSERT_EQ(stereo.channelFormats.size(), 2u);
    EXPECT_EQ(stereo.channelFormats[0]->name, "FrontLeft");
    EXPECT_EQ(std::get<adm::SphericalPosition>(stereo.channelFormats[1]->directSpeakersBlocks[0].position).azimuth,
              -30.0f);
    const auto* track = document->audioTrackUids()[0].trackFormat;
    ASSERT_TRUE(track && track->streamFormat);
    // Compares addresses: the way from the track UID over track and stream must end at the very
    // channel element the pack holds, not at a copy with equal contents.
    EXPECT_EQ(track->streamFormat->channelFormat, stereo.channelFormats[0]);
}

TEST(AdmCommonDefinitions, AFileDefinitionOfACommonIdReplacesTheCommonElement)
{
    const auto document = adm::parseDocument(R"(<audioFormatExtended>
        <audioChannelFormat audioChannelFormatID="AC_00010001" audioChannelFormatName="MyLeft" typeLabel="0001">
          <audioBlockFormat audioBlockFormatID="AB_00010001_00000001">
            <speakerLabel>M+030</speakerLabel>
            <position coordinate="azimuth">28</position><position coordinate="elevation">0</position>
          </audioBlockFormat>
        </audioChannelFormat>
        </audioFormatExtended>)");
    const auto common = commonDefinitionsOnly();
    const auto channels = document->audioChannelFormats();
    // The total stays the same, since one element leaves and one comes in.
    ASSERT_EQ(channels.size(), common->audioChannelFormats().size());
    EXPECT_EQ(channels.back().name, "MyLeft"); // at the file's place, after the common elements
    // find must return the file's element and not the one it replaced. Comparing addresses works
    // because channels is a view of the document's own elements; a copied list would have other
    // addresses.
    const auto* left = document->find<adm::AudioChannelFormat>("AC_00010001");
    EXPECT_EQ(left, &channels.back());
    // The common packs now lead to the file's channel.
    const auto* stereo = document->find<adm::AudioPackFormat>("AP_00010002");
    ASSERT_TRUE(stereo);
    // The pack itself is built in, but its reference is resolved by ID and so reaches the
    // replacement; the channel the file leaves alone stays as it was.
    EXPECT_EQ(stereo->channelFormats[0], left);
    EXPECT_EQ(stereo->channelFormats[1]->name, "FrontRight");
}

TEST(AdmCommonDefinitions, CanBeLeftOut)
{
    // The object refers to a pack that the text does not define, so whether it parses depends only
    // on the option.
    const std::string xml = R"(<audioFormatExtended><audioObject audioObjectID="AO_1001">
        <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioObject></audioFormatExtended>)";
    EXPECT_EQ(adm::parseDocument(xml)->audioObjects().size(), 1u);
    try
    {
        adm::parseDocument(xml, adm::ParseOptions{.commonDefinitions = false});
        // FAIL records the failure and returns from the test; it throws nothing, so it does not
        // enter the handler below.
        FAIL() << "parsed";
    }
    catch (const adm::ParseError& error)
    {
        // The message names both ends of the broken link, the ID sought and the element that
        // refers to it.
        EXPECT_STREQ(error.what(), "unresolved reference AP_00010002 in audioObject AO_1001");
    }
    // Leaving the set out is no error in itself: with no references to resolve, the document
    // parses and is empty.
    EXPECT_TRUE(adm::parseDocument("<audioFormatExtended/>", adm::ParseOptions{.commonDefinitions = false})
                    ->audioChannelFormats()
                    .empty());
}
} // namespace

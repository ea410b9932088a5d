// Compares the built-in common definitions with the published BS.2094 document, element by element. Both sides are
// flattened into (field, text) lists with numbers written in one canonical form, so that each mismatch is reported
// as "element, field: table says X, file says Y".

#include "model/common_definitions_table.h"

#include "support/fixtures.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace
{
using Fields = std::map<std::string, std::string>;

/** One element flattened: its ID and fields. */
struct FlatElement
{
    // Serves as the match key between table and file, so it is kept apart from the fields, which
    // are compared one by one.
    std::string id;
    Fields fields;
};

/** The elements of one kind, in document order. */
using FlatElements = std::vector<FlatElement>;

// std::to_chars without a precision writes the shortest text that reads back to the same double
// and ignores the locale. Equal values therefore give equal text: 30.0 becomes "30" and 0.5 stays
// "0.5".
std::string canonicalNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, so 64 cannot run out and the
    // error code needs no check. No terminating null is written, which is why the string is built
    // up to result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

/** Writes a number of the file in canonical form; an unparsable one stays visibly wrong. */
std::string canonicalNumber(std::string_view text)
{
    // std::from_chars skips no leading blanks and takes no plus sign, so " 30" and "+30" both
    // count as unparsable.
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code catches text without a number and values out of range. The pointer check
    // catches leftovers: "30 deg" would otherwise pass as 30.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
        return "<unparsable '" + std::string(text) + "'>";
    // Going through the double removes differences of spelling: "30.0", "30.00" and "30" in the
    // file all end up as "30", the text the table side writes for the same value.
    return canonicalNumber(value);
}

// Builds the keys of repeated items; "block" with index 0 gives "block[0]". Both sides must use
// it, since keys are matched as exact text.
std::string indexed(std::string_view name, std::size_t index)
{
    return std::string(name) + "[" + std::to_string(index) + "]";
}

/** Adds the texts of a list under "name[0]", "name[1]", ... and its length under "name.count". */
template <typename Range> void addList(Fields& fields, std::string_view name, const Range& texts)
{
    // Does two jobs: it numbers the keys and, after the last increment, equals the length of the
    // list.
    std::size_t index = 0;
    for (const auto& text : texts)
        fields[indexed(name, index++)] = std::string(text);
    // Written for an empty list too, as "0". A list that is empty on one side and filled on the
    // other thus differs in its count as well as in its entries.
    fields[std::string(name) + ".count"] = std::to_string(index);
}

// ---- the table, flattened -------------------------------------------------------------------------------------

std::string positionText(const quillon::CommonPositionCoordinate& coordinate)
{
    // Value and lock share one text, for example "30 screenEdgeLock=left". The layout must stay
    // the same as the one flatFileChannels builds from the position element, or equal coordinates
    // would be reported as different.
    std::string text = canonicalNumber(coordinate.value);
    if (!coordinate.screenEdgeLock.empty())
        text += " screenEdgeLock=" + std::string(coordinate.screenEdgeLock);
    return text;
}

// The keys written here must be spelled exactly as in flatFileChannels. A key renamed on one side
// only shows up twice for each channel, as absent from the table and as absent from the file.
FlatElements flatTableChannels()
{
    FlatElements elements;
    for (const auto& channel : quillon::commonDefinitionsTable().channelFormats)
    {
        FlatElement element{std::string(channel.id), {}};
        auto& fields = element.fields;
        fields["name"] = channel.name;
        fields["typeLabel"] = channel.typeLabel;
        fields["typeDefinition"] = channel.typeDefinition;
        // Type and value are joined into one entry, such as "lowPass 120", so that a value
        // attached to the wrong type is a mismatch. The position in the list counts too.
        std::vector<std::string> frequencies;
        for (const auto& frequency : channel.frequencies)
            frequencies.push_back(std::string(frequency.typeDefinition) + " " + canonicalNumber(frequency.hertz));
        addList(fields, "frequency", frequencies);
        // Blocks are nested and cannot go through addList, so their count is written by hand under
        // the key that addList would have used.
        fields["block.count"] = std::to_string(channel.blockFormats.size());
        for (std::size_t b = 0; b < channel.blockFormats.size(); ++b)
        {
            const auto& block = channel.blockFormats[b];
            // Gives each block its own group of keys, such as "block[0].azimuth" and
            // "block[0].speakerLabel[1]", inside the one flat map.
            const std::string prefix = indexed("block", b) + ".";
            fields[prefix + "id"] = block.id;
            addList(fields, prefix + "speakerLabel", block.speakerLabels);
            // Without a position no coordinate key is written at all. Writing the default values
            // instead would make a missing position look like one at some real coordinate.
            if (block.hasPosition)
            {
                fields[prefix + "azimuth"] = positionText(block.position.azimuth);
                fields[prefix + "elevation"] = positionText(block.position.elevation);
                fields[prefix + "distance"] = positionText(block.position.distance);
            }
            // The same rule as for the position: a block without these values leaves the three
            // keys out, just as the file side does when the child elements are missing.
            if (block.hasHoa)
            {
                // The file side copies the text of order and degree without canonicalNumber, so
                // the published spelling has to be what std::to_string produces.
                fields[prefix + "order"] = std::to_string(block.hoa.order);
                fields[prefix + "degree"] = std::to_string(block.hoa.degree);
                fields[prefix + "normalization"] = block.hoa.normalization;
            }
        }
        // The reference named fields points into the element being moved, so it must not be used
        // after this step.
        elements.push_back(std::move(element));
    }
    return elements;
}

// Both kinds of reference are stored as numbered lists, so their order is compared too: two
// swapped references give two differences, with the count unchanged.
FlatElements flatTablePacks()
{
    FlatElements elements;
    for (const auto& pack : quillon::commonDefinitionsTable().packFormats)
    {
        FlatElement element{std::string(pack.id), {}};
        element.fields["name"] = pack.name;
        element.fields["typeLabel"] = pack.typeLabel;
        element.fields["typeDefinition"] = pack.typeDefinition;
        addList(element.fields, "audioChannelFormatIDRef", pack.channelFormatIds);
        addList(element.fields, "audioPackFormatIDRef", pack.packFormatIds);
        elements.push_back(std::move(element));
    }
    return elements;
}

// The channel and pack references are single values, written even when empty. The file side yields
// an empty text for a missing child element, so a stream without one of them agrees on both sides.
FlatElements flatTableStreams()
{
    FlatElements elements;
    for (const auto& stream : quillon::commonDefinitionsTable().streamFormats)
    {
        FlatElement element{std::string(stream.id), {}};
        element.fields["name"] = stream.name;
        element.fields["formatLabel"] = stream.formatLabel;
        element.fields["formatDefinition"] = stream.formatDefinition;
        element.fields["audioChannelFormatIDRef"] = stream.channelFormatId;
        element.fields["audioPackFormatIDRef"] = stream.packFormatId;
        addList(element.fields, "audioTrackFormatIDRef", stream.trackFormatIds);
        elements.push_back(std::move(element));
    }
    return elements;
}

// Each track has a single stream reference, stored as a plain field and not as a list, to match
// the key in flatFileTracks.
FlatElements flatTableTracks()
{
    FlatElements elements;
    for (const auto& track : quillon::commonDefinitionsTable().trackFormats)
    {
        FlatElement element{std::string(track.id), {}};
        element.fields["name"] = track.name;
        element.fields["formatLabel"] = track.formatLabel;
        element.fields["formatDefinition"] = track.formatDefinition;
        element.fields["audioStreamFormatIDRef"] = track.streamFormatId;
        elements.push_back(std::move(element));
    }
    return elements;
}

// ---- the published file, flattened ----------------------------------------------------------------------------

std::vector<std::string> childTexts(const pugi::xml_node& node, const char* name)
{
    // Collects the direct children of one name in document order. An empty element adds an empty
    // text and so keeps its place in the numbering and in the count.
    std::vector<std::string> texts;
    for (const auto& child : node.children(name))
        texts.emplace_back(child.text().get());
    return texts;
}

/** The children of a node that this comparison does not know: they would go unchecked, so they are reported. */
void addUnknownChildren(Fields& fields, const pugi::xml_node& node, const std::set<std::string>& known)
{
    // The type check leaves out text nodes, which pugixml also lists as children. The table side
    // never writes a key that starts with "unexpected child", so one such entry is enough to make
    // the comparison fail.
    for (const auto& child : node.children())
        if (child.type() == pugi::node_element && !known.contains(child.name()))
            fields[std::string("unexpected child ") + child.name()] = "present";
}

// Only direct children of the given node are visited. pugixml returns an empty text, not a null
// pointer, for a missing attribute, so an absent name or label reaches the comparison as ''
// instead of breaking the string construction.
FlatElements flatFileChannels(const pugi::xml_node& formats)
{
    FlatElements elements;
    for (const auto& channel : formats.children("audioChannelFormat"))
    {
        FlatElement element{channel.attribute("audioChannelFormatID").value(), {}};
        auto& fields = element.fields;
        fields["name"] = channel.attribute("audioChannelFormatName").value();
        fields["typeLabel"] = channel.attribute("typeLabel").value();
        fields["typeDefinition"] = channel.attribute("typeDefinition").value();
        std::vector<std::string> frequencies;
        // Must join type and number with a single space, as flatTableChannels does. The number
        // goes through the text overload, so one that cannot be parsed becomes a difference and is
        // not taken for zero.
        for (const auto& frequency : channel.children("frequency"))
            frequencies.push_back(std::string(frequency.attribute("typeDefinition").value()) + " " +
                                  canonicalNumber(frequency.text().get()));
        addList(fields, "frequency", frequencies);
        addUnknownChildren(fields, channel, {"frequency", "audioBlockFormat"});
        // Numbers the blocks while they are read and holds their total after the loop, when
        // "block.count" is written.
        std::size_t b = 0;
        for (const auto& block : channel.children("audioBlockFormat"))
        {
            const std::string prefix = indexed("block", b++) + ".";
            fields[prefix + "id"] = block.attribute("audioBlockFormatID").value();
            addList(fields, prefix + "speakerLabel", childTexts(block, "speakerLabel"));
            // The coordinate attribute supplies the key, so azimuth, elevation and distance meet
            // the table's keys whatever their order in the file. Another coordinate name produces
            // a key that the table lacks.
            for (const auto& position : block.children("position"))
            {
                std::string text = canonicalNumber(position.text().get());
                // Tests whether the attribute exists, not whether it has text. An empty attribute
                // would still add the suffix, while the table leaves it out for an empty lock.
                if (const auto lock = position.attribute("screenEdgeLock"))
                    text += " screenEdgeLock=" + std::string(lock.value());
                // positionText has no counterpart for a bound, so a position that carries one
                // always differs from the table and gets reported.
                if (const auto bound = position.attribute("bound"))
                    text += " bound=" + std::string(bound.value());
                fields[prefix + position.attribute("coordinate").value()] = text;
            }
            // Only children that exist create a key. That matches a table block whose hasHoa is
            // false, for which these three keys are absent as well.
            for (const char* name : {"order", "degree", "normalization"})
                if (const auto child = block.child(name))
                    fields[prefix + name] = child.text().get();
            addUnknownChildren(fields, block, {"speakerLabel", "position", "order", "degree", "normalization"});
        }
        fields["block.count"] = std::to_string(b);
        elements.push_back(std::move(element));
    }
    return elements;
}

// Mirrors flatTablePacks key for key. Both reference lists are read by name, so how the file
// interleaves channel and pack references does not matter, only the order within each list.
FlatElements flatFilePacks(const pugi::xml_node& formats)
{
    FlatElements elements;
    for (const auto& pack : formats.children("audioPackFormat"))
    {
        FlatElement element{pack.attribute("audioPackFormatID").value(), {}};
        element.fields["name"] = pack.attribute("audioPackFormatName").value();
        element.fields["typeLabel"] = pack.attribute("typeLabel").value();
        element.fields["typeDefinition"] = pack.attribute("typeDefinition").value();
        addList(element.fields, "audioChannelFormatIDRef", childTexts(pack, "audioChannelFormatIDRef"));
        addList(element.fields, "audioPackFormatIDRef", childTexts(pack, "audioPackFormatIDRef"));
        addUnknownChildren(element.fields, pack, {"audioChannelFormatIDRef", "audioPackFormatIDRef"});
        elements.push_back(std::move(element));
    }
    return elements;
}

FlatElements flatFileStreams(const pugi::xml_node& formats)
{
    FlatElements elements;
    for (const auto& stream : formats.children("audioStreamFormat"))
    {
        FlatElement element{stream.attribute("audioStreamFormatID").value(), {}};
        element.fields["name"] = stream.attribute("audioStreamFormatName").value();
        element.fields["formatLabel"] = stream.attribute("formatLabel").value();
        element.fields["formatDefinition"] = stream.attribute("formatDefinition").value();
        // Looking up a missing child gives a null node, and its text is empty. No presence test is
        // needed, and the result equals the empty reference on the table side.
        element.fields["audioChannelFormatIDRef"] = stream.child("audioChannelFormatIDRef").text().get();
        element.fields["audioPackFormatIDRef"] = stream.child("audioPackFormatIDRef").text().get();
        addList(element.fields, "audioTrackFormatIDRef", childTexts(stream, "audioTrackFormatIDRef"));
        addUnknownChildren(element.fields, stream,
                           {"audioChannelFormatIDRef", "audioPackFormatIDRef", "audioTrackFormatIDRef"});
        elements.push_back(std::move(element));
    }
    return elements;
}

// Mirrors flatTableTracks; a missing stream reference reads as an empty text here too.
FlatElements flatFileTracks(const pugi::xml_node& formats)
{
    FlatElements elements;
    for (const auto& track : formats.children("audioTrackFormat"))
    {
        FlatElement element{track.attribute("audioTrackFormatID").value(), {}};
        element.fields["name"] = track.attribute("audioTrackFormatName").value();
        element.fields["formatLabel"] = track.attribute("formatLabel").value();
        element.fields["formatDefinition"] = track.attribute("formatDefinition").value();
        element.fields["audioStreamFormatIDRef"] = track.child("audioStreamFormatIDRef").text().get();
        addUnknownChildren(element.fields, track, {"audioStreamFormatIDRef"});
        elements.push_back(std::move(element));
    }
    return elements;
}

// ---- comparison -------------------------------------------------------------------------------------------------

/** Every difference between the table's and the file's elements of one kind, one line each. */
std::vector<std::string> differences(const FlatElements& table, const FlatElements& file)
{
    std::vector<std::string> lines;
    // Holds pointers to the caller's fields instead of copies, so the table list must stay
    // unchanged while this function runs.
    std::map<std::string, const Fields*> tableById;
    // emplace keeps the first entry of an ID. A repeated one is reported here, and its own fields
    // are not compared.
    for (const auto& element : table)
        if (!tableById.emplace(element.id, &element.fields).second)
            lines.push_back(element.id + ": listed twice in the table");
    // Records the file's IDs for the last pass. An ID repeated in the file is compared each time;
    // the repetition itself shows in orderDifference, because the two sequences then part.
    std::set<std::string> seenInFile;
    for (const auto& element : file)
    {
        seenInFile.insert(element.id);
        const auto found = tableById.find(element.id);
        if (found == tableById.end())
        {
            // at() throws when the key is missing, so every flattening function for the file has
            // to set "name", even to an empty text.
            lines.push_back(element.id + " (\"" + element.fields.at("name") + "\"): missing from the table");
            continue;
        }
        const Fields& ours = *found->second;
        // The union of both key sets is needed, since walking one side alone would miss fields
        // that only the other has. The set also sorts the report as text, which puts "block[10]"
        // before "block[2]".
        std::set<std::string> keys;
        for (const auto& [key, value] : ours)
            keys.insert(key);
        for (const auto& [key, value] : element.fields)
            keys.insert(key);
        for (const auto& key : keys)
        {
            // The quotes keep an empty value apart from a missing key: '' against (absent) counts
            // as a difference and can be told apart in the report.
            const auto tableValue = ours.contains(key) ? "'" + ours.at(key) + "'" : std::string("(absent)");
            const auto fileValue =
                element.fields.contains(key) ? "'" + element.fields.at(key) + "'" : std::string("(absent)");
            if (tableValue != fileValue)
                lines.push_back(element.id + " " + key + ": table " + tableValue + ", file " + fileValue);
        }
    }
    // The loop above starts from the file and cannot see elements that only the table has, so this
    // pass covers the other direction.
    for (const auto& element : table)
        if (!seenInFile.contains(element.id))
            lines.push_back(element.id + ": in the table but not in the published file");
    return lines;
}

/** Empty when the two lists of IDs are in the same order, else both lists side by side from the first place
    where they part. */
std::string orderDifference(const FlatElements& table, const FlatElements& file)
{
    // Counts the leading places where both IDs agree. With the table A, B, C and the file A, C it
    // stops at 1, and the report lists "1: B | C" and "2: C | -".
    std::size_t first = 0;
    while (first < table.size() && first < file.size() && table[first].id == file[first].id)
        ++first;
    // Both ends must be reached. If one list is merely the beginning of the other, the longer one
    // still has entries to show. Two empty lists count as equal.
    if (first == table.size() && first == file.size())
        return {};
    std::string text = "order parts at position " + std::to_string(first) + " (table | file):\n";
    // Runs to the end of the longer list, with "-" standing in where the shorter one has run out.
    for (std::size_t i = first; i < std::max(table.size(), file.size()); ++i)
        text += "  " + std::to_string(i) + ": " + (i < table.size() ? table[i].id : "-") + " | " +
                (i < file.size() ? file[i].id : "-") + "\n";
    return text;
}

// Ties together the two functions that flatten the same kind of element. Pairing functions of
// different kinds would still compile, because the signatures do not tell them apart.
struct KindCase
{
    // Also becomes the suffix of the test name, so it must be unique among the cases and use only
    // characters that GoogleTest accepts there.
    const char* kind;
    FlatElements (*fromTable)();
    FlatElements (*fromFile)(const pugi::xml_node&);
};

// GoogleTest finds this function through the namespace of KindCase, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& kindCase, std::ostream* out)
{
    *out << kindCase.kind;
}

// The file is loaded anew for each test. A fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on a valid formats node.
class CommonDefinitionsTableTest : public ::testing::TestWithParam<KindCase>
{
  protected:
    void SetUp() override
    {
        const auto path = quillon::testing::fixturePath("common-definitions/common_definitions.xml");
        QUILLON_REQUIRE_FIXTURE(path);
        const auto result = document.load_file(path.c_str());
        ASSERT_TRUE(result) << "cannot parse " << path << ": " << result.description();
        // The double slash finds the element at any depth, so the elements wrapped around it do
        // not matter.
        formats = document.select_node("//audioFormatExtended").node();
        // A null node has no children, so without this check every table element would be reported
        // as not in the file, which hides the real cause.
        ASSERT_TRUE(formats) << "no audioFormatExtended in " << path;
    }

    // Owns the parsed tree. The node below is only a handle into it and is valid just as long as
    // this document lives.
    pugi::xml_document document;
    pugi::xml_node formats;
};

TEST_P(CommonDefinitionsTableTest, HasExactlyThePublishedElements)
{
    const auto table = GetParam().fromTable();
    const auto file = GetParam().fromFile(formats);
    const auto lines = differences(table, file);
    // All differences go into one failure message, so a single run shows everything that has to be
    // corrected.
    std::string report;
    for (const auto& line : lines)
        report += "  " + line + "\n";
    EXPECT_TRUE(lines.empty()) << lines.size() << " difference(s) in " << GetParam().kind << " (table has "
                               << table.size() << ", file " << file.size() << "):\n"
                               << report;
}

// The test above matches elements by ID and does not notice a changed order; this one looks at
// nothing but the sequence of IDs.
TEST_P(CommonDefinitionsTableTest, ListsElementsInPublishedOrder)
{
    const auto table = GetParam().fromTable();
    const auto file = GetParam().fromFile(formats);
    const auto difference = orderDifference(table, file);
    EXPECT_TRUE(difference.empty()) << GetParam().kind << ": " << difference;
}

// Each kind runs through both tests as a case of its own, so a mismatch in one kind does not hide
// the results of the others.
INSTANTIATE_TEST_SUITE_P(ElementKinds, CommonDefinitionsTableTest,
                         ::testing::Values(KindCase{"audioChannelFormat", flatTableChannels, flatFileChannels},
                                           KindCase{"audioPackFormat", flatTablePacks, flatFilePacks},
                                           KindCase{"audioStreamFormat", flatTableStreams, flatFileStreams},
                                           KindCase{"audioTrackFormat", flatTableTracks, flatFileTracks}),
                         [](const auto& kindInfo) { return std::string(kindInfo.param.kind); });

/** Every reference inside the table points at an element of the table, so the model can resolve them all. */
TEST(CommonDefinitionsTable, ReferencesResolveWithinTheTable)
{
    const auto& table = quillon::commonDefinitionsTable();
    // The sets hold views of the IDs, not copies, so they depend on the table's text staying in
    // place.
    std::set<std::string_view> channels, packs, streams, tracks;
    for (const auto& channel : table.channelFormats)
        channels.insert(channel.id);
    for (const auto& pack : table.packFormats)
        packs.insert(pack.id);
    for (const auto& stream : table.streamFormats)
        streams.insert(stream.id);
    for (const auto& track : table.trackFormats)
        tracks.insert(track.id);
    // This starts only after all four sets are filled, because a pack may refer to a pack that
    // stands later in the list.
    for (const auto& pack : table.packFormats)
    {
        for (const auto id : pack.channelFormatIds)
            EXPECT_TRUE(channels.contains(id)) << pack.id << " -> " << id;
        for (const auto id : pack.packFormatIds)
            EXPECT_TRUE(packs.contains(id)) << pack.id << " -> " << id;
    }
    for (const auto& stream : table.streamFormats)
    {
        // An empty reference means that the stream names no such element and is accepted; only a
        // given ID has to be found.
        EXPECT_TRUE(stream.channelFormatId.empty() || channels.contains(stream.channelFormatId)) << stream.id;
        EXPECT_TRUE(stream.packFormatId.empty() || packs.contains(stream.packFormatId)) << stream.id;
        for (const auto id : stream.trackFormatIds)
            EXPECT_TRUE(tracks.contains(id)) << stream.id << " -> " << id;
    }
    for (const auto& track : table.trackFormats)
        EXPECT_TRUE(track.streamFormatId.empty() || streams.contains(track.streamFormatId)) << track.id;
    // With an empty table all loops above would pass without checking anything, so at least one
    // channel is demanded.
    EXPECT_FALSE(table.channelFormats.empty());
}
} // namespace

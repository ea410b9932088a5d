// The semantic comparison of two ADM display trees: matching by kind and ID, the changed labels and details, the
// order and paths of the entries, duplicate keys, and real files.

#include "model/adm_diff.h"

#include "support/adm_documents.h"
#include "support/fixtures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::testing;

namespace
{
using Details = std::vector<std::pair<std::string, std::string>>;

// The details stay a list of pairs, not a map, so a case can repeat a name, such as two "ID"
// entries, or choose their order. Label, details and children are passed on unchanged.
AdmTreeNode node(std::string label, Details details = {}, std::vector<AdmTreeNode> children = {})
{
    return {std::move(label), std::move(details), std::move(children)};
}

// The label "ADM" of the root turns up in no expected path: a path starts at the programme, and
// entries for programmes themselves have an empty one.
AdmTreeNode root(std::vector<AdmTreeNode> programmes)
{
    return node("ADM", {}, std::move(programmes));
}

// Name and ID are separate arguments because they play different parts in the comparison. The same
// ID under another name gives a changed entry, while the same name under another ID gives a
// removed and an added one.
AdmTreeNode object(const std::string& name, const std::string& id, const std::string& gain = "0.0 dB",
                   std::vector<AdmTreeNode> children = {})
{
    return node("Object: " + name, {{"ID", id}, {"Gain", gain}}, std::move(children));
}

// A pack carries no detail besides its ID, so two packs with the same ID can differ in their label
// alone.
AdmTreeNode pack(const std::string& name, const std::string& id)
{
    return node("Pack: " + name, {{"ID", id}});
}

// The ID is the same whatever the name, so programmes built here match each other across the two
// trees: "Main" against "Final" is a rename. A case that needs an unmatched programme builds it
// with node() and another ID.
AdmTreeNode programme(const std::string& name, std::vector<AdmTreeNode> contents)
{
    return node("Programme: " + name, {{"ID", "APR_1001"}}, std::move(contents));
}

// As with programme(), the fixed ID makes contents of different names match, so a new name shows
// up as a change and not as a removal plus an addition.
AdmTreeNode content(const std::string& name, std::vector<AdmTreeNode> objects)
{
    return node("Content: " + name, {{"ID", "ACO_1001"}}, std::move(objects));
}

/** One line per entry: sign, element kind, label, ID, path, then each change as "name: old -> new". */
std::vector<std::string> entryLines(const AdmDiff& diff)
{
    // The lines keep the order of the entries and of the changes within them, so comparing the two
    // vectors checks the order as well. An empty ID or path leaves its column blank, and a detail
    // missing on one side prints as an empty value, as in "Importance:  -> 5".
    std::vector<std::string> lines;
    for (const AdmDiffEntry& entry : diff.entries)
    {
        std::string line = std::string(diffKindSign(entry.kind)) + " " + entry.elementKind + " | " + entry.label +
                           " | " + entry.id + " | " + entry.path;
        for (const AttributeChange& change : entry.changes)
            line += " | " + change.name + ": " + change.oldValue + " -> " + change.newValue;
        lines.push_back(line);
    }
    return lines;
}

// One comparison: a is the old tree and b the new one, so an element found just in b counts as
// added.
struct DiffCase
{
    // Ends up in the name of the generated test, so it must be unique among the cases and made of
    // letters and digits.
    const char* name;
    AdmTreeNode a;
    AdmTreeNode b;
    // Expected output in the format of entryLines(), in report order. An empty list means that the
    // trees count as equal.
    std::vector<std::string> entries;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter in
// its messages. Without it, the parameter would be printed as raw bytes.
void PrintTo(const DiffCase& diffCase, std::ostream* out)
{
    *out << diffCase.name;
}

class CompareAdmDocuments : public ::testing::TestWithParam<DiffCase>
{
};

TEST_P(CompareAdmDocuments, GivesTheEntriesInReportOrder)
{
    const AdmDiff diff = compareAdmDocuments(GetParam().a, GetParam().b);
    EXPECT_EQ(entryLines(diff), GetParam().entries);
    // Tallies the entries again to check the totals the diff keeps itself. The kind serves as the
    // index: 0 is added, 1 removed and 2 changed, so the array has room for these three alone.
    int counts[3] = {0, 0, 0};
    for (const AdmDiffEntry& entry : diff.entries)
        ++counts[entry.kind];
    EXPECT_EQ(diff.added, counts[0]);
    EXPECT_EQ(diff.removed, counts[1]);
    EXPECT_EQ(diff.changed, counts[2]);
}

// Shared by the cases below. The two have different object IDs and different pack IDs, so neither
// matches the other, and each has a child so that the comparison also goes one level below the
// object.
const AdmTreeNode voice = object("Voice", "AO_1001", "0.0 dB", {pack("Voice PF", "AP_00031001")});
const AdmTreeNode music = object("Music", "AO_1002", "0.0 dB", {pack("Music PF", "AP_00031002")});

// Wraps the objects in identical outer levels, so whatever a case reports comes from the objects
// or from below them.
AdmTreeNode inMain(std::vector<AdmTreeNode> objects)
{
    return root({programme("Main", {content("Dialogue", std::move(objects))})});
}

// The path of an object placed by inMain(). It names the ancestors and not the element itself; a
// pack below "Voice" adds " > Object: Voice".
const std::string mainPath = "Programme: Main > Content: Dialogue";

// Within a level, removed and changed elements follow the order of A, with a changed element's
// descendants right after it, and added ones come last, even if they stand first in B. In
// objectIdChanged that gives AO_1001 removed, AO_1002 changed, AO_1003 added. A removed or added
// object is one entry; its packs are not listed separately. Duplicates are not symmetric: a second
// AO_1001 in B is reported as added, while a second one in A is compared with the single match in
// B and reported as a rename.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareAdmDocuments,
    ::testing::Values(
        DiffCase{"identical", inMain({voice, music}), inMain({voice, music}), {}},
        DiffCase{"emptyRoots", root({}), root({}), {}},
        DiffCase{"objectRenamed",
                 inMain({voice}),
                 inMain({object("Speech", "AO_1001", "0.0 dB", {pack("Voice PF", "AP_00031001")})}),
                 {"~ Object | Object: Voice | AO_1001 | " + mainPath + " | name: Object: Voice -> Object: Speech"}},
        DiffCase{"objectIdChanged",
                 inMain({voice, music}),
                 inMain({object("Voice", "AO_1003", "0.0 dB", {pack("Voice PF", "AP_00031001")}),
                         object("Music", "AO_1002", "-3.0 dB", {pack("Music PF", "AP_00031002")})}),
                 {"- Object | Object: Voice | AO_1001 | " + mainPath,
                  "~ Object | Object: Music | AO_1002 | " + mainPath + " | Gain: 0.0 dB -> -3.0 dB",
                  "+ Object | Object: Voice | AO_1003 | " + mainPath}},
        DiffCase{"orderDoesNotMatter", inMain({voice, music}), inMain({music, voice}), {}},
        DiffCase{"importanceOnlyInB",
                 inMain({voice}),
                 inMain({node("Object: Voice", {{"ID", "AO_1001"}, {"Gain", "0.0 dB"}, {"Importance", "5"}},
                              {pack("Voice PF", "AP_00031001")})}),
                 {"~ Object | Object: Voice | AO_1001 | " + mainPath + " | Importance:  -> 5"}},
        DiffCase{"detailOnlyInAAndChangesInNameOrder",
                 inMain({node("Object: Voice", {{"ID", "AO_1001"}, {"Importance", "5"}, {"Gain", "0.0 dB"}})}),
                 inMain({node("Object: Speech", {{"ID", "AO_1001"}, {"Gain", "-1.0 dB"}})}),
                 {"~ Object | Object: Voice | AO_1001 | " + mainPath +
                  " | name: Object: Voice -> Object: Speech | Gain: 0.0 dB -> -1.0 dB | Importance: 5 -> "}},
        DiffCase{"packAddedAndRemovedUnderAnUnchangedObject",
                 inMain({voice}),
                 inMain({object("Voice", "AO_1001", "0.0 dB", {pack("Other PF", "AP_00031005")})}),
                 {"- Pack | Pack: Voice PF | AP_00031001 | " + mainPath + " > Object: Voice",
                  "+ Pack | Pack: Other PF | AP_00031005 | " + mainPath + " > Object: Voice"}},
        DiffCase{"changedElementBeforeItsDescendants",
                 inMain({voice}),
                 inMain({object("Voice", "AO_1001", "-6.0 dB", {pack("Voice pack", "AP_00031001")})}),
                 {"~ Object | Object: Voice | AO_1001 | " + mainPath + " | Gain: 0.0 dB -> -6.0 dB",
                  "~ Pack | Pack: Voice PF | AP_00031001 | " + mainPath +
                      " > Object: Voice | name: Pack: Voice PF -> Pack: Voice pack"}},
        DiffCase{"pathsTakeTheLabelsOfB",
                 root({programme("Main", {content("Dialogue", {voice})})}),
                 root({programme("Final", {content("Speech", {object("Voice 2", "AO_1001", "0.0 dB",
                                                                     {pack("Voice PF", "AP_00031001")})})})}),
                 {"~ Programme | Programme: Main | APR_1001 |  | name: Programme: Main -> Programme: Final",
                  "~ Content | Content: Dialogue | ACO_1001 | Programme: Final | name: Content: Dialogue -> "
                  "Content: Speech",
                  "~ Object | Object: Voice | AO_1001 | Programme: Final > Content: Speech | name: Object: Voice -> "
                  "Object: Voice 2"}},
        DiffCase{"addedAfterEverythingOfTheLevel",
                 root({programme("Main", {content("Dialogue", {voice})})}),
                 root({node("Programme: New", {{"ID", "APR_1002"}}),
                       programme("Main", {content("Dialogue", {object("Voice", "AO_1001", "1.0 dB",
                                                                      {pack("Voice PF", "AP_00031001")})})})}),
                 {"~ Object | Object: Voice | AO_1001 | " + mainPath + " | Gain: 0.0 dB -> 1.0 dB",
                  "+ Programme | Programme: New | APR_1002 | "}},
        DiffCase{"duplicateKeysInB",
                 inMain({voice}),
                 inMain({voice, object("Voice again", "AO_1001")}),
                 {"+ Object | Object: Voice again | AO_1001 | " + mainPath}},
        DiffCase{"duplicateKeysInA",
                 inMain({voice, object("Voice again", "AO_1001", "0.0 dB", {pack("Voice PF", "AP_00031001")})}),
                 inMain({voice}),
                 {"~ Object | Object: Voice again | AO_1001 | " + mainPath +
                  " | name: Object: Voice again -> Object: Voice"}},
        DiffCase{"nodesWithoutIdMatchByLabel",
                 root({node("Parse error: malformed XML")}),
                 root({programme("Main", {})}),
                 {"- Parse error | Parse error: malformed XML |  | ", "+ Programme | Programme: Main | APR_1001 | "}},
        DiffCase{"sameParseErrorOnBothSides",
                 root({node("Parse error (unknown)")}),
                 root({node("Parse error (unknown)")}),
                 {}},
        DiffCase{"emptyIdMatchesByLabel",
                 root({node("Programme: X", {{"ID", ""}})}),
                 root({node("Programme: Y", {{"ID", ""}})}),
                 {"- Programme | Programme: X |  | ", "+ Programme | Programme: Y |  | "}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(AdmDiffParts, KeysKindsAndDetails)
{
    // The key joins the kind and the ID and leaves out the name, which is why a renamed element
    // still finds its counterpart.
    EXPECT_EQ(diffKey(node("Programme: Any name", {{"ID", "APR_1001"}})), "Programme#APR_1001");
    // The first ID counts, even when another detail stands before it.
    EXPECT_EQ(diffKey(node("Programme: X", {{"Gain", "1"}, {"ID", "APR_1001"}, {"ID", "APR_1002"}})),
              "Programme#APR_1001");
    // Without an ID the whole label becomes the key, behind the prefix "L#".
    EXPECT_EQ(diffKey(node("Parse error: x")), "L#Parse error: x");
    // An empty first ID sends the key back to the label; the filled ID after it is not used.
    EXPECT_EQ(diffKey(node("Pack: P", {{"ID", ""}, {"ID", "AP_00031001"}})), "L#Pack: P");

    // The kind ends at the first colon, so a name containing another colon does not disturb it. A
    // label without a colon is its own kind.
    EXPECT_EQ(labelKind(node("Object: Test: No JP")), "Object");
    EXPECT_EQ(labelKind(node("Parse error (unknown)")), "Parse error (unknown)");
    EXPECT_EQ(labelKind(node("")), "");

    // Every ID is dropped, not just the first. Of two details with the same name the later value
    // stays, here "b" for Gain, and the map sorts by name, the order in which the cases above
    // expect their changes.
    const auto details = detailsWithoutId(
        node("Object: O", {{"ID", "AO_1"}, {"Importance", "1"}, {"Gain", "a"}, {"Gain", "b"}, {"ID", "AO_2"}}));
    EXPECT_EQ(details, (std::map<std::string, std::string>{{"Gain", "b"}, {"Importance", "1"}}));

    // The node's Gain does not reach the entry: the list of changes starts empty, and kind, label,
    // ID and path are all that is filled in.
    const AdmDiffEntry entry = makeDiffEntry(1, object("O", "AO_1001"), "Programme: P");
    EXPECT_EQ(entry, (AdmDiffEntry{1, "Object", "Object: O", "AO_1001", "Programme: P", {}}));
}

TEST(AdmDiffParts, SignsAndCounts)
{
    EXPECT_STREQ(diffKindSign(0), "+");
    EXPECT_STREQ(diffKindSign(1), "-");
    EXPECT_STREQ(diffKindSign(2), "~");
    // Values outside 0 to 2, negative ones included, give a question mark.
    EXPECT_STREQ(diffKindSign(5), "?");
    EXPECT_STREQ(diffKindSign(-1), "?");

    // The unknown kind 7 is stored but raises no counter, so five entries stand against a sum of
    // four.
    AdmDiff diff;
    for (int kind : {0, 2, 2, 1, 7})
        diff.add(AdmDiffEntry{kind, "", "", "", "", {}});
    EXPECT_EQ(diff.entries.size(), 5u);
    EXPECT_EQ(diff.added, 1);
    EXPECT_EQ(diff.removed, 1);
    EXPECT_EQ(diff.changed, 2);
}

/** Whether the text ends with a complete UTF-8 sequence. */
bool endsOnCharacterBoundary(const std::string& text)
{
    // Steps back over the continuation bytes, those of the form 10xxxxxx, until lead is one past
    // the last byte that starts a character.
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    // No starting byte was found. That is fine for an empty text, but a text of continuation bytes
    // alone is not complete.
    if (lead == 0)
        return text.empty();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    // The first byte tells how long the sequence has to be. Continuation bytes, 0x80 to 0xBF,
    // cannot get here because the loop above has passed over them.
    const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    // "é" is C3 A9: its lead byte is at index 0, the length is 2 and 2 - 0 matches. Cut after C3,
    // one byte remains where two are needed, and the result is false.
    return text.size() - (lead - 1) == length;
}

TEST(AdmDiff, LongPathsAreCutOnACharacterBoundary)
{
    // Chains of objects with long names of two-byte characters whose leaves differ; the content names of one and
    // two bytes put the cut once on a character's first byte and once on its second.
    std::string longName;
    // Gives a name of 300 bytes. With "Object: " and the separator, each level of the chain adds
    // 311 bytes to the path, about 12,400 over 40 levels.
    for (int i = 0; i < 150; ++i)
        longName += "é";
    for (const std::string contentName : {"D", "Di"})
    {
        auto chain = [&](const std::string& gain)
        {
            // Built from the inside out: each round wraps the chain so far in a new parent with
            // its own ID. Gain differs at the innermost object alone, so the comparison gives one
            // entry, the one with the longest path.
            AdmTreeNode leaf = object("Leaf", "AO_2000", gain);
            for (int i = 0; i < 40; ++i)
                leaf = object(longName, "AO_" + std::to_string(1000 + i), "0.0 dB", {leaf});
            return root({programme("Main", {content(contentName, {leaf})})});
        };
        const AdmDiff diff = compareAdmDocuments(chain("0.0 dB"), chain("-1.0 dB"));
        // Has to stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(diff.entries.size(), 1u);
        const std::string& path = diff.entries[0].path;
        EXPECT_LE(path.size(), maxAdmDiffPathBytes);
        // The path may fall one byte short of the limit, when a full-length cut would split a
        // two-byte character. Anything shorter would mean that more was dropped than necessary.
        EXPECT_GE(path.size(), maxAdmDiffPathBytes - 1);
        // The cut takes the end of the path and leaves the outermost ancestors readable.
        const std::string start = "Programme: Main > Content: " + contentName + " > Object: é";
        EXPECT_EQ(path.substr(0, start.size()), start);
        // With fewer than three bytes, the subtraction below would wrap around and substr would
        // throw.
        ASSERT_GE(path.size(), 3u);
        EXPECT_EQ(path.substr(path.size() - 3), "...");
        EXPECT_TRUE(endsOnCharacterBoundary(path.substr(0, path.size() - 3))) << contentName;
    }
}

TEST(AdmDiff, RealFileComparedWithItselfGivesNoEntry)
{
    const auto files = realAdmFiles();
    // With no files the loop below would check nothing and still pass, so the test reports itself
    // as skipped.
    if (files.empty())
        GTEST_SKIP() << "fixture not available: " << fixturePath("adm-wav");
    for (const auto& [file, data] : files)
    {
        // Each side is parsed on its own, so this also shows that parsing the same data twice
        // gives trees that match.
        const AdmDiff diff = compareAdmDocuments(parseAdmTree(data), parseAdmTree(data));
        EXPECT_TRUE(diff.entries.empty()) << file;
        EXPECT_EQ(diff.added + diff.removed + diff.changed, 0) << file;
    }
}

TEST(AdmDiff, JumpPositionFilesDifferInTheirNamesOnly)
{
    // The two files share every ID; their names differ and their blocks' jumpPosition, which the tree omits.
    const auto pathA = fixturePath("adm-wav/eps/jp_1_no_jump_position.xml");
    const auto pathB = fixturePath("adm-wav/eps/jp_2_jump_position_no_interpolate.xml");
    QUILLON_REQUIRE_FIXTURE(pathA);
    QUILLON_REQUIRE_FIXTURE(pathB);
    // The XML text is wrapped as ADM data directly, so no audio file is involved.
    const AdmDiff diff = compareAdmDocuments(parseAdmTree(admDataWithAxml(readWholeFile(pathA))),
                                             parseAdmTree(admDataWithAxml(readWholeFile(pathB))));
    // The labels of B, needed twice over: as the new names and in the paths, which are written
    // with B's labels although the label column shows A's.
    const std::string programmeB = "Programme: Test Programme: JPnoI";
    const std::string contentB = "Content: Test Content: JPnoI";
    const std::vector<std::string> expected = {
        "~ Programme | Programme: Test Programme: No JP | APR_1001 |  | name: Programme: Test Programme: No JP -> " +
            programmeB,
        "~ Content | Content: Test Content: No JP | ACO_1001 | " + programmeB +
            " | name: Content: Test Content: No JP -> " + contentB,
        "~ Object | Object: Test: No JP | AO_1001 | " + programmeB + " > " + contentB +
            " | name: Object: Test: No JP -> Object: Test: JPnoI",
        "~ Pack | Pack: Test: No JP | AP_00031001 | " + programmeB + " > " + contentB +
            " > Object: Test: JPnoI | name: Pack: Test: No JP -> Pack: Test: JPnoI",
    };
    EXPECT_EQ(entryLines(diff), expected);
    EXPECT_EQ(diff.changed, 4);
    EXPECT_EQ(diff.added, 0);
    EXPECT_EQ(diff.removed, 0);
}
} // namespace

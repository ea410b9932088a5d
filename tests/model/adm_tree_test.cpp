// The ADM display tree: programmes, contents, objects and packs with their details, parse errors, the limits that
// keep a hostile document's tree bounded, and the trees of real files.

#include "model/adm_tree.h"

#include "model/adm_labels.h"

#include "support/adm_documents.h"
#include "support/fixtures.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::testing;
using ::testing::StartsWith;

namespace
{
/** The tree as indented lines: "label [name=value, ...]", two blanks per level. */
void writeTree(const AdmTreeNode& node, int depth, std::ostringstream& out)
{
    // The root at depth 0 gets no blanks, a node at depth 3 gets six.
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.label;
    // The first detail opens the bracket and later ones follow a comma: ID and Gain come out as "
    // [ID=AO_1001, Gain=0.0 dB]". The stored order is kept, so the expected texts fix the order of
    // the details too.
    for (std::size_t i = 0; i < node.details.size(); ++i)
        out << (i == 0 ? " [" : ", ") << node.details[i].first << "=" << node.details[i].second;
    // The bracket is closed only if the loop opened one; a node without details ends right after
    // its label.
    out << (node.details.empty() ? "\n" : "]\n");
    // Children follow their parent's line in stored order, so a comparison of two texts also
    // compares the order of siblings.
    for (const AdmTreeNode& child : node.children)
        writeTree(child, depth + 1, out);
}

// Starts at depth 0 whatever node is passed, so a subtree can be compared as if it were a root.
// Each line ends in a newline, the last one included, and the expected texts must carry it.
std::string treeText(const AdmTreeNode& root)
{
    std::ostringstream out;
    writeTree(root, 0, out);
    return out.str();
}

// Goes the whole way from XML to display tree. The two helpers supply the surrounding document and
// data, so a test lists nothing but the elements it is about.
AdmTreeNode treeOfElements(const std::string& elements)
{
    return parseAdmTree(admDataWithAxml(admDocumentXml(elements)));
}

// One row of the table below. The name becomes part of the test's name, so it must be unique in
// the table and hold only letters, digits and underscores.
struct TreeCase
{
    const char* name;
    // A std::string and not a literal pointer, because some rows are joined at run time from a
    // literal and the shared pack.
    std::string elements;
    std::string tree;
};

// GoogleTest finds this overload through the namespace of its argument and uses it to show the
// parameter of a failing test. Without it, the struct would be printed as raw bytes.
void PrintTo(const TreeCase& treeCase, std::ostream* out)
{
    *out << treeCase.name;
}

class AdmTreeOfDocument : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(AdmTreeOfDocument, ShowsTheReferencedElements)
{
    // The whole text is compared, so an extra node, a missing detail or a changed order fails as
    // surely as a wrong label.
    EXPECT_EQ(treeText(treeOfElements(GetParam().elements)), GetParam().tree);
}

// Appended to the two rows that expect a pack named Voice PF. It comes after the objects that
// point to it, so a reference to an element further down must resolve as well.
const std::string voicePack = R"(<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Voice PF"
    typeDefinition="Objects"/>)";

INSTANTIATE_TEST_SUITE_P(
    Cases, AdmTreeOfDocument,
    ::testing::Values(TreeCase{"noProgramme", R"(<audioObject audioObjectID="AO_1001" audioObjectName="Lonely"/>)",
                               "ADM\n"},
                      TreeCase{"programmeWithoutContent",
                               R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main"/>)",
                               "ADM\n  Programme: Main [ID=APR_1001]\n"},
                      TreeCase{"programmeContentObjectPack",
                               R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main">
                      <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
                    <audioContent audioContentID="ACO_1001" audioContentName="Dialogue">
                      <audioObjectIDRef>AO_1001</audioObjectIDRef>
                      <audioObjectIDRef>AO_1002</audioObjectIDRef>
                      <audioObjectIDRef>AO_1003</audioObjectIDRef></audioContent>
                    <audioObject audioObjectID="AO_1001" audioObjectName="Half" importance="7">
                      <gain>0.5</gain><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioObject>
                    <audioObject audioObjectID="AO_1002" audioObjectName="Minus three">
                      <gain gainUnit="dB">-3</gain></audioObject>
                    <audioObject audioObjectID="AO_1003" audioObjectName="Plain" importance="0"/>)" +
                                   voicePack,
                               "ADM\n"
                               "  Programme: Main [ID=APR_1001]\n"
                               "    Content: Dialogue [ID=ACO_1001]\n"
                               "      Object: Half [ID=AO_1001, Gain=-6.0 dB, Importance=7]\n"
                               "        Pack: Voice PF [ID=AP_00031001]\n"
                               "      Object: Minus three [ID=AO_1002, Gain=-3.0 dB]\n"
                               "      Object: Plain [ID=AO_1003, Gain=0.0 dB, Importance=0]\n"},
                      TreeCase{"packsBeforeNestedObjects",
                               // The nested object is referenced first in the file; packs still come first.
                               R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="P">
                      <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
                    <audioContent audioContentID="ACO_1001" audioContentName="C">
                      <audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
                    <audioObject audioObjectID="AO_1001" audioObjectName="Parent">
                      <audioObjectIDRef>AO_1002</audioObjectIDRef>
                      <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>
                      <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioObject>
                    <audioObject audioObjectID="AO_1002" audioObjectName="Child">
                      <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioObject>)" +
                                   voicePack,
                               "ADM\n"
                               "  Programme: P [ID=APR_1001]\n"
                               "    Content: C [ID=ACO_1001]\n"
                               "      Object: Parent [ID=AO_1001, Gain=0.0 dB]\n"
                               "        Pack: urn:itu:bs:2051:0:pack:stereo_(0+2+0) [ID=AP_00010002]\n"
                               "        Pack: Voice PF [ID=AP_00031001]\n"
                               "        Object: Child [ID=AO_1002, Gain=0.0 dB]\n"
                               "          Pack: Voice PF [ID=AP_00031001]\n"},
                      TreeCase{"objectUnderTwoContentsAndContentsInReferenceOrder",
                               R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="P">
                      <audioContentIDRef>ACO_1002</audioContentIDRef>
                      <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
                    <audioContent audioContentID="ACO_1001" audioContentName="Music">
                      <audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
                    <audioContent audioContentID="ACO_1002" audioContentName="Effects">
                      <audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
                    <audioObject audioObjectID="AO_1001" audioObjectName="Shared"/>)",
                               "ADM\n"
                               "  Programme: P [ID=APR_1001]\n"
                               "    Content: Effects [ID=ACO_1002]\n"
                               "      Object: Shared [ID=AO_1001, Gain=0.0 dB]\n"
                               "    Content: Music [ID=ACO_1001]\n"
                               "      Object: Shared [ID=AO_1001, Gain=0.0 dB]\n"},
                      TreeCase{"unnamedElements",
                               R"(<audioProgramme audioProgrammeID="APR_1001">
                      <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
                    <audioContent audioContentID="ACO_1001" audioContentName="">
                      <audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
                    <audioObject audioObjectID="AO_1001">
                      <audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioObject>
                    <audioPackFormat audioPackFormatID="AP_00031001" typeDefinition="Objects"/>)",
                               "ADM\n"
                               "  Programme: (unnamed) [ID=APR_1001]\n"
                               "    Content: (unnamed) [ID=ACO_1001]\n"
                               "      Object: (unnamed) [ID=AO_1001, Gain=0.0 dB]\n"
                               "        Pack: (unnamed) [ID=AP_00031001]\n"},
                      TreeCase{"programmesInDocumentOrder",
                               R"(<audioProgramme audioProgrammeID="APR_1002" audioProgrammeName="Second"/>
                    <audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="First"/>)",
                               "ADM\n  Programme: Second [ID=APR_1002]\n  Programme: First [ID=APR_1001]\n"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

/** Every label of the tree in depth-first order, in French. */
void collectFrenchLabels(const AdmTreeNode& node, std::vector<std::string>& labels)
{
    // The flag selects French. The node is added before its children, which gives the same order
    // as the lines of writeTree.
    labels.push_back(translateAdmLabel(node.label, true));
    for (const AdmTreeNode& child : node.children)
        collectFrenchLabels(child, labels);
}

// Three trees go into one list, and each "ADM" in the expected labels marks where the next one
// starts. The kind and the (unnamed) mark are translated, whereas the text of a parse error stays
// as it is.
TEST(AdmTree, LabelsOfUnnamedElementsAndParseErrorsInFrench)
{
    const AdmTreeNode unnamed = treeOfElements(R"(<audioProgramme audioProgrammeID="APR_1001">
          <audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
        <audioContent audioContentID="ACO_1001"><audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
        <audioObject audioObjectID="AO_1001"><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef></audioObject>
        <audioPackFormat audioPackFormatID="AP_00031001" typeDefinition="Objects"/>)");
    std::vector<std::string> labels;
    collectFrenchLabels(unnamed, labels);
    // A default ParsedAdm has neither a document nor an error text, so its label falls back to
    // (unknown).
    collectFrenchLabels(buildAdmTree(ParsedAdm{}), labels);
    collectFrenchLabels(buildAdmTree(ParsedAdm{nullptr, "duplicate ID"}), labels);
    // The extra parentheses around the vector are needed: the preprocessor does not see braces as
    // grouping and would split the list at its commas into many macro arguments.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"ADM", "Programme : (sans nom)", "Contenu : (sans nom)", "Objet : (sans nom)",
                                        "Pack : (sans nom)", "ADM", "Erreur de lecture : (unknown)", "ADM",
                                        "Erreur de lecture : duplicate ID"}));
}

// A parse result without a document and the label of the one node it should give. The test adds
// the root line and the indentation around that label.
struct ParseErrorCase
{
    const char* name;
    ParsedAdm parsed;
    std::string label;
};

// Serves failure messages like the overload for TreeCase; a separate one is needed because the
// overload is chosen by the parameter's type.
void PrintTo(const ParseErrorCase& errorCase, std::ostream* out)
{
    *out << errorCase.name;
}

class AdmTreeWithoutDocument : public ::testing::TestWithParam<ParseErrorCase>
{
};

TEST_P(AdmTreeWithoutDocument, HoldsOnlyTheParseError)
{
    // The text has room for the root and one child without details, so nothing else may appear
    // next to the error.
    EXPECT_EQ(treeText(buildAdmTree(GetParam().parsed)), "ADM\n  " + GetParam().label + "\n");
}

// An error text "unknown" is shown as it stands, while an empty one gives "(unknown)" in
// parentheses, so the two cases can be told apart in the tree.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdmTreeWithoutDocument,
    ::testing::Values(ParseErrorCase{"errorText", {nullptr, "duplicate ID"}, "Parse error: duplicate ID"},
                      ParseErrorCase{"unknownFailure", {nullptr, "unknown"}, "Parse error: unknown"},
                      ParseErrorCase{"noErrorText", {}, "Parse error: (unknown)"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The input stops with two elements still open. A damaged document does not throw out of
// parseAdmTree; the failure becomes a node of the tree.
TEST(AdmTree, OfMalformedXmlCarriesTheParsersText)
{
    const AdmTreeNode root = parseAdmTree(admDataWithAxml("<ebuCoreMain><coreMetadata>"));
    EXPECT_EQ(root.label, "ADM");
    // Fatal, because the checks below index the first child.
    ASSERT_EQ(root.children.size(), 1u);
    // Only the start is fixed, which leaves the rest of the parser's text free to change.
    EXPECT_THAT(root.children[0].label, StartsWith("Parse error: malformed XML"));
    EXPECT_TRUE(root.children[0].details.empty());
    EXPECT_TRUE(root.children[0].children.empty());
}

// Passes appendWalkedNodes a walk that adds one finished node and then throws. The node must
// survive, the error must come after it, and the exception must not leave the function, or the
// test would fail on it.
TEST(AdmTree, FailedWalkKeepsTheFinishedNodesThenTheError)
{
    struct Case
    {
        // Each lambda has a type of its own, and std::function lets them share one vector.
        std::function<void()> fail;
        std::string label;
    };
    // The second row throws an int, which is not a std::exception and so has no text to show. Its
    // label has no colon, unlike the "Parse error: (unknown)" of a result without an error text.
    const std::vector<Case> cases = {{[] { throw std::runtime_error("walk broke"); }, "Parse error: walk broke"},
                                     {[] { throw 42; }, "Parse error (unknown)"}};
    for (const Case& failure : cases)
    {
        // A new root for each case, so that nodes left by the first failure cannot show up in the
        // second.
        AdmTreeNode root;
        root.label = "ADM";
        appendWalkedNodes(root,
                          [&failure](AdmTreeNode& tree)
                          {
                              // The node is pushed complete, with its label, one detail and no
                              // children, before the failure is raised.
                              tree.children.push_back({"Programme: Done", {{"ID", "APR_1001"}}, {}});
                              failure.fail();
                          });
        EXPECT_EQ(treeText(root), "ADM\n  Programme: Done [ID=APR_1001]\n  " + failure.label + "\n");
    }
}

/** Objects AO_1001 ... that each reference the next one twice: a tree of 2^count objects from a few lines. */
std::string doublingObjects(int count)
{
    std::string elements;
    // With count 3, AO_1001 references AO_1002 twice and that one references AO_1003 twice. The
    // tree then has 1 + 2 + 4 = 7 object nodes from three elements, and each further object
    // doubles the last level.
    for (int i = 0; i < count; ++i)
    {
        const std::string id = "AO_" + std::to_string(1001 + i);
        const std::string next = "AO_" + std::to_string(1002 + i);
        elements += "<audioObject audioObjectID=\"" + id + "\">";
        // The last object gets no references, since the next ID would belong to no element.
        if (i + 1 < count)
            elements +=
                "<audioObjectIDRef>" + next + "</audioObjectIDRef><audioObjectIDRef>" + next + "</audioObjectIDRef>";
        elements += "</audioObject>";
    }
    return elements;
}

// Builds a programme, one content and the chain of references down to an object. The object
// element itself is not included, so the caller has to add it under the same ID.
std::string programmeOfObject(const std::string& programmeId, const std::string& contentId, const std::string& objectId,
                              int contentCount = 1)
{
    std::string elements = "<audioProgramme audioProgrammeID=\"" + programmeId + "\" audioProgrammeName=\"P\">";
    // The content is defined once but can be referenced many times; each reference shows it and
    // its object again, which multiplies nodes and text without lengthening the document much.
    for (int i = 0; i < contentCount; ++i)
        elements += "<audioContentIDRef>" + contentId + "</audioContentIDRef>";
    elements += "</audioProgramme><audioContent audioContentID=\"" + contentId + "\"><audioObjectIDRef>" + objectId +
                "</audioObjectIDRef></audioContent>";
    return elements;
}

// The limit applies while the tree is being built, so the walk ends at 50000 nodes and never tries
// the millions it was asked for. AO_2001 lies outside the IDs AO_1001 to AO_1024 of the doubling
// chain, which avoids a duplicate.
TEST(AdmTree, HostileSharingIsCutAtTheNodeLimit)
{
    // The first programme is small and complete; the second would need 2^24 object nodes.
    const std::string elements = "<audioObject audioObjectID=\"AO_2001\" audioObjectName=\"Fine\"/>" +
                                 programmeOfObject("APR_1001", "ACO_1001", "AO_2001") +
                                 programmeOfObject("APR_1002", "ACO_1002", "AO_1001") + doublingObjects(24);
    const AdmTreeNode root = treeOfElements(elements);
    // Exactly two: the finished first programme and the error. A second programme kept half built
    // would make three.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(treeText(root.children[0]), "Programme: P [ID=APR_1001]\n"
                                          "  Content: (unnamed) [ID=ACO_1001]\n"
                                          "    Object: Fine [ID=AO_2001, Gain=0.0 dB]\n");
    EXPECT_EQ(root.children[1].label, "Parse error: display tree larger than 50000 nodes");
}

// Every appearance of the object copies its name into a new label, so the text grows by 1 MiB each
// time and passes the limit of 16 MiB before the 20 are done. The full tree would have only 42
// nodes, far below the node limit, so it is the text limit that acts.
TEST(AdmTree, LongNameSharedManyTimesIsCutAtTheTextLimit)
{
    // One object of a 1 MiB name, shown 20 times: 20 MiB of labels.
    const std::string elements = "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"" +
                                 std::string(1u << 20, 'x') + "\"/>" +
                                 programmeOfObject("APR_1001", "ACO_1001", "AO_1001", 20);
    const AdmTreeNode root = treeOfElements(elements);
    // All the contents hang below a single programme. It is unfinished when the limit is hit, so
    // it is dropped and only the error is left.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].label, "Parse error: display tree text larger than 16777216 bytes");
}

// Tests both sides of the limit with one chain. From the first object it is maxAdmTreeObjectDepth
// + 1 levels deep and must be refused; from the second it is exactly at the limit and must pass.
TEST(AdmTree, ObjectNodeRefusesNestingBeyondItsDepth)
{
    // Documents cannot nest this deep; objects made by hand can.
    std::vector<adm::AudioObject> chain(maxAdmTreeObjectDepth + 1);
    // The vector has its final size before any address is taken. Growing it later would move the
    // objects and leave the stored pointers dangling. The last object stays without a child.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].objects.push_back(&chain[i + 1]);
    // Called directly, objectTreeNode lets the exception out; there is no root here to which an
    // error node could be added.
    EXPECT_THROW(objectTreeNode(chain.front()), std::length_error);
    EXPECT_NO_THROW(objectTreeNode(chain[1]));
}

// Builds the elements by hand, without a parser. The parent gets no gain and shows 0.0 dB, the
// child gets no name and shows (unnamed), and -12.04 dB is rounded to one decimal as -12.0.
TEST(AdmTree, ObjectNodeHasItsSubtree)
{
    adm::AudioPackFormat pack;
    // An ID holds the hexadecimal digits of its text as a number: 0x00031001 is shown as
    // AP_00031001 with eight digits, and the object's 0x1002 as AO_1002 with four.
    pack.id = adm::AudioPackFormatId{0x00031001};
    pack.name = "Voice PF";
    adm::AudioObject child;
    child.id = adm::AudioObjectId{0x1002};
    child.gain = adm::Gain{-12.04, adm::GainUnit::decibels};
    adm::AudioObject parent;
    parent.id = adm::AudioObjectId{0x1001};
    parent.name = "Parent";
    // Packs and child objects are held by address, so both must stay alive until the tree has been
    // built.
    parent.packFormats = {&pack};
    parent.objects = {&child};
    EXPECT_EQ(treeText(objectTreeNode(parent)), "Object: Parent [ID=AO_1001, Gain=0.0 dB]\n"
                                                "  Pack: Voice PF [ID=AP_00031001]\n"
                                                "  Object: (unnamed) [ID=AO_1002, Gain=-12.0 dB]\n");
}

// A file name below the folder of the test and the full tree expected from it. The name also
// yields the test's name, by way of fixtureTestName, since dots and hyphens are not allowed there.
struct RealFileCase
{
    const char* file;
    std::string tree;
};

void PrintTo(const RealFileCase& fileCase, std::ostream* out)
{
    *out << fileCase.file;
}

class AdmTreeOfRealFile : public ::testing::TestWithParam<RealFileCase>
{
};

TEST_P(AdmTreeOfRealFile, MatchesItsAxml)
{
    const auto path = fixturePath(std::string("adm-wav/eps/") + GetParam().file);
    // Stands before the read, so that an absent fixture is dealt with here and does not show up as
    // a failed read.
    QUILLON_REQUIRE_FIXTURE(path);
    const auto data = readAdmData(path.string());
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(treeText(parseAdmTree(*data)), GetParam().tree);
}

/** The tree of the nesting files: programme audProg, content audCont, then the given object lines. */
std::string nestingTree(const std::string& objects)
{
    // The object lines passed in must start with six blanks: the root is at depth 0, the programme
    // at 1, the content at 2 and objects at 3.
    return "ADM\n"
           "  Programme: audProg [ID=APR_1001]\n"
           "    Content: audCont [ID=ACO_1001]\n" +
           objects;
}

// Starts at the content and not at the programme, because both programmes of that file lead to the
// same content and only their own lines differ.
const std::string monoTwoProg = "    Content: (unnamed) [ID=ACO_1001]\n"
                                "      Object: (unnamed) [ID=AO_1001, Gain=0.0 dB]\n"
                                "        Pack: urn:itu:bs:775:3:pack:mono_(0+1+0) [ID=AP_00010001]\n";

// An element that is referenced twice is shown twice, with everything below it: in nesting6 the
// child AO_1003 and its pack appear under both parents. In nesting6b the second child, AO_1004,
// must appear only under the parent that references it. Files that differ just in their channel
// formats get no extra lines, as the tree stops at the packs.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, AdmTreeOfRealFile,
    ::testing::Values(RealFileCase{"two_prog.wav", "ADM\n  Programme: (unnamed) [ID=APR_1001]\n" + monoTwoProg +
                                                       "  Programme: (unnamed) [ID=APR_1002]\n" + monoTwoProg},
                      // Packs nested in packs are not shown.
                      RealFileCase{"nesting1-1ao_with_1pf_reffing_1pf.wav",
                                   nestingTree("      Object: audObj [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: Parent PF [ID=AP_00031001]\n")},
                      RealFileCase{"nesting1b-same_for_directspeakers.wav",
                                   nestingTree("      Object: audObj [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: Parent PF [ID=AP_00011001]\n")},
                      RealFileCase{"nesting2-1ao_with_2pf_each_with_1cf.wav",
                                   nestingTree("      Object: audObj [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: 1st PF [ID=AP_00031001]\n"
                                               "        Pack: 2nd PF [ID=AP_00031002]\n")},
                      RealFileCase{"nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav",
                                   nestingTree("      Object: Parent AO [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Object: Child AO 1 [ID=AO_1002, Gain=0.0 dB]\n"
                                               "          Pack: 1st PF (child object 1) [ID=AP_00031001]\n"
                                               "        Object: Child AO 2 [ID=AO_1003, Gain=0.0 dB]\n"
                                               "          Pack: 2nd PF (child object 2) [ID=AP_00031002]\n")},
                      RealFileCase{"nesting4-1ao_reffing_1ao_both_with_1pf_with_1cf.wav",
                                   nestingTree("      Object: Parent AO [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: 1st PF (parent object) [ID=AP_00031001]\n"
                                               "        Object: Child AO [ID=AO_1002, Gain=0.0 dB]\n"
                                               "          Pack: 2nd PF (child object) [ID=AP_00031002]\n")},
                      RealFileCase{"nesting5-1ao_with_1pf_with_2cf.wav",
                                   nestingTree("      Object: audObj [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: audPF [ID=AP_00031001]\n")},
                      RealFileCase{"nesting6-2ao_both_reffing_1ao_with_1pf_with_1cf.wav",
                                   nestingTree("      Object: Parent AO 1 [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Object: Child AO [ID=AO_1003, Gain=0.0 dB]\n"
                                               "          Pack: PF (child object) [ID=AP_00031001]\n"
                                               "      Object: Parent AO 2 [ID=AO_1002, Gain=0.0 dB]\n"
                                               "        Object: Child AO [ID=AO_1003, Gain=0.0 dB]\n"
                                               "          Pack: PF (child object) [ID=AP_00031001]\n")},
                      RealFileCase{"nesting6b-2ao_parents_1ao_child_shared_and_1ao_child_with_one_parent.wav",
                                   nestingTree("      Object: Parent AO 1 [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Object: Shared Child AO [ID=AO_1003, Gain=0.0 dB]\n"
                                               "          Pack: PF (Shared Child) [ID=AP_00031001]\n"
                                               "      Object: Parent AO 2 [ID=AO_1002, Gain=0.0 dB]\n"
                                               "        Object: Shared Child AO [ID=AO_1003, Gain=0.0 dB]\n"
                                               "          Pack: PF (Shared Child) [ID=AP_00031001]\n"
                                               "        Object: Child of AO 2 [ID=AO_1004, Gain=0.0 dB]\n"
                                               "          Pack: PF (Child of AO 2) [ID=AP_00031002]\n")},
                      RealFileCase{"nesting7-2ao_with_1pf_each_reffing_same_1cf.wav",
                                   nestingTree("      Object: 1st AO [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: 1st PF [ID=AP_00031001]\n"
                                               "      Object: 2nd AO [ID=AO_1002, Gain=0.0 dB]\n"
                                               "        Pack: 2nd PF [ID=AP_00031002]\n")},
                      RealFileCase{"nesting8-2ao_reffing_same_1pf_with_1cf.wav",
                                   nestingTree("      Object: 1st AO [ID=AO_1001, Gain=0.0 dB]\n"
                                               "        Pack: PF [ID=AP_00031001]\n"
                                               "      Object: 2nd AO [ID=AO_1002, Gain=0.0 dB]\n"
                                               "        Pack: PF [ID=AP_00031001]\n")}),
    [](const auto& caseInfo) { return fixtureTestName(caseInfo.param.file); });

// Covers whatever realAdmFiles finds, beyond the files listed above, but checks only the top
// level. That is enough to notice a failure, since an error node hangs directly below the root and
// its label starts with "Parse error".
TEST(AdmTree, EveryRealFileParsesWithoutError)
{
    const auto files = realAdmFiles();
    // Without this skip, an empty list would let the test pass with nothing checked.
    if (files.empty())
        GTEST_SKIP() << "fixture not available: " << fixturePath("adm-wav");
    // The inner loop takes the children from a temporary tree. Binding to its data member keeps
    // the whole tree alive until the loop ends; a getter that returned a reference would not
    // promise that in every language version.
    for (const auto& [file, data] : files)
    {
        // Some files have no audioProgramme at all: their tree is the bare root.
        for (const AdmTreeNode& programme : parseAdmTree(data).children)
            EXPECT_THAT(programme.label, StartsWith("Programme: ")) << file;
    }
}
} // namespace

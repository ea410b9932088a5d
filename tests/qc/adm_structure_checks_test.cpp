// The structure checks of an ADM document: which findings, in which order, with which texts, and the verdict;
// on documents made here for each rule and on the shared real files.

#include "qc/adm_structure_checks.h"

#include "model/adm_data.h"
#include "support/adm_documents.h"
#include "support/fixtures.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillon
{
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of QcFinding; without it a failed match would show raw bytes. A plain warning prints as [2]
// "English" / "French", and a finding from the phase analysis as [2, phase].
void PrintTo(const QcFinding& finding, std::ostream* out)
{
    *out << "[" << finding.severity << (finding.fromPhaseAnalysis ? ", phase" : "") << "] \"" << finding.textEn
         << "\" / \"" << finding.textFr << "\"";
}
} // namespace quillon

using namespace quillon;
using namespace quillon::testing;

namespace
{
/** The pack formats of the common definitions that every parsed document holds besides its own. */
constexpr int commonDefinitionPacks = 43;

// The severity and the flag are fixed here, so the helpers below differ only in their texts. The
// false says that the finding does not come from the phase analysis; structure findings are
// expected without that mark.
QcFinding warn(std::string en, std::string fr)
{
    return QcFinding{qcSeverityWarn, std::move(en), std::move(fr), false};
}

// The packs argument is the total with the common definitions included, so callers add their own
// packs to commonDefinitionPacks. The "(s)" endings stay the same for 0, 1 or many, and both
// languages carry the same three numbers.
QcFinding summary(int programmes, int objects, int packs)
{
    const auto p = std::to_string(programmes), o = std::to_string(objects), k = std::to_string(packs);
    return QcFinding{qcSeverityOk, "Structure: " + p + " programme(s), " + o + " object(s), " + k + " pack(s) defined.",
                     "Structure : " + p + " programme(s), " + o + " objet(s), " + k + " pack(s) définis.", false};
}

// Expected right after the summary and before any finding about an object, whenever a document has
// no programme, even when it has no objects either.
const QcFinding noProgramme = warn("No audioProgramme found (an immersive master normally has one).",
                                   "Aucun audioProgramme (un master immersif en a normalement un).");

// Takes the ID and not a label, because an object with this finding has no name to show. The ID
// must be spelled as the checks print it, for example AO_100a for a source text of AO_100A.
QcFinding emptyName(const std::string& id)
{
    return warn("Object " + id + " has an empty name.", "L'objet " + id + " n'a pas de nom.");
}

// The label is the object's name, or its ID when the name is empty: noPack("Bed") for a named
// object, noPack("AO_1002") for an unnamed one. For one object this comes after emptyName and
// before noTrackUid.
QcFinding noPack(const std::string& label)
{
    return warn("Object '" + label + "' references no audioPackFormat.",
                "L'objet « " + label + " » ne référence aucun audioPackFormat.");
}

// The last of the findings about a single object, with the same label rule as noPack. An object
// that lacks both references gets both findings, one directly after the other.
QcFinding noTrackUid(const std::string& label)
{
    return warn("Object '" + label + "' references no audioTrackUID.",
                "L'objet « " + label + " » ne référence aucun audioTrackUID.");
}

// The count is the number of objects that share the name, not the number of repeats: three objects
// called Dialog give "(3 objects)" in one finding.
QcFinding duplicate(const std::string& name, int count)
{
    return warn("Duplicate object name '" + name + "' (" + std::to_string(count) + " objects).",
                "Nom d'objet en double « " + name + " » (" + std::to_string(count) + " objets).");
}

// Unlike the object helpers this has no fallback to an ID, so a pack without a name is expected as
// Pack '' with nothing between the quotes.
QcFinding packWithoutChannels(const std::string& name)
{
    return warn("Pack '" + name + "' references no audioChannelFormat.",
                "Le pack « " + name + " » ne référence aucun audioChannelFormat.");
}

/** A programme, and a track UID that objects can reference. */
const std::string programmeAndTrack =
    R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main"/><audioTrackUID UID="ATU_00000001"/>)";

/** An object that references a common-definitions pack and the track UID of `programmeAndTrack`. */
std::string completeObject(const std::string& id, const std::string& name)
{
    // The ID and name are pasted into the attributes without escaping, so they must already be
    // valid there: a quote, an ampersand or a less-than sign would break the XML. An empty name
    // gives an audioObjectName attribute that is present but empty, which the checks treat as no
    // name.
    return R"(<audioObject audioObjectID=")" + id + R"(" audioObjectName=")" + name +
           R"("><audioPackFormatIDRef>AP_00010001</audioPackFormatIDRef>)"
           R"(<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>)";
}

// One document and its full expected report. The expected order is the summary, the missing
// programme, the findings of each object in document order, the duplicate names, then the packs
// without channel formats.
struct DocumentCase
{
    // Becomes the suffix of the generated test name, so it must be unique within the suite and
    // hold only characters that GoogleTest accepts there, such as letters and digits.
    const char* name;
    std::string elements; ///< the content of audioFormatExtended
    // The complete list with the summary first, not just the warnings; a finding left out here
    // fails the test as surely as a wrong one.
    std::vector<QcFinding> findings;
    // The verdict as a plain number: 0 when the summary stands alone, 2 as soon as one warning
    // follows it.
    int worst;
};

void PrintTo(const DocumentCase& document, std::ostream* out)
{
    *out << document.name;
}

class CheckAdmStructure : public ::testing::TestWithParam<DocumentCase>
{
};

// Goes through the whole path from XML text to report, so a case covers the parsing as well as the
// checks. ElementsAreArray compares length and order too, so an extra, missing or swapped finding
// fails.
TEST_P(CheckAdmStructure, GivesTheFindingsInOrder)
{
    const QcReport report = parseAndCheckAdm(admDocumentXml(GetParam().elements));
    EXPECT_THAT(report.findings, ::testing::ElementsAreArray(GetParam().findings));
    EXPECT_EQ(report.worstSeverity, GetParam().worst);
}

// In objectsEachWithTheirOwnFindings, Bed lacks only a pack, AO_1002 lacks name, pack and track
// UID, and FX lacks only a track UID: 1 + 3 + 1 warnings after the summary. In
// packsWithoutChannelFormats the four own packs raise the total from 43 to 47; Single alone
// references a channel format, so the other three are reported.
INSTANTIATE_TEST_SUITE_P(
    Documents, CheckAdmStructure,
    ::testing::Values(
        DocumentCase{"emptyDocument", "", {summary(0, 0, commonDefinitionPacks), noProgramme}, 2},
        DocumentCase{"complete",
                     programmeAndTrack + completeObject("AO_1001", "Dialog"),
                     {summary(1, 1, commonDefinitionPacks)},
                     0},
        // The label of an unnamed object is its ID as written by the program: lower-case hexadecimal digits.
        DocumentCase{"unnamedObjectWithoutReferences",
                     R"(<audioObject audioObjectID="AO_100A"/>)",
                     {summary(0, 1, commonDefinitionPacks), noProgramme, emptyName("AO_100a"), noPack("AO_100a"),
                      noTrackUid("AO_100a")},
                     2},
        DocumentCase{"objectsEachWithTheirOwnFindings",
                     programmeAndTrack +
                         R"(<audioObject audioObjectID="AO_1001" audioObjectName="Bed">
                              <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>
                            <audioObject audioObjectID="AO_1002"/>
                            <audioObject audioObjectID="AO_1003" audioObjectName="FX">
                              <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioObject>)",
                     {summary(1, 3, commonDefinitionPacks), noPack("Bed"), emptyName("AO_1002"), noPack("AO_1002"),
                      noTrackUid("AO_1002"), noTrackUid("FX")},
                     2},
        // One finding per repeated name, after every per-object finding; names used once give none.
        DocumentCase{"duplicateNamesCountedOnce",
                     programmeAndTrack + completeObject("AO_1001", "Dialog") + completeObject("AO_1002", "Dialog") +
                         completeObject("AO_1003", "FX") + completeObject("AO_1004", "Dialog") +
                         R"(<audioObject audioObjectID="AO_1005" audioObjectName="Music">
                              <audioPackFormatIDRef>AP_00010001</audioPackFormatIDRef></audioObject>)",
                     {summary(1, 5, commonDefinitionPacks), noTrackUid("Music"), duplicate("Dialog", 3)},
                     2},
        DocumentCase{"duplicatesInNameOrder",
                     programmeAndTrack + completeObject("AO_1001", "B") + completeObject("AO_1002", "A") +
                         completeObject("AO_1003", "B") + completeObject("AO_1004", "A"),
                     {summary(1, 4, commonDefinitionPacks), duplicate("A", 2), duplicate("B", 2)},
                     2},
        // Byte order: capitals before small letters, and a UTF-8 letter after every ASCII one.
        DocumentCase{"duplicatesInByteOrder",
                     programmeAndTrack + completeObject("AO_1001", "Écho") + completeObject("AO_1002", "écho") +
                         completeObject("AO_1003", "zoo") + completeObject("AO_1004", "Zoo") +
                         completeObject("AO_1005", "Écho") + completeObject("AO_1006", "zoo") +
                         completeObject("AO_1007", "Zoo") + completeObject("AO_1008", "écho"),
                     {summary(1, 8, commonDefinitionPacks), duplicate("Zoo", 2), duplicate("zoo", 2),
                      duplicate("Écho", 2), duplicate("écho", 2)},
                     2},
        DocumentCase{"unnamedObjectsAreNoDuplicates",
                     programmeAndTrack + completeObject("AO_1001", "") + completeObject("AO_1002", ""),
                     {summary(1, 2, commonDefinitionPacks), emptyName("AO_1001"), emptyName("AO_1002")},
                     2},
        // Packs are checked in document order after the objects, named by their name alone (empty when they
        // have none); a pack holding only other packs references no channel format either.
        DocumentCase{"packsWithoutChannelFormats",
                     programmeAndTrack + completeObject("AO_1001", "Dialog") + completeObject("AO_1002", "Dialog") +
                         R"(<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Empty"
                              typeDefinition="Objects"/>
                            <audioPackFormat audioPackFormatID="AP_00031002" audioPackFormatName="Single"
                              typeDefinition="Objects">
                              <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioPackFormat>
                            <audioPackFormat audioPackFormatID="AP_00031003" typeDefinition="Objects"/>
                            <audioPackFormat audioPackFormatID="AP_00031004" audioPackFormatName="Group"
                              typeDefinition="Objects">
                              <audioPackFormatIDRef>AP_00031002</audioPackFormatIDRef></audioPackFormat>
                            <audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Obj"
                              typeDefinition="Objects"/>)",
                     {summary(1, 2, commonDefinitionPacks + 4), duplicate("Dialog", 2), packWithoutChannels("Empty"),
                      packWithoutChannels(""), packWithoutChannels("Group")},
                     2}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// An error text as a parser would hand it over, and the single finding that must come out of it.
struct ParseFailureCase
{
    const char* name;
    std::string error;
    QcFinding finding;
};

void PrintTo(const ParseFailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class CheckAdmStructureOfAFailedParse : public ::testing::TestWithParam<ParseFailureCase>
{
};

// Calls checkAdmStructure directly with a null document, so the error text can be chosen freely,
// even empty. With no document there is nothing to count, hence one finding and no summary before
// it.
TEST_P(CheckAdmStructureOfAFailedParse, GivesOneFailAndNoSummary)
{
    const QcReport report = checkAdmStructure(ParsedAdm{nullptr, GetParam().error});
    EXPECT_THAT(report.findings, ::testing::ElementsAre(GetParam().finding));
    EXPECT_EQ(report.worstSeverity, qcSeverityFail);
}

// An empty error and exactly "unknown" both give the fixed text in brackets, which is translated
// in the French version. The match is case-sensitive: "Unknown" counts as a real message and is
// copied unchanged after the colon in both languages.
INSTANTIATE_TEST_SUITE_P(
    Errors, CheckAdmStructureOfAFailedParse,
    ::testing::Values(
        ParseFailureCase{"empty", "", {3, "ADM parse error (unknown)", "Erreur de lecture de l'ADM (inconnue)", false}},
        ParseFailureCase{
            "unknown", "unknown", {3, "ADM parse error (unknown)", "Erreur de lecture de l'ADM (inconnue)", false}},
        ParseFailureCase{
            "otherCase", "Unknown", {3, "ADM parse error: Unknown", "Erreur de lecture de l'ADM : Unknown", false}},
        ParseFailureCase{
            "parserText",
            "duplicate ID AO_1001",
            {3, "ADM parse error: duplicate ID AO_1001", "Erreur de lecture de l'ADM : duplicate ID AO_1001", false}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The same failure reached from real text: the parser's own message must arrive in the finding,
// and no structure check may run on what was read before the error.
TEST(ParseAndCheckAdm, ReportsATextThatCannotBeParsedAsItsOnlyFinding)
{
    // Both objects carry AO_1001. The first also has no name, pack or track UID, yet none of those
    // warnings may appear, because the repeated ID already stops the parse.
    const QcReport report = parseAndCheckAdm(admDocumentXml(
        R"(<audioObject audioObjectID="AO_1001"/><audioObject audioObjectID="AO_1001" audioObjectName="X"/>)"));
    EXPECT_THAT(report.findings,
                ::testing::ElementsAre(QcFinding{3, "ADM parse error: duplicate ID AO_1001",
                                                 "Erreur de lecture de l'ADM : duplicate ID AO_1001", false}));
    EXPECT_EQ(report.worstSeverity, qcSeverityFail);

    const QcReport empty = parseAndCheckAdm("");
    // An ASSERT and not an EXPECT, because the next lines index the first element and an empty
    // list must end the test here.
    ASSERT_EQ(empty.findings.size(), 1u);
    // Only the start of the message is fixed; whatever detail follows "malformed XML" is left
    // open.
    EXPECT_THAT(empty.findings[0].textEn, ::testing::StartsWith("ADM parse error: malformed XML"));
    EXPECT_THAT(empty.findings[0].textFr, ::testing::StartsWith("Erreur de lecture de l'ADM : malformed XML"));
}

/** What a reader of each shared document finds in it: the programmes, objects and pack formats it defines (the
    summary adds the common definitions' packs), and its warnings in report order. */
struct FixtureExpectation
{
    int programmes;
    int objects;
    // Leaves out the common definitions' packs: test_bwf.wav has 5 here and is expected to report
    // 43 + 5 = 48. A file that only references a common pack has 0.
    int ownPacks;
    // Without the summary, which expectReaderFindings puts in front. An empty list also means that
    // the verdict must be OK.
    std::vector<QcFinding> warnings;
};

// Keyed by the path below the fixtures folder, spelled exactly as relativeFixturePath gives it.
// Each WAVE file added under adm-wav needs an entry here or in filesWithoutAxml, otherwise the
// test over the real files fails.
const std::map<std::string, FixtureExpectation>& fixtureExpectations()
{
    static const std::map<std::string, FixtureExpectation> expectations = {
        // Two stereo objects on the common definitions' stereo pack.
        {"adm-wav/bmx/adm_1.wav", {1, 2, 0, {}}},
        // Five objects all called "unnamed", each with its own pack.
        {"adm-wav/ear/test_bwf.wav", {1, 5, 5, {duplicate("unnamed", 5)}}},
        {"adm-wav/eps/aos_sharing_atu-some_without_parent.wav", {1, 3, 1, {}}},
        // Bare channel files: one object on a common-definitions pack, no programme.
        {"adm-wav/eps/channels_mono_adm.wav", {0, 1, 0, {noProgramme}}},
        {"adm-wav/eps/channels_stereo_adm.wav", {0, 1, 0, {noProgramme}}},
        {"adm-wav/eps/hoa_4ch_1stOrderAmbix_commondef.wav", {1, 1, 0, {}}},
        {"adm-wav/eps/hoa_4ch_bwf_1stOrderAmbix.wav", {0, 1, 1, {noProgramme}}},
        {"adm-wav/eps/jp_1_no_jump_position.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/jp_2_jump_position_no_interpolate.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/jp_3_jump_position_interpolate.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/jp_4_zero_length.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/nesting1-1ao_with_1pf_reffing_1pf.wav", {1, 1, 2, {}}},
        {"adm-wav/eps/nesting1b-same_for_directspeakers.wav", {1, 1, 2, {}}},
        {"adm-wav/eps/nesting2-1ao_with_2pf_each_with_1cf.wav", {1, 1, 2, {}}},
        // A parent object holds only its children: no pack and no track UID of its own.
        {"adm-wav/eps/nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav",
         {1, 3, 2, {noPack("Parent AO"), noTrackUid("Parent AO")}}},
        {"adm-wav/eps/nesting4-1ao_reffing_1ao_both_with_1pf_with_1cf.wav", {1, 2, 2, {}}},
        {"adm-wav/eps/nesting5-1ao_with_1pf_with_2cf.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/nesting6-2ao_both_reffing_1ao_with_1pf_with_1cf.wav",
         {1,
          3,
          1,
          {noPack("Parent AO 1"), noTrackUid("Parent AO 1"), noPack("Parent AO 2"), noTrackUid("Parent AO 2")}}},
        {"adm-wav/eps/nesting6b-2ao_parents_1ao_child_shared_and_1ao_child_with_one_parent.wav",
         {1,
          4,
          2,
          {noPack("Parent AO 1"), noTrackUid("Parent AO 1"), noPack("Parent AO 2"), noTrackUid("Parent AO 2")}}},
        {"adm-wav/eps/nesting7-2ao_with_1pf_each_reffing_same_1cf.wav", {1, 2, 2, {}}},
        {"adm-wav/eps/nesting8-2ao_reffing_same_1pf_with_1cf.wav", {1, 2, 1, {}}},
        {"adm-wav/eps/one_ao-multiple_uid.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/panned_noise_adm.wav", {1, 1, 1, {}}},
        {"adm-wav/eps/three_ao-one_atu.wav", {1, 3, 1, {}}},
        // Its one pack lists no channel format at all.
        {"adm-wav/eps/two_object_pack_adm.wav", {1, 1, 1, {packWithoutChannels("MultiObject")}}},
        // Two programmes sharing one object that has no name.
        {"adm-wav/eps/two_prog.wav", {2, 1, 0, {emptyName("AO_1001")}}},
        {"adm-wav/eps/two_prog_st.wav", {2, 1, 0, {emptyName("AO_1001")}}},
        {"adm-wav/eps/unsorted_and_missing_tracks_tests/ds-all-tfs-not-in-pf.wav", {1, 1, 0, {}}},
        // Two programmes, nine objects Object1 to Object9 and seven packs, every one with its references.
        {"adm-xml/libadm/sink.xml", {2, 9, 7, {}}},
    };
    return expectations;
}

/** Files of the ADM folders that carry no `axml` chunk, so nothing is checked. */
const std::vector<std::string> filesWithoutAxml = {"adm-wav/eps/chna-zero-tracks.wav"};

/** The relative path of a fixture file, with forward slashes. */
std::string relativeFixturePath(const std::filesystem::path& file)
{
    // The result is compared with the keys of fixtureExpectations and with filesWithoutAxml, so
    // the separators must not depend on the platform. The step works on the path text alone and
    // does not touch the disk.
    return file.lexically_relative(fixturesDir()).generic_string();
}

/** The structure checks of a fixture: of the `axml` chunk of a WAVE file, or of a whole XML file. */
QcReport checkFixture(const std::filesystem::path& file)
{
    // The extension alone decides, and case matters: .xml and .bin files alike are taken as XML
    // text from their first byte to their last.
    if (file.extension() == ".wav")
    {
        const auto data = readAdmData(file.string());
        if (!data)
            ADD_FAILURE() << file << ": no axml read";
        // ADD_FAILURE records the failure without leaving the function, so a value is still
        // needed; the empty report only lets the caller carry on.
        return data ? parseAndCheckAdm(data->axml) : QcReport{};
    }
    return parseAndCheckAdm(readWholeFile(file));
}

void expectReaderFindings(const std::string& relative, const FixtureExpectation& expected)
{
    SCOPED_TRACE(relative);
    // For the nesting3 file this builds summary(1, 3, 45), then the two warnings about "Parent
    // AO", in that order.
    std::vector<QcFinding> findings = {
        summary(expected.programmes, expected.objects, commonDefinitionPacks + expected.ownPacks)};
    findings.insert(findings.end(), expected.warnings.begin(), expected.warnings.end());
    const QcReport report = checkFixture(fixturePath(relative));
    EXPECT_THAT(report.findings, ::testing::ElementsAreArray(findings));
    // The verdict follows from the table because its entries hold nothing more severe than
    // warnings: one entry is enough for qcSeverityWarn.
    EXPECT_EQ(report.worstSeverity, expected.warnings.empty() ? qcSeverityOk : qcSeverityWarn);
}

// Walks the folder and looks each file up, not the other way round, so a new file cannot go
// unnoticed.
TEST(CheckAdmStructureOfRealFiles, FindsWhatAReaderOfEachDocumentFinds)
{
    QUILLON_REQUIRE_FIXTURE(fixturePath("adm-wav"));
    for (const auto& file : fixtureFiles("adm-wav", ".wav"))
    {
        const std::string relative = relativeFixturePath(file);
        if (std::find(filesWithoutAxml.begin(), filesWithoutAxml.end(), relative) != filesWithoutAxml.end())
        {
            // The exemption is itself checked: a listed file from which ADM data can be read fails
            // here and then needs an entry with its findings.
            EXPECT_FALSE(readAdmData(file.string()).has_value()) << relative;
            continue;
        }
        const auto expected = fixtureExpectations().find(relative);
        // A file without an entry is a failure and not a skip. It does not end the loop, so one
        // run names every such file.
        if (expected == fixtureExpectations().end())
            ADD_FAILURE() << relative << ": a real file with no stated findings";
        else
            expectReaderFindings(relative, expected->second);
    }
}

// The loop above takes only WAVE files below adm-wav, so this plain XML document needs a test of
// its own. It shares the table and the comparison.
TEST(CheckAdmStructureOfRealFiles, FindsWhatAReaderOfTheFullParameterDocumentFinds)
{
    QUILLON_REQUIRE_FIXTURE(fixturePath("adm-xml/libadm/sink.xml"));
    expectReaderFindings("adm-xml/libadm/sink.xml", fixtureExpectations().at("adm-xml/libadm/sink.xml"));
}

TEST(CheckAdmStructureOfRealFiles, GivesTheSameFindingsForTheAxmlTextsBesideTheFiles)
{
    // The XML texts kept beside the files are their axml chunks.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pairs;
    // replace_extension changes the path it is called on, so it works on a copy and the text's own
    // path stays intact for the first half of the pair.
    for (const auto& text : fixtureFiles("adm-wav/eps", ".xml"))
        pairs.emplace_back(text, std::filesystem::path(text).replace_extension(".wav"));
    // Added by hand because the two names differ in more than the extension and the text ends in
    // .bin, so the loop above cannot pair them.
    pairs.emplace_back(fixturePath("adm-wav/bmx/axml_1.xml.bin"), fixturePath("adm-wav/bmx/adm_1.wav"));
    for (const auto& [text, wave] : pairs)
    {
        if (!std::filesystem::exists(text) || !std::filesystem::exists(wave))
            continue;
        SCOPED_TRACE(text.string());
        // checkFixture reads the first path as a whole text and takes the second through the axml
        // chunk, so equal findings show that both ways in lead to the same result. The order has
        // to agree as well.
        EXPECT_THAT(checkFixture(text).findings, ::testing::ElementsAreArray(checkFixture(wave).findings));
    }
}
} // namespace

// Parsing the axml text of a file into its ADM document: accepted documents, and every kind of refusal turned into
// a null document with the parser's text, never an exception.

#include "model/parsed_adm.h"

#include "support/adm_documents.h"
#include "support/fixtures.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillon;
using namespace quillon::testing;
using ::testing::HasSubstr;

namespace
{
// One text that must be refused. The name also becomes the end of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct RefusedCase
{
    const char* name;
    std::string axml;
    /** A part of the error text that says why. */
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RefusedCase& refused, std::ostream* out)
{
    *out << refused.name;
}

class ParseAdmXmlRefuses : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(ParseAdmXmlRefuses, WithNullDocumentAndTheParsersText)
{
    const ParsedAdm parsed = parseAdmXml(admDataWithAxml(GetParam().axml));
    EXPECT_EQ(parsed.document, nullptr);
    EXPECT_THAT(parsed.error, HasSubstr(GetParam().reason));
}

// The first three texts are passed as they are, to fail on the XML or the missing format element.
// The others are well-formed and wrapped as a full document, so they fail on their content; where
// an ID is expected, the error has to name the element at fault.
INSTANTIATE_TEST_SUITE_P(
    BadDocuments, ParseAdmXmlRefuses,
    ::testing::Values(RefusedCase{"empty", "", "malformed XML"},
                      RefusedCase{"malformedXml", "<ebuCoreMain><coreMetadata>", "malformed XML"},
                      RefusedCase{"noFormatElement", "<ebuCoreMain/>", "no audioFormatExtended"},
                      RefusedCase{"unresolvedReference",
                                  admDocumentXml(R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="P">
                                <audioContentIDRef>ACO_1009</audioContentIDRef></audioProgramme>)"),
                                  "ACO_1009"},
                      RefusedCase{
                          "duplicateId",
                          admDocumentXml(R"(<audioObject audioObjectID="AO_1001"/><audioObject audioObjectID="AO_1001"/>)"),
                          "AO_1001"},
                      RefusedCase{"importanceOutOfRange",
                                  admDocumentXml(R"(<audioObject audioObjectID="AO_1001" importance="11"/>)"), "importance"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(ParseAdmXml, KeepsTheDocumentOfAValidText)
{
    const ParsedAdm parsed =
        parseAdmXml(admDataWithAxml(admDocumentXml(R"(<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Main"/>)")));
    // An assertion, since the lines below dereference the document.
    ASSERT_NE(parsed.document, nullptr);
    EXPECT_EQ(parsed.error, "");
    // The merged common definitions must not add programmes of their own, so only the one from the
    // text is counted.
    ASSERT_EQ(parsed.document->audioProgrammes().size(), 1u);
    EXPECT_EQ(parsed.document->audioProgrammes()[0].name, "Main");
    // The common definitions are merged in: their packs can be referenced without being defined.
    EXPECT_NE(parsed.document->find<adm::AudioPackFormat>("AP_00010002"), nullptr);
}

TEST(ParseAdmXml, ReadsTheAxmlOfEveryRealFile)
{
    const auto files = fixtureFiles("adm-wav/eps", ".xml");
    if (files.empty())
        GTEST_SKIP() << "fixture not available: " << fixturePath("adm-wav/eps");
    // Failures don't stop the loop, so one run lists every file that is refused, with its error.
    for (const auto& file : files)
    {
        const ParsedAdm parsed = parseAdmXml(admDataWithAxml(readWholeFile(file)));
        EXPECT_NE(parsed.document, nullptr) << file << ": " << parsed.error;
    }
}
} // namespace

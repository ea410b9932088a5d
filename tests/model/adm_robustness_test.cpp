// Hostile and damaged documents: whatever the bytes, the parser returns a document or throws `ParseError`,
// with a short text, and never crashes, hangs or exhausts the stack.

#include "model/adm_parser.h"

#include "support/fixtures.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace
{
/** A document with every element kind, references across them and every block type. */
const std::string sampleDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<ebuCoreMain xmlns="urn:ebu:metadata-schema:ebuCore_2017"><coreMetadata><format>
<audioFormatExtended version="ITU-R_BS.2076-2">
<audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="P"><audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>
<audioContent audioContentID="ACO_1001" audioContentName="C"><audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>
<audioObject audioObjectID="AO_1001" audioObjectName="Bed &amp; voice" start="00:00:00.00000" importance="3">
  <gain gainUnit="dB">-1.5</gain><mute>0</mute>
  <audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef><audioObjectIDRef>AO_1002</audioObjectIDRef>
  <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef><audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>
</audioObject>
<audioObject audioObjectID="AO_1002" audioObjectName="Voice"><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>
  <audioTrackUIDRef>ATU_00000003</audioTrackUIDRef></audioObject>
<audioPackFormat audioPackFormatID="AP_00031001" audioPackFormatName="Voice" typeLabel="0003" typeDefinition="Objects">
  <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef></audioPackFormat>
<audioChannelFormat audioChannelFormatID="AC_00031001" audioChannelFormatName="Voice" typeLabel="0003" typeDefinition="Objects">
  <audioBlockFormat audioBlockFormatID="AB_00031001_00000001" rtime="00:00:00.00000" duration="00:00:00.1S2">
    <position coordinate="azimuth">-30</position><position coordinate="elevation">0</position>
    <position coordinate="distance">1</position><gain>0.9</gain><width>10</width>
    <jumpPosition interpolationLength="0.01">1</jumpPosition></audioBlockFormat>
  <audioBlockFormat audioBlockFormatID="AB_00031001_00000002" rtime="00:00:00.50000" duration="00:00:00.50000">
    <cartesian>1</cartesian><position coordinate="X">0.5</position><position coordinate="Y">0.5</position></audioBlockFormat>
</audioChannelFormat>
<audioStreamFormat audioStreamFormatID="AS_00031001" audioStreamFormatName="PCM_Voice" formatLabel="0001">
  <audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef><audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef>
</audioStreamFormat>
<audioTrackFormat audioTrackFormatID="AT_00031001_01" audioTrackFormatName="PCM_Voice"><audioStreamFormatIDRef>AS_00031001</audioStreamFormatIDRef></audioTrackFormat>
<audioTrackUID UID="ATU_00000001"><audioTrackFormatIDRef>AT_00010001_01</audioTrackFormatIDRef><audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioTrackUID>
<audioTrackUID UID="ATU_00000002"><audioTrackFormatIDRef>AT_00010002_01</audioTrackFormatIDRef><audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioTrackUID>
<audioTrackUID UID="ATU_00000003"><audioTrackFormatIDRef>AT_00031001_01</audioTrackFormatIDRef></audioTrackUID>
</audioFormatExtended></format></coreMetadata></ebuCoreMain>
)";

/** Parses the text; true when it is read, false when refused with a short text. Any other exception fails. */
bool readOrRefused(const std::string& xml)
{
    try
    {
        const auto document = adm::parseDocument(xml);
        // A null result counts as refused, so a caller that expects true also proves that a
        // document came back.
        return document != nullptr;
    }
    catch (const adm::ParseError& error)
    {
        // The check is not fatal, so false is still returned and the caller's loop goes on. The
        // bound keeps a parser from echoing a large part of the input in its message.
        EXPECT_LT(std::string(error.what()).size(), 200u) << error.what();
        return false;
    }
}

TEST(AdmRobustness, SampleDocumentIsRead)
{
    EXPECT_TRUE(readOrRefused(sampleDocument));
    // The second parse has no guard of its own: a throw here would end the test as failed. The
    // name is written with an entity in the sample, so this also proves that entities in
    // attributes are decoded.
    EXPECT_EQ(adm::parseDocument(sampleDocument)->audioObjects()[0].name, "Bed & voice");
}

TEST(AdmRobustness, EveryTruncationIsReadOrRefused)
{
    // The built-in sample is always in the list, so the test has work to do even when the fixture
    // file is absent.
    std::vector<std::string> documents{sampleDocument};
    const auto sink = quillon::testing::fixturePath("adm-xml/libadm/sink.xml");
    if (std::filesystem::exists(sink))
        documents.push_back(quillon::testing::readWholeFile(sink));
    for (const auto& document : documents)
    {
        // Limits the work on long documents: one of 4500 bytes gets a step of 3 and so 1500
        // prefixes. Below 1500 bytes the division gives 0, and without the lower bound of 1 the
        // loop would never advance.
        const std::size_t step = std::max<std::size_t>(1, document.size() / 1500);
        int refused = 0;
        // Runs from the empty text up to, but not including, the full length. Some prefixes may
        // well be readable, for example one that lacks only the final newline, so the count below
        // asks for no more than one refusal.
        for (std::size_t length = 0; length < document.size(); length += step)
            refused += readOrRefused(document.substr(0, length)) ? 0 : 1;
        EXPECT_GT(refused, 0);
    }
}

TEST(AdmRobustness, RandomBytesAndDamagedDocumentsAreReadOrRefused)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    // Adding or removing a draw changes the inputs of all rounds after it.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round)
    {
        // The length is 0 to 599, so an empty text can occur too. Zero bytes may appear inside,
        // which std::string carries along because it stores its length.
        std::string garbage(static_cast<std::size_t>(random() % 600), '\0');
        for (char& c : garbage)
            c = static_cast<char>(byte(random));
        // Every third round puts the noise behind a valid opening tag, so that it is met as
        // element content and not only as the start of a document.
        if (round % 3 == 0)
            garbage = "<audioFormatExtended>" + garbage;
        // Either answer is fine here, so the result is dropped; the checks are the ones inside the
        // helper.
        readOrRefused(garbage);
    }
    // Damage a valid document a few bytes at a time: bytes replaced by markup characters, digits or noise.
    const char replacements[] = "<>/\"'=&;:_ 0123456789abcdefABCDEF\x01\xff";
    for (int round = 0; round < 1500; ++round)
    {
        // Each round starts from a fresh copy, so damage does not pile up and most of the document
        // stays valid.
        std::string damaged = sampleDocument;
        const int changes = 1 + static_cast<int>(random() % 4);
        // One to four bytes are overwritten in place, so the length never changes. The same
        // position can be hit twice. Taking 1 off sizeof leaves out the literal's closing zero
        // byte.
        for (int i = 0; i < changes; ++i)
            damaged[random() % damaged.size()] = replacements[random() % (sizeof replacements - 1)];
        readOrRefused(damaged);
    }
}

// With 200000 levels, a parser or a tree destructor that used one stack frame per level would be
// likely to overflow. The accepted cases also show that unknown elements are skipped and not
// refused.
TEST(AdmRobustness, DeepElementNestingDoesNotExhaustTheStack)
{
    constexpr int depth = 200000;
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<x>";
        close += "</x>";
    }
    // Unknown elements nested below the formats, below a block and below the root.
    EXPECT_TRUE(readOrRefused("<audioFormatExtended>" + open + close + "</audioFormatExtended>"));
    EXPECT_TRUE(
        readOrRefused("<audioFormatExtended><audioChannelFormat audioChannelFormatID=\"AC_00031001\"><audioBlockFormat "
                      "audioBlockFormatID=\"AB_00031001_00000001\">" +
                      open + close + "</audioBlockFormat></audioChannelFormat></audioFormatExtended>"));
    // The nesting is well formed, but there is no audioFormatExtended in it, and that makes the
    // difference from the first case.
    EXPECT_FALSE(readOrRefused(open + close));
    EXPECT_FALSE(readOrRefused("<audioFormatExtended>" + open)); // never closed
}

// Each value is 1048576 digits long, so a message that quoted it whole would be over a megabyte.
TEST(AdmRobustness, HugeValuesGiveShortTexts)
{
    const std::string huge(1 << 20, '7');
    // Caught by hand and not through the helper, because here the exact text matters and not only
    // its length.
    try
    {
        adm::parseDocument("<audioFormatExtended><audioObject audioObjectID=\"AO_" + huge +
                           "\"/></audioFormatExtended>");
        FAIL() << "parsed";
    }
    catch (const adm::ParseError& error)
    {
        // The quoted ID is cut after a short prefix and closed with three dots.
        EXPECT_EQ(std::string(error.what()), "malformed ID 'AO_7777777777777777777777777777777777777...'");
    }
    EXPECT_FALSE(readOrRefused("<audioFormatExtended><audioObject audioObjectID=\"AO_1001\" start=\"" + huge +
                               "\"/></audioFormatExtended>"));
    EXPECT_FALSE(readOrRefused("<audioFormatExtended><audioObject audioObjectID=\"AO_1001\" importance=\"" + huge +
                               "\"/></audioFormatExtended>"));
    // A number of a million digits is read as the number it is, then refused for its range.
    EXPECT_FALSE(readOrRefused("<audioFormatExtended><audioChannelFormat audioChannelFormatID=\"AC_00031001\">"
                               "<audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\">"
                               "<position coordinate=\"azimuth\">" +
                               huge +
                               "</position><position coordinate=\"elevation\">0</position>"
                               "</audioBlockFormat></audioChannelFormat></audioFormatExtended>"));
}
} // namespace

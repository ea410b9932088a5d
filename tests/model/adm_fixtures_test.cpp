// Every ADM document of the shared fixtures is read or refused as its name says.

#include "model/adm_data.h"
#include "model/adm_parser.h"

#include "support/fixtures.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace
{
/** What a fixture document gives: "" when it is read, else the refusal text. */
const std::map<std::string, std::string> expectedOutcome = {
    {"adm-xml/libadm/audio_block_format_binaural.xml", ""},
    {"adm-xml/libadm/audio_block_format_direct_speakers.xml", ""},
    {"adm-xml/libadm/audio_block_format_direct_speakers_cartesian.xml", ""},
    {"adm-xml/libadm/audio_block_format_direct_speakers_cartesian_bad_bound.xml",
     "unknown bound 'wrong' in audioBlockFormat AB_00011001_00000001"},
    {"adm-xml/libadm/audio_block_format_direct_speakers_cartesian_bad_coord.xml",
     "unknown coordinate 'W' in audioBlockFormat AB_00011001_00000001"},
    {"adm-xml/libadm/audio_block_format_hoa.xml", ""},
    {"adm-xml/libadm/audio_block_format_objects.xml", ""},
    {"adm-xml/libadm/audio_block_format_objects_gain_unit_error.xml",
     "unknown gainUnit 'foo' in audioBlockFormat AB_00031001_00000001"},
    {"adm-xml/libadm/audio_channel_format.xml", ""},
    {"adm-xml/libadm/audio_channel_format_duplicate_id.xml", "duplicate ID AC_00031002"},
    {"adm-xml/libadm/audio_content.xml", ""},
    {"adm-xml/libadm/audio_content_duplicate_id.xml", "duplicate ID ACO_1001"},
    {"adm-xml/libadm/audio_object.xml", ""},
    {"adm-xml/libadm/audio_object_complementary_audio_objects.xml", ""},
    {"adm-xml/libadm/audio_object_duplicate_id.xml", "duplicate ID AO_1001"},
    {"adm-xml/libadm/audio_object_interaction.xml", ""},
    {"adm-xml/libadm/audio_object_position_offset.xml", ""},
    {"adm-xml/libadm/audio_object_track_refs.xml", ""},
    {"adm-xml/libadm/audio_pack_format.xml", ""},
    {"adm-xml/libadm/audio_pack_format_duplicate_id.xml", "duplicate ID AP_00010001"},
    {"adm-xml/libadm/audio_pack_format_hoa.xml", ""},
    {"adm-xml/libadm/audio_programme.xml", ""},
    {"adm-xml/libadm/audio_programme_duplicate_id.xml", "duplicate ID APR_1001"},
    {"adm-xml/libadm/audio_stream_format.xml", ""},
    {"adm-xml/libadm/audio_stream_format_duplicate_id.xml", "duplicate ID AS_00030001"},
    {"adm-xml/libadm/audio_track_format.xml", ""},
    {"adm-xml/libadm/audio_track_format_duplicate_id.xml", "duplicate ID AT_00030001_01"},
    {"adm-xml/libadm/audio_track_uid.xml", ""},
    {"adm-xml/libadm/audio_track_uid_channel_format_reference.xml", ""},
    {"adm-xml/libadm/audio_track_uid_duplicate_id.xml", "duplicate ID ATU_00000001"},
    {"adm-xml/libadm/audio_track_uid_track_format_reference.xml", ""},
    {"adm-xml/libadm/find_audio_format_extended_ebu.xml", ""},
    {"adm-xml/libadm/find_audio_format_extended_ebu_with_other_metadata.xml", ""},
    {"adm-xml/libadm/find_audio_format_extended_itu.xml", ""},
    {"adm-xml/libadm/labels.xml", ""},
    // Not well-formed XML: a <maxShortTerm> element is closed by </integratedLoudness>.
    {"adm-xml/libadm/loudness_metadata.xml", "malformed XML at byte 1736: Start-end tags mismatch"},
    {"adm-xml/libadm/profile_list.xml", ""},
    {"adm-xml/libadm/sink.xml", ""},
    {"adm-xml/libadm/time_format.xml", ""},
    {"adm-xml/libadm/time_format_sadm.xml", ""},
    {"adm-xml/libadm/version.xml", ""},
    {"adm-xml/libadm/with_common_definitions.xml", ""},
    {"adm-xml/libadm/unresolved_references/audio_content.xml", "unresolved reference AO_1001 in audioContent ACO_1001"},
    {"adm-xml/libadm/unresolved_references/audio_object_1.xml", "unresolved reference AO_1002 in audioObject AO_1001"},
    {"adm-xml/libadm/unresolved_references/audio_object_2.xml",
     "unresolved reference AP_00031001 in audioObject AO_1001"},
    {"adm-xml/libadm/unresolved_references/audio_object_3.xml",
     "unresolved reference ATU_00000001 in audioObject AO_1001"},
    {"adm-xml/libadm/unresolved_references/audio_pack_format_1.xml",
     "unresolved reference AP_00031002 in audioPackFormat AP_00031001"},
    {"adm-xml/libadm/unresolved_references/audio_pack_format_2.xml",
     "unresolved reference AC_00031001 in audioPackFormat AP_00031001"},
    {"adm-xml/libadm/unresolved_references/audio_programme.xml",
     "unresolved reference ACO_1001 in audioProgramme APR_1001"},
    {"adm-xml/libadm/unresolved_references/audio_stream_format_1.xml",
     "unresolved reference AT_00031001_01 in audioStreamFormat AS_00031001"},
    {"adm-xml/libadm/unresolved_references/audio_stream_format_2.xml",
     "unresolved reference AP_00031001 in audioStreamFormat AS_00031001"},
    {"adm-xml/libadm/unresolved_references/audio_track_format.xml",
     "unresolved reference AS_00031001 in audioTrackFormat AT_00031001_01"},
    {"adm-xml/libadm/unresolved_references/audio_track_uid_1.xml",
     "unresolved reference AP_00031001 in audioTrackUID ATU_00000001"},
    {"adm-xml/libadm/unresolved_references/audio_track_uid_2.xml",
     "unresolved reference AT_00031001_01 in audioTrackUID ATU_00000001"},
    // A description of element attributes, not an ADM document.
    {"adm-xml/ear/ADM.xml", "no audioFormatExtended element"},
    {"adm-xml/ear/base.xml", ""},
    {"adm-xml/ear/defaults_v1.xml", ""},
    {"adm-xml/ear/defaults_v2.xml", ""},
    {"adm-xml/ear/example1.xml", ""},
    {"adm-xml/ear/example1_bs2094.xml", ""},
    // Its programmes are numbered APG_1001 and APG_1002, which no BS.2076 ID is.
    {"adm-xml/ear/example5.xml", "malformed ID 'APG_1001'"},
    {"adm-xml/ear/matrix.xml", ""},
};

// Folds a reading into one string, so that acceptance and refusal are compared with the table by
// the same EXPECT_EQ. A ParseError gives its own text. Another kind of exception, such as one
// thrown while the file is loaded, is not caught here and fails the test that called.
std::string outcomeOf(const std::filesystem::path& path)
{
    try
    {
        adm::parseDocument(quillon::testing::readWholeFile(path));
        return "";
    }
    catch (const adm::ParseError& error)
    {
        return error.what();
    }
}

// Walks the files found on disk and looks each one up in the table, not the other way round. A new
// document dropped into the directory therefore needs a row of its own before this test passes
// again.
TEST(AdmFixtures, EveryDocumentIsReadOrRefusedAsItsNameSays)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath("adm-xml"));
    const auto root = quillon::testing::fixturesDir();
    const auto files = quillon::testing::fixtureFiles("adm-xml", ".xml");
    // The count and the lookup below work together. The lookup finds a file that has no row, and
    // the count finds a row that has no file. With both, the table and the directory hold the same
    // set of names. A mismatch ends the test here, before a document is parsed.
    ASSERT_EQ(files.size(), expectedOutcome.size()) << "a fixture document is missing from the table, or extra";
    for (const auto& file : files)
    {
        // The table's keys start at the fixtures root, as in "adm-xml/ear/base.xml", so the path
        // is made relative to that root and not to "adm-xml". The generic form uses forward
        // slashes on every platform; the native form would have backslashes on Windows and match
        // no key.
        const std::string relative = std::filesystem::relative(file, root).generic_string();
        SCOPED_TRACE(relative);
        const auto expected = expectedOutcome.find(relative);
        // An assertion and not an expectation, because the next line reads through the iterator,
        // which may not be done with end().
        ASSERT_NE(expected, expectedOutcome.end()) << "not in the table";
        // The whole refusal text is compared, with its IDs and byte offsets, so a change of
        // wording in the parser has to be made in the table too.
        EXPECT_EQ(outcomeOf(file), expected->second);
    }
}

// These texts have no table: every one must be accepted. A refusal shows up as the error text
// standing where no text was expected, so the failure message names the cause by itself.
TEST(AdmFixtures, AxmlTextsBesideTheWavFilesAreRead)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath("adm-wav"));
    auto files = quillon::testing::fixtureFiles("adm-wav", ".xml");
    // The name of this text ends in .bin, so it is added by hand to the list that was asked for
    // .xml files.
    files.push_back(quillon::testing::fixturePath("adm-wav/bmx/axml_1.xml.bin"));
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(outcomeOf(file), "");
    }
}

// Takes the path of a real recording: the WAV file goes through readAdmData, and the axml text
// that comes out goes to the parser. The tests above give the parser texts from files of their own
// and leave the WAV reading out.
TEST(AdmFixtures, EveryAxmlChunkOfTheWavFilesIsRead)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath("adm-wav"));
    // Counts the files that gave ADM data, for the lower limit checked after the loop.
    int withAxml = 0;
    for (const auto& file : quillon::testing::fixtureFiles("adm-wav", ".wav"))
    {
        SCOPED_TRACE(file.string());
        const auto data = quillon::readAdmData(file.string());
        // A WAV file for which readAdmData gives nothing is passed over and is no failure in
        // itself. The count at the end keeps this from hiding a reader that finds nothing at all.
        if (!data)
            continue;
        ++withAxml;
        try
        {
            const auto document = adm::parseDocument(data->axml);
            // A document can be accepted and still be empty, for example when its elements were
            // not recognised. At least one object shows that the content was read and not just the
            // XML.
            EXPECT_FALSE(document->audioObjects().empty());
        }
        catch (const adm::ParseError& error)
        {
            // The refusal is turned into a recorded failure inside the loop, so the remaining
            // files are still read. The trace set above adds the file name to the message.
            ADD_FAILURE() << error.what();
        }
    }
    // Without this limit the test would pass if every file were skipped. At least 21 files must
    // have given ADM data.
    EXPECT_GT(withAxml, 20);
}

// Checks one large document in samples: the length of four lists, one programme, one object with
// its references and the blocks of two channels.
TEST(AdmFixtures, KitchenSinkHoldsWhatItDescribes)
{
    const auto path = quillon::testing::fixturePath("adm-xml/libadm/sink.xml");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto document = adm::parseDocument(quillon::testing::readWholeFile(path));
    EXPECT_EQ(document->audioProgrammes().size(), 2u);
    EXPECT_EQ(document->audioContents().size(), 8u);
    EXPECT_EQ(document->audioObjects().size(), 9u);
    EXPECT_EQ(document->audioTrackUids().size(), 19u);

    const auto& first = document->audioProgrammes()[0];
    EXPECT_EQ(first.id.text(), "APR_1001");
    EXPECT_EQ(first.name, "KitchenSink1");
    ASSERT_EQ(first.contents.size(), 4u);
    EXPECT_EQ(first.contents[2]->id.text(), "ACO_1004");

    const auto* object = document->find<adm::AudioObject>("AO_1001");
    // The lookup gives a null pointer when no object has this ID, so the pointer is asserted
    // before it is used.
    ASSERT_TRUE(object);
    EXPECT_EQ(object->importance, 5);
    EXPECT_EQ(object->packFormats[0]->name, "urn:itu:bs:2051:0:pack:stereo_(0+2+0)"); // a common pack
    EXPECT_EQ(object->trackUids[0]->trackFormat->id.text(), "AT_00010001_01");

    const auto* dialogue = document->find<adm::AudioChannelFormat>("AC_00031001");
    ASSERT_TRUE(dialogue);
    ASSERT_FALSE(dialogue->objectsBlocks.empty());
    const auto& block = dialogue->objectsBlocks[0];
    // The position is a variant, so this comparison needs the polar alternative as well as equal
    // numbers: azimuth 20, elevation 10, distance 0.8. The same three numbers read as X, Y and Z
    // would not be equal.
    EXPECT_EQ(block.position, (adm::Position{adm::SphericalPosition{20.0f, 10.0f, 0.8f}}));
    EXPECT_EQ(block.gain, (adm::Gain{0.8, adm::GainUnit::linear}));
    // The f suffix matters, because the width is held as a float. The float nearest to 0.05 is not
    // the same number as the double 0.05, so a comparison with the plain literal would fail. The
    // gain above is held as a double and takes no suffix.
    EXPECT_EQ(block.width, 0.05f);
    EXPECT_DOUBLE_EQ(block.duration->seconds(), 1.0);

    // The dialogue's blocks exclude two zones; the second dialogue's blocks are diffuse and exclude none.
    for (const auto& b : dialogue->objectsBlocks)
        EXPECT_TRUE(b.zoneExclusion) << b.id.text();
    const auto* second = document->find<adm::AudioChannelFormat>("AC_00031002");
    ASSERT_TRUE(second);
    // The exact length comes first because the loop below would also pass over an empty list.
    ASSERT_EQ(second->objectsBlocks.size(), 3u);
    for (const auto& b : second->objectsBlocks)
    {
        EXPECT_FALSE(b.zoneExclusion) << b.id.text();
        // An absent diffuse counts as 0 here and so fails the check, instead of an empty optional
        // being read.
        EXPECT_GT(b.diffuse.value_or(0.0f), 0.0f) << b.id.text();
    }
}

// The three blocks differ on purpose: the first states nearly all fields, the second gives its
// gain in decibels, and the third leaves the rendering parameters out, which shows that absent
// fields stay empty.
TEST(AdmFixtures, ObjectsBlockFixtureGivesEveryField)
{
    const auto path = quillon::testing::fixturePath("adm-xml/libadm/audio_block_format_objects.xml");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto document = adm::parseDocument(quillon::testing::readWholeFile(path));
    const auto* channel = document->find<adm::AudioChannelFormat>("AC_00031001");
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel->objectsBlocks.size(), 3u);
    const auto& blocks = channel->objectsBlocks;
    // The field is an optional, so comparing it with true or false also demands that the file
    // states it. An empty optional equals neither.
    EXPECT_EQ(blocks[0].jumpPosition, true);
    EXPECT_EQ(blocks[0].interpolationLength, 0.2);
    EXPECT_EQ(blocks[0].width, 45.0f);
    EXPECT_EQ(blocks[0].height, 20.0f);
    EXPECT_EQ(blocks[0].depth, 0.2f);
    EXPECT_EQ(blocks[0].gain, (adm::Gain{0.8, adm::GainUnit::linear}));
    // The gain keeps the number and the unit as written. A reader that converted -6 dB to a linear
    // factor of about 0.501 would fail here, although the loudness is the same.
    EXPECT_EQ(blocks[1].gain, (adm::Gain{-6.0, adm::GainUnit::decibels}));
    EXPECT_EQ(blocks[1].jumpPosition, false);
    EXPECT_EQ(blocks[2].gain, (adm::Gain{0.5, adm::GainUnit::linear}));
    // Rendering parameters
    EXPECT_EQ(blocks[0].diffuse, 0.5f);
    EXPECT_EQ(blocks[0].channelLock, true);
    EXPECT_EQ(blocks[0].objectDivergence, 0.5f);
    // Stated as false, which is not the same as absent. EXPECT_FALSE on the optional, as used for
    // the third block below, would fail here, because an optional that holds false still holds a
    // value.
    EXPECT_EQ(blocks[0].headLocked, false);
    EXPECT_EQ(blocks[1].headLocked, true);
    EXPECT_FALSE(blocks[0].screenEdgeLock);
    EXPECT_FALSE(blocks[2].diffuse);
    EXPECT_FALSE(blocks[2].channelLock);
    EXPECT_FALSE(blocks[2].objectDivergence);
    EXPECT_FALSE(blocks[2].headLocked);
}

// Times are compared as fractions, so no rounding can hide a difference: 1/2 is half a second and
// 5/4 is 1.25 seconds.
TEST(AdmFixtures, TimeFormatFixturesGiveExactTimes)
{
    const auto path = quillon::testing::fixturePath("adm-xml/libadm/time_format.xml");
    QUILLON_REQUIRE_FIXTURE(path);
    const auto document = adm::parseDocument(quillon::testing::readWholeFile(path));
    const auto* speakers = document->find<adm::AudioChannelFormat>("AC_00011001");
    const auto* objects = document->find<adm::AudioChannelFormat>("AC_00031001");
    ASSERT_TRUE(speakers && objects);
    EXPECT_EQ(*speakers->directSpeakersBlocks[0].rtime, (adm::Time{1, 2}));
    EXPECT_EQ(*speakers->directSpeakersBlocks[0].duration, (adm::Time{5, 4}));
    EXPECT_EQ(*objects->objectsBlocks[0].rtime, (adm::Time{1, 2}));
}
} // namespace

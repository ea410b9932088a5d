/*
 * Runs a table of ID texts through adm::parseIdValue and sends the accepted ones back through
 * adm::formatId, so that one row checks reading and writing for its kind. The kind is given with
 * the text, which lets a row show that a well-formed ID of another kind is refused. A second test
 * covers the typed AudioObjectId built on the same texts: its equality, order and written form.
 */
#include "model/adm_id.h"

#include <gtest/gtest.h>

namespace
{
// For a refused text the last two members have no meaning; the rows give 0 and an empty text
// there, and the test does not look at them.
struct IdCase
{
    adm::IdKind kind;
    const char* text;
    bool valid;
    // The hexadecimal digits read as one number, with the separator dropped: AT_00031001_0F gives
    // 0x000310010f. A block ID has 16 digits and needs all 64 bits.
    std::uint64_t value;
    const char* formatted; ///< the text form of the value read
};

const IdCase idCases[] = {
    {adm::IdKind::audioProgramme, "APR_1001", true, 0x1001, "APR_1001"},
    {adm::IdKind::audioContent, "ACO_1001", true, 0x1001, "ACO_1001"},
    {adm::IdKind::audioObject, "AO_1001", true, 0x1001, "AO_1001"},
    {adm::IdKind::audioObject, "AO_100A", true, 0x100a, "AO_100a"}, // upper case reads as the same ID
    {adm::IdKind::audioObject, "AO_100a", true, 0x100a, "AO_100a"},
    {adm::IdKind::audioPackFormat, "AP_00010002", true, 0x00010002, "AP_00010002"},
    {adm::IdKind::audioChannelFormat, "AC_0001000A", true, 0x0001000a, "AC_0001000a"},
    {adm::IdKind::audioBlockFormat, "AB_00031001_00000002", true, 0x0003100100000002, "AB_00031001_00000002"},
    {adm::IdKind::audioStreamFormat, "AS_00031001", true, 0x00031001, "AS_00031001"},
    {adm::IdKind::audioTrackFormat, "AT_00031001_0F", true, 0x000310010f, "AT_00031001_0f"},
    {adm::IdKind::audioTrackUid, "ATU_00000001", true, 1, "ATU_00000001"},
    {adm::IdKind::audioTrackUid, "ATU_FFFFFFFF", true, 0xffffffff, "ATU_ffffffff"},
    // Malformed: wrong prefix, digit count, separator, digits or trailing text.
    {adm::IdKind::audioProgramme, "APG_1001", false, 0, ""},
    {adm::IdKind::audioObject, "ao_1001", false, 0, ""},
    {adm::IdKind::audioObject, "AO_10001", false, 0, ""},
    {adm::IdKind::audioObject, "AO_101", false, 0, ""},
    {adm::IdKind::audioObject, "AO_10g1", false, 0, ""},
    {adm::IdKind::audioObject, "AO_1001 ", false, 0, ""},
    {adm::IdKind::audioObject, "", false, 0, ""},
    {adm::IdKind::audioPackFormat, "AC_00010002", false, 0, ""},
    {adm::IdKind::audioBlockFormat, "AB_00031001-00000002", false, 0, ""},
    {adm::IdKind::audioBlockFormat, "AB_00031001_0000002", false, 0, ""},
    {adm::IdKind::audioTrackFormat, "AT_00031001", false, 0, ""},
    {adm::IdKind::audioTrackFormat, "AT_00031001_", false, 0, ""},
    {adm::IdKind::audioTrackUid, "ATU_0000001", false, 0, ""},
};

TEST(AdmId, ReadsAndWritesEveryKind)
{
    for (const IdCase& c : idCases)
    {
        SCOPED_TRACE(c.text);
        const auto value = adm::parseIdValue(c.kind, c.text);
        // Asserted because the value is read below. A row that disagrees ends the test, so later
        // rows are not tried.
        ASSERT_EQ(value.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(*value, c.value);
        EXPECT_EQ(adm::formatId(c.kind, *value), c.formatted);
    }
}

TEST(AdmId, TypedIdsCompareByValue)
{
    const auto upper = adm::AudioObjectId::parse("AO_ABCD");
    const auto lower = adm::AudioObjectId::parse("AO_abcd");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(*upper, *lower);
    EXPECT_EQ(upper->text(), "AO_abcd");
    // Order follows the number: 0x1001 is below 0xabcd.
    EXPECT_LT(*adm::AudioObjectId::parse("AO_1001"), *upper);
    // Well formed, but a pack ID, so the object type refuses it.
    EXPECT_FALSE(adm::AudioObjectId::parse("AP_00010001"));
}
} // namespace

/*
 * Checks how the track table is made from a file's chna entries and its ADM document: one row per
 * audio track with a kind, a name, the owning object's ID and a weight. Generated documents cover
 * the rules one at a time, and a last test runs the same path over WAV fixtures. A chna entry
 * leads from a one-based track index to a channel format, which decides kind, label and weight,
 * and through its track UID to an object, which gives the owner. buildTrackTable takes a parsed
 * document and parseAndBuildTrackTable parses by itself; both must agree.
 */
#include "model/track_table.h"

#include "model/bw64_reader.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace quillon;

namespace quillon
{
// GoogleTest and std::vector find PrintTo and operator== through the namespace of TrackRow, so
// both must stay in quillon. In the unnamed namespace below, the comparison of vectors would not
// compile and failures would not use this text.
void PrintTo(const TrackRow& row, std::ostream* out)
{
    *out << "{" << row.index << ", kind " << static_cast<int>(row.kind) << ", \"" << row.name << "\", \""
         << row.objectId << "\", " << row.weight << "}";
}

// Weights are compared exactly, which works because the expected ones are the plain literals 0, 1
// and 1.41f. The index takes part too, so rows must also come in the right order.
bool operator==(const TrackRow& a, const TrackRow& b)
{
    return a.index == b.index && a.kind == b.kind && a.name == b.name && a.objectId == b.objectId &&
           a.weight == b.weight;
}
} // namespace quillon

namespace
{
/** A channel format of a generated document: ID, name, type and the contents of its one block. */
struct Channel
{
    // Must begin with a three-character prefix such as AC_, which document() cuts off to form the
    // block's ID.
    std::string id;
    std::string name;
    std::string type;
    // Raw XML, so a case can give a speaker label, a position, an HOA element or nothing at all.
    std::string block;
};

/** An audioObject of a generated document and the track UIDs it references (declared for it). */
struct Object
{
    std::string id;
    std::string name;
    // The same UID may stand in several objects; the last of them in the document then owns the
    // track.
    std::vector<std::string> uids;
};

std::string position(const std::string& coordinate, double value)
{
    // std::to_string writes six decimals, so 29.9 becomes 29.900000 and stays below the elevation
    // of 30 that a neighbouring case tests.
    return "<position coordinate=\"" + coordinate + "\">" + std::to_string(value) + "</position>";
}

/** A DirectSpeakers block: its speaker label (none when empty) and its polar position. */
std::string speaker(const std::string& label, double azimuth, double elevation = 0.0)
{
    // With an empty label the element is left out, so the row falls back on the channel's name or,
    // without one, on "Track n".
    const std::string labelElement = label.empty() ? "" : "<speakerLabel>" + label + "</speakerLabel>";
    return labelElement + position("azimuth", azimuth) + position("elevation", elevation);
}

std::string polar(double azimuth, double elevation = 0.0)
{
    return position("azimuth", azimuth) + position("elevation", elevation);
}

// Here the angles have to be worked out from the coordinates: x = -1, y = 0 is azimuth 90, and x =
// 1, y = 0, z = 1 is elevation 45.
std::string cartesian(double x, double y, double z)
{
    return "<cartesian>1</cartesian>" + position("X", x) + position("Y", y) + position("Z", z);
}

/** An audioFormatExtended document of these channel formats and objects, with the objects' track UIDs. */
std::string document(const std::vector<Channel>& channels, const std::vector<Object>& objects,
                     const std::string& extra = "")
{
    // Channels come first, then objects, then the track UIDs. The audioTrackUID elements carry
    // nothing but the UID: their link to a track format is left to the chna entries, so a case can
    // change the mapping without touching the XML.
    std::string xml = "<audioFormatExtended>";
    for (const auto& channel : channels)
    {
        xml += "<audioChannelFormat audioChannelFormatID=\"" + channel.id + "\"";
        if (!channel.name.empty())
            xml += " audioChannelFormatName=\"" + channel.name + "\"";
        xml += " typeDefinition=\"" + channel.type + "\">";
        // substr(3) drops "AC_", so AC_00011001 gives the block AB_00011001_00000001. An ID
        // shorter than three characters would throw here.
        xml += "<audioBlockFormat audioBlockFormatID=\"AB_" + channel.id.substr(3) + "_00000001\">" + channel.block +
               "</audioBlockFormat></audioChannelFormat>";
    }
    // UIDs to declare, in order of first use. The list keeps a UID that two objects share from
    // being declared twice.
    std::vector<std::string> declared;
    for (const auto& object : objects)
    {
        xml += "<audioObject audioObjectID=\"" + object.id + "\"";
        if (!object.name.empty())
            xml += " audioObjectName=\"" + object.name + "\"";
        xml += ">";
        for (const auto& uid : object.uids)
        {
            xml += "<audioTrackUIDRef>" + uid + "</audioTrackUIDRef>";
            // The search is exact, so two spellings of a UID that differ in case would be declared
            // separately.
            if (std::find(declared.begin(), declared.end(), uid) == declared.end())
                declared.push_back(uid);
        }
        xml += "</audioObject>";
    }
    for (const auto& uid : declared)
        xml += "<audioTrackUID UID=\"" + uid + "\"/>";
    // The extra elements go inside the root, after the rest; the case with its own stream and
    // track formats uses this.
    return xml + extra + "</audioFormatExtended>";
}

AdmData admWith(const std::string& axml, std::vector<ChnaEntry> chna)
{
    AdmData adm;
    adm.axml = axml;
    adm.chna = std::move(chna);
    return adm;
}

// The index counts from 0 while chna entries and default names count from 1, so row(0, ...)
// belongs to entry 1 and is called "Track 1" by default. The default owner and weight are those of
// a row that nothing has changed.
TrackRow row(int index, TrackKind kind, std::string name, std::string objectId = "", float weight = 1.0f)
{
    return TrackRow{index, kind, std::move(name), std::move(objectId), weight};
}

constexpr auto speakerKind = TrackKind::speaker;
constexpr auto lfeKind = TrackKind::lfe;
constexpr auto objectKind = TrackKind::object;
constexpr auto unrecognised = TrackKind::unrecognised;

// The shared channels sit on both sides of the weight rule: frontLeft at azimuth 30 weighs 1,
// while surroundLeft at 110 and voiceChannel at x = -1, which is azimuth 90, weigh 1.41.
const Channel frontLeft{"AC_00011001", "FrontLeft", "DirectSpeakers", speaker("M+030", 30)};
const Channel surroundLeft{"AC_00011002", "SurroundLeft", "DirectSpeakers", speaker("M+110", 110)};
const Channel voiceChannel{"AC_00031001", "Voice", "Objects", cartesian(-1, 0, 0)};
// A chna entry must name ATU_00000001 for its track to get this owner.
const Object voice{"AO_1001", "Voice", {"ATU_00000001"}};
} // namespace

TEST(BuildTrackTable, RowsFromChnaAndDocument)
{
    // Entries apply in chna order, each over the row the earlier ones left. A channel format that
    // is found replaces kind and weight; an owner replaces the ID and, unless the row is a speaker
    // or LFE, the name. What an entry fails to find stays: after ATU_00000009 with AT_00039999_01
    // the row is still Voice at 1.41.
    struct Case
    {
        const char* name;
        // IDs match whatever the case of their hexadecimal digits, while the prefix must be exact:
        // AT_0003100A_01 finds AC_0003100a, but at_00031001_01 finds nothing. The owner's ID comes
        // out in lower case, so AO_100B is expected as AO_100b.
        std::string axml;
        // In order: one-based track index, track UID, track format reference and pack reference.
        // With an empty UID no object owns the track.
        std::vector<ChnaEntry> chna;
        // Sets the number of rows, whatever the chna holds: 0 and -3 give an empty table, and
        // entries for track 0 or beyond the count are dropped.
        int trackCount;
        std::vector<TrackRow> expected;
    };
    // This block has neither label nor position, and its tracks stay unrecognised with weight 1.
    const std::string hoa = "<hoa/>";
    // The weight comes from the position: azimuths of 60, -90 and 110 give 1.41, while 30 and
    // 120.5 give 1. Height cancels the raise: at azimuth -110 an elevation of 29.9 still gives
    // 1.41 but 30 gives 1, and so does cartesian(1, 0, 1) at 45 degrees up. An LFE row weighs 0
    // wherever it sits, and an object without a position keeps 1.
    const std::vector<Case> cases = {
        {"no tracks", document({frontLeft}, {}), {{1, "ATU_00000001", "AT_00011001_01", ""}}, 0, {}},
        {"negative track count", document({frontLeft}, {}), {{1, "ATU_00000001", "AT_00011001_01", ""}}, -3, {}},
        {"index 0 and above the track count change nothing",
         document({frontLeft}, {voice}),
         {{0, "ATU_00000001", "AT_00011001_01", ""}, {3, "ATU_00000001", "AT_00011001_01", ""}},
         2,
         {row(0, unrecognised, "Track 1"), row(1, unrecognised, "Track 2")}},
        {"tracks without a chna entry keep their defaults",
         document({frontLeft}, {}),
         {{2, "ATU_00000001", "AT_00011001_01", ""}},
         3,
         {row(0, unrecognised, "Track 1"), row(1, speakerKind, "L"), row(2, unrecognised, "Track 3")}},
        {"speakers: the weight follows the position, not the label",
         document({frontLeft,
                   surroundLeft,
                   {"AC_00011003", "", "DirectSpeakers", speaker("M+110", 30)},
                   {"AC_00011004", "", "DirectSpeakers", speaker("M+030", -90)},
                   {"AC_00011005", "", "DirectSpeakers", speaker("M-110", -110, 30)},
                   {"AC_00011006", "", "DirectSpeakers", speaker("M-110", -110, 29.9)},
                   {"AC_00011007", "", "DirectSpeakers", speaker("M+060", 60)},
                   {"AC_00011008", "", "DirectSpeakers", speaker("M+135", 120.5)}},
                  {}),
         {{1, "", "AT_00011001_01", ""},
          {2, "", "AT_00011002_01", ""},
          {3, "", "AT_00011003_01", ""},
          {4, "", "AT_00011004_01", ""},
          {5, "", "AT_00011005_01", ""},
          {6, "", "AT_00011006_01", ""},
          {7, "", "AT_00011007_01", ""},
          {8, "", "AT_00011008_01", ""}},
         8,
         {row(0, speakerKind, "L"), row(1, speakerKind, "Ls", "", 1.41f), row(2, speakerKind, "Ls"),
          row(3, speakerKind, "L", "", 1.41f), row(4, speakerKind, "Rs"), row(5, speakerKind, "Rs", "", 1.41f),
          row(6, speakerKind, "Lw", "", 1.41f), row(7, speakerKind, "Lrs")}},
        {"speaker labels: URN, room-centric, none (the channel's name), neither label nor name",
         document({{"AC_00011001", "", "DirectSpeakers", speaker("urn:itu:bs:2051:0:speaker:U+045", 45, 30)},
                   {"AC_00011002", "", "DirectSpeakers", speaker("RC_Lc", 15)},
                   {"AC_00011003", "MyCentre", "DirectSpeakers", speaker("", 0)},
                   {"AC_00011004", "", "DirectSpeakers", speaker("", 0)}},
                  {}),
         {{1, "", "AT_00011001_01", ""},
          {2, "", "AT_00011002_01", ""},
          {3, "", "AT_00011003_01", ""},
          {4, "", "AT_00011004_01", ""}},
         4,
         {row(0, speakerKind, "Ltf"), row(1, speakerKind, "Lc"), row(2, speakerKind, "MyCentre"),
          row(3, speakerKind, "Track 4")}},
        {"LFE by label, raw label or name, in any case",
         document({{"AC_00011001", "", "DirectSpeakers", speaker("LFE1", 0, -30)},
                   {"AC_00011002", "", "DirectSpeakers", speaker("urn:itu:bs:2051:0:speaker:LFE2", 45, -30)},
                   {"AC_00011003", "", "DirectSpeakers", speaker("lfe", 90)},
                   {"AC_00011004", "SubLfe", "DirectSpeakers", speaker("M+000", 90)},
                   {"AC_00011005", "LowFrequencyEffects", "DirectSpeakers", speaker("", 90)},
                   {"AC_00011006", "", "DirectSpeakers", speaker("RC_LfeLeft", 90)},
                   {"AC_00011007", "Lfe", "Objects", polar(0)}},
                  {}),
         {{1, "", "AT_00011001_01", ""},
          {2, "", "AT_00011002_01", ""},
          {3, "", "AT_00011003_01", ""},
          {4, "", "AT_00011004_01", ""},
          {5, "", "AT_00011005_01", ""},
          {6, "", "AT_00011006_01", ""},
          {7, "", "AT_00011007_01", ""}},
         7,
         {row(0, lfeKind, "LFE", "", 0.0f), row(1, lfeKind, "LFE2", "", 0.0f), row(2, lfeKind, "lfe", "", 0.0f),
          row(3, lfeKind, "C", "", 0.0f),
          // "LowFrequencyEffects" holds no "LFE": a speaker, named after its channel.
          row(4, speakerKind, "LowFrequencyEffects", "", 1.41f), row(5, lfeKind, "LfeLeft", "", 0.0f),
          // Only DirectSpeakers channels can be the LFE.
          row(6, objectKind, "Track 7")}},
        {"an object track takes its owner's ID and name; weight from the first block",
         document({voiceChannel}, {voice}),
         {{1, "ATU_00000001", "AT_00031001_01", "AP_00031001"}},
         1,
         {row(0, objectKind, "Voice", "AO_1001", 1.41f)}},
        {"objects: polar, cartesian up, no position",
         document({{"AC_00031001", "", "Objects", polar(-100, 10)},
                   {"AC_00031002", "", "Objects", cartesian(1, 0, 1)},
                   {"AC_00031003", "", "Objects", ""},
                   {"AC_00031004", "", "Objects", cartesian(0, 1, 0)}},
                  {}),
         {{1, "", "AT_00031001_01", ""},
          {2, "", "AT_00031002_01", ""},
          {3, "", "AT_00031003_01", ""},
          {4, "", "AT_00031004_01", ""}},
         4,
         {row(0, objectKind, "Track 1", "", 1.41f), row(1, objectKind, "Track 2"), row(2, objectKind, "Track 3"),
          row(3, objectKind, "Track 4")}},
        {"two tracks of one object",
         document({voiceChannel, {"AC_00031002", "", "Objects", polar(0)}},
                  {{"AO_1002", "Choir", {"ATU_00000001", "ATU_00000002"}}}),
         {{1, "ATU_00000001", "AT_00031001_01", ""}, {2, "ATU_00000002", "AT_00031002_01", ""}},
         2,
         {row(0, objectKind, "Choir", "AO_1002", 1.41f), row(1, objectKind, "Choir", "AO_1002")}},
        {"a speaker track keeps its label under its object; an object without a name gives its ID",
         document({frontLeft, voiceChannel}, {{"AO_1003", "Bed", {"ATU_00000001"}}, {"AO_1004", "", {"ATU_00000002"}}}),
         {{1, "ATU_00000001", "AT_00011001_01", ""}, {2, "ATU_00000002", "AT_00031001_01", ""}},
         2,
         {row(0, speakerKind, "L", "AO_1003"), row(1, objectKind, "AO_1004", "AO_1004", 1.41f)}},
        {"a later object referencing the same UID becomes its owner",
         document({voiceChannel}, {{"AO_1001", "First", {"ATU_00000001"}}, {"AO_1002", "Second", {"ATU_00000001"}}}),
         {{1, "ATU_00000001", "AT_00031001_01", ""}},
         1,
         {row(0, objectKind, "Second", "AO_1002", 1.41f)}},
        {"HOA tracks stay unrecognised but take their owner's name",
         document({{"AC_00041001", "W", "HOA", hoa}, {"AC_00041002", "Y", "HOA", hoa}},
                  {{"AO_1001", "Ambience", {"ATU_00000001", "ATU_00000002"}}}),
         {{1, "ATU_00000001", "AT_00041001_01", ""}, {2, "ATU_00000002", "AT_00041002_01", ""}},
         2,
         {row(0, unrecognised, "Ambience", "AO_1001"), row(1, unrecognised, "Ambience", "AO_1001")}},
        {"track format references: AT_ gives AC_, AC_ used itself (cut to 11), too short finds nothing",
         document({frontLeft, surroundLeft, voiceChannel}, {voice}),
         {{1, "", "AT_00011001_01", ""},
          {2, "", "AC_00011002", ""},
          {3, "", "AC_00011002xyz", ""},
          {4, "ATU_00000001", "AT_123", ""},
          {5, "", "AT_0001100", ""},
          {6, "", "AP_00011001", ""},
          {7, "ATU_00000001", "", ""}},
         7,
         {row(0, speakerKind, "L"), row(1, speakerKind, "Ls", "", 1.41f), row(2, speakerKind, "Ls", "", 1.41f),
          // No channel format: kind and weight stay, the owner still names the track.
          row(3, unrecognised, "Voice", "AO_1001"), row(4, unrecognised, "Track 5"), row(5, unrecognised, "Track 6"),
          row(6, unrecognised, "Voice", "AO_1001")}},
        {"several entries on one track: each applies over the earlier result",
         document({voiceChannel, frontLeft},
                  {{"AO_1001", "Voice", {"ATU_00000001"}}, {"AO_1002", "Bed", {"ATU_00000002"}}}),
         {{1, "ATU_00000001", "AT_00031001_01", ""}, {1, "ATU_00000002", "AT_00011001_01", ""}},
         1,
         {row(0, speakerKind, "L", "AO_1002")}},
        {"an entry without a channel format or owner leaves the earlier result",
         document({voiceChannel}, {voice}),
         {{1, "ATU_00000001", "AT_00031001_01", ""}, {1, "ATU_00000009", "AT_00039999_01", ""}},
         1,
         {row(0, objectKind, "Voice", "AO_1001", 1.41f)}},
        {"upper-case hexadecimal in the chna finds lower-case IDs",
         document(
             {{"AC_0003100a", "", "Objects", polar(90)}, {"AC_0001100b", "", "DirectSpeakers", speaker("M-030", -30)}},
             {{"AO_100a", "Hex", {"ATU_0000000a"}}}),
         {{1, "ATU_0000000A", "AT_0003100A_01", ""}, {2, "", "AC_0001100B", ""}},
         2,
         {row(0, objectKind, "Hex", "AO_100a", 1.41f), row(1, speakerKind, "R")}},
        {"lower-case hexadecimal in the chna finds upper-case IDs",
         document({{"AC_0003100A", "", "Objects", polar(90)}}, {{"AO_100B", "Hex", {"ATU_0000000B"}}}),
         {{1, "ATU_0000000b", "AT_0003100a_01", ""}},
         1,
         {row(0, objectKind, "Hex", "AO_100b", 1.41f)}},
        {"prefixes stay exact",
         document({voiceChannel}, {voice}),
         {{1, "atu_00000001", "at_00031001_01", ""}},
         1,
         {row(0, unrecognised, "Track 1")}},
        {"common definitions: a bed of the BS.2094 formats",
         document({}, {}),
         {{1, "", "AT_00010001_01", ""},
          {2, "", "AT_00010002_01", ""},
          {3, "", "AT_00010003_01", ""},
          {4, "", "AT_00010004_01", ""},
          {5, "", "AT_00010005_01", ""},
          {6, "", "AT_0001000D_01", ""}},
         6,
         {row(0, speakerKind, "L"), row(1, speakerKind, "R"), row(2, speakerKind, "C"),
          row(3, lfeKind, "LFE", "", 0.0f), row(4, speakerKind, "Ls", "", 1.41f), row(5, speakerKind, "Ltf")}},
        {"a track format numbered apart from its channel format is followed to it",
         document({{"AC_00031005", "", "Objects", polar(90)}}, {voice},
                  "<audioStreamFormat audioStreamFormatID=\"AS_00031001\" formatDefinition=\"PCM\">"
                  "<audioChannelFormatIDRef>AC_00031005</audioChannelFormatIDRef></audioStreamFormat>"
                  "<audioTrackFormat audioTrackFormatID=\"AT_00031001_01\" formatDefinition=\"PCM\">"
                  "<audioStreamFormatIDRef>AS_00031001</audioStreamFormatIDRef></audioTrackFormat>"),
         {{1, "ATU_00000001", "AT_00031001_01", ""}},
         1,
         {row(0, objectKind, "Voice", "AO_1001", 1.41f)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AdmData adm = admWith(c.axml, c.chna);
        const ParsedAdm parsed = parseAdmXml(adm);
        // A null document would leave the rows at their defaults and blur a mistake in the case's
        // XML, so the test ends here with the parser's message.
        ASSERT_NE(parsed.document, nullptr) << parsed.error;
        // The two entry points must give one and the same table, whether or not the caller has
        // parsed the document already.
        EXPECT_EQ(buildTrackTable(adm, parsed, c.trackCount), c.expected);
        EXPECT_EQ(parseAndBuildTrackTable(adm, c.trackCount), c.expected);
    }
}

TEST(BuildTrackTable, WithoutDocumentEveryRowKeepsItsDefault)
{
    // The same rows as for tracks that no entry reaches: kind unrecognised, name by number, no
    // owner, weight 1.
    const std::vector<TrackRow> defaults = {row(0, unrecognised, "Track 1"), row(1, unrecognised, "Track 2"),
                                            row(2, unrecognised, "Track 3")};
    // This entry would make track 1 the L of the common definitions, so a default row shows that
    // without a document these are not applied either.
    const std::vector<ChnaEntry> chna = {{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"}};
    // The axml here is complete, but the null parse result counts: the table is built from what is
    // passed in, not by parsing again.
    EXPECT_EQ(buildTrackTable(admWith(document({}, {}), chna), ParsedAdm{nullptr, "not parsed"}, 3), defaults);
    // Four texts that give no usable document: an empty one, an element left open, a root without
    // audioFormatExtended, and an object that refers to a track UID declared nowhere.
    for (const std::string axml : {"", "<audioFormatExtended>", "<ebuCoreMain/>",
                                   "<audioFormatExtended><audioObject audioObjectID=\"AO_1001\">"
                                   "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>"
                                   "</audioFormatExtended>"})
        EXPECT_EQ(parseAndBuildTrackTable(admWith(axml, chna), 3), defaults) << axml;
}

TEST(ChannelFormatIdFor, References)
{
    // AT_ needs eight characters after it, eleven in all: AT_00031001_01 gives AC_00031001,
    // AT_0003100 gives nothing. An AC_ reference is cut to eleven characters, but a shorter one
    // passes as it is, as AC_1 does. The other prefixes here, lower-case at_ included, give an
    // empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AT_00031001_01", "AC_00031001"},
        {"AT_0001000d_01", "AC_0001000d"},
        {"AT_00031001", "AC_00031001"},
        {"AT_0003100", ""},
        {"AT_123", ""},
        {"AC_00031001", "AC_00031001"},
        {"AC_00031001_01", "AC_00031001"},
        {"AC_1", "AC_1"},
        {"AC_", "AC_"},
        {"AP_00031001", ""},
        {"at_00031001_01", ""},
        {"", ""},
    };
    for (const auto& [reference, expected] : cases)
        EXPECT_EQ(channelFormatIdFor(reference), expected) << reference;
}

TEST(ContainsLfe, AnywhereInAnyCase)
{
    // The match ignores case and may start anywhere, so SubLfe counts, but the letters must be
    // adjacent, so "L F E" does not. One entry puts bytes above 127 in front of the match, which
    // must not disturb it; its \x89 escape ends at L because L is not a hexadecimal digit.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"LFE", true},
        {"lfe", true},
        {"LFE1", true},
        {"SubLfe", true},
        {"urn:itu:bs:2051:0:speaker:LFE2", true},
        {"xLfEx", true},
        {"LF", false},
        {"L F E", false},
        {"", false},
        {"LowFrequencyEffects", false},
        {"\xC3\x89LFE", true},
        {"Left", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(containsLfe(text), expected) << text;
}

namespace
{
/** The track table that a reader of a shared fixture's `chna` and `axml` expects, by path below adm-wav. */
const std::map<std::string, std::vector<TrackRow>> fixtureTables = {
    // Two stereo objects on the common definitions' FrontLeft / FrontRight.
    {"bmx/adm_1.wav",
     {row(0, speakerKind, "L", "AO_1001"), row(1, speakerKind, "R", "AO_1001"), row(2, speakerKind, "L", "AO_1002"),
      row(3, speakerKind, "R", "AO_1002")}},
    // Two objects, then track 3 carries two UIDs (U-030, then M+045 applied over it) and track 4 the LFE.
    {"ear/test_bwf.wav",
     {row(0, objectKind, "unnamed", "AO_1001"), row(1, objectKind, "unnamed", "AO_1002"),
      row(2, speakerKind, "M+045", "AO_1004"), row(3, lfeKind, "LFE", "AO_1005", 0.0f)}},
    // Three objects share one UID: the last one owns it; the object sits at azimuth -102.6.
    {"eps/aos_sharing_atu-some_without_parent.wav", {row(0, objectKind, "3rd AO", "AO_1003", 1.41f)}},
    {"eps/three_ao-one_atu.wav", {row(0, objectKind, "3rd AO", "AO_1003", 1.41f)}},
    {"eps/channels_mono_adm.wav", {row(0, speakerKind, "C", "AO_1001")}},
    {"eps/channels_stereo_adm.wav", {row(0, speakerKind, "L", "AO_1001"), row(1, speakerKind, "R", "AO_1001")}},
    // No axml chunk at all, and a chna of no track.
    {"eps/chna-zero-tracks.wav", {row(0, unrecognised, "Track 1")}},
    // First-order HOA of the common definitions, in an object named "Track 2".
    {"eps/hoa_4ch_1stOrderAmbix_commondef.wav",
     {row(0, unrecognised, "Track 2", "AO_1001"), row(1, unrecognised, "Track 2", "AO_1001"),
      row(2, unrecognised, "Track 2", "AO_1001"), row(3, unrecognised, "Track 2", "AO_1001")}},
    // Its own HOA pack; track formats AT_0001100x_01 lead to the channel formats AC_0004100x.
    {"eps/hoa_4ch_bwf_1stOrderAmbix.wav",
     {row(0, unrecognised, "HOA", "AO_1001"), row(1, unrecognised, "HOA", "AO_1001"),
      row(2, unrecognised, "HOA", "AO_1001"), row(3, unrecognised, "HOA", "AO_1001")}},
    {"eps/jp_1_no_jump_position.wav", {row(0, objectKind, "Test: No JP", "AO_1001")}},
    {"eps/jp_2_jump_position_no_interpolate.wav", {row(0, objectKind, "Test: JPnoI", "AO_1001")}},
    {"eps/jp_3_jump_position_interpolate.wav", {row(0, objectKind, "Test: JPI", "AO_1001")}},
    {"eps/jp_4_zero_length.wav", {row(0, objectKind, "Test: ZL", "AO_1001")}},
    {"eps/nesting1-1ao_with_1pf_reffing_1pf.wav",
     {row(0, objectKind, "audObj", "AO_1001"), row(1, objectKind, "audObj", "AO_1001")}},
    // DirectSpeakers channels without speaker labels: named after their channel formats.
    {"eps/nesting1b-same_for_directspeakers.wav",
     {row(0, speakerKind, "1st CF (parent pack)", "AO_1001"), row(1, speakerKind, "2nd CF (child pack)", "AO_1001")}},
    {"eps/nesting2-1ao_with_2pf_each_with_1cf.wav",
     {row(0, objectKind, "audObj", "AO_1001"), row(1, objectKind, "audObj", "AO_1001")}},
    // The parent object references only objects: the children own the tracks.
    {"eps/nesting3-1ao_reffing_2ao_each_with_1pf_with_1cf.wav",
     {row(0, objectKind, "Child AO 1", "AO_1002"), row(1, objectKind, "Child AO 2", "AO_1003")}},
    {"eps/nesting4-1ao_reffing_1ao_both_with_1pf_with_1cf.wav",
     {row(0, objectKind, "Parent AO", "AO_1001"), row(1, objectKind, "Child AO", "AO_1002")}},
    {"eps/nesting5-1ao_with_1pf_with_2cf.wav",
     {row(0, objectKind, "audObj", "AO_1001"), row(1, objectKind, "audObj", "AO_1001")}},
    // Two channels, one chna entry.
    {"eps/nesting6-2ao_both_reffing_1ao_with_1pf_with_1cf.wav",
     {row(0, objectKind, "Child AO", "AO_1003"), row(1, unrecognised, "Track 2")}},
    {"eps/nesting6b-2ao_parents_1ao_child_shared_and_1ao_child_with_one_parent.wav",
     {row(0, objectKind, "Shared Child AO", "AO_1003", 1.41f), row(1, objectKind, "Child of AO 2", "AO_1004", 1.41f)}},
    // Track format AT_00031002_01 carries the one channel format AC_00031001 (there is no AC_00031002).
    {"eps/nesting7-2ao_with_1pf_each_reffing_same_1cf.wav",
     {row(0, objectKind, "1st AO", "AO_1001"), row(1, objectKind, "2nd AO", "AO_1002")}},
    {"eps/nesting8-2ao_reffing_same_1pf_with_1cf.wav",
     {row(0, objectKind, "1st AO", "AO_1001"), row(1, objectKind, "2nd AO", "AO_1002")}},
    // One object, three UIDs at azimuths -102.6, -15 and 40.4.
    {"eps/one_ao-multiple_uid.wav",
     {row(0, objectKind, "AO", "AO_1001", 1.41f), row(1, objectKind, "AO", "AO_1001"),
      row(2, objectKind, "AO", "AO_1001")}},
    {"eps/panned_noise_adm.wav", {row(0, objectKind, "Noise", "AO_1001")}},
    {"eps/two_object_pack_adm.wav", {row(0, objectKind, "Main", "AO_1001"), row(1, objectKind, "Main", "AO_1001")}},
    // Objects named "": their ID is their name, but a speaker keeps its label.
    {"eps/two_prog.wav", {row(0, speakerKind, "C", "AO_1001")}},
    {"eps/two_prog_st.wav", {row(0, speakerKind, "R", "AO_1001"), row(1, speakerKind, "L", "AO_1001")}},
    // The lower-case reference AT_0001000d_01: the common TopFrontLeft (U+030, 30 degrees up).
    {"eps/unsorted_and_missing_tracks_tests/ds-all-tfs-not-in-pf.wav", {row(0, speakerKind, "Ltf", "AO_1001")}},
};
} // namespace

// The fixture folder and fixtureTables must match both ways: a file without an entry fails inside
// the loop, an entry without a file fails at the end.
TEST(TrackTableFixtures, EveryFileGivesTheTableItsChnaAndAxmlDescribe)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath("adm-wav"));
    const auto root = quillon::testing::fixturePath("adm-wav");
    std::set<std::string> seen;
    for (const auto& path : quillon::testing::fixtureFiles("adm-wav", ".wav"))
    {
        // generic_string() uses forward slashes on each platform, as the keys of fixtureTables do;
        // string() would give backslashes on Windows and no key would match.
        const std::string relative = std::filesystem::relative(path, root).generic_string();
        SCOPED_TRACE(relative);
        seen.insert(relative);
        const auto expected = fixtureTables.find(relative);
        // This also guards expected->second further down, which must not be read at end(). An
        // ASSERT leaves the whole test, so files after an unknown one are not compared.
        ASSERT_NE(expected, fixtureTables.end()) << "not in the table";
        // The row count comes from the file's channels, not from its chna. This is how the file
        // with a chna of no track still gives one row, and how a second channel without an entry
        // gives "Track 2".
        const int channels = bw64::Bw64Reader(path.string()).channels();
        // A file that yields no ADM data is treated as having empty axml and chna, and so gives
        // default rows.
        const AdmData adm = readAdmData(path.string()).value_or(AdmData{});
        EXPECT_EQ(parseAndBuildTrackTable(adm, channels), expected->second);
    }
    // Each path in seen was found in the table by the check in the loop, so equal sizes mean that
    // no table entry was left unmet.
    EXPECT_EQ(seen.size(), fixtureTables.size()) << "a file of the table is missing";
}

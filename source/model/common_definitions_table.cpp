/*
 * Builds the common definitions from a few compact tables and serves them as read-only views. The
 * speaker, layout, ear and HOA tables hold only numbers and short names; the add functions expand
 * them into channel, pack, stream and track records, writing IDs with formatId. Text made on the
 * way is kept in Storage, since the records hold views and spans only. Elements refer to each
 * other by ID text, not by pointer. The table's spans are taken last, once the record lists have
 * stopped growing, and a function-local static then owns everything.
 */
#include "model/common_definitions_table.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillon
{
namespace
{
/** One DirectSpeakers speaker of BS.2051 as BS.2094 numbers it: the low 16 bits of its channel format ID, its
    name, its BS.2051 label (the speaker label is the label's URN) and its nominal position (distance 1). */
struct Speaker
{
    // Forms the four digits after the type in the speaker's AC_, AB_, AS_ and AT_ IDs, so it must
    // be unique within the table.
    unsigned number;
    const char* name;
    // Only the end of the label's URN; addDirectSpeakers puts the common prefix in front.
    const char* label;
    double azimuth;
    double elevation;
    // Goes to the azimuth's screenEdgeLock. The default lets ordinary rows stop after the
    // elevation, while the LFE rows must spell out an empty lock to reach the frequency.
    const char* azimuthLock = "";
    double lowPassHertz = 0.0; ///< the LFE channels' low-pass frequency; 0 for none
};

// In hertz, shared by the three LFE rows.
constexpr double lfeCutoff = 120.0;

// clang-format off
const Speaker speakers[] = {
    {0x01, "FrontLeft", "M+030", 30.0, 0.0},
    {0x02, "FrontRight", "M-030", -30.0, 0.0},
    {0x03, "FrontCentre", "M+000", 0.0, 0.0},
    {0x04, "LowFrequencyEffects", "LFE", 0.0, -30.0, "", lfeCutoff},
    {0x05, "SurroundLeft", "M+110", 110.0, 0.0},
    {0x06, "SurroundRight", "M-110", -110.0, 0.0},
    {0x07, "FrontLeftOfCentre", "M+022", 22.5, 0.0},
    {0x08, "FrontRightOfCentre", "M-022", -22.5, 0.0},
    {0x09, "BackCentre", "M+180", 180.0, 0.0},
    {0x0a, "SideLeft", "M+090", 90.0, 0.0},
    {0x0b, "SideRight", "M-090", -90.0, 0.0},
    {0x0c, "TopCentre", "T+000", 0.0, 90.0},
    {0x0d, "TopFrontLeft", "U+030", 30.0, 30.0},
    {0x0e, "TopFrontCentre", "U+000", 0.0, 30.0},
    {0x0f, "TopFrontRight", "U-030", -30.0, 30.0},
    {0x10, "TopSurroundLeft", "U+110", 110.0, 30.0},
    {0x11, "TopBackCentre", "U+180", 180.0, 30.0},
    {0x12, "TopSurroundRight", "U-110", -110.0, 30.0},
    {0x13, "TopSideLeft", "U+090", 90.0, 30.0},
    {0x14, "TopSideRight", "U-090", -90.0, 30.0},
    {0x15, "BottomFrontCentre", "B+000", 0.0, -30.0},
    {0x16, "BottomFrontLeftMid", "B+045", 45.0, -30.0},
    {0x17, "BottomFrontRightMid", "B-045", -45.0, -30.0},
    {0x18, "FrontLeftWide", "M+060", 60.0, 0.0},
    {0x19, "FrontRightWide", "M-060", -60.0, 0.0},
    {0x1a, "BackLeftMidDiffuse", "M+135_Diff", 135.0, 0.0},
    {0x1b, "BackRightMidDiffuse", "M-135_Diff", -135.0, 0.0},
    {0x1c, "BackLeftMid", "M+135", 135.0, 0.0},
    {0x1d, "BackRightMid", "M-135", -135.0, 0.0},
    {0x1e, "TopBackLeftMid", "U+135", 135.0, 30.0},
    {0x1f, "TopBackRightMid", "U-135", -135.0, 30.0},
    {0x20, "LowFrequencyEffectsL", "LFEL", 45.0, -30.0, "", lfeCutoff},
    {0x21, "LowFrequencyEffectsR", "LFER", -45.0, -30.0, "", lfeCutoff},
    {0x22, "TopFrontLeftMid", "U+045", 45.0, 30.0},
    {0x23, "TopFrontRightMid", "U-045", -45.0, 30.0},
    {0x24, "FrontLeftScreen", "M+SC", 25.0, 0.0, "left"},
    {0x25, "FrontRightScreen", "M-SC", -25.0, 0.0, "right"},
    {0x26, "FrontLeftMid", "M+045", 45.0, 0.0},
    {0x27, "FrontRightMid", "M-045", -45.0, 0.0},
    {0x28, "UpperTopBackCentre", "UH+180", 180.0, 45.0},
};

/** A DirectSpeakers layout: its pack number, the recommendation that defines it (its name is then that
    recommendation's URN for the pack; empty for the layouts of other origin), its name and its speakers as channel
    numbers, in the order the layout lists them. */
struct Layout
{
    unsigned number;
    const char* recommendation;
    const char* name;
    // Each number must occur in the speakers table, because addDirectSpeakers turns it into an AC_
    // ID without looking it up. The list does not own its elements; they last as long as the table
    // it is initialised in.
    std::initializer_list<unsigned> speakers;
};

// The row order is the order of the packs in the result, so rows are not sorted by number: 0x0a
// stands between 0x02 and 0x0b.
const Layout layouts[] = {
    {0x01, "775:3", "mono_(0+1+0)", {0x03}},
    {0x02, "2051:0", "stereo_(0+2+0)", {0x01, 0x02}},
    {0x0a, "775:3", "3.0_(0+3+0)", {0x01, 0x02, 0x03}},
    {0x0b, "775:3", "4.0_(0+4+0)", {0x01, 0x02, 0x03, 0x09}},
    {0x0c, "2051:0", "5.0_(0+5+0)", {0x01, 0x02, 0x03, 0x05, 0x06}},
    {0x03, "2051:0", "5.1_(0+5+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}},
    {0x0d, "", "6.1_(0+6+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09}},
    {0x0e, "", "7.1front_(0+7+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x26, 0x27}},
    {0x0f, "", "7.1back_(0+7+0)", {0x01, 0x02, 0x03, 0x04, 0x0a, 0x0b, 0x1c, 0x1d}},
    {0x04, "2051:0", "7.1top_(2+5+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0d, 0x0f}},
    {0x12, "", "7.1side_5.1+sc_(0+7+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x24, 0x25}},
    {0x13, "", "7.1topside_5.1.2_(2+5+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x13, 0x14}},
    {0x14, "", "9.1screen_5.1.2+sc_(2+7+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x13, 0x14, 0x24, 0x25}},
    {0x16, "", "9.1_7.1.2_(2+7+0)", {0x01, 0x02, 0x03, 0x04, 0x0a, 0x0b, 0x1c, 0x1d, 0x13, 0x14}},
    {0x05, "2051:0", "9.1_5.1.4_(4+5+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0d, 0x0f, 0x10, 0x12}},
    {0x10, "2051:0", "10.1_(4+5+1)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0d, 0x0f, 0x10, 0x12, 0x15}},
    {0x07, "2051:0", "10.2_(3+7+0)", {0x03, 0x01, 0x02, 0x22, 0x23, 0x0a, 0x0b, 0x1c, 0x1d, 0x28, 0x20, 0x21}},
    {0x15, "", "11.1_5.1.4+sc_(4+7+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0d, 0x0f, 0x10, 0x12, 0x24, 0x25}},
    {0x17, "", "11.1_7.1.4_(4+7+0)", {0x01, 0x02, 0x03, 0x04, 0x0a, 0x0b, 0x1c, 0x1d, 0x22, 0x23, 0x1e, 0x1f}},
    {0x08, "2051:0", "13.1_(4+9+0)", {0x01, 0x02, 0x03, 0x04, 0x0a, 0x0b, 0x1c, 0x1d, 0x22, 0x23, 0x1e, 0x1f,
                                       0x24, 0x25}},
    {0x09, "2051:0", "22.2_(9+10+3)", {0x18, 0x19, 0x03, 0x20, 0x1c, 0x1d, 0x01, 0x02, 0x09, 0x21, 0x0a, 0x0b,
                                        0x22, 0x23, 0x0e, 0x0c, 0x1e, 0x1f, 0x13, 0x14, 0x11, 0x15, 0x16, 0x17}},
    {0x11, "", "Auro-3D_(9+9+0)", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0a, 0x0b, 0x1a, 0x1b, 0x0d, 0x0f, 0x0e,
                                    0x10, 0x12, 0x13, 0x14, 0x1e, 0x1f}},
};

/** The two ears of the binaural format. */
const char* const binauralEars[] = {"LeftEar", "RightEar"};

/** The letters FuMa gives the components, in ACN order. */
constexpr char fumaLetters[] = "WYZXVTRSUQOMKLNP";

/** One family of HOA components: its normalisation, the first channel number (ACN 0), the highest order it has
    components for, the first pack number (order 1) and the highest order it has a pack for. */
struct HoaFamily
{
    // Compared with "FuMa" by text to choose the naming scheme, and also stored in each block's
    // HOA parameters.
    const char* normalization;
    // A component's channel number is this plus its ACN. Order 10 ends at ACN 120, so SN3D takes
    // 0x0001 to 0x0079 and stays clear of N3D at 0x0101.
    unsigned firstChannel;
    // For FuMa this may not exceed 3: order 3 ends at ACN 15, the last of the 16 entries in
    // fumaLetters.
    int maxComponentOrder;
    // Packs are numbered consecutively by order from here, so N3D takes 0x0011 to 0x0016.
    unsigned firstPack;
    int maxPackOrder;
};

// addHoa takes the N3D family by its index, 1, so a change of row order must be matched there.
const HoaFamily hoaFamilies[] = {
    {"SN3D", 0x0001, 10, 0x0001, 6},
    {"N3D", 0x0101, 10, 0x0011, 6},
    {"FuMa", 0x0201, 3, 0x0021, 3},
};

/** An HOA pack that is not a full 3D order: a lower-order (nested) pack plus the components of the given ACNs,
    all in the N3D family. */
struct PartialHoaPack
{
    unsigned number;
    const char* name;
    unsigned nestedPack; ///< 0 for none
    // Lists only what the pack adds to its nested one: 0x0112 names ACNs 4 and 8 and gets 0, 1 and
    // 3 through 0x0111.
    std::initializer_list<unsigned> acns;
};

// A nested pack is either the N3D first-order pack, 0x0011, or an earlier row, so it precedes its
// user in the result.
const PartialHoaPack partialHoaPacks[] = {
    {0x0111, "2D_Order1_N3D_ACN", 0, {0, 1, 3}},
    {0x0112, "2D_Order2_N3D_ACN", 0x0111, {4, 8}},
    {0x0210, "2H1P_N3D_ACN", 0x0011, {4, 8}},
    {0x0211, "3H1P_N3D_ACN", 0x0210, {9, 15}},
    {0x0310, "2H1V_N3D_ACN", 0x0011, {4, 5, 7, 8}},
};
// clang-format on

/** Owns every string and list the records point into; deques keep addresses stable while they grow. */
struct Storage
{
    // A vector would not do here: growing it moves the string objects, and a short string may keep
    // its characters inside the object, which would leave earlier views dangling.
    std::deque<std::string> strings;
    std::deque<std::vector<std::string_view>> idLists;
    std::deque<std::vector<CommonBlockFormat>> blockLists;
    std::deque<std::vector<CommonFrequency>> frequencyLists;
    // These four lists may reallocate while records are added, so no span or reference into them
    // may be held before the building is finished.
    std::vector<CommonChannelFormat> channels;
    std::vector<CommonPackFormat> packs;
    std::vector<CommonStreamFormat> streams;
    std::vector<CommonTrackFormat> tracks;
    CommonDefinitionsTable table;

    // The view refers to the stored string, not to the argument, so passing a temporary is fine.
    std::string_view keep(std::string text) { return strings.emplace_back(std::move(text)); }

    // Only the list itself is stored. The texts its views refer to must be literals or have gone
    // through keep.
    std::span<const std::string_view> keepList(std::vector<std::string_view> list)
    {
        return idLists.emplace_back(std::move(list));
    }
};

/** Prefix + type + the number as four lower-case hexadecimal digits: formatId("AC_", "0001", 10) == "AC_0001000a". */
std::string formatId(const char* prefix, const char* type, unsigned number)
{
    char digits[4] = {'0', '0', '0', '0'};
    char hex[8];
    // The mask limits the number to four digits, so the offset 4 - length below cannot go
    // negative. to_chars writes no leading zeros, hence the zero-filled array: 10 gives "a", which
    // lands in the last place as "000a".
    const auto end = std::to_chars(hex, hex + sizeof hex, number & 0xffffu, 16).ptr;
    const auto length = static_cast<std::size_t>(end - hex);
    std::copy(hex, end, digits + (4 - length));
    return std::string(prefix) + type + std::string(digits, 4);
}

/** Adds one channel format with its single block, PCM stream and track, all named after the channel. */
void addChannelWithStream(Storage& storage, const char* type, const char* typeDefinition, unsigned number,
                          std::string_view name, CommonBlockFormat block, std::vector<CommonFrequency> frequencies)
{
    const auto channelId = storage.keep(formatId("AC_", type, number));
    // The block is a by-value copy, so the caller's block keeps its own ID. The suffix numbers the
    // block within its channel, and there is just one.
    block.id = storage.keep(formatId("AB_", type, number) + "_00000001");
    const auto& blocks = storage.blockLists.emplace_back(std::vector<CommonBlockFormat>{block});
    const auto& frequencyList = storage.frequencyLists.emplace_back(std::move(frequencies));
    // The name is stored as a view without a copy, so the caller must pass a literal or a kept
    // string. The frequency and block spans point into the deque entries made above.
    storage.channels.push_back({channelId, name, type, typeDefinition, frequencyList, blocks});

    const auto pcmName = storage.keep("PCM_" + std::string(name));
    const auto streamId = storage.keep(formatId("AS_", type, number));
    const auto trackId = storage.keep(formatId("AT_", type, number) + "_01");
    // The link runs both ways: the stream lists its track, and the track names its stream. Here
    // "0001" is the label of the PCM format, not the channel type, and the empty field is the pack
    // reference.
    storage.streams.push_back({streamId, pcmName, "0001", "PCM", channelId, {}, storage.keepList({trackId})});
    storage.tracks.push_back({trackId, pcmName, "0001", "PCM", streamId});
}

// Each call stores a new string, even for an ID that was written before; references match by their
// text.
std::string_view keepId(Storage& storage, const char* prefix, const char* type, unsigned number)
{
    return storage.keep(formatId(prefix, type, number));
}

void addDirectSpeakers(Storage& storage)
{
    for (const auto& speaker : speakers)
    {
        CommonBlockFormat block;
        block.speakerLabels =
            storage.keepList({storage.keep(std::string("urn:itu:bs:2051:0:speaker:") + speaker.label)});
        block.hasPosition = true;
        block.position = {{speaker.azimuth, speaker.azimuthLock}, {speaker.elevation, ""}, {1.0, ""}};
        std::vector<CommonFrequency> frequencies;
        // Speakers without a low-pass get an empty frequency list.
        if (speaker.lowPassHertz > 0.0)
            frequencies.push_back({"lowPass", speaker.lowPassHertz});
        addChannelWithStream(storage, "0001", "DirectSpeakers", speaker.number, speaker.name, block,
                             std::move(frequencies));
    }
    for (const auto& layout : layouts)
    {
        std::vector<std::string_view> channelIds;
        for (const auto number : layout.speakers)
            channelIds.push_back(keepId(storage, "AC_", "0001", number));
        const std::string recommendation = layout.recommendation;
        // The first branch is wrapped as a view so that both have one type; it can point straight
        // at the literal. Pack 0x02 becomes "urn:itu:bs:2051:0:pack:stereo_(0+2+0)", while 0x0d
        // stays "6.1_(0+6+0)".
        const auto name = recommendation.empty()
                              ? std::string_view(layout.name)
                              : storage.keep("urn:itu:bs:" + recommendation + ":pack:" + layout.name);
        storage.packs.push_back({keepId(storage, "AP_", "0001", layout.number),
                                 name,
                                 "0001",
                                 "DirectSpeakers",
                                 storage.keepList(std::move(channelIds)),
                                 {}});
    }
}

void addBinaural(Storage& storage)
{
    std::vector<std::string_view> channelIds;
    // The ears are numbered from 1 in table order: LeftEar is AC_00050001 and RightEar
    // AC_00050002.
    unsigned number = 1;
    for (const char* ear : binauralEars)
    {
        addChannelWithStream(storage, "0005", "Binaural", number++, ear, {}, {});
        // Reads the ID of the channel just added, so it must directly follow that call. The copied
        // view refers to the kept text, so later growth of the channel list does not affect it.
        channelIds.push_back(storage.channels.back().id);
    }
    storage.packs.push_back({keepId(storage, "AP_", "0005", 1),
                             "Binaural",
                             "0005",
                             "Binaural",
                             storage.keepList(std::move(channelIds)),
                             {}});
}

/** The component name: the FuMa letter, or the normalisation and the ACN ("SN3D_ACN_4"). */
std::string hoaComponentName(const HoaFamily& family, unsigned acn)
{
    // Wrapped in a string_view because comparing two char pointers would compare addresses. The
    // ACN indexes the letters, so ACN 4 is "FuMa_V".
    if (std::string_view(family.normalization) == "FuMa")
        return std::string("FuMa_") + fumaLetters[acn];
    return std::string(family.normalization) + "_ACN_" + std::to_string(acn);
}

/** A family's components in ACN order (ACN = order² + order + degree), one channel each, then one pack per order:
    the pack of the order below (nested) and the components of its own order. */
void addHoaFamily(Storage& storage, const HoaFamily& family)
{
    for (int order = 0; order <= family.maxComponentOrder; ++order)
        for (int degree = -order; degree <= order; ++degree)
        {
            // With degrees running upwards from -order, the ACNs come out without gaps: order 2
            // gives 4 to 8. In N3D, order 2 and degree -2 thus become channel 0x0105.
            const auto acn = static_cast<unsigned>(order * order + order + degree);
            CommonBlockFormat block;
            block.hasHoa = true;
            block.hoa = {order, degree, family.normalization};
            // The component name is a temporary string, so it has to be kept before the records
            // can view it.
            addChannelWithStream(storage, "0004", "HOA", family.firstChannel + acn,
                                 storage.keep(hoaComponentName(family, acn)), block, {});
        }
    const std::string suffix = std::string_view(family.normalization) == "FuMa"
                                   ? std::string("FuMa")
                                   : std::string(family.normalization) + "_ACN";
    // Starts at 1, so the order 0 component gets no pack of its own and is part of the first-order
    // one.
    for (int order = 1; order <= family.maxPackOrder; ++order)
    {
        // Order 1 has no lower pack to nest and so lists ACNs 0 to 3 itself. Higher orders list
        // only their own components: order 2 runs from 4 up to, but not including, 9.
        const auto firstAcn = static_cast<unsigned>(order == 1 ? 0 : order * order);
        const auto endAcn = static_cast<unsigned>((order + 1) * (order + 1));
        std::vector<std::string_view> channelIds;
        for (auto acn = firstAcn; acn < endAcn; ++acn)
            channelIds.push_back(keepId(storage, "AC_", "0004", family.firstChannel + acn));
        std::vector<std::string_view> packIds;
        const auto number = family.firstPack + static_cast<unsigned>(order - 1);
        // The number just below is the pack of the order below, because a family's packs are
        // numbered consecutively.
        if (order > 1)
            packIds.push_back(keepId(storage, "AP_", "0004", number - 1));
        storage.packs.push_back({keepId(storage, "AP_", "0004", number),
                                 storage.keep("3D_order" + std::to_string(order) + "_" + suffix), "0004", "HOA",
                                 storage.keepList(std::move(channelIds)), storage.keepList(std::move(packIds))});
    }
}

void addHoa(Storage& storage)
{
    for (const auto& family : hoaFamilies)
        addHoaFamily(storage, family);
    const auto& n3d = hoaFamilies[1];
    for (const auto& pack : partialHoaPacks)
    {
        std::vector<std::string_view> channelIds;
        // Partial packs add no channels; they refer to those that addHoaFamily made for N3D.
        for (const auto acn : pack.acns)
            channelIds.push_back(keepId(storage, "AC_", "0004", n3d.firstChannel + acn));
        std::vector<std::string_view> packIds;
        if (pack.nestedPack != 0)
            packIds.push_back(keepId(storage, "AP_", "0004", pack.nestedPack));
        storage.packs.push_back({keepId(storage, "AP_", "0004", pack.number), pack.name, "0004", "HOA",
                                 storage.keepList(std::move(channelIds)), storage.keepList(std::move(packIds))});
    }
}

Storage buildStorage()
{
    Storage storage;
    // The order of these three calls sets the order of types in each list: DirectSpeakers,
    // Binaural, then HOA.
    addDirectSpeakers(storage);
    addBinaural(storage);
    addHoa(storage);
    // Must come after the last add call, since a later push_back could reallocate a list and leave
    // its span dangling.
    storage.table = {storage.channels, storage.packs, storage.streams, storage.tracks};
    // The return moves the storage or elides the move. Both keep the vectors' buffers and the
    // deques' elements in place, so the views stay valid; a copy would still point into its
    // source.
    return storage;
}
} // namespace

const CommonDefinitionsTable& commonDefinitionsTable()
{
    // Initialised by the first caller while concurrent ones wait. If building throws, the next
    // call tries again.
    static const Storage storage = buildStorage();
    return storage.table;
}
} // namespace quillon

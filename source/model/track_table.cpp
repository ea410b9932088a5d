/*
 * Builds one row per audio track by joining the file's chna entries with the parsed ADM document.
 * Default rows come first; each entry then finds its channel format, which gives kind, weight and
 * label, and looks up its track UID in a map of owning objects built once beforehand. The kind has
 * to be settled before the owner is applied, because it decides whether the object's name may
 * replace the row's name. The weight comes from the direction of the channel's first block, except
 * for an LFE, which gets zero.
 */
#include "model/track_table.h"

#include "model/channel_weight.h"
#include "model/speaker_label.h"

#include <cmath>
#include <unordered_map>
#include <variant>

namespace quillon
{
namespace
{
constexpr double degreesPerRadian = 180.0 / 3.141592653589793;

// Angles in degrees, with azimuth positive to the left as in ADM.
struct Direction
{
    float azimuth = 0.0f;
    float elevation = 0.0f;
};

/** Azimuth and elevation of a block position in degrees; (0, 0) without a position. */
Direction directionOf(const adm::Position& position)
{
    if (const auto* spherical = std::get_if<adm::SphericalPosition>(&position))
        return {spherical->azimuth, spherical->elevation};
    if (const auto* cartesian = std::get_if<adm::CartesianPosition>(&position))
    {
        const double x = cartesian->x;
        const double y = cartesian->y;
        const double z = cartesian->z.value_or(0.0f);
        // The x axis points right while azimuth grows to the left, hence the minus sign: x = -1, y
        // = 1 gives atan2(1, 1), or 45 degrees, and x = 1, y = 0 gives -90. Elevation is measured
        // against the horizontal distance, so a point straight above, with x = y = 0 and z = 1,
        // gives 90.
        return {static_cast<float>(std::atan2(-x, y) * degreesPerRadian),
                static_cast<float>(std::atan2(z, std::sqrt(x * x + y * y)) * degreesPerRadian)};
    }
    return {};
}

// A block without a position is weighted as azimuth 0, elevation 0, which is straight ahead.
float weightOf(const adm::Position& position)
{
    const Direction direction = directionOf(position);
    return channelWeightFor(direction.azimuth, direction.elevation);
}

/** The audioObject that owns a track UID. */
struct TrackOwner
{
    std::string id;
    std::string name;
};

/** Owners of the track UIDs by UID value; a later object that references a UID replaces the earlier owner. */
std::unordered_map<std::uint64_t, TrackOwner> trackOwners(const adm::Document& document)
{
    std::unordered_map<std::uint64_t, TrackOwner> owners;
    for (const auto& object : document.audioObjects())
    {
        const std::string id = object.id.text();
        // An object without a name is shown under its ID text, so an owner's name is empty only if
        // both are.
        const std::string& name = object.name.empty() ? id : object.name;
        for (const auto* uid : object.trackUids)
            owners[uid->id.value] = TrackOwner{id, name};
    }
    return owners;
}

// The early return also keeps a negative count from being converted to a huge unsigned size.
std::vector<TrackRow> defaultRows(int trackCount)
{
    std::vector<TrackRow> rows;
    if (trackCount <= 0)
        return rows;
    rows.resize(static_cast<std::size_t>(trackCount));
    for (int i = 0; i < trackCount; ++i)
    {
        rows[i].index = i;
        rows[i].name = "Track " + std::to_string(i + 1);
    }
    return rows;
}

/** The channel format a `chna` track format reference leads to: the one whose ID `channelFormatIdFor` gives, else
    the channel format of the stream format of that track format in the document (where track and channel formats
    are numbered apart); null when neither exists. */
const adm::AudioChannelFormat* channelFormatOf(std::string_view trackFormatRef, const adm::Document& document)
{
    // The document's lookups read IDs by value, so "AC_0001000A" in a chna finds the format AC_0001000a.
    if (const auto* format = document.find<adm::AudioChannelFormat>(channelFormatIdFor(trackFormatRef)))
        return format;
    // Reached when the ID derived from the reference matches no channel format. The result may
    // still be null, if the stream format has no channel format.
    if (const auto* trackFormat = document.find<adm::AudioTrackFormat>(trackFormatRef))
        if (trackFormat->streamFormat != nullptr)
            return trackFormat->streamFormat->channelFormat;
    return nullptr;
}

// Updates only what the entry resolves. Without a channel format the row keeps its kind, weight
// and name, yet it can still receive an owner.
void applyEntry(const ChnaEntry& entry, const adm::Document& document,
                const std::unordered_map<std::uint64_t, TrackOwner>& owners, TrackRow& row)
{
    if (const auto* format = channelFormatOf(entry.trackFormatRef, document))
    {
        ChannelInfo info = channelInfo(*format);
        row.kind = info.kind;
        row.weight = info.weight;
        // An object's label is empty, so the row keeps its earlier name until the owner lookup
        // below.
        if (!info.label.empty())
            row.name = std::move(info.label);
    }
    if (const auto uid = adm::AudioTrackUidId::parse(entry.audioTrackUid))
    {
        const auto owner = owners.find(uid->value);
        if (owner != owners.end())
        {
            row.objectId = owner->second.id;
            // A speaker or LFE row keeps its label, since the object that owns a bed would give
            // the same name to each of its channels.
            if (row.kind == TrackKind::object || row.kind == TrackKind::unrecognised)
                row.name = owner->second.name;
        }
    }
}
} // namespace

std::vector<TrackRow> buildTrackTable(const AdmData& adm, const ParsedAdm& parsed, int trackCount)
{
    std::vector<TrackRow> rows = defaultRows(trackCount);
    const adm::Document* document = parsed.document.get();
    if (document == nullptr)
        return rows;
    // The rows are created before this block, so they are still there to return after an
    // exception.
    try
    {
        const auto owners = trackOwners(*document);
        for (const auto& entry : adm.chna)
        {
            const int track = entry.trackIndex;
            // Track numbers in chna start at 1 and rows at 0. This test is also the bounds check
            // for the index below. Two entries for one track are applied to the same row in file
            // order, the later one overwriting what it resolves.
            if (track >= 1 && track <= trackCount)
                applyEntry(entry, *document, owners, rows[static_cast<std::size_t>(track - 1)]);
        }
    }
    catch (...)
    {
        // The rows as they stand: every entry applied so far keeps its result.
    }
    return rows;
}

std::vector<TrackRow> parseAndBuildTrackTable(const AdmData& adm, int trackCount)
{
    return buildTrackTable(adm, parseAdmXml(adm), trackCount);
}

std::string channelFormatIdFor(std::string_view trackFormatRef)
{
    // The cut drops any suffix: "AC_00010001_01" gives "AC_00010001". A shorter reference is
    // returned whole.
    if (trackFormatRef.size() > 2 && trackFormatRef.starts_with("AC_"))
        return std::string(trackFormatRef.substr(0, 11));
    // At least 11 characters are needed, three for the prefix and eight for the digits that are
    // copied.
    if (trackFormatRef.size() > 10 && trackFormatRef.starts_with("AT_"))
        return "AC_" + std::string(trackFormatRef.substr(3, 8));
    return {};
}

ChannelInfo channelInfo(const adm::AudioChannelFormat& format)
{
    ChannelInfo info;
    const std::string& name = format.name;
    // DirectSpeakers blocks take precedence if a format holds both sorts. Only the first block
    // counts, so later movement of an object does not change its weight.
    if (!format.directSpeakersBlocks.empty())
    {
        const auto& block = format.directSpeakersBlocks.front();
        const std::string raw = block.speakerLabels.empty() ? std::string() : block.speakerLabels.front();
        info.label = normaliseSpeakerLabel(raw, name);
        // The search covers the whole text and also the channel name, so a name such as
        // "RoomCentricLFE" is enough even when the label says nothing.
        if (containsLfe(info.label) || containsLfe(raw) || containsLfe(name))
        {
            info.kind = TrackKind::lfe;
            // BS.1770 leaves the LFE out of the loudness sum, so its position is not consulted.
            info.weight = 0.0f;
        }
        else
        {
            info.kind = TrackKind::speaker;
            info.weight = weightOf(block.position);
        }
    }
    else if (!format.objectsBlocks.empty())
    {
        info.kind = TrackKind::object;
        info.weight = weightOf(format.objectsBlocks.front().position);
    }
    return info;
}

bool containsLfe(std::string_view text)
{
    // Written as an addition because size() - 3 would wrap around to a huge value for a text
    // shorter than three bytes.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i)
    {
        const auto upper = [&](std::size_t k)
        {
            const char c = text[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (upper(0) == 'L' && upper(1) == 'F' && upper(2) == 'E')
            return true;
    }
    return false;
}
} // namespace quillon

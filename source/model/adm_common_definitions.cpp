/*
 * Converts the built-in table of common definitions into draft elements, parsing its textual IDs
 * and type names into typed values on the way. buildDrafts walks the table's channel, pack, stream
 * and track lists in turn, and references between elements stay as IDs in the drafts, not
 * pointers. An ID that does not parse or an unknown type name throws std::logic_error, which
 * passes out through commonDefinitionDrafts to its caller. That function keeps the finished result
 * in a static that later calls share read-only.
 */
#include "model/adm_common_definitions.h"

#include "model/common_definitions_table.h"

#include <stdexcept>
#include <string>

namespace adm
{
namespace
{
/** An ID of the built-in table; a malformed one is a fault of the program, not of a file. */
template <IdKind Kind> Id<Kind> tableId(std::string_view text)
{
    if (const auto id = Id<Kind>::parse(text))
        return *id;
    throw std::logic_error("malformed ID in the common definitions: " + std::string(text));
}

// An empty text means the table gives no reference and yields nullopt; a non-empty one must still
// parse, or tableId throws.
template <IdKind Kind> std::optional<Id<Kind>> optionalTableId(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return tableId<Kind>(text);
}

// Keeps the order of the texts. An empty entry is not skipped here: it goes to tableId like the
// others.
template <IdKind Kind> std::vector<Id<Kind>> tableIds(std::span<const std::string_view> texts)
{
    std::vector<Id<Kind>> ids;
    ids.reserve(texts.size());
    for (const auto text : texts)
        ids.push_back(tableId<Kind>(text));
    return ids;
}

TypeDefinition tableType(std::string_view name)
{
    if (const auto type = typeDefinitionFromName(name))
        return *type;
    throw std::logic_error("unknown type in the common definitions: " + std::string(name));
}

draft::ChannelFormat channelDraft(const quillon::CommonChannelFormat& channel)
{
    draft::ChannelFormat draft;
    AudioChannelFormat& element = draft.element;
    element.id = tableId<IdKind::audioChannelFormat>(channel.id);
    element.name = channel.name;
    // Set before the blocks are walked, because the type decides which list receives them.
    element.type = tableType(channel.typeDefinition);
    for (const auto& block : channel.blockFormats)
    {
        const BlockFormat base{tableId<IdKind::audioBlockFormat>(block.id), std::nullopt, std::nullopt};
        // Blocks of other types keep only their ID; labels and position are carried for
        // DirectSpeakers alone.
        if (element.type != TypeDefinition::directSpeakers)
        {
            element.otherBlocks.push_back(base);
            continue;
        }
        DirectSpeakersBlock speakers{base, {}, {}};
        speakers.speakerLabels.assign(block.speakerLabels.begin(), block.speakerLabels.end());
        // Without a position the variant stays at std::monostate, so "none given" remains distinct
        // from azimuth 0, elevation 0. With one, the optional distance is always filled.
        if (block.hasPosition)
            speakers.position = SphericalPosition{static_cast<float>(block.position.azimuth.value),
                                                  static_cast<float>(block.position.elevation.value),
                                                  static_cast<float>(block.position.distance.value)};
        element.directSpeakersBlocks.push_back(std::move(speakers));
    }
    return draft;
}

draft::Document buildDrafts()
{
    const auto& table = quillon::commonDefinitionsTable();
    draft::Document drafts;
    for (const auto& channel : table.channelFormats)
        drafts.channelFormats.push_back(channelDraft(channel));
    for (const auto& pack : table.packFormats)
    {
        draft::PackFormat draft;
        draft.element.id = tableId<IdKind::audioPackFormat>(pack.id);
        draft.element.name = pack.name;
        draft.element.type = tableType(pack.typeDefinition);
        // The IDs are parsed but not looked up, so a reference to an element absent from the table
        // raises no error here.
        draft.channelFormats = tableIds<IdKind::audioChannelFormat>(pack.channelFormatIds);
        draft.packFormats = tableIds<IdKind::audioPackFormat>(pack.packFormatIds);
        drafts.packFormats.push_back(std::move(draft));
    }
    for (const auto& stream : table.streamFormats)
    {
        draft::StreamFormat draft;
        draft.element.id = tableId<IdKind::audioStreamFormat>(stream.id);
        draft.element.name = stream.name;
        draft.channelFormat = optionalTableId<IdKind::audioChannelFormat>(stream.channelFormatId);
        draft.packFormat = optionalTableId<IdKind::audioPackFormat>(stream.packFormatId);
        draft.trackFormats = tableIds<IdKind::audioTrackFormat>(stream.trackFormatIds);
        drafts.streamFormats.push_back(std::move(draft));
    }
    for (const auto& track : table.trackFormats)
    {
        draft::TrackFormat draft;
        draft.element.id = tableId<IdKind::audioTrackFormat>(track.id);
        draft.element.name = track.name;
        draft.streamFormat = optionalTableId<IdKind::audioStreamFormat>(track.streamFormatId);
        drafts.trackFormats.push_back(std::move(draft));
    }
    return drafts;
}
} // namespace

const draft::Document& commonDefinitionDrafts()
{
    // If buildDrafts throws, the static stays uninitialised and the next call builds again.
    static const draft::Document drafts = buildDrafts();
    return drafts;
}
} // namespace adm

#pragma once

/** The elements of an ADM document (ITU-R BS.2076) as far as the program reads them.

    Elements are owned by their `Document` and reference one another by plain pointers into it: an element, and
    every element it points to, lives exactly as long as the document. Reference lists keep the file's order; a
    reference is never null except where a member says "null when absent". */

#include "model/adm_block_formats.h"
#include "model/adm_id.h"
#include "model/adm_time.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adm
{
/** The type of a pack or channel format (typeLabel / typeDefinition). */
enum class TypeDefinition : std::uint8_t
{
    directSpeakers = 1,
    matrix = 2,
    objects = 3,
    hoa = 4,
    binaural = 5,
};

/** The typeDefinition text of a type ("DirectSpeakers", "Matrix", "Objects", "HOA", "Binaural"). */
std::string_view typeDefinitionName(TypeDefinition type);

/** The type a typeDefinition text names (exact spelling); empty for any other text. */
std::optional<TypeDefinition> typeDefinitionFromName(std::string_view name);

struct AudioContent;
struct AudioObject;
struct AudioPackFormat;
struct AudioChannelFormat;
struct AudioStreamFormat;
struct AudioTrackFormat;
struct AudioTrackUid;

/** audioProgramme: a complete programme, made of contents. */
struct AudioProgramme
{
    using IdType = AudioProgrammeId;
    AudioProgrammeId id;
    std::string name; ///< empty when the element has none
    std::vector<const AudioContent*> contents;
};

/** audioContent: one part of a programme (dialogue, music, ...), made of objects. */
struct AudioContent
{
    using IdType = AudioContentId;
    AudioContentId id;
    std::string name; ///< empty when the element has none
    std::vector<const AudioObject*> objects;
};

/** audioObject: a group of tracks with their formats, possibly nesting other objects. */
struct AudioObject
{
    using IdType = AudioObjectId;
    AudioObjectId id;
    std::string name; ///< empty when the element has none
    std::optional<Time> start;
    std::optional<int> importance; ///< 0 to 10
    std::optional<Gain> gain;      ///< the `gain` sub-element (BS.2076-2)
    std::optional<bool> mute;      ///< the `mute` sub-element (BS.2076-2)
    std::vector<const AudioPackFormat*> packFormats;
    std::vector<const AudioObject*> objects; ///< nested objects; the nesting is free of cycles
    /** Track UIDs in file order; a reference to ATU_00000000 that the file does not define points to
        `silentTrackUid()`. */
    std::vector<const AudioTrackUid*> trackUids;
};

/** audioPackFormat: a group of channel formats of one type, possibly nesting other packs. */
struct AudioPackFormat
{
    using IdType = AudioPackFormatId;
    AudioPackFormatId id;
    std::string name; ///< empty when the element has none
    TypeDefinition type = TypeDefinition::directSpeakers;
    std::vector<const AudioChannelFormat*> channelFormats;
    std::vector<const AudioPackFormat*> packFormats; ///< nested packs; the nesting is free of cycles
};

/** audioChannelFormat: one channel and its block formats. Only the list of the channel's type is filled:
    DirectSpeakers and Objects blocks with their contents, the blocks of HOA, Matrix and Binaural channels with
    their ID and timing alone. */
struct AudioChannelFormat
{
    using IdType = AudioChannelFormatId;
    AudioChannelFormatId id;
    std::string name; ///< empty when the element has none
    TypeDefinition type = TypeDefinition::directSpeakers;
    std::vector<DirectSpeakersBlock> directSpeakersBlocks;
    std::vector<ObjectsBlock> objectsBlocks;
    std::vector<BlockFormat> otherBlocks; ///< HOA, Matrix and Binaural blocks
};

/** audioStreamFormat: how a channel or a pack is carried in tracks. */
struct AudioStreamFormat
{
    using IdType = AudioStreamFormatId;
    AudioStreamFormatId id;
    std::string name;                                  ///< empty when the element has none
    const AudioChannelFormat* channelFormat = nullptr; ///< null when absent
    const AudioPackFormat* packFormat = nullptr;       ///< null when absent
    std::vector<const AudioTrackFormat*> trackFormats;
};

/** audioTrackFormat: one track of a stream. */
struct AudioTrackFormat
{
    using IdType = AudioTrackFormatId;
    AudioTrackFormatId id;
    std::string name;                                ///< empty when the element has none
    const AudioStreamFormat* streamFormat = nullptr; ///< null when absent
};

/** audioTrackUID: one track of the file and the formats it carries. Every reference is optional. */
struct AudioTrackUid
{
    using IdType = AudioTrackUidId;
    AudioTrackUidId id;
    const AudioTrackFormat* trackFormat = nullptr;     ///< null when absent
    const AudioChannelFormat* channelFormat = nullptr; ///< null when absent (BS.2076-2)
    const AudioPackFormat* packFormat = nullptr;       ///< null when absent

    /** True for ATU_00000000, the UID of a silent track. */
    bool isSilent() const { return id.value == 0; }
};

/** The silent track UID ATU_00000000 that objects point to when the document does not define it; it has no
    references and lives for the whole program. */
const AudioTrackUid& silentTrackUid();
} // namespace adm

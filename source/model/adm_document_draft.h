#pragma once

/** The document as read, before its references are resolved: each element with the IDs it refers to. The XML
    parser and the common definitions both produce drafts; `assembleDocument` merges and links them. Internal to
    the document model. */

#include "model/adm_document.h"

#include <memory>
#include <optional>
#include <vector>

namespace adm::draft
{
/** An audioProgramme as read, with the contents it refers to. */
struct Programme
{
    AudioProgramme element;
    std::vector<AudioContentId> contents;
};

/** An audioContent as read, with the objects it refers to. */
struct Content
{
    AudioContent element;
    std::vector<AudioObjectId> objects;
};

/** An audioObject as read, with the packs, objects and track UIDs it refers to. */
struct Object
{
    AudioObject element;
    std::vector<AudioPackFormatId> packFormats;
    std::vector<AudioObjectId> objects;
    std::vector<AudioTrackUidId> trackUids;
    std::vector<AudioObjectId> complementaryObjects; ///< checked, not kept
};

/** An audioPackFormat as read, with the channel formats and packs it refers to. */
struct PackFormat
{
    AudioPackFormat element;
    std::vector<AudioChannelFormatId> channelFormats;
    std::vector<AudioPackFormatId> packFormats;
    std::vector<AudioPackFormatId> matrixPackFormats; ///< encode / decode / input / output packs: checked, not kept
};

/** An audioChannelFormat as read (its blocks complete), with the channels its Matrix blocks refer to. */
struct ChannelFormat
{
    AudioChannelFormat element;
    std::vector<AudioChannelFormatId> matrixOutputs; ///< output channels of Matrix blocks: checked, not kept
};

/** An audioStreamFormat as read, with the formats it refers to. */
struct StreamFormat
{
    AudioStreamFormat element;
    std::optional<AudioChannelFormatId> channelFormat;
    std::optional<AudioPackFormatId> packFormat;
    std::vector<AudioTrackFormatId> trackFormats;
};

/** An audioTrackFormat as read, with the stream it refers to. */
struct TrackFormat
{
    AudioTrackFormat element;
    std::optional<AudioStreamFormatId> streamFormat;
};

/** An audioTrackUID as read, with the formats it refers to. */
struct TrackUid
{
    AudioTrackUid element;
    std::optional<AudioTrackFormatId> trackFormat;
    std::optional<AudioChannelFormatId> channelFormat;
    std::optional<AudioPackFormatId> packFormat;
};

/** All drafts of one source, each list in the source's order. */
struct Document
{
    std::vector<Programme> programmes;
    std::vector<Content> contents;
    std::vector<Object> objects;
    std::vector<PackFormat> packFormats;
    std::vector<ChannelFormat> channelFormats;
    std::vector<StreamFormat> streamFormats;
    std::vector<TrackFormat> trackFormats;
    std::vector<TrackUid> trackUids;
};

/** The deepest nesting of objects in objects, or of packs in packs, that a document may have. */
inline constexpr int maxNestingDepth = 256;

/** Merges the common definitions (may be null) and the file's own drafts and links every reference.

    Document order: the common elements first, in the table's order, then the file's elements in file order.
    A file element whose ID is one of a common element replaces it: the common one is left out and every
    reference to that ID leads to the file's element. Throws `ParseError` on an ID that the file defines twice,
    a reference to an ID that neither defines, a nesting cycle or a nesting deeper than `maxNestingDepth`. */
std::shared_ptr<const adm::Document> assembleDocument(Document file, const Document* common);
} // namespace adm::draft

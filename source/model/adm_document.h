#pragma once

/** A parsed ADM document: the element lists of one audioFormatExtended, with the common definitions merged in. */

#include "model/adm_elements.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace adm
{
/** An ADM document: every element of each kind in document order, its references resolved.

    Built once (by `parseDocument`) and then only read, so any thread may read it. The elements point into the
    document's own lists, hence it cannot be copied; moving it keeps every element where it is. */
class Document
{
  public:
    /** The element lists a document is made of; the elements' references must point into these very lists. */
    struct Contents
    {
        std::vector<AudioProgramme> programmes;
        std::vector<AudioContent> contents;
        std::vector<AudioObject> objects;
        std::vector<AudioPackFormat> packFormats;
        std::vector<AudioChannelFormat> channelFormats;
        std::vector<AudioStreamFormat> streamFormats;
        std::vector<AudioTrackFormat> trackFormats;
        std::vector<AudioTrackUid> trackUids;
    };

    /** Takes over the lists (IDs unique per kind) and indexes them by ID. */
    explicit Document(Contents contents);

    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    ~Document() = default;

    /** The elements of each kind, in document order (common definitions first, see `parseDocument`). */
    std::span<const AudioProgramme> audioProgrammes() const { return contents_.programmes; }
    std::span<const AudioContent> audioContents() const { return contents_.contents; }
    std::span<const AudioObject> audioObjects() const { return contents_.objects; }
    std::span<const AudioPackFormat> audioPackFormats() const { return contents_.packFormats; }
    std::span<const AudioChannelFormat> audioChannelFormats() const { return contents_.channelFormats; }
    std::span<const AudioStreamFormat> audioStreamFormats() const { return contents_.streamFormats; }
    std::span<const AudioTrackFormat> audioTrackFormats() const { return contents_.trackFormats; }
    std::span<const AudioTrackUid> audioTrackUids() const { return contents_.trackUids; }

    /** The element of the given kind with that ID, or null: `document.find<adm::AudioObject>(id)`. */
    template <typename Element> const Element* find(typename Element::IdType id) const
    {
        const auto list = elements<Element>();
        const auto& index = indexOf<Element>();
        const auto found = index.find(id.value);
        return found == index.end() ? nullptr : &list[found->second];
    }

    /** The element whose ID text is given (in upper or lower case), or null when there is none or the text is no
        ID of that kind: `document.find<adm::AudioChannelFormat>("AC_00010001")`. */
    template <typename Element> const Element* find(std::string_view idText) const
    {
        const auto id = Element::IdType::parse(idText);
        return id ? find<Element>(*id) : nullptr;
    }

    /** The list of one element kind: `document.elements<adm::AudioObject>()`. */
    template <typename Element> std::span<const Element> elements() const
    {
        if constexpr (std::is_same_v<Element, AudioProgramme>)
            return contents_.programmes;
        else if constexpr (std::is_same_v<Element, AudioContent>)
            return contents_.contents;
        else if constexpr (std::is_same_v<Element, AudioObject>)
            return contents_.objects;
        else if constexpr (std::is_same_v<Element, AudioPackFormat>)
            return contents_.packFormats;
        else if constexpr (std::is_same_v<Element, AudioChannelFormat>)
            return contents_.channelFormats;
        else if constexpr (std::is_same_v<Element, AudioStreamFormat>)
            return contents_.streamFormats;
        else if constexpr (std::is_same_v<Element, AudioTrackFormat>)
            return contents_.trackFormats;
        else
        {
            static_assert(std::is_same_v<Element, AudioTrackUid>, "not an ADM element with an ID");
            return contents_.trackUids;
        }
    }

  private:
    using Index = std::unordered_map<std::uint64_t, std::uint32_t>;

    template <typename Element> const Index& indexOf() const
    {
        return indices_[static_cast<std::size_t>(Element::IdType::kind)];
    }

    Contents contents_;
    /** Per ID kind (`IdKind` order), the position of each ID in its list. */
    std::vector<Index> indices_;
};
} // namespace adm

#include "model/adm_parser.h"

#include "model/adm_common_definitions.h"
#include "model/adm_document_draft.h"
#include "model/adm_xml_namespaces.h"
#include "model/adm_xml_values.h"

#include <cstring>
#include <limits>

#include <pugixml.hpp>

namespace adm
{
namespace
{
using xml::fail;
using xml::Where;

bool is(const char* text, const char* name)
{
    return std::strcmp(text, name) == 0;
}

std::string_view textOf(const pugi::xml_node& node)
{
    return node.text().get();
}

template <IdKind Kind> Id<Kind> readElementId(const pugi::xml_node& node, const char* attribute)
{
    const pugi::xml_attribute id = node.attribute(attribute);
    if (!id)
        fail(std::string(node.name()) + " without " + attribute);
    return xml::readId<Kind>(id.value());
}

template <IdKind Kind> void addReference(std::vector<Id<Kind>>& list, const pugi::xml_node& ref, const Where& where)
{
    list.push_back(xml::readId<Kind>(textOf(ref), &where));
}

template <IdKind Kind> void setReference(std::optional<Id<Kind>>& slot, const pugi::xml_node& ref, const Where& where)
{
    if (slot)
        fail("more than one " + std::string(ref.name()) + " in " + where.text());
    slot = xml::readId<Kind>(textOf(ref), &where);
}

Time readTime(std::string_view text, std::string_view what, const Where& where)
{
    if (const auto time = parseTime(text))
        return *time;
    fail("unparsable " + std::string(what) + " " + xml::quoted(text) + " in " + where.text());
}

/** A number kept as a float: one beyond the float range is refused rather than narrowed (which is undefined). */
float readFloat(std::string_view text, std::string_view what, const Where& where,
                double low = -std::numeric_limits<float>::max(), double high = std::numeric_limits<float>::max())
{
    return static_cast<float>(xml::readNumberIn(text, what, low, high, where));
}

Gain readGain(const pugi::xml_node& node, const Where& where)
{
    Gain gain;
    if (const pugi::xml_attribute unit = node.attribute("gainUnit"))
    {
        if (is(unit.value(), "dB"))
            gain.unit = GainUnit::decibels;
        else if (!is(unit.value(), "linear"))
            fail("unknown gainUnit " + xml::quoted(unit.value()) + " in " + where.text());
    }
    gain.value = xml::readNumber(textOf(node), "gain", where);
    return gain;
}

/** The type of a pack or channel format: its typeDefinition and / or typeLabel (which must agree), else the type
    digits of its ID. */
TypeDefinition readType(const pugi::xml_node& node, std::uint64_t idValue, const Where& where)
{
    std::optional<TypeDefinition> fromLabel, fromDefinition;
    if (const pugi::xml_attribute label = node.attribute("typeLabel"))
    {
        const std::string_view text = xml::trimmed(label.value());
        std::uint64_t value = 0;
        bool hex = !text.empty() && text.size() <= 4;
        for (const char c : text)
        {
            const bool digit = c >= '0' && c <= '9';
            const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            hex = hex && (digit || letter);
            value = value * 16 + static_cast<std::uint64_t>(digit ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        if (!hex || value < 1 || value > 5)
            fail("unknown typeLabel " + xml::quoted(label.value()) + " in " + where.text());
        fromLabel = static_cast<TypeDefinition>(value);
    }
    if (const pugi::xml_attribute definition = node.attribute("typeDefinition"))
    {
        fromDefinition = typeDefinitionFromName(xml::trimmed(definition.value()));
        if (!fromDefinition)
            fail("unknown typeDefinition " + xml::quoted(definition.value()) + " in " + where.text());
    }
    if (fromLabel && fromDefinition && *fromLabel != *fromDefinition)
        fail("typeLabel and typeDefinition disagree in " + where.text());
    if (fromDefinition)
        return *fromDefinition;
    if (fromLabel)
        return *fromLabel;
    const auto digits = (idValue >> 16) & 0xFFFF;
    if (digits < 1 || digits > 5)
        fail("no type given for " + where.text());
    return static_cast<TypeDefinition>(digits);
}

/** Appends the draft of an element and reads its ID and name attributes (an element without a name attribute
    gets an empty name). */
template <typename Draft>
Draft& startDraft(std::vector<Draft>& drafts, const pugi::xml_node& node, const char* idAttribute,
                  const char* nameAttribute)
{
    Draft& draft = drafts.emplace_back();
    draft.element.id = readElementId<decltype(draft.element.id)::kind>(node, idAttribute);
    if constexpr (requires { draft.element.name; })
        draft.element.name = node.attribute(nameAttribute).value();
    return draft;
}

/** Where an element being read is, for error texts. */
template <typename Draft> Where whereOf(const Draft& draft)
{
    return {decltype(draft.element.id)::kind, draft.element.id.value};
}

/** Gathers the `position` elements of a block: the values without a `bound` attribute. */
class PositionReader
{
  public:
    explicit PositionReader(const Where& where) : where_(where) {}

    void add(const pugi::xml_node& node)
    {
        const char* coordinate = nullptr;
        const char* bound = nullptr;
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        {
            if (is(attribute.name(), "coordinate"))
                coordinate = attribute.value();
            else if (is(attribute.name(), "bound"))
                bound = attribute.value();
            else if (is(attribute.name(), "screenEdgeLock"))
                screenEdgeLock_ = true;
        }
        if (!coordinate)
            fail("position without coordinate in " + where_.text());
        const int index = coordinateIndex(coordinate);
        if (index < 0)
            fail("unknown coordinate " + xml::quoted(coordinate) + " in " + where_.text());
        if (bound)
        {
            if (!is(bound, "min") && !is(bound, "max"))
                fail("unknown bound " + xml::quoted(bound) + " in " + where_.text());
            return;
        }
        if (values_[index])
            fail("more than one " + std::string(coordinate) + " position in " + where_.text());
        const std::string_view text = textOf(node);
        if (index == azimuth)
            values_[index] = readFloat(text, "azimuth", where_, -180.0, 180.0);
        else if (index == elevation)
            values_[index] = readFloat(text, "elevation", where_, -90.0, 90.0);
        else if (index == distance)
            values_[index] = readFloat(text, "distance", where_, 0.0);
        else
            values_[index] = readFloat(text, coordinate, where_);
    }

    Position position() const
    {
        const bool spherical = values_[azimuth] || values_[elevation] || values_[distance];
        const bool cartesian = values_[x] || values_[y] || values_[z];
        if (spherical && cartesian)
            fail("polar and cartesian coordinates mixed in " + where_.text());
        if (spherical)
        {
            if (!values_[azimuth] || !values_[elevation])
                fail("position without azimuth or elevation in " + where_.text());
            return SphericalPosition{*values_[azimuth], *values_[elevation], values_[distance]};
        }
        if (cartesian)
        {
            if (!values_[x] || !values_[y])
                fail("position without X or Y in " + where_.text());
            return CartesianPosition{*values_[x], *values_[y], values_[z]};
        }
        return std::monostate{};
    }

    /** Whether any of the positions carried a `screenEdgeLock` attribute. */
    bool hasScreenEdgeLock() const { return screenEdgeLock_; }

  private:
    enum Coordinate
    {
        azimuth,
        elevation,
        distance,
        x,
        y,
        z
    };

    static int coordinateIndex(const char* name)
    {
        static constexpr const char* names[] = {"azimuth", "elevation", "distance", "X", "Y", "Z"};
        for (int i = 0; i < 6; ++i)
            if (is(name, names[i]))
                return i;
        return -1;
    }

    const Where& where_;
    std::optional<float> values_[6];
    bool screenEdgeLock_ = false;
};

/** Reads the elements below one audioFormatExtended into drafts. */
class Reader
{
  public:
    explicit Reader(draft::Document& drafts) : drafts_(drafts) {}

    void read(const pugi::xml_node& formatExtended)
    {
        for (pugi::xml_node node = formatExtended.first_child(); node; node = node.next_sibling())
        {
            if (node.type() != pugi::node_element)
                continue;
            const char* name = node.name();
            if (is(name, "audioChannelFormat"))
                readChannelFormat(node);
            else if (is(name, "audioObject"))
                readObject(node);
            else if (is(name, "audioPackFormat"))
                readPackFormat(node);
            else if (is(name, "audioStreamFormat"))
                readStreamFormat(node);
            else if (is(name, "audioTrackFormat"))
                readTrackFormat(node);
            else if (is(name, "audioTrackUID"))
                readTrackUid(node);
            else if (is(name, "audioContent"))
                readContent(node);
            else if (is(name, "audioProgramme"))
                readProgramme(node);
        }
    }

  private:
    void readProgramme(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.programmes, node, "audioProgrammeID", "audioProgrammeName");
        const Where where = whereOf(draft);
        for (const pugi::xml_node& ref : node.children("audioContentIDRef"))
            addReference(draft.contents, ref, where);
    }

    void readContent(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.contents, node, "audioContentID", "audioContentName");
        const Where where = whereOf(draft);
        for (const pugi::xml_node& ref : node.children("audioObjectIDRef"))
            addReference(draft.objects, ref, where);
    }

    void readObject(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.objects, node, "audioObjectID", "audioObjectName");
        AudioObject& object = draft.element;
        const Where where = whereOf(draft);
        if (const pugi::xml_attribute start = node.attribute("start"))
            object.start = readTime(start.value(), "start", where);
        if (const pugi::xml_attribute importance = node.attribute("importance"))
        {
            const auto value = xml::parseInteger(importance.value());
            if (!value)
                fail("unparsable importance " + xml::quoted(importance.value()) + " in " + where.text());
            if (*value < 0 || *value > 10)
                fail("importance out of range " + xml::quoted(importance.value()) + " in " + where.text());
            object.importance = static_cast<int>(*value);
        }
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "audioPackFormatIDRef"))
                addReference(draft.packFormats, child, where);
            else if (is(name, "audioTrackUIDRef"))
                addReference(draft.trackUids, child, where);
            else if (is(name, "audioObjectIDRef"))
                addReference(draft.objects, child, where);
            else if (is(name, "audioComplementaryObjectIDRef"))
                addReference(draft.complementaryObjects, child, where);
            else if (is(name, "gain"))
                object.gain = readGain(child, where);
            else if (is(name, "mute"))
                object.mute = xml::readFlag(textOf(child), "mute", where);
        }
    }

    void readPackFormat(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.packFormats, node, "audioPackFormatID", "audioPackFormatName");
        AudioPackFormat& pack = draft.element;
        const Where where = whereOf(draft);
        pack.type = readType(node, pack.id.value, where);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "audioChannelFormatIDRef"))
                addReference(draft.channelFormats, child, where);
            else if (is(name, "audioPackFormatIDRef"))
                addReference(draft.packFormats, child, where);
            else if (is(name, "encodePackFormatIDRef") || is(name, "decodePackFormatIDRef") ||
                     is(name, "inputPackFormatIDRef") || is(name, "outputPackFormatIDRef"))
                addReference(draft.matrixPackFormats, child, where);
        }
    }

    void readChannelFormat(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.channelFormats, node, "audioChannelFormatID", "audioChannelFormatName");
        AudioChannelFormat& channel = draft.element;
        const Where channelWhere = whereOf(draft);
        channel.type = readType(node, channel.id.value, channelWhere);

        // Room for every child element (nearly all are blocks), so that the block list grows only once.
        std::size_t blockCount = 0;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            blockCount += child.type() == pugi::node_element ? 1 : 0;
        if (channel.type == TypeDefinition::objects)
            channel.objectsBlocks.reserve(blockCount);
        else if (channel.type == TypeDefinition::directSpeakers)
            channel.directSpeakersBlocks.reserve(blockCount);
        else
            channel.otherBlocks.reserve(blockCount);

        for (const pugi::xml_node& block : node.children("audioBlockFormat"))
        {
            if (channel.type == TypeDefinition::objects)
                readObjectsBlock(block, channelWhere, channel.objectsBlocks.emplace_back());
            else if (channel.type == TypeDefinition::directSpeakers)
                readDirectSpeakersBlock(block, channelWhere, channel.directSpeakersBlocks.emplace_back());
            else
                readOtherBlock(block, channelWhere, draft, channel.otherBlocks.emplace_back());
        }
    }

    /** Reads the ID and timing of a block and returns where the block is, for error texts. */
    static Where readBlockFormat(const pugi::xml_node& node, const Where& channelWhere, BlockFormat& block)
    {
        const char* id = nullptr;
        const char* rtime = nullptr;
        const char* duration = nullptr;
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute())
        {
            const char* name = attribute.name();
            if (is(name, "audioBlockFormatID"))
                id = attribute.value();
            else if (is(name, "rtime"))
                rtime = attribute.value();
            else if (is(name, "duration"))
                duration = attribute.value();
        }
        if (!id)
            fail("audioBlockFormat without audioBlockFormatID in " + channelWhere.text());
        block.id = xml::readId<IdKind::audioBlockFormat>(id, &channelWhere);
        const Where where{IdKind::audioBlockFormat, block.id.value};
        if (rtime)
            block.rtime = readTime(rtime, "rtime", where);
        if (duration)
            block.duration = readTime(duration, "duration", where);
        return where;
    }

    static void readObjectsBlock(const pugi::xml_node& node, const Where& channelWhere, ObjectsBlock& block)
    {
        const Where where = readBlockFormat(node, channelWhere, block);
        PositionReader position(where);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "position"))
                position.add(child);
            else if (is(name, "gain"))
                block.gain = readGain(child, where);
            else if (is(name, "width"))
                block.width = readFloat(textOf(child), "width", where);
            else if (is(name, "height"))
                block.height = readFloat(textOf(child), "height", where);
            else if (is(name, "depth"))
                block.depth = readFloat(textOf(child), "depth", where);
            else if (is(name, "jumpPosition"))
            {
                block.jumpPosition = xml::readFlag(textOf(child), "jumpPosition", where);
                if (const pugi::xml_attribute length = child.attribute("interpolationLength"))
                    block.interpolationLength = xml::readNumberIn(length.value(), "interpolationLength", 0.0,
                                                                  std::numeric_limits<double>::max(), where);
            }
            else if (is(name, "cartesian"))
                block.cartesian = xml::readFlag(textOf(child), "cartesian", where);
            else if (is(name, "diffuse"))
                block.diffuse = readFloat(textOf(child), "diffuse", where, 0.0, 1.0);
            else if (is(name, "channelLock"))
                block.channelLock = xml::readFlag(textOf(child), "channelLock", where);
            else if (is(name, "objectDivergence"))
                block.objectDivergence = readFloat(textOf(child), "objectDivergence", where);
            else if (is(name, "headLocked"))
                block.headLocked = xml::readFlag(textOf(child), "headLocked", where);
            else if (is(name, "zoneExclusion"))
                block.zoneExclusion = true;
        }
        block.position = position.position();
        block.screenEdgeLock = position.hasScreenEdgeLock();
    }

    static void readDirectSpeakersBlock(const pugi::xml_node& node, const Where& channelWhere,
                                        DirectSpeakersBlock& block)
    {
        const Where where = readBlockFormat(node, channelWhere, block);
        PositionReader position(where);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "position"))
                position.add(child);
            else if (is(name, "speakerLabel"))
                block.speakerLabels.emplace_back(xml::trimmed(textOf(child)));
        }
        block.position = position.position();
    }

    static void readOtherBlock(const pugi::xml_node& node, const Where& channelWhere, draft::ChannelFormat& draft,
                               BlockFormat& block)
    {
        const Where where = readBlockFormat(node, channelWhere, block);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (is(child.name(), "outputChannelFormatIDRef") || is(child.name(), "outputChannelIDRef"))
                addReference(draft.matrixOutputs, child, where);
    }

    void readStreamFormat(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.streamFormats, node, "audioStreamFormatID", "audioStreamFormatName");
        const Where where = whereOf(draft);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "audioChannelFormatIDRef"))
                setReference(draft.channelFormat, child, where);
            else if (is(name, "audioPackFormatIDRef"))
                setReference(draft.packFormat, child, where);
            else if (is(name, "audioTrackFormatIDRef"))
                addReference(draft.trackFormats, child, where);
        }
    }

    void readTrackFormat(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.trackFormats, node, "audioTrackFormatID", "audioTrackFormatName");
        const Where where = whereOf(draft);
        for (const pugi::xml_node& ref : node.children("audioStreamFormatIDRef"))
            setReference(draft.streamFormat, ref, where);
    }

    void readTrackUid(const pugi::xml_node& node)
    {
        auto& draft = startDraft(drafts_.trackUids, node, "UID", nullptr);
        const Where where = whereOf(draft);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        {
            const char* name = child.name();
            if (is(name, "audioTrackFormatIDRef"))
                setReference(draft.trackFormat, child, where);
            else if (is(name, "audioChannelFormatIDRef"))
                setReference(draft.channelFormat, child, where);
            else if (is(name, "audioPackFormatIDRef"))
                setReference(draft.packFormat, child, where);
        }
    }

    draft::Document& drafts_;
};

} // namespace

std::shared_ptr<const Document> parseDocumentInPlace(std::string xml, const ParseOptions& options)
{
    std::size_t size = xml.size();
    while (size > 0 && xml[size - 1] == '\0')
        --size;
    draft::Document drafts;
    {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer_inplace(
            xml.data(), size, pugi::parse_default | pugi::parse_embed_pcdata, pugi::encoding_auto);
        if (!result)
            fail("malformed XML at byte " + std::to_string(result.offset) + ": " + result.description());
        xml::NamespaceScope namespaces;
        const pugi::xml_node formatExtended = xml::findFormatExtended(document, namespaces);
        if (!formatExtended)
            fail("no audioFormatExtended element");
        // Most documents have no prefixes: they are spared a walk over every element.
        if (xml::mayNeedLocalNames(formatExtended, std::string_view(xml.data(), size)))
            xml::useLocalNames(formatExtended, namespaces);
        Reader(drafts).read(formatExtended);
    }
    std::string().swap(xml); // the elements hold copies of their texts: the buffer can go before linking
    return draft::assembleDocument(std::move(drafts), options.commonDefinitions ? &commonDefinitionDrafts() : nullptr);
}

std::shared_ptr<const Document> parseDocument(std::string_view xml, const ParseOptions& options)
{
    return parseDocumentInPlace(std::string(xml), options);
}
} // namespace adm

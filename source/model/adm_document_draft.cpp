/*
 * Turns drafts, which name their references by ID, into a linked document whose elements point at
 * one another. Each kind is first merged with the common definitions, then the elements are moved
 * out of the drafts into their final lists, and only then are pointers taken and references
 * resolved. The order matters: the pointers lead into those lists, which must not grow or be
 * reallocated afterwards. Nesting is checked last because the check follows the linked pointers.
 * Any violation throws, so a caller never receives a half-linked document.
 */
#include "model/adm_document_draft.h"

#include "model/adm_parse_error.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace adm::draft
{
namespace
{
// Being noreturn, it may end a function that has to return a value, as Targets::get does.
[[noreturn]] void fail(const std::string& message)
{
    throw ParseError(message);
}

template <typename Element> std::string describe(const Element& element)
{
    return std::string(elementName(Element::IdType::kind)) + " " + element.id.text();
}

/** The common drafts whose ID the file does not define, then the file's drafts; an ID that the file defines twice
    is refused. */
template <typename Draft> std::vector<Draft> mergeDrafts(std::vector<Draft>& file, const std::vector<Draft>* common)
{
    // All of the file's IDs are gathered before any common draft is looked at, since each common
    // draft is kept or dropped by them.
    std::unordered_set<std::uint64_t> fileIds;
    fileIds.reserve(file.size());
    for (const Draft& draft : file)
        if (!fileIds.insert(draft.element.id.value).second)
            fail("duplicate ID " + draft.element.id.text());
    std::vector<Draft> merged;
    merged.reserve(file.size() + (common ? common->size() : 0));
    // Common drafts are copied, as the table is const and stays usable for other documents; the
    // file's own drafts are moved below.
    if (common)
        for (const Draft& draft : *common)
            if (!fileIds.contains(draft.element.id.value))
                merged.push_back(draft);
    for (Draft& draft : file)
        merged.push_back(std::move(draft));
    return merged;
}

// Moves only the element out of each draft. The ID lists stay behind for linking, and the order is
// kept, so element i still belongs to draft i.
template <typename Draft> auto takeElements(std::vector<Draft>& drafts)
{
    std::vector<decltype(Draft::element)> elements;
    elements.reserve(drafts.size());
    for (Draft& draft : drafts)
        elements.push_back(std::move(draft.element));
    return elements;
}

/** The elements of one kind by ID value, for linking. */
template <typename Element> class Targets
{
  public:
    // Keeps addresses of the vector's elements, so the vector must outlive this object and must
    // not reallocate while it is in use.
    explicit Targets(const std::vector<Element>& elements)
    {
        byId_.reserve(elements.size());
        for (const Element& element : elements)
            byId_.emplace(element.id.value, &element);
    }

    template <typename Owner> const Element* get(typename Element::IdType id, const Owner& owner) const
    {
        // The lookup comes before the zero test, so a track UID with value 0 that the document
        // defines takes precedence over the shared silent one.
        const auto found = byId_.find(id.value);
        if (found != byId_.end())
            return found->second;
        if constexpr (std::is_same_v<Element, AudioTrackUid>)
            if (id.value == 0)
                return &silentTrackUid();
        fail("unresolved reference " + id.text() + " in " + describe(owner));
    }

    template <typename Owner>
    const Element* get(const std::optional<typename Element::IdType>& id, const Owner& owner) const
    {
        // An absent reference is allowed and becomes null; a present one must resolve or the call
        // throws.
        return id ? get(*id, owner) : nullptr;
    }

    template <typename Owner>
    std::vector<const Element*> get(const std::vector<typename Element::IdType>& ids, const Owner& owner) const
    {
        std::vector<const Element*> pointers;
        pointers.reserve(ids.size());
        for (const auto id : ids)
            pointers.push_back(get(id, owner));
        return pointers;
    }

  private:
    std::unordered_map<std::uint64_t, const Element*> byId_;
};

/** Refuses a cycle or a nesting deeper than `maxNestingDepth` among the elements of one list that nest through
    `children`. Iterative, so that a deep nesting cannot exhaust the stack. */
template <typename Element, typename Child>
void checkNesting(const std::vector<Element>& elements, std::vector<const Child*> Element::*children)
{
    enum : std::uint8_t
    {
        unvisited,
        onPath,
        done
    };
    // An element is onPath while its frame is on the stack and done once all its children are
    // finished. Meeting an onPath child therefore means that the chain leads back into itself,
    // while a done child is merely shared and is not walked again.
    std::vector<std::uint8_t> state(elements.size(), unvisited);
    std::vector<int> levels(elements.size(), 1); // the longest chain that starts at the element, itself included
    struct Frame
    {
        std::size_t index;
        std::size_t next;
    };
    std::vector<Frame> path;
    const auto tooDeep = [&](std::size_t index)
    { fail(describe(elements[index]) + " nests deeper than " + std::to_string(maxNestingDepth) + " levels"); };
    const auto raiseLevel = [&](std::size_t parent, int childLevel)
    {
        // The maximum over all children counts: with children of levels 2 and 5, the parent ends
        // at level 6.
        levels[parent] = std::max(levels[parent], childLevel + 1);
        if (levels[parent] > maxNestingDepth)
            tooDeep(parent);
    };
    // Every element is tried as a root, because a cycle that nothing outside it refers to would
    // otherwise go unseen.
    for (std::size_t root = 0; root < elements.size(); ++root)
    {
        if (state[root] != unvisited)
            continue;
        state[root] = onPath;
        path.push_back({root, 0});
        while (!path.empty())
        {
            Frame& frame = path.back();
            const auto& list = elements[frame.index].*children;
            if (frame.next == list.size())
            {
                state[frame.index] = done;
                // Read before pop_back, which destroys the frame that the reference names.
                const int level = levels[frame.index];
                path.pop_back();
                if (!path.empty())
                    raiseLevel(path.back().index, level);
                continue;
            }
            // The subtraction gives the child's index only because the pointers lead into this
            // same vector. The position in the list advances here, before a push can invalidate
            // the frame reference.
            const auto child = static_cast<std::size_t>(list[frame.next++] - elements.data());
            if (state[child] == onPath)
                fail("reference cycle through " + describe(elements[child]));
            if (state[child] == done)
            {
                // The stack does not show the depth below a finished child, so its stored level is
                // used: a child of level 256 raises its parent to 257, which is refused.
                raiseLevel(frame.index, levels[child]);
                continue;
            }
            // With 256 elements on the path, one more child would make a chain of 257. Stopping
            // here also bounds the size of the stack.
            if (path.size() >= static_cast<std::size_t>(maxNestingDepth))
                tooDeep(path.front().index);
            state[child] = onPath;
            path.push_back({child, 0});
        }
    }
}
} // namespace

std::shared_ptr<const adm::Document> assembleDocument(Document file, const Document* common)
{
    // Merging before linking lets a reference inside a common element reach the file's element
    // that replaced its target.
    auto programmes = mergeDrafts(file.programmes, common ? &common->programmes : nullptr);
    auto contents = mergeDrafts(file.contents, common ? &common->contents : nullptr);
    auto objects = mergeDrafts(file.objects, common ? &common->objects : nullptr);
    auto packs = mergeDrafts(file.packFormats, common ? &common->packFormats : nullptr);
    auto channels = mergeDrafts(file.channelFormats, common ? &common->channelFormats : nullptr);
    auto streams = mergeDrafts(file.streamFormats, common ? &common->streamFormats : nullptr);
    auto tracks = mergeDrafts(file.trackFormats, common ? &common->trackFormats : nullptr);
    auto uids = mergeDrafts(file.trackUids, common ? &common->trackUids : nullptr);

    adm::Document::Contents result;
    result.programmes = takeElements(programmes);
    result.contents = takeElements(contents);
    result.objects = takeElements(objects);
    result.packFormats = takeElements(packs);
    result.channelFormats = takeElements(channels);
    result.streamFormats = takeElements(streams);
    result.trackFormats = takeElements(tracks);
    result.trackUids = takeElements(uids);

    // From here on the result lists must keep their size, since the lookup tables and the links
    // hold addresses into them.
    const Targets<AudioContent> contentTargets(result.contents);
    const Targets<AudioObject> objectTargets(result.objects);
    const Targets<AudioPackFormat> packTargets(result.packFormats);
    const Targets<AudioChannelFormat> channelTargets(result.channelFormats);
    const Targets<AudioStreamFormat> streamTargets(result.streamFormats);
    const Targets<AudioTrackFormat> trackTargets(result.trackFormats);
    const Targets<AudioTrackUid> uidTargets(result.trackUids);

    // In this and the following loops, index i names both the draft with the IDs and its element
    // in the result.
    for (std::size_t i = 0; i < programmes.size(); ++i)
    {
        auto& element = result.programmes[i];
        element.contents = contentTargets.get(programmes[i].contents, element);
    }
    for (std::size_t i = 0; i < contents.size(); ++i)
    {
        auto& element = result.contents[i];
        element.objects = objectTargets.get(contents[i].objects, element);
    }
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        auto& element = result.objects[i];
        element.packFormats = packTargets.get(objects[i].packFormats, element);
        element.objects = objectTargets.get(objects[i].objects, element);
        element.trackUids = uidTargets.get(objects[i].trackUids, element);
        // The returned pointers are dropped; the call is made for its exception when an ID does
        // not resolve. The matrix references of packs and channels below are checked in the same
        // way.
        objectTargets.get(objects[i].complementaryObjects, element);
    }
    for (std::size_t i = 0; i < packs.size(); ++i)
    {
        auto& element = result.packFormats[i];
        element.channelFormats = channelTargets.get(packs[i].channelFormats, element);
        element.packFormats = packTargets.get(packs[i].packFormats, element);
        packTargets.get(packs[i].matrixPackFormats, element);
    }
    for (std::size_t i = 0; i < channels.size(); ++i)
        channelTargets.get(channels[i].matrixOutputs, result.channelFormats[i]);
    for (std::size_t i = 0; i < streams.size(); ++i)
    {
        auto& element = result.streamFormats[i];
        element.channelFormat = channelTargets.get(streams[i].channelFormat, element);
        element.packFormat = packTargets.get(streams[i].packFormat, element);
        element.trackFormats = trackTargets.get(streams[i].trackFormats, element);
    }
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        auto& element = result.trackFormats[i];
        element.streamFormat = streamTargets.get(tracks[i].streamFormat, element);
    }
    for (std::size_t i = 0; i < uids.size(); ++i)
    {
        auto& element = result.trackUids[i];
        element.trackFormat = trackTargets.get(uids[i].trackFormat, element);
        element.channelFormat = channelTargets.get(uids[i].channelFormat, element);
        element.packFormat = packTargets.get(uids[i].packFormat, element);
    }

    // Only objects and packs can contain their own kind, so only these two lists are checked.
    checkNesting(result.objects, &AudioObject::objects);
    checkNesting(result.packFormats, &AudioPackFormat::packFormats);
    // Moving the vectors hands over their storage without relocating the elements, so the links
    // made above stay valid.
    return std::make_shared<const adm::Document>(std::move(result));
}
} // namespace adm::draft

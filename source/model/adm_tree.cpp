/*
 * Builds the display tree by recursion from programmes through contents and objects to packs,
 * copying names and values into plain nodes. One `TreeWalk` carries the running node and text
 * counts for a whole tree and throws once a limit is passed. `buildAdmTree` runs its walk inside
 * `appendWalkedNodes`, which turns the exception into a last node, while `objectTreeNode` lets it
 * reach the caller.
 */
#include "model/adm_tree.h"

#include "model/adm_labels.h"

#include <exception>
#include <stdexcept>
#include <string_view>

namespace quillon
{
namespace
{
constexpr std::string_view parseErrorPrefix = "Parse error: ";

std::string labelOf(std::string_view prefix, const std::string& name)
{
    std::string label(prefix);
    label += name.empty() ? std::string_view("(unnamed)") : std::string_view(name);
    return label;
}

AdmTreeNode parseErrorNode(std::string label)
{
    AdmTreeNode node;
    node.label = std::move(label);
    return node;
}

/** Builds nodes while counting them against the tree's limits. */
class TreeWalk
{
  public:
    // The programme reaches the root only when it is returned complete, so a limit hit anywhere
    // below drops the whole programme, not just the branch.
    AdmTreeNode programmeNode(const adm::AudioProgramme& programme)
    {
        AdmTreeNode node = elementNode("Programme: ", programme);
        for (const adm::AudioContent* content : programme.contents)
            node.children.push_back(contentNode(*content));
        return node;
    }

    AdmTreeNode objectNode(const adm::AudioObject& object, int depth)
    {
        // Checked before any work on the object, so the recursion itself is bounded: level 1024 is
        // built, level 1025 throws.
        if (depth > maxAdmTreeObjectDepth)
            throw std::length_error("objects nested deeper than " + std::to_string(maxAdmTreeObjectDepth) + " levels");
        AdmTreeNode node = elementNode("Object: ", object);
        // Gain is listed even when the object has none, as 0 dB; importance appears only when set.
        node.details.emplace_back("Gain", formatAdmNumber(object.gain ? object.gain->decibels() : 0.0));
        if (object.importance)
            node.details.emplace_back("Importance", std::to_string(*object.importance));
        // Packs are added as leaves: packs nested in them are not followed.
        for (const adm::AudioPackFormat* pack : object.packFormats)
            node.children.push_back(elementNode("Pack: ", *pack));
        for (const adm::AudioObject* nested : object.objects)
            node.children.push_back(objectNode(*nested, depth + 1));
        return node;
    }

  private:
    AdmTreeNode contentNode(const adm::AudioContent& content)
    {
        AdmTreeNode node = elementNode("Content: ", content);
        // Depth counts objects only and starts again at 1 for each member of a content.
        for (const adm::AudioObject* member : content.objects)
            node.children.push_back(objectNode(*member, 1));
        return node;
    }

    /** A node with the kind's label and the "ID" detail, counted against the tree's limits. */
    template <typename Element> AdmTreeNode elementNode(std::string_view prefix, const Element& element)
    {
        // Counted per appearance, so an object referenced by two contents is charged twice, with
        // its subtree. The 50000th node passes and the next throws.
        if (++nodes > maxAdmTreeNodes)
            throw std::length_error("display tree larger than " + std::to_string(maxAdmTreeNodes) + " nodes");
        // The bytes are checked before the label is made: one long name shared by many nodes is the threat.
        textBytes += prefix.size() + element.name.size() + perNodeDetailBytes;
        // An object named "Voice" adds 8 + 5 + 64 = 77 bytes.
        if (textBytes > maxAdmTreeTextBytes)
            throw std::length_error("display tree text larger than " + std::to_string(maxAdmTreeTextBytes) + " bytes");
        AdmTreeNode node;
        node.label = labelOf(prefix, element.name);
        node.details.emplace_back("ID", element.id.text());
        return node;
    }

    /** Bytes charged per node for "(unnamed)" and its details (ID, gain and importance texts with their names). */
    static constexpr std::size_t perNodeDetailBytes = 64;

    // Both counts only grow, so a walk must serve a single tree. The "ADM" root and parse-error
    // nodes are not counted.
    std::size_t nodes = 0;
    std::size_t textBytes = 0;
};
} // namespace

// The walk appends straight to the caller's root, which is why finished nodes outlive an
// exception.
void appendWalkedNodes(AdmTreeNode& root, const std::function<void(AdmTreeNode& root)>& walk)
{
    try
    {
        walk(root);
    }
    catch (const std::exception& error)
    {
        root.children.push_back(parseErrorNode(std::string(parseErrorPrefix) + error.what()));
    }
    catch (...)
    {
        root.children.push_back(parseErrorNode("Parse error (unknown)"));
    }
}

AdmTreeNode buildAdmTree(const ParsedAdm& parsed)
{
    AdmTreeNode root;
    root.label = "ADM";
    if (!parsed.document)
    {
        root.children.push_back(
            parseErrorNode(std::string(parseErrorPrefix) + (parsed.error.empty() ? "(unknown)" : parsed.error)));
        return root;
    }
    appendWalkedNodes(root,
                      [&parsed](AdmTreeNode& tree)
                      {
                          // One walk for all programmes makes the limits hold for the tree as a
                          // whole, not for each programme.
                          TreeWalk walk;
                          for (const adm::AudioProgramme& programme : parsed.document->audioProgrammes())
                              tree.children.push_back(walk.programmeNode(programme));
                      });
    return root;
}

AdmTreeNode parseAdmTree(const AdmData& data)
{
    // The temporary parse result lives until the tree is returned, and the nodes own their
    // strings.
    return buildAdmTree(parseAdmXml(data));
}

AdmTreeNode objectTreeNode(const adm::AudioObject& object)
{
    // A fresh walk gives this object the full limits, counted from level 1.
    TreeWalk walk;
    return walk.objectNode(object, 1);
}
} // namespace quillon

/*
 * Compares two trees of labelled nodes and collects what was added, removed or changed. The work
 * is one recursive walk: the children of a pair of nodes are matched by key, each matched pair is
 * compared and then descended into, and a child found on one side only gives a single entry that
 * stands for its whole subtree. The same result object is passed down the recursion, so the order
 * of the calls is the order of the report.
 */
#include "model/adm_diff.h"

#include <string_view>
#include <unordered_map>

namespace quillon
{
namespace
{
constexpr std::string_view idDetail = "ID";

/** The value of the node's first "ID" detail; empty when it has none. */
std::string idOf(const AdmTreeNode& node)
{
    // The first "ID" detail decides even when its value is empty; a later one is not consulted.
    for (const auto& [name, value] : node.details)
        if (name == idDetail)
            return value;
    return {};
}

/** The path of a child: the parent's path and the label, cut to `maxAdmDiffPathBytes`. */
std::string childPathOf(const std::string& parentPath, const std::string& label)
{
    // A child of the root gets its bare label, without a leading separator.
    std::string path = parentPath.empty() ? label : parentPath + " > " + label;
    if (path.size() <= maxAdmDiffPathBytes)
        return path;
    constexpr std::string_view ellipsis = "...";
    // Three bytes are kept free for the ellipsis, so 1024 - 3 = 1021 bytes of text remain.
    // path[cut] is the first byte dropped: if a two-byte character fills bytes 1020 and 1021, the
    // cut moves back to 1020 and the result is 1023 bytes long.
    std::size_t cut = maxAdmDiffPathBytes - ellipsis.size();
    // Never cut inside a UTF-8 sequence: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
        --cut;
    path.resize(cut);
    path += ellipsis;
    return path;
}

/** The changes between two matched nodes: their labels, then the details of A by name, then those only in B. */
std::vector<AttributeChange> changesBetween(const AdmTreeNode& a, const AdmTreeNode& b)
{
    std::vector<AttributeChange> changes;
    if (a.label != b.label)
        changes.push_back({"name", a.label, b.label});
    // Comparing maps instead of the raw lists makes the order in which a node gives its details
    // irrelevant.
    const auto detailsA = detailsWithoutId(a);
    const auto detailsB = detailsWithoutId(b);
    for (const auto& [name, value] : detailsA)
    {
        const auto inB = detailsB.find(name);
        if (inB == detailsB.end())
            changes.push_back({name, value, {}});
        else if (inB->second != value)
            changes.push_back({name, value, inB->second});
    }
    for (const auto& [name, value] : detailsB)
        if (!detailsA.contains(name))
            changes.push_back({name, {}, value});
    return changes;
}
} // namespace

void AdmDiff::add(AdmDiffEntry entry)
{
    if (entry.kind == 0)
        ++added;
    else if (entry.kind == 1)
        ++removed;
    else if (entry.kind == 2)
        ++changed;
    entries.push_back(std::move(entry));
}

AdmDiff compareAdmDocuments(const AdmTreeNode& a, const AdmTreeNode& b)
{
    AdmDiff diff;
    // The roots themselves are not compared; a difference in their own label or details gives no
    // entry.
    compareAdmNodes(a, b, {}, diff);
    return diff;
}

void compareAdmNodes(const AdmTreeNode& a, const AdmTreeNode& b, const std::string& parentPath, AdmDiff& diff)
{
    // A key leads to the first child of B that has it; later children with the same key are never matched.
    std::unordered_map<std::string, std::size_t> indexInB;
    indexInB.reserve(b.children.size());
    for (std::size_t i = 0; i < b.children.size(); ++i)
        indexInB.try_emplace(diffKey(b.children[i]), i);

    // Tracked by position, not by key, so that a second child of B with an already used key still
    // counts as unmatched and is reported as added.
    std::vector<bool> matched(b.children.size(), false);
    for (const AdmTreeNode& childA : a.children)
    {
        const auto found = indexInB.find(diffKey(childA));
        if (found == indexInB.end())
        {
            diff.add(makeDiffEntry(1, childA, parentPath));
            continue;
        }
        const AdmTreeNode& childB = b.children[found->second];
        matched[found->second] = true;

        // Built from A's node, but added only when the pair differs.
        AdmDiffEntry entry = makeDiffEntry(2, childA, parentPath);
        entry.changes = changesBetween(childA, childB);
        if (!entry.changes.empty())
            diff.add(std::move(entry));

        // Runs for an unchanged pair too, since its descendants may still differ. The path takes
        // B's label, so the entries below a renamed element show its new name.
        compareAdmNodes(childA, childB, childPathOf(parentPath, childB.label), diff);
    }
    for (std::size_t i = 0; i < b.children.size(); ++i)
        if (!matched[i])
            diff.add(makeDiffEntry(0, b.children[i], parentPath));
}

std::string diffKey(const AdmTreeNode& node)
{
    const std::string id = idOf(node);
    // With an ID, a rename from "Object: Voice" to "Object: Speech" keeps the key and gives one
    // changed entry; without one, the keys differ and it gives a removed and an added entry.
    if (!id.empty())
        return labelKind(node) + "#" + id;
    return "L#" + node.label;
}

std::string labelKind(const AdmTreeNode& node)
{
    // Without a colon, find returns npos and substr takes the whole label.
    return node.label.substr(0, node.label.find(':'));
}

std::map<std::string, std::string> detailsWithoutId(const AdmTreeNode& node)
{
    std::map<std::string, std::string> details;
    for (const auto& [name, value] : node.details)
        if (name != idDetail)
            details[name] = value;
    return details;
}

AdmDiffEntry makeDiffEntry(int kind, const AdmTreeNode& node, const std::string& parentPath)
{
    AdmDiffEntry entry;
    entry.kind = kind;
    entry.elementKind = labelKind(node);
    entry.label = node.label;
    entry.id = idOf(node);
    entry.path = parentPath;
    return entry;
}

const char* diffKindSign(int kind)
{
    switch (kind)
    {
    case 0:
        return "+";
    case 1:
        return "-";
    case 2:
        return "~";
    default:
        return "?";
    }
}
} // namespace quillon

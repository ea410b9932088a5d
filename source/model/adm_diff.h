#pragma once

#include "model/adm_tree.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillon
{
/** One label or detail of an element that differs between the two files. */
struct AttributeChange
{
    /** A detail name ("Gain", "Importance"), or "name" for a changed label. */
    std::string name;
    /** The value in file A; empty when A lacks it. */
    std::string oldValue;
    /** The value in file B; empty when B lacks it. */
    std::string newValue;

    friend bool operator==(const AttributeChange&, const AttributeChange&) = default;
};

/** One programme, content, object or pack that was added, removed or changed from file A to file B. */
struct AdmDiffEntry
{
    /** 0 added (only in B), 1 removed (only in A), 2 changed (in both, with differences). */
    std::int32_t kind = 0;
    /** The kind part of the label: "Programme", "Content", "Object" or "Pack". */
    std::string elementKind;
    /** The node's label, from A for removed and changed entries, from B for added ones. */
    std::string label;
    /** The node's "ID" detail; empty when it has none. */
    std::string id;
    /** The labels of the node's ancestors below the root, as tree B has them, joined with " > "; empty for a
        programme. At most `maxAdmDiffPathBytes` long. */
    std::string path;
    /** What changed (changed entries only). */
    std::vector<AttributeChange> changes;

    friend bool operator==(const AdmDiffEntry&, const AdmDiffEntry&) = default;
};

/** The differences between the ADM programmes of two files, in report order: depth first in A's order, each
    changed element before its descendants, the elements only in B after everything A's elements gave at the same
    level. */
struct AdmDiff
{
    std::vector<AdmDiffEntry> entries;
    /** Number of entries of kind 0. */
    std::int32_t added = 0;
    /** Number of entries of kind 1. */
    std::int32_t removed = 0;
    /** Number of entries of kind 2. */
    std::int32_t changed = 0;

    /** Appends an entry and counts it by its kind (an unknown kind is appended, not counted). */
    void add(AdmDiffEntry entry);
};

/** The longest path an entry carries, in bytes. A longer one (only a hostile document nests that deep with
    names that long) is cut on a character boundary and ends with "..."; this keeps the memory of a comparison
    bounded, since every entry carries its own copy of its path. */
inline constexpr std::size_t maxAdmDiffPathBytes = 1024;

/** Compares the display trees of file A (the reference) and file B: the roots' children, with an empty path. */
AdmDiff compareAdmDocuments(const AdmTreeNode& a, const AdmTreeNode& b);

/** The recursive step of the comparison: matches the children of `a` and `b` by `diffKey` and adds to `diff` the
    removed, changed and added children and, through recursion, their descendants' differences. `parentPath` is
    the path of `a` and `b` below the roots. */
void compareAdmNodes(const AdmTreeNode& a, const AdmTreeNode& b, const std::string& parentPath, AdmDiff& diff);

/** The key that matches a node with its counterpart in the other tree: the label kind, "#" and the ID when the
    node's first "ID" detail is not empty (Programme#APR_1001), else "L#" and the whole label. */
std::string diffKey(const AdmTreeNode& node);

/** The node's label up to its first ':', or the whole label when it has none ("Object: Voice" gives "Object"). */
std::string labelKind(const AdmTreeNode& node);

/** Every detail of the node except "ID", ordered by name (byte-wise); of a name given twice the later value. */
std::map<std::string, std::string> detailsWithoutId(const AdmTreeNode& node);

/** An entry of the given kind for the node, with kind, label, ID and path and no changes. */
AdmDiffEntry makeDiffEntry(int kind, const AdmTreeNode& node, const std::string& parentPath);

/** The sign of an entry kind in listings: "+" added, "-" removed, "~" changed, "?" anything else. */
const char* diffKindSign(int kind);
} // namespace quillon

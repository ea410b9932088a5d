#pragma once

#include "model/adm_data.h"
#include "model/adm_elements.h"
#include "model/parsed_adm.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillon
{
/** One node of the ADM display tree that the Inspector shows, the comparison compares and the reports print.

    The root is "ADM"; below it programmes, their contents, the contents' objects and the objects' packs and
    nested objects, each labelled with its kind and name ("Object: Voice"). A plain value: copies are deep. */
struct AdmTreeNode
{
    /** Display text in English: a kind prefix and the element name ("Programme: Main", "Pack: (unnamed)"). */
    std::string label;
    /** (name, value) pairs in order; the names are "ID", "Gain" and "Importance". */
    std::vector<std::pair<std::string, std::string>> details;
    /** The child nodes in document / reference order. */
    std::vector<AdmTreeNode> children;

    friend bool operator==(const AdmTreeNode&, const AdmTreeNode&) = default;
};

/** The most nodes one display tree may hold. A shared object is shown under every element that references it,
    so a small hostile document could otherwise ask for an exponentially large tree. */
inline constexpr std::size_t maxAdmTreeNodes = 50000;

/** The most text (labels and details) one display tree may hold, in bytes: together with the node count it keeps
    the memory of a tree, and of a comparison of two, bounded. */
inline constexpr std::size_t maxAdmTreeTextBytes = 16u << 20;

/** The deepest nesting of objects in objects that the tree follows. */
inline constexpr int maxAdmTreeObjectDepth = 1024;

/** The display tree of a parsed document: the root "ADM" with one programme node per audioProgramme, in
    document order. When there is no document the root holds a single parse-error node instead ("Parse error: "
    and the error text, or "Parse error: (unknown)" when the text is empty). A document whose tree would exceed
    the limits above keeps the programmes completed within them, followed by a parse-error node that says so.
    Never throws. */
AdmTreeNode buildAdmTree(const ParsedAdm& parsed);

/** `parseAdmXml` then `buildAdmTree`; the parsed document is dropped afterwards. Never throws. */
AdmTreeNode parseAdmTree(const AdmData& data);

/** The node of one audioObject with its subtree: its packs, then its nested objects, each in reference order.
    Throws std::length_error when the subtree would exceed `maxAdmTreeNodes` nodes, `maxAdmTreeTextBytes` bytes of
    text or `maxAdmTreeObjectDepth` levels of nested objects. */
AdmTreeNode objectTreeNode(const adm::AudioObject& object);

/** Runs a walk that appends finished nodes to `root.children`. When an exception escapes the walk, the nodes
    appended so far stay and a parse-error node follows them: "Parse error: " and the what() text of a standard
    exception, "Parse error (unknown)" for any other. Never throws. */
void appendWalkedNodes(AdmTreeNode& root, const std::function<void(AdmTreeNode& root)>& walk);
} // namespace quillon

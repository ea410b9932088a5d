#pragma once

/** XML namespaces in an ADM document: finding its audioFormatExtended by the local names of the elements, and
    giving the elements of that namespace their local names, so that a document whose elements carry a prefix
    (`<adm:audioObject>`, the prefix declared) reads like the same document without one. Internal to the
    document model. */

#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace adm::xml
{
/** The namespace declarations in force at one element of a walk over a document: per prefix (empty for the
    default namespace) the namespace it stands for, innermost declaration last. The texts point into the XML
    document, which must outlive the scope and keep its attributes. */
class NamespaceScope
{
  public:
    /** Takes the declarations (`xmlns`, `xmlns:p`) of an element entered; returns how many, for `leave`. */
    std::size_t enter(const pugi::xml_node& element);

    /** Drops the last `count` declarations taken: those of the element left. */
    void leave(std::size_t count);

    /** The namespace of a prefix: empty for the default namespace when none is declared; false for a prefix that
        is not declared. */
    bool resolve(std::string_view prefix, std::string_view& uri) const;

  private:
    std::unordered_map<std::string_view, std::vector<std::string_view>> bindings_;
    /** The prefixes declared, in order, so that `leave` drops the latest ones. */
    std::vector<std::string_view> declared_;
};

/** The audioFormatExtended of a document: the root element, or one below `ebuCoreMain` / `ituADM` as
    `coreMetadata` / `format` / `audioFormatExtended` (an `ituADM` may also hold it directly). Elements are
    matched by their local names, whatever namespace their prefix stands for; a null node when there is none.

    Throws `ParseError` "undeclared namespace prefix 'p' on element 'p:name'" when an element that would match
    has a prefix that is not declared; other elements around them are not looked at. On return `scope` holds
    the declarations of the element found and of its ancestors. */
pugi::xml_node findFormatExtended(const pugi::xml_document& document, NamespaceScope& scope);

/** Makes the elements below an audioFormatExtended read like a document without prefixes: every element of the
    audioFormatExtended's own namespace gets its local name, and every element of another namespace is removed
    with its content (it is not ADM). `scope` holds the declarations of the audioFormatExtended and its
    ancestors (`findFormatExtended`).

    Throws `ParseError` "undeclared namespace prefix 'p' on element 'p:name'" for an element of the ADM part whose
    prefix is not declared. Linear in the size of the part. */
void useLocalNames(pugi::xml_node formatExtended, NamespaceScope& scope);

/** False when `useLocalNames` would change nothing below the audioFormatExtended, judged from the text the
    document was parsed in place from (`parsedText`), without walking the elements: the audioFormatExtended has
    no prefix, and after its start no element name has one and no attribute declares a namespace. A cheap screen
    that may answer true for a document that needs nothing (a ":" in a text, "xmlns" in a value); true whenever
    the element's names are not in that text (a document in another encoding is parsed from a converted copy). */
bool mayNeedLocalNames(const pugi::xml_node& formatExtended, std::string_view parsedText);
} // namespace adm::xml

#include "model/adm_xml_namespaces.h"

#include "model/adm_xml_values.h"

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adm::xml
{
namespace
{
/** The parts of an element name: the prefix before its first colon (empty without one) and the local name. */
struct ElementName
{
    std::string_view prefix;
    std::string_view local;
    bool prefixed = false;
};

ElementName split(const char* text)
{
    const std::string_view name(text);
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return {{}, name, false};
    return {name.substr(0, colon), name.substr(colon + 1), true};
}

[[noreturn]] void undeclared(const pugi::xml_node& element)
{
    fail("undeclared namespace prefix " + quoted(split(element.name()).prefix) + " on element " +
         quoted(element.name()));
}

/** The namespace of an element entered in the scope; throws for an undeclared prefix. */
std::string_view namespaceOf(const pugi::xml_node& element, const NamespaceScope& scope)
{
    std::string_view uri;
    if (!scope.resolve(split(element.name()).prefix, uri))
        undeclared(element);
    return uri;
}

bool hasLocalName(const pugi::xml_node& node, std::string_view local)
{
    return node.type() == pugi::node_element && split(node.name()).local == local;
}

/** Enters an element's declarations into a scope for as long as it lives, unless kept. */
class Entered
{
  public:
    Entered(NamespaceScope& scope, const pugi::xml_node& element) : scope_(scope), count_(scope.enter(element)) {}
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    ~Entered() { scope_.leave(count_); }

    /** The declarations stay in the scope. */
    void keep() { count_ = 0; }

  private:
    NamespaceScope& scope_;
    std::size_t count_;
};

/** The first child element with the local name, entered into the scope (with its prefix checked). */
pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view local, NamespaceScope& scope)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (hasLocalName(child, local))
        {
            Entered entered(scope, child);
            namespaceOf(child, scope);
            entered.keep();
            return child;
        }
    return {};
}

/** The first audioFormatExtended below coreMetadata / format of a root element, entered into the scope. */
pugi::xml_node formatExtendedUnder(const pugi::xml_node& root, NamespaceScope& scope)
{
    for (pugi::xml_node core = root.first_child(); core; core = core.next_sibling())
    {
        if (!hasLocalName(core, "coreMetadata"))
            continue;
        Entered inCore(scope, core);
        namespaceOf(core, scope);
        for (pugi::xml_node format = core.first_child(); format; format = format.next_sibling())
        {
            if (!hasLocalName(format, "format"))
                continue;
            Entered inFormat(scope, format);
            namespaceOf(format, scope);
            if (const pugi::xml_node found = childNamed(format, "audioFormatExtended", scope))
            {
                inFormat.keep();
                inCore.keep();
                return found;
            }
        }
    }
    return {};
}
bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c >= 0x80;
}

/** Whether the ":" or "x" at `at` may begin a namespace declaration ("xmlns") or end the prefix of an element
    name: a run of name bytes before the ":" that follows "<", "/" (an end tag) or a NUL (the in-place parse puts
    NULs where names and texts end, over the "<" of a tag that follows a text too). */
bool isMark(std::string_view text, std::size_t at)
{
    if (text[at] == 'x')
        return text.compare(at, 5, "xmlns") == 0;
    std::size_t start = at;
    while (start > 0 && isNameByte(static_cast<unsigned char>(text[start - 1])))
        --start;
    if (start == 0)
        return true;
    const char before = text[start - 1];
    return before == '<' || before == '/' || before == '\0';
}

/** Whether the text holds a mark (see `isMark`): the ":" and "x" bytes are found 16 at a time where the
    processor allows, since this looks at every byte of the document. */
bool holdsMark(std::string_view text)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i ex = _mm_set1_epi8('x');
    for (; i + 16 <= text.size(); i += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, colon), _mm_cmpeq_epi8(bytes, ex))));
        for (; found != 0; found &= found - 1)
            if (isMark(text, i + static_cast<std::size_t>(__builtin_ctz(found))))
                return true;
    }
#endif
    for (; i < text.size(); ++i)
        if ((text[i] == ':' || text[i] == 'x') && isMark(text, i))
            return true;
    return false;
}

/** Where in the text a node's name or value begins; npos when it is not in the text. */
std::size_t offsetIn(std::string_view text, const char* position)
{
    const auto address = reinterpret_cast<std::uintptr_t>(position);
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    return address >= begin && address < begin + text.size() ? address - begin : std::string_view::npos;
}
} // namespace

bool mayNeedLocalNames(const pugi::xml_node& formatExtended, std::string_view parsedText)
{
    if (split(formatExtended.name()).prefixed)
        return true;
    // From the end of the element's own start tag (its declarations are in the scope already)...
    std::size_t start = offsetIn(parsedText, formatExtended.name());
    if (start == std::string_view::npos)
        return true;
    if (const pugi::xml_attribute last = formatExtended.last_attribute())
    {
        start = offsetIn(parsedText, last.value());
        if (start == std::string_view::npos)
            return true;
    }
    // ... to the first node after its content, when there is one.
    std::size_t end = parsedText.size();
    for (pugi::xml_node node = formatExtended; node; node = node.parent())
        if (const pugi::xml_node next = node.next_sibling())
        {
            const std::size_t at =
                offsetIn(parsedText, next.type() == pugi::node_element ? next.name() : next.value());
            if (at != std::string_view::npos && at > start)
                end = at;
            break;
        }
    return holdsMark(parsedText.substr(start, end - start));
}

std::size_t NamespaceScope::enter(const pugi::xml_node& element)
{
    constexpr std::string_view declaration = "xmlns";
    std::size_t count = 0;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        // Most attributes are told apart by their first letter, without measuring their names.
        const char* const text = attribute.name();
        if (text[0] != 'x')
            continue;
        const std::string_view name = text;
        if (!name.starts_with(declaration))
            continue;
        std::string_view prefix;
        if (name.size() > declaration.size())
        {
            if (name[declaration.size()] != ':')
                continue; // an attribute whose name merely begins with the letters
            prefix = name.substr(declaration.size() + 1);
        }
        bindings_[prefix].push_back(attribute.value());
        declared_.push_back(prefix);
        ++count;
    }
    return count;
}

void NamespaceScope::leave(std::size_t count)
{
    for (; count > 0 && !declared_.empty(); --count)
    {
        bindings_.find(declared_.back())->second.pop_back();
        declared_.pop_back();
    }
}

bool NamespaceScope::resolve(std::string_view prefix, std::string_view& uri) const
{
    if (prefix == "xml")
    {
        uri = "http://www.w3.org/XML/1998/namespace"; // bound by definition
        return true;
    }
    const auto found = bindings_.find(prefix);
    uri = found == bindings_.end() || found->second.empty() ? std::string_view() : found->second.back();
    // A prefix stands for a namespace only while declared with one (`xmlns:p=""` declares none).
    return prefix.empty() || !uri.empty();
}

pugi::xml_node findFormatExtended(const pugi::xml_document& document, NamespaceScope& scope)
{
    const pugi::xml_node root = document.document_element();
    if (!root)
        return {};
    Entered inRoot(scope, root);
    pugi::xml_node found;
    if (hasLocalName(root, "audioFormatExtended"))
    {
        namespaceOf(root, scope);
        found = root;
    }
    else if (hasLocalName(root, "ebuCoreMain"))
    {
        namespaceOf(root, scope);
        found = formatExtendedUnder(root, scope);
    }
    else if (hasLocalName(root, "ituADM"))
    {
        namespaceOf(root, scope);
        found = childNamed(root, "audioFormatExtended", scope);
        if (!found)
            found = formatExtendedUnder(root, scope);
    }
    if (found)
        inRoot.keep();
    return found;
}

void useLocalNames(pugi::xml_node formatExtended, NamespaceScope& scope)
{
    const std::string_view admNamespace = namespaceOf(formatExtended, scope);
    std::vector<pugi::xml_node> foreign;
    // The declarations of the elements being walked, outermost first; the walk keeps no call stack, so that
    // deep nesting costs no more than its own size.
    std::vector<std::size_t> open;
    // Whether the prefix of the element before is of the ADM namespace, while no declaration came or went since:
    // a document mostly repeats one prefix (or none), which then is looked up once.
    std::string lastPrefix; // a copy: the name it came from may be renamed
    bool lastIsAdm = false;
    bool lastKnown = false;
    const auto leave = [&](std::size_t count)
    {
        scope.leave(count);
        lastKnown = lastKnown && count == 0;
    };
    pugi::xml_node node = formatExtended.first_child();
    while (node)
    {
        if (node.type() == pugi::node_element)
        {
            const std::size_t count = scope.enter(node);
            const ElementName name = split(node.name());
            if (count > 0 || !lastKnown || name.prefix != lastPrefix)
            {
                std::string_view uri;
                if (!scope.resolve(name.prefix, uri))
                    undeclared(node);
                lastPrefix = name.prefix;
                lastIsAdm = uri == admNamespace;
                lastKnown = count == 0;
            }
            if (!lastIsAdm)
            {
                foreign.push_back(node);
                leave(count);
            }
            else
            {
                if (name.prefixed)
                    node.set_name(std::string(name.local).c_str());
                if (const pugi::xml_node child = node.first_child())
                {
                    open.push_back(count);
                    node = child;
                    continue;
                }
                leave(count);
            }
        }
        // On to the next sibling, or to that of the nearest element left that has one.
        for (pugi::xml_node next = node.next_sibling(); !next; next = node.next_sibling())
        {
            node = node.parent();
            if (node == formatExtended)
                break;
            leave(open.back());
            open.pop_back();
        }
        node = node == formatExtended ? pugi::xml_node() : node.next_sibling();
    }
    // Removed once the walk is done, so that it never steps from a removed node.
    for (pugi::xml_node& element : foreign)
        element.parent().remove_child(element);
}
} // namespace adm::xml

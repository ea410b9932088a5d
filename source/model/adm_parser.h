#pragma once

/** Reading an ADM document from its XML text (the `axml` chunk of a BW64 file). */

#include "model/adm_document.h"
#include "model/adm_parse_error.h"

#include <memory>
#include <string>
#include <string_view>

namespace adm
{
/** Choices of `parseDocument`. */
struct ParseOptions
{
    /** Merge the built-in ITU-R BS.2094 common definitions into the document (see `parseDocument`). */
    bool commonDefinitions = true;
};

/** Parses an ADM document: the `audioFormatExtended` element found as the root, under
    `ebuCoreMain/coreMetadata/format`, under `ituADM/coreMetadata/format` or directly under `ituADM`.

    Elements are known by their local names: a document whose elements carry a declared namespace prefix
    (`<adm:audioObject>`) reads like the same document without it. The elements below the audioFormatExtended
    that are in another namespace than its own are not ADM and are left out with their content.

    Every element list keeps the file's order, every `...IDRef` is resolved and the nesting of objects and of packs
    is checked to be free of cycles and at most 256 levels deep. The common definitions come first in each list,
    then the file's own elements; a file element whose ID is a common one replaces that common element (which is
    then left out) and every reference to the ID leads to the file's element. Elements and attributes the model
    does not hold are skipped unread; block IDs are checked for their form only (not for uniqueness); trailing
    NUL bytes (chunk padding) are ignored.

    Throws `ParseError` on malformed XML, a missing `audioFormatExtended`, an undeclared namespace prefix on it,
    on the elements around it or on an element below it, a missing, malformed or duplicate ID,
    an unresolved reference, an unparsable number, time or flag, an unknown type, gain unit, coordinate or bound,
    a value out of range or a nesting cycle. Linear in the size of the text. */
std::shared_ptr<const Document> parseDocument(std::string_view xml, const ParseOptions& options = {});

/** As `parseDocument`, parsing the text in place: the buffer is taken over (and changed), so that no copy of it
    is made. */
std::shared_ptr<const Document> parseDocumentInPlace(std::string xml, const ParseOptions& options = {});
} // namespace adm

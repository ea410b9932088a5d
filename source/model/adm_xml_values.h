#pragma once

/** Reading the values of ADM attributes and elements: numbers, flags and IDs, with the error texts of the
    parser. Internal to the document model. */

#include "model/adm_id.h"

#include <optional>
#include <string>
#include <string_view>

namespace adm::xml
{
/** Where a value was read: the element kind and its ID value, named in error texts. */
struct Where
{
    IdKind kind;
    std::uint64_t id = 0;

    /** "audioObject AO_1001". */
    std::string text() const;
};

/** The text without leading and trailing XML white space. */
std::string_view trimmed(std::string_view text);

/** A short, printable, quoted form of a text taken from the file, for error texts ('abc', cut after 40 bytes). */
std::string quoted(std::string_view text);

/** A decimal number (an optional sign, digits, fraction and exponent; white space around it), finite. */
std::optional<double> parseNumber(std::string_view text);

/** A decimal integer (an optional sign; white space around it). */
std::optional<long long> parseInteger(std::string_view text);

/** An XML boolean: "1", "0", "true" or "false" (white space around it). */
std::optional<bool> parseFlag(std::string_view text);

/** `parseNumber`, throwing "unparsable <what> '<text>' in <where>" when the text is none. */
double readNumber(std::string_view text, std::string_view what, const Where& where);

/** `readNumber` that also throws "<what> out of range '<text>' in <where>" outside [low, high]. */
double readNumberIn(std::string_view text, std::string_view what, double low, double high, const Where& where);

/** `parseFlag`, throwing "unparsable <what> '<text>' in <where>" when the text is none. */
bool readFlag(std::string_view text, std::string_view what, const Where& where);

/** Throws `ParseError` with the text. */
[[noreturn]] void fail(const std::string& message);

/** Reads an ID of the given kind; throws "malformed ID '<text>'" (with " in <where>" when given). */
template <IdKind Kind> Id<Kind> readId(std::string_view text, const Where* where = nullptr)
{
    if (const auto id = Id<Kind>::parse(trimmed(text)))
        return *id;
    fail("malformed ID " + quoted(text) + (where ? " in " + where->text() : std::string()));
}
} // namespace adm::xml

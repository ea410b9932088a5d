/*
 * Turns raw ADM text into numbers, flags and error texts in two layers. The parse functions trim
 * the text, require that all of what remains is used and report failure as an empty optional. The
 * read functions call them and turn that empty result into a `ParseError` through `fail`, naming
 * the value, its text and its place. No state is kept between calls.
 */
#include "model/adm_xml_values.h"

#include "model/adm_parse_error.h"

#include <charconv>
#include <cmath>

namespace adm::xml
{
namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** Drops a leading '+', which XML numbers allow and `from_chars` does not; keeps "+-1" invalid. */
std::string_view withoutPlus(std::string_view text)
{
    // A lone "+" and "++1" keep their plus too, so `from_chars` stops at the first character and
    // the text is refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}
} // namespace

std::string Where::text() const
{
    return std::string(elementName(kind)) + " " + formatId(kind, id);
}

std::string_view trimmed(std::string_view text)
{
    // Only the view shrinks, so the result is valid no longer than the caller's characters. White
    // space alone ends up empty here.
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text)
{
    constexpr std::size_t longest = 40;
    std::string result = "'";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i)
    {
        // Where char is signed, bytes from 0x80 up would count as below 0x20; the cast lets UTF-8
        // bytes through.
        const auto c = static_cast<unsigned char>(text[i]);
        result.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
    if (text.size() > longest)
        result += "...";
    return result + "'";
}

std::optional<double> parseNumber(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1.5x" parses as 1.5 but leaves `end` short of the text's end. `from_chars` also accepts
    // "inf" and "nan", hence the finite test.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> parseInteger(std::string_view text)
{
    text = withoutPlus(trimmed(text));
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.5" stops at the point and is refused; a value too large for long long comes back as an
    // error.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> parseFlag(std::string_view text)
{
    text = trimmed(text);
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    return std::nullopt;
}

void fail(const std::string& message)
{
    throw ParseError(message);
}

double readNumber(std::string_view text, std::string_view what, const Where& where)
{
    if (const auto value = parseNumber(text))
        return *value;
    fail("unparsable " + std::string(what) + " " + quoted(text) + " in " + where.text());
}

double readNumberIn(std::string_view text, std::string_view what, double low, double high, const Where& where)
{
    const double value = readNumber(text, what, where);
    // Both bounds are allowed values. NaN would pass these comparisons, but `parseNumber` has
    // already refused it.
    if (value < low || value > high)
        fail(std::string(what) + " out of range " + quoted(trimmed(text)) + " in " + where.text());
    return value;
}

bool readFlag(std::string_view text, std::string_view what, const Where& where)
{
    // This tests whether a value is present, so a parsed "false" is returned and not taken for a
    // failure.
    if (const auto value = parseFlag(text))
        return *value;
    fail("unparsable " + std::string(what) + " " + quoted(text) + " in " + where.text());
}
} // namespace adm::xml

#include "model/adm_id.h"

#include <array>

namespace adm
{
namespace
{
/** How the identifier of one kind is written: its prefix and up to two groups of hexadecimal digits, the second
    one after an underscore. */
struct IdLayout
{
    std::string_view element;
    std::string_view prefix;
    int digits;
    int secondDigits; ///< 0 when the identifier has a single group
};

constexpr std::array<IdLayout, 9> layouts{{
    {"audioProgramme", "APR_", 4, 0},
    {"audioContent", "ACO_", 4, 0},
    {"audioObject", "AO_", 4, 0},
    {"audioPackFormat", "AP_", 8, 0},
    {"audioChannelFormat", "AC_", 8, 0},
    {"audioBlockFormat", "AB_", 8, 8},
    {"audioStreamFormat", "AS_", 8, 0},
    {"audioTrackFormat", "AT_", 8, 2},
    {"audioTrackUID", "ATU_", 8, 0},
}};

const IdLayout& layoutOf(IdKind kind)
{
    return layouts[static_cast<std::size_t>(kind)];
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Adds a group of exactly `count` hexadecimal digits to the value; false when the text does not hold them. */
bool readHexGroup(std::string_view text, int count, std::uint64_t& value)
{
    if (text.size() != static_cast<std::size_t>(count))
        return false;
    for (const char c : text)
    {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

void appendHex(std::string& text, std::uint64_t value, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text.push_back(hex[(value >> shift) & 0xF]);
}
} // namespace

std::string_view elementName(IdKind kind)
{
    return layoutOf(kind).element;
}

std::optional<std::uint64_t> parseIdValue(IdKind kind, std::string_view text)
{
    const IdLayout& layout = layoutOf(kind);
    if (!text.starts_with(layout.prefix))
        return std::nullopt;
    text.remove_prefix(layout.prefix.size());
    std::uint64_t value = 0;
    if (layout.secondDigits == 0)
    {
        if (!readHexGroup(text, layout.digits, value))
            return std::nullopt;
        return value;
    }
    const auto first = static_cast<std::size_t>(layout.digits);
    if (text.size() <= first || text[first] != '_' || !readHexGroup(text.substr(0, first), layout.digits, value) ||
        !readHexGroup(text.substr(first + 1), layout.secondDigits, value))
        return std::nullopt;
    return value;
}

std::string formatId(IdKind kind, std::uint64_t value)
{
    const IdLayout& layout = layoutOf(kind);
    std::string text(layout.prefix);
    if (layout.secondDigits == 0)
    {
        appendHex(text, value, layout.digits);
        return text;
    }
    appendHex(text, value >> (4 * layout.secondDigits), layout.digits);
    text.push_back('_');
    appendHex(text, value, layout.secondDigits);
    return text;
}
} // namespace adm

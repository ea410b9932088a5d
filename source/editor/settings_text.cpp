/*
 * Reads and edits settings text purely in memory: the text is split into lines, and each line's
 * key is the trimmed part before its first "=". Lookup and rewriting share that key rule, so a
 * line that one matches the other matches too. The views returned point into the caller's text,
 * which must outlive them.
 */
#include "editor/settings_text.h"

#include <algorithm>

namespace quillon
{
namespace
{
constexpr std::string_view trimmedCharacters = " \t\v\f";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(trimmedCharacters);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(trimmedCharacters) - first + 1);
}

std::string_view lineKey(std::string_view line)
{
    // Without "=", find gives npos and substr keeps the whole line, which is then the key.
    return trimmed(line.substr(0, line.find('=')));
}
} // namespace

std::string_view trimmedSettingText(std::string_view text)
{
    return trimmed(text);
}

std::vector<std::string_view> splitSettingsLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // Steps over the second half of a CR LF: in "a\r\nb" the first line ends at 1 and the next
        // starts at 3. A final line break adds no empty line.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

std::optional<std::string_view> findSettingValue(std::string_view text, std::string_view key)
{
    for (const std::string_view line : splitSettingsLines(text))
        if (lineKey(line) == key)
        {
            const std::size_t equals = line.find('=');
            return equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
        }
    return std::nullopt;
}

bool isAcceptableSettingKey(std::string_view key)
{
    // NUL is looked for separately because the literal passed to find_first_of would end at it.
    return !key.empty() && key.find_first_of("=\r\n") == std::string_view::npos &&
           key.find('\0') == std::string_view::npos && trimmed(key) == key;
}

bool isAcceptableSettingValue(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos && value.find('\0') == std::string_view::npos;
}

std::string withSettingChanged(std::string_view text, const SettingChange& change)
{
    const std::string newLine = change.key + "=" + change.value;
    std::string result;
    result.reserve(text.size() + newLine.size() + 2);
    bool matched = false;
    for (const std::string_view line : splitSettingsLines(text))
    {
        if (trimmed(line).empty())
            continue;
        // Duplicates are all rewritten, so the first match, which findSettingValue returns, holds
        // the new value.
        const bool isKey = lineKey(line) == change.key;
        matched = matched || isKey;
        result += isKey ? std::string_view(newLine) : line;
        result += "\r\n";
    }
    if (!matched)
        result += newLine + "\r\n";
    return result;
}
} // namespace quillon

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon
{
/** The settings file's text, free of any framework so that it can be read and checked anywhere: one "key=value"
    line per setting, the key and value trimmed of spaces and tabs, a line without "=" a key with an empty value,
    lines ended by LF, CR or CR LF. */

/** The text without the spaces and tabs around it, as keys and values are read. */
std::string_view trimmedSettingText(std::string_view text);

/** The lines of a text split at LF, CR or CR LF. */
std::vector<std::string_view> splitSettingsLines(std::string_view text);

/** The trimmed value of the first line whose trimmed key is `key` (empty for a line without "="); nothing when
    no line has the key. */
std::optional<std::string_view> findSettingValue(std::string_view text, std::string_view key);

/** A key that reads back as itself: not empty, no "=", line break or NUL, no surrounding space. */
bool isAcceptableSettingKey(std::string_view key);

/** A value that stays on its line: no line break or NUL. */
bool isAcceptableSettingValue(std::string_view value);

/** One setting to store: the key and value written unchanged. */
struct SettingChange
{
    std::string key;
    std::string value;
};

/** The text with the change made: every line of the key rewritten, or the line appended; blank lines dropped;
    the other lines keep their bytes and their order; every line ends with CR LF. */
std::string withSettingChanged(std::string_view text, const SettingChange& change);
} // namespace quillon

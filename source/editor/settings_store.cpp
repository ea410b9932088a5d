#include "editor/settings_store.h"

#include "editor/ui_language.h"
#include "editor/whole_file_io.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <unistd.h>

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
    return trimmed(line.substr(0, line.find('=')));
}

/** The user's home folder: $HOME when it is absolute, else the password entry's folder when $HOME is
    unset, empty or relative; nothing when the folder chosen does not exist. */
std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    std::string folder;
    if (home != nullptr && home[0] == '/')
        folder = home;
    else
    {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            folder = found->pw_dir;
    }
    return !folder.empty() && isExistingFolder(folder) ? folder : std::string();
}

std::string settingsPath()
{
    std::string configFolder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        configFolder = xdg;
    else if (const std::string home = homeFolder(); !home.empty())
        configFolder = home + "/.config";
    else
        return {};
    if (configFolder.back() != '/')
        configFolder += '/';
    return configFolder + "Brennick/Quillon/settings.cfg";
}

/** The bytes of the settings file, or empty when there is no readable regular file of at most the limit. */
std::string readSettingsBytes(const std::string& path)
{
    return readBoundedRegularFile(path, maxSettingsFileBytes).value_or(std::string());
}

/** The lines of a text split at LF, CR or CR LF. */
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

/** The first line whose key is `key`, or nothing. */
std::optional<std::string_view> findLine(const std::vector<std::string_view>& lines, std::string_view key)
{
    for (const std::string_view line : lines)
        if (lineKey(line) == key)
            return line;
    return std::nullopt;
}

bool isAcceptableKey(std::string_view key)
{
    return !key.empty() && key.find_first_of("=\r\n") == std::string_view::npos &&
           key.find('\0') == std::string_view::npos && trimmed(key) == key;
}

bool isAcceptableValue(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos && value.find('\0') == std::string_view::npos;
}
/** The trimmed value of the first line with that key, empty for a line without "="; nothing when no line
    has the key. */
std::optional<juce::String> findSetting(const juce::String& key)
{
    const std::string bytes = readSettingsBytes(settingsPath());
    const auto line = findLine(splitLines(bytes), key.toStdString());
    if (!line)
        return std::nullopt;
    const std::size_t equals = line->find('=');
    return equals == std::string_view::npos ? juce::String() : toJuceString(trimmed(line->substr(equals + 1)));
}
} // namespace

juce::File settingsFile()
{
    const std::string path = settingsPath();
    return path.empty() ? juce::File() : juce::File(toJuceString(path));
}

juce::String getSetting(const juce::String& key)
{
    return findSetting(key).value_or(juce::String());
}

bool hasSetting(const juce::String& key)
{
    return findSetting(key).has_value();
}

bool setSetting(const juce::String& key, const juce::String& value)
{
    const std::string keyBytes = key.toStdString();
    const std::string valueBytes = value.toStdString();
    const std::string path = settingsPath();
    if (!isAcceptableKey(keyBytes) || !isAcceptableValue(valueBytes) || path.empty())
        return false;

    const std::string newLine = keyBytes + "=" + valueBytes;
    const std::string existing = readSettingsBytes(path);
    std::string text;
    bool matched = false;
    for (const std::string_view line : splitLines(existing))
    {
        if (trimmed(line).empty())
            continue;
        const bool isKey = lineKey(line) == keyBytes;
        matched = matched || isKey;
        text += isKey ? std::string_view(newLine) : line;
        text += "\r\n";
    }
    if (!matched)
        text += newLine + "\r\n";
    if (text.size() > maxSettingsFileBytes)
        return false;

    createPrivateFolders(path.substr(0, path.find_last_of('/')));
    return replaceFileWhole(path, text);
}

juce::File getFolderSetting(const juce::String& key, const juce::File& fallback)
{
    const juce::String stored = getSetting(key);
    if (!stored.startsWithChar('/'))
        return fallback;
    const juce::File folder(stored);
    return folder.isDirectory() ? folder : fallback;
}

void rememberFolder(const juce::String& key, const juce::File& chosenFile)
{
    const juce::String folder = chosenFile.getParentDirectory().getFullPathName();
    if (folder.isNotEmpty() && folder != getSetting(key))
        setSetting(key, folder);
}

std::optional<double> parseSettingNumber(const juce::String& text)
{
    const std::string bytes = text.toStdString();
    std::string_view rest = trimmed(bytes);
    // std::from_chars takes a leading "-" but not "+"; "+-1" stays unparsable.
    if (rest.size() >= 2 && rest[0] == '+' && rest[1] != '-')
        rest.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    (void)end;
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double getNumberSetting(const juce::String& key, double whenAbsent)
{
    const auto stored = findSetting(key);
    if (!stored)
        return whenAbsent;
    return parseSettingNumber(*stored).value_or(0.0);
}

std::int64_t getWholeNumberSetting(const juce::String& key)
{
    const std::string bytes = getSetting(key).toStdString();
    std::string_view rest = bytes;
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t\n\v\f\r"), rest.size()));
    if (rest.size() >= 2 && rest[0] == '+' && rest[1] != '-')
        rest.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}
} // namespace quillon

#include "editor/settings_store.h"

#include "editor/settings_file_writer.h"
#include "editor/settings_text.h"
#include "editor/ui_language.h"
#include "editor/whole_file_io.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon
{
namespace
{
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

/** The one writer of this process: it writes what is still unsaved when the program ends or the plug-in's module
    is unloaded. */
SettingsFileWriter& settingsWriter()
{
    static SettingsFileWriter writer(maxSettingsFileBytes);
    return writer;
}

/** The trimmed value of the first line with that key, empty for a line without "="; nothing when no line
    has the key. */
std::optional<juce::String> findSetting(const juce::String& key)
{
    const std::string path = settingsPath();
    const std::string keyBytes = key.toStdString();
    if (const auto unsaved = settingsWriter().unsavedValue(path, keyBytes))
        return toJuceString(trimmedSettingText(*unsaved));
    const std::string bytes = readSettingsBytes(path);
    const auto value = findSettingValue(bytes, keyBytes);
    if (!value)
        return std::nullopt;
    return toJuceString(*value);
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
    SettingChange change{key.toStdString(), value.toStdString()};
    const std::string path = settingsPath();
    if (!isAcceptableSettingKey(change.key) || !isAcceptableSettingValue(change.value) || path.empty())
        return false;
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return false; // a folder in the file's place is never replaced

    // The file as it will be once this change is written, for the size limit: a small file, read in well under
    // a millisecond; the write itself happens on the writer's thread.
    SettingsFileWriter& writer = settingsWriter();
    if (withSettingChanged(writer.withUnsavedChanges(path, readSettingsBytes(path)), change).size() >
        maxSettingsFileBytes)
        return false;

    createPrivateFolders(path.substr(0, path.find_last_of('/')));
    writer.change(path, std::move(change));
    return true;
}

void flushSettings()
{
    settingsWriter().flush();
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
    std::string_view rest = trimmedSettingText(bytes);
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

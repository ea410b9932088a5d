#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <juce_core/juce_core.h>

namespace quillon
{
/** The settings file "settings.cfg" that the standalone program and every plug-in instance share: one
    "key=value" line per setting, UTF-8, CR LF line ends.

    It lives in "Brennick/Quillon/" below $XDG_CONFIG_HOME when that variable holds an absolute path, else
    below "~/.config". With no home folder (neither $HOME nor the user's password entry names an existing
    folder) the result is the empty file object: every key then reads as absent and writes are skipped.
    Creates nothing. */
juce::File settingsFile();

/** The file is read only when it is a regular file of at most this many bytes; anything else (a larger
    file, a FIFO, a device, a folder) reads as absent, and the next write replaces it. A write whose file
    would be larger is refused. */
inline constexpr std::size_t maxSettingsFileBytes = 1024 * 1024;

/** The value of the first line whose key (trimmed, compared exactly) is `key`, trimmed; empty when there is
    no such line or no file. Bytes that are not valid UTF-8 and NUL bytes read as U+FFFD. Never throws. */
juce::String getSetting(const juce::String& key);

/** True when any line has that key, whatever its value (an empty value counts). */
bool hasSetting(const juce::String& key);

/** Stores the pair, unchanged (not trimmed): every line with that key is rewritten, or a line is appended;
    blank lines are dropped; the other lines keep their bytes and their order. Returns at once: the file is
    written on a thread of the store, which gathers the changes made meanwhile into one write; until then every
    read of this process gives the new value. Each write takes the lock "settings.cfg.lock" beside the file,
    makes only this process's changes in the file's current content (so that the standalone program and the
    plug-ins never undo each other's changes), writes a fresh temporary file beside it and renames it over the
    file in one step: a reader only ever sees a complete file; a link in its place is replaced, never written
    through. What is still unsaved is written when the program ends or the plug-in's module is unloaded.

    Refused, leaving the file as it was: an empty key, a key with "=", a line break or surrounding space
    (it would not read back as itself), a value with a line break or a NUL, a file that would exceed
    `maxSettingsFileBytes`, a folder in the file's place. Returns true when the change was taken, false when
    refused (callers may ignore it: a failed write leaves the previous file whole). */
bool setSetting(const juce::String& key, const juce::String& value);

/** Waits until every change this process made is written to the file (or its write failed). */
void flushSettings();

/** The folder stored under the key when the text is an absolute path of an existing folder, else the
    fallback (often the empty file object, which leaves the chooser's start folder to the system). */
juce::File getFolderSetting(const juce::String& key, const juce::File& fallback);

/** Stores the full path of the folder holding the chosen file under the key, only when it is not empty and
    differs from the stored value, so that choosing another file of the same folder leaves the file alone. */
void rememberFolder(const juce::String& key, const juce::File& chosenFile);

/** A decimal number of a setting's text, read whatever the process locale: an optional sign, digits with
    an optional "." fraction and exponent; trailing text after the number is ignored. Nothing when no
    number starts the text or it is not finite ("nan", "inf", "1e999"), so that a file cannot put NaN or
    an infinity into a level or a scale. */
std::optional<double> parseSettingNumber(const juce::String& text);

/** The setting read as a number: `whenAbsent` when the key is absent, 0 when its value is not a number. */
double getNumberSetting(const juce::String& key, double whenAbsent);

/** The setting read as a decimal 64-bit whole number: leading blanks skipped, an optional sign, reading
    stops at the first non-digit; 0 when there is no number, or when it does not fit in 64 bits. */
std::int64_t getWholeNumberSetting(const juce::String& key);
} // namespace quillon

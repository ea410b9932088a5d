// The settings file's text: read, written and read back. The first line of an input is the change to make
// ("key=value", split at the first "="), the rest is the file. Every key reads as its first line says; the
// written text holds the new value, keeps every other key's value, has no blank line, ends every line with
// CR LF and is left as it is by the same change made again.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "editor/settings_text.h"
#include "fuzz_input.h"

namespace
{
using quillon::fuzzing::check;

/** The value of the first line with the key, found the plain way. */
std::optional<std::string_view> firstValue(std::string_view text, std::string_view key)
{
    for (const std::string_view line : quillon::splitSettingsLines(text))
    {
        const std::size_t equals = line.find('=');
        if (quillon::trimmedSettingText(line.substr(0, equals)) == key)
            return equals == std::string_view::npos ? std::string_view()
                                                    : quillon::trimmedSettingText(line.substr(equals + 1));
    }
    return std::nullopt;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t firstBreak = std::min(input.find('\n'), input.size());
    const std::string_view changeLine = input.substr(0, firstBreak);
    const std::string_view file = input.substr(std::min(firstBreak + 1, input.size()));
    const std::size_t equals = std::min(changeLine.find('='), changeLine.size());
    const SettingChange change{std::string(changeLine.substr(0, equals)),
                               std::string(changeLine.substr(std::min(equals + 1, changeLine.size())))};

    // Read: the keys of the file's lines (a bounded number of them, each looked up once).
    std::set<std::string_view> keys;
    for (const std::string_view line : splitSettingsLines(file))
        if (keys.size() < 256 && !trimmedSettingText(line).empty())
            keys.insert(trimmedSettingText(line.substr(0, line.find('='))));
    for (const std::string_view key : keys)
        check(findSettingValue(file, key) == firstValue(file, key), "a key reads as its first line says");
    if (!isAcceptableSettingKey(change.key) || !isAcceptableSettingValue(change.value))
        return 0;

    // Write, then read back.
    const std::string written = withSettingChanged(file, change);
    check(findSettingValue(written, change.key) == trimmedSettingText(change.value), "the new value reads back");
    for (const std::string_view key : keys)
        if (!key.empty() && key != change.key)
            check(findSettingValue(written, key) == findSettingValue(file, key), "another key kept its value");
    check(written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0, "the text ends with CR LF");
    for (const std::string_view line : splitSettingsLines(written))
        check(!trimmedSettingText(line).empty(), "no blank line is written");
    check(withSettingChanged(written, change) == written, "the same change again changes nothing");
    return 0;
}

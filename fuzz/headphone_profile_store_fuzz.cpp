// The headphone-profile store over a folder made from the input: its scan and the selection it loads, then a
// save, a second save under another name and a removal, each checked against what a later scan finds.
//
// The input is a list of entries separated by "\n--8<--\n"; an entry is a file name, a line break and the file's
// bytes. A name starting with "|" makes a FIFO, "/" a folder and "@" a symbolic link to the entry's bytes (a name
// in the folder, else /dev/zero, so that nothing outside the folder can be written through it).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_input.h"
#include "editor/ui_language.h"
#include "views/pages/headphone_profile_store.h"

namespace
{
using quillon::fuzzing::check;

constexpr std::string_view separator = "\n--8<--\n";
constexpr int maxEntries = 32;

/** The folder the store reads, emptied for every input. */
std::filesystem::path emptyFolder()
{
    static const std::filesystem::path folder = quillon::fuzzing::scratchFolder("profiles");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directory(folder);
    return folder;
}

void makeEntry(const std::filesystem::path& folder, std::string_view entry)
{
    const auto lineEnd = entry.find('\n');
    std::string name(entry.substr(0, lineEnd));
    const std::string_view bytes = lineEnd == std::string_view::npos ? std::string_view() : entry.substr(lineEnd + 1);
    const char kind = name.empty() ? '\0' : name.front();
    if (kind == '|' || kind == '/' || kind == '@')
        name.erase(0, 1);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return;
    const std::string path = (folder / name).string();
    switch (kind)
    {
    case '|':
        ::mkfifo(path.c_str(), 0600);
        break;
    case '/':
        ::mkdir(path.c_str(), 0700);
        break;
    case '@':
    {
        const std::string target(bytes);
        const bool inFolder = !target.empty() && target.find('/') == std::string::npos &&
                              target.find('\0') == std::string::npos;
        (void) ::symlink(inFolder ? target.c_str() : "/dev/zero", path.c_str());
        break;
    }
    default:
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

/** The store's own promises about every profile it lists and the selection it holds. */
void checkStore(const quillon::HeadphoneProfileStore& store)
{
    for (const auto& profile : store.profiles)
    {
        const juce::String name = quillon::toJuceString(profile.name);
        check(store.find(name) == &profile, "a listed name finds another profile");
        if (profile.builtIn)
            continue;
        check(quillon::legalProfileFileName(name) == name, "a user profile's name is not its own file name");
        check(store.fileFor(name).getParentDirectory() == store.folder, "a profile's file lies outside the folder");
        (void) quillon::profileDisplayName(profile);
        for (const auto& band : profile.bands)
            (void) quillon::eqBandTypeName(static_cast<int>(band.type));
    }
    check(store.correctionName.isEmpty() || store.find(store.correctionName) != nullptr,
          "the correction names no profile");
    check(store.simulationName.isEmpty() || store.find(store.simulationName) != nullptr,
          "the simulation names no profile");
}

/** Saves the profile under the name; when the file was written a rescan finds it with all its bands. */
juce::String saveAndFind(quillon::HeadphoneProfileStore& store, quillon::HeadphoneProfile profile,
                         const juce::String& formerName)
{
    const auto bandCount = profile.bands.size();
    const juce::String saved = store.saveProfile(std::move(profile), formerName);
    check(saved.isEmpty() || quillon::legalProfileFileName(saved) == saved, "a profile was saved under a bad name");
    if (store.lastSaveSucceeded())
    {
        store.flushWrites(); // a save under the profile's own name is written by the store's thread
        quillon::HeadphoneProfileStore reread(store.folder);
        const auto* found = reread.find(saved);
        check(found != nullptr && !found->builtIn, "a saved profile is not found by a new scan");
        check(found->bands.size() == bandCount, "a saved profile lost bands");
        checkStore(reread);
    }
    return saved;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    const std::filesystem::path folder = emptyFolder();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view firstName;
    std::size_t at = 0;
    for (int entries = 0; at <= input.size() && entries < maxEntries; ++entries)
    {
        const auto end = std::min(input.find(separator, at), input.size());
        const std::string_view entry = input.substr(at, end - at);
        if (entries == 0)
            firstName = entry.substr(0, entry.find('\n'));
        makeEntry(folder, entry);
        at = end + separator.size();
    }

    HeadphoneProfileStore store{juce::File(folder.string())};
    checkStore(store);

    // The last listed profile (a user one when there is any) saved as itself, then under the input's first name.
    const HeadphoneProfile profile = store.profiles.back();
    const juce::String ownName = profile.builtIn ? juce::String() : quillon::toJuceString(profile.name);
    const juce::String kept = saveAndFind(store, profile, ownName);
    HeadphoneProfile renamed = profile;
    renamed.name = std::string(firstName);
    const juce::String moved = saveAndFind(store, renamed, kept);
    checkStore(store);

    const juce::String unique = store.uniqueName(toJuceString(firstName));
    check(store.find(unique) == nullptr, "a unique name is taken");
    store.removeProfile(moved);
    check(store.find(moved) == nullptr || store.find(moved)->builtIn, "a removed profile is still listed");
    checkStore(store);
    return 0;
}

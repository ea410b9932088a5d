#include "views/pages/headphone_profile_store.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor/whole_file_io.h"
#include "engine/headphone_profile_text.h"

namespace quillon
{
namespace
{
constexpr int maxLegalNameCodePoints = 128;
constexpr std::size_t maxLegalNameBytes = 200;
constexpr const char* selectionFileName = "selection.cfg";
/** Beyond the coarsest time step of the file systems a profiles folder may live on (2 s) and a clock's drift. */
constexpr std::int64_t settledAfterNs = 3000000000;

struct BuiltinFrenchName
{
    const char* english;
    const char* french;
};

constexpr BuiltinFrenchName builtinFrenchNames[] = {
    {"Open-back (generic)", "Ouvert (générique)"},
    {"Closed-back studio (generic)", "Fermé de studio (générique)"},
    {"Consumer, bass-heavy (generic)", "Grand public, basses appuyées (générique)"},
    {"In-ear earbuds (generic)", "Intra-auriculaire (générique)"},
    {"Bright / analytical (generic)", "Brillant / analytique (générique)"},
    {"Warm / dark (generic)", "Chaud / sombre (générique)"},
};

bool isControlCharacter(juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f;
}

bool hasControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (isControlCharacter(*p))
            return true;
    return false;
}

/** True when something, even a dangling link, has that path. */
bool pathTaken(const juce::File& file)
{
    struct stat status
    {
    };
    return file != juce::File() && ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0;
}

/** Every LF not already preceded by a CR becomes CR LF. */
std::string withCrLf(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

/** A file's bytes as UTF-8 text, as JUCE reads a text file (a UTF-16 byte-order mark is honoured). */
std::string utf8TextOf(const std::string& bytes)
{
    return juce::String::createStringFromData(bytes.data(), static_cast<int>(bytes.size())).toStdString();
}

/** The name cut from its end, by whole code points, until it fits into the byte limit. */
juce::String cutToBytes(juce::String name, std::size_t maxBytes)
{
    while (name.getNumBytesAsUTF8() > maxBytes)
        name = name.dropLastCharacters(1);
    return name;
}

std::int64_t nanoseconds(const timespec& time)
{
    return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
}

/** The user profile a file holds, named after it; nothing when it is no bounded regular file or no profile. */
std::optional<HeadphoneProfile> readProfileFile(const juce::File& file, const juce::String& name)
{
    const auto bytes = readBoundedRegularFile(file.getFullPathName().toStdString(), maxHeadphoneProfileFileBytes);
    if (!bytes)
        return std::nullopt;
    HeadphoneProfileParse parsed = parseHeadphoneProfile(utf8TextOf(*bytes));
    if (!parsed.ok)
        return std::nullopt;
    parsed.profile.name = name.toStdString();
    parsed.profile.builtIn = false;
    return std::move(parsed.profile);
}

/** The lines of a text split at LF, CR LF or a lone CR. */
juce::StringArray selectionLines(const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens(text.replace("\r\n", "\n").replaceCharacter('\r', '\n'), "\n", {});
    return lines;
}
} // namespace

juce::File headphoneProfilesFolder()
{
    const juce::File settings = settingsFile();
    if (settings == juce::File())
        return {};
    return settings.getParentDirectory().getChildFile("Headphone profiles");
}

juce::String legalProfileFileName(const juce::String& name)
{
    juce::String kept;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        if (!isControlCharacter(*p))
            kept += juce::String::charToString(*p);
    kept = kept.removeCharacters("\"#@,;:<>*^|?\\/");

    const int length = kept.length();
    if (length > maxLegalNameCodePoints)
    {
        const int lastDot = kept.lastIndexOfChar('.');
        if (lastDot > std::max(0, length - 12))
            kept = kept.substring(0, maxLegalNameCodePoints - (length - lastDot)) + kept.substring(lastDot);
        else
            kept = kept.substring(0, maxLegalNameCodePoints);
    }
    return cutToBytes(kept, maxLegalNameBytes);
}

bool writeProfileTextFile(const juce::File& target, const std::string& text)
{
    const juce::String path = target.getFullPathName();
    if (path.isEmpty())
        return false;
    // Never ending in ".txt", a temporary file left by a crash is not listed by a scan.
    return replaceFileWhole(path.toStdString(), withCrLf(text), ".tmp");
}

HeadphoneProfileStore::HeadphoneProfileStore(juce::File profilesFolder,
                                             std::function<bool(const juce::File&, const std::string&)> write)
    : folder(std::move(profilesFolder)),
      writeFile(write ? std::move(write) : std::function<bool(const juce::File&, const std::string&)>(writeProfileTextFile))
{
    writer = std::make_unique<BackgroundFileWriter>(
        [this](const std::string& path, const std::string& text)
        {
            createPrivateFolders(folder.getFullPathName().toStdString());
            return writeFile(juce::File(toJuceString(path)), text);
        },
        [this](const std::string&)
        {
            if (onWriteFailed)
                onWriteFailed();
        });
    scan();
    readSelection();
}

HeadphoneProfileStore::~HeadphoneProfileStore()
{
    // Written before the members the writer's thread uses go.
    writer.reset();
}

void HeadphoneProfileStore::flushWrites()
{
    writer->flush();
}

bool HeadphoneProfileStore::canWrite() const
{
    return folder.getFullPathName().startsWithChar('/');
}

void HeadphoneProfileStore::readSelection()
{
    if (!canWrite())
        return;
    const auto bytes = readBoundedRegularFile(folder.getChildFile(selectionFileName).getFullPathName().toStdString(),
                                              maxHeadphoneSelectionFileBytes);
    if (!bytes)
        return;

    // A name is matched as written first: a profile whose file name starts or ends with a blank keeps its
    // selection, and a value padded by hand still finds its profile.
    juce::String correctionRaw, simulationRaw;
    for (const juce::String& line : selectionLines(toJuceString(utf8TextOf(*bytes))))
    {
        const int equals = line.indexOfChar('=');
        const juce::String key = (equals < 0 ? line : line.substring(0, equals)).trim();
        const juce::String value = equals < 0 ? juce::String() : line.substring(equals + 1);
        if (key == "correction")
            correctionRaw = value;
        else if (key == "simulation")
            simulationRaw = value;
        else if (key == "simulationOn")
            simulationOn = value.trim() != "0";
    }
    const auto resolve = [this](const juce::String& raw)
    {
        if (find(raw) != nullptr)
            return raw;
        return find(raw.trim()) != nullptr ? raw.trim() : juce::String();
    };
    correctionName = resolve(correctionRaw);
    simulationName = resolve(simulationRaw);
}

bool HeadphoneProfileStore::ScannedFile::sameStatus(const ScannedFile& other) const
{
    return device == other.device && inode == other.inode && mode == other.mode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

void HeadphoneProfileStore::scan()
{
    profiles = builtinHeadphoneProfiles();
    std::unordered_map<std::string, ScannedFile> previous = std::move(scannedFiles);
    scannedFiles.clear();
    if (!canWrite())
        return;
    const std::string folderPath = folder.getFullPathName().toStdString();
    DIR* directory = ::opendir(folderPath.c_str());
    if (directory == nullptr)
        return;

    juce::StringArray names;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string_view name(entry->d_name);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
            names.add(toJuceString(name));
    }
    ::closedir(directory);

    std::sort(names.begin(), names.end(),
              [](const juce::String& a, const juce::String& b)
              {
                  const int folded = a.compareIgnoreCase(b);
                  return folded != 0 ? folded < 0 : a.compare(b) < 0;
              });

    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t scanStartNs = nanoseconds(now);
    std::unordered_set<std::string> builtinNames;
    for (const HeadphoneProfile& profile : profiles)
        builtinNames.insert(profile.name);
    scannedFiles.reserve(static_cast<std::size_t>(names.size()));
    for (const juce::String& fileName : names)
    {
        const std::string key = fileName.toStdString();
        const auto known = previous.find(key);
        ScannedFile found;
        const juce::String name = fileName.dropLastCharacters(4);
        // A name that is not its own legal name could not be saved or deleted under it (another file would be
        // written): such hand-made files are passed over, like the control characters a selection line cannot
        // hold. Directory names are unique, so only a built-in can already hold a file's name.
        found.usableName = known != previous.end()
                               ? known->second.usableName
                               : !name.isEmpty() && !hasControlCharacter(name) && legalProfileFileName(name) == name &&
                                     builtinNames.count(name.toStdString()) == 0;
        if (!found.usableName)
        {
            scannedFiles.emplace(key, std::move(found));
            continue;
        }
        const juce::File file = fileFor(name);
        struct stat status
        {
        };
        if (file == juce::File() || ::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
            continue;
        found.device = static_cast<std::uint64_t>(status.st_dev);
        found.inode = static_cast<std::uint64_t>(status.st_ino);
        found.mode = static_cast<std::uint64_t>(status.st_mode);
        found.size = static_cast<std::uint64_t>(status.st_size);
        found.modifiedNs = nanoseconds(status.st_mtim);
        found.changedNs = nanoseconds(status.st_ctim);
        // A change within the file system's time step leaves the times as they were: only a file read well
        // after its last change is trusted to show a later one in its status.
        found.settled = scanStartNs - std::max(found.modifiedNs, found.changedNs) > settledAfterNs;
        if (const auto unwritten = pendingProfiles.find(key); unwritten != pendingProfiles.end())
        {
            if (writer->isPending(file.getFullPathName().toStdString()))
            {
                // The file still holds older content than the store gave it: read again once written.
                found.profile = unwritten->second;
                found.settled = false;
                if (found.profile)
                    profiles.push_back(*found.profile);
                scannedFiles.emplace(key, std::move(found));
                continue;
            }
            pendingProfiles.erase(unwritten);
        }
        if (known != previous.end() && known->second.settled && known->second.sameStatus(found))
            found.profile = std::move(known->second.profile);
        else
            found.profile = readProfileFile(file, name);
        if (found.profile)
            profiles.push_back(*found.profile);
        scannedFiles.emplace(key, std::move(found));
    }
}

const HeadphoneProfile* HeadphoneProfileStore::find(const juce::String& name) const
{
    if (name.isEmpty())
        return nullptr;
    const std::string wanted = name.toStdString();
    for (const HeadphoneProfile& profile : profiles)
        if (profile.name == wanted)
            return &profile;
    return nullptr;
}

juce::File HeadphoneProfileStore::fileFor(const juce::String& name) const
{
    if (!canWrite())
        return {};
    // Joined, not resolved as a child path: a leading "~" stays a character of the name.
    const juce::String folderPath = folder.getFullPathName();
    const juce::File file(folderPath + (folderPath.endsWithChar('/') ? "" : "/") + legalProfileFileName(name) + ".txt");
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::String HeadphoneProfileStore::uniqueName(const juce::String& wanted, const juce::String& ownName) const
{
    juce::String base = legalProfileFileName(wanted.trim()).trim();
    if (base.isEmpty())
        base = localisedText("My profile", "Mon profil");

    const juce::File ownFile = ownName.isEmpty() ? juce::File() : fileFor(ownName);
    const auto taken = [&](const juce::String& candidate)
    {
        if (find(candidate) != nullptr)
            return true;
        const juce::File file = fileFor(candidate);
        return file != ownFile && pathTaken(file);
    };
    if (!taken(base))
        return base;
    for (int number = 2;; ++number)
    {
        // The suffix must survive the legal cut, or two names would share a file.
        const juce::String suffix = " " + juce::String(number);
        juce::String stem = base;
        while (stem.isNotEmpty() && legalProfileFileName(stem + suffix) != stem + suffix)
            stem = stem.dropLastCharacters(1);
        const juce::String candidate = stem + suffix;
        if (!taken(candidate))
            return candidate;
    }
}

juce::String HeadphoneProfileStore::saveProfile(HeadphoneProfile profile, const juce::String& formerName)
{
    juce::String name = legalProfileFileName(toJuceString(profile.name).trim());
    if (name.isEmpty() || name != formerName)
        name = uniqueName(name, formerName);
    profile.name = name.toStdString();
    profile.builtIn = false;

    // A change of a listed profile under its own name (a slider step) is taken at once and written by the
    // writer's thread: the message thread never waits for the disk during a drag.
    if (name == formerName && canWrite())
        if (const juce::File target = fileFor(name); target != juce::File())
            for (HeadphoneProfile& listed : profiles)
                if (listed.name == profile.name && !listed.builtIn)
                {
                    listed = profile;
                    pendingProfiles[target.getFileName().toStdString()] = profile;
                    writer->replace(target.getFullPathName().toStdString(), headphoneProfileToText(profile));
                    lastSaveOk = true;
                    return name;
                }

    // Renames and new files are written here, after what is pending: a late write must not bring back a file
    // this save renames.
    writer->flush();
    lastSaveOk = false;
    if (!canWrite())
        return name;
    createPrivateFolders(folder.getFullPathName().toStdString());
    const juce::File target = fileFor(name);
    lastSaveOk = target != juce::File() && writeProfileTextFile(target, headphoneProfileToText(profile));

    if (lastSaveOk && formerName.isNotEmpty() && formerName != name)
    {
        // The old file goes only once the new one is complete, so a failed rename loses nothing.
        const HeadphoneProfile* former = find(formerName);
        const juce::File formerFile = fileFor(formerName);
        if ((former == nullptr || !former->builtIn) && formerFile != juce::File() && formerFile != target)
            ::unlink(formerFile.getFullPathName().toRawUTF8());
        if (correctionName == formerName)
            correctionName = name;
        if (simulationName == formerName)
            simulationName = name;
    }
    scan();
    // A slider drag saves at every step: the selection is rewritten only when it differs from what this store
    // last wrote (a rename), which halves the disk flushes of a drag.
    if (lastSaveOk && selectionText() != lastSelectionWritten)
        saveSelection();
    return name;
}

void HeadphoneProfileStore::removeProfile(const juce::String& name)
{
    const HeadphoneProfile* profile = find(name);
    if (profile == nullptr || profile->builtIn || !canWrite())
        return;
    writer->flush(); // a pending write must not bring the file back
    if (const juce::File file = fileFor(name); file != juce::File())
        ::unlink(file.getFullPathName().toRawUTF8());
    if (correctionName == name)
        correctionName = {};
    if (simulationName == name)
        simulationName = {};
    scan();
    saveSelection();
}

bool HeadphoneProfileStore::saveSelection()
{
    if (!canWrite())
        return false;
    createPrivateFolders(folder.getFullPathName().toStdString());
    const std::string text = selectionText();
    const bool written = writeProfileTextFile(folder.getChildFile(selectionFileName), text);
    lastSelectionWritten = written ? text : std::string();
    return written;
}

std::string HeadphoneProfileStore::selectionText() const
{
    return ("correction=" + correctionName + "\nsimulation=" + simulationName +
            "\nsimulationOn=" + (simulationOn ? "1" : "0") + "\n")
        .toStdString();
}

juce::String profileDisplayName(const HeadphoneProfile& profile)
{
    if (profile.builtIn && uiLanguage.load() == 1)
        for (const BuiltinFrenchName& row : builtinFrenchNames)
            if (profile.name == row.english)
                return juce::String::fromUTF8(row.french);
    return toJuceString(profile.name);
}

juce::String eqBandTypeName(int type)
{
    switch (type)
    {
    case 1:
        return localisedText("Low shelf", "Plateau grave");
    case 2:
        return localisedText("High shelf", "Plateau aigu");
    case 3:
        return localisedText("Low pass", "Passe-bas");
    case 4:
        return localisedText("High pass", "Passe-haut");
    default:
        return localisedText("Peak", "Cloche");
    }
}

const HeadphoneProfile& emptyHeadphoneProfile()
{
    static const HeadphoneProfile empty;
    return empty;
}
} // namespace quillon

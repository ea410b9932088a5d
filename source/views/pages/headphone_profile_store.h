#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <juce_core/juce_core.h>

#include "editor/background_file_writer.h"
#include "engine/headphone_profile.h"

namespace quillon
{
/** The folder of the user's headphone profiles: "Headphone profiles" beside the settings file, below
    $XDG_CONFIG_HOME (else "~/.config") "/Brennick/Quillon/". The empty file object when there is no absolute
    base; a store on it keeps the built-ins and writes nothing. Neither created nor tested here. */
juce::File headphoneProfilesFolder();

/** A profile file is read only when it is a regular file of at most this many bytes. */
inline constexpr std::size_t maxHeadphoneProfileFileBytes = 262144;
/** "selection.cfg" is read only when it is a regular file of at most this many bytes. */
inline constexpr std::size_t maxHeadphoneSelectionFileBytes = 65536;

/** The name a profile may have as a file name: the characters `"#@,;:<>*^|?\/` and the control characters
    U+0000-U+001F and U+007F removed, then cut to 128 code points (keeping a short extension) and to 200 UTF-8
    bytes. Not trimmed. */
juce::String legalProfileFileName(const juce::String& name);

/** The headphone profiles: the six built-ins, then one user profile per ".txt" file of the profiles folder,
    with the selected correction and simulation and the simulation switch kept in "selection.cfg" there.
    Message thread only; every operation reads or writes its files at once, except a save that changes an
    existing profile under its own name (a slider step): its content is taken at once and its file written by a
    thread of the store's own, the newest content of a drag only, and everything pending at the store's end.

    Files are outside input: only regular files of bounded size are read (a FIFO, a device or a link to one is
    passed over without blocking), a name never leaves the folder, and every write goes to a fresh temporary
    file that replaces the target only once it is complete, so a target is either the old or the new file. */
class HeadphoneProfileStore
{
  public:
    /** `writeFile` replaces a profile file whole (by default `writeProfileTextFile`); tests hold or count it. */
    explicit HeadphoneProfileStore(juce::File profilesFolder,
                                   std::function<bool(const juce::File&, const std::string&)> writeFile = {});
    ~HeadphoneProfileStore();
    HeadphoneProfileStore(const HeadphoneProfileStore&) = delete;
    HeadphoneProfileStore& operator=(const HeadphoneProfileStore&) = delete;

    /** Rebuilds `profiles` from the built-ins and the folder. A file whose status (identity, size, times, type)
        is what the last scan saw, read a while after its last change, is not read again, so that a scan after a
        save costs a look at each name and a read of the changed files only. */
    void scan();
    /** The first profile with exactly that name, or null (an empty name included); valid until the next scan. */
    const HeadphoneProfile* find(const juce::String& name) const;
    /** The folder joined with the legal file name of the name and ".txt"; the empty file object when the store
        has no folder or the result would not lie directly inside it. */
    juce::File fileFor(const juce::String& name) const;
    /** A legal name that no profile has and whose file does not exist, except for the file of `ownName` (the
        profile being saved), so that no save ever replaces another file. */
    juce::String uniqueName(const juce::String& wanted, const juce::String& ownName = {}) const;
    /** Stores a user profile under its legal, unique name and returns that name. A rename writes the new file
        first and deletes the old one only once that succeeded. `lastSaveSucceeded` tells whether the file was
        written, or for a save left to the writer thread, that it was queued; a write of it that fails later
        calls `onWriteFailed`. */
    juce::String saveProfile(HeadphoneProfile profile, const juce::String& formerName);
    /** Deletes a user profile's file (nothing for a built-in or an unknown name); a selection naming it
        falls back to none. */
    void removeProfile(const juce::String& name);
    /** Writes "selection.cfg" from the three selection fields; false when it could not be written. */
    bool saveSelection();

    bool lastSaveSucceeded() const noexcept { return lastSaveOk; }
    /** Waits until every profile file queued for the writer thread is written (or its write failed). */
    void flushWrites();

    /** Called on the writer's thread when a profile file queued for it could not be written; set it before the
        first save. */
    std::function<void()> onWriteFailed;

    juce::String correctionName;
    juce::String simulationName;
    bool simulationOn = true;
    const juce::File folder;
    std::vector<HeadphoneProfile> profiles;

  private:
    /** What a scan found under one ".txt" name of the folder. */
    struct ScannedFile
    {
        bool usableName = false; ///< a profile's own legal name, not a built-in's
        std::uint64_t device = 0, inode = 0, mode = 0, size = 0;
        std::int64_t modifiedNs = 0, changedNs = 0;
        /** Read long enough after its last change that a later change must show in its status. */
        bool settled = false;
        std::optional<HeadphoneProfile> profile; ///< empty when the file holds no profile (or cannot be read)

        bool sameStatus(const ScannedFile& other) const;
    };

    bool canWrite() const;
    void readSelection();
    std::string selectionText() const;

    bool lastSaveOk = true;
    const std::function<bool(const juce::File&, const std::string&)> writeFile;
    /** The content of the profiles whose files the writer has not written yet, by file name: a scan shows it
        rather than the file's older content. */
    std::unordered_map<std::string, HeadphoneProfile> pendingProfiles;
    std::unique_ptr<BackgroundFileWriter> writer; ///< last: its end writes what is pending while the rest lives
    std::string lastSelectionWritten;
    /** The last scan's findings by file name. */
    std::unordered_map<std::string, ScannedFile> scannedFiles;
};

/** The profile's name in the interface language: the French name of a built-in in French, else its name. */
juce::String profileDisplayName(const HeadphoneProfile& profile);
/** The band type's name in the interface language ("Peak" / "Cloche" for any unknown type). */
juce::String eqBandTypeName(int type);
/** Empty name, preamp 0 dB, no bands, not built-in: what the page passes for a selection that names nothing. */
const HeadphoneProfile& emptyHeadphoneProfile();

/** Writes the text as a profile file: UTF-8 without byte-order mark, every LF as CR LF, to a fresh temporary
    file beside the target that then replaces it. False when anything failed (the target is then unchanged). */
bool writeProfileTextFile(const juce::File& target, const std::string& text);
} // namespace quillon

// The headphone profile store on temporary folders: the scan (order, names taken by built-ins, size limits,
// FIFOs, devices, names that are not profile files), the selection file, legal and unique names (path
// traversal, control characters, long and multi-byte names), saving with renames and failures, removal, the
// byte form of the files, and the display names.

#include "views/pages/headphone_profile_store.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "editor/ui_language.h"
#include "engine/headphone_profile_text.h"
#include "support/failing_writes.h"
#include "support/flush_counter.h"
#include "support/temporary_folder.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace
{
// Preamp is -3 dB, so a test that finds -3.0 in the store knows the value came from a file holding
// this text. It ends in a newline, which lets tests pad it to a given size with one long '#' line
// that adds no settings.
const std::string profileText = "Preamp: -3 dB\nFilter 1: ON PK Fc 1000 Hz Gain 2 dB Q 1\n";

// The stream is a temporary, so the file is closed before the next statement runs. Binary mode
// keeps "\r" and "\r\n" exactly as the test gave them. The parent folder must already exist; a
// failed open goes unreported.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string rather than as an error, so a test that cares about
// existence checks it separately.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

juce::File juceFile(const fs::path& path)
{
    return juce::File(juce::String(path.string()));
}

// Keeps the store's order, which the scan tests compare exactly.
std::vector<std::string> userNames(const HeadphoneProfileStore& store)
{
    std::vector<std::string> names;
    for (const HeadphoneProfile& profile : store.profiles)
        if (!profile.builtIn)
            names.push_back(profile.name);
    return names;
}

// The default preamp of -2 differs from the -3 of profileText, so saved content can be told from a
// file written by addProfileFile. Nothing reaches a store until the result is passed to
// saveProfile.
HeadphoneProfile userProfile(const std::string& name, double preamp = -2.0)
{
    HeadphoneProfile profile;
    profile.name = name;
    profile.preampDb = preamp;
    profile.bands.push_back(EqBand{EqBandType::HSC, true, 8000.0, -1.5, 0.7});
    return profile;
}

/** The interface language for one case, restored after it. */
struct ScopedLanguage
{
    // The old value is taken in the initialiser, before the body overwrites it. Instances must end
    // in reverse order of creation, which nested scopes ensure.
    explicit ScopedLanguage(int language) : previous(uiLanguage.load()) { uiLanguage.store(language); }
    ~ScopedLanguage() { uiLanguage.store(previous); }
    int previous;
};

// Gives each test its own temporary base. The profile folder inside it does not exist until
// makeFolder or addProfileFile is called or the store writes, so tests can check that the store
// did not create it.
class HeadphoneProfileStoreTest : public ::testing::Test
{
  protected:
    fs::path folder() const { return temporary.path() / "Headphone profiles"; }
    juce::File folderFile() const { return juceFile(folder()); }
    void makeFolder() const { fs::create_directories(folder()); }
    // The name goes to disk unchanged, so tests can create files whose names the store itself
    // would not choose.
    void addProfileFile(const std::string& name, const std::string& text = profileText) const
    {
        makeFolder();
        writeFile(folder() / (name + ".txt"), text);
    }

    quillon::testing::TemporaryFolder temporary;
    // The language is shared by the whole process and decides default and display names, so it is
    // fixed at 0 (English) here. Tests that need French nest a second ScopedLanguage(1).
    ScopedLanguage english{0};
};
} // namespace

TEST_F(HeadphoneProfileStoreTest, WithoutFolderListsTheBuiltinsAndCreatesNothing)
{
    const HeadphoneProfileStore store(folderFile());
    const auto builtins = builtinHeadphoneProfiles();
    // An ASSERT, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(store.profiles.size(), builtins.size());
    for (std::size_t i = 0; i < builtins.size(); ++i)
    {
        EXPECT_EQ(store.profiles[i].name, builtins[i].name);
        EXPECT_TRUE(store.profiles[i].builtIn);
    }
    EXPECT_TRUE(store.correctionName.isEmpty());
    EXPECT_TRUE(store.simulationName.isEmpty());
    EXPECT_TRUE(store.simulationOn);
    // Constructing a store only looks; the folder appears with the first write.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(HeadphoneProfileStoreTest, WithoutAbsoluteBaseKeepsTheBuiltinsAndWritesNothing)
{
    // A default juce::File has no path, so there is nowhere to write. The store must still be
    // usable with its six built-ins.
    HeadphoneProfileStore store{juce::File()};
    EXPECT_EQ(store.profiles.size(), 6u);
    EXPECT_EQ(store.fileFor("Studio"), juce::File());
    const juce::String saved = store.saveProfile(userProfile("Studio"), {});
    // The returned name is no sign of success: it is the name the profile would have had. Callers
    // must ask lastSaveSucceeded, and the failed profile is not added to the list.
    EXPECT_EQ(saved, "Studio");
    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_FALSE(store.saveSelection());
    EXPECT_EQ(store.profiles.size(), 6u);
}

TEST_F(HeadphoneProfileStoreTest, ScanListsOnlyReadableProfileFilesInCaseInsensitiveOrder)
{
    // Created out of order on purpose, so the expected order cannot come from the order of
    // creation.
    addProfileFile("b");
    addProfileFile("A");
    addProfileFile("c");
    addProfileFile("a");                              // same letters as "A": the tie is broken by the exact comparison
    addProfileFile("Open-back (generic)");            // a built-in's name
    addProfileFile("comments only", "# nothing\n\n"); // not a profile
    writeFile(folder() / "X.TXT", profileText);       // not exactly ".txt"
    writeFile(folder() / "notes.txt.bak", profileText);
    writeFile(folder() / ".txt", profileText);                 // no name
    writeFile(folder() / ".Studio_temp1a2b.tmp", profileText); // an interrupted write
    fs::create_directory(folder() / "folder.txt");
    ::mkfifo((folder() / "fifo.txt").c_str(), 0600);        // would block a plain open
    fs::create_symlink("/dev/zero", folder() / "zero.txt"); // would never end
    writeFile(folder() / "line\nbreak.txt", profileText);   // a selection line could not hold it
    writeFile(folder() / "a#b.txt", profileText);           // saving it would write "ab.txt"
    // The total is 262145 bytes, one over the limit of 262144 (256 KiB), so this file is left out.
    // The next one is exactly at the limit and must be listed.
    addProfileFile("big", profileText + std::string(262145 - profileText.size(), '#'));
    addProfileFile("limit", profileText + std::string(262144 - profileText.size(), '#'));
    // Makes sure the padding sums are right; otherwise the inclusive bound would not be tested.
    ASSERT_EQ(fs::file_size(folder() / "limit.txt"), 262144u);

    const HeadphoneProfileStore store(folderFile());
    // "A" comes before "a" because the letters tie without case and 'A' (65) is below 'a' (97) in
    // the exact comparison.
    EXPECT_EQ(userNames(store), (std::vector<std::string>{"A", "a", "b", "c", "limit"}));
    const HeadphoneProfile* limit = store.find("limit");
    ASSERT_NE(limit, nullptr);
    // The preamp shows that the padded file was parsed, not merely listed.
    EXPECT_DOUBLE_EQ(limit->preampDb, -3.0);
    EXPECT_FALSE(limit->builtIn);
    // The empty name finds nothing even though a file called ".txt" is in the folder.
    EXPECT_EQ(store.find(""), nullptr);
    EXPECT_EQ(store.find("a#b"), nullptr);
}

TEST_F(HeadphoneProfileStoreTest, SelectionFileReadsTheSameWhateverItsLineEndsAndOrder)
{
    addProfileFile("Studio");
    // In order: LF, CRLF, lone CR with no final line end, blanks around keys and values, an
    // unknown key with the lines in another order, and a repeated key where the last line wins.
    const char* const texts[] = {
        "correction=Studio\nsimulation=In-ear earbuds (generic)\nsimulationOn=0\n",
        "correction=Studio\r\nsimulation=In-ear earbuds (generic)\r\nsimulationOn=0\r\n",
        "correction=Studio\rsimulation=In-ear earbuds (generic)\rsimulationOn=0",
        "  correction = Studio \n simulation =  In-ear earbuds (generic)\t\nsimulationOn = 0\n",
        "volume=11\nsimulationOn=0\nsimulation=In-ear earbuds (generic)\ncorrection=Studio\n",
        "simulationOn=1\ncorrection=Studio\nsimulation=In-ear earbuds (generic)\nsimulationOn=0\n",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        writeFile(folder() / "selection.cfg", text);
        // The selection is read during construction, so every text needs a new store.
        const HeadphoneProfileStore store(folderFile());
        EXPECT_EQ(store.correctionName, "Studio");
        EXPECT_EQ(store.simulationName, "In-ear earbuds (generic)");
        EXPECT_FALSE(store.simulationOn);
    }
}

TEST_F(HeadphoneProfileStoreTest, SelectionSwitchAndUnknownNames)
{
    makeFolder();
    struct Case
    {
        const char* text;
        const char* correction;
        bool simulationOn;
    };
    // "no" and an empty value leave the switch at its default of true, while " 0 " is trimmed and
    // turns it off. Built-in names are accepted as selections just like user names.
    const Case cases[] = {
        {"simulationOn=no\n", "", true},
        {"simulationOn=\n", "", true},
        {"correction=Gone\n", "", true},             // not in the list: cleared
        {"correction=Gone\ncorrection\n", "", true}, // a bare key clears
        {"correction=Warm / dark (generic)\nsimulationOn= 0 \n", "Warm / dark (generic)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        writeFile(folder() / "selection.cfg", c.text);
        const HeadphoneProfileStore store(folderFile());
        EXPECT_EQ(store.correctionName, c.correction);
        EXPECT_EQ(store.simulationOn, c.simulationOn);
    }
    // Read only as a bounded regular file: too large, or a FIFO, reads as missing (and does not block).
    writeFile(folder() / "selection.cfg", "simulationOn=0\n" + std::string(65536, '\n'));
    // The file is 15 + 65536 = 65551 bytes. Its first line says 0, so a result of true shows the
    // whole file was ignored rather than cut at a limit.
    EXPECT_TRUE(HeadphoneProfileStore(folderFile()).simulationOn);
    // mkfifo fails on an existing path, so the regular file has to go first.
    fs::remove(folder() / "selection.cfg");
    ::mkfifo((folder() / "selection.cfg").c_str(), 0600);
    EXPECT_TRUE(HeadphoneProfileStore(folderFile()).simulationOn);
}

TEST_F(HeadphoneProfileStoreTest, NamesWithBlanksAroundKeepTheirSelectionAcrossARestart)
{
    // The reader has to meet two demands together: blanks around a value are ignored when the
    // plain name is listed, as the line-end test requires, yet a name that really has blanks must
    // still be found.
    addProfileFile(" Studio ");
    {
        HeadphoneProfileStore store(folderFile());
        ASSERT_NE(store.find(" Studio "), nullptr);
        store.correctionName = " Studio ";
        ASSERT_TRUE(store.saveSelection());
    }
    // A second store on the same folder stands for the restart, so the name has to survive the
    // trip through selection.cfg.
    const HeadphoneProfileStore restarted(folderFile());
    EXPECT_EQ(restarted.correctionName, " Studio ");
}

TEST_F(HeadphoneProfileStoreTest, FileNamesStayInsideTheFolder)
{
    makeFolder();
    const HeadphoneProfileStore store(folderFile());
    struct Case
    {
        std::string name;
        std::string fileName;
    };
    const std::string e130(130, 'e');
    std::string accented;
    // 150 characters of two bytes make 300 bytes, above both limits: 128 characters and the byte
    // limit for the name.
    for (int i = 0; i < 150; ++i)
        accented += "\xc3\xa9"; // é, two bytes
    // Illegal characters are dropped, not replaced. Dots may stay because without a separator
    // "../x" becomes the plain name "..x". The accented name is cut at 200 bytes, which falls
    // between two characters, so no half character is left.
    const Case cases[] = {
        {"~x", "~x.txt"},
        {"../x", "..x.txt"},
        {"..", "...txt"},
        {"a/b\\c", "abc.txt"},
        {"line\nbreak\ttab\x7f", "linebreaktab.txt"},
        {"a:b?*", "ab.txt"},
        {e130, std::string(128, 'e') + ".txt"},
        {accented, accented.substr(0, 200) + ".txt"}, // 128 code points would be 256 bytes: 100 kept
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // fromUTF8 is needed for the accented case, as juce::String's plain char constructor
        // expects ASCII.
        const juce::File file = store.fileFor(juce::String::fromUTF8(c.name.c_str()));
        // The check against path traversal: a separator left in the name would give another parent
        // folder.
        EXPECT_EQ(file.getParentDirectory(), folderFile());
        EXPECT_EQ(file.getFileName().toStdString(), c.fileName);
    }
}

TEST_F(HeadphoneProfileStoreTest, UniqueNamesPassOverProfilesAndForeignFiles)
{
    addProfileFile("My profile");
    addProfileFile("My profile 2");
    addProfileFile("Taken", "not a profile\n"); // not listed, but its file exists
    // Exactly at the length limit, so any suffix forces the name to be shortened.
    const std::string long128(128, 'L');
    addProfileFile(long128);
    HeadphoneProfileStore store(folderFile());

    // The plain name and number 2 are both taken, so counting goes on to 3.
    EXPECT_EQ(store.uniqueName("My profile"), "My profile 3");
    // A blank name falls back to the default "My profile", which is then numbered like any other.
    EXPECT_EQ(store.uniqueName("   "), "My profile 3");
    EXPECT_EQ(store.uniqueName("a:b"), "ab");
    // Names are checked against the files on disk as well as the list; otherwise a save could
    // overwrite a file the scan had rejected.
    EXPECT_EQ(store.uniqueName("Taken"), "Taken 2");
    EXPECT_EQ(store.uniqueName("Open-back (generic)"), "Open-back (generic) 2");
    // The suffix survives the length limit, so the two names do not share a file.
    const juce::String longer = store.uniqueName(juce::String(long128));
    // 126 letters plus the two characters of " 2" make 128. Cutting after adding the number would
    // give the 128 letters back, and both profiles would use one file.
    EXPECT_EQ(longer, juce::String(std::string(126, 'L') + " 2"));
    EXPECT_NE(store.fileFor(longer), store.fileFor(juce::String(long128)));
    {
        const ScopedLanguage french(1);
        // With this file gone "My profile" is free again, so the result below shows that the
        // default name follows the language. The scan makes the store notice the removal.
        fs::remove(folder() / "My profile.txt");
        store.scan();
        EXPECT_EQ(store.uniqueName(" "), "Mon profil");
    }
}

TEST_F(HeadphoneProfileStoreTest, SaveWritesByteExactFilesAndFollowsRenames)
{
    HeadphoneProfileStore store(folderFile());
    // An empty second argument means a new profile; otherwise it is the name the profile had
    // before the edit.
    EXPECT_EQ(store.saveProfile(userProfile("Studio"), {}), "Studio");
    EXPECT_TRUE(store.lastSaveSucceeded());
    // Read without flushWrites: a new profile's file must be there when saveProfile returns,
    // unlike repeated saves under the same name, which may be written later.
    const std::string bytes = readFile(folder() / "Studio.txt");
    std::string expected;
    // The text form uses "\n" and the file uses "\r\n", so each line feed is expanded before the
    // comparison.
    for (const char c : headphoneProfileToText(userProfile("Studio")))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(bytes.substr(0, 3), "\xef\xbb\xbf");
    // Saving a profile also writes the selection file, here with empty names and the switch at its
    // default.
    EXPECT_EQ(readFile(folder() / "selection.cfg"), "correction=\r\nsimulation=\r\nsimulationOn=1\r\n");

    // Set without saveSelection, so the file contents checked below must come from the rename
    // itself.
    store.correctionName = "Studio";
    store.simulationName = "Studio";
    // The edit is made on a copy. The store learns of it through saveProfile, which needs the old
    // name to find the file to remove and the selections to update.
    HeadphoneProfile renamed = *store.find("Studio");
    renamed.name = "Studio B";
    EXPECT_EQ(store.saveProfile(renamed, "Studio"), "Studio B");
    EXPECT_FALSE(fs::exists(folder() / "Studio.txt"));
    EXPECT_TRUE(fs::exists(folder() / "Studio B.txt"));
    EXPECT_EQ(store.correctionName, "Studio B");
    EXPECT_EQ(store.simulationName, "Studio B");
    EXPECT_EQ(readFile(folder() / "selection.cfg"), "correction=Studio B\r\nsimulation=Studio B\r\nsimulationOn=1\r\n");

    // Another profile's name gets a number; its own name overwrites its own file.
    store.saveProfile(userProfile("Other"), {});
    HeadphoneProfile clash = *store.find("Studio B");
    clash.name = "Other";
    EXPECT_EQ(store.saveProfile(clash, "Studio B"), "Other 2");
    HeadphoneProfile again = *store.find("Other");
    again.preampDb = -7.0;
    // The old name equals the new one, so the profile does not count as a clash with itself and
    // gets no number.
    EXPECT_EQ(store.saveProfile(again, "Other"), "Other");
    EXPECT_DOUBLE_EQ(store.find("Other")->preampDb, -7.0);

    // A copy of a built-in becomes a user profile under a legal name.
    HeadphoneProfile copy = builtinHeadphoneProfiles()[2];
    // The comma is not legal in a name and is dropped, so the name returned differs from the one
    // asked for. Callers must go on with the returned name.
    copy.name = "Consumer, bass-heavy (my version)";
    EXPECT_EQ(store.saveProfile(copy, {}), "Consumer bass-heavy (my version)");
    ASSERT_NE(store.find("Consumer bass-heavy (my version)"), nullptr);
    // The saved copy must count as the user's own, whatever flag came with the copied profile.
    EXPECT_FALSE(store.find("Consumer bass-heavy (my version)")->builtIn);

    // A name that is empty once legal ("???" of an import) is never the file ".txt".
    HeadphoneProfile nameless = userProfile("???");
    EXPECT_EQ(store.saveProfile(nameless, {}), "My profile");
    EXPECT_FALSE(fs::exists(folder() / ".txt"));
    nameless.name = "";
    EXPECT_EQ(store.saveProfile(nameless, ""), "My profile 2");
}

TEST_F(HeadphoneProfileStoreTest, SaveNeverReplacesAFileThatIsNotTheProfilesOwn)
{
    addProfileFile("Notes", "shopping list\n");
    HeadphoneProfileStore store(folderFile());
    // "Notes" is not in the list because its text is no profile, but its file still blocks the
    // name.
    EXPECT_EQ(store.saveProfile(userProfile("Notes"), {}), "Notes 2");
    EXPECT_EQ(readFile(folder() / "Notes.txt"), "shopping list\n");
}

TEST_F(HeadphoneProfileStoreTest, FailedWritesLoseNothing)
{
    HeadphoneProfileStore store(folderFile());
    store.saveProfile(userProfile("Studio"), {});
    store.correctionName = "Studio";
    ASSERT_TRUE(store.saveSelection());
    const std::string before = readFile(folder() / "Studio.txt");
    const std::string selectionBefore = readFile(folder() / "selection.cfg");

    HeadphoneProfile renamed = userProfile("Studio B", -9.0);
    juce::String saved;
    {
        // The scope holds back just this one save, so the checks after it run with normal writes
        // again.
        const quillon::testing::FailingWrites failing;
        saved = store.saveProfile(renamed, "Studio");
    }
    // The new name is returned even though nothing was saved. The list, the selection and both
    // files must still hold the old state.
    EXPECT_EQ(saved, "Studio B");
    EXPECT_FALSE(store.lastSaveSucceeded());
    EXPECT_EQ(readFile(folder() / "Studio.txt"), before) << "the old file stays until the new one is written";
    EXPECT_FALSE(fs::exists(folder() / "Studio B.txt"));
    EXPECT_EQ(store.correctionName, "Studio");
    EXPECT_EQ(readFile(folder() / "selection.cfg"), selectionBefore);
    EXPECT_NE(store.find("Studio"), nullptr);
    // Looks for leftovers of the temporary file that a write goes through.
    for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find("_temp"), std::string::npos) << "no temporary file left";

    // A folder the user may not write to (not an obstacle for root, whose writes are held back above).
    if (::geteuid() != 0)
    {
        // Read and execute without write lets the files be listed and opened, but none can be
        // created or renamed in the folder.
        fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
        HeadphoneProfile edited = *store.find("Studio");
        edited.preampDb = -4.0;
        store.saveProfile(edited, "Studio");
        // Saving under the profile's own name may write later, yet a folder that cannot be written
        // to must be reported by the time the call returns.
        EXPECT_FALSE(store.lastSaveSucceeded());
        // Write permission is given back so the temporary folder can be emptied when the test
        // ends.
        fs::permissions(folder(), fs::perms::owner_all);
        EXPECT_EQ(readFile(folder() / "Studio.txt"), before);
    }
}

TEST_F(HeadphoneProfileStoreTest, ASliderStepIsListedAtOnceAndFlushedToDiskOffTheCallersThread)
{
    addProfileFile("Studio");
    {
        HeadphoneProfileStore store(folderFile());
        for (const double preamp : {-4.0, -4.5, -5.0})
        {
            HeadphoneProfile edited = *store.find("Studio");
            edited.preampDb = preamp;
            // Taken just before the call and compared just after it, so that flushes made by this
            // thread elsewhere do not count.
            const std::size_t flushesBefore = quillon::testing::threadDiskFlushes();
            EXPECT_EQ(store.saveProfile(edited, "Studio"), "Studio");
            EXPECT_EQ(quillon::testing::threadDiskFlushes(), flushesBefore) << "a disk flush on the caller's thread";
            EXPECT_TRUE(store.lastSaveSucceeded());
            ASSERT_NE(store.find("Studio"), nullptr);
            EXPECT_DOUBLE_EQ(store.find("Studio")->preampDb, preamp);
            // The file may still hold the previous step here, so a scan that trusted the disk
            // would bring back the old preamp.
            store.scan();
            EXPECT_DOUBLE_EQ(store.find("Studio")->preampDb, preamp) << "a scan keeps the newest content";
        }
    }
    // The store ended with the block above, and its end waits for pending writes, so no
    // flushWrites is needed before reading.
    EXPECT_NE(readFile(folder() / "Studio.txt").find("Preamp: -5 dB"), std::string::npos) << "written by the end";
}

TEST_F(HeadphoneProfileStoreTest, StepsDuringAHeldWriteCoalesceAndNothingPendingIsLost)
{
    addProfileFile("Studio");
    const std::string before = readFile(folder() / "Studio.txt");
    // Guards held, failing, started and written, which the test thread shares with the store's
    // writing thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    bool failing = false;
    int started = 0;
    std::vector<std::string> written;
    // Takes the place of the store's own writer. Each call counts itself, then waits until the
    // gate is open, so the test decides when a write finishes. A failing call returns false
    // without touching the file.
    const auto write = [&](const juce::File& target, const std::string& text)
    {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return !held; });
        written.push_back(text);
        return !failing && writeProfileTextFile(target, text); // under the lock: the test may look meanwhile
    };
    // Waits for exactly this count, so it must be called while the gate holds further writes back.
    // It gives up with false after 20 seconds instead of hanging the test.
    const auto waitForStart = [&](int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return started == count; });
    };
    // held changes under the lock, so the writer cannot miss the wake-up between its check and its
    // wait. The gate stays open until a test step sets held again.
    const auto release = [&]
    {
        {
            const std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    };
    // Declared outside the block because it has to outlive the store, whose end waits for the
    // write this thread lets go.
    std::thread releaser;
    {
        HeadphoneProfileStore store(folderFile(), write);
        int failures = 0;
        store.onWriteFailed = [&] { ++failures; };
        const auto step = [&](double preamp)
        {
            HeadphoneProfile edited = *store.find("Studio");
            edited.preampDb = preamp;
            store.saveProfile(edited, "Studio");
            EXPECT_TRUE(store.lastSaveSucceeded());
        };

        // Every step returns while the first write is held; the file is the old one until it is let go.
        step(-4.0);
        if (!waitForStart(1))
        {
            // FAIL returns from the test and ends the store. The gate must be open by then, or the
            // store's end could wait forever for a held write.
            release();
            FAIL() << "the first write never started";
        }
        // All three land while the -4 write is held. -5 and -6 are replaced before they are
        // written, which leaves -7 as the only pending text.
        for (const double preamp : {-5.0, -6.0, -7.0})
            step(preamp);
        store.scan();
        EXPECT_DOUBLE_EQ(store.find("Studio")->preampDb, -7.0) << "a scan brought back the file's older content";
        EXPECT_EQ(readFile(folder() / "Studio.txt"), before);
        release();
        // Returns once nothing is pending, so written can be read afterwards without the lock.
        store.flushWrites();
        ASSERT_EQ(written.size(), 2u) << "the steps made during a write are written once, the newest";
        EXPECT_NE(written[0].find("Preamp: -4 dB"), std::string::npos);
        EXPECT_NE(written[1].find("Preamp: -7 dB"), std::string::npos);
        EXPECT_NE(readFile(folder() / "Studio.txt").find("Preamp: -7 dB"), std::string::npos);

        // A failed write is told; the next scan lists what the file holds.
        {
            const std::lock_guard lock(mutex);
            failing = true;
        }
        // The third write. The list shows -9 at once and the step itself reports success; the
        // failure comes later through onWriteFailed, and the scan then goes back to the -7 still
        // in the file.
        step(-9.0);
        store.flushWrites();
        EXPECT_EQ(failures, 1);
        store.scan();
        EXPECT_DOUBLE_EQ(store.find("Studio")->preampDb, -7.0);

        // A step still held when the store ends is written by its end.
        {
            const std::lock_guard lock(mutex);
            failing = false;
            held = true;
        }
        step(-8.0);
        releaser = std::thread(
            [&]
            {
                // The fourth write: -4, -7, the failed -9 and now -8. Failed calls count too, as
                // started is raised before the result is known. Releasing only now proves that the
                // store's end waited for the write.
                waitForStart(4);
                release();
            });
    }
    // Joined before the mutex and the condition variable it uses go out of scope.
    releaser.join();
    EXPECT_NE(readFile(folder() / "Studio.txt").find("Preamp: -8 dB"), std::string::npos);
}

TEST_F(HeadphoneProfileStoreTest, RemoveDeletesOnlyUserProfiles)
{
    HeadphoneProfileStore store(folderFile());
    // A built-in, the empty name and an unknown name: none may cause a write, not even of the
    // selection file, which would create the folder.
    for (const char* name : {"Open-back (generic)", "", "Gone"})
    {
        store.removeProfile(name);
        EXPECT_FALSE(fs::exists(folder())) << "nothing written for \"" << name << "\"";
    }
    store.saveProfile(userProfile("Studio"), {});
    store.simulationName = "Studio";
    store.correctionName = "Warm / dark (generic)";
    // Removing a profile clears the selection that named it, leaves the other alone and writes the
    // selection file.
    store.removeProfile("Studio");
    EXPECT_FALSE(fs::exists(folder() / "Studio.txt"));
    EXPECT_EQ(store.find("Studio"), nullptr);
    EXPECT_TRUE(store.simulationName.isEmpty());
    EXPECT_EQ(store.correctionName, "Warm / dark (generic)");
    EXPECT_EQ(readFile(folder() / "selection.cfg"),
              "correction=Warm / dark (generic)\r\nsimulation=\r\nsimulationOn=1\r\n");
}

namespace
{
/** Bytes this process has read from files so far (the kernel's count, whatever reads them). */
std::uint64_t bytesReadByProcess()
{
    // Linux lists one "key value" pair per line here. rchar counts bytes handed over by read
    // calls, including those served from the cache, so a warm cache does not hide reads. Returns 0
    // if the entry is not found.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

/** What a store lists, by name and preamp, in its order. */
std::vector<std::pair<std::string, double>> listing(const HeadphoneProfileStore& store)
{
    std::vector<std::pair<std::string, double>> rows;
    for (const HeadphoneProfile& profile : store.profiles)
        rows.emplace_back(profile.name, profile.preampDb);
    return rows;
}

/** Files changed a while ago, as a user's folder holds them: a file changed within the last seconds is read
    again at every look, as a change within the file system's time step would not show in its status. */
void letFilesSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
}
} // namespace

TEST_F(HeadphoneProfileStoreTest, AnEditReadsOnlyTheFilesItChangedNotTheWholeFolder)
{
    // Forty profiles of the largest size the store reads: a look that read them all would read 10 MiB.
    const std::string padded = profileText + std::string(maxHeadphoneProfileFileBytes - profileText.size(), '#');
    // With "Edited" added below there are 41 user profiles.
    for (int i = 0; i < 40; ++i)
        addProfileFile("Profile " + std::to_string(i), padded);
    HeadphoneProfileStore store(folderFile());
    store.saveProfile(userProfile("Edited"), {});
    letFilesSettle();
    // This scan comes after the wait, so the store sees the files as settled and has no reason to
    // read them again during the measured edits.
    store.scan();
    ASSERT_EQ(userNames(store).size(), 41u);

    struct Case
    {
        const char* what;
        std::function<void(HeadphoneProfileStore&)> edit;
    };
    // The cases capture this by reference, so each edit saves the value set just before it runs.
    double preamp = -1.0;
    // The order matters, as each case builds on the folder left by the one before: "Edited" is
    // renamed before "New" is added, and "New" must exist to be removed.
    const Case cases[] = {
        {"a slider step", [&](HeadphoneProfileStore& s) { s.saveProfile(userProfile("Edited", preamp), "Edited"); }},
        {"the next step", [&](HeadphoneProfileStore& s) { s.saveProfile(userProfile("Edited", preamp), "Edited"); }},
        {"a rename", [&](HeadphoneProfileStore& s) { s.saveProfile(userProfile("Renamed", preamp), "Edited"); }},
        {"a new profile", [&](HeadphoneProfileStore& s) { s.saveProfile(userProfile("New", preamp), {}); }},
        {"a removal", [](HeadphoneProfileStore& s) { s.removeProfile("New"); }},
    };
    for (const Case& c : cases)
    {
        // Gives -1.5, -2.0, -2.5 and so on, so no save repeats the content of the one before.
        preamp -= 0.5;
        const std::uint64_t before = bytesReadByProcess();
        c.edit(store);
        const std::uint64_t read = bytesReadByProcess() - before;
        EXPECT_TRUE(store.lastSaveSucceeded()) << c.what;
        // 64 KiB is a quarter of one padded file, so reading even a single unchanged profile in
        // full would fail the check.
        EXPECT_LT(read, 64u * 1024u) << c.what << ": " << read << " bytes read";
        // What it lists is what a store opened afresh finds in the folder, once written.
        store.flushWrites();
        // Opened after the measurement, because it has to read the whole folder.
        const HeadphoneProfileStore fresh(folderFile());
        EXPECT_EQ(listing(store), listing(fresh)) << c.what;
    }
}

TEST_F(HeadphoneProfileStoreTest, WhatAnotherProcessChangedShowsAtTheNextScan)
{
    addProfileFile("Kept");
    addProfileFile("Replaced");
    addProfileFile("Rewritten");
    addProfileFile("Removed");
    addProfileFile("Now a pipe");
    addProfileFile("Now a link");
    addProfileFile("Now not a profile");
    HeadphoneProfileStore store(folderFile());
    letFilesSettle();
    // Takes in the settled files, so that the later scan has a remembered state to compare with.
    store.scan();
    ASSERT_EQ(userNames(store).size(), 7u);

    // The same size as before, so that only the contents differ.
    const std::string other = "Preamp: -7 dB\nFilter 1: ON PK Fc 2000 Hz Gain 2 dB Q 1\n";
    ASSERT_EQ(other.size(), profileText.size());
    writeFile(folder() / "replacement.tmp", other);
    // The rename puts a different file under the old name, while the case below changes the
    // contents of the same file.
    fs::rename(folder() / "replacement.tmp", folder() / "Replaced.txt");
    {
        // Opening for both reading and writing does not truncate, so the bytes are overwritten in
        // place and the size never changes. The block closes the stream, which gets the text out
        // before the scan.
        std::fstream inPlace(folder() / "Rewritten.txt", std::ios::binary | std::ios::in | std::ios::out);
        inPlace << other;
    }
    fs::remove(folder() / "Removed.txt");
    fs::remove(folder() / "Now a pipe.txt");
    ::mkfifo((folder() / "Now a pipe.txt").c_str(), 0600);
    fs::remove(folder() / "Now a link.txt");
    fs::create_symlink("/dev/zero", folder() / "Now a link.txt");
    writeFile(folder() / "Now not a profile.txt", "# nothing left\n");
    addProfileFile("Added", other);
    store.scan();
    // Four of the seven are gone: the removed file, the pipe, the link and the one that no longer
    // parses. Three stay and "Added" joins them.
    EXPECT_EQ(userNames(store), (std::vector<std::string>{"Added", "Kept", "Replaced", "Rewritten"}));
    EXPECT_DOUBLE_EQ(store.find("Kept")->preampDb, -3.0);
    for (const char* changed : {"Added", "Replaced", "Rewritten"})
        EXPECT_DOUBLE_EQ(store.find(changed)->preampDb, -7.0) << changed;

    // A file written, looked at and written again within one step of the file system's clock, same size: its
    // status may read as before, its contents must not.
    writeFile(folder() / "Quick.txt", profileText);
    // Makes the store take in the first content, so the rewrite below has to be noticed against a
    // fresh memory of the file.
    store.scan();
    {
        std::fstream inPlace(folder() / "Quick.txt", std::ios::binary | std::ios::in | std::ios::out);
        inPlace << other;
    }
    store.scan();
    ASSERT_NE(store.find("Quick"), nullptr);
    EXPECT_DOUBLE_EQ(store.find("Quick")->preampDb, -7.0);
}

TEST(HeadphoneProfileNames, DisplayNamesAndBandTypes)
{
    HeadphoneProfile warm = builtinHeadphoneProfiles()[5];
    // Has a built-in's name but is the user's. Translation must depend on the profile being built
    // in, not on its name.
    HeadphoneProfile userOpen = userProfile("Open-back (generic)");
    // The reverse case: a user name that looks like a French built-in name must stay as it is in
    // English too.
    HeadphoneProfile userOuvert = userProfile("Ouvert (générique)");
    {
        const ScopedLanguage french(1);
        EXPECT_EQ(profileDisplayName(warm), juce::String::fromUTF8("Chaud / sombre (générique)"));
        EXPECT_EQ(profileDisplayName(userOpen), "Open-back (generic)");
        EXPECT_EQ(profileDisplayName(userOuvert), juce::String::fromUTF8("Ouvert (générique)"));
        EXPECT_EQ(eqBandTypeName(3), "Passe-bas");
        // 9 is outside the known band types and falls back to the peak name, as -1 does below.
        EXPECT_EQ(eqBandTypeName(9), "Cloche");
    }
    const ScopedLanguage english(0);
    EXPECT_EQ(profileDisplayName(warm), "Warm / dark (generic)");
    EXPECT_EQ(profileDisplayName(userOuvert), juce::String::fromUTF8("Ouvert (générique)"));
    EXPECT_EQ(eqBandTypeName(4), "High pass");
    EXPECT_EQ(eqBandTypeName(-1), "Peak");
    const HeadphoneProfile& empty = emptyHeadphoneProfile();
    EXPECT_TRUE(empty.name.empty());
    EXPECT_TRUE(empty.bands.empty());
    EXPECT_FALSE(empty.builtIn);
}

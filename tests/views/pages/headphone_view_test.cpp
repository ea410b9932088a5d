// The headphone page on a temporary profiles folder, driven through its own buttons, lists, text editor and
// band rows: New and Duplicate in both languages, renames by Return, deletion of the selected simulation, the
// band limit, band removal, the type that disables the gain, import and export messages, failed saves, the
// selection handed to the engine, the crossfeed, the head-model texts (computed, built-in, a real SOFA file, a
// failed load), the level line with its timer, the response curves, and snapshots of named states.

#include "views/pages/headphone_view.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/builtin_hrir.h"
#include "engine/headphone_profile_text.h"
#include "engine/hrtf_set.h"
#include "engine/sofa_loader.h"
#include "engine/speaker_layouts.h"
#include "support/failing_writes.h"
#include "support/flush_counter.h"
#include "support/temporary_folder.h"
#include "views/support/page_bench.h"

namespace quillon
{
/** Reaches the page's controls so that a test can press them where they are, and reads its state. */
struct HeadphoneViewProbe
{
    explicit HeadphoneViewProbe(HeadphoneView& v) : view(v) {}
    // Held by reference, so the probe is valid only while its page lives. A test that destroys its
    // page, as the band drag test does with `page.reset()`, must not use the probe afterwards.
    HeadphoneView& view;

    // The page's own store, not a copy: `flushWrites` called through it waits for the very writes
    // that the page's controls have queued.
    HeadphoneProfileStore& store() { return view.profileStore; }
    const HeadphoneProfile& edited() { return view.editedProfile; }
    juce::TextButton& newButton() { return view.newButton; }
    juce::TextButton& duplicateButton() { return view.duplicateButton; }
    juce::TextButton& deleteButton() { return view.deleteButton; }
    juce::TextButton& addBandButton() { return view.addBandButton; }
    juce::TextButton& simulationToggle() { return view.simulationToggle; }
    juce::TextButton& crossfeedToggle() { return view.crossfeedToggle; }
    juce::TextButton& computedModelButton() { return view.computedModelButton; }
    juce::TextButton& builtinHeadButton() { return view.builtinHeadButton; }
    juce::ComboBox& correctionCombo() { return view.correctionCombo; }
    juce::ComboBox& simulationCombo() { return view.simulationCombo; }
    juce::ComboBox& editCombo() { return view.editCombo; }
    juce::TextEditor& nameEditor() { return view.nameEditor; }
    juce::Slider& preampSlider() { return view.preampSlider; }
    juce::Slider& crossfeedSlider() { return view.crossfeedSlider; }
    juce::Label& crossfeedInfo() { return view.crossfeedInfoLabel; }
    juce::Label& headModelInfo() { return view.headModelInfoLabel; }
    juce::Label& headModelCaption() { return view.headModelLabel; }
    juce::TextButton& loadSofaButton() { return view.loadSofaButton; }
    juce::Label& level() { return view.levelLabel; }
    juce::Component& bandList() { return view.bandList; }
    // The live vector. Removing a band rebuilds it from a later message, so a row taken from it
    // before such a rebuild must be fetched again afterwards.
    std::vector<std::unique_ptr<HeadphoneView::BandRow>>& rows() { return view.bandRows; }
    // Pins the phase to a given value, so that the snapshot taken during a measurement does not
    // depend on the moment it is drawn.
    void fixHourglassPhase(float phase) { view.fixedHourglassPhase = phase; }
    juce::Rectangle<float> plot() { return view.plotBounds(); }

    /** Selects a list item as a user does, with its change message. */
    void choose(juce::ComboBox& combo, const std::string& profileName)
    {
        // Position in the store's profile list, or -1 for a name that is not there. The list items
        // are numbered in the same order, which is what makes the conversion below valid.
        const int index = [&]
        {
            for (std::size_t i = 0; i < view.profileStore.profiles.size(); ++i)
                if (view.profileStore.profiles[i].name == profileName)
                    return static_cast<int>(i);
            return -1;
        }();
        // Item 1 stands for no profile in the correction and simulation lists, so the profiles
        // start at 2: the first has index 0 and id 2, and an empty or unknown name gives -1 and
        // therefore id 1. The synchronous notification runs the page's handler before `choose`
        // returns, so a test can check the result on the next line.
        combo.setSelectedId(index < 0 ? 1 : index + 2, juce::sendNotificationSync);
    }
};
} // namespace quillon

using namespace quillon;
using quillon::testing::expectReadableTexts;
using quillon::testing::nearestOf;
using quillon::testing::PageTest;
using quillon::testing::PointerDriver;
using quillon::testing::pressKey;
using quillon::testing::pumpMessagesUntil;
using quillon::testing::snapshot;
namespace fs = std::filesystem;

namespace
{
constexpr int pageWidth = 1180;
constexpr int pageHeight = 820;

void writeFile(const fs::path& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as given, which matters for the "\r\n" of selection.cfg and for
    // the exact size of the import test's big file. The unnamed stream closes at the end of the
    // statement, so the file is complete on return. The parent folder must exist already, since a
    // stream creates none.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    // Binary again, so that a test can tell "\r\n" from "\n". A file that cannot be opened reads
    // as an empty string, and a search in it then finds nothing.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa". An unnumbered "Filter" counts as well as a numbered one.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string profileWithBands(double preamp, const std::vector<std::string>& filterLines)
{
    // `std::to_string` writes six decimals, so a preamp of -30 becomes "Preamp: -30.000000 dB".
    // The page's own files say "Preamp: -30 dB", which lets a test tell a file the store has
    // rewritten from the one it was given.
    std::string text = "Preamp: " + std::to_string(preamp) + " dB\n";
    for (const std::string& line : filterLines)
        text += line + "\n";
    return text;
}

// What the engine callback received last, with the number of calls so far. The count is not reset
// between two pages of the same test, so a test that needs a difference takes the count before its
// action.
struct ProfilesSeen
{
    int calls = 0;
    HeadphoneProfile correction;
    HeadphoneProfile simulation;
    bool simulationOn = false;
};

// GoogleTest builds a new fixture for each test, so each has its own folder and its own `seen`.
// The pages are local to the test bodies and die before the fixture, which keeps the `this`
// captured by their callback valid.
class HeadphoneViewTest : public PageTest
{
  protected:
    // Gives the path without creating it: a test that adds no profile file hands the page a folder
    // that may not exist yet.
    fs::path folder() const { return temporary.path() / "Headphone profiles"; }
    void addProfileFile(const std::string& name, const std::string& text) const
    {
        // Does nothing when the folder is already there, so several files can be added in a row.
        // Tests that write selection.cfg rely on this call, or on one of their own, having made
        // the folder first.
        fs::create_directories(folder());
        writeFile(folder() / (name + ".txt"), text);
    }

    /** A page on the temporary folder, mounted, its engine callback recording into `seen`. */
    std::unique_ptr<HeadphoneView> makePage()
    {
        auto page = std::make_unique<HeadphoneView>(juce::File(juce::String(folder().string())));
        // Set before `applyProfileSelection`, so that the selection read at start is recorded too:
        // after `makePage` the count stands at 1 and `seen` holds the initial correction and
        // simulation.
        page->onProfilesChanged = [this](const HeadphoneProfile& c, const HeadphoneProfile& s, bool on)
        {
            ++seen.calls;
            seen.correction = c;
            seen.simulation = s;
            seen.simulationOn = on;
        };
        page->applyProfileSelection();
        mount(*page, pageWidth, pageHeight);
        return page;
    }

    /** Clicks a control where it shows on the page, through the page's own mouse handling. */
    static void click(HeadphoneView& page, juce::Component& control)
    {
        PointerDriver pointer(page);
        // The driver is aimed at the page, so the control's centre is converted from its own
        // coordinates to the page's. A button of 100 by 20 placed at (40, 10) is clicked at (90,
        // 20), and the same conversion holds for the remove buttons nested in the band rows.
        pointer.click(page.getLocalPoint(&control, control.getLocalBounds().getCentre().toFloat()));
    }

    static void typeName(HeadphoneViewProbe& probe, const juce::String& name)
    {
        // Without a change message, so that the Return on the next line is what commits the name,
        // as it does for a user.
        probe.nameEditor().setText(name, false);
        pressKey(probe.nameEditor(), juce::KeyPress(juce::KeyPress::returnKey));
        // The editor posts its Return to itself.
        quillon::testing::pumpMessagesFor(std::chrono::milliseconds(40));
    }

    quillon::testing::TemporaryFolder temporary;
    ProfilesSeen seen;
};
} // namespace

TEST_F(HeadphoneViewTest, NewAndDuplicateNameTheirProfilesInBothLanguages)
{
    struct Case
    {
        int language;
        const char* newFirst;
        const char* newSecond;
        const char* duplicateFirst;
        const char* duplicateSecond;
    };
    // Duplicate replaces the "(generic)" of a built-in by the language's own suffix, and a name
    // already taken gets a number: the second copy of "Open-back (generic)" becomes "Open-back (my
    // version) 2".
    const Case cases[] = {
        {0, "My profile", "My profile 2", "Open-back (my version)", "Open-back (my version) 2"},
        {1, "Mon profil", "Mon profil 2", "Ouvert (ma version)", "Ouvert (ma version) 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Starts each language on an empty folder, so that the numbering begins again and no
        // profile of the previous round shows up in the lists.
        fs::remove_all(folder());
        // The language is set before the page is made, so its first texts and the default names
        // are already in that language.
        useLook(false, c.language);
        auto page = makePage();
        HeadphoneViewProbe probe(*page);
        ASSERT_EQ(probe.edited().name, "Open-back (generic)") << "without a selection the first profile is shown";
        click(*page, probe.duplicateButton());
        EXPECT_EQ(probe.edited().name, c.duplicateFirst);
        EXPECT_FALSE(probe.edited().builtIn);
        EXPECT_EQ(probe.edited().bands, builtinHeadphoneProfiles().front().bands);
        // Duplicate has just moved the editing to the copy. Without going back to the built-in,
        // the second click would duplicate the copy instead of meeting the taken name.
        probe.choose(probe.editCombo(), "Open-back (generic)");
        click(*page, probe.duplicateButton());
        EXPECT_EQ(probe.edited().name, c.duplicateSecond);

        click(*page, probe.newButton());
        EXPECT_EQ(probe.edited().name, c.newFirst);
        EXPECT_TRUE(probe.edited().bands.empty());
        click(*page, probe.newButton());
        EXPECT_EQ(probe.edited().name, c.newSecond);
        // Read without `flushWrites`: New has its file on disk by the time the click returns,
        // unlike a band change, which the store's thread writes later.
        EXPECT_TRUE(fs::exists(folder() / (std::string(c.newSecond) + ".txt")));
        EXPECT_EQ(probe.nameEditor().getText(), juce::String::fromUTF8(c.newSecond));
    }

    // The duplicate of a built-in with a comma drops it with the other characters a file name cannot hold.
    useLook(false, 0);
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    probe.choose(probe.editCombo(), "Consumer, bass-heavy (generic)");
    click(*page, probe.duplicateButton());
    EXPECT_EQ(probe.edited().name, "Consumer bass-heavy (my version)");
}

TEST_F(HeadphoneViewTest, RenameByReturnFollowsTheSelectionAndMakesLegalUniqueNames)
{
    addProfileFile("Studio", profileWithBands(-2, {"Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1"}));
    addProfileFile("Other", profileWithBands(0, {}));
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    // The same profile is both the correction and the edited one, so a single rename has to reach
    // the file, the saved selection, the list text and the engine together.
    probe.choose(probe.correctionCombo(), "Studio");
    probe.choose(probe.editCombo(), "Studio");
    ASSERT_EQ(seen.correction.name, "Studio");

    typeName(probe, "Studio B");
    EXPECT_EQ(probe.edited().name, "Studio B");
    EXPECT_FALSE(fs::exists(folder() / "Studio.txt"));
    EXPECT_TRUE(fs::exists(folder() / "Studio B.txt"));
    EXPECT_EQ(probe.store().correctionName, "Studio B");
    EXPECT_EQ(seen.correction.name, "Studio B") << "the engine gets the renamed correction";
    EXPECT_EQ(probe.correctionCombo().getText(), "Studio B");

    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // The cases run in a chain, each renaming what the previous one left. "Other" belongs to
    // another file and becomes "Other 2"; "a/b" loses the slash, which a file name cannot hold; an
    // empty name falls back to the default "My profile".
    const Case cases[] = {{"Other", "Other 2"}, {"a/b", "ab"}, {"", "My profile"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        typeName(probe, c.typed);
        EXPECT_EQ(probe.edited().name, c.stored);
        // The editor must show the stored name and not what was typed, otherwise the user would
        // read a name that no file has.
        EXPECT_EQ(probe.nameEditor().getText(), c.stored);
        EXPECT_TRUE(fs::exists(folder() / (std::string(c.stored) + ".txt")));
    }
    // Blanks added around the unchanged name save nothing.
    const auto written = fs::last_write_time(folder() / "My profile.txt");
    const int calls = seen.calls;
    // Removed so that its absence afterwards proves that the selection was not saved again. The
    // write time taken above does the same for the profile file, and the call count for the
    // engine.
    fs::remove(folder() / "selection.cfg");
    // Trimmed, this equals the current name, so it has to count as no change. It must not meet its
    // own file as a taken name either, which would give "My profile 2".
    typeName(probe, " My profile ");
    EXPECT_EQ(seen.calls, calls);
    EXPECT_FALSE(fs::exists(folder() / "selection.cfg"));
    EXPECT_EQ(fs::last_write_time(folder() / "My profile.txt"), written);
}

TEST_F(HeadphoneViewTest, DeletingTheSelectedSimulationFallsBackToNone)
{
    addProfileFile("Studio", profileWithBands(-2, {}));
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    // Studio is selected and edited at once, so deleting it has to repair both: the simulation
    // goes to item 1, no profile, and the editing goes to the first built-in.
    probe.choose(probe.simulationCombo(), "Studio");
    probe.choose(probe.editCombo(), "Studio");
    ASSERT_EQ(seen.simulation.name, "Studio");
    ASSERT_TRUE(probe.deleteButton().isEnabled());

    click(*page, probe.deleteButton());
    EXPECT_FALSE(fs::exists(folder() / "Studio.txt"));
    EXPECT_EQ(probe.simulationCombo().getSelectedId(), 1);
    EXPECT_EQ(seen.simulation, emptyHeadphoneProfile());
    EXPECT_EQ(probe.edited().name, "Open-back (generic)");
    // The page now edits a built-in, which can be neither deleted nor renamed, so both controls
    // must have followed the fallback.
    EXPECT_FALSE(probe.deleteButton().isEnabled());
    EXPECT_TRUE(probe.nameEditor().isReadOnly());
}

TEST_F(HeadphoneViewTest, BandsAddedRemovedAndRetyped)
{
    std::vector<std::string> full;
    // Bands at 100, 200 and so on up to 3200 Hz, which fill the profile exactly to the limit of
    // 32.
    for (int i = 1; i <= 32; ++i)
        full.push_back("Filter " + std::to_string(i) + ": ON PK Fc " + std::to_string(100 * i) + " Hz Gain 1 dB Q 1");
    addProfileFile("Full", profileWithBands(0, full));
    addProfileFile("Three", profileWithBands(-30, {"Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 40",
                                                   "Filter 2: ON PK Fc 1000 Hz Gain -2 dB Q 1",
                                                   "Filter 3: ON HSC Fc 8000 Hz Gain 4 dB Q 0.7"}));
    auto page = makePage();
    HeadphoneViewProbe probe(*page);

    // + Band stops at 32 bands, and does nothing on a built-in.
    probe.choose(probe.editCombo(), "Full");
    ASSERT_EQ(probe.rows().size(), 32u);
    const std::string fullBefore = readFile(folder() / "Full.txt");
    click(*page, probe.addBandButton());
    EXPECT_EQ(probe.edited().bands.size(), 32u);
    // The bytes are compared as well as the band count, so a click that adds nothing but still
    // rewrites the file would be caught: the rewritten preamp line would lose its six decimals.
    EXPECT_EQ(readFile(folder() / "Full.txt"), fullBefore);
    probe.choose(probe.editCombo(), "Open-back (generic)");
    EXPECT_FALSE(probe.addBandButton().isEnabled());
    const std::size_t builtinBands = probe.edited().bands.size();
    // The button is disabled here. The click checks that a real press on it changes nothing,
    // beyond what its enabled flag says.
    click(*page, probe.addBandButton());
    EXPECT_EQ(probe.edited().bands.size(), builtinBands);
    for (auto& row : probe.rows())
        EXPECT_FALSE(row->gainSlider.isEnabled());

    // A new band at 1000 Hz, Q 1, on a profile of its own.
    click(*page, probe.newButton());
    click(*page, probe.addBandButton());
    ASSERT_EQ(probe.edited().bands.size(), 1u);
    // Peak, on, 1000 Hz, 0 dB, Q 1. The extra parentheses keep the commas inside the braces from
    // being read as separate arguments of the macro.
    EXPECT_EQ(probe.edited().bands[0], (EqBand{EqBandType::PK, true, 1000.0, 0.0, 1.0}));
    probe.store().flushWrites(); // a band change of a listed profile is written by the store's thread
    EXPECT_EQ(countOf(readFile(folder() / "My profile.txt"), "Filter"), 1);

    // Editing one band writes back only what changed: the -30 dB preamp and Q 40, outside the controls'
    // ranges, stay as they are.
    probe.choose(probe.editCombo(), "Three");
    ASSERT_EQ(probe.rows().size(), 3u);
    probe.rows()[1]->gainSlider.setValue(-5.0, juce::sendNotificationSync);
    probe.store().flushWrites();
    std::string three = readFile(folder() / "Three.txt");
    // The test's own file says "-30.000000", so this search succeeds only once the store has
    // rewritten it. It shows both that the write took place and that the preamp was not pulled
    // into the slider's range.
    EXPECT_NE(three.find("Preamp: -30 dB"), std::string::npos) << three;
    EXPECT_NE(three.find("Q 40"), std::string::npos) << three;
    EXPECT_NE(three.find("Gain -5 dB"), std::string::npos) << three;

    // Low pass disables the gain, Peak enables it again.
    HeadphoneView::BandRow& row = *probe.rows()[2];
    row.typeBox.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_FALSE(row.gainSlider.isEnabled());
    probe.store().flushWrites();
    // The frequency is followed directly by Q: a low pass is written without a Gain part.
    EXPECT_NE(readFile(folder() / "Three.txt").find("LP Fc 8000 Hz Q"), std::string::npos);
    row.typeBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_TRUE(row.gainSlider.isEnabled());

    // The middle band's remove button: two rows after the deferred rebuild, two Filter lines in the file.
    click(*page, probe.rows()[1]->removeButton);
    // The clicked button belongs to the row being removed, so the rows are not rebuilt inside its
    // own click but from a later message. Checking the count right after the click would still
    // find three rows.
    ASSERT_TRUE(pumpMessagesUntil([&] { return probe.rows().size() == 2; }));
    probe.store().flushWrites();
    three = readFile(folder() / "Three.txt");
    EXPECT_EQ(countOf(three, "Filter"), 2) << three;
    EXPECT_EQ(probe.edited().bands[0].frequencyHz, 100.0);
    // The 100 Hz and 8000 Hz bands remain, in their order, so it is the 1000 Hz band of the
    // clicked row that went.
    EXPECT_EQ(probe.edited().bands[1].frequencyHz, 8000.0);
    EXPECT_EQ(probe.bandList().getHeight(), 60);

    probe.choose(probe.editCombo(), "My profile");
    click(*page, probe.rows()[0]->removeButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return probe.rows().empty(); }));
    // An empty list keeps a height of 1 and a usable width instead of collapsing to nothing.
    EXPECT_EQ(probe.bandList().getHeight(), 1);
    EXPECT_GE(probe.bandList().getWidth(), 200);
}

TEST_F(HeadphoneViewTest, ImportMessages)
{
    const fs::path outside = temporary.path() / "outside";
    fs::create_directories(outside);
    // The first line has 14 bytes, so the whole file has 262145, one more than 256 KiB. That line
    // is a valid preamp, so the size is the only reason to refuse the file.
    writeFile(outside / "big.txt", "Preamp: -1 dB\n" + std::string(262145 - 14, '#'));
    writeFile(outside / "comments.txt", "# only a comment\n\n");
    // Three of the four lines are not supported: "Volume 3", a filter that gives no frequency, and
    // "something else". The valid preamp is enough for the import to go through, and the message
    // reports the other three.
    writeFile(outside / "three.txt", "Preamp: -2 dB\nVolume 3\nFilter: ON PK\nsomething else\n");
    // A file name the test's system accepts, but made entirely of characters that profile names
    // drop. Nothing is left of it, so the import falls back to the default name instead of
    // creating a file called ".txt".
    writeFile(outside / "???.txt", "Preamp: -4 dB\n");
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    // Returns the note shown after the import. A call that says nothing therefore returns the note
    // of the import before it, which is how the silent cases are checked.
    const auto import = [&](const std::string& name)
    {
        page->importProfileFile(juce::File(juce::String((outside / name).string())));
        return page->getNoteText();
    };

    EXPECT_EQ(import("big.txt"), "Not imported: file too large for an EQ curve.");
    EXPECT_EQ(import("comments.txt"), "Not imported: no 'Preamp' or 'Filter' line recognised.");
    EXPECT_EQ(import("three.txt"), "Imported 'three' (3 line(s) not supported, ignored)");
    EXPECT_EQ(probe.edited().name, "three");
    EXPECT_EQ(import("???.txt"), "Imported 'My profile'");
    EXPECT_FALSE(fs::exists(folder() / ".txt"));
    const juce::String before = page->getNoteText();
    EXPECT_EQ(import("missing.txt"), before) << "a missing file says nothing";
    // An empty name makes the path the folder itself, not a file. It is treated like the missing
    // file and leaves the note alone.
    EXPECT_EQ(import(""), before);

    // An exported built-in comes back under its name with a number.
    probe.choose(probe.editCombo(), "Open-back (generic)");
    const std::string text = headphoneProfileToText(probe.edited());
    page->exportProfileFile(juce::File(juce::String((outside / "Open-back (generic)").string())), text);
    EXPECT_EQ(page->getNoteText(), "Exported to Open-back (generic).txt");
    // The name comes from the file and is already taken by the built-in, hence the number. The
    // bands are those of the built-in, but the result is a profile of the user's own.
    EXPECT_EQ(import("Open-back (generic).txt"), "Imported 'Open-back (generic) 2'");
    EXPECT_EQ(probe.edited().bands, builtinHeadphoneProfiles().front().bands);
    EXPECT_FALSE(probe.edited().builtIn);

    useLook(false, 1);
    // "three" was imported earlier in this test, so the same file now comes in as "three 2". The
    // line count stays at 3.
    EXPECT_EQ(import("three.txt"),
              juce::String::fromUTF8("Importé : « three 2 » (3 ligne(s) non prise(s) en charge, ignorée(s))"));
    EXPECT_TRUE(fs::exists(outside / "three.txt")) << "the chosen file is left alone";
}

TEST_F(HeadphoneViewTest, ExportWritesTheProfileFileAndNeverReplacesAFileUnasked)
{
    const fs::path outside = temporary.path() / "outside";
    fs::create_directories(outside);
    auto page = makePage();
    const std::string text = "Preamp: -1 dB\nFilter 1: ON PK Fc 1000 Hz Gain 2 dB Q 1\n";
    const auto exportTo = [&](const fs::path& path)
    {
        page->exportProfileFile(juce::File(juce::String(path.string())), text);
        return page->getNoteText();
    };

    EXPECT_EQ(exportTo(outside / "curve"), "Exported to curve.txt");
    // The text handed over has "\n" line ends and the file has "\r\n": the export converts them,
    // and `readFile` keeps the difference visible.
    EXPECT_EQ(readFile(outside / "curve.txt"), "Preamp: -1 dB\r\nFilter 1: ON PK Fc 1000 Hz Gain 2 dB Q 1\r\n");
    // An extension that is already there is kept. ".txt" is added to a name without one, as for
    // "curve" above.
    EXPECT_EQ(exportTo(outside / "curve.eq"), "Exported to curve.eq");
    EXPECT_TRUE(fs::exists(outside / "curve.eq"));
    writeFile(outside / "curve.txt", "keep me\n");
    EXPECT_EQ(exportTo(outside / "curve.txt"), "Exported to curve.txt") << "the dialog asked about this name";
    writeFile(outside / "mine.txt", "keep me\n");
    // The chosen name was "mine", so a file dialog had no reason to ask about "mine.txt". The page
    // adds the extension itself and must therefore refuse when the completed name exists; the full
    // name "curve.txt" above goes through because the user could be asked about it.
    EXPECT_EQ(exportTo(outside / "mine"), "Not exported: mine.txt already exists.");
    EXPECT_EQ(readFile(outside / "mine.txt"), "keep me\n");
    // The parent folder does not exist and the export does not create it, so the write fails and
    // the note says so.
    EXPECT_EQ(exportTo(outside / "no such folder" / "curve.txt"), "Export failed.");
    useLook(false, 1);
    EXPECT_EQ(exportTo(outside / "mine"), juce::String::fromUTF8("Non exporté : mine.txt existe déjà."));
    EXPECT_EQ(exportTo(outside / "no such folder" / "curve.txt"), juce::String::fromUTF8("Échec de l'export."));
}

TEST_F(HeadphoneViewTest, AFailedSaveKeepsTheEditAndSaysSo)
{
    addProfileFile("Studio", profileWithBands(-2, {"Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1"}));
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    probe.choose(probe.editCombo(), "Studio");
    const std::string before = readFile(folder() / "Studio.txt");
    {
        // Writes fail for as long as this object lives. `flushWrites` has to stay inside the same
        // braces: the step is written on the store's thread, and if it ran after the scope it
        // would succeed.
        const quillon::testing::FailingWrites failing;
        probe.preampSlider().setValue(-6.0, juce::sendNotificationSync);
        probe.store().flushWrites(); // the step's file is written by the store's thread, and fails there
    }
    // The failure happens on the store's thread and reaches the page through the message queue, so
    // the note appears only after messages have been handled.
    EXPECT_TRUE(pumpMessagesUntil([&] { return page->getNoteText().isNotEmpty(); }));
    EXPECT_EQ(page->getNoteText(), "Not saved: the profile file could not be written.");
    EXPECT_DOUBLE_EQ(probe.edited().preampDb, -6.0) << "the edit stays";
    EXPECT_EQ(probe.edited().name, "Studio");
    EXPECT_EQ(readFile(folder() / "Studio.txt"), before);

    {
        const quillon::testing::FailingWrites failing;
        // Unlike the slider step, the rename needs no flush here: its result is checked directly
        // after the scope.
        typeName(probe, "Studio B");
    }
    EXPECT_EQ(probe.edited().name, "Studio") << "a failed rename keeps the old name and file";
    EXPECT_EQ(readFile(folder() / "Studio.txt"), before);
    EXPECT_FALSE(fs::exists(folder() / "Studio B.txt"));

    // The next change that can be written saves everything the user did.
    probe.preampSlider().setValue(-7.0, juce::sendNotificationSync);
    // The name typed during the failure is applied along with the new preamp, so the old file
    // gives way to "Studio B.txt". Both files are already in place when the slider's message
    // returns, without a flush.
    EXPECT_TRUE(fs::exists(folder() / "Studio B.txt"));
    EXPECT_FALSE(fs::exists(folder() / "Studio.txt"));
    EXPECT_NE(readFile(folder() / "Studio B.txt").find("Preamp: -7 dB"), std::string::npos);
}

TEST_F(HeadphoneViewTest, SelectionReachesTheEngine)
{
    addProfileFile("Studio", profileWithBands(-2, {}));
    // Written before the page is made, since the page reads its selection at start. The call above
    // has created the folder this file goes into.
    writeFile(folder() / "selection.cfg",
              "correction=Studio\r\nsimulation=Warm / dark (generic)\r\nsimulationOn=1\r\n");
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    // One call for the whole start: correction, simulation and switch arrive together, not one at
    // a time.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.correction.name, "Studio");
    EXPECT_EQ(seen.simulation.name, "Warm / dark (generic)");
    EXPECT_TRUE(seen.simulationOn);
    EXPECT_EQ(probe.edited().name, "Warm / dark (generic)") << "the selected simulation is edited at start";

    click(*page, probe.simulationToggle());
    EXPECT_FALSE(seen.simulationOn);
    EXPECT_EQ(probe.simulationToggle().getButtonText(), "Simulation OFF (A/B)");
    EXPECT_NE(readFile(folder() / "selection.cfg").find("simulationOn=0\r\n"), std::string::npos);

    // The empty name matches no profile, so `choose` selects item 1. The file then keeps the key
    // with an empty value, as the last check shows.
    probe.choose(probe.correctionCombo(), "");
    EXPECT_EQ(seen.correction, emptyHeadphoneProfile());
    EXPECT_EQ(probe.store().correctionName, "");
    EXPECT_NE(readFile(folder() / "selection.cfg").find("correction=\r\n"), std::string::npos);
}

TEST_F(HeadphoneViewTest, ABandDragReachesTheEngineAtOnceAndFlushesNoFileOnTheMessageThread)
{
    addProfileFile("Studio", profileWithBands(-2, {"Filter 1: ON PK Fc 100 Hz Gain 3 dB Q 1"}));
    writeFile(folder() / "selection.cfg", "correction=Studio\r\nsimulation=\r\nsimulationOn=1\r\n");
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    probe.choose(probe.editCombo(), "Studio");
    ASSERT_EQ(probe.rows().size(), 1u);
    // Several steps in a row, as a drag sends them. Each must reach the engine and the store
    // before `setValue` returns, while the file may follow later.
    for (const double gain : {4.0, 4.5, 5.0, 5.5})
    {
        // The counter belongs to the calling thread, so flushes made by the store's own thread do
        // not disturb the comparison.
        const std::size_t flushesBefore = quillon::testing::threadDiskFlushes();
        probe.rows()[0]->gainSlider.setValue(gain, juce::sendNotificationSync);
        EXPECT_EQ(quillon::testing::threadDiskFlushes(), flushesBefore) << "a disk flush on the message thread";
        ASSERT_EQ(seen.correction.bands.size(), 1u);
        EXPECT_DOUBLE_EQ(seen.correction.bands[0].gainDb, gain) << "the correction the engine plays";
        EXPECT_DOUBLE_EQ(probe.store().find("Studio")->bands[0].gainDb, gain);
    }
    EXPECT_EQ(page->getNoteText(), "");
    // No `flushWrites` here on purpose: destroying the page has to get the last pending step to
    // disk by itself. The probe refers to the destroyed page from this line on.
    page.reset(); // as at quit: the last step is in the file
    EXPECT_NE(readFile(folder() / "Studio.txt").find("Gain 5.5 dB"), std::string::npos)
        << readFile(folder() / "Studio.txt");
}

TEST_F(HeadphoneViewTest, CrossfeedShownWithoutCallback)
{
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    int calls = 0;
    page->onCrossfeedChanged = [&](bool, float) { ++calls; };
    struct Case
    {
        bool on;
        float strength;
        double slider;
        const char* text;
    };
    // The strength is held between 0 and 1, so 1.7 shows as 100 % and -0.2 as 0 %. The level of
    // the opposite ear runs from -16 dB to -4 dB: at 0.5 it is -16 + 12 x 0.5 = -10 dB.
    const Case cases[] = {
        {true, 1.7f, 100.0, "Strength 100 %  (opposite ear -4.0 dB below 700 Hz)"},
        {false, -0.2f, 0.0, "Strength 0 %  (opposite ear -16.0 dB below 700 Hz)"},
        {true, 0.5f, 50.0, "Strength 50 %  (opposite ear -10.0 dB below 700 Hz)"},
    };
    for (const Case& c : cases)
    {
        page->setCrossfeed(c.on, c.strength);
        EXPECT_EQ(page->getCrossfeedSliderValue(), c.slider);
        EXPECT_EQ(probe.crossfeedInfo().getText(), c.text);
        EXPECT_EQ(probe.crossfeedSlider().isEnabled(), c.on);
        EXPECT_EQ(probe.crossfeedInfo().findColour(juce::Label::textColourId),
                  c.on ? ThemeColours::text : ThemeColours::textFaint);
    }
    // `setCrossfeed` displays a state that comes from outside. Calling back from it would send the
    // same change to its sender again, so the count moves only with the user's click below.
    EXPECT_EQ(calls, 0);
    click(*page, probe.crossfeedToggle());
    EXPECT_EQ(calls, 1);
    // The last case left the crossfeed on, so this click turns it off. The strength stays at 50 %,
    // which the French text below still shows.
    EXPECT_EQ(probe.crossfeedToggle().getButtonText(), "Crossfeed OFF");
    useLook(false, 1);
    page->updateTexts();
    EXPECT_EQ(probe.crossfeedInfo().getText(),
              juce::String::fromUTF8("Force 50 %  (oreille opposée -10.0 dB sous 700 Hz)"));
}

TEST_F(HeadphoneViewTest, HeadModelTexts)
{
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    EXPECT_EQ(probe.headModelInfo().getText(), "Computed model (spherical head)");
    // The button of the model in use is disabled and the other one enabled. Each change of model
    // in this test has to move that state.
    EXPECT_FALSE(probe.computedModelButton().isEnabled());
    EXPECT_TRUE(probe.builtinHeadButton().isEnabled());
    EXPECT_EQ(probe.builtinHeadButton().getButtonText(), "Built-in head");

    const auto builtin = loadBuiltinHrtfSet(48000.0, findSpeakerLayout("7.1.4"), HrtfLoadOptions{});
    ASSERT_NE(builtin.set, nullptr) << builtin.error;
    // The second argument is the load error, empty after a success. A null set with a text is the
    // failed load tested at the end.
    page->setHeadModel(builtin.set, {});
    EXPECT_EQ(probe.headModelInfo().getText(),
              juce::String("Measured HRTF, built in: ") + builtinHrtfDescription + " (default)");
    EXPECT_EQ(probe.headModelInfo().getTooltip(), juce::String(builtinHrtfLicence));
    EXPECT_FALSE(probe.builtinHeadButton().isEnabled());
    EXPECT_TRUE(probe.computedModelButton().isEnabled());
    EXPECT_TRUE(probe.builtinHeadButton().getTooltip().contains(builtinHrtfDescription));

    const fs::path kemar = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
    // The file comes from a system package, so its absence skips this part without failing the
    // test. The later checks do not depend on it.
    if (fs::exists(kemar))
    {
        const auto sofa = loadSofaHrtfFile(kemar.string(), 48000.0, findSpeakerLayout("7.1.4"), HrtfLoadOptions{});
        ASSERT_NE(sofa.set, nullptr) << sofa.error;
        page->setHeadModel(sofa.set, {});
        // Built from the loaded set's own count and flag, so the test does not fix the numbers of
        // the data file.
        const juce::String expected = "Measured HRTF: MIT_KEMAR_normal_pinna.sofa  (" +
                                      juce::String(sofa.set->directionCount) + " directions" +
                                      (sofa.set->diffuseFieldEqualised ? ", diffuse-field equalised" : "") + ")";
        EXPECT_EQ(probe.headModelInfo().getText(), expected);
        const juce::String licence = sofa.set->licence.empty() ? "none stated" : toJuceString(sofa.set->licence);
        EXPECT_EQ(probe.headModelInfo().getTooltip(),
                  "Licence stated in the file (you are responsible for respecting it): " + licence);
        EXPECT_TRUE(probe.builtinHeadButton().isEnabled());
    }
    else
        std::cout << "Debian's MIT KEMAR SOFA file is not installed: that case is skipped\n";

    // Without a set the page falls back to the computed model, and says why in a warning colour
    // instead of silently changing the sound.
    page->setHeadModel(nullptr, "not an HDF5 file");
    EXPECT_EQ(probe.headModelInfo().getText(), "SOFA file not loaded (not an HDF5 file): computed model in use");
    EXPECT_EQ(probe.headModelInfo().findColour(juce::Label::textColourId), ThemeColours::pink);
    useLook(false, 1);
    page->updateTexts();
    // The frame of the message is translated, while the loader's reason is inserted as it came.
    EXPECT_EQ(probe.headModelInfo().getText(),
              juce::String::fromUTF8("Fichier SOFA non chargé (not an HDF5 file) : modèle calculé en service"));
    EXPECT_EQ(probe.builtinHeadButton().getButtonText(), juce::String::fromUTF8("Tête intégrée"));
}

TEST_F(HeadphoneViewTest, LevelLineAndItsTimer)
{
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    EXPECT_EQ(probe.level().getText(),
              "Headphone render: default level -1.5 dB (matched to 7.1.4 once the file is analysed)");
    // The timer is needed only while a measurement is shown; at rest it must not keep the page
    // repainting.
    EXPECT_FALSE(page->isTimerRunning());

    page->setLevelMatchProgress(1.5f);
    // Progress above 1 is held at 100 %. Below, 0.424 shows as 42 %.
    EXPECT_EQ(probe.level().getText(), "Measuring the headphone level (7.1.4 render)... 100 %");
    EXPECT_TRUE(page->isTimerRunning());
    page->setLevelMatchProgress(0.424f);
    EXPECT_EQ(probe.level().getText(), "Measuring the headphone level (7.1.4 render)... 42 %");
    useLook(false, 1);
    page->updateTexts();
    EXPECT_EQ(probe.level().getText(), "Calcul du niveau du casque (rendu 7.1.4)... 42 %");
    EXPECT_TRUE(page->isTimerRunning()) << "a language change keeps the measurement running";
    // Any negative progress means that no measurement is running. No calibration has arrived, so
    // the line goes back to the default level, in the language now set.
    page->setLevelMatchProgress(-0.01f);
    EXPECT_FALSE(page->isTimerRunning());
    EXPECT_EQ(probe.level().getText(),
              juce::String::fromUTF8("Rendu casque : niveau par défaut -1,5 dB (calé sur le 7.1.4 après l'analyse "
                                     "du fichier)"));

    useLook(false, 0);
    BinauralCalibration matched;
    matched.ok = true;
    matched.gainDb = 0.0f;
    page->setBinauralCalibration(matched);
    // Zero gets a plus sign. Further down, -3.46 is rounded to -3.5, and `limited` adds the words
    // in brackets.
    EXPECT_EQ(probe.level().getText(), "Headphone render matched to the 7.1.4 render: +0.0 dB");
    matched.gainDb = -3.46f;
    matched.limited = true;
    // Starts the measurement again, so that the next call can show that a calibration ends it
    // without a negative progress being sent first.
    page->setLevelMatchProgress(0.2f);
    page->setBinauralCalibration(matched);
    EXPECT_FALSE(page->isTimerRunning());
    EXPECT_EQ(probe.level().getText(), "Headphone render matched to the 7.1.4 render: -3.5 dB (peak margin)");
}

TEST_F(HeadphoneViewTest, ResponseCurvesDrawNonFiniteValuesAsZero)
{
    const juce::Rectangle<float> plot(0.0f, 0.0f, 400.0f, 200.0f);
    // 0.0 is the reference: NaN and infinity must give the same flat line in the middle of the
    // plot, where 0 dB lies at y = 100. A non-finite coordinate in the path could otherwise break
    // the drawing of the whole curve.
    for (const double value : {std::nan(""), std::numeric_limits<double>::infinity(), 0.0})
    {
        juce::Image image = quillon::testing::transparentImage(400, 200);
        {
            juce::Graphics g(image);
            drawResponseCurve(
                g, plot, [value](double) { return value; }, juce::Colours::white, 1.2f, false);
        }
        const juce::Rectangle<int> ink = quillon::testing::inkBounds(image, 128);
        EXPECT_NEAR(ink.getCentreY(), 100, 1) << value;
        // A level stroke of 1.2 pixels covers at most three pixel rows with its soft edges, so a
        // taller area would mean a jump in the curve.
        EXPECT_LE(ink.getHeight(), 3) << value;
    }
    // Beyond +-15 dB the curve lies flat at the plot's edge.
    juce::Image image = quillon::testing::transparentImage(400, 200);
    {
        juce::Graphics g(image);
        drawResponseCurve(
            g, plot, [](double) { return 40.0; }, juce::Colours::white, 1.2f, false);
    }
    // With +-15 dB spread over 200 pixels, 40 dB would lie far above the plot. Held at 15 dB, the
    // line runs along y = 0.
    EXPECT_LE(quillon::testing::inkBounds(image, 128).getY(), 1);
}

TEST_F(HeadphoneViewTest, ResultCurveDimsWhileTheOutputIsNotBinaural)
{
    // No correction and no simulation: the Result curve is flat on 0 dB.
    fs::create_directories(folder());
    // Written out with empty names, so that no profile bends the Result curve and its place in the
    // plot is known in advance.
    writeFile(folder() / "selection.cfg", "correction=\r\nsimulation=\r\n");
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    const juce::Rectangle<int> plot = probe.plot().getSmallestIntegerContainer();
    // How far the most strongly drawn pixel of the plot goes from the panel toward the accent (1: the accent).
    auto strongestAccent = [&](const juce::Image& image)
    {
        const juce::Colour from = ThemeColours::panel, to = ThemeColours::accent;
        const float dr = to.getFloatRed() - from.getFloatRed(), dg = to.getFloatGreen() - from.getFloatGreen(),
                    db = to.getFloatBlue() - from.getFloatBlue();
        float strongest = 0.0f;
        // Around 0 dB at the lowest frequencies, where the edited profile's dashed curve runs 3 dB lower.
        for (int y = plot.getCentreY() - 4; y <= plot.getCentreY() + 4; ++y)
            for (int x = plot.getX() + 2; x < plot.getX() + 40; ++x)
            {
                const juce::Colour c = image.getPixelAt(x, y);
                // Projects the pixel's distance from the panel colour onto the line from panel to
                // accent. The panel gives 0, the accent 1, and a colour halfway between them 0.5;
                // what differs at right angles to that line does not count.
                const float share = ((c.getFloatRed() - from.getFloatRed()) * dr +
                                     (c.getFloatGreen() - from.getFloatGreen()) * dg +
                                     (c.getFloatBlue() - from.getFloatBlue()) * db) /
                                    (dr * dr + dg * dg + db * db);
                // The maximum is kept because the stroke covers just a few of the scanned pixels,
                // and an average would mostly measure the background.
                strongest = std::max(strongest, share);
            }
        return strongest;
    };
    for (const bool light : {false, true})
    {
        useLook(light, 0);
        page->setBinauralOutputActive(true);
        const float active =
            strongestAccent(snapshot(*page, "headphones", light ? "result-active-light" : "result-active"));
        page->setBinauralOutputActive(false);
        const float inactive =
            strongestAccent(snapshot(*page, "headphones", light ? "result-inactive-light" : "result-inactive"));
        // Full alpha against alpha 102 (0.4) of the same strokes, over the 0 dB grid line.
        EXPECT_GT(active, 0.8f) << "light " << light;
        // At 0.4 alpha the ratio would be near 0.4. The grid line beneath the curve can add to the
        // dimmed value, so the limit leaves room up to 0.6. A ratio is used because the two themes
        // differ in contrast.
        EXPECT_LT(inactive / active, 0.6f) << "light " << light;
    }
}

TEST_F(HeadphoneViewTest, EveryControlFollowsTheThemeWhenMadeRebuiltAndSwitched)
{
    addProfileFile("Studio", profileWithBands(-2, {"Filter 1: ON LSC Fc 120 Hz Gain 4 dB Q 0.7",
                                                   "Filter 2: ON PK Fc 3000 Hz Gain -3 dB Q 2"}));
    addProfileFile("Desk", profileWithBands(0, {"Filter 1: ON HSC Fc 8000 Hz Gain 2 dB Q 0.7"}));
    struct Step
    {
        const char* state;
        std::function<void(HeadphoneView&, HeadphoneViewProbe&)> action;
    };
    // From each theme the page is made in: the switch, then each rebuild of the rows.
    const std::vector<Step> steps = {
        {"switched", [this](HeadphoneView&, HeadphoneViewProbe&) { useLook(!lightTheme, 0); }},
        {"french", [this](HeadphoneView&, HeadphoneViewProbe&) { useLook(lightTheme, 1); }},
        {"resized", [](HeadphoneView& page, HeadphoneViewProbe&) { page.setSize(1000, 760); }},
        {"other-profile", [](HeadphoneView&, HeadphoneViewProbe& probe) { probe.choose(probe.editCombo(), "Desk"); }},
        {"band-added", [](HeadphoneView&, HeadphoneViewProbe& probe) { probe.addBandButton().triggerClick(); }},
        {"switched-back", [this](HeadphoneView&, HeadphoneViewProbe&) { useLook(!lightTheme, 1); }},
    };
    for (const bool madeLight : {false, true})
    {
        useLook(madeLight, 0);
        auto page = makePage();
        HeadphoneViewProbe probe(*page);
        probe.choose(probe.editCombo(), "Studio");
        for (const Step& step : steps)
        {
            step.action(*page, probe);
            // `triggerClick` posts its click as a message, so the added band exists only once
            // messages have been handled. The other steps get the same wait for whatever they have
            // posted.
            quillon::testing::pumpMessagesFor(std::chrono::milliseconds(20));
            // With no rows the text check would pass without having looked at a single band
            // control.
            ASSERT_FALSE(probe.rows().empty()) << step.state;
            SCOPED_TRACE(std::string(madeLight ? "made light, " : "made dark, ") + step.state);
            // The state name carries the theme the page was made in, so the results of the two
            // rounds stay apart.
            expectReadableTexts(*page, "headphones",
                                std::string(madeLight ? "made-light-" : "made-dark-") + step.state);
        }
    }
}

// The head model's caption, its status and its three buttons share one row on a wide page and two on a narrow
// one: none of them is ever laid over another.
TEST_F(HeadphoneViewTest, HeadModelRowKeepsItsPartsApartAtEveryWidth)
{
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    for (const int width : {1180, 1000, 820, 700, 560})
    {
        SCOPED_TRACE(width);
        page->setSize(width, 900);
        const std::pair<const char*, juce::Component*> parts[] = {
            {"caption", &probe.headModelCaption()},       {"status", &probe.headModelInfo()},
            {"built-in", &probe.builtinHeadButton()},      {"SOFA", &probe.loadSofaButton()},
            {"computed", &probe.computedModelButton()}};
        for (std::size_t i = 0; i < std::size(parts); ++i)
        {
            // An empty rectangle intersects nothing, so a part squeezed to zero width would pass
            // the overlap check below. This check comes first to exclude that.
            EXPECT_GT(parts[i].second->getWidth(), 0) << parts[i].first;
            // Starting at i + 1 compares each pair once and never a part with itself, which makes
            // ten pairs for the five parts.
            for (std::size_t j = i + 1; j < std::size(parts); ++j)
                EXPECT_FALSE(parts[i].second->getBounds().intersects(parts[j].second->getBounds()))
                    << parts[i].first << " " << parts[i].second->getBounds().toString() << " over " << parts[j].first
                    << " " << parts[j].second->getBounds().toString();
        }
    }
}

TEST_F(HeadphoneViewTest, TinyPageLaysOutWithoutFailing)
{
    auto page = makePage();
    for (const auto& [w, h] : {std::pair{20, 10}, std::pair{0, 0}, std::pair{600, 200}})
    {
        page->setSize(w, h);
        // An image needs at least one pixel each way, so the 0 by 0 page is painted into a 1 by 1
        // image. Painting matters as much as the layout here, since the drawing code must cope
        // with empty areas too.
        juce::Image image(juce::Image::ARGB, std::max(1, w), std::max(1, h), true);
        juce::Graphics g(image);
        page->paintEntireComponent(g, false);
        // At 20 by 10 and 0 by 0 there is no room for controls, and each child must end up with an
        // empty area instead of a negative or stray one. The 600 by 200 page is only painted here,
        // then kept as a snapshot after the loop.
        if (w < 32 || h < 24)
        {
            for (juce::Component* child : page->getChildren())
                EXPECT_TRUE(child->getWidth() == 0 || child->getHeight() == 0) << child->getBounds().toString();
        }
    }
    snapshot(*page, "headphones", "small-600x200");
}

TEST_F(HeadphoneViewTest, Snapshots)
{
    // Two bands that are on and one that is off, so that the snapshots show both states. The high
    // pass has no Gain part.
    addProfileFile("Studio", profileWithBands(-2, {"Filter 1: ON LSC Fc 120 Hz Gain 4 dB Q 0.7",
                                                   "Filter 2: ON PK Fc 3000 Hz Gain -3 dB Q 2",
                                                   "Filter 3: OFF HP Fc 30 Hz Q 0.7"}));
    writeFile(folder() / "selection.cfg",
              "correction=Studio\r\nsimulation=Consumer, bass-heavy (generic)\r\nsimulationOn=1\r\n");
    auto page = makePage();
    HeadphoneViewProbe probe(*page);
    probe.choose(probe.editCombo(), "Studio");
    snapshot(*page, "headphones", "curves");

    click(*page, probe.simulationToggle());
    snapshot(*page, "headphones", "simulation-off");
    // Turns the simulation on again, so that the following snapshots start from the state in
    // selection.cfg.
    click(*page, probe.simulationToggle());

    page->setBinauralOutputActive(false);
    EXPECT_EQ(page->getNoteText(), "Inactive: select the Binaural output to hear the profiles.");
    snapshot(*page, "headphones", "output-inactive");
    page->setBinauralOutputActive(true);

    probe.choose(probe.editCombo(), "Bright / analytical (generic)");
    EXPECT_EQ(page->getNoteText(), "Built-in families are read-only: Duplicate to make your own version.");
    snapshot(*page, "headphones", "builtin-edited");

    // Fixed before the progress is set, so the measuring state is drawn with this phase from the
    // start.
    probe.fixHourglassPhase(0.4f);
    page->setLevelMatchProgress(0.37f);
    snapshot(*page, "headphones", "measuring");
    // Ends the measurement, so that its line and timer do not carry over into the later snapshots.
    page->setLevelMatchProgress(-1.0f);

    useLook(false, 1);
    page->setBinauralOutputActive(false);
    page->updateTexts();
    // Two notes apply at this point: a built-in is being edited and the output is not binaural.
    // The read-only note comes first, and choosing the editable Studio below lets the other one
    // through.
    EXPECT_EQ(
        page->getNoteText(),
        juce::String::fromUTF8("Les familles intégrées ne se modifient pas : Dupliquer pour créer votre version."));
    probe.choose(probe.editCombo(), "Studio");
    EXPECT_EQ(page->getNoteText(),
              juce::String::fromUTF8("Inactif : choisir la sortie Binaural pour entendre les profils."));
    quillon::testing::expectLegibleTexts(*page, "headphones", "french");

    useLook(true, 0);
    page->setBinauralOutputActive(true);
    // Rebuilds the texts after the change back to English, before the light theme is checked.
    page->updateTexts();
    expectReadableTexts(*page, "headphones", "light");
}

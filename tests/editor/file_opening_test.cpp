// Opening a file in the real window: by a drop and by a click on a recent file, the status summary, the
// processor's fields, the recent files, the Inspector tree and its selection, the QC text, the pages emptied by
// a file without metadata; the drag and recent-file rules; the files of the shared folders.

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

#include "editor/file_opening.h"
#include "editor/qc_text.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "views/support/page_bench.h"
#include "model/adm_data.h"
#include "support/analysed_file.h"
#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

// The shared ADM wave that most of the window tests open. Tests that use it first call
// QUILLON_REQUIRE_FIXTURE, so the expected texts below matter only where the file is present.
const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
// Counted by hand in its axml: five audioObject elements, one audioContent, one audioProgramme; its chna
// declares four tracks (five UIDs).
const juce::String earSummaryEnglish = "test_bwf.wav  -  4 tracks, 5 objects, 1 contents, 1 programme(s)";
// Same counts as the English line; only the words change, and "programme(s)" stays as it is. The
// status text is compared whole, so the two blanks on either side of the dash count too.
const juce::String earSummaryFrench = "test_bwf.wav  -  4 pistes, 5 objets, 1 contenus, 1 programme(s)";

// The verdict line repeats the worst severity among the findings: two [OK] and one [WARN] give
// WARN. A blank line separates it from the findings, and each finding ends with a line break.
const juce::String earQcEnglish = "VERDICT: WARN\n\n"
                                  "[OK]  Structure: 1 programme(s), 5 object(s), 48 pack(s) defined.\n"
                                  "[WARN]  Duplicate object name 'unnamed' (5 objects).\n"
                                  "[OK]  Headphone (binaural) render modes: not present in this file.\n";
// Built through fromUTF8 because the text holds "é" and guillemets; the plain const char*
// constructor of juce::String expects ASCII. French also puts a blank before the colon, which the
// later startsWith checks rely on.
const juce::String earQcFrench = juce::String::fromUTF8(
    "VERDICT : ATTENTION\n\n"
    "[OK]  Structure : 1 programme(s), 5 objet(s), 48 pack(s) définis.\n"
    "[ATTENTION]  Nom d'objet en double « unnamed » (5 objets).\n"
    "[OK]  Modes de rendu casque (binaural) : absents de ce fichier.\n");

// Text of the comparison page while no file is loaded. The emptying test expects it word for word,
// and its French form after a language change.
const juce::String diffPlaceholder =
    "Load a reference ADM file, then \"Compare with...\" > \"Another ADM file\" to diff.";

// Tests here compare whole stored settings, for example "recentFiles" equal to one path after one
// opening. They therefore need a start without entries left behind by an earlier test.
class FileOpeningTest : public testing::EditorTest
{
  protected:
    // Loading finishes on the message loop some time after the drop, so a test has to let the loop
    // run before it looks at results. The answer is returned instead of asserted here, because a
    // failed ASSERT inside a helper would leave only the helper and not the calling test.
    static bool waitForStatus(QuillonAudioProcessorEditor& editor, const juce::String& text)
    {
        // The whole text must match, so the interim "Loading ..." line does not end the wait. The
        // label is read afresh on each check; after ten seconds without a match the caller gets
        // false.
        return testing::runMessageLoopUntil([&] { return Inspect::statusLabel(editor).getText() == text; }, 10000ms);
    }
};

/** The Inspector's rows as the user clicks them: the tab shown, the tree laid out. */
juce::TreeViewItem* inspectorRow(QuillonAudioProcessorEditor& editor, int row)
{
    // Rows count visible items from the top, with the root "ADM" as row 0, so a closed item would
    // shift the numbers below it. A row past the end gives a null pointer.
    return Inspect::inspectorTree(editor).getItemOnRow(row);
}

using testing::clickInspectorRow;

// Sends the events of a real drag in their order (interest, enter, drop), then follows the one
// loaded file through the status line, processor, settings, analysis pages, Inspector and QC page.
TEST_F(FileOpeningTest, DroppedFileShowsItsSummaryInspectorQcAndIsRemembered)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    EXPECT_TRUE(Inspect::welcomeView(editor).isVisible());

    const juce::StringArray dropped{juce::String(earFile.string())};
    ASSERT_TRUE(editor.isInterestedInFileDrag(dropped));
    // The enter event comes before the drop so that the isDragOver check below has something to
    // prove: no exit event is sent, so the drop itself has to end the drag state.
    editor.fileDragEnter(dropped, 20, 20);
    editor.filesDropped(dropped, 20, 20);
    EXPECT_FALSE(Inspect::welcomeView(editor).isDragOver());
    // Read before the message loop runs again, so the interim text must be set inside filesDropped
    // itself and not by the later result.
    EXPECT_EQ(Inspect::statusLabel(editor).getText(), "Loading test_bwf.wav ...");
    ASSERT_TRUE(waitForStatus(editor, earSummaryEnglish)) << Inspect::statusLabel(editor).getText();

    // The processor keeps the file for the next window.
    auto& processor = window.processor();
    EXPECT_EQ(processor.loadedFilePath, juce::String(earFile.string()));
    EXPECT_EQ(processor.loadedSummary, earSummaryEnglish);
    // The expected text comes from a second, direct read of the file, so the check covers the way
    // from the loader to the processor, including the UTF-8 conversion.
    EXPECT_EQ(processor.loadedAxmlText, juce::String::fromUTF8(readAdmData(earFile.string())->axml.c_str()));
    EXPECT_EQ(getSetting("recentFiles"), juce::String(earFile.string()));
    EXPECT_EQ(getSetting("folderAdm"), juce::String(earFile.parent_path().string()));
    EXPECT_FALSE(Inspect::welcomeView(editor).isVisible());

    // The geometry reached the pages: two object channels, the bed speakers without the LFE.
    EXPECT_EQ(Inspect::spatialAnalysis(editor).objects.size(), 2u);
    // Two object channels, two bed speakers and one LFE make five, the number of UIDs in the chna.
    // The LFE has no place among the speakers, hence 2 and not 3.
    EXPECT_EQ(Inspect::spatialAnalysis(editor).speakers.size(), 2u);
    EXPECT_EQ(Inspect::timelineView(editor).getContent().analysis.objects.size(), 2u);

    // Inspector: ADM > programme > content > five objects, each with its pack, every item open.
    editor.showTabFor(&Inspect::inspectorPage(editor));
    // Gives the newly shown tab time to lay out its tree; the row clicks that follow depend on the
    // rows having their places.
    testing::runMessageLoopFor(50ms);
    juce::TreeView& tree = Inspect::inspectorTree(editor);
    ASSERT_NE(tree.getRootItem(), nullptr);
    // 1 root + 1 programme + 1 content + 5 objects + 5 packs = 13 rows. With everything open,
    // object i (from 0) sits on row 3 + 2i and its pack on row 4 + 2i, which is where the row
    // numbers below come from.
    EXPECT_EQ(tree.getNumRowsInTree(), 13);
    clickInspectorRow(editor, 0);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "ADM");
    clickInspectorRow(editor, 1);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Programme: front centre + top left\nID: APR_1001");
    clickInspectorRow(editor, 3);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Object: unnamed\nID: AO_1001\nGain: 0.0 dB");
    clickInspectorRow(editor, 4);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Pack: unnamed\nID: AP_00031001");
    clickInspectorRow(editor, 1);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Programme: front centre + top left\nID: APR_1001")
        << "selected again after another item";
    // Row 12 is 4 + 2 * 4, the pack of the fifth object and a leaf of the tree. Row 2 is the
    // content, which holds the five objects.
    EXPECT_FALSE(inspectorRow(editor, 12)->mightContainSubItems());
    EXPECT_TRUE(inspectorRow(editor, 2)->mightContainSubItems());
    window.snapshot("inspector_test_bwf_dark_english");

    // QC: the page holds the runs of the file's report.
    const QcReport& report = Inspect::qcReport(editor);
    // Stops here if the report is empty, because comparing the page with the joined runs would
    // then say little about the file's findings.
    ASSERT_FALSE(report.findings.empty());
    juce::String expected;
    for (const QcTextRun& run : qcTextRuns(report, false))
        expected << run.text;
    // The runs carry colour and weight as well as text. Joined without anything between them they
    // must give exactly the page's text, so line breaks have to be part of the runs.
    EXPECT_EQ(Inspect::qcText(editor).getText(), expected);
    EXPECT_TRUE(Inspect::qcText(editor).getText().startsWith("VERDICT: "));
}

// Opens the file by a click on the welcome page instead of a drop, once for each language, with a
// new window each time.
TEST_F(FileOpeningTest, RecentFileRowOpensTheFileInBothLanguages)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    // One language with the texts it should give. The programme's name and ID come from the file
    // and stay the same; only the label before them is translated.
    struct Case
    {
        const char* language;
        juce::String summary;
        juce::String programmeDetails;
    };
    const Case cases[] = {{"en", earSummaryEnglish, "Programme: front centre + top left\nID: APR_1001"},
                          {"fr", earSummaryFrench, "Programme : front centre + top left\nID: APR_1001"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        setSetting("language", c.language);
        // Paths are stored in one string, joined by "|". The second one does not exist on disk.
        // Both settings are written before the window is built, so the welcome page starts from
        // them.
        setSetting("recentFiles", juce::String(earFile.string()) + "|/no/such/file.wav");
        EditorWindow window(false, 1000, 700);
        auto& editor = window.editor();
        WelcomeView& welcome = Inspect::welcomeView(editor);
        ASSERT_TRUE(welcome.isVisible());
        // Two paths are stored but only one row is shown: the missing file is left out of the
        // page. Asserted, since the click below takes element 0 of the row bounds.
        ASSERT_EQ(welcome.getRecentFiles().size(), 1);
        ASSERT_EQ(welcome.getRowBounds().size(), 1);
        window.snapshot(std::string("welcome_recent_files_") + c.language);

        testing::PointerDriver(welcome).click(welcome.getRowBounds()[0].getCentre().toFloat());
        ASSERT_TRUE(waitForStatus(editor, c.summary)) << Inspect::statusLabel(editor).getText();
        EXPECT_EQ(window.processor().loadedSummary, c.summary);
        editor.showTabFor(&Inspect::inspectorPage(editor));
        testing::runMessageLoopFor(30ms);
        clickInspectorRow(editor, 1);
        EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), c.programmeDetails);
        // Opening moves the file to the front, where it already was, and keeps the missing path
        // behind it. What the welcome page hides is thus not removed from the setting.
        EXPECT_EQ(getSetting("recentFiles"), juce::String(earFile.string()) + "|/no/such/file.wav");
    }
}

// Runs the four pairs of theme and language, each in its own window, and checks the QC page's full
// text and the colours of its runs besides taking the pictures.
TEST_F(FileOpeningTest, SnapshotsOfInspectorAndQcInBothThemesAndLanguages)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    for (const bool light : {false, true})
        for (const char* language : {"en", "fr"})
        {
            // Gives names such as "light_fr", used for the failure trace and for both pictures, so
            // the four passes do not overwrite each other's files.
            const std::string name = std::string(light ? "light_" : "dark_") + language;
            SCOPED_TRACE(name);
            setSetting("language", language);
            setSetting("theme", light ? "light" : "dark");
            EditorWindow window(true, 1000, 700);
            auto& editor = window.editor();
            editor.filesDropped({juce::String(earFile.string())}, 5, 5);
            // The language is turned into a std::string because == on two const char* would
            // compare addresses and not letters.
            ASSERT_TRUE(waitForStatus(editor, std::string(language) == "fr" ? earSummaryFrench : earSummaryEnglish));
            editor.showTabFor(&Inspect::inspectorPage(editor));
            testing::runMessageLoopFor(30ms);
            clickInspectorRow(editor, 3);
            window.snapshot("file_inspector_" + name);
            editor.showTabFor(&Inspect::qcText(editor));
            window.snapshot("file_qc_" + name);

            // Worked out from the file: its five objects are all named "unnamed", it has no dbmd chunk; the 48
            // packs are its own five and the 43 of the common definitions merged in.
            const bool french = std::string(language) == "fr";
            EXPECT_EQ(Inspect::qcText(editor).getText(), french ? earQcFrench : earQcEnglish);
            const std::vector<QcTextRun> runs = qcTextRuns(Inspect::qcReport(editor), french);
            // Asserted before the runs are indexed. Three runs come ahead of the findings, then a
            // severity mark and a text for each of the three: 3 + 3 * 2 = 9. So run 1 is the
            // verdict, run 3 the first mark and run 5 the second.
            ASSERT_EQ(runs.size(), 9u);
            EXPECT_EQ(runs[1].colour, ThemeColours::orange) << "verdict WARN";
            EXPECT_EQ(runs[3].colour, ThemeColours::text) << "[OK]";
            EXPECT_EQ(runs[5].colour, ThemeColours::orange) << "[WARN]";
            EXPECT_TRUE(runs[5].bold);
        }
    // The last pass leaves the light theme on, and the colours are shared by the whole process.
    // Setting the theme again keeps later tests from inheriting it.
    applyTheme(false);
}

// Changes the language while a file is loaded and an Inspector row is selected: the texts already
// on the pages must be made anew without opening the file again.
TEST_F(FileOpeningTest, LanguageSwitchRelabelsTheTreeAndRebuildsTheQcText)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    editor.filesDropped({juce::String(earFile.string())}, 5, 5);
    ASSERT_TRUE(waitForStatus(editor, earSummaryEnglish));
    editor.showTabFor(&Inspect::inspectorPage(editor));
    testing::runMessageLoopFor(30ms);
    clickInspectorRow(editor, 2);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Content: content\nID: ACO_1001");

    // 1 stands for French, as the expected texts below show.
    editor.setLanguage(1);
    testing::runMessageLoopFor(30ms);
    // The tree is rebuilt for the new labels, so the old selection is gone and the details are
    // empty until a row is clicked again.
    EXPECT_TRUE(Inspect::inspectorDetails(editor).getText().isEmpty());
    EXPECT_EQ(Inspect::inspectorTree(editor).getNumRowsInTree(), 13) << "opened fully again";
    clickInspectorRow(editor, 2);
    EXPECT_EQ(Inspect::inspectorDetails(editor).getText(), "Contenu : content\nID: ACO_1001");
    EXPECT_TRUE(Inspect::qcText(editor).getText().startsWith("VERDICT : "));
    // The summary is written anew in the new language.
    EXPECT_EQ(Inspect::statusLabel(editor).getText(), earSummaryFrench);
}

// Puts an analysis straight into the window and asks for the lanes, so the result does not depend
// on when the window's own analysis would be ready.
TEST_F(FileOpeningTest, TimelineLanesFollowTheAudioAnalysis)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true);
    auto& editor = window.editor();
    editor.filesDropped({juce::String(earFile.string())}, 5, 5);
    ASSERT_TRUE(waitForStatus(editor, earSummaryEnglish));
    const testing::AnalysedFile file = testing::analyseFile(earFile.string());
    ASSERT_TRUE(file.analysis.ok);

    // Tracks 1 and 2 carry the two objects, track 3 two bed speakers, track 4 the LFE.
    Inspect::audioAnalysis(editor) = std::make_shared<const AudioAnalysis>(file.analysis);
    Inspect::updateTimelineLanes(editor);
    // Held by reference on purpose: the checks after the failed analysis read the same object
    // again. A copy would still show the first set of lanes.
    const TimelineView::Content& content = Inspect::timelineView(editor).getContent();
    ASSERT_EQ(content.bedLanes.size(), 2u);
    // Track indexes count from 0, so track 3 is index 2 and the LFE's track 4 is index 3. The LFE
    // has a lane here although it is not among the speakers of the spatial analysis.
    EXPECT_EQ(content.bedLanes[0].trackIndex, 2);
    EXPECT_EQ(content.bedLanes[1].trackIndex, 3);
    EXPECT_EQ(content.bedLanes[0].displayName, file.analysis.tracks[2].name);
    EXPECT_EQ(content.objectTracks, (std::vector<int>{0, 1}));

    AudioAnalysis failed = file.analysis;
    // Only the flag changes; the copied tracks stay filled. Lanes that come out empty therefore
    // prove that the flag is obeyed, and not merely that there was nothing to show.
    failed.ok = false;
    Inspect::audioAnalysis(editor) = std::make_shared<const AudioAnalysis>(failed);
    Inspect::updateTimelineLanes(editor);
    EXPECT_TRUE(content.bedLanes.empty());
    EXPECT_TRUE(content.objectTracks.empty());
    Inspect::audioAnalysis(editor).reset();
}

/** The counts of a file's axml found independently of the program: element names followed by a blank, ">" or
    "/". */
int countElements(const std::string& axml, const std::string& name)
{
    // The character after the name keeps longer names out: "<audioObject><audioObjectIDRef>"
    // counts once for "audioObject". Closing tags do not match either, as "</" has a slash where
    // the name should begin. "\s" also takes line breaks and tabs.
    const std::regex pattern("<" + name + "[\\s>/]");
    return static_cast<int>(std::distance(std::sregex_iterator(axml.begin(), axml.end(), pattern),
                                          std::sregex_iterator()));
}

// Loads the files one after another into the same window, with and without metadata mixed as they
// come, so each load also has to replace what the one before it left.
TEST_F(FileOpeningTest, EveryAdmWaveFileOfTheSharedFoldersGivesItsSummary)
{
    const auto files = testing::fixtureFiles("adm-wav", ".wav");
    if (files.empty())
        GTEST_SKIP() << "fixture not available: adm-wav";
    EditorWindow window(true);
    auto& editor = window.editor();
    for (const std::filesystem::path& file : files)
    {
        SCOPED_TRACE(file.string());
        // The file is read here a second time to work out the expected line. The element counts
        // come from countElements and not from the program's own counter; the track count is the
        // reader's.
        const std::optional<AdmData> adm = readAdmData(file.string());
        const juce::String name = juce::String(file.filename().string());
        juce::String expected;
        if (adm.has_value())
            expected = name + "  -  " + juce::String(adm->chnaTrackCount) + " tracks, "
                       + juce::String(countElements(adm->axml, "audioObject")) + " objects, "
                       + juce::String(countElements(adm->axml, "audioContent")) + " contents, "
                       + juce::String(countElements(adm->axml, "audioProgramme")) + " programme(s)";
        else
            expected = "No ADM metadata (axml) found in " + name;
        editor.filesDropped({juce::String(file.string())}, 5, 5);
        // The expected text holds the file's name, so the summary of the previous file does not
        // end the wait as long as the two names differ.
        ASSERT_TRUE(waitForStatus(editor, expected)) << Inspect::statusLabel(editor).getText();
        if (adm.has_value())
        {
            EXPECT_EQ(window.processor().loadedFilePath, juce::String(file.string()));
            ASSERT_NE(Inspect::inspectorTree(editor).getRootItem(), nullptr);
            EXPECT_EQ(Inspect::admTree(editor).label, "ADM");
            EXPECT_TRUE(Inspect::qcText(editor).getText().startsWith("VERDICT: "));
        }
    }
}

// Loads an ADM file first, so the emptiness checked afterwards is the work of the second load and
// not just the state of a new window.
TEST_F(FileOpeningTest, FileWithoutMetadataEmptiesThePagesAndTheProcessorForgetsTheFile)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    const std::filesystem::path plain = testing::fixturePath("bw64/rect_16bit.wav");
    QUILLON_REQUIRE_FIXTURE(plain);
    EditorWindow window(true);
    auto& editor = window.editor();
    editor.filesDropped({juce::String(earFile.string())}, 5, 5);
    ASSERT_TRUE(waitForStatus(editor, earSummaryEnglish));

    editor.filesDropped({juce::String(plain.string())}, 5, 5);
    ASSERT_TRUE(waitForStatus(editor, "No ADM metadata (axml) found in rect_16bit.wav"));
    auto& processor = window.processor();
    EXPECT_TRUE(processor.loadedAxmlText.isEmpty());
    EXPECT_TRUE(processor.loadedSummary.isEmpty());
    EXPECT_TRUE(processor.loadedFilePath.isEmpty());
    EXPECT_FALSE(processor.engine.isFileLoaded());
    EXPECT_TRUE(Inspect::loadedFileName(editor).isEmpty());
    EXPECT_EQ(Inspect::inspectorTree(editor).getRootItem(), nullptr);
    EXPECT_TRUE(Inspect::admTree(editor).label.empty());
    EXPECT_TRUE(Inspect::qcReport(editor).findings.empty());
    EXPECT_TRUE(Inspect::qcText(editor).getText().isEmpty());
    EXPECT_TRUE(Inspect::inspectorDetails(editor).getText().isEmpty());
    EXPECT_TRUE(Inspect::spatialAnalysis(editor).objects.empty());
    // The analysis goes back to its default values and not only to empty lists; 0.1 is the
    // threshold it then holds.
    EXPECT_FLOAT_EQ(Inspect::spatialAnalysis(editor).proximityThreshold, 0.1f);
    EXPECT_TRUE(Inspect::timelineView(editor).getContent().analysis.objects.empty());
    EXPECT_EQ(Inspect::diffText(editor).getText(), diffPlaceholder);
    EXPECT_EQ(getSetting("recentFiles"), juce::String(earFile.string())) << "a file without metadata is not listed";

    // The welcome page comes back with the next tick of the window's timer.
    EXPECT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::welcomeView(editor).isVisible(); }, 2000ms));

    // Emptying twice leaves the same state, the placeholder in the current language.
    uiLanguage.store(1);
    Inspect::resetViews(editor);
    EXPECT_EQ(Inspect::diffText(editor).getText(),
              juce::String::fromUTF8("Charger un fichier ADM de référence, puis « Comparer avec... » > « Un autre "
                                     "fichier ADM »."));
    EXPECT_EQ(Inspect::inspectorTree(editor).getRootItem(), nullptr);
}

// Builds a wave whose axml breaks off inside an opening tag. The file still counts as loaded, with
// a summary, but the tree shows the parse error and QC gives FAIL.
TEST_F(FileOpeningTest, UnparsableMetadataGivesTheParseErrorTreeAndAFail)
{
    // There is no chna chunk, hence 0 tracks. The unfinished tag still counts as 1 object, because
    // the summary searches the text for "<audioObject" followed by a blank and does not parse it.
    // The data chunk is 30 zero bytes, a multiple of the 3 bytes of a 24-bit sample.
    const testing::TemporaryFile file = testing::writeTemporaryWave(
        testing::WaveFileBuilder(testing::WaveForm::bw64)
            .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm24, 1)))
            .chunk("axml", "<ebuCoreMain><audioObject audioObjectID=\"AO_1001\"")
            .chunk("data", std::string(30, '\0')));
    EditorWindow window(false);
    auto& editor = window.editor();
    editor.filesDropped({juce::String(file.utf8())}, 5, 5);
    const juce::String name = juce::String(file.path().filename().string());
    ASSERT_TRUE(waitForStatus(editor, name + "  -  0 tracks, 1 objects, 0 contents, 0 programme(s)"))
        << Inspect::statusLabel(editor).getText();
    const AdmTreeNode& tree = Inspect::admTree(editor);
    ASSERT_EQ(tree.children.size(), 1u);
    // rfind with position 0 can only match at the very start, so the result 0 means "begins with";
    // any other label gives npos.
    EXPECT_EQ(tree.children[0].label.rfind("Parse error", 0), 0u) << tree.children[0].label;
    EXPECT_EQ(Inspect::qcReport(editor).worstSeverity, qcSeverityFail);
    EXPECT_TRUE(Inspect::qcText(editor).getText().startsWith("VERDICT: FAIL\n\n[FAIL]  "));
    EXPECT_FALSE(window.processor().loadedAxmlText.isEmpty()) << "the file is loaded, its metadata broken";
}

// Separates two rules: the drag is accepted by the number of paths and the extension alone, while
// the drop opens only what is also a regular file.
TEST_F(FileOpeningTest, DragAcceptanceAndWhatADropOpens)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    testing::TemporaryFolder folder;
    const auto wavFolder = folder.path() / "x.wav";
    std::filesystem::create_directory(wavFolder);
    const auto fifo = folder.path() / "pipe.wav";
    // A FIFO passes the extension rule, but opening it for reading would normally block until a
    // writer comes, and none does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto text = folder.path() / "notes.txt";
    // The text file holds real ADM content, so its refusal can only come from the extension.
    std::filesystem::copy_file(earFile, text);
    const auto capitals = folder.path() / "MASTER.BW64";
    std::filesystem::copy_file(earFile, capitals);

    struct Case
    {
        const char* what;
        juce::StringArray paths;
        bool accepted;
        bool opens;
    };
    const juce::String ear(earFile.string());
    // The last two paths are never created: they are refused by name, before the disk matters. In
    // the last one the only dot belongs to the folder, so "b" has no extension.
    const Case cases[] = {
        {"one BW64 file", {ear}, true, true},
        {"two files", {ear, ear}, false, false},
        {"a text file", {juce::String(text.string())}, false, false},
        {"extension in capitals", {juce::String(capitals.string())}, true, true},
        {"a folder named x.wav", {juce::String(wavFolder.string())}, true, false},
        {"a FIFO named pipe.wav", {juce::String(fifo.string())}, true, false},
        {"a name without extension", {juce::String((folder.path() / "wav").string())}, false, false},
        {"a dot in a folder name only", {juce::String((folder.path() / "a.wav" / "b").string())}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new window for each case, so that the loaded path starts empty and a file opened by an
        // earlier case cannot satisfy the check.
        EditorWindow window(true);
        auto& editor = window.editor();
        EXPECT_EQ(editor.isInterestedInFileDrag(c.paths), c.accepted);
        const juce::String before = Inspect::statusLabel(editor).getText();
        // Called even where the drag was refused, so the drop has to apply the rules itself and
        // cannot count on isInterestedInFileDrag having been asked.
        editor.filesDropped(c.paths, 5, 5);
        if (c.opens)
            EXPECT_TRUE(testing::runMessageLoopUntil(
                [&] { return window.processor().loadedFilePath == c.paths[0]; }, 10000ms));
        else
        {
            // Lets pending jobs finish first. Without it, an unchanged status could simply mean
            // that a load had not got far enough to show.
            EXPECT_TRUE(testing::runUntilJobsAreDone());
            EXPECT_EQ(Inspect::statusLabel(editor).getText(), before);
            EXPECT_TRUE(window.processor().loadedFilePath.isEmpty());
        }
    }
}

TEST(FileOpeningRules, ExtensionsOfPaths)
{
    // The extension runs from the last dot of the last path part, in lower case and with the dot.
    // "/a/.wav" gives ".wav", where std::filesystem::path::extension would give nothing, and a
    // closing dot gives ".".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.WAV", ".wav"}, {"/a/b.tar.BW64", ".bw64"}, {"/a.b/c", ""}, {"/a/b", ""},
        {"/a/b.", "."},       {"/a/.wav", ".wav"},         {"", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(lowerCaseExtension(path), extension) << path;
}

TEST(FileOpeningRules, RecentFileList)
{
    const auto list = [](std::initializer_list<const char*> entries) {
        juce::StringArray result;
        for (const char* entry : entries)
            result.add(entry);
        return result;
    };
    struct Case
    {
        const char* what;
        juce::StringArray stored;
        juce::String opened;
        juce::StringArray expected;
    };
    // Newest first, at most eight entries, compared with letter case. Eight stored plus one opened
    // make nine, so "/8.wav" at the end goes. A path holding "|" or a line break leaves the list
    // as it was, since "|" separates stored paths and such a path would read back as two.
    const Case cases[] = {
        {"first file", {}, "/m/a.wav", list({"/m/a.wav"})},
        {"same path again moves it first", list({"/m/b.wav", "/m/a.wav"}), "/m/a.wav", list({"/m/a.wav", "/m/b.wav"})},
        {"another letter case is another file", list({"/m/A.wav"}), "/m/a.wav", list({"/m/a.wav", "/m/A.wav"})},
        {"ninth file drops the oldest",
         list({"/1.wav", "/2.wav", "/3.wav", "/4.wav", "/5.wav", "/6.wav", "/7.wav", "/8.wav"}), "/9.wav",
         list({"/9.wav", "/1.wav", "/2.wav", "/3.wav", "/4.wav", "/5.wav", "/6.wav", "/7.wav"})},
        {"blank entries dropped", list({"", "  ", "/m/b.wav"}), "/m/a.wav", list({"/m/a.wav", "/m/b.wav"})},
        {"a path with the separator is not listed", list({"/m/b.wav"}), "/m/a|b.wav", list({"/m/b.wav"})},
        {"a path with a line break is not listed", list({"/m/b.wav"}), "/m/a\nb.wav", list({"/m/b.wav"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withRecentFile(c.stored, c.opened), c.expected) << c.what;
}

// Checks the list rules through real openings: three copies of one file, of which the third has
// the separator in its name.
TEST_F(FileOpeningTest, RecentFilesThroughTheWindow)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    testing::TemporaryFolder folder;
    std::vector<std::filesystem::path> copies;
    for (const char* name : {"one.wav", "two.wav", "th|ree.wav"})
    {
        copies.push_back(folder.path() / name);
        std::filesystem::copy_file(earFile, copies.back());
    }
    EditorWindow window(true);
    auto& editor = window.editor();
    for (const auto& copy : copies)
    {
        Inspect::loadFile(editor, juce::File(copy.string()));
        // Waits on the path and not on the setting, because the third file opens without changing
        // the list. Each load ends before the next begins, which fixes the order of the entries.
        ASSERT_TRUE(testing::runMessageLoopUntil(
            [&] { return window.processor().loadedFilePath == juce::String(copy.string()); }, 10000ms));
    }
    const juce::String one(copies[0].string()), two(copies[1].string());
    EXPECT_EQ(getSetting("recentFiles"), two + "|" + one) << "the path holding \"|\" opens but is not listed";
    Inspect::loadFile(editor, juce::File(one));
    // Opening the first file again turns "two|one" into "one|two", with no second entry for it.
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return getSetting("recentFiles") == one + "|" + two; }, 10000ms));
    EXPECT_EQ(Inspect::welcomeView(editor).getRecentFiles().size(), 2);
}

TEST(FileOpeningRules, TagCounts)
{
    struct Case
    {
        const char* text;
        int objects;
    };
    // A tag counts when a blank, a line break, a tab, ">" or "/" follows the name, so
    // "<audioObjectIDRef>" gives 0 and so does a name cut off by the end of the text. This is a
    // text search and not a parse: a tag inside an XML comment counts too, which makes 2 in that
    // case.
    const Case cases[] = {
        {"<audioObject audioObjectID=\"AO_1001\">", 1},
        {"<audioObject\naudioObjectID=\"AO_1001\">", 1},
        {"<audioObject\taudioObjectID=\"AO_1001\">", 1},
        {"<audioObject\r\n audioObjectID=\"AO_1001\">", 1},
        {"<audioObject>", 1},
        {"<audioObject/>", 1},
        {"<audioObjectIDRef>AO_1001</audioObjectIDRef>", 0},
        {"<!-- <audioObject audioObjectID=\"AO_1\"> --> <audioObject a=\"b\">", 2},
        {"<audioObject <audioObject ", 2},
        {"<audioObject", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countTagOccurrences(c.text, "<audioObject"), c.objects) << c.text;
}

TEST(FileOpeningRules, SummaryLineInBothLanguages)
{
    // The counts stand in the order of the line: tracks, objects, contents, programmes. Zeros are
    // written out and not left off, and the last argument chooses French.
    const FileSummaryCounts none{0, 0, 0, 0};
    EXPECT_EQ(fileSummaryLine("a.wav", none, false), "a.wav  -  0 tracks, 0 objects, 0 contents, 0 programme(s)");
    EXPECT_EQ(fileSummaryLine("a.wav", {12, 130, 2, 1}, true),
              "a.wav  -  12 pistes, 130 objets, 2 contenus, 1 programme(s)");
}
} // namespace
} // namespace quillon

// The report export of the real window: the suggested name, the file and format from the chosen name (a PDF that
// the PDF readers accept, HTML, UTF-8 text with CR LF), the French date, the failure of a write that leaves the old
// file whole, the question before a file the save dialog did not ask about, and the message without a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "editor/report_files.h"
#include "editor/settings_store.h"
#include "editor_harness.h"
#include "support/child_process.h"
#include "support/failing_writes.h"
#include "support/fixtures.h"
#include "support/installed_program.h"
#include "support/mix_inputs.h"
#include "support/report_inputs.h"
#include "support/temporary_folder.h"
#include "support/text_search.h"
#include "views/support/page_bench.h"

namespace quillon
{
namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

const fs::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
const fs::path jp2 = testing::fixturePath("adm-wav/eps/jp_2_jump_position_no_interpolate.wav");

juce::File fileOf(const fs::path& path)
{
    return juce::File(juce::String(path.string()));
}

fs::path snapshotFolder()
{
    const auto folder = fs::path(QUILLON_SNAPSHOT_DIR) / "editor";
    fs::create_directories(folder);
    return folder;
}

/** The alert window the editor shows, if any. */
juce::AlertWindow* shownAlert()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Desktop::getInstance().getComponent(i)))
            return alert;
    return nullptr;
}

class ReportExportTest : public testing::EditorTest
{
  protected:
    static juce::String status(QuillonAudioProcessorEditor& editor) { return Inspect::statusLabel(editor).getText(); }
};

TEST(ReportFiles, SuggestedNameTargetFormatAndDate)
{
    struct NameCase
    {
        const char* loaded;
        bool french;
        const char* suggested;
    };
    for (const NameCase& c : {NameCase{"Mix_v3.final.wav", false, "Mix_v3.final-report.pdf"},
                              NameCase{"Mix_v3.final.wav", true, "Mix_v3.final-rapport.pdf"},
                              NameCase{"master", false, "master-report.pdf"}, NameCase{"", false, "quillon-report.pdf"},
                              NameCase{"", true, "quillon-rapport.pdf"}})
        EXPECT_EQ(suggestedReportName(c.loaded, c.french), c.suggested) << c.loaded;

    struct TargetCase
    {
        const char* chosen;
        const char* target;
        ReportFormat format;
    };
    for (const TargetCase& c : {TargetCase{"/tmp/out/report", "/tmp/out/report.pdf", ReportFormat::pdf},
                                TargetCase{"/tmp/out/report.PDF", "/tmp/out/report.PDF", ReportFormat::pdf},
                                TargetCase{"/tmp/out/report.TXT", "/tmp/out/report.TXT", ReportFormat::text},
                                TargetCase{"/tmp/out/report.htm", "/tmp/out/report.htm", ReportFormat::html},
                                TargetCase{"/tmp/out/report.html", "/tmp/out/report.html", ReportFormat::html},
                                TargetCase{"/tmp/out/report.doc", "/tmp/out/report.doc", ReportFormat::html},
                                TargetCase{"/tmp/out.d/report", "/tmp/out.d/report.pdf", ReportFormat::pdf}})
    {
        const juce::File target = reportTarget(juce::File(c.chosen));
        EXPECT_EQ(target.getFullPathName(), c.target);
        EXPECT_EQ(reportFormatOf(target), c.format) << c.chosen;
    }

    struct LineEndCase
    {
        const char* text;
        const char* written;
    };
    for (const LineEndCase& c :
         {LineEndCase{"a\nb\n", "a\r\nb\r\n"}, LineEndCase{"a\r\nb", "a\r\nb"},
          LineEndCase{"a\rb\n\n", "a\r\nb\r\n\r\n"}, LineEndCase{"\r\n\r", "\r\n\r\n"}, LineEndCase{"", ""}})
        EXPECT_EQ(withCrLfLineEnds(c.text), c.written) << c.text;

    const juce::Time christmas(2024, 11, 25, 14, 30, 0, 0, true);
    EXPECT_EQ(reportDate(christmas, true), "25/12/2024 14:30");
    EXPECT_EQ(reportDate(christmas, false), "2024-12-25 14:30");
    EXPECT_EQ(reportDate(juce::Time(2025, 0, 3, 9, 5, 0, 0, true), true), "03/01/2025 09:05");
}

TEST_F(ReportExportTest, EveryFormatOfTheEarFileByItsExtension)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    QUILLON_REQUIRE_FIXTURE(jp2);
    const auto qpdf = testing::findInstalledProgram("qpdf");
    const auto pdftotext = testing::findInstalledProgram("pdftotext");
    const auto pdftoppm = testing::findInstalledProgram("pdftoppm");
    if (!qpdf || !pdftotext || !pdftoppm)
        GTEST_SKIP() << "qpdf or poppler-utils not installed (scripts/install-deps.sh installs them)";
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    Inspect::startAdmDiff(editor, fileOf(jp2));
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    const testing::TemporaryFolder folder;

    // No extension: a PDF under the name plus ".pdf".
    Inspect::writeReport(editor, fileOf(folder.path() / "report"));
    EXPECT_EQ(status(editor), "Report exported: report.pdf");
    EXPECT_EQ(getSetting("folderReports"), juce::String(folder.path().string()));
    const fs::path pdfPath = folder.path() / "report.pdf";
    ASSERT_TRUE(fs::is_regular_file(pdfPath));
    EXPECT_FALSE(fs::exists(folder.path() / "report"));
    fs::copy_file(pdfPath, snapshotFolder() / "report-export-ear.pdf", fs::copy_options::overwrite_existing);

    const auto check = testing::runChildProcess(*qpdf, {"--check", pdfPath.string()}, folder.path());
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const fs::path extracted = folder.path() / "extracted.text";
    const auto text =
        testing::runChildProcess(*pdftotext, {"-enc", "UTF-8", pdfPath.string(), extracted.string()}, folder.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string pdfText = testing::readWholeFile(extracted);
    for (const char* expected : {"test_bwf.wav", "WARN", "jp_2_jump_position_no_interpolate.wav"})
        EXPECT_TRUE(testing::contains(pdfText, expected)) << "missing: " << expected;
    const auto pages = testing::runChildProcess(
        *pdftoppm, {"-png", "-r", "80", pdfPath.string(), (snapshotFolder() / "report-export-ear").string()},
        folder.path());
    EXPECT_EQ(pages.exitCode, 0) << pages.err;

    // Text by ".TXT", case ignored: UTF-8 without a byte-order mark, every line ended by CR LF.
    Inspect::writeReport(editor, fileOf(folder.path() / "report.TXT"));
    EXPECT_EQ(status(editor), "Report exported: report.TXT");
    const std::string plain = testing::readWholeFile(folder.path() / "report.TXT");
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(plain.c_str(), static_cast<int>(plain.size())));
    EXPECT_EQ(testing::countOf(plain, "\n"), testing::countOf(plain, "\r\n"));
    EXPECT_EQ(testing::countOf(plain, "\r\r"), 0u);
    EXPECT_GT(testing::countOf(plain, "\r\n"), 5u);
    EXPECT_TRUE(testing::contains(plain, "test_bwf.wav"));
    EXPECT_TRUE(std::regex_search(plain, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)")));

    // HTML by ".htm" and ".html", with the same line ends.
    for (const char* name : {"report.htm", "report.html"})
    {
        Inspect::writeReport(editor, fileOf(folder.path() / name));
        EXPECT_EQ(status(editor), juce::String("Report exported: ") + name);
        const std::string html = testing::readWholeFile(folder.path() / name);
        EXPECT_TRUE(testing::contains(juce::String(html).toLowerCase().toStdString(), "<html")) << name;
        EXPECT_EQ(testing::countOf(html, "\n"), testing::countOf(html, "\r\n")) << name;
        EXPECT_NE(html.substr(0, 3), "\xEF\xBB\xBF");
    }
}

TEST_F(ReportExportTest, WholeRoadOfTheEarFileInTheWindow)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    const auto qpdf = testing::findInstalledProgram("qpdf");
    const auto pdftotext = testing::findInstalledProgram("pdftotext");
    if (!qpdf || !pdftotext)
        GTEST_SKIP() << "qpdf or poppler-utils not installed (scripts/install-deps.sh installs them)";
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    // Opened, analysed, rendered and its mix report built, each stage started by the one before.
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    ASSERT_NE(Inspect::audioAnalysis(editor), nullptr);
    ASSERT_TRUE(Inspect::audioAnalysis(editor)->ok);
    ASSERT_NE(Inspect::mixRender(editor), nullptr);
    ASSERT_TRUE(Inspect::baseMixReport(editor).valid);
    ASSERT_TRUE(Inspect::mixAnalysisView(editor).hasReport());
    EXPECT_NE(testing::metricWithKey(Inspect::mixAnalysisView(editor).getReport(), "binaural.trim"), nullptr);
    editor.showTabFor(&Inspect::mixAnalysisView(editor));
    testing::runMessageLoopFor(50ms);
    window.snapshot("mix-analysis-report-of-the-ear-file");

    const testing::TemporaryFolder folder;
    Inspect::writeReport(editor, fileOf(folder.path() / "road"));
    EXPECT_EQ(status(editor), "Report exported: road.pdf");
    const fs::path pdfPath = folder.path() / "road.pdf";
    const auto check = testing::runChildProcess(*qpdf, {"--check", pdfPath.string()}, folder.path());
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const fs::path extracted = folder.path() / "road.text";
    ASSERT_EQ(
        testing::runChildProcess(*pdftotext, {"-enc", "UTF-8", pdfPath.string(), extracted.string()}, folder.path())
            .exitCode,
        0);
    const std::string text = testing::readWholeFile(extracted);
    for (const char* expected : {"test_bwf.wav", "PASS", "WARN", "dBTP"})
        EXPECT_TRUE(testing::contains(text, expected)) << "missing: " << expected;
    EXPECT_FALSE(testing::contains(text, "pending"));
}

TEST_F(ReportExportTest, FrenchReportDateAndSuggestedName)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    editor.setLanguage(1);
    const testing::TemporaryFolder folder;
    Inspect::writeReport(editor, fileOf(folder.path() / "test_bwf-rapport.txt"));
    EXPECT_EQ(status(editor), juce::String::fromUTF8("Rapport exporté : test_bwf-rapport.txt"));
    const std::string plain = testing::readWholeFile(folder.path() / "test_bwf-rapport.txt");
    EXPECT_TRUE(std::regex_search(plain, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)"))) << plain.substr(0, 400);
    EXPECT_TRUE(testing::contains(plain, "ATTENTION"));
}

TEST_F(ReportExportTest, BeforeTheRenderFullMixRowsArePendingAfterItTheyHoldValues)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    const auto inputs = testing::reportInputsOfFile(earFile.string(), "test_bwf.wav", 0);
    ASSERT_TRUE(inputs->calibration.ok) << inputs->calibration.error;
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    // The analysis stage's result and then the render's, as the window keeps them.
    Inspect::audioAnalysis(editor) = std::make_shared<const AudioAnalysis>(inputs->analysis);
    Inspect::binauralCalibration(editor) = BinauralCalibration();
    Inspect::mixRender(editor).reset();
    Inspect::startMixReportJob(editor);
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    ASSERT_TRUE(Inspect::baseMixReport(editor).valid);
    const testing::TemporaryFolder folder;

    Inspect::writeReport(editor, fileOf(folder.path() / "before.txt"));
    const std::string before = testing::readWholeFile(folder.path() / "before.txt");
    EXPECT_TRUE(testing::contains(before, "pending (7.1.4 render in progress)"));
    EXPECT_TRUE(testing::contains(before, "Mix analysis") || testing::contains(before, "MIX ANALYSIS"));

    Inspect::binauralCalibration(editor) = inputs->calibration;
    Inspect::mixRender(editor) = std::make_shared<const MixRender>(inputs->calibration.mixRender);
    Inspect::writeReport(editor, fileOf(folder.path() / "after.txt"));
    const std::string after = testing::readWholeFile(folder.path() / "after.txt");
    EXPECT_FALSE(testing::contains(after, "pending (7.1.4 render in progress)"));
    // The file is too short for an integrated loudness: the full mix's true peak is the value that shows.
    char truePeak[64];
    std::snprintf(truePeak, sizeof truePeak, "True peak (full mix): %.1f dBTP",
                  inputs->calibration.mixRender.loudness.truePeak);
    EXPECT_FALSE(testing::contains(before, truePeak));
    EXPECT_TRUE(testing::contains(after, truePeak)) << truePeak;
    EXPECT_TRUE(testing::contains(after, "Headphone render matched to the 7.1.4 render"));
    EXPECT_FALSE(testing::contains(before, "Headphone render matched to the 7.1.4 render"));
}

TEST_F(ReportExportTest, FailedWriteLeavesTheOldFileWhole)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    const testing::TemporaryFolder folder;
    const fs::path old = folder.path() / "report.pdf";
    const std::string oldBytes = "an earlier report that must stay";
    const fs::path html = folder.path() / "report.html";
    for (const fs::path& earlier : {old, html})
        std::ofstream(earlier, std::ios::binary) << oldBytes;
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
    for (const fs::path& target : {old, html})
    {
        {
            // A read-only folder stops everyone but root; the file size limit stops root too.
            const testing::FailingWrites failing;
            Inspect::writeReport(editor, fileOf(target));
        }
        EXPECT_EQ(status(editor), "Failed to write report to " + juce::String(target.string()));
        EXPECT_EQ(testing::readWholeFile(target), oldBytes);
    }
    fs::permissions(folder.path(), fs::perms::owner_all);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

TEST_F(ReportExportTest, ExistingPdfOfANameWithoutExtensionIsAskedAbout)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, earFile));
    const testing::TemporaryFolder folder;
    const fs::path existing = folder.path() / "report.pdf";
    const std::string oldBytes = std::string("%PDF-1.4 old\0\r\n\xff", 17);
    {
        std::ofstream(existing, std::ios::binary) << oldBytes;
    }
    const juce::String statusBefore = status(editor);

    // Declined: nothing written, the status line as it was.
    Inspect::writeReport(editor, fileOf(folder.path() / "report"));
    ASSERT_TRUE(testing::runMessageLoopUntil([] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->getDescription(), "Export report. report.pdf already exists. Replace it?");
    testing::snapshot(*shownAlert(), "editor", "report-export-overwrite-question");
    shownAlert()->exitModalState(0);
    ASSERT_TRUE(testing::runMessageLoopUntil([] { return shownAlert() == nullptr; }));
    testing::runMessageLoopFor(20ms);
    EXPECT_EQ(testing::readWholeFile(existing), oldBytes);
    EXPECT_EQ(status(editor), statusBefore);

    // Accepted in French: the new report replaces it.
    editor.setLanguage(1);
    Inspect::writeReport(editor, fileOf(folder.path() / "report"));
    ASSERT_TRUE(testing::runMessageLoopUntil([] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->getDescription(),
              juce::String::fromUTF8("Exporter le rapport. report.pdf existe déjà. Le remplacer ?"));
    shownAlert()->exitModalState(1);
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return status(editor).endsWith("report.pdf"); }));
    EXPECT_EQ(status(editor), juce::String::fromUTF8("Rapport exporté : report.pdf"));
    EXPECT_NE(testing::readWholeFile(existing), oldBytes);
    EXPECT_EQ(testing::readWholeFile(existing).substr(0, 5), "%PDF-");

    // A name typed with its extension was asked about by the dialog itself: no second question.
    Inspect::writeReport(editor, fileOf(existing));
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(ReportExportTest, NothingLoadedOrNothingChosen)
{
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    Inspect::chooseReportFile(editor);
    EXPECT_EQ(status(editor), "Load an ADM file before exporting a report.");
    const juce::String before = status(editor);
    Inspect::writeReport(editor, juce::File());
    EXPECT_EQ(status(editor), before);
}
} // namespace
} // namespace quillon

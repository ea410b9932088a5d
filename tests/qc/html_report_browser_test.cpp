// The HTML report opened in a real browser (headless Chromium, a test-only dependency): the report of a real
// file loads without a console message and leaves a screenshot for a reviewer; a file whose ADM names carry
// markup and script shows them as text and runs nothing. Skipped, saying so, when Chromium is absent.

#include "qc/html_report.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/bw64_writer.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/installed_program.h"
#include "support/report_inputs.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
std::optional<std::filesystem::path> chromium()
{
    for (const char* name : {"chromium", "chromium-browser"})
        if (auto found = testing::findInstalledProgram(name))
            return found;
    return std::nullopt;
}

#define QUILLON_REQUIRE_CHROMIUM(browser)                                                                              \
    const auto browser = chromium();                                                                                   \
    if (!browser)                                                                                                      \
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it): the report is not opened in a "  \
                    "browser"

/** What the browser made of a page: the lines of its log that carry console messages, and its output. */
struct BrowserRun
{
    int exitCode = -1;
    std::vector<std::string> consoleLines;
    std::string output;
};

/** Opens a page in headless Chromium with a fresh profile and no network services, writing a screenshot or
    printing the page's DOM (`mode` is "--screenshot=<path>" or "--dump-dom"). Bounded to 90 s. */
BrowserRun openInBrowser(const std::filesystem::path& browser, const std::filesystem::path& page,
                         const std::string& mode)
{
    const testing::TemporaryFolder profile;
    std::vector<std::string> arguments = {"90",
                                          browser.string(),
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--user-data-dir=" + (profile.path() / "profile").string(),
                                          "--enable-logging=stderr",
                                          "--v=0",
                                          "--hide-scrollbars",
                                          "--window-size=1100,2800"};
    // The browser's sandbox refuses to start as root; everywhere else it stays on.
    if (::geteuid() == 0)
        arguments.push_back("--no-sandbox");
    arguments.push_back(mode);
    arguments.push_back("file://" + std::filesystem::absolute(page).string());

    const auto timeout = testing::findInstalledProgram("timeout");
    EXPECT_TRUE(timeout.has_value());
    const testing::ChildResult result =
        testing::runChildProcess(timeout.value_or("/usr/bin/timeout"), arguments, profile.path());

    BrowserRun run;
    run.exitCode = result.exitCode;
    run.output = result.out;
    std::stringstream log(result.err);
    for (std::string line; std::getline(log, line);)
        if (line.find(":CONSOLE") != std::string::npos)
            run.consoleLines.push_back(line);
    return run;
}

std::filesystem::path snapshotFolder()
{
    const auto folder = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / "qc";
    std::filesystem::create_directories(folder);
    return folder;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool isPng(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    return in && std::string(signature, 8) == "\x89PNG\r\n\x1a\n";
}

/** Opens the page for a screenshot into the snapshot folder and expects a clean load. */
void expectCleanScreenshot(const std::filesystem::path& browser, const std::filesystem::path& page,
                           const std::string& screenshotName)
{
    const auto screenshot = snapshotFolder() / screenshotName;
    std::filesystem::remove(screenshot);
    const BrowserRun run = openInBrowser(browser, page, "--screenshot=" + screenshot.string());
    EXPECT_EQ(run.exitCode, 0);
    for (const auto& line : run.consoleLines)
        ADD_FAILURE() << "console message: " << line;
    EXPECT_TRUE(isPng(screenshot)) << screenshot;
}

// The check itself must see a console message: a page that logs an error is caught.
TEST(HtmlReportInBrowser, AConsoleErrorIsSeen)
{
    QUILLON_REQUIRE_CHROMIUM(browser);
    const testing::TemporaryFolder folder;
    const auto page = folder.path() / "error.html";
    writeText(page, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
                    "<script>console.error('deliberate');</script></body></html>");
    const BrowserRun run = openInBrowser(*browser, page, "--dump-dom");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.consoleLines.size(), 1u);
    EXPECT_NE(run.consoleLines[0].find("deliberate"), std::string::npos);
}

TEST(HtmlReportInBrowser, TheReportOfARealFileOpensWithoutAConsoleMessage)
{
    QUILLON_REQUIRE_CHROMIUM(browser);
    const auto path = testing::fixturePath("adm-wav/eps/two_prog_st.wav");
    const auto compared = testing::fixturePath("adm-wav/eps/two_prog.wav");
    QUILLON_REQUIRE_FIXTURE(path);
    QUILLON_REQUIRE_FIXTURE(compared);
    for (const auto& [language, stem] :
         {std::pair{0, "html_report_two_prog_st_en"}, std::pair{1, "html_report_two_prog_st_fr"}})
    {
        SCOPED_TRACE(stem);
        const auto inputs =
            testing::reportInputsOfFile(path.string(), "two_prog_st.wav", language, compared.string(), "two_prog.wav");
        ASSERT_TRUE(inputs->analysis.ok) << inputs->analysis.error;
        const auto page = snapshotFolder() / (std::string(stem) + ".html");
        writeText(page, buildHtmlReport(inputs->data));
        expectCleanScreenshot(*browser, page, std::string(stem) + ".png");
    }
}

/** An ADM document whose programme, content and object names carry markup, a script and ampersands, for a
    stereo bed (two DirectSpeakers tracks of the common definitions) and one object track. */
std::string hostileAdm(const std::string& objectName)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2014\">"
           "<coreMetadata><format><audioFormatExtended>"
           "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" +
           objectName +
           "\"><audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>"
           "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"" +
           objectName +
           "\"><audioObjectIDRef>AO_1001</audioObjectIDRef><audioObjectIDRef>AO_1002</audioObjectIDRef>"
           "</audioContent>"
           "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"" +
           objectName +
           "\"><audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>"
           "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef><audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>"
           "</audioObject>"
           "<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"" +
           objectName +
           "\"><audioPackFormatIDRef>AP_00031001</audioPackFormatIDRef>"
           "<audioTrackUIDRef>ATU_00000003</audioTrackUIDRef></audioObject>"
           "<audioPackFormat audioPackFormatID=\"AP_00031001\" audioPackFormatName=\"" +
           objectName +
           "\" typeDefinition=\"Objects\"><audioChannelFormatIDRef>AC_00031001</audioChannelFormatIDRef>"
           "</audioPackFormat>"
           "<audioChannelFormat audioChannelFormatID=\"AC_00031001\" audioChannelFormatName=\"" +
           objectName +
           "\" typeDefinition=\"Objects\"><audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\">"
           "<cartesian>1</cartesian><position coordinate=\"X\">0.5</position><position coordinate=\"Y\">1</position>"
           "<position coordinate=\"Z\">0</position></audioBlockFormat></audioChannelFormat>"
           "<audioTrackUID UID=\"ATU_00000001\"/><audioTrackUID UID=\"ATU_00000002\"/>"
           "<audioTrackUID UID=\"ATU_00000003\"/>"
           "</audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

/** One second of a loud tone on the bed and a louder one on the object, so that the object track is the
    loudest and is named in the delivery rows and the mix analysis. */
testing::TemporaryFile hostileFile(const std::string& objectName)
{
    constexpr int channels = 3;
    constexpr int frames = 48000;
    std::vector<float> samples(static_cast<std::size_t>(channels) * frames);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(n) * channels + c] =
                static_cast<float>((c == 2 ? 0.98 : 0.3) * std::sin(2.0 * 3.141592653589793 * 440.0 * n / 48000.0));
    return testing::writeTemporaryWave(
        testing::WaveFileBuilder(testing::WaveForm::bw64)
            .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm24, channels)))
            .chunk("axml", hostileAdm(objectName))
            .chunk("chna", testing::chnaPayload({{1, "ATU_00000001", "AT_00010001_01", "AP_00010002"},
                                                 {2, "ATU_00000002", "AT_00010002_01", "AP_00010002"},
                                                 {3, "ATU_00000003", "AT_00031001_01", "AP_00031001"}}))
            .chunk("data", testing::encodeFrames(samples, testing::SampleCoding::pcm24)));
}

TEST(HtmlReportInBrowser, MarkupAndScriptInADMNamesShowAsText)
{
    QUILLON_REQUIRE_CHROMIUM(browser);
    // As the ADM XML carries it, and as the names read once parsed.
    const std::string inXml = "&lt;script&gt;console.error(&apos;injected&apos;)&lt;/script&gt; &amp; &lt;b&gt;Lead";
    const std::string name = "<script>console.error('injected')</script> & <b>Lead";
    const auto hostile = hostileFile(inXml);
    const auto clean = hostileFile("Lead");
    const auto inputs = testing::reportInputsOfFile(hostile.utf8(), name + ".wav", 0, clean.utf8(), "clean.wav");
    ASSERT_TRUE(inputs->analysis.ok) << inputs->analysis.error;
    ASSERT_EQ(inputs->analysis.tracks.size(), 3u);
    ASSERT_EQ(inputs->analysis.tracks[2].name, name);

    const std::string html = buildHtmlReport(inputs->data);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>Lead"), std::string::npos);
    const std::string escaped = "&lt;script&gt;console.error(&#39;injected&#39;)&lt;/script&gt; &amp; &lt;b&gt;Lead";
    // The file name, the duplicate-name finding, the loudest track of the delivery rows, the comparison's labels,
    // paths and changed names, and the mix analysis all carry it.
    EXPECT_TRUE(html.find("<b>" + escaped + ".wav</b>") != std::string::npos);
    EXPECT_TRUE(html.find("True peak (file tracks): <b>-0.2 dBTP (" + escaped + ": no headroom") != std::string::npos)
        << html;
    EXPECT_TRUE(html.find("[~] Object: " + escaped) != std::string::npos);

    const auto page = snapshotFolder() / "html_report_hostile_names.html";
    writeText(page, html);
    expectCleanScreenshot(*browser, page, "html_report_hostile_names.png");

    // The browser built no script element and no bold element from the names: they stayed text.
    const BrowserRun dom = openInBrowser(*browser, page, "--dump-dom");
    EXPECT_EQ(dom.exitCode, 0);
    EXPECT_TRUE(dom.consoleLines.empty());
    EXPECT_EQ(dom.output.find("<script"), std::string::npos);
    EXPECT_EQ(dom.output.find("<b>Lead"), std::string::npos);
    EXPECT_NE(dom.output.find("&lt;script&gt;console.error('injected')&lt;/script&gt; &amp; &lt;b&gt;Lead"),
              std::string::npos);
}
} // namespace
} // namespace quillon

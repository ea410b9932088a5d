// Documents from the PDF writer read back by real PDF tools (qpdf and poppler's pdftotext), run directly
// with their arguments (no shell) on files in a fresh temporary folder.

#include "qc/pdf_document.h"

#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/installed_program.h"
#include "support/temporary_folder.h"
#include "support/text_search.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;
using quillon::testing::runChildProcess;
using quillon::testing::TemporaryFolder;

namespace
{
namespace fs = std::filesystem;

constexpr PdfColour ink{0.1, 0.12, 0.15};
constexpr PdfColour accent{0.15, 0.89, 1.0};

/** A page's worth of every kind of drawing, with texts that need the code page and escaping. */
std::vector<std::string> drawSamplePage(PdfDocument& document, int pageNumber)
{
    // The escapes are UTF-8 for é, the curly apostrophe, œ and the euro sign, the last three of
    // which sit in the part of the Windows code page that Latin-1 lacks. Parentheses and the
    // backslash have a meaning inside PDF strings and must be escaped by the writer.
    const std::vector<std::string> texts = {
        "Quality control report " + std::to_string(pageNumber),
        "R\xC3\xA9glage de l\xE2\x80\x99\xC5\x93uvre : 12 \xE2\x82\xAC",
        "Loudness (integrated) -23.0 LUFS \\ true peak -1.0 dBTP",
        "Right-aligned " + std::to_string(pageNumber),
        "PASS",
    };
    document.ensureSpace(200);
    // Read only after ensureSpace, which may open a new page and move the cursor back to its top.
    const double top = document.cursorY;
    document.fillRect(36, top, 523, 30, {0.96, 0.97, 0.98});
    document.drawText(40, top + 5, 18, true, accent, texts[0]);
    document.drawText(40, top + 40, 10, false, ink, texts[1]);
    document.drawText(40, top + 60, 10, false, ink, texts[2]);
    document.drawTextRight(555, top + 80, 9, false, ink, texts[3]);
    document.drawBadge(40, top + 100, 60, {0.2, 0.6, 0.3}, texts[4], 9);
    document.strokeRect(36, top + 130, 523, 60, ink, 0.5);
    document.drawLine(36, top + 195, 559, top + 195, ink, 0.5, true);
    document.drawLine(36, top + 198, 559, top + 198, ink, 1, false);
    document.drawPolyline({{40, top + 180}, {100, top + 140}, {160, top + 170}, {220, top + 135}}, accent, 1.2);
    // Drawing never moves the cursor, so the block's height is added by hand; it matches the 200
    // reserved above.
    document.cursorY = top + 200;
    return texts;
}

struct ReaderCase
{
    const char* what;
    // At least 1, because the running lines are added to the last page's list of expected texts.
    int samplePages;
    int extraLines; // lines of running text that flow over further pages
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.what;
}

class PdfReaders : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(PdfReaders, AcceptTheFileAndGiveBackTheTexts)
{
    const auto qpdf = quillon::testing::findInstalledProgram("qpdf");
    const auto pdftotext = quillon::testing::findInstalledProgram("pdftotext");
    // A machine without these tools skips the test instead of failing it.
    if (!qpdf || !pdftotext)
        GTEST_SKIP() << "qpdf or pdftotext (Debian qpdf, poppler-utils) not installed";
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty()) << "cannot make a temporary folder";

    PdfDocument document;
    document.newPage();
    std::vector<std::vector<std::string>> expectedByPage;
    for (int i = 0; i < GetParam().samplePages; ++i)
    {
        if (i > 0)
            document.newPage();
        expectedByPage.push_back(drawSamplePage(document, i + 1));
    }
    for (int line = 1; line <= GetParam().extraLines; ++line)
    {
        // ensureSpace does not report a page break, so the page count before and after reveals it,
        // and the expected texts start a new list at the same moment.
        const std::size_t pagesBefore = document.pages.size();
        document.ensureSpace(14);
        if (document.pages.size() != pagesBefore)
            expectedByPage.emplace_back();
        const std::string text = "Running line " + std::to_string(line) + " \xE2\x80\x94 end";
        // Every third line is bold, so text in both fonts is read back.
        document.drawText(40, document.cursorY, 10, line % 3 == 0, ink, text);
        expectedByPage.back().push_back(text);
        document.cursorY += 14;
    }
    const std::size_t pageCount = document.pages.size();
    ASSERT_EQ(expectedByPage.size(), pageCount);

    const fs::path pdfPath = folder.path() / "report.pdf";
    {
        // The inner scope closes the file, and so flushes it, before qpdf opens it. Binary mode
        // matters because the cross-reference table holds byte offsets, which newline translation
        // would shift.
        std::ofstream file(pdfPath, std::ios::binary);
        const std::string bytes = document.serialise();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    }

    const auto check = runChildProcess(*qpdf, {"--check", pdfPath.string()}, folder.path());
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err; // 2 for errors, 3 for warnings
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
    EXPECT_EQ(check.err, "");

    const auto count = runChildProcess(*qpdf, {"--show-npages", pdfPath.string()}, folder.path());
    EXPECT_EQ(count.out, std::to_string(pageCount) + "\n");

    const fs::path textPath = folder.path() / "report.txt";
    // Asking for UTF-8 lets the extracted text be compared directly with the UTF-8 source strings,
    // which proves the code page conversion in both directions.
    const auto extract =
        runChildProcess(*pdftotext, {"-enc", "UTF-8", pdfPath.string(), textPath.string()}, folder.path());
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(extract.err, "") << "the reader complained";
    // pdftotext ends each page with a form feed, so the output can be split back into pages.
    const auto pages = quillon::testing::formFeedPages(quillon::testing::readWholeFile(textPath));
    ASSERT_EQ(pages.size(), pageCount);
    for (std::size_t i = 0; i < pageCount; ++i)
    {
        // Looks for each text anywhere on its own page; position and reading order are not
        // checked.
        for (const auto& text : expectedByPage[i])
            EXPECT_NE(pages[i].find(text), std::string::npos) << "page " << i + 1 << " lacks: " << text;
        const std::string footer = "page " + std::to_string(i + 1) + " / " + std::to_string(pageCount);
        EXPECT_NE(pages[i].find(footer), std::string::npos) << pages[i];
    }
}

// ManyPages reaches two-digit page numbers: after the third sample page the cursor is at 240,
// leaving room for 38 lines of 14 points before 782, and the other 362 fill seven more pages at 53
// each, ten in all. The names become part of the test names, so they may hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Documents, PdfReaders,
                         ::testing::Values(ReaderCase{"OnePage", 1, 0}, ReaderCase{"TwoPages", 2, 0},
                                           ReaderCase{"ManyPages", 3, 400}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });
} // namespace

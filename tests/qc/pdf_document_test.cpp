/*
 * Checks the PDF writer at two levels: the drawing operators each call appends to the current
 * page's string, and the complete file that serialise builds from those strings. Callers measure y
 * downwards from the top of an 842-point page, while the expected operators measure it upwards, so
 * each case also tests that flip. One table of drawing calls serves three tests: with a page,
 * without one, and under a French locale. Page breaks are driven through cursorY and ensureSpace,
 * and the serialised file is checked both as exact bytes and by following its own cross-reference
 * table.
 */
#include "qc/pdf_document.h"

#include "support/french_locale.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
constexpr PdfColour black{0, 0, 0};
constexpr PdfColour grey{0.5, 0.5, 0.5};

struct OperatorCase
{
    const char* what;
    std::function<void(PdfDocument&)> draw;
    // The whole content of the page after this single call, so stray extra output fails as well.
    std::string expected;
};

std::vector<OperatorCase> operatorCases()
{
    // Captured by value in its case, because the callable runs after this function has returned.
    // The writer must put 0.00 in its place, since a PDF number cannot be written as nan.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Text is placed by its baseline, 0.8 of the font size below the given y: y 100 at size 10
    // gives 842 - 100 - 8 = 734. Right-aligned text starts at the right edge minus its width: "A"
    // at size 10 is 6.67 wide in regular and 7.07 in bold, hence 548.33 and 547.93. Accented
    // letters and the euro sign appear as octal escapes of their code page bytes.
    return {
        {"fillRect",
         [](PdfDocument& d) {
             // A PDF rectangle starts at its lower left corner, so y becomes 842 - 107 - 17 = 718.
             d.fillRect(36, 107, 523, 17, {0.96, 0.97, 0.98});
         },
         "0.96 0.97 0.98 rg 36.00 718.00 523.00 17.00 re f\n"},
        {"fillRect rounds and keeps signs",
         [](PdfDocument& d) {
             // Two decimals throughout: 842 - 0.5 - 0.333 gives 841.17, the exact tie 0.125 goes
             // to the even 0.12, and 0.005 becomes 0.01 because its double lies slightly above the
             // decimal.
             d.fillRect(-3, 0.5, 0.125, 1.0 / 3, {1, 0.005, 0.994});
         },
         "1.00 0.01 0.99 rg -3.00 841.17 0.12 0.33 re f\n"},
        {"fillRect of a number that is not finite", [nan](PdfDocument& d) { d.fillRect(nan, 0, 1, 1, black); },
         "0.00 0.00 0.00 rg 0.00 841.00 1.00 1.00 re f\n"},
        {"strokeRect", [](PdfDocument& d) { d.strokeRect(10, 20, 100, 50, black, 0.5); },
         "0.00 0.00 0.00 RG 0.50 w 10.00 772.00 100.00 50.00 re S\n"},
        {"solid line", [](PdfDocument& d) { d.drawLine(10, 20, 110, 30, grey, 1, false); },
         "0.50 0.50 0.50 RG 1.00 w 10.00 822.00 m 110.00 812.00 l S\n"},
        {"dashed line ends solid", [](PdfDocument& d) { d.drawLine(10, 20, 110, 30, grey, 1, true); },
         "0.50 0.50 0.50 RG 1.00 w [4 3] 0 d 10.00 822.00 m 110.00 812.00 l S [] 0 d\n"},
        {"polyline without points", [](PdfDocument& d) { d.drawPolyline({}, grey, 1.5); }, ""},
        {"polyline of one point",
         [](PdfDocument& d) {
             // One point makes no line, so not even the colour is written.
             d.drawPolyline({{10, 10}}, grey, 1.5);
         },
         ""},
        {"polyline of two points",
         [](PdfDocument& d) {
             d.drawPolyline({{0, 0}, {10, 10}}, grey, 1.5);
         },
         "0.50 0.50 0.50 RG 1.50 w 1 j 0.00 842.00 m 10.00 832.00 l S\n"},
        {"polyline of four points",
         [](PdfDocument& d) {
             // The y values 0 and 842 map to the two page edges, 842.00 and 0.00.
             d.drawPolyline({{0, 0}, {10, 10}, {20, 5.5}, {30, 842}}, grey, 1.5);
         },
         "0.50 0.50 0.50 RG 1.50 w 1 j 0.00 842.00 m 10.00 832.00 l 20.00 836.50 l 30.00 0.00 l S\n"},
        {"bold text",
         [](PdfDocument& d) {
             d.drawText(40, 26, 20, true, {0.15, 0.89, 1.0}, "Quillon");
         },
         "0.15 0.89 1.00 rg BT /F2 20.00 Tf 40.00 800.00 Td (Quillon) Tj ET\n"},
        {"regular text converted and escaped",
         [](PdfDocument& d) { d.drawText(10, 100, 10, false, black, "Niveau (\xC3\xA9t\xC3\xA9) \\ \xE2\x82\xAC"); },
         "0.00 0.00 0.00 rg BT /F1 10.00 Tf 10.00 734.00 Td (Niveau \\(\\351t\\351\\) \\\\ \\200) Tj ET\n"},
        {"text right-aligned", [](PdfDocument& d) { d.drawTextRight(555, 100, 10, false, black, "A"); },
         "0.00 0.00 0.00 rg BT /F1 10.00 Tf 548.33 734.00 Td (A) Tj ET\n"},
        {"bold text right-aligned", [](PdfDocument& d) { d.drawTextRight(555, 100, 10, true, black, "A"); },
         "0.00 0.00 0.00 rg BT /F2 10.00 Tf 547.93 734.00 Td (A) Tj ET\n"},
        {"badge",
         [](PdfDocument& d) {
             // The badge is 6 points taller than its font, 9 + 6 = 15, and its text starts 3
             // points below the top. The bold "OK" is about 13.79 wide, so centring gives 100 +
             // (50 - 13.79) / 2 = 118.11. Text wider than the badge is centred too and starts left
             // of it, as the next case shows.
             d.drawBadge(100, 200, 50, {0.8, 0.1, 0.1}, "OK", 9);
         },
         "0.80 0.10 0.10 rg 100.00 627.00 50.00 15.00 re f\n"
         "1.00 1.00 1.00 rg BT /F2 9.00 Tf 118.11 631.80 Td (OK) Tj ET\n"},
        {"badge text wider than the badge", [](PdfDocument& d) { d.drawBadge(100, 200, 10, black, "WWW", 10); },
         "0.00 0.00 0.00 rg 100.00 626.00 10.00 16.00 re f\n"
         "1.00 1.00 1.00 rg BT /F2 10.00 Tf 89.99 631.00 Td (WWW) Tj ET\n"},
    };
}

TEST(PdfDocument, DrawingWritesOneOperatorLineAndLeavesTheCursor)
{
    for (const auto& c : operatorCases())
    {
        PdfDocument document;
        document.newPage();
        // Set after newPage, which resets the cursor; the odd value makes any movement by a
        // drawing call visible.
        document.cursorY = 123.5;
        c.draw(document);
        ASSERT_EQ(document.pages.size(), 1u) << c.what;
        EXPECT_EQ(document.pages.back(), c.expected) << c.what;
        EXPECT_EQ(document.cursorY, 123.5) << c.what;
    }
}

TEST(PdfDocument, DrawingAppendsToTheLastPageOnly)
{
    PdfDocument document;
    document.newPage();
    document.fillRect(0, 0, 1, 1, black);
    // A copy, because the check below has to compare the page with its state before the later
    // drawing.
    const std::string first = document.pages[0];
    document.newPage();
    document.drawText(10, 10, 8, false, black, "second");
    document.drawText(10, 20, 8, false, black, "third");
    EXPECT_EQ(document.pages[0], first);
    EXPECT_EQ(document.pages[1], "0.00 0.00 0.00 rg BT /F1 8.00 Tf 10.00 825.60 Td (second) Tj ET\n"
                                 "0.00 0.00 0.00 rg BT /F1 8.00 Tf 10.00 815.60 Td (third) Tj ET\n");
}

// Without a page a drawing call has to be a silent no-op: it neither fails nor opens a page by
// itself. Only newPage and ensureSpace create pages.
TEST(PdfDocument, DrawingWithoutAPageWritesNothing)
{
    for (const auto& c : operatorCases())
    {
        PdfDocument document;
        c.draw(document);
        EXPECT_TRUE(document.pages.empty()) << c.what;
    }
}

TEST(PdfDocument, PageFlow)
{
    PdfDocument document;
    EXPECT_EQ(document.cursorY, 40.0);
    EXPECT_TRUE(document.pages.empty());

    document.ensureSpace(10); // no page yet
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.cursorY, 40.0);

    struct Step
    {
        double cursor;
        double need;
        std::size_t pagesAfter;
        double cursorAfter;
    };
    // The steps share one document, so the page counts build up from row to row. A block fits
    // while cursor plus need is at most 782, and a new page puts the cursor back at 40.
    const std::vector<Step> steps = {
        {700, 82, 1, 700},   // ends exactly at 782: still fits
        {700, 82.01, 2, 40}, // one hundredth too much
        {40, 800, 3, 40},    // a block taller than a page still gets a fresh page, once
        {100, 0, 3, 100},
    };
    for (const auto& step : steps)
    {
        document.cursorY = step.cursor;
        document.ensureSpace(step.need);
        EXPECT_EQ(document.pages.size(), step.pagesAfter) << step.cursor << " + " << step.need;
        EXPECT_EQ(document.cursorY, step.cursorAfter) << step.cursor << " + " << step.need;
    }

    document.cursorY = 500;
    // An explicit newPage breaks at once, although plenty of room is left below 500.
    document.newPage();
    EXPECT_EQ(document.pages.size(), 4u);
    EXPECT_TRUE(document.pages.back().empty());
    EXPECT_EQ(document.cursorY, 40.0);
}

TEST(PdfDocument, OneEmptyPageSerialisesToTheExactFile)
{
    PdfDocument document;
    document.newPage();
    // Even an empty page carries the footer, which is the whole 73-byte stream, its final newline
    // included. The offsets count bytes from the start of the file: the header takes 9 + 6 bytes,
    // so object 1 is at 15, and the table follows object 6 at 580. Any change in the length of an
    // object shifts the later offsets and startxref. Size is 7 because the free entry counts along
    // with the six objects.
    const std::string expected = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
                                 "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                 "2 0 obj\n<< /Type /Pages /Kids [ 5 0 R ] /Count 1 >>\nendobj\n"
                                 "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                                 "/WinAnsiEncoding >>\nendobj\n"
                                 "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding "
                                 "/WinAnsiEncoding >>\nendobj\n"
                                 "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
                                 "<< /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n"
                                 "6 0 obj\n<< /Length 73 >>\nstream\n"
                                 "0.40 0.46 0.54 rg BT /F1 8 Tf 40.00 24 Td (Quillon  -  page 1 / 1) Tj ET\n"
                                 "endstream\nendobj\n"
                                 "xref\n0 7\n"
                                 "0000000000 65535 f \n"
                                 "0000000015 00000 n \n"
                                 "0000000064 00000 n \n"
                                 "0000000123 00000 n \n"
                                 "0000000220 00000 n \n"
                                 "0000000322 00000 n \n"
                                 "0000000458 00000 n \n"
                                 "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n580\n%%EOF\n";
    EXPECT_EQ(document.serialise(), expected);
}

/** The byte offsets listed in the cross-reference table, and where the table starts by the trailer. */
struct CrossReference
{
    std::size_t start = 0;
    std::size_t declaredSize = 0;
    // Leaves out the free entry, so object n is found at index n - 1.
    std::vector<std::size_t> offsets;
};

// Finds the table the way a PDF reader does, from the end of the file through startxref. Malformed
// input throws, which ends the calling test as a failure.
CrossReference readCrossReference(const std::string& file)
{
    CrossReference xref;
    const auto startxref = file.rfind("startxref\n");
    if (startxref == std::string::npos)
        throw std::runtime_error("no startxref");
    // Skips the 10 characters of the keyword and its newline; stoul then stops at the first
    // character that is not a digit.
    xref.start = std::stoul(file.substr(startxref + 10));
    if (file.compare(xref.start, 7, "xref\n0 ") != 0)
        throw std::runtime_error("startxref does not point at the table");
    xref.declaredSize = std::stoul(file.substr(xref.start + 7));
    std::size_t line = file.find('\n', xref.start + 7) + 1;
    if (file.compare(line, 20, "0000000000 65535 f \n") != 0)
        throw std::runtime_error("no free entry");
    // Entries are exactly 20 bytes long, so the loop moves in fixed steps. If the trailer is
    // missing, compare throws once the position passes the end of the file, so the loop cannot run
    // on.
    for (line += 20; file.compare(line, 7, "trailer") != 0; line += 20)
    {
        if (file.compare(line + 10, 10, " 00000 n \n") != 0)
            throw std::runtime_error("malformed entry");
        xref.offsets.push_back(std::stoul(file.substr(line, 10)));
    }
    return xref;
}

TEST(PdfDocument, SeveralPagesHaveConsistentStructure)
{
    // Twelve pages bring two-digit page and object numbers, where a wrong length or offset would
    // show.
    for (const std::size_t pageCount : {2u, 3u, 12u})
    {
        PdfDocument document;
        for (std::size_t i = 0; i < pageCount; ++i)
        {
            document.newPage();
            document.drawText(40, 40, 12, i % 2 == 0, black, "Page body (" + std::to_string(i + 1) + ")");
        }
        const std::string file = document.serialise();
        const CrossReference xref = readCrossReference(file);
        // Four shared objects (catalogue, page tree and two fonts) plus a page object and a
        // content stream for each page: 12 pages make 28.
        const std::size_t objects = 4 + 2 * pageCount;
        ASSERT_EQ(xref.offsets.size(), objects);
        EXPECT_EQ(xref.declaredSize, objects + 1);
        EXPECT_NE(file.find("/Size " + std::to_string(objects + 1) + " /Root 1 0 R"), std::string::npos);
        EXPECT_EQ(xref.offsets.front(), 15u);
        for (std::size_t n = 1; n <= objects; ++n)
        {
            const std::string header = std::to_string(n) + " 0 obj\n";
            // Each offset must land exactly on the header of its own object, not merely near it.
            EXPECT_EQ(file.compare(xref.offsets[n - 1], header.size(), header), 0) << "object " << n;
        }

        // Page objects have the odd numbers from 5 on, as each is followed by its stream; two
        // pages give "5 0 R 7 0 R".
        std::string kids = "/Kids [ ";
        for (std::size_t i = 0; i < pageCount; ++i)
            kids += std::to_string(5 + 2 * i) + " 0 R ";
        kids += "] /Count " + std::to_string(pageCount) + " >>";
        EXPECT_NE(file.find(kids), std::string::npos) << kids;

        for (std::size_t i = 0; i < pageCount; ++i)
        {
            // Each stream's declared length ends exactly at "endstream" and holds the page and its footer.
            const std::size_t streamObject = xref.offsets[5 + 2 * i];
            // 11 is the length of the searched text, so the position lands on the first digit; the
            // 10 added for the stream start works the same way.
            const std::size_t lengthAt = file.find("<< /Length ", streamObject) + 11;
            const std::size_t length = std::stoul(file.substr(lengthAt));
            const std::size_t contentAt = file.find(">>\nstream\n", lengthAt) + 10;
            const std::string content = file.substr(contentAt, length);
            EXPECT_EQ(file.compare(contentAt + length, 17, "endstream\nendobj\n"), 0) << "page " << i + 1;
            const std::string footer = "0.40 0.46 0.54 rg BT /F1 8 Tf 40.00 24 Td (Quillon  -  page " +
                                       std::to_string(i + 1) + " / " + std::to_string(pageCount) + ") Tj ET\n";
            // The footer exists only in the file, as it needs the final page count; the page
            // strings hold just what was drawn.
            EXPECT_EQ(content, document.pages[i] + footer);
            const std::string pageObject = std::to_string(5 + 2 * i) + " 0 obj\n<< /Type /Page /Parent 2 0 R";
            EXPECT_EQ(file.compare(xref.offsets[4 + 2 * i], pageObject.size(), pageObject), 0);
            EXPECT_NE(file.find("/Contents " + std::to_string(6 + 2 * i) + " 0 R >>", xref.offsets[4 + 2 * i]),
                      std::string::npos);
        }
        EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
    }
}

// The footers must go into the output and not into the page strings, otherwise a second call would
// write them twice.
TEST(PdfDocument, SerialisingLeavesTheDocumentAsItWas)
{
    PdfDocument document;
    document.newPage();
    document.fillRect(1, 2, 3, 4, grey);
    document.cursorY = 300;
    const auto pages = document.pages;
    const std::string first = document.serialise();
    EXPECT_EQ(document.pages, pages);
    EXPECT_EQ(document.cursorY, 300);
    EXPECT_EQ(document.serialise(), first);
}

TEST(PdfDocument, BytesDoNotDependOnTheProcessLocale)
{
    const auto build = []
    {
        PdfDocument document;
        document.newPage();
        for (const auto& c : operatorCases())
            c.draw(document);
        document.newPage();
        // The comma and the point inside a text are content and must survive as they are, unlike
        // the coordinates, which need a point.
        document.drawText(40.125, 60.5, 9.5, false, black, "1,5 dB ou 1.5 dB");
        return document.serialise();
    };
    // Built before the locale changes, as the reference for the comparison at the end.
    const std::string inC = build();

    quillon::testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    char buffer[16];
    // A control: if printf did not write a comma here, the comparison below would pass without
    // testing anything.
    std::snprintf(buffer, sizeof buffer, "%.2f", 0.5);
    ASSERT_STREQ(buffer, "0,50") << "the French locale is not in force";
    EXPECT_EQ(build(), inC);
}
} // namespace

/*
 * Turns drawing calls in top-down coordinates into PDF operator text, one string per page, and
 * assembles those strings into a complete file in serialise(). Drawing goes to the last page, and
 * PDF paints in stream order, so a background must be drawn before the text on it. Object numbers
 * follow from the order of writing: 1 catalog, 2 page tree, 3 and 4 the fonts, then a page and its
 * content stream in turn from 5. References to them are written as plain numbers, so that order
 * and the numbers must change together.
 */
#include "qc/pdf_document.h"

#include "model/number_text.h"
#include "qc/pdf_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace quillon
{
namespace
{
/** Writes a number as fixed point with two decimals and a point, whatever the process locale. A value that is
    not finite is written as 0.00: "nan" or "inf" would break the page's content stream for every reader. */
void appendNumber(std::string& out, double value)
{
    out += formatDecimal(std::isfinite(value) ? value : 0.0, 2);
}

// Puts spaces between the values but none at the ends, so callers write the space before the
// operator that follows.
void appendNumbers(std::string& out, std::initializer_list<double> values)
{
    bool first = true;
    for (const double value : values)
    {
        if (!first)
            out += ' ';
        appendNumber(out, value);
        first = false;
    }
}

void appendColour(std::string& out, PdfColour colour)
{
    appendNumbers(out, {colour.r, colour.g, colour.b});
}

void appendInteger(std::string& out, std::size_t value)
{
    // 24 characters hold the 20 digits of the largest 64-bit value, so the conversion cannot run
    // out of room. to_chars writes no terminating zero, hence the append by range.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

/** A cross-reference offset: ten digits with leading zeros. */
void appendOffset(std::string& out, std::size_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto digits = static_cast<std::size_t>(result.ptr - buffer);
    // Both sides are unsigned, so without this test a longer number would wrap 10 - digits to a
    // huge count. The offset 1234 has four digits and gets six zeros: 0000001234.
    if (digits < 10)
        out.append(10 - digits, '0');
    out.append(buffer, result.ptr);
}

/** The stroke colour and line width that start every stroked shape: "r g b RG w w ". */
void appendStrokeStyle(std::string& out, PdfColour colour, double lineWidth)
{
    appendColour(out, colour);
    out += " RG ";
    appendNumber(out, lineWidth);
    out += " w ";
}

/** PDF user space runs bottom-up. */
double flipY(double y)
{
    return PdfDocument::pageHeight - y;
}

constexpr PdfColour footerColour{0.40, 0.46, 0.54};
constexpr double footerX = 40.0;
/** The baseline of text lies this fraction of the font size below its top edge. */
constexpr double baselineRatio = 0.8;
// The badge text is measured with the regular font and drawn in bold; this factor widens the
// measured width to make up for it.
constexpr double boldWidthFactor = 1.06;
constexpr double badgePadding = 3.0;
} // namespace

void PdfDocument::newPage()
{
    pages.emplace_back();
    cursorY = contentTop;
}

void PdfDocument::ensureSpace(double need)
{
    // A block that ends exactly at contentBottom stays on the page: with the cursor at 672, a need
    // of 110 gives 782 and starts no new page.
    if (pages.empty() || cursorY + need > contentBottom)
        newPage();
}

void PdfDocument::fillRect(double x, double y, double width, double height, PdfColour colour)
{
    if (pages.empty())
        return;
    std::string& page = pages.back();
    appendColour(page, colour);
    page += " rg ";
    // The re operator takes the lower-left corner, while y is the top edge, so the height comes
    // off after the flip: y = 0 with height 92 gives 842 - 92 = 750.
    appendNumbers(page, {x, flipY(y) - height, width, height});
    page += " re f\n";
}

void PdfDocument::strokeRect(double x, double y, double width, double height, PdfColour colour, double lineWidth)
{
    if (pages.empty())
        return;
    std::string& page = pages.back();
    appendStrokeStyle(page, colour, lineWidth);
    appendNumbers(page, {x, flipY(y) - height, width, height});
    page += " re S\n";
}

void PdfDocument::drawLine(double x1, double y1, double x2, double y2, PdfColour colour, double lineWidth, bool dashed)
{
    if (pages.empty())
        return;
    std::string& page = pages.back();
    appendStrokeStyle(page, colour, lineWidth);
    if (dashed)
        page += "[4 3] 0 d ";
    appendNumbers(page, {x1, flipY(y1)});
    page += " m ";
    appendNumbers(page, {x2, flipY(y2)});
    page += " l S";
    if (dashed)
        page += " [] 0 d";
    page += '\n';
}

void PdfDocument::drawPolyline(const std::vector<std::pair<double, double>>& points, PdfColour colour, double lineWidth)
{
    if (pages.empty() || points.size() < 2)
        return;
    std::string& page = pages.back();
    appendStrokeStyle(page, colour, lineWidth);
    page += "1 j ";
    appendNumbers(page, {points.front().first, flipY(points.front().second)});
    page += " m ";
    // The points form one path that is stroked once at the end; stroking segment by segment would
    // leave no joins for the round join style to act on.
    for (std::size_t i = 1; i < points.size(); ++i)
    {
        appendNumbers(page, {points[i].first, flipY(points[i].second)});
        page += " l ";
    }
    page += "S\n";
}

void PdfDocument::drawText(double x, double y, double size, bool bold, PdfColour colour, std::string_view text)
{
    if (pages.empty())
        return;
    std::string& page = pages.back();
    appendColour(page, colour);
    page += bold ? " rg BT /F2 " : " rg BT /F1 ";
    appendNumber(page, size);
    page += " Tf ";
    // Td places the baseline, not the top edge. For y = 26 and size 20 it lies at 842 - 26 - 0.8 *
    // 20 = 800.
    appendNumbers(page, {x, flipY(y) - baselineRatio * size});
    page += " Td (";
    // Escaping is needed because a bare parenthesis or backslash in the text would change where
    // the PDF string ends or what it contains.
    page += escapePdfString(utf8ToWinAnsi(text));
    page += ") Tj ET\n";
}

void PdfDocument::drawTextRight(double rightEdge, double y, double size, bool bold, PdfColour colour,
                                std::string_view text)
{
    // The width is measured on the converted text, the form that gets drawn, but the UTF-8
    // original is passed on because drawText() converts it itself.
    drawText(rightEdge - pdfTextWidth(utf8ToWinAnsi(text), size, bold), y, size, bold, colour, text);
}

void PdfDocument::drawBadge(double x, double y, double width, PdfColour colour, std::string_view text, double size)
{
    fillRect(x, y, width, size + 2.0 * badgePadding, colour);
    // In a badge 120 wide, a text measured at 50 counts as 53 and starts 33.5 from the left edge.
    // A text wider than the badge makes this offset negative.
    const double textWidth = pdfTextWidth(utf8ToWinAnsi(text), size, false) * boldWidthFactor;
    drawText(x + (width - textWidth) * 0.5, y + badgePadding, size, true, PdfColour{1.0, 1.0, 1.0}, text);
}

std::string PdfDocument::serialise() const
{
    const std::size_t pageCount = pages.size();
    std::size_t contentBytes = 0;
    for (const auto& page : pages)
        contentBytes += page.size();

    std::string out;
    // An estimate that saves reallocations; the string still grows if it is too low.
    out.reserve(contentBytes + 400 * pageCount + 800);
    std::vector<std::size_t> offsets;
    offsets.reserve(4 + 2 * pageCount);

    const auto beginObject = [&]
    {
        // The offset is stored first, so the new size of the list is the object's number and entry
        // n - 1 belongs to object n. The cross-reference table relies on this.
        offsets.push_back(out.size());
        appendInteger(out, offsets.size());
        out += " 0 obj\n";
    };
    const auto endObject = [&] { out += "\nendobj\n"; };

    // The second line's bytes above 127 tell transfer tools that the file is binary.
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

    beginObject();
    out += "<< /Type /Catalog /Pages 2 0 R >>";
    endObject();

    beginObject();
    out += "<< /Type /Pages /Kids [ ";
    for (std::size_t i = 0; i < pageCount; ++i)
    {
        // Page i is object 5 + 2i and its content stream 6 + 2i: the first page uses 5 and 6, the
        // second 7 and 8.
        appendInteger(out, 5 + 2 * i);
        out += " 0 R ";
    }
    out += "] /Count ";
    appendInteger(out, pageCount);
    out += " >>";
    endObject();

    beginObject();
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    endObject();

    beginObject();
    out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
    endObject();

    for (std::size_t i = 0; i < pageCount; ++i)
    {
        beginObject();
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R "
               ">> >> /Contents ";
        appendInteger(out, 6 + 2 * i);
        out += " 0 R >>";
        endObject();

        // The footer is added here because the page count is known only now.
        std::string footer;
        // The footer is built in a string of its own because the stream length, written before the
        // stream, must count it, and this const method leaves the pages untouched. Its y of 24 is
        // already in PDF space, measured from the bottom edge, so it is not flipped.
        appendColour(footer, footerColour);
        footer += " rg BT /F1 8 Tf ";
        appendNumber(footer, footerX);
        footer += " 24 Td (";
        std::string footerText = "Quillon  -  page ";
        appendInteger(footerText, i + 1);
        footerText += " / ";
        appendInteger(footerText, pageCount);
        footer += escapePdfString(footerText);
        footer += ") Tj ET\n";

        beginObject();
        out += "<< /Length ";
        // Must equal the bytes between the stream and endstream keywords, so anything added there
        // has to be counted here too.
        appendInteger(out, pages[i].size() + footer.size());
        out += " >>\nstream\n";
        out += pages[i];
        out += footer;
        out += "endstream";
        endObject();
    }

    // Taken before the xref keyword is written, because startxref must point at that keyword.
    const std::size_t xrefOffset = out.size();
    // One more than the objects, for the free entry 0 that opens the table: two pages make 8
    // objects and 9 slots.
    const std::size_t objectSlots = offsets.size() + 1;
    out += "xref\n0 ";
    appendInteger(out, objectSlots);
    out += "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets)
    {
        appendOffset(out, offset);
        // The space before the line feed brings each entry to the 20 bytes the format demands;
        // readers find an entry by multiplying.
        out += " 00000 n \n";
    }

    out += "trailer\n<< /Size ";
    appendInteger(out, objectSlots);
    out += " /Root 1 0 R >>\nstartxref\n";
    appendInteger(out, xrefOffset);
    out += "\n%%EOF\n";
    return out;
}
} // namespace quillon

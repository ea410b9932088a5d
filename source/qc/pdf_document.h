#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon
{
/** A DeviceRGB colour of the PDF report: r, g and b from 0 to 1, written as they are. */
struct PdfColour
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

/** The report's PDF 1.4 writer: collects drawing operations page by page on A4 portrait pages in top-down
    layout coordinates (points from the top-left corner) and serialises them, with a numbered footer on every
    page, into one uncompressed PDF file using the standard fonts Helvetica (/F1) and Helvetica-Bold (/F2).
    Text arguments are UTF-8. One document per report, built on one thread, not reused. */
class PdfDocument
{
  public:
    /** A4 portrait, in points. */
    static constexpr double pageWidth = 595.0;
    static constexpr double pageHeight = 842.0;
    /** Where content starts on every page. */
    static constexpr double contentTop = 40.0;
    /** Where content must end, above the page footer. */
    static constexpr double contentBottom = 782.0;

    /** The y of the next element on the current page; the layout code reads and advances it itself. */
    double cursorY = contentTop;
    /** The content stream of every page, in page order; drawing appends to the last one. */
    std::vector<std::string> pages;

    /** Starts a new, empty page and puts the cursor back to the top of the content area. */
    void newPage();
    /** Starts a new page when there is none yet or when a block of the given height no longer fits below the
        cursor. */
    void ensureSpace(double need);

    // Every drawing operation appends one line of operators to the current page and changes nothing else;
    // on a document without a page (a caller's mistake) it writes nothing.

    /** A filled rectangle. */
    void fillRect(double x, double y, double width, double height, PdfColour colour);
    /** A rectangle outline. */
    void strokeRect(double x, double y, double width, double height, PdfColour colour, double lineWidth);
    /** A straight line, solid or dashed (4 on, 3 off); a dashed line leaves the page solid again. */
    void drawLine(double x1, double y1, double x2, double y2, PdfColour colour, double lineWidth, bool dashed);
    /** An open line through the points, with round joins (which then stay for the rest of the page); nothing
        for fewer than two points. */
    void drawPolyline(const std::vector<std::pair<double, double>>& points, PdfColour colour, double lineWidth);
    /** One line of text whose top edge is at y, never wrapped or clipped. */
    void drawText(double x, double y, double size, bool bold, PdfColour colour, std::string_view text);
    /** One line of text ending at the given right edge. */
    void drawTextRight(double rightEdge, double y, double size, bool bold, PdfColour colour, std::string_view text);
    /** A filled label size + 6 points high with its text centred in bold white; a text wider than the label
        overflows on both sides. */
    void drawBadge(double x, double y, double width, PdfColour colour, std::string_view text, double size);

    /** The complete PDF file, page footers "Quillon  -  page i / N" included; the document is left as it was. */
    std::string serialise() const;
};
} // namespace quillon

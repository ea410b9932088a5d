// The PDF report's layout read back from the pages' drawing operations: which blocks stand in the report for
// which data, where texts, rows and badges go, their colours and widths in both languages, the heading note that
// moves below a long title, the graph's mapping and point budget, wrapped expected texts and page breaks in long
// lists.

#include "qc/pdf_report.h"
#include "qc/pdf_report_sections.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qc/mix_vocabulary.h"
#include "qc/pdf_text.h"
#include "support/french_locale.h"
#include "support/mix_inputs.h"
#include "support/report_inputs.h"
#include "support/text_search.h"

namespace quillon
{
namespace
{
// The two language codes double as indexes into the reports array of the locale test, so they have
// to stay 0 and 1.
constexpr int kEnglish = 0;
constexpr int kFrench = 1;
using testing::contains;

/** One text, as a page's content stream draws it, in layout coordinates (top edge from the top of the page). */
struct DrawnText
{
    // Zero-based, so the second page of a document is page 1 in the checks below.
    std::size_t page = 0;
    double x = 0.0;
    // Derived from the baseline that the stream holds. Every expected position in these tests is a
    // top edge counted downwards, like the drawing code's cursor, and not a PDF coordinate counted
    // from the bottom.
    double top = 0.0;
    double size = 0.0;
    // True when the stream selects font /F2. Other font names count as regular.
    bool bold = false;
    PdfColour colour;
    std::string text; // UTF-8
};

/** One filled rectangle, in layout coordinates. */
struct DrawnRect
{
    std::size_t page = 0;
    double x = 0.0;
    // Converted from the lower edge and the height, because a PDF rectangle starts at its
    // bottom-left corner.
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
    PdfColour colour;
};

/** The Windows-1252 bytes of the test texts back to UTF-8 (the few accented letters they use). */
std::string toUtf8(const std::string& winAnsi)
{
    std::string out;
    for (const char c : winAnsi)
    {
        const auto byte = static_cast<unsigned char>(c);
        // ASCII bytes pass unchanged. From 0xA0 to 0xFF a Windows-1252 byte equals its Unicode
        // code point, so two UTF-8 bytes can be built from its bits: É is 0xC9, which gives 0xC0 |
        // 3 = 0xC3 and 0x80 | 0x09 = 0x89. Characters that Windows-1252 keeps from 0x80 to 0x9F,
        // such as the euro sign, do not follow this rule, so the test texts have to do without
        // them.
        if (byte < 0x80)
            out += c;
        else
        {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

/** The literal string of a "(...) Tj" operand without its escapes. */
std::string unescape(const std::string& literal)
{
    std::string out;
    for (std::size_t i = 0; i < literal.size(); ++i)
    {
        if (literal[i] != '\\')
        {
            out += literal[i];
            continue;
        }
        // A backslash before a digit starts an octal escape of three digits: \311 is 3 * 64 + 1 *
        // 8 + 1 = 201, the byte 0xC9. The length test keeps substr from taking fewer than three
        // digits at the end of the text.
        if (i + 3 < literal.size() && std::isdigit(static_cast<unsigned char>(literal[i + 1])))
        {
            out += static_cast<char>(std::stoi(literal.substr(i + 1, 3), nullptr, 8));
            // Steps over the three digits; the loop's own increment then moves past the backslash.
            i += 3;
        }
        else if (i + 1 < literal.size())
            out += literal[++i];
    }
    return out;
}

/** Every text and filled rectangle of the document, page by page, in drawing order. */
struct DrawnPages
{
    std::vector<DrawnText> texts;
    std::vector<DrawnRect> rects;
    // Counted from the document and not from the drawn items, so pages without any text or
    // rectangle count too.
    std::size_t pageCount = 0;

    // Reads each page line by line and relies on one drawing operation per line. A text line has
    // the form "r g b rg BT /F2 size Tf x y Td (text) Tj ET", a rectangle line "r g b rg x y width
    // height ...". A change to how the document writes these lines has to be followed here, or all
    // position checks lose their input.
    explicit DrawnPages(const PdfDocument& document) : pageCount(document.pages.size())
    {
        for (std::size_t page = 0; page < document.pages.size(); ++page)
        {
            std::istringstream lines(document.pages[page]);
            for (std::string line; std::getline(lines, line);)
            {
                std::istringstream in(line);
                PdfColour colour;
                std::string op;
                in >> colour.r >> colour.g >> colour.b >> op;
                // Only lines that start with a fill colour are kept. Strokes use RG, and a line
                // that does not begin with three numbers leaves op empty, so both are skipped;
                // curves are therefore checked on the raw page text instead.
                if (op != "rg")
                    continue;
                std::string next;
                in >> next;
                if (next == "BT")
                {
                    DrawnText text{page, 0, 0, 0, false, colour, {}};
                    std::string font;
                    // The operator name between the size and the position is read into op just to
                    // get past it.
                    double baseline = 0;
                    in >> font >> text.size >> op >> text.x >> baseline;
                    text.bold = font == "/F2";
                    // The baseline lies 0.8 of the font size below the top edge and is counted
                    // from the bottom of the page. A 10-point text thus has its top edge 8 points
                    // above its baseline.
                    text.top = PdfDocument::pageHeight - baseline - 0.8 * text.size;
                    // The text is cut out of the whole line and not read from the stream, because
                    // extraction with >> would stop at its first blank. The 5 skips the characters
                    // of " Td (".
                    const std::size_t open = line.find(" Td (") + 5;
                    // Searched from the end, so a text that itself holds these characters is not
                    // cut short.
                    const std::size_t close = line.rfind(") Tj ET");
                    // Escapes have to go first: they stand for Windows-1252 bytes, which only then
                    // can be turned into UTF-8 and compared with the literals of the tests.
                    text.text = toUtf8(unescape(line.substr(open, close - open)));
                    texts.push_back(text);
                }
                else
                {
                    // The word already read is the rectangle's x when it is not BT.
                    DrawnRect rect{page, std::stod(next), 0, 0, 0, colour};
                    double bottom = 0;
                    in >> bottom >> rect.width >> rect.height;
                    // The stream gives the lower edge from the bottom of the page, so the height
                    // is taken off as well to reach the top edge.
                    rect.top = PdfDocument::pageHeight - bottom - rect.height;
                    rects.push_back(rect);
                }
            }
        }
    }

    /** The first text that equals `text`; null when there is none. */
    const DrawnText* find(const std::string& text) const
    {
        // Compares the whole text, so "0" finds the axis label and not some longer text with a
        // zero in it. When a text is drawn several times the earliest one is returned. The pointer
        // refers into texts and is good only as long as this object lives.
        for (const auto& drawn : texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }

    /** The first text that starts with `prefix`; null when there is none. */
    const DrawnText* findStarting(const std::string& prefix) const
    {
        for (const auto& drawn : texts)
            if (drawn.text.starts_with(prefix))
                return &drawn;
        return nullptr;
    }

    // The number of texts that equal `text` on all pages together. A result of 1 shows that a row
    // was neither lost nor repeated at a page break, which find alone cannot tell.
    std::size_t count(const std::string& text) const
    {
        std::size_t n = 0;
        for (const auto& drawn : texts)
            n += drawn.text == text ? 1 : 0;
        return n;
    }

    /** The filled rectangle whose top-left corner is (x, top) on the page; null when there is none. */
    const DrawnRect* rectAt(std::size_t page, double x, double top) const
    {
        // Coordinates have been through decimal text, so exact comparison would be too strict. Of
        // several rectangles with the same corner, the one drawn first is returned.
        for (const auto& rect : rects)
            if (rect.page == page && std::abs(rect.x - x) < 0.01 && std::abs(rect.top - top) < 0.01)
                return &rect;
        return nullptr;
    }
};

bool sameColour(PdfColour a, PdfColour b)
{
    // The content stream writes colours with two decimals, which moves a sample by up to 0.005.
    // The limit of 0.006 lets that rounding pass and little more.
    return std::abs(a.r - b.r) < 0.006 && std::abs(a.g - b.g) < 0.006 && std::abs(a.b - b.b) < 0.006;
}

// Wraps sameColour so that EXPECT_THAT can use it. The description is left empty, which makes
// gMock derive the failure message from the matcher's name and parameter.
MATCHER_P(IsColour, colour, "")
{
    return sameColour(arg, colour);
}

/** A document with one page and the cursor at y. */
PdfDocument documentAt(double y)
{
    PdfDocument document;
    document.newPage();
    // Set after newPage, since a new page brings the cursor to its own top at 40.
    document.cursorY = y;
    return document;
}

// ---------------------------------------------------------------------------------------------------------------
// Frame: palette, badges, headings.

TEST(PdfReport, VerdictAndSeverityColours)
{
    // The same number is read on two scales, as a DeliveryVerdict and as a QC severity, and the
    // colours differ: 2 is red as a verdict but amber as a severity.
    struct Case
    {
        int code;
        PdfColour verdict;
        PdfColour severity;
    };
    // The codes 4 and -1 lie outside the four regular ones. They pin the fallbacks: muted for a
    // verdict, green for a severity.
    const Case cases[] = {
        {0, pdfPalette::passGreen, pdfPalette::passGreen}, {1, pdfPalette::warnAmber, pdfPalette::importantYellow},
        {2, pdfPalette::failRed, pdfPalette::warnAmber},   {3, pdfPalette::muted, pdfPalette::failRed},
        {4, pdfPalette::muted, pdfPalette::passGreen},     {-1, pdfPalette::muted, pdfPalette::passGreen},
    };
    for (const Case& c : cases)
    {
        EXPECT_THAT(pdfVerdictColour(static_cast<DeliveryVerdict>(c.code)), IsColour(c.verdict)) << c.code;
        EXPECT_THAT(pdfSeverityColour(c.code), IsColour(c.severity)) << c.code;
    }
    EXPECT_STREQ(pickText(kFrench, "a", "b"), "b");
    EXPECT_STREQ(pickText(kEnglish, "a", "b"), "a");
    // A language code that is neither 0 nor 1 gets the English text.
    EXPECT_STREQ(pickText(7, "a", "b"), "a");
}

// Every text a badge can carry fits its badge in both languages, so none spills over its neighbours.
TEST(PdfReport, BadgeTextsFitTheirBadges)
{
    // Width of the badge and size of its bold text, both in points. They repeat the values of the
    // drawing code, so a badge that is resized there needs the same change here.
    struct Badge
    {
        const char* what;
        double width;
        double size;
        std::vector<std::string> texts;
    };
    std::vector<Badge> badges;
    for (const int language : {kEnglish, kFrench})
    {
        // "N/A" is what the header shows when it has neither a delivery report nor findings to
        // take a verdict from.
        Badge header{"header verdict", 120, 16, {"N/A"}};
        Badge delivery{"delivery row", 54, 7, {}};
        Badge finding{"QC finding", 56, 7, {}};
        Badge observation{"mix observation", 62, 6.5, {}};
        // Covers the codes 0 to 3 of each scale. A further verdict or severity would go unmeasured
        // until this bound is raised.
        for (int code = 0; code <= 3; ++code)
        {
            header.texts.push_back(deliveryVerdictName(static_cast<DeliveryVerdict>(code), language));
            // The header badge takes its word from the delivery verdict or, without one, from the
            // QC severity, so it has to hold the names of both scales.
            header.texts.push_back(severityName(code, language));
            delivery.texts.push_back(deliveryVerdictName(static_cast<DeliveryVerdict>(code), language));
            finding.texts.push_back(severityName(code, language));
            observation.texts.push_back(
                shownText(observationSeverityName(static_cast<ObservationSeverity>(code)), language));
        }
        badges.push_back(header);
        badges.push_back(delivery);
        badges.push_back(finding);
        badges.push_back(observation);
        badges.push_back({"bed column", 110, 7.5, {pickText(language, "BED - EXACT", "BED - EXACTE")}});
        badges.push_back({"mix column", 150, 7.5, {"MIX - 7.1.4 RENDER", "MIX - RENDU 7.1.4", "MIX - 9.1.4 RENDER"}});
    }
    for (const Badge& badge : badges)
        for (const auto& text : badge.texts)
        {
            // Measured in bold and on the Windows-1252 bytes, because the width function works on
            // the encoded text: in UTF-8 an É would count as two characters. The 4 points keep the
            // text off the badge's edges.
            const double width = pdfTextWidth(utf8ToWinAnsi(text), badge.size, true);
            EXPECT_LE(width + 4, badge.width) << badge.what << ": " << text;
        }
}

// The delivery verdict wins over the QC findings, and without both the badge reads N/A on the
// muted colour. The caption follows the source: it names the delivery only when a delivery report
// is there.
TEST(PdfReport, HeaderVerdictComesFromTheDeliveryThenTheFindings)
{
    QcReport qc;
    // The two sources disagree on purpose, WARN here and FAIL in the delivery report, so the badge
    // shows which one was used.
    qc.addFinding(qcSeverityWarn, "w", "");
    DeliveryReport delivery;
    delivery.verdict = DeliveryVerdict::Fail;
    struct Case
    {
        bool withDelivery;
        bool withQc;
        int language;
        const char* caption;
        const char* text;
        PdfColour colour;
    };
    const Case cases[] = {
        {true, true, kEnglish, "DELIVERY VERDICT", "FAIL", pdfPalette::failRed},
        {true, false, kFrench, "VERDICT DE LIVRAISON", "ÉCHEC", pdfPalette::failRed},
        {false, true, kEnglish, "QC VERDICT", "WARN", pdfPalette::warnAmber},
        {false, true, kFrench, "VERDICT QC", "ATTENTION", pdfPalette::warnAmber},
        {false, false, kEnglish, "QC VERDICT", "N/A", pdfPalette::muted},
        {false, false, kFrench, "VERDICT QC", "N/A", pdfPalette::muted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ReportData data;
        data.delivery = c.withDelivery ? &delivery : nullptr;
        data.qc = c.withQc ? &qc : nullptr;
        data.language = c.language;
        PdfDocument document = documentAt(40);
        drawPdfHeaderBand(document, data);
        // The band has a fixed place at the top of the page: it ignores the starting cursor of 40
        // and leaves the cursor at 110, where the first section begins.
        EXPECT_EQ(document.cursorY, 110);
        const DrawnPages drawn(document);
        const DrawnText* caption = drawn.find(c.caption);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->x, 435);
        EXPECT_NEAR(caption->top, 22, 0.01);
        const DrawnRect* badge = drawn.rectAt(0, 435, 36);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->width, 120);
        EXPECT_EQ(badge->height, 22);
        EXPECT_THAT(badge->colour, IsColour(c.colour));
        const DrawnText* text = drawn.find(c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->bold);
        EXPECT_EQ(text->size, 16);
        // The band is drawn over the full page width of 595 points and ends at 92, which leaves 18
        // points before the cursor position.
        const DrawnRect* band = drawn.rectAt(0, 0, 0);
        ASSERT_NE(band, nullptr);
        EXPECT_THAT(band->colour, IsColour(pdfPalette::band));
        EXPECT_EQ(band->width, 595);
        EXPECT_EQ(band->height, 92);
    }
}

// The information line joins the date and the compared file with "   |   ". An empty part
// disappears together with its separator, and with both parts empty no line is drawn at all.
TEST(PdfReport, HeaderInformationLine)
{
    struct Case
    {
        const char* generatedAt;
        const char* comparedWith;
        int language;
        const char* line; // empty: no line
    };
    const Case cases[] = {
        {"2026-01-02 03:04", "b.wav", kEnglish, "Generated: 2026-01-02 03:04   |   Compared with: b.wav"},
        {"02/01/2026 03:04", "b.wav", kFrench, "Généré le : 02/01/2026 03:04   |   Comparé avec : b.wav"},
        {"", "b.wav", kEnglish, "Compared with: b.wav"},
        {"2026-01-02 03:04", "", kEnglish, "Generated: 2026-01-02 03:04"},
        {"", "", kEnglish, ""},
    };
    for (const Case& c : cases)
    {
        ReportData data;
        data.fileName = "a.wav";
        data.generatedAt = c.generatedAt;
        data.comparedWith = c.comparedWith;
        data.language = c.language;
        PdfDocument document = documentAt(40);
        drawPdfHeaderBand(document, data);
        const DrawnPages drawn(document);
        ASSERT_NE(drawn.find(pickText(c.language, "File: a.wav", "Fichier : a.wav")), nullptr);
        // Looks for any text at the height of the information line and not for given words, so a
        // stray separator or a label without its value would be noticed in the empty case.
        const bool anyAt70 = std::any_of(drawn.texts.begin(), drawn.texts.end(),
                                         [](const DrawnText& t) { return std::abs(t.top - 70) < 0.01; });
        EXPECT_EQ(anyAt70, *c.line != '\0') << c.line;
        if (*c.line)
        {
            EXPECT_NE(drawn.find(c.line), nullptr) << c.line;
        }
    }

    // A long file name is shortened to its column and never reaches the verdict badge.
    ReportData data;
    // W and M are among the widest letters, so 200 of them go far beyond the column.
    data.fileName = std::string(200, 'W') + ".wav";
    data.comparedWith = std::string(200, 'M') + ".wav";
    data.generatedAt = "2026-01-02 03:04";
    PdfDocument document = documentAt(40);
    drawPdfHeaderBand(document, data);
    const DrawnPages drawn(document);
    const DrawnText* file = drawn.findStarting("File: ");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->text.ends_with("..."));
    // A text that starts at the left margin of 40 and is at most 371 points wide ends by 411,
    // which is left of the verdict column at 435.
    EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(file->text), 9, false), 40 + 330 + 1);
    const DrawnText* information = drawn.findStarting("Generated: ");
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(information->text.ends_with("..."));
    // The same reasoning with 360 points: from the margin the line ends by 400.
    EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(information->text), 8.5, false), 360);
}

// The note stands beside its title while both fit the text width, else on its own line below; either way the
// rule and the cursor follow it, and a heading with less than 110 points below it starts a new page.
TEST(PdfReport, SectionHeadingNoteBesideOrBelowItsTitle)
{
    const std::string loudnessTitle = "Loudness  (ITU-R BS.1770 / EBU R128)";
    // A note that ends exactly at the right edge: 555 - 40 - 16 - title width.
    const double room = 555 - 40 - 16 - pdfTextWidth(utf8ToWinAnsi("Channels"), 12, true);
    // Filled with the narrow letter i until one more would not fit, which brings the note as close
    // to the limit as the font allows. The sizes, 12 bold for the title and 8 regular for the
    // note, have to match those of the heading.
    std::string exactNote;
    while (pdfTextWidth(utf8ToWinAnsi(exactNote + "i"), 8, false) <= room)
        exactNote += "i";
    // Confirms that the note with one more letter really is too wide, because the "one character
    // more" case below depends on it.
    ASSERT_GT(pdfTextWidth(utf8ToWinAnsi(exactNote + "i"), 8, false), room);
    struct Case
    {
        const char* what;
        std::string title;
        std::string note;
        double startY;
        bool newPage;
        bool beside;
    };
    const Case cases[] = {
        {"no note", "ADM quality control", "", 200, false, true},
        {"short note", "ADM quality control", "verdict: WARN", 200, false, true},
        {"note up to the edge", "Channels", exactNote, 200, false, true},
        {"one character more", "Channels", exactNote + "i", 200, false, false},
        {"loudness, English", loudnessTitle,
         "Bed = bed tracks as recorded (EXACT)   |   Full mix = Quillon's 7.1.4 render, BS.1770-5 Annex 4", 200, false,
         false},
        {"loudness pending, French", loudnessTitle,
         "Bed = pistes du bed telles qu'enregistrées (EXACTE)   |   Mix complet = en attente (rendu en cours)", 200,
         false, false},
        {"110 points left", "Channels", "n", 672, false, true},
        {"109 points left", "Channels", "n", 673, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PdfDocument document = documentAt(c.startY);
        drawSectionHeading(document, c.title, c.note);
        // The page content ends at 782. From 672 exactly 110 points are left and the heading
        // stays; from 673 only 109 are left, so it moves to the top of the next page at 40.
        const double top = c.newPage ? 40 : c.startY;
        ASSERT_EQ(document.pages.size(), c.newPage ? 2u : 1u);
        // A heading takes 35 points, and 12 more when the note needs a line of its own. Sections
        // that follow a heading in the tests below start from these numbers.
        EXPECT_EQ(document.cursorY, top + (c.beside ? 35 : 47));
        const DrawnPages drawn(document);
        const DrawnText* title = drawn.find(c.title);
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(title->top, top + 10, 0.01);
        EXPECT_TRUE(title->bold);
        EXPECT_THAT(title->colour, IsColour(pdfPalette::accent));
        if (c.note.empty())
        {
            // An empty note must not leave an empty text behind, so the title is the only text of
            // the document.
            EXPECT_EQ(drawn.texts.size(), 1u);
            continue;
        }
        const DrawnText* note = drawn.find(c.note);
        ASSERT_NE(note, nullptr);
        EXPECT_THAT(note->colour, IsColour(pdfPalette::muted));
        if (c.beside)
        {
            EXPECT_NEAR(note->top, top + 12, 0.01);
            // Beside the title the note is aligned to the right: its position plus its width gives
            // the right edge of 555.
            EXPECT_NEAR(note->x + pdfTextWidth(utf8ToWinAnsi(c.note), 8, false), 555, 0.01);
        }
        else
        {
            EXPECT_NEAR(note->top, top + 25, 0.01);
            EXPECT_EQ(note->x, 40);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Loudness section.

struct LoudnessInputs
{
    // One bed track and one object, so both the bed column and the full-mix column have a source.
    AudioAnalysis analysis = testing::analysisOfTracks(
        {testing::trackRow(0, TrackKind::speaker, "L"), testing::trackRow(1, TrackKind::object, "Voice")}, 15);
    // The render, the profile and the analysis are members because data holds only their
    // addresses.
    MixRender render;
    DeliveryProfile profile;
    ReportData data;

    // Stores pointers to its own members in data. A copy of this struct would still point into the
    // original, so the tests build one where they need it and copy at most data while the original
    // lives.
    LoudnessInputs()
    {
        analysis.bitsPerSample = 24;
        // The first three values are the integrated loudness, the true peak and the loudness
        // range. The quarters and the other ties are exact in binary, so the rounding to one
        // decimal is predictable: -3.25 is shown as -3.2, the even digit.
        analysis.bedLoudness = testing::loudnessReadings(-18.0f, -3.25f, 4.5f, -21.0f, -20.0f);
        analysis.allTracksLoudness.truePeak = -2.5f;
        analysis.allTracksLoudness.samplePeak = -2.75f;
        for (int i = 0; i < 15; ++i)
        {
            LoudnessPoint point;
            point.timeSeconds = 0.1 * (i + 1);
            // -1000 marks a point without a reading. The first three points have none, so the bed
            // curve starts at the fourth point, at 0.4 s.
            point.bedShortTermLufs = i < 3 ? -1000.0f : -20.0f;
            analysis.loudnessSeries.push_back(point);
            // The point is reused for the render's series, so its bed value has to be cleared
            // first; otherwise the bed readings would stand in both series.
            point.bedShortTermLufs = -1000.0f;
            point.fullMixShortTermLufs = -15.0f;
            render.loudnessSeries.push_back(point);
        }
        render.ok = true;
        render.layout = "7.1.4";
        render.loudness = testing::loudnessReadings(-18.44f, -1.0f, 7.25f, -15.5f, -14.0f);
        data.analysis = &analysis;
        data.render = &render;
        data.profile = &profile;
    }

    // Draws the section alone, from 110 where the header band leaves the cursor. The language
    // stays set in data after the call. The result holds copies of the drawn items, so it outlives
    // the local document.
    DrawnPages draw(int language)
    {
        data.language = language;
        PdfDocument document = documentAt(110);
        drawPdfLoudnessSection(document, analysis, data);
        return DrawnPages(document);
    }
};

// A value counts as over its target as soon as it reaches it. The bed's -18.0 and the full mix's
// -1.0 stand exactly on their targets and are marked, while -18.44 stays just under and is drawn
// in normal ink.
TEST(PdfReport, LoudnessValuesAtOrOverTheTargetAreRed)
{
    LoudnessInputs inputs; // bed integrated exactly at the -18 LUFS target, full-mix true peak exactly at -1 dBTP
    const DrawnPages english = inputs.draw(kEnglish);
    struct Cell
    {
        const char* text;
        double x;
        bool over;
    };
    // The bed column stands at x = 240 and the full mix at 400. The texts also pin the rounding:
    // -18.44 becomes -18.4 and 7.25 becomes 7.2.
    const Cell cells[] = {
        {"-18.0 LUFS  > target", 240, true}, {"-18.4 LUFS", 400, false}, {"-3.2 dBTP", 240, false},
        {"-1.0 dBTP  > target", 400, true},  {"4.5 LU", 240, false},     {"7.2 LU", 400, false},
        {"-21.0 LUFS", 240, false},          {"-15.5 LUFS", 400, false}, {"-14.0 LUFS", 400, false},
    };
    for (const Cell& cell : cells)
    {
        const DrawnText* text = english.find(cell.text);
        ASSERT_NE(text, nullptr) << cell.text;
        // The position shows that the value stands in the right column, since the search goes by
        // text alone.
        EXPECT_EQ(text->x, cell.x) << cell.text;
        EXPECT_TRUE(text->bold);
        EXPECT_THAT(text->colour, IsColour(cell.over ? pdfPalette::failRed : pdfPalette::ink)) << cell.text;
    }
    const DrawnPages french = inputs.draw(kFrench);
    EXPECT_NE(french.find("-18,0 LUFS  > cible"), nullptr);
    EXPECT_NE(french.find("-1,0 dBTP  > cible"), nullptr);
    EXPECT_NE(french.find("Plage de loudness (LRA)"), nullptr);

    // Rows, zebra stripes and the lines below them.
    const DrawnText* integrated = english.find("Integrated");
    ASSERT_NE(integrated, nullptr);
    // The rows are measured from this one, so the checks hold wherever the heading and the badges
    // put it. Rows are 17 points apart, which puts the fifth one 68 points lower.
    const double firstRow = integrated->top;
    EXPECT_NE(english.find("Max momentary"), nullptr);
    EXPECT_NEAR(english.find("Max momentary")->top, firstRow + 4 * 17, 0.01);
    for (const int row : {0, 2, 4})
    {
        // A stripe begins 3 points above the text of its row and is as high as the row, so
        // neighbouring rows do not overlap.
        const DrawnRect* stripe = english.rectAt(0, 36, firstRow + 17 * row - 3);
        ASSERT_NE(stripe, nullptr) << row;
        EXPECT_THAT(stripe->colour, IsColour(pdfPalette::zebra));
        EXPECT_EQ(stripe->width, 523);
        EXPECT_EQ(stripe->height, 17);
    }
    // Odd rows stay white; a stripe here would mean that the alternation is off by one.
    EXPECT_EQ(english.rectAt(0, 36, firstRow + 17 - 3), nullptr);
    const DrawnText* format = english.findStarting("2 channels");
    ASSERT_NE(format, nullptr);
    // The format line comes 6 points below the five rows: 5 * 17 + 6 = 91 points under the first
    // one.
    EXPECT_NEAR(format->top, firstRow + 5 * 17 + 6, 0.01);
    EXPECT_EQ(format->text,
              "2 channels   |   48000 Hz / 24 bit   |   duration 1.5 s   |   targets: -18.0 LUFS, -1.0 dBTP");
    const DrawnText* peaks = english.findStarting("File tracks");
    ASSERT_NE(peaks, nullptr);
    // The sample peak of -2.75 is again a tie and goes to the even digit, here away from zero, to
    // -2.8.
    EXPECT_EQ(peaks->text, "File tracks (bed + objects, no render): true peak -2.5 dBTP, sample peak -2.8 dBFS");
    EXPECT_NEAR(peaks->top, format->top + 12, 0.01);

    // French numbers take commas; the separators and units stay.
    EXPECT_NE(french.find("2 canaux   |   48000 Hz / 24 bit   |   durée 1,5 s   |   cibles : -18,0 LUFS, -1,0 dBTP"),
              nullptr);
    EXPECT_NE(french.find("Pistes du fichier (bed + objets, sans rendu) : true peak -2,5 dBTP, crête échantillon "
                          "-2,8 dBFS"),
              nullptr);
}

// Without a render, and without a bed, the columns, badges, legends and curves that have nothing to show go.
TEST(PdfReport, LoudnessSectionWithoutRenderOrBed)
{
    // A failed render is not the same input as no render: the pointer is set but ok is false. The
    // section has to look the same in both cases.
    struct Case
    {
        const char* what;
        bool bed;
        bool render; // a measured render
        bool failedRender;
        int language;
    };
    const Case cases[] = {
        {"bed and render", true, true, false, kEnglish},    {"no render, English", true, false, false, kEnglish},
        {"no render, French", true, false, false, kFrench}, {"failed render", true, false, true, kEnglish},
        {"render, no bed", false, true, false, kFrench},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LoudnessInputs inputs;
        inputs.analysis.hasBed = c.bed;
        // Differs from the usual layout, so it shows whether a name was taken from the render or
        // is the default.
        inputs.render.layout = "9.1.4";
        inputs.render.ok = !c.failedRender;
        // The pointer is set for a failed render too, so the section has to look at ok and not
        // only at null.
        inputs.data.render = c.render || c.failedRender ? &inputs.render : nullptr;
        PdfDocument document = documentAt(110);
        inputs.data.language = c.language;
        drawPdfLoudnessSection(document, inputs.analysis, inputs.data);
        const DrawnPages drawn(document);
        const bool french = c.language == kFrench;
        // Without a measured render the badge falls back to 7.1.4. The failed render also carries
        // 9.1.4, so this case shows that its layout is left aside.
        const std::string layout = c.render ? "9.1.4" : "7.1.4";
        EXPECT_NE(drawn.find(french ? "MIX - RENDU " + layout : "MIX - " + layout + " RENDER"), nullptr);
        EXPECT_EQ(drawn.find(pickText(c.language, "BED - EXACT", "BED - EXACTE")) != nullptr, c.bed);
        EXPECT_EQ(drawn.find(pickText(c.language, "bed short-term (exact)", "bed court terme (exact)")) != nullptr,
                  c.bed);
        EXPECT_EQ(drawn.find(french ? "mix complet court terme (rendu 9.1.4)" : "full mix short-term (9.1.4 render)") !=
                      nullptr,
                  c.render);
        // The note begins with the bed's explanation in each of the cases, even without a bed, so
        // the search finds it throughout.
        const std::string note = drawn.findStarting("Bed = ")->text;
        EXPECT_EQ(contains(note, french ? "en attente (rendu en cours)" : "pending (render in progress)"), !c.render);
        if (c.render)
        {
            EXPECT_TRUE(note.ends_with(french ? "rendu 9.1.4 de Quillon, BS.1770-5 annexe 4"
                                              : "Quillon's 9.1.4 render, BS.1770-5 Annex 4"));
        }
        // The full-mix column: a hyphen and the unit, the range too, without a measured render.
        const std::vector<std::string> empty = {"- LUFS", "- dBTP", "- LU"};
        std::size_t emptyCells = 0;
        // Counted in the full-mix column only, where the five rows show a hyphen and their unit
        // when nothing was measured. The bed column would be at x = 240.
        for (const auto& t : drawn.texts)
            if (t.x == 400 && (t.text == empty[0] || t.text == empty[1] || t.text == empty[2]))
                ++emptyCells;
        EXPECT_EQ(emptyCells, c.render ? 0u : 5u);
        // No bed column at all without a bed.
        EXPECT_EQ(std::count_if(drawn.texts.begin(), drawn.texts.end(),
                                [](const DrawnText& t) { return t.x == 240 && t.size == 10; }),
                  c.bed ? 5 : 0);
        // Curves: the bed one in amber, the full-mix one in accent.
        const std::string page = document.pages.front();
        EXPECT_EQ(contains(page, "0.85 0.55 0.05 RG 0.90 w 1 j"), c.bed);
        EXPECT_EQ(contains(page, "0.00 0.62 0.78 RG 1.10 w 1 j"), c.render);
    }
}

// The plot covers 0 to -50 LUFS in 150 points, so one LU is 3 points high. The time axis runs from
// x = 68 to 555, which is 487 points for the whole duration.
TEST(PdfReport, GraphAxesAndTarget)
{
    LoudnessInputs inputs;
    inputs.analysis.durationSeconds = 125.0;
    inputs.profile.maxIntegratedLufs = -23.0f;
    PdfDocument document = documentAt(110);
    drawPdfLoudnessSection(document, inputs.analysis, inputs.data);
    const DrawnPages drawn(document);
    const DrawnText* lowest = drawn.find("-50");
    const DrawnText* highest = drawn.find("0");
    ASSERT_NE(lowest, nullptr);
    ASSERT_NE(highest, nullptr);
    // Everything else on the graph is measured from this edge, so the test does not depend on the
    // height of the table above.
    const double top = highest->top + 4; // the 0 LUFS label sits 4 points above the plot's top edge
    EXPECT_NEAR(lowest->top, top + 150 - 4, 0.01);
    // The graph takes 172 points: 150 for the plot and 22 for the time labels below it.
    EXPECT_NEAR(document.cursorY, top + 172, 0.01);
    // Seven time labels: the first at the left edge, the last 26 points left of the right edge.
    const char* labels[] = {"0:00.0", "0:20.8", "0:41.7", "1:02.5", "1:23.3", "1:44.2", "2:05.0"};
    // The labels split the 125 seconds into six equal steps of 20.83 s, so the third one is 41.67
    // s and reads 0:41.7. They are 81.17 points apart. The last is moved left of its tick, to 529,
    // so that it ends inside the page's text width.
    for (int i = 0; i <= 6; ++i)
    {
        const DrawnText* label = drawn.find(labels[i]);
        ASSERT_NE(label, nullptr) << labels[i];
        EXPECT_NEAR(label->x, i == 6 ? 555 - 26 : 68 + i * 487 / 6.0, 0.01) << labels[i];
        EXPECT_NEAR(label->top, top + 154, 0.01);
    }
    const DrawnText* target = drawn.find("target -23.0 LUFS");
    ASSERT_NE(target, nullptr);
    // -23 LUFS is 27 LU above the lower edge, so its line lies 81 points above that edge, or 69
    // below the top. The label sits 10 points higher, at 59.
    EXPECT_NEAR(target->top, top + 150 - 27.0 / 50 * 150 - 10, 0.01);
    // The label ends 4 points inside the plot's right edge of 555.
    EXPECT_NEAR(target->x + pdfTextWidth(utf8ToWinAnsi(target->text), 7.5, true), 551, 0.01);
    EXPECT_THAT(target->colour, IsColour(pdfPalette::failRed));

    // A label is rounded to its tenth before minutes and seconds are split: 59.97 s reads 1:00.0, not 0:60.0.
    {
        LoudnessInputs rounded;
        // A sixth of 359.8 s is 59.97 s, which is the case where splitting into minutes before
        // rounding would show 60 seconds.
        rounded.analysis.durationSeconds = 359.8;
        PdfDocument other = documentAt(110);
        drawPdfLoudnessSection(other, rounded.analysis, rounded.data);
        const DrawnPages roundedPages(other);
        EXPECT_NE(roundedPages.find("1:00.0"), nullptr);
        EXPECT_EQ(roundedPages.find("0:60.0"), nullptr);
        EXPECT_NE(roundedPages.find("5:59.8"), nullptr);
    }

    // No graph for an empty series or a file without duration.
    for (const bool emptySeries : {true, false})
    {
        LoudnessInputs without;
        if (emptySeries)
            without.analysis.loudnessSeries.clear();
        else
            without.analysis.durationSeconds = 0.0;
        PdfDocument other = documentAt(110);
        drawPdfLoudnessSection(other, without.analysis, without.data);
        // The lowest axis label stands for the graph as a whole, as it has no other source in the
        // section.
        EXPECT_EQ(DrawnPages(other).find("-50"), nullptr);
    }
}

// Time goes linearly onto x from 68 to 555 and loudness onto y at 3 points per LU, starting from
// the given plot top. Whatever lies outside the plot is moved to its edge and not dropped.
TEST(PdfReport, GraphPointsMapTimeAndLoudnessIntoThePlot)
{
    std::vector<LoudnessPoint> series(5);
    // The last time is past the duration of 10 s and lands on the right edge at 555.
    const double times[] = {0.0, 2.5, 5.0, 7.5, 10.2};
    // -70 and 6 lie outside the scale. They land on the lower edge at 450 and the upper edge at
    // 300.
    const float values[] = {0.0f, -25.0f, -50.0f, -70.0f, 6.0f};
    for (int i = 0; i < 5; ++i)
    {
        series[i].timeSeconds = times[i];
        series[i].bedShortTermLufs = values[i];
    }
    // The member pointer chooses which curve is read from the points, and 300 is the plot's top
    // edge. For 2.5 s and -25 LUFS this gives 68 + 0.25 * 487 = 189.75 and 300 + 25 * 3 = 375.
    const auto points = loudnessGraphPoints(series, &LoudnessPoint::bedShortTermLufs, 10.0, 300.0);
    const std::pair<double, double> expected[] = {
        {68, 300}, {68 + 487 / 4.0, 375}, {68 + 487 / 2.0, 450}, {68 + 487 * 0.75, 450}, {555, 300}};
    ASSERT_EQ(points.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(points[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(points[i].second, expected[i].second, 1e-9) << i;
    }
    // The other pair of the points holds no value.
    EXPECT_TRUE(loudnessGraphPoints(series, &LoudnessPoint::fullMixShortTermLufs, 10.0, 300.0).empty());
    // Without a duration no time can be placed on the axis, so the result is empty instead of the
    // outcome of a division by zero.
    EXPECT_TRUE(loudnessGraphPoints(series, &LoudnessPoint::bedShortTermLufs, 0.0, 300.0).empty());
}

// Every (n / 600)-th point is drawn: all of them below 1200, every second from 1200, about 600 for an hour;
// points without a value are left out where they fall.
TEST(PdfReport, GraphPointBudget)
{
    struct Case
    {
        std::size_t points;
        std::size_t drawn;
        double lastTime;
    };
    // The step is the whole-number quotient of the point count and 600, but at least 1. With 1799
    // points it is 2, which draws 900 points, the last at index 1798 or 179.9 s. With 1800 it is
    // 3, which draws 600, the last at index 1797 or 179.8 s.
    const Case cases[] = {
        {0, 0, 0},          {1, 1, 0.1},        {599, 599, 59.9},   {600, 600, 60.0},   {1199, 1199, 119.9},
        {1200, 600, 119.9}, {1201, 601, 120.1}, {1799, 900, 179.9}, {1800, 600, 179.8}, {36000, 600, 3594.1},
    };
    for (const Case& c : cases)
    {
        std::vector<LoudnessPoint> series(c.points);
        for (std::size_t i = 0; i < c.points; ++i)
        {
            series[i].timeSeconds = 0.1 * (i + 1);
            series[i].fullMixShortTermLufs = -20.0f;
        }
        // One tenth longer than the last point, so no point is moved to the right edge and the
        // last x can be traced back to its time.
        const double duration = 0.1 * (c.points + 1);
        const auto points = loudnessGraphPoints(series, &LoudnessPoint::fullMixShortTermLufs, duration, 0.0);
        EXPECT_EQ(points.size(), c.drawn) << c.points;
        // back() must not be called on the empty result of the first case.
        if (!points.empty())
        {
            EXPECT_NEAR(points.back().first, 68 + c.lastTime / duration * 487, 1e-6) << c.points;
        }
    }
    // With 1200 points every second one is taken. Of the 600 even indexes the first 300 have no
    // value and index 800 holds NaN, so 300 - 1 = 299 remain. The filter runs on the chosen points
    // and does not look for a neighbour to replace a gap.
    std::vector<LoudnessPoint> gaps(1200);
    for (std::size_t i = 0; i < gaps.size(); ++i)
        gaps[i].bedShortTermLufs = i < 600 ? -1000.0f : (i == 800 ? NAN : -20.0f);
    EXPECT_EQ(loudnessGraphPoints(gaps, &LoudnessPoint::bedShortTermLufs, 120.0, 0.0).size(), 299u);
}

// ---------------------------------------------------------------------------------------------------------------
// Later blocks.

TEST(PdfReport, DeliveryRowsGrowWithTheirWrappedExpectedText)
{
    const std::string oneLine = "< -1.0 dBTP";
    const std::string threeLines =
        "rendu 7.1.4 de Quillon, comme les compteurs des logiciels de mixage ; gardez la marge";
    // The row height below is worked out for three lines, so this stops the test if the wording or
    // the font widths ever give another number.
    ASSERT_EQ(wordWrapText(threeLines, 140, 8.5).size(), 3u);
    DeliveryReport delivery;
    delivery.profileName = "Immersive master";
    // The third check has an empty expected text and still takes a full row. Its 60 letters are
    // too wide for the value column.
    delivery.checks = {
        {DeliveryVerdict::Pass, "True peak", "-3.0 dBTP", oneLine, false, CheckGroup::Peaks},
        {DeliveryVerdict::Fail, "Full-mix measurement", "BS.1770-5 Annex 4", threeLines, true, CheckGroup::Loudness},
        {DeliveryVerdict::Info, "Range", std::string(60, 'X'), "", true, CheckGroup::Loudness}};
    PdfDocument document = documentAt(100);
    drawPdfDeliveryCheck(document, delivery, kEnglish);
    const DrawnPages drawn(document);
    // The heading takes 35 points with its note beside the title, so the first row starts at 135.
    const double firstRow = 100 + 35;
    // A row is 17 points high plus 11 for each line after the first. The second row has three
    // lines and takes 17 + 2 * 11 = 39 points, which puts the rows at 135, 152 and 191.
    const double rowTops[] = {firstRow, firstRow + 17, firstRow + 17 + 39};
    EXPECT_EQ(document.cursorY, rowTops[2] + 17);
    const PdfColour badgeColours[] = {pdfPalette::passGreen, pdfPalette::failRed, pdfPalette::muted};
    const char* badgeTexts[] = {"PASS", "FAIL", "INFO"};
    for (int r = 0; r < 3; ++r)
    {
        // The badge begins 1 point above the row's top and stays beside the first line, even when
        // the row is higher.
        const DrawnRect* badge = drawn.rectAt(0, 40, rowTops[r] - 1);
        ASSERT_NE(badge, nullptr) << r;
        EXPECT_EQ(badge->width, 54);
        EXPECT_THAT(badge->colour, IsColour(badgeColours[r]));
        EXPECT_NE(drawn.find(badgeTexts[r]), nullptr);
        const DrawnRect* stripe = drawn.rectAt(0, 36, rowTops[r] - 3);
        // Stripes alternate by the number of the row and not by its height, so the high second row
        // stays white.
        EXPECT_EQ(stripe != nullptr, r % 2 == 0) << r;
    }
    EXPECT_EQ(drawn.rectAt(0, 36, rowTops[2] - 3)->height, 17);
    for (std::size_t k = 0; k < 3; ++k)
    {
        const DrawnText* line = drawn.find(wordWrapText(threeLines, 140, 8.5)[k]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->x, 415);
        // The wrapped lines are 11 points apart and begin at x = 415; with the wrap width of 140
        // they end at the right edge of 555.
        EXPECT_NEAR(line->top, rowTops[1] + 0.5 + 11 * k, 0.01);
    }
    // The measured value turns red only for the failed check. For a passed one it keeps the normal
    // ink.
    EXPECT_THAT(drawn.find("BS.1770-5 Annex 4")->colour, IsColour(pdfPalette::failRed));
    EXPECT_THAT(drawn.find("-3.0 dBTP")->colour, IsColour(pdfPalette::ink));
    const DrawnText* longValue = drawn.findStarting("XXX");
    ASSERT_NE(longValue, nullptr);
    // A measured value is shortened to its column and not wrapped, unlike the expected text beside
    // it.
    EXPECT_TRUE(longValue->text.ends_with("..."));
    EXPECT_LE(pdfTextWidth(utf8ToWinAnsi(longValue->text), 9, true), 134);
}

/** The lowest bottom edge of the texts on each page must stay above the page's content bottom. */
void expectNothingBelowTheBottom(const DrawnPages& drawn)
{
    // The lower edge is taken as the top plus the font size, and one point of slack is allowed
    // beyond the content bottom.
    for (const auto& text : drawn.texts)
        EXPECT_LE(text.top + text.size, PdfDocument::contentBottom + 1) << "page " << text.page << ": " << text.text;
}

// A long list goes on over as many pages as it needs, each row whole on one page.
TEST(PdfReport, LongListsBreakBetweenTheirRows)
{
    struct Case
    {
        const char* what;
        std::size_t count;
        std::size_t pages;
    };
    // Rows of 14 points from 75 (below a heading on a fresh page) to 782: 50 rows on the first page, 53 on each
    // further one (from 40).
    const Case channelCases[] = {{"one page", 50, 1}, {"one row more", 51, 2}, {"many", 50 + 53 * 3 + 1, 5}};
    for (const Case& c : channelCases)
    {
        SCOPED_TRACE(c.what);
        std::vector<TrackRow> rows;
        for (std::size_t i = 0; i < c.count; ++i)
            rows.push_back(testing::trackRow(static_cast<int>(i), TrackKind::object, "Obj " + std::to_string(i + 1)));
        AudioAnalysis analysis = testing::analysisOfTracks(rows, 1);
        // The section moves down 13 points before its heading. Starting at 27 puts the heading at
        // 40, as on a fresh page, and the first row at 40 + 35 = 75.
        PdfDocument document = documentAt(40 - 13);
        drawPdfChannels(document, analysis, nullptr, kEnglish);
        const DrawnPages drawn(document);
        EXPECT_EQ(drawn.pageCount, c.pages);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(drawn.count("Obj " + std::to_string(i + 1)), 1u) << i;
        const DrawnText* first = drawn.find("Obj 1");
        EXPECT_NEAR(first->top, 75, 0.01);
        if (c.pages > 1)
        {
            const DrawnText* next = drawn.find("Obj 51");
            // Row 51 is the first that does not fit, so it opens the second page at its top,
            // without a repeated heading above it.
            EXPECT_EQ(next->page, 1u);
            EXPECT_NEAR(next->top, 40, 0.01);
        }
        expectNothingBelowTheBottom(drawn);
    }

    // QC findings of several lines each stay whole on a page.
    QcReport qc;
    // Sixty words are too long for one line, so each finding becomes a block that could be split.
    std::string longText;
    for (int word = 0; word < 60; ++word)
        longText += "finding ";
    for (int i = 0; i < 60; ++i)
    {
        std::string text = "F";
        text += std::to_string(i);
        text += ' ';
        text += longText;
        // Goes through the four severities in turn. The number at the start of the text makes each
        // finding's first line unique.
        qc.addFinding(i % 4, std::move(text), "");
    }
    PdfDocument document = documentAt(40);
    drawPdfQualityControl(document, &qc, kEnglish);
    const DrawnPages drawn(document);
    EXPECT_GT(drawn.pageCount, 2u);
    for (int i = 0; i < 60; ++i)
    {
        const DrawnText* head = drawn.findStarting("F" + std::to_string(i) + " ");
        ASSERT_NE(head, nullptr) << i;
        // Wrapped with the same width and size as the section uses: 451 points from x = 104 reach
        // the right edge at 555.
        const auto lines = wordWrapText(qc.findings[i].textEn, 451, 8.5);
        const DrawnText* last = nullptr;
        // Many findings end with the same words, so the last line is looked for on the page of the
        // first one and not above it. Drawing order makes the nearest match come first.
        for (const auto& t : drawn.texts)
            if (t.page == head->page && t.text == lines.back() && t.top >= head->top)
            {
                last = &t;
                break;
            }
        ASSERT_NE(last, nullptr) << "finding " << i << " is split";
        // Lines are 12 points apart. If the block were split, the match above could belong to a
        // later finding, and its distance from the first line would then be wrong.
        EXPECT_NEAR(last->top, head->top + 12 * (lines.size() - 1), 0.01);
    }
    expectNothingBelowTheBottom(drawn);

    // Texts longer than a page (a hostile file's names in a finding or an observation) go on over the next page
    // instead of running below the footer.
    std::string hugeText;
    // Each word has its own number, so a word lost or repeated at a page break can be named. The
    // 40 letters between them make the text longer than a page.
    for (int word = 0; word < 100; ++word)
        hugeText += "w" + std::to_string(word) + " " + std::string(40, 'x') + " ";
    QcReport huge;
    huge.addFinding(qcSeverityWarn, hugeText, "");
    MixAnalysisReport mix = testing::validMixReport();
    MixObservation observation;
    // The same long text is the title and the detail, as both are wrapped and drawn by different
    // steps.
    observation.title = {hugeText, ""};
    observation.detail = {hugeText, ""};
    mix.observations.push_back(observation);
    // Starts in the middle of a page, so the long finding meets a page that is already partly
    // used.
    PdfDocument hugeDocument = documentAt(300);
    drawPdfQualityControl(hugeDocument, &huge, kEnglish);
    drawPdfMixAnalysis(hugeDocument, mix, kEnglish);
    const DrawnPages hugeDrawn(hugeDocument);
    EXPECT_GE(hugeDrawn.pageCount, 4u);
    std::map<std::string, int> words;
    for (const auto& text : hugeDrawn.texts)
    {
        // Split at blanks, since the place where a line wraps does not matter here.
        std::istringstream in(text.text);
        for (std::string word; in >> word;)
            ++words[word];
    }
    for (int word = 0; word < 100; ++word)
        EXPECT_EQ(words["w" + std::to_string(word)], 3) << word;
    expectNothingBelowTheBottom(hugeDrawn);
}

// An entry and its changes are kept together on one page as long as they fit on one. An entry that
// is longer than a page starts at the top of a new one and runs on, since moving it further would
// not help.
TEST(PdfReport, SemanticDiffEntriesStayWithTheirChanges)
{
    // The kinds are 0 for added, 1 for removed and 2 for modified, as the summary line checked
    // below shows.
    AdmDiff diff;
    for (int i = 0; i < 30; ++i)
    {
        AdmDiffEntry entry{
            2, "Object", "Object: O" + std::to_string(i), "AO_" + std::to_string(1001 + i), "Programme: P > Content: C",
            {}};
        // One to five changes each, so that the entries have different heights and the page ends
        // fall at different places within them.
        for (int k = 0; k < 1 + i % 5; ++k)
            entry.changes.push_back({"Gain " + std::to_string(i) + "." + std::to_string(k), "", "-3.0 dB"});
        diff.add(entry);
    }
    // One entry with more changes than a page holds: it starts a page and goes on over the next.
    AdmDiffEntry huge{0, "Pack", "Pack: Big", "AP_00031001", "", {}};
    // 100 lines of 11 points need 1100 points, while a page offers 742 from 40 to 782.
    for (int k = 0; k < 100; ++k)
        huge.changes.push_back({"Detail " + std::to_string(k), "a", "b"});
    diff.add(huge);
    diff.add({1, "Programme", "Programme: Old", "APR_1002", "", {}});

    PdfDocument document = documentAt(40);
    drawPdfSemanticDiff(document, diff, kFrench);
    const DrawnPages drawn(document);
    ASSERT_NE(drawn.find("+1 ajouté(s), -1 supprimé(s), ~30 modifié(s)"), nullptr);
    for (const auto& entry : diff.entries)
    {
        // Rebuilds the French line from the English label. For an object the 8 characters of
        // "Object: " are replaced and the translated parents follow in brackets. For the others
        // the word is the same in both languages, and only the colon gets a blank before it.
        const std::string line =
            std::string("[") + diffKindSign(entry.kind) + "] " +
            (entry.kind == 2 ? "Objet : " + entry.label.substr(8) + "  (Programme : P > Contenu : C)"
                             : entry.label.substr(0, entry.label.find(':')) + " : " +
                                   entry.label.substr(entry.label.find(':') + 2));
        const DrawnText* head = drawn.find(line);
        ASSERT_NE(head, nullptr) << line;
        // The entry with 100 changes cannot stay on one page and is checked on its own after the
        // loop.
        if (entry.changes.size() > 60)
            continue;
        for (std::size_t k = 0; k < entry.changes.size(); ++k)
        {
            const auto& change = entry.changes[k];
            // An empty old value is shown as "(aucun)", so a change reads "Gain 3.0: (aucun) ->
            // -3.0 dB".
            const DrawnText* text =
                drawn.find(change.name + ": " + (change.oldValue.empty() ? "(aucun)" : "a") + " -> " + change.newValue);
            ASSERT_NE(text, nullptr) << change.name;
            EXPECT_EQ(text->page, head->page) << change.name << " is not on the page of its entry";
            // The first change stands 12 points below its entry and the others follow at 11
            // points, indented to x = 56.
            EXPECT_NEAR(text->top, head->top + 12 + 11 * k, 0.01);
            EXPECT_EQ(text->x, 56);
        }
    }
    const DrawnText* big = drawn.find("[+] Pack : Big");
    EXPECT_NEAR(big->top, 40, 0.01);
    // From the entry at 40 the changes start at 52. Number 65 stands at 52 + 65 * 11 = 767 and
    // still fits with its 11 points; number 66 would begin at 778 and pass 782, so it opens the
    // next page.
    const DrawnText* firstOfNext = drawn.find("Detail 66: a -> b");
    ASSERT_NE(firstOfNext, nullptr);
    EXPECT_EQ(firstOfNext->page, big->page + 1);
    EXPECT_NEAR(firstOfNext->top, 40, 0.01);
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(drawn.count("Detail " + std::to_string(k) + ": a -> b"), 1u) << k;
    expectNothingBelowTheBottom(drawn);

    // An empty diff still gets its section, with a sentence in place of the list.
    AdmDiff none;
    PdfDocument empty = documentAt(40);
    drawPdfSemanticDiff(empty, none, kEnglish);
    EXPECT_NE(DrawnPages(empty).find("no semantic differences"), nullptr);
}

// Without a report the section keeps its heading and shows a placeholder. With findings it lists
// them in the order they were added, not sorted by severity.
TEST(PdfReport, QualityControlWithAndWithoutFindings)
{
    for (const int language : {kEnglish, kFrench})
    {
        PdfDocument document = documentAt(40);
        drawPdfQualityControl(document, nullptr, language);
        const DrawnPages drawn(document);
        ASSERT_EQ(drawn.texts.size(), 2u); // the heading with an empty note, and the placeholder
        EXPECT_EQ(drawn.texts[0].text, pickText(language, "ADM quality control", "Contrôle qualité ADM"));
        EXPECT_EQ(drawn.texts[1].text, pickText(language, "(no QC data)", "(pas de données QC)"));
        EXPECT_NEAR(drawn.texts[1].top, 75, 0.01);
    }
    QcReport qc;
    qc.addFinding(qcSeverityOk, "Structure: 1 programme(s).", "Structure : 1 programme(s).");
    // Has no French text, so the French report shows the English one in its place.
    qc.addFinding(qcSeverityImportant, "Only in English.", "");
    qc.addFinding(qcSeverityFail, "Broken.", "Cassé.");
    PdfDocument document = documentAt(40);
    drawPdfQualityControl(document, &qc, kFrench);
    const DrawnPages drawn(document);
    // The note beside the heading carries the verdict of the whole report, here that of the failed
    // finding.
    EXPECT_NE(drawn.find("verdict : ÉCHEC"), nullptr);
    const char* texts[] = {"Structure : 1 programme(s).", "Only in English.", "Cassé."};
    const PdfColour colours[] = {pdfPalette::passGreen, pdfPalette::importantYellow, pdfPalette::failRed};
    for (int i = 0; i < 3; ++i)
    {
        const DrawnText* text = drawn.find(texts[i]);
        ASSERT_NE(text, nullptr) << texts[i];
        EXPECT_EQ(text->x, 104);
        // A finding of one line takes 14 points, and the first one follows the heading at 40 + 35
        // = 75.
        EXPECT_NEAR(text->top, 75 + 14 * i, 0.01);
        const DrawnRect* badge = drawn.rectAt(0, 40, text->top - 1);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->width, 56);
        EXPECT_THAT(badge->colour, IsColour(colours[i]));
    }
}

// Builds an observation whose French title is the English one with " (fr)" added, so a text shows
// which language was drawn. The detail has no French version and tests the fallback, and the
// Estimated kind adds a mark to the title line.
MixObservation observation(std::string title, MixSection section, ObservationSeverity severity)
{
    MixObservation o;
    o.title = {title, title + " (fr)"};
    o.section = section;
    o.severity = severity;
    o.kind = MeasurementKind::Estimated;
    o.detail = {"Detail.", ""};
    o.listen = {"Listen.", "Écouter."};
    return o;
}

// Builds a metric with the same label in both languages, as the French one is empty. Its kind
// keeps the default, which the section shows as measured.
MixMetric metric(std::string label, MixSection section)
{
    MixMetric m;
    m.label = {label, ""};
    m.value = {"1.5 LU", "1,5 LU"};
    m.section = section;
    return m;
}

// Each section title is drawn, with or without items, and the items follow under the section they
// name. The comparison has its own heading after the sections, and the limits close the block.
TEST(PdfReport, MixAnalysisSectionsComparisonAndLimits)
{
    MixAnalysisReport report = testing::validMixReport();
    // The two observations belong to sections that are not neighbours, so an item drawn under the
    // wrong title breaks the expected order.
    report.observations = {observation("Space A", MixSection::UseOfSpace, ObservationSeverity::Check),
                           observation("Phase B", MixSection::PhaseAndMonoCompatibility, ObservationSeverity::Note)};
    report.metrics = {metric("Space metric", MixSection::UseOfSpace),
                      metric("Dynamics metric", MixSection::DynamicsAndBalance)};
    report.hasComparison = true;
    report.comparisonObservations = {observation("Stereo C", MixSection::PointsOfAttention, ObservationSeverity::Info)};
    // The comparison's items name sections too, but they are drawn together under the comparison
    // heading.
    report.comparisonMetrics = {metric("Stereo metric", MixSection::UseOfSpace),
                                metric("Other stereo metric", MixSection::DynamicsAndBalance)};
    report.limits = {{"First limit.", "Première limite."}, {"Second limit.", ""}};

    for (const int language : {kEnglish, kFrench})
    {
        SCOPED_TRACE(language);
        PdfDocument document = documentAt(40);
        drawPdfMixAnalysis(document, report, language);
        const DrawnPages drawn(document);
        const bool french = language == kFrench;
        // Drawing order of the titles and items.
        std::vector<std::string> order;
        // Starts with the bare titles; the items are then inserted after the title they belong to.
        for (const MixSection section : mixSectionsInOrder)
            order.push_back(shownText(mixSectionTitle(section), language));
        const std::string s = french ? " (fr)" : "";
        // Wrapping joins the words of the head line with single blanks.
        const std::string estimated = french ? " (ESTIMÉ)" : " (ESTIMATED)";
        // The insert positions count what was inserted before, so these three steps have to run
        // from top to bottom. After the two items at 1 and 2, the second title is at 3 and its
        // metric goes to 4; the fourth title is then at 6 and "Phase B" goes to 7.
        order.insert(order.begin() + 1, {"Space A" + s + estimated, "Space metric"});
        order.insert(order.begin() + 4, "Dynamics metric");
        order.insert(order.begin() + 7, "Phase B" + s + estimated);
        order.insert(order.end(), {pickText(language, "Immersive / stereo comparison", "Comparaison immersif / stéréo"),
                                   "Stereo C" + s + estimated, "Stereo metric", "Other stereo metric",
                                   pickText(language, "Limits", "Limites"),
                                   french ? "- Première limite." : "- First limit.", "- Second limit."});
        // Walks through the drawn texts once and moves on whenever the next expected one appears.
        // Other texts in between are ignored. If one is missing or comes too early, the walk stops
        // there and the message names it.
        std::size_t at = 0;
        for (const auto& text : drawn.texts)
            if (at < order.size() && text.text == order[at])
                ++at;
        EXPECT_EQ(at, order.size()) << "out of order from: " << (at < order.size() ? order[at] : "");

        const DrawnText* head = drawn.find("Space A" + s + estimated);
        ASSERT_NE(head, nullptr);
        // The badge stands 1 point above its title line, as in the rows of the other sections.
        const DrawnRect* badge = drawn.rectAt(0, 40, head->top - 1);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->width, 62);
        EXPECT_THAT(badge->colour, IsColour(pdfPalette::warnAmber));
        EXPECT_NE(drawn.find(french ? "À VÉRIFIER" : "CHECK"), nullptr);
        EXPECT_NE(drawn.find(french ? "À NOTER" : "NOTE"), nullptr);
        // The detail has no French text: the English one stands in.
        const DrawnText* detail = drawn.find("Detail.");
        ASSERT_NE(detail, nullptr);
        EXPECT_NEAR(detail->top, head->top + 12, 0.01);
        EXPECT_NE(drawn.find(french ? "Écouter." : "Listen."), nullptr);
        const DrawnText* value = drawn.find(french ? "1,5 LU" : "1.5 LU");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->x, 360);
        EXPECT_TRUE(value->bold);
        const DrawnText* kind = drawn.find(french ? "MESURÉ" : "MEASURED");
        ASSERT_NE(kind, nullptr);
        // The kind is aligned to the right edge, so the check adds the width of the word, which
        // differs between the languages.
        EXPECT_NEAR(kind->x + pdfTextWidth(utf8ToWinAnsi(kind->text), 7, false), 555, 0.01);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The whole report: which blocks stand in it for which data.

/** The section headings the report's bytes hold, in their order. */
std::vector<std::string> headingsOf(const std::string& pdf)
{
    // Searches the raw bytes, so the titles are written as the file holds them, with escaped
    // brackets. They are the English ones, so the report has to be built in English.
    const std::vector<std::string> all = {"(Loudness  \\(ITU-R BS.1770 / EBU R128\\)) Tj",
                                          "(Delivery check) Tj",
                                          "(Channels) Tj",
                                          "(ADM quality control) Tj",
                                          "(Mix analysis) Tj",
                                          "(Semantic diff \\(A vs B\\)) Tj"};
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const auto& heading : all)
        if (const auto at = pdf.find(heading); at != std::string::npos)
            found.emplace_back(at, heading.substr(1, heading.find(") Tj") - 1));
    // Sorting by position in the file turns the order of the list above into the order in which
    // the blocks were drawn.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (const auto& [at, name] : found)
        names.push_back(name);
    return names;
}

// A block is left out when its data is missing, and the remaining ones keep their order. The QC
// block is there in each case because a report, though an empty one, is always passed.
TEST(PdfReport, BlocksStandInTheReportWhenTheirDataIsThere)
{
    LoudnessInputs inputs;
    // One entry for each of the two tracks, for the channel list.
    inputs.analysis.channelLevels.assign(2, ChannelLevels{});
    DeliveryReport delivery;
    delivery.checks = {
        {DeliveryVerdict::Pass, "Sample rate", "48000 Hz", "48000 Hz", false, CheckGroup::FileAndFormat}};
    DeliveryReport failedDelivery;
    failedDelivery.verdict = DeliveryVerdict::Fail;
    failedDelivery.checks = {{DeliveryVerdict::Fail, "Audio analysis", "cannot open audio", "complete analysis", false,
                              CheckGroup::FileAndFormat}};
    // An analysis that failed is passed with its error and without results. It drops the loudness
    // and channel blocks, while the delivery check stays to say why.
    AudioAnalysis failed;
    failed.error = "cannot open audio";
    QcReport qc;
    MixAnalysisReport mix = testing::validMixReport();
    // Left as constructed, which does not count as valid: the mix block must go although the
    // pointer is set.
    MixAnalysisReport notValid;
    AdmDiff diff;

    const std::string loudness = "Loudness  \\(ITU-R BS.1770 / EBU R128\\)";
    struct Case
    {
        const char* what;
        const AudioAnalysis* analysis;
        const DeliveryReport* delivery;
        const MixAnalysisReport* mix;
        const AdmDiff* diff;
        std::vector<std::string> headings;
    };
    const Case cases[] = {
        {"everything",
         &inputs.analysis,
         &delivery,
         &mix,
         &diff,
         {loudness, "Delivery check", "Channels", "ADM quality control", "Mix analysis", "Semantic diff \\(A vs B\\)"}},
        {"no analysis",
         nullptr,
         nullptr,
         &mix,
         &diff,
         {"ADM quality control", "Mix analysis", "Semantic diff \\(A vs B\\)"}},
        {"failed analysis", &failed, &failedDelivery, nullptr, nullptr, {"Delivery check", "ADM quality control"}},
        {"mix analysis not valid",
         &inputs.analysis,
         &delivery,
         &notValid,
         nullptr,
         {loudness, "Delivery check", "Channels", "ADM quality control"}},
        {"nothing", nullptr, nullptr, nullptr, nullptr, {"ADM quality control"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copies only the pointers, which still refer to inputs. The render stays set even where
        // the analysis is taken away, and alone it brings no loudness block.
        ReportData data = inputs.data;
        data.qc = &qc;
        data.analysis = c.analysis;
        data.delivery = c.delivery;
        data.mixAnalysis = c.mix;
        data.diff = c.diff;
        const std::string pdf = buildQcPdfReport(data);
        EXPECT_TRUE(pdf.starts_with("%PDF-1.4\n"));
        EXPECT_EQ(headingsOf(pdf), c.headings);
        EXPECT_TRUE(contains(pdf, "(QUILLON) Tj"));
        // The failed check has to be visible as a row of the report, and only in the case that has
        // it.
        EXPECT_EQ(contains(pdf, "(Audio analysis) Tj"), c.delivery == &failedDelivery);
    }
}

// The report's numbers never follow the process locale: under a French one the English report keeps its points
// and the French report is the one that has commas.
TEST(PdfReport, ProcessLocaleChangesNothing)
{
    LoudnessInputs inputs;
    inputs.analysis.channelLevels.assign(2, ChannelLevels{-3.25f, -3.5f, -20.0f});
    // Both reports are built before the locale changes, so they serve as the reference for the
    // comparison.
    std::string reports[2];
    for (const int language : {kEnglish, kFrench})
    {
        inputs.data.language = language;
        reports[language] = buildQcPdfReport(inputs.data);
    }
    // In force until the end of the test, so the two reports in the loop below are built under it.
    const testing::ScopedFrenchLocale french;
    QUILLON_REQUIRE_FRENCH_LOCALE(french);
    for (const int language : {kEnglish, kFrench})
    {
        inputs.data.language = language;
        // Compares the complete bytes, so any number that followed the locale would show, in a
        // text as well as in a coordinate, where a comma would break the file.
        EXPECT_EQ(buildQcPdfReport(inputs.data), reports[language]) << language;
    }
    // Equality alone would also hold if both languages wrote the same decimal sign, so each is
    // checked for its own.
    EXPECT_TRUE(contains(reports[kEnglish], "(-3.2 dBTP) Tj"));
    EXPECT_TRUE(contains(reports[kFrench], "(-3,2 dBTP) Tj"));
}
} // namespace
} // namespace quillon

#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio_analysis.h"
#include "qc/delivery_checks.h"
#include "qc/pdf_document.h"
#include "qc/report_data.h"

namespace quillon
{
/** The colours of the PDF report. */
namespace pdfPalette
{
inline constexpr PdfColour ink{0.08, 0.11, 0.16};             ///< body text, values
inline constexpr PdfColour muted{0.40, 0.46, 0.54};           ///< secondary text, column heads, INFO
inline constexpr PdfColour accent{0.00, 0.62, 0.78};          ///< section headings, full-mix curve, NOTE
inline constexpr PdfColour passGreen{0.10, 0.62, 0.40};       ///< PASS, OK, bed badge
inline constexpr PdfColour warnAmber{0.85, 0.55, 0.05};       ///< WARN, mix badge, bed curve, CHECK
inline constexpr PdfColour failRed{0.85, 0.15, 0.40};         ///< FAIL, values over a limit, target line
inline constexpr PdfColour importantYellow{0.86, 0.72, 0.00}; ///< IMPORTANT
inline constexpr PdfColour zebra{0.96, 0.97, 0.98};           ///< every other table row
inline constexpr PdfColour grid{0.85, 0.88, 0.91};            ///< graph frame and grid
inline constexpr PdfColour band{0.03, 0.06, 0.11};            ///< header band
} // namespace pdfPalette

/** The quality-control, loudness and delivery report of one file as an A4 PDF file, in the report language:
    the header band with the verdict, then (each only when its data is there) the loudness section with its
    short-term graph, the delivery check, the per-channel peaks, the ADM findings (always), the mix analysis and
    the semantic comparison. Returns the file's bytes; fails only when memory runs out. */
std::string buildQcPdfReport(const ReportData& data);

/** The colour of a delivery verdict: PASS green, WARN amber, FAIL red, anything else (INFO) muted. */
PdfColour pdfVerdictColour(DeliveryVerdict verdict);

/** The colour of a QC severity: FAIL red, WARN amber, IMPORTANT yellow, anything else (OK) green. */
PdfColour pdfSeverityColour(std::int32_t severity);

/** The French text for language 1, else the English one. */
const char* pickText(int language, const char* english, const char* french);

/** The heading of a report section: a new page when fewer than 110 points are left below the cursor, the title
    in bold accent, the note (when not empty) right-aligned on the title's line or, when both do not fit the
    text width, on a line of its own below, then an accent rule. Leaves the cursor below the rule. */
void drawSectionHeading(PdfDocument& document, std::string_view title, std::string_view note);

/** The points of one short-term curve in the graph whose plot starts at `top`: every (n / 600)-th point of the
    series (all of them below 1200 points), those whose `value` holds a level, mapped to the plot (time over
    the file's duration across, -50 to 0 LUFS upwards). At most about 600 points, however long the file. */
std::vector<std::pair<double, double>> loudnessGraphPoints(const std::vector<LoudnessPoint>& series,
                                                           float LoudnessPoint::*value, double durationSeconds,
                                                           double top);

/** The header band on the first page: name, title, file, generation time and compared file, and the delivery
    verdict (else the QC verdict, else "N/A") as a badge. Leaves the cursor at 110. */
void drawPdfHeaderBand(PdfDocument& document, const ReportData& data);

/** The loudness section of a successful analysis: bed and full-mix readings against the profile's limits, the
    format line, the file tracks' peaks and the short-term graph. */
void drawPdfLoudnessSection(PdfDocument& document, const AudioAnalysis& analysis, const ReportData& data);
} // namespace quillon

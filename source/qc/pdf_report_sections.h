#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "qc/pdf_document.h"
#include "qc/report_data.h"

namespace quillon
{
// The blocks of the PDF report after its header and loudness section, each drawn from the cursor on, with page
// breaks of its own. Texts in the language (1 French, anything else English).

/** The delivery check: one row per check with its verdict badge, name, value and wrapped expected text. */
void drawPdfDeliveryCheck(PdfDocument& document, const DeliveryReport& delivery, int language);

/** The per-channel true peak, sample peak and RMS of a successful analysis, true peaks at or over the profile's
    limit (-1 dBTP without a profile) in red. */
void drawPdfChannels(PdfDocument& document, const AudioAnalysis& analysis, const DeliveryProfile* profile,
                     int language);

/** The ADM findings with their severity badges, or "(no QC data)" without a report. */
void drawPdfQualityControl(PdfDocument& document, const QcReport* qc, int language);

/** The mix analysis of a valid report: its five sections, the immersive / stereo comparison when there is one,
    and the limits of the analysis. */
void drawPdfMixAnalysis(PdfDocument& document, const MixAnalysisReport& report, int language);

/** One section of the mix analysis: its title, the observations and then the metrics of `section` (all of them
    without a section), in list order. */
void drawMixAnalysisSection(PdfDocument& document, std::string_view title,
                            const std::vector<MixObservation>& observations, const std::vector<MixMetric>& metrics,
                            std::optional<MixSection> section, int language);

/** The semantic comparison: the counts as the heading's note, then each entry with its changes below it, kept
    on one page when they fit on one. */
void drawPdfSemanticDiff(PdfDocument& document, const AdmDiff& diff, int language);
} // namespace quillon

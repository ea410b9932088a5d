/*
 * Draws the report's tables and wrapped lists, from the delivery check to the semantic comparison.
 * The common pattern is to wrap the text first, work out the block's height from its line count,
 * start a new page if that does not fit, and then draw at the cursor and move it down. Wrapping
 * must therefore come before the page decision, and the position may be read only after it. The
 * section functions start with drawSectionHeading(), which secures room for the heading and the
 * first lines.
 */
#include "qc/pdf_report_sections.h"

#include <algorithm>

#include "model/adm_labels.h"
#include "qc/mix_vocabulary.h"
#include "qc/pdf_report.h"
#include "qc/pdf_text.h"
#include "qc/report_numbers.h"
#include "qc/report_texts.h"

namespace quillon
{
namespace
{
// The same left edge and width as the loudness table's rows, so the striped bands line up
// throughout the report; change them together.
constexpr double rowLeft = 36.0;
constexpr double rowWidth = 523.0;
constexpr double bottom = PdfDocument::contentBottom;

bool noRoomFor(const PdfDocument& document, double height)
{
    // The same test as ensureSpace(), but without starting a page. A row that ends exactly at the
    // limit still fits: 768 + 14 = 782.
    return document.pages.empty() || document.cursorY + height > bottom;
}

/** Before each line of a block that was given a fresh page and still does not fit on it: the rest goes on to
    the next page instead of running below the footer, where no reader would see it. */
void continueOnNextPage(PdfDocument& document, double lineHeight)
{
    // For a block that passed its check as a whole this does nothing, since the block's height
    // already includes its lines.
    if (noRoomFor(document, lineHeight))
        document.newPage();
}

const char* trackKindName(TrackKind kind, int language)
{
    switch (kind)
    {
    case TrackKind::speaker:
        return "Bed";
    case TrackKind::lfe:
        return "LFE";
    case TrackKind::object:
        return pickText(language, "Object", "Objet");
    default:
        return pickText(language, "Track", "Piste");
    }
}

PdfColour observationColour(ObservationSeverity severity)
{
    switch (severity)
    {
    case ObservationSeverity::Check:
        return pdfPalette::warnAmber;
    case ObservationSeverity::Important:
        return pdfPalette::importantYellow;
    case ObservationSeverity::Note:
        return pdfPalette::accent;
    default:
        return pdfPalette::muted;
    }
}

void drawObservation(PdfDocument& document, const MixObservation& observation, int language)
{
    const std::string head = shownText(observation.title, language) + "  (" +
                             shownText(measurementKindName(observation.kind), language) + ")";
    // 445 points is the column from 110 to the right text edge at 555. The badge on the left
    // covers 40 to 102.
    const std::vector<std::string> headLines = wordWrapText(head, 445, 8.5);
    std::vector<std::string> bodyLines;
    // Goes through pointers because a list of the texts themselves would copy them. The order here
    // is the order on the page, and an empty text leaves no blank line.
    for (const BilingualText* text : {&observation.detail, &observation.why, &observation.listen})
    {
        const std::string& shown = shownText(*text, language);
        if (shown.empty())
            continue;
        for (auto& line : wordWrapText(shown, 445, 8))
            bodyLines.push_back(std::move(line));
    }
    // One head line and three body lines need 12 + 31.5 + 6 = 49.5 points, so the observation
    // moves to a new page once the cursor is past 732.5. The factors must match the line steps
    // used below.
    if (noRoomFor(document, 12.0 * headLines.size() + 10.5 * bodyLines.size() + 6))
        document.newPage();
    // Drawn after the page decision, so the badge lands on the same page as the first head line.
    document.drawBadge(40, document.cursorY - 1, 62, observationColour(observation.severity),
                       shownText(observationSeverityName(observation.severity), language), 6.5);
    for (const auto& line : headLines)
    {
        continueOnNextPage(document, 12);
        document.drawText(110, document.cursorY, 8.5, true, pdfPalette::ink, line);
        document.cursorY += 12;
    }
    for (const auto& line : bodyLines)
    {
        continueOnNextPage(document, 10.5);
        document.drawText(110, document.cursorY, 8, false, pdfPalette::muted, line);
        document.cursorY += 10.5;
    }
    document.cursorY += 4;
}

void drawMetric(PdfDocument& document, const MixMetric& metric, int language)
{
    // Label and value are shortened instead of wrapped, so a metric is one line and this single
    // check is enough.
    if (noRoomFor(document, 12))
        document.newPage();
    document.drawText(48, document.cursorY, 8, false, pdfPalette::ink,
                      ellipsizeText(shownText(metric.label, language), 300, 8, false));
    // The columns are kept apart by the width limits: the label ends by 348, the value runs from
    // 360 to 490 at most, and the kind is set against the right edge at 555.
    document.drawText(360, document.cursorY, 8, true, pdfPalette::ink,
                      ellipsizeText(shownText(metric.value, language), 130, 8, true));
    document.drawTextRight(555, document.cursorY, 7, false, pdfPalette::muted,
                           shownText(measurementKindName(metric.kind), language));
    document.cursorY += 11;
}
} // namespace

void drawPdfDeliveryCheck(PdfDocument& document, const DeliveryReport& delivery, int language)
{
    drawSectionHeading(document, pickText(language, "Delivery check", "Contrôle de livraison"), delivery.profileName);
    for (std::size_t r = 0; r < delivery.checks.size(); ++r)
    {
        const DeliveryCheck& check = delivery.checks[r];
        // Only the expected value may wrap, since name and value are shortened to one line; it
        // alone decides the height of the row.
        const std::vector<std::string> lines = wordWrapText(check.expected, 140, 8.5);
        // One line gives 11 + 6 = 17, two give 28 and three 39. The minimum keeps a row without an
        // expected text high enough for its badge.
        const double height = std::max(17.0, 11.0 * lines.size() + 6);
        if (noRoomFor(document, height))
            document.newPage();
        // The cells share this y; the cursor moves once, after the last of them.
        const double y = document.cursorY;
        // Striping follows the row's index in the list, so the pattern carries on across a page
        // break.
        if (r % 2 == 0)
            document.fillRect(rowLeft, y - 3, rowWidth, height, pdfPalette::zebra);
        document.drawBadge(40, y - 1, 54, pdfVerdictColour(check.verdict), deliveryVerdictName(check.verdict, language),
                           7);
        document.drawText(102, y, 9, false, pdfPalette::ink, ellipsizeText(check.name, 167, 9, false));
        document.drawText(275, y, 9, true,
                          check.verdict == DeliveryVerdict::Fail ? pdfPalette::failRed : pdfPalette::ink,
                          ellipsizeText(check.value, 134, 9, true));
        for (std::size_t k = 0; k < lines.size(); ++k)
            document.drawText(415, y + 0.5 + 11.0 * k, 8.5, false, pdfPalette::muted, lines[k]);
        document.cursorY += height;
    }
}

void drawPdfChannels(PdfDocument& document, const AudioAnalysis& analysis, const DeliveryProfile* profile, int language)
{
    drawSectionHeading(document, pickText(language, "Channels", "Canaux"),
                       pickText(language, "true peak / sample peak / RMS over the whole file",
                                "true peak / crête échantillon / RMS sur tout le fichier"));
    // The column heads need no room check: the heading has secured 110 points and used at most 47
    // of them. They are drawn once and not repeated on later pages.
    const double headY = document.cursorY;
    document.drawText(40, headY, 7.5, true, pdfPalette::muted, "#");
    document.drawText(64, headY, 7.5, true, pdfPalette::muted, pickText(language, "TRACK", "PISTE"));
    document.drawText(260, headY, 7.5, true, pdfPalette::muted, pickText(language, "KIND", "TYPE"));
    document.drawText(320, headY, 7.5, true, pdfPalette::muted, "TRUE PEAK");
    document.drawText(410, headY, 7.5, true, pdfPalette::muted, pickText(language, "SAMPLE PEAK", "CRÊTE ÉCH."));
    document.drawText(490, headY, 7.5, true, pdfPalette::muted, "RMS");
    document.cursorY += 13;

    // The fallback equals the default true-peak target of the loudness section, so both sections
    // judge by the same limit when there is no profile.
    const float threshold = profile ? profile->maxTruePeakDbtp : -1.0f;
    // Also protects the conversion below: a negative count would turn into a huge unsigned one and
    // no longer limit the rows.
    if (analysis.channels <= 0)
        return;
    // The smaller of the two counts, so that channelLevels is never read past its end and no more
    // rows appear than the file has channels.
    const std::size_t rows = std::min(analysis.channelLevels.size(), static_cast<std::size_t>(analysis.channels));
    for (std::size_t i = 0; i < rows; ++i)
    {
        if (noRoomFor(document, 14))
            document.newPage();
        const double y = document.cursorY;
        if (i % 2 == 0)
            document.fillRect(rowLeft, y - 3, rowWidth, 14, pdfPalette::zebra);
        // A track table shorter than the channel list (never made so by the analysis) shows the bare index.
        const TrackRow row = i < analysis.tracks.size() ? analysis.tracks[i] : TrackRow{};
        const std::string name = i < analysis.tracks.size() ? row.name : "Track " + std::to_string(i + 1);
        document.drawText(40, y, 8.5, false, pdfPalette::muted, std::to_string(i + 1));
        document.drawText(64, y, 8.5, false, pdfPalette::ink, ellipsizeText(name, 190, 8.5, false));
        document.drawText(260, y, 8.5, false, pdfPalette::muted, trackKindName(row.kind, language));
        const ChannelLevels& levels = analysis.channelLevels[i];
        // Only the true peak is judged against the limit; sample peak and RMS keep the normal
        // colour whatever their level.
        const bool over = hasLevelValue(levels.truePeakDb) && levels.truePeakDb >= threshold;
        document.drawText(320, y, 8.5, true, over ? pdfPalette::failRed : pdfPalette::ink,
                          formatValueWithUnit(levels.truePeakDb, "dBTP", language));
        document.drawText(410, y, 8.5, false, pdfPalette::ink,
                          formatValueWithUnit(levels.samplePeakDb, "dBFS", language));
        document.drawText(490, y, 8.5, false, pdfPalette::ink, formatValueWithUnit(levels.rmsDb, "dBFS", language));
        document.cursorY += 14;
    }
}

void drawPdfQualityControl(PdfDocument& document, const QcReport* qc, int language)
{
    // Stays empty without a report, and the heading then leaves the note out.
    std::string note;
    if (qc)
        note = std::string(pickText(language, "verdict: ", "verdict : ")) + severityName(qc->worstSeverity, language);
    drawSectionHeading(document, pickText(language, "ADM quality control", "Contrôle qualité ADM"), note);
    if (!qc)
    {
        document.drawText(40, document.cursorY, 9, false, pdfPalette::muted,
                          pickText(language, "(no QC data)", "(pas de données QC)"));
        document.cursorY += 14;
        // The findings are read through the pointer below, so a null report must leave here.
        return;
    }
    for (const QcFinding& finding : qc->findings)
    {
        // The text column runs from 104 to 555, 451 points. A report without findings shows just
        // the heading with its verdict.
        const std::vector<std::string> lines = wordWrapText(shownFindingText(finding, language), 451, 8.5);
        if (noRoomFor(document, 12.0 * lines.size() + 4))
            document.newPage();
        // The badge marks the first line of the finding; lines that run on to another page
        // continue without it.
        document.drawBadge(40, document.cursorY - 1, 56, pdfSeverityColour(finding.severity),
                           severityName(finding.severity, language), 7);
        for (const auto& line : lines)
        {
            continueOnNextPage(document, 12);
            document.drawText(104, document.cursorY, 8.5, false, pdfPalette::ink, line);
            document.cursorY += 12;
        }
        document.cursorY += 2;
    }
}

void drawMixAnalysisSection(PdfDocument& document, std::string_view title,
                            const std::vector<MixObservation>& observations, const std::vector<MixMetric>& metrics,
                            std::optional<MixSection> section, int language)
{
    // The title takes 15 points; the rest of the 40 gives a first short entry a place below it, so
    // the title is less often left alone at the foot of a page.
    if (noRoomFor(document, 40))
        document.newPage();
    document.drawText(40, document.cursorY, 10, true, pdfPalette::ink, title);
    document.cursorY += 15;
    // Without a section every entry is drawn, as the comparison lists need. With one, the entries
    // of other sections are passed over and the order of the list is kept. The title stays even if
    // nothing matches.
    for (const MixObservation& observation : observations)
        if (!section || observation.section == *section)
            drawObservation(document, observation, language);
    for (const MixMetric& metric : metrics)
        if (!section || metric.section == *section)
            drawMetric(document, metric, language);
    document.cursorY += 6;
}

void drawPdfMixAnalysis(PdfDocument& document, const MixAnalysisReport& report, int language)
{
    drawSectionHeading(document, pickText(language, "Mix analysis", "Analyse du mix"),
                       pickText(language, "MEASURED / ESTIMATED (computed by Quillon) / INTERPRETATION",
                                "MESURÉ / ESTIMÉ (calculé par Quillon) / INTERPRÉTATION"));
    // Each round goes through the complete lists again and picks out its own section, so an entry
    // is drawn only if its section is part of mixSectionsInOrder.
    for (const MixSection section : mixSectionsInOrder)
        drawMixAnalysisSection(document, shownText(mixSectionTitle(section), language), report.observations,
                               report.metrics, section, language);
    if (report.hasComparison)
        drawMixAnalysisSection(document,
                               pickText(language, "Immersive / stereo comparison", "Comparaison immersif / stéréo"),
                               report.comparisonObservations, report.comparisonMetrics, std::nullopt, language);

    // Enough for the title's 14 points and one line of text below it.
    if (noRoomFor(document, 30))
        document.newPage();
    document.drawText(40, document.cursorY, 10, true, pdfPalette::ink, pickText(language, "Limits", "Limites"));
    document.cursorY += 14;
    for (const BilingualText& limit : report.limits)
        for (const auto& line : wordWrapText("- " + shownText(limit, language), 515, 8))
        {
            // Checked line by line, so a long limit may be divided between two pages, unlike an
            // observation, which is kept together where it fits on one.
            if (noRoomFor(document, 11))
                document.newPage();
            document.drawText(40, document.cursorY, 8, false, pdfPalette::muted, line);
            document.cursorY += 10.5;
        }
}

void drawPdfSemanticDiff(PdfDocument& document, const AdmDiff& diff, int language)
{
    const bool french = language == 1;
    const std::string summary = hasAdmDifferences(diff)
                                    ? admDiffSummary(diff, language)
                                    : pickText(language, "no semantic differences", "aucune différence sémantique");
    drawSectionHeading(document, pickText(language, "Semantic diff (A vs B)", "Comparaison sémantique (A / B)"),
                       summary);
    for (const AdmDiffEntry& entry : diff.entries)
    {
        std::string line = std::string("[") + diffKindSign(entry.kind) + "] " + translateAdmLabel(entry.label, french);
        if (!entry.path.empty())
            line += "  (" + translateAdmLabel(entry.path, french) + ")";
        // Keeps an entry together with its changes: three of them need 33 + 12 = 45 points. A
        // longer list than a page can hold is continued by the check inside the loop.
        if (noRoomFor(document, 11.0 * entry.changes.size() + 12))
            document.newPage();
        // Shortened to one line, because the height worked out above allows just 12 points for it.
        document.drawText(40, document.cursorY, 8.5, false, pdfPalette::ink, ellipsizeText(line, 515, 8.5, false));
        document.cursorY += 12;
        for (const AttributeChange& change : entry.changes)
        {
            continueOnNextPage(document, 11);
            const std::string text = change.name + ": " + noneIfEmpty(change.oldValue, language) + " -> " +
                                     noneIfEmpty(change.newValue, language);
            // Indented by 16 points under its entry; 499 is what then remains up to the right text
            // edge at 555.
            document.drawText(56, document.cursorY, 8, false, pdfPalette::muted, ellipsizeText(text, 499, 8, false));
            document.cursorY += 11;
        }
    }
}
} // namespace quillon

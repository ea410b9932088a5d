/*
 * Lays out the report from top to bottom and holds the drawing helpers that its other sections
 * share. buildQcPdfReport() opens the first page, draws the header band, runs the sections in a
 * fixed order and returns the serialised bytes. The sections pass their position on through the
 * document's cursorY: each starts at the cursor and leaves it below what it drew. The header band
 * has to come first, since it draws at fixed positions and then sets the cursor.
 */
#include "qc/pdf_report.h"

#include <algorithm>
#include <cmath>

#include "model/number_text.h"
#include "qc/pdf_report_sections.h"
#include "qc/pdf_text.h"
#include "qc/report_numbers.h"

namespace quillon
{
namespace
{
constexpr double textLeft = 40.0;
constexpr double textRight = 555.0;
// Row backgrounds reach 4 points beyond the text on both sides: 36 to 559 around text from 40 to
// 555.
constexpr double rowLeft = 36.0;
constexpr double rowWidth = 523.0;
/** A section heading starts a new page unless this much room is left below the cursor. */
constexpr double headingRoom = 110.0;

// The short-term graph.
constexpr double plotLeft = 68.0;
// 68 + 487 = 555, so the plot ends at textRight; the level labels stand to its left and end at 64.
constexpr double plotWidth = 487.0;
constexpr double plotHeight = 150.0;
// Floor and range together put the top of the plot at 0 LUFS. plotY() clamps to that 0 directly,
// so a change of scale must touch all three.
constexpr double plotFloorLufs = -50.0;
constexpr double plotRangeLu = 50.0;
/** Each curve keeps about this many points, whatever the length of the series. */
constexpr std::size_t curvePointBudget = 600;

// The limits used when the report has no delivery profile.
constexpr float defaultTargetLufs = -18.0f;
constexpr float defaultTargetTruePeak = -1.0f;

// Maps a level to the page, louder being higher. With top = 100, -18 LUFS lies 32 / 50 * 150 = 96
// points above the plot's bottom edge at 250, so at y = 154. Levels outside -50 to 0 are drawn on
// the frame.
double plotY(double top, double lufs)
{
    return top + plotHeight - (std::clamp(lufs, plotFloorLufs, 0.0) - plotFloorLufs) / plotRangeLu * plotHeight;
}

/** The plot's x of a time; a point stamped a little past the duration (a render's last block) stays inside. */
double plotX(double seconds, double durationSeconds)
{
    // Divides by the duration, so callers must make sure that it is above zero.
    return plotLeft + std::clamp(seconds / durationSeconds, 0.0, 1.0) * plotWidth;
}

/** The format line's text is cut at this many bytes, on a character boundary. */
constexpr std::size_t formatLineBytes = 199;

std::string cutOnCharacter(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte (binary
    // 10xxxxxx), the cut would split a character, so it moves back to that character's first byte.
    // With an "é" in bytes 198 and 199 and a limit of 199, the cut moves to 198 and the whole
    // letter goes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

void drawHeaderVerdict(PdfDocument& document, const ReportData& data)
{
    const int language = data.language;
    const char* caption = pickText(language, "QC VERDICT", "VERDICT QC");
    std::string text = "N/A";
    PdfColour colour = pdfPalette::muted;
    // The delivery verdict takes the place of the QC one even when the QC severity is worse; the
    // latter still appears in the heading of the ADM section.
    if (data.delivery)
    {
        caption = pickText(language, "DELIVERY VERDICT", "VERDICT DE LIVRAISON");
        text = deliveryVerdictName(data.delivery->verdict, language);
        colour = pdfVerdictColour(data.delivery->verdict);
    }
    else if (data.qc)
    {
        text = severityName(data.qc->worstSeverity, language);
        colour = pdfSeverityColour(data.qc->worstSeverity);
    }
    document.drawText(435, 22, 8, false, {0.7, 0.78, 0.86}, caption);
    document.drawBadge(435, 36, 120, colour, text, 16);
}

/** One value cell of the loudness table: red with "  > target" when a limit is given and the value reaches it. */
void drawLoudnessCell(PdfDocument& document, double x, float value, const char* unit, float limit, int language)
{
    // The limit is tested too, because a row without one carries -1000, which lies below any real
    // reading and would turn the cell red by the comparison alone.
    const bool over = hasLevelValue(limit) && hasLevelValue(value) && value >= limit;
    std::string text = formatValueWithUnit(value, unit, language);
    if (over)
        text += pickText(language, "  > target", "  > cible");
    document.drawText(x, document.cursorY, 10, true, over ? pdfPalette::failRed : pdfPalette::ink, text);
}

std::string formatLine(const AudioAnalysis& analysis, float targetLufs, float targetTp, int language)
{
    const bool french = language == 1;
    std::string line = std::to_string(analysis.channels);
    line += pickText(language, " channels   |   ", " canaux   |   ");
    line += formatFixed(analysis.sampleRate, 0, language);
    line += " Hz / " + std::to_string(analysis.bitsPerSample) + " bit   |   ";
    line += french ? "durée " : "duration ";
    line += formatFixed(analysis.durationSeconds, 1, language);
    line += pickText(language, " s   |   targets: ", " s   |   cibles : ");
    line += formatFixed(targetLufs, 1, language) + " LUFS, ";
    line += formatFixed(targetTp, 1, language) + " dBTP";
    // The limit counts bytes, so accented letters in the French text use up two each.
    return cutOnCharacter(std::move(line), formatLineBytes);
}

void drawShortTermGraph(PdfDocument& document, const AudioAnalysis& analysis, const MixRender* render,
                        const std::string& layout, float targetLufs, int language)
{
    // Covers the 172 points the graph takes, so that it is never split. The top is read
    // afterwards, since this call may move the cursor to a new page.
    document.ensureSpace(190);
    const double top = document.cursorY;
    const double duration = analysis.durationSeconds;
    document.strokeRect(plotLeft, top, plotWidth, plotHeight, pdfPalette::grid, 0.6);
    // The grid comes first, then the curves, then the target line, because later strokes cover
    // earlier ones.
    for (int v = -50; v <= 0; v += 10)
    {
        const double y = plotY(top, v);
        document.drawLine(plotLeft, y, textRight, y, pdfPalette::grid, 0.4, false);
        // Raising the label by 4 points centres its 7-point text roughly on the grid line.
        document.drawTextRight(64, y - 4, 7, false, pdfPalette::muted, std::to_string(v));
    }
    for (int i = 0; i <= 6; ++i)
    {
        const double t = i * duration / 6.0;
        // The labels start at their time, so the last one is moved 26 points left, from 555 to
        // 529, to end near the frame's edge. For a file of 120 seconds they stand at 0, 20, 40 and
        // so on up to 120.
        const double x = plotX(t, duration) - (i == 6 ? 26.0 : 0.0);
        document.drawText(x, top + 154, 7, false, pdfPalette::muted, formatMinutesSeconds(t));
    }
    // The bed curve is drawn before the full mix, which therefore stays visible where the two
    // overlap.
    if (analysis.hasBed)
        document.drawPolyline(
            loudnessGraphPoints(analysis.loudnessSeries, &LoudnessPoint::bedShortTermLufs, duration, top),
            pdfPalette::warnAmber, 0.9);
    if (render)
        document.drawPolyline(
            loudnessGraphPoints(render->loudnessSeries, &LoudnessPoint::fullMixShortTermLufs, duration, top),
            pdfPalette::accent, 1.1);
    const double targetY = plotY(top, targetLufs);
    document.drawLine(plotLeft, targetY, textRight, targetY, pdfPalette::failRed, 0.8, true);
    if (analysis.hasBed)
        document.drawText(74, top + 5, 7.5, true, pdfPalette::warnAmber,
                          pickText(language, "bed short-term (exact)", "bed court terme (exact)"));
    if (render)
    {
        const std::string legend = language == 1 ? "mix complet court terme (rendu " + layout + ")"
                                                 : "full mix short-term (" + layout + " render)";
        document.drawText(198, top + 5, 7.5, true, pdfPalette::accent, legend);
    }
    // Sits just above the dashed line and ends 4 points inside the frame. It follows targetY, so
    // it moves with the profile's limit.
    document.drawTextRight(551, targetY - 10, 7.5, true, pdfPalette::failRed,
                           pickText(language, "target ", "cible ") + formatValueWithUnit(targetLufs, "LUFS", language));
    // The plot's 150 points plus 22 for the time labels below it.
    document.cursorY = top + 172;
}
} // namespace

PdfColour pdfVerdictColour(DeliveryVerdict verdict)
{
    switch (verdict)
    {
    case DeliveryVerdict::Pass:
        return pdfPalette::passGreen;
    case DeliveryVerdict::Warn:
        return pdfPalette::warnAmber;
    case DeliveryVerdict::Fail:
        return pdfPalette::failRed;
    default:
        return pdfPalette::muted;
    }
}

PdfColour pdfSeverityColour(std::int32_t severity)
{
    switch (severity)
    {
    case qcSeverityFail:
        return pdfPalette::failRed;
    case qcSeverityWarn:
        return pdfPalette::warnAmber;
    case qcSeverityImportant:
        return pdfPalette::importantYellow;
    // A severity code without a case of its own ends up here and looks like a pass, so a new code
    // needs its own case.
    default:
        return pdfPalette::passGreen;
    }
}

const char* pickText(int language, const char* english, const char* french)
{
    return language == 1 ? french : english;
}

void drawSectionHeading(PdfDocument& document, std::string_view title, std::string_view note)
{
    // Keeps a heading from standing alone at the foot of a page while its content starts on the
    // next one.
    document.ensureSpace(headingRoom);
    document.cursorY += 10;
    document.drawText(textLeft, document.cursorY, 12, true, pdfPalette::accent, title);
    if (!note.empty())
    {
        const double titleWidth = pdfTextWidth(utf8ToWinAnsi(title), 12, true);
        const double noteWidth = pdfTextWidth(utf8ToWinAnsi(note), 8, false);
        // Both share the line if at least 16 points stay between them. With a title 200 wide, a
        // note of 290 fits (546 of 555), while one of 300 reaches 556 and moves to its own line.
        if (titleWidth + textLeft + 16 + noteWidth <= textRight)
            document.drawTextRight(textRight, document.cursorY + 2, 8, false, pdfPalette::muted, note);
        else
        {
            document.cursorY += 15;
            document.drawText(textLeft, document.cursorY, 8, false, pdfPalette::muted, note);
            // Taking back 3 of the 15 points lets the rule follow the smaller note more closely;
            // the extra line costs 12 points in all.
            document.cursorY -= 3;
        }
    }
    // From the cursor at entry, a heading takes 10 + 17 + 8 = 35 points, or 47 with the note on
    // its own line.
    document.cursorY += 17;
    document.drawLine(textLeft, document.cursorY, textRight, document.cursorY, pdfPalette::accent, 0.8, false);
    document.cursorY += 8;
}

std::vector<std::pair<double, double>> loudnessGraphPoints(const std::vector<LoudnessPoint>& series,
                                                           float LoudnessPoint::*value, double durationSeconds,
                                                           double top)
{
    std::vector<std::pair<double, double>> points;
    // Written as a negated comparison so that a NaN duration is turned away along with zero and
    // negative ones.
    if (!(durationSeconds > 0.0))
        return points;
    // The minimum of 1 keeps a series shorter than 600 from getting a stride of 0, which would
    // divide by zero below and never advance the loop. The division rounds down: 1800 points give
    // stride 3 and 600 samples, 1799 give stride 2 and 900.
    const std::size_t stride = std::max<std::size_t>(1, series.size() / curvePointBudget);
    points.reserve(series.size() / stride + 1);
    for (std::size_t i = 0; i < series.size(); i += stride)
    {
        const LoudnessPoint& point = series[i];
        // A sample without a level is left out, so the curve runs straight from the point before
        // it to the one after it instead of breaking off.
        if (hasLevelValue(point.*value))
            points.emplace_back(plotX(point.timeSeconds, durationSeconds), plotY(top, point.*value));
    }
    return points;
}

void drawPdfHeaderBand(PdfDocument& document, const ReportData& data)
{
    const int language = data.language;
    // Painted before the texts, which it would otherwise cover. It spans the full page width.
    document.fillRect(0, 0, 595, 92, pdfPalette::band);
    document.drawText(40, 26, 20, true, {0.15, 0.89, 1.0}, "QUILLON");
    document.drawText(168, 31, 11, false, {0.8, 0.88, 0.95},
                      pickText(language, "QC, Loudness & Delivery Report", "Rapport QC, loudness et livraison"));
    document.drawText(40, 56, 9, false, {0.7, 0.78, 0.86},
                      pickText(language, "File: ", "Fichier : ") + ellipsizeText(data.fileName, 330, 9, false));
    std::string information;
    if (!data.generatedAt.empty())
        information += pickText(language, "Generated: ", "Généré le : ") + data.generatedAt;
    if (!data.comparedWith.empty())
    {
        // The separator is needed only when the generation time is there as well; with just the
        // compared file the line starts at its label.
        if (!information.empty())
            information += "   |   ";
        information += pickText(language, "Compared with: ", "Comparé avec : ") + data.comparedWith;
    }
    if (!information.empty())
        document.drawText(40, 70, 8.5, false, {0.6, 0.68, 0.76}, ellipsizeText(information, 360, 8.5, false));
    drawHeaderVerdict(document, data);
    // Leaves 18 points of white below the band, which ends at 92.
    document.cursorY = 110;
}

void drawPdfLoudnessSection(PdfDocument& document, const AudioAnalysis& analysis, const ReportData& data)
{
    const int language = data.language;
    const MixRender* render = measuredRender(data);
    // Without a measured render the mix column is still drawn, from default results, so the table
    // keeps its shape.
    const LoudnessResults fullMix = render ? render->loudness : LoudnessResults{};
    // The name stands in the mix badge even while no render exists, hence the fallback.
    const std::string layout = render ? render->layout : std::string("7.1.4");
    // The two limits are chosen once and handed to the table, the format line and the graph, so
    // all three show the same targets.
    const float targetLufs = data.profile ? data.profile->maxIntegratedLufs : defaultTargetLufs;
    const float targetTp = data.profile ? data.profile->maxTruePeakDbtp : defaultTargetTruePeak;
    const bool french = language == 1;

    std::string note = french ? "Bed = pistes du bed telles qu'enregistrées (EXACTE)   |   Mix complet = "
                              : "Bed = bed tracks as recorded (EXACT)   |   Full mix = ";
    if (render)
        note += french ? "rendu " + layout + " de Quillon, BS.1770-5 annexe 4"
                       : "Quillon's " + layout + " render, BS.1770-5 Annex 4";
    else
        note += french ? "en attente (rendu en cours)" : "pending (render in progress)";
    drawSectionHeading(document, "Loudness  (ITU-R BS.1770 / EBU R128)", note);

    if (analysis.hasBed)
        document.drawBadge(240, document.cursorY, 110, pdfPalette::passGreen,
                           pickText(language, "BED - EXACT", "BED - EXACTE"), 7.5);
    document.drawBadge(400, document.cursorY, 150, pdfPalette::warnAmber,
                       french ? "MIX - RENDU " + layout : "MIX - " + layout + " RENDER", 7.5);
    document.cursorY += 20;

    // One table line: the label in both languages, the two readings, their unit and the limit that
    // applies to both columns.
    struct Row
    {
        const char* english;
        const char* french;
        float bed;
        float mix;
        const char* unit;
        float limit;
    };
    constexpr float noLimit = -1000.0f;
    const LoudnessResults& bed = analysis.bedLoudness;
    const Row rows[] = {
        {"Integrated", "Intégrée", bed.integrated, fullMix.integrated, "LUFS", targetLufs},
        {"True peak", "True peak", bed.truePeak, fullMix.truePeak, "dBTP", targetTp},
        {"Loudness range", "Plage de loudness (LRA)", bed.loudnessRange, fullMix.loudnessRange, "LU", noLimit},
        {"Max short-term", "Max court terme", bed.maxShortTerm, fullMix.maxShortTerm, "LUFS", noLimit},
        {"Max momentary", "Max momentanée", bed.maxMomentary, fullMix.maxMomentary, "LUFS", noLimit},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& row = rows[i];
        // The band starts 3 points above the text and is as high as the row step of 17, so
        // neighbouring rows meet without a gap. It has to be drawn before the row's text.
        if (i % 2 == 0)
            document.fillRect(rowLeft, document.cursorY - 3, rowWidth, 17, pdfPalette::zebra);
        document.drawText(40, document.cursorY, 9.5, false, pdfPalette::ink,
                          pickText(language, row.english, row.french));
        // Without a bed the column stays empty, and its badge above is left out too.
        if (analysis.hasBed)
            drawLoudnessCell(document, 240, row.bed, row.unit, row.limit, language);
        drawLoudnessCell(document, 400, row.mix, row.unit, row.limit, language);
        document.cursorY += 17;
    }
    document.cursorY += 6;

    document.drawText(40, document.cursorY, 8, false, pdfPalette::muted,
                      formatLine(analysis, targetLufs, targetTp, language));
    document.cursorY += 12;

    std::string peaks = pickText(language, "File tracks (bed + objects, no render): true peak ",
                                 "Pistes du fichier (bed + objets, sans rendu) : true peak ");
    peaks += formatValueWithUnit(analysis.allTracksLoudness.truePeak, "dBTP", language);
    peaks += pickText(language, ", sample peak ", ", crête échantillon ");
    peaks += formatValueWithUnit(analysis.allTracksLoudness.samplePeak, "dBFS", language);
    document.drawText(40, document.cursorY, 8, false, pdfPalette::muted, peaks);
    document.cursorY += 18;

    // The graph divides by the duration to place its time labels, so it may be called only when
    // that is positive.
    if (!analysis.loudnessSeries.empty() && analysis.durationSeconds > 0.0)
        drawShortTermGraph(document, analysis, render, layout, targetLufs, language);
}

std::string buildQcPdfReport(const ReportData& data)
{
    PdfDocument document;
    // The header band does not ask for a page itself, and drawing into a document without one
    // writes nothing.
    document.newPage();
    drawPdfHeaderBand(document, data);
    // Null when there is no successful analysis; the loudness and channel sections are then left
    // out and the others still drawn.
    const AudioAnalysis* analysis = successfulAnalysis(data);
    if (analysis)
        drawPdfLoudnessSection(document, *analysis, data);
    if (data.delivery)
        drawPdfDeliveryCheck(document, *data.delivery, data.language);
    if (analysis && !analysis->channelLevels.empty())
        drawPdfChannels(document, *analysis, data.profile, data.language);
    // Called without a check because the function accepts a null report and prints a placeholder
    // line, so the section is never missing.
    drawPdfQualityControl(document, data.qc, data.language);
    if (data.mixAnalysis && data.mixAnalysis->valid)
        drawPdfMixAnalysis(document, *data.mixAnalysis, data.language);
    if (data.diff)
        drawPdfSemanticDiff(document, *data.diff, data.language);
    return document.serialise();
}
} // namespace quillon

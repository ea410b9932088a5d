// How the Loudness page paints: the exported-file block, the short-term graph and the live block. Painting reads
// the page's members, the theme, the language and the font, and changes nothing.

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/binaural_calibration.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/loudness_view.h"

namespace quillon
{
namespace
{
// Shared by the card titles, the column titles and the badges. `paintLoudnessColumn` measures its
// title and badge with fonts built from this same value, so the widths it compares match the text
// it draws.
constexpr float titleKerning = 0.12f;

/** A number with one decimal and a decimal point whatever the locale; a non-finite number gives 0.0. */
juce::String oneDecimal(float value)
{
    // The finite test stands in front of the conversion so that a NaN or an infinity cannot reach
    // the text.
    return juce::String(std::isfinite(value) ? value : 0.0f, 1);
}

/** The card of a block: panel, outline, accent bar and its title. */
void paintCardFrame(juce::Graphics& g, juce::Rectangle<float> block, juce::Colour colour, const juce::String& title)
{
    // Panel first, then outline and title over it. The title occupies y + 8 to y + 24, so the
    // content rectangles below, which start at y + 30 or y + 34, stay clear of it.
    fillCardPanel(g, block, 0.0f);
    drawCardPanel(g, block, colour, 0.0f);
    g.setColour(colour);
    g.setFont(appFont(11.0f, juce::Font::bold, titleKerning));
    g.drawText(title,
               juce::Rectangle<float>(block.getX() + 14.0f, block.getY() + 8.0f,
                                      std::max(0.0f, block.getWidth() - 28.0f), 16.0f),
               juce::Justification::centredLeft, false);
}

// Cuts a strip off the top and shrinks `area` in place, so successive calls stack rows downwards.
// The height is limited to what is left: asking for 20 px of a 12 px area returns 12 px and leaves
// an empty area, and further cuts then return strips of zero height. The area's height must not be
// negative, because `std::clamp` needs ordered bounds.
juce::Rectangle<float> cutTop(juce::Rectangle<float>& area, float height)
{
    return area.removeFromTop(std::clamp(height, 0.0f, area.getHeight()));
}

float textWidth(const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat(text);
}

/** The graph's mappings for a plot: level to y (-50 LUFS at the bottom, 0 at the top) and time to x. */
struct PlotMapping
{
    juce::Rectangle<float> plot;
    double duration;

    float y(float level) const
    {
        // Levels outside -50 to 0 are held at the plot's edges instead of leaving it. For example
        // -23 gives (27 / 50) = 0.54 of the height up from the bottom, so in a plot 100 px high it
        // lies 46 px below the top. A NaN would pass through the clamp, so callers with measured
        // values filter it first.
        return plot.getY() + plot.getHeight() - (std::clamp(level, -50.0f, 0.0f) + 50.0f) / 50.0f * plot.getHeight();
    }
    float x(double t) const
    {
        // The lower bound on the duration prevents a division by zero when there is no analysis or
        // an empty file. Unlike the level, the time is not limited: a time past the duration maps
        // to the right of the plot.
        return plot.getX() + static_cast<float>(t / std::max(duration, 0.001)) * plot.getWidth();
    }
};

/** The content of a block below its title: its cards' fixed margins. */
juce::Rectangle<float> fileBlockContent(juce::Rectangle<float> block)
{
    // For a block at least 60 px high this is its height minus 38: a 200 px block gives 162 px,
    // from y + 30 to y + 192. A lower block still gets 22 px of content height. `fileColumns` and
    // `paintFileBlock` both start from this rectangle, which keeps the columns and the footnote
    // aligned.
    return {block.getX() + 14.0f, block.getY() + 30.0f, std::max(0.0f, block.getWidth() - 28.0f),
            std::max(0.0f, std::max(0.0f, block.getHeight() - 60.0f) + 22.0f)};
}

juce::Rectangle<float> liveBlockContent(juce::Rectangle<float> block)
{
    // The margins are 16 px at the sides and 34 px above and below, so a block 400 px high leaves
    // 332 px of content.
    return {block.getX() + 16.0f, block.getY() + 34.0f, std::max(0.0f, block.getWidth() - 32.0f),
            std::max(0.0f, block.getHeight() - 68.0f)};
}

/** What the live block cuts from its content before the bar rows: bus line, note and gap. */
void cutLiveHeader(juce::Rectangle<float>& content, juce::Rectangle<float>* busLine, juce::Rectangle<float>* note)
{
    // The three cuts take 50 px in all when there is room. `liveRowsAreTall` and `paintLiveBlock`
    // share them, so both judge the same remaining height; a header line added in only one of them
    // would make the two disagree. A null output means the caller needs only the shortened
    // content.
    const juce::Rectangle<float> bus = cutTop(content, 16.0f);
    const juce::Rectangle<float> noteArea = cutTop(content, 30.0f);
    cutTop(content, 4.0f);
    if (busLine != nullptr)
        *busLine = bus;
    if (note != nullptr)
        *note = noteArea;
}

/** Stat area of a column card below its header and the 6 px gap, and its inner width. */
juce::Rectangle<float> columnStatArea(juce::Rectangle<float> column, juce::Rectangle<float>* header)
{
    // The insets are 14 px at the sides and 10 px above and below, and the header takes the next
    // 20 px. A column 300 by 156 px therefore leaves 272 by 116 px for its content.
    const float innerX = column.getX() + 14.0f;
    const float innerWidth = std::max(0.0f, column.getWidth() - 28.0f);
    const float top = column.getY() + 10.0f;
    const float innerHeight = std::max(0.0f, column.getHeight() - 20.0f);
    juce::Rectangle<float> inner(innerX, top, innerWidth, innerHeight);
    const juce::Rectangle<float> head = cutTop(inner, 20.0f);
    if (header != nullptr)
        *header = head;
    // The 6 px gap is still part of this rectangle: `columnRowsFor` and `paintLoudnessColumn` each
    // cut it before they divide the height among rows, and the two cuts must stay equal.
    return inner;
}
} // namespace

bool LoudnessView::isPresentLevel(float value) noexcept
{
    // Exactly -999 and the -1000 default of the live readings both count as absent. The finite
    // test also rejects positive infinity, which the comparison alone would accept.
    return std::isfinite(value) && value > -999.0f;
}

juce::String LoudnessView::formatLevel(float value, const juce::String& unit)
{
    // An empty unit leaves a trailing space after the number or the dashes; the caller that joins
    // two values trims it.
    if (!isPresentLevel(value))
        return "-- " + unit;
    return oneDecimal(value) + " " + unit;
}

juce::Colour LoudnessView::colourAgainstLimit(float value, float limit)
{
    // The limit itself already counts as reached: -23.0 against a limit of -23.0 is pink, -23.1 is
    // not.
    return isPresentLevel(value) && value >= limit ? ThemeColours::pink : ThemeColours::text;
}

float LoudnessView::levelBarX(juce::Rectangle<float> bar, float value)
{
    // A non-finite value is placed at the left end, and finite values are clamped to the bar. On a
    // bar 300 px wide, -23 gives 37 / 60 of the width, 185 px from the left; -1000 gives the left
    // edge and +3 the right edge.
    const float level = std::isfinite(value) ? value : -60.0f;
    return bar.getX() + bar.getWidth() * std::clamp((level + 60.0f) / 60.0f, 0.0f, 1.0f);
}

juce::Rectangle<float> LoudnessView::levelBarFill(juce::Rectangle<float> bar, float value)
{
    if (!isPresentLevel(value))
        return {};
    // The fill runs from the bar's left edge to the x of the value: -30 on a bar 200 px wide fills
    // 100 px. A present value at or below -60 gives a width of zero, which `drawLevelBar` treats
    // like no fill.
    const float end = levelBarX(bar, value);
    return {std::min(end, bar.getX()), bar.getY(), std::max(end - bar.getX(), 0.0f), bar.getHeight()};
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> LoudnessView::fileColumns(juce::Rectangle<float> block)
{
    const juce::Rectangle<float> content = fileBlockContent(block);
    // Up to 18 px at the bottom are kept for the footnotes that `paintFileBlock` draws under the
    // columns; in very low content the footnote takes all the height and the columns get none.
    const float footnote = std::min(content.getHeight(), 18.0f);
    const float columnHeight = content.getHeight() - footnote;
    // Two equal columns with a 14 px gap: content 614 px wide gives two columns of 300 px.
    const float columnWidth = (content.getWidth() - 14.0f) * 0.5f;
    return {{content.getX(), content.getY(), std::max(0.0f, columnWidth), columnHeight},
            {content.getX() + columnWidth + 14.0f, content.getY(),
             std::max(0.0f, content.getWidth() - columnWidth - 14.0f), columnHeight}};
}

LoudnessView::ColumnRows LoudnessView::columnRowsFor(juce::Rectangle<float> column)
{
    juce::Rectangle<float> stats = columnStatArea(column, nullptr);
    cutTop(stats, 6.0f);
    // A column must be 156 px high to reach 110 here, after 20 px of insets, 20 px of header and
    // the 6 px gap. Seen from the exported-file block, that is a height of 212 px: 38 px go to the
    // margins and 18 px to the footnote.
    if (stats.getHeight() >= 110.0f)
        return ColumnRows::tall;
    // The width tested is the one inside the insets, so the pair layout starts at a column width
    // of 288 px.
    return stats.getWidth() >= 260.0f ? ColumnRows::compactWithPair : ColumnRows::compactWithMaxRow;
}

bool LoudnessView::liveRowsAreTall(juce::Rectangle<float> block)
{
    juce::Rectangle<float> content = liveBlockContent(block);
    cutLiveHeader(content, nullptr, nullptr);
    // With 68 px of margins and 50 px of header, the tall rows start at a block height of 318 px.
    // `paintLiveBlock` tests the same 200 px after the same cuts, and the two numbers must change
    // together.
    return content.getHeight() >= 200.0f;
}

void LoudnessView::paint(juce::Graphics& g)
{
    // The background covers the whole component, so it has to come before the three blocks.
    g.fillAll(ThemeColours::background);
    paintFileBlock(g, fileArea);
    paintShortTermGraph(g, graphArea);
    paintLiveBlock(g, liveArea);
}

void LoudnessView::paintFileBlock(juce::Graphics& g, juce::Rectangle<float> block) const
{
    paintCardFrame(g, block, ThemeColours::accent, localisedText("EXPORTED FILE", "FICHIER EXPORTÉ"));
    const juce::Rectangle<float> content = fileBlockContent(block);

    // The message is chosen in order: the error of a failed analysis, then the status text, then
    // the load prompt. A status text is thus shown only while there is no analysis at all. The
    // return also guarantees the code below a non-null, successful analysis.
    if (analysis == nullptr || !analysis->ok)
    {
        juce::String message;
        if (analysis != nullptr)
            message =
                localisedText("Audio analysis failed: ", "Échec de l'analyse audio : ") + toJuceString(analysis->error);
        else if (statusText.isNotEmpty())
            message = statusText;
        else
            message = localisedText("Load an ADM file to measure its loudness.",
                                    "Charger un fichier ADM pour mesurer sa loudness.");
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(14.0f));
        g.drawText(message, content, juce::Justification::centred, true);
        return;
    }

    const auto [bedColumn, mixColumn] = fileColumns(block);
    const bool rendered = render != nullptr && render->ok;
    // A render that ended without a measurement leaves the full mix without values, not measuring for ever.
    const bool measuring = isFullMixMeasuring();
    // The render's own layout name is used in the badges and the footnote once it is there; until
    // then they show 7.1.4.
    const juce::String layout = rendered ? toJuceString(render->layout) : juce::String("7.1.4");

    // The bed has no short badge, so a narrow column keeps its full badge and gives up the title
    // instead.
    paintLoudnessColumn(g, bedColumn, analysis->bedLoudness, "BED", localisedText("EXACT", "EXACTE"), {},
                        ThemeColours::orange, analysis->hasBed,
                        localisedText("No bed channels in this file", "Aucun canal de bed dans ce fichier"));
    // Presence depends on `measuring`, not on `rendered`. A render that ended without a result
    // therefore passes default results through the normal rows, while the "measuring" text appears
    // only as long as a measurement is still to come.
    paintLoudnessColumn(
        g, mixColumn, rendered ? render->loudness : LoudnessResults{}, localisedText("FULL MIX", "MIX COMPLET"),
        uiLanguage.load() == 1 ? "RENDU " + layout + " QUILLON" : "QUILLON " + layout + " RENDER",
        uiLanguage.load() == 1 ? "RENDU " + layout : layout + " RENDER", ThemeColours::accent, !measuring,
        localisedText("Measuring the 7.1.4 render...", "Mesure du rendu 7.1.4 en cours..."));

    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(11.0f));
    // The columns end where the footnote strip starts, so its height is whatever `fileColumns`
    // kept back from the content.
    const float footnoteTop = bedColumn.getBottom();
    const float footnoteHeight = content.getBottom() - footnoteTop;
    g.drawText(localisedText("Bed tracks as recorded", "Pistes du bed telles qu'enregistrées"),
               juce::Rectangle<float>(bedColumn.getX(), footnoteTop, bedColumn.getWidth(), footnoteHeight),
               juce::Justification::centredLeft, true);
    const juce::String renderNote =
        uiLanguage.load() == 1 ? "Rendu " + layout +
                                     juce::String::fromUTF8(" de Quillon, hauteurs repliées à -3 dB "
                                                            "(BS.1770-5 annexe 4)")
                               : "Quillon's " + layout + " render, heights folded at -3 dB (BS.1770-5 Annex 4)";
    // The note is longer than the bed's, so it may be squeezed horizontally to 85 % on its single
    // line before it is shortened.
    g.drawFittedText(
        renderNote,
        juce::Rectangle<float>(mixColumn.getX(), footnoteTop, mixColumn.getWidth(), footnoteHeight).toNearestInt(),
        juce::Justification::centredLeft, 1, 0.85f);
}

void LoudnessView::paintLoudnessColumn(juce::Graphics& g, juce::Rectangle<float> column,
                                       const LoudnessResults& readings, const juce::String& title,
                                       const juce::String& badge, const juce::String& shortBadge, juce::Colour colour,
                                       bool present, const juce::String& emptyText) const
{
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(column, 6.0f);
    // The cast selects the 0 to 255 overload of `withAlpha`; the float overload expects 0 to 1.
    // 0x80 is about half opaque.
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x80)));
    g.drawRoundedRectangle(column, 6.0f, 1.0f);

    juce::Rectangle<float> header;
    juce::Rectangle<float> content = columnStatArea(column, &header);
    const float innerWidth = header.getWidth();

    const juce::Font titleFont = appFont(11.0f, juce::Font::bold, titleKerning);
    const juce::Font badgeFont = appFont(10.0f, juce::Font::bold, titleKerning);
    const float titleWidth = textWidth(titleFont, title) + 10.0f;
    juce::String shownBadge = badge;
    float badgeWidth = textWidth(badgeFont, shownBadge) + 16.0f;
    // The badge has priority over the title. With 200 px inside, a title needing 80 px and a badge
    // of 150 px do not fit, so the short badge is tried; at 100 px it leaves 100 px for the title
    // and both are drawn.
    if (titleWidth + badgeWidth > innerWidth && shortBadge.isNotEmpty())
    {
        shownBadge = shortBadge;
        badgeWidth = textWidth(badgeFont, shownBadge) + 16.0f;
    }
    // If even the chosen badge is wider than the header, no pill is drawn and the title keeps the
    // full width.
    float titleSpace = innerWidth;
    if (badgeWidth <= innerWidth)
    {
        const juce::Rectangle<float> pill(header.getX() + innerWidth - badgeWidth, header.getY() + 1.0f, badgeWidth,
                                          std::max(0.0f, header.getHeight() - 2.0f));
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x2E)));
        g.fillRoundedRectangle(pill, 8.0f);
        g.setColour(colour);
        g.drawRoundedRectangle(pill, 8.0f, 1.0f);
        g.setFont(badgeFont);
        g.drawText(shownBadge, pill, juce::Justification::centred, false);
        titleSpace = innerWidth - badgeWidth;
    }
    // The title is drawn whole or not at all: a badge that leaves 70 px for a title of 80 px
    // removes it, instead of cutting it or running under the pill.
    if (titleSpace >= titleWidth)
    {
        g.setColour(colour);
        g.setFont(titleFont);
        g.drawText(title, header.withWidth(titleSpace), juce::Justification::centredLeft, false);
    }

    if (!present)
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(13.0f));
        g.drawFittedText(emptyText, content.toNearestInt(), juce::Justification::centred, 3);
        return;
    }

    // This is the same cut as in `columnRowsFor`, so the layout chosen there fits the height
    // divided here.
    cutTop(content, 6.0f);
    const float statHeight = content.getHeight();
    const juce::Colour integratedColour = colourAgainstLimit(readings.integrated, profile.maxIntegratedLufs);
    const juce::Colour peakColour = colourAgainstLimit(readings.truePeak, profile.maxTruePeakDbtp);
    const juce::String integratedLabel = localisedText("Integrated", "Intégrée");
    const juce::String integrated = formatLevel(readings.integrated, "LUFS");
    const juce::String truePeak = formatLevel(readings.truePeak, "dBTP");

    // The choice comes from the public static function, so what a caller learns from it is what
    // gets painted.
    switch (columnRowsFor(column))
    {
    case ColumnRows::tall:
    {
        // The rows add up to 1.6 + 4 × 1 = 5.6 units and so fill the height exactly: 112 px gives
        // a unit of 20 px, a first row of 32 px and four rows of 20 px.
        const float unit = statHeight / 5.6f;
        drawStatRow(g, cutTop(content, 1.6f * unit), integratedLabel, integrated, integratedColour, true);
        drawStatRow(g, cutTop(content, unit), "True peak", truePeak, peakColour, false);
        drawStatRow(g, cutTop(content, unit), localisedText("Loudness range", "Plage de loudness"),
                    formatLevel(readings.loudnessRange, "LU"), ThemeColours::text, false);
        drawStatRow(g, cutTop(content, unit), localisedText("Max short-term", "Max court terme"),
                    formatLevel(readings.maxShortTerm, "LUFS"), ThemeColours::text, false);
        drawStatRow(g, cutTop(content, unit), localisedText("Max momentary", "Max momentanée"),
                    formatLevel(readings.maxMomentary, "LUFS"), ThemeColours::text, false);
        break;
    }
    case ColumnRows::compactWithPair:
    case ColumnRows::compactWithMaxRow:
    {
        // The big row takes 45 % of the height, at most 28 px, to leave room for the rows below.
        // With 98 px it gets 28 px, the pair takes 20 px, and 50 px remain for the maxima. With 40
        // px it gets 18 px and the pair 20 px, and the last 2 px are too few for the maxima.
        drawStatRow(g, cutTop(content, std::min(0.45f * statHeight, 28.0f)), integratedLabel, integrated,
                    integratedColour, true, "I");
        drawStatPair(g, content, "TP", truePeak, peakColour, "LRA", formatLevel(readings.loudnessRange, "LU"));
        // This is the width limit of `columnRowsFor`, and cutting rows does not change the width,
        // so the test separates the two compact cases that share this branch. A new limit has to
        // be set in both places.
        if (content.getWidth() >= 260.0f)
        {
            drawStatPair(g, content, localisedText("Max S", "Max CT"), formatLevel(readings.maxShortTerm, "LUFS"),
                         ThemeColours::text, "Max M", formatLevel(readings.maxMomentary, "LUFS"));
        }
        else if (content.getHeight() >= 15.0f)
        {
            // Only the second value carries the unit, as in "-18.2 / -15.0 LUFS"; the trim removes
            // the space that `formatLevel` leaves after the first.
            const juce::String maxima =
                formatLevel(readings.maxShortTerm, {}).trimEnd() + " / " + formatLevel(readings.maxMomentary, "LUFS");
            drawStatRow(g, cutTop(content, 20.0f), localisedText("Max S / M", "Max CT / M"), maxima, ThemeColours::text,
                        false, "Max");
        }
        break;
    }
    }
}

void LoudnessView::drawStatRow(juce::Graphics& g, juce::Rectangle<float> row, const juce::String& label,
                               const juce::String& value, juce::Colour valueColour, bool big,
                               const juce::String& shortLabel) const
{
    // The value matters more than its label. When the two and an 8 px gap do not fit, the row
    // first takes the short label, if there is one, then shrinks the value's font, and finally
    // drops the label. The label's own font size is not reduced.
    const juce::Font labelFont = appFont(big ? 13.0f : 12.0f);
    // The font is limited to the row's height, so a row that was cut short gets smaller figures.
    juce::Font valueFont = appFont(std::min(row.getHeight(), big ? 22.0f : 15.0f), juce::Font::bold);
    float valueWidth = textWidth(valueFont, value);
    juce::String shownLabel = label;
    float labelWidth = textWidth(labelFont, shownLabel);
    if (shortLabel.isNotEmpty() && valueWidth + 8.0f + labelWidth > row.getWidth())
    {
        shownLabel = shortLabel;
        labelWidth = textWidth(labelFont, shownLabel);
    }
    if (valueWidth + 8.0f + labelWidth > row.getWidth())
    {
        // The scale aims at the room beside the label but stops at 65 %. In a row of 150 px, a
        // value of 100 px and a label of 60 px give 82 / 100 = 0.82. In a row of 100 px the result
        // would be 0.32, so 0.65 applies, and about 65 + 8 + 60 px still do not fit: the label
        // goes. The lower bound of 1 avoids dividing by the zero width of an empty value.
        const float scale = std::max((row.getWidth() - labelWidth - 8.0f) / std::max(valueWidth, 1.0f), 0.65f);
        valueFont.setHeight(valueFont.getHeight() * scale);
        // The width is measured again with the smaller font, because both the next test and the
        // label's rectangle depend on it.
        valueWidth = textWidth(valueFont, value);
        if (valueWidth + 8.0f + labelWidth > row.getWidth())
            shownLabel.clear();
    }
    if (shownLabel.isNotEmpty())
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(labelFont);
        g.drawText(shownLabel, row.withWidth(std::max(0.0f, row.getWidth() - (valueWidth + 8.0f))),
                   juce::Justification::centredLeft, false);
    }
    g.setColour(valueColour);
    g.setFont(valueFont);
    g.drawText(value, row, juce::Justification::centredRight, false);
}

void LoudnessView::drawStatPair(juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& leftLabel,
                                const juce::String& leftValue, juce::Colour leftColour, const juce::String& rightLabel,
                                const juce::String& rightValue) const
{
    // With less than 15 px left nothing is drawn and nothing is cut. From 15 to 20 px the row uses
    // what remains.
    if (area.getHeight() < 15.0f)
        return;
    // `area` is the caller's rectangle, so this cut moves the next pair or row below this one.
    juce::Rectangle<float> row = cutTop(area, 20.0f);
    const float width = row.getWidth();
    // Two equal halves around a 12 px gap: 300 px gives 144 + 12 + 144. The clamp keeps the left
    // half at zero in a row narrower than 12 px.
    const float leftWidth = std::clamp(0.5f * width - 6.0f, 0.0f, width);
    const juce::Rectangle<float> left = row.removeFromLeft(leftWidth);
    row.removeFromLeft(std::min(row.getWidth(), 12.0f));
    drawStatRow(g, left, leftLabel, leftValue, leftColour, false);
    drawStatRow(g, row, rightLabel, rightValue, ThemeColours::text, false);
}

juce::Path LoudnessView::buildLoudnessPath(const std::vector<LoudnessPoint>& series, float LoudnessPoint::*value) const
{
    // The mapping uses the `graphArea` member and the analysis's duration, also for the render's
    // series, so both curves share one time axis. The curves line up with the grid because `paint`
    // hands the same `graphArea` to `paintShortTermGraph`.
    const PlotMapping map{plotArea(graphArea), analysis != nullptr ? analysis->durationSeconds : 0.0};
    juce::Path path;
    bool penDown = false;
    for (const LoudnessPoint& point : series)
    {
        const float level = point.*value;
        // A NaN would pass the -999 test and put NaN points into the path: it breaks the curve like a gap.
        if (!isPresentLevel(level) || !std::isfinite(point.timeSeconds))
        {
            penDown = false;
            continue;
        }
        const juce::Point<float> at(map.x(point.timeSeconds), map.y(level));
        // The first point after a gap starts a new sub-path, so no line bridges the missing
        // stretch. The levels -20, -21, none, -19 give one line, then a separate start at -19.
        // Points are joined in the order of the series, without sorting by time.
        if (penDown)
            path.lineTo(at);
        else
            path.startNewSubPath(at);
        penDown = true;
    }
    return path;
}

void LoudnessView::paintShortTermGraph(juce::Graphics& g, juce::Rectangle<float> block) const
{
    paintCardFrame(g, block, ThemeColours::violet,
                   localisedText("SHORT-TERM LOUDNESS OVER TIME", "LOUDNESS COURT TERME DANS LE TEMPS"));
    // Without a series from the analysis only the card frame remains; the render's curve, the
    // target line and the playhead are skipped too.
    if (analysis == nullptr || !analysis->ok || analysis->loudnessSeries.empty())
        return;

    const PlotMapping map{plotArea(block), analysis->durationSeconds};
    const juce::Rectangle<float> plot = map.plot;
    g.setColour(ThemeColours::panel);
    g.fillRect(plot);

    g.setFont(appFont(10.5f));
    // Six lines from -50 to 0. The y is truncated to a whole pixel so that the 1 px line is not
    // spread over two pixel rows.
    for (int level = -50; level <= 0; level += 10)
    {
        const float y = std::trunc(map.y(static_cast<float>(level)));
        if (plot.getWidth() > 0.0f)
        {
            g.setColour(ThemeColours::card);
            g.fillRect(juce::Rectangle<float>(plot.getX(), y, plot.getWidth(), 1.0f));
        }
        g.setColour(ThemeColours::textDim);
        // The number is right-aligned and ends 6 px left of the plot, centred on its line.
        g.drawText(juce::String(level), juce::Rectangle<float>(std::trunc(plot.getX()) - 40.0f, y - 7.0f, 34.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }

    // From here on the order is the stacking order: curves over the grid, then the target line,
    // the legend, the target's label, and the playhead on top.
    const bool rendered = render != nullptr && render->ok;
    if (analysis->hasBed)
        drawGlowPath(g, buildLoudnessPath(analysis->loudnessSeries, &LoudnessPoint::bedShortTermLufs),
                     ThemeColours::orange, 1.2f, 0.8f);
    if (rendered)
        drawGlowPath(g, buildLoudnessPath(render->loudnessSeries, &LoudnessPoint::fullMixShortTermLufs),
                     ThemeColours::accent, 1.4f, 1.0f);

    const float target = profile.maxIntegratedLufs;
    // A target outside -50 to 0 puts the line on the plot's edge, while the label below still
    // prints the real number.
    const float targetY = map.y(target);
    // 6 px drawn and 4 px skipped; the 2 passed below is the number of entries in this array.
    const float dashes[] = {6.0f, 4.0f};
    g.setColour(ThemeColours::pink);
    g.drawDashedLine(juce::Line<float>(plot.getX(), targetY, plot.getRight(), targetY), dashes, 2, 1.4f);

    const juce::Font legendFont = appFont(11.0f);
    g.setFont(legendFont);
    float legendX = plot.getX() + 6.0f;
    const float legendY = plot.getY() + 4.0f;
    if (analysis->hasBed)
    {
        const juce::String bed = "bed (exact)";
        g.setColour(ThemeColours::orange);
        g.drawText(bed, juce::Rectangle<float>(legendX, legendY, plot.getRight() - legendX, 14.0f),
                   juce::Justification::centredLeft, true);
        // Moves the start of the next legend text; without a bed the full-mix text begins at the
        // left instead.
        legendX += textWidth(legendFont, bed) + 16.0f;
    }
    const juce::String mix = isFullMixMeasuring()
                                 ? localisedText("full mix: measuring...", "mix complet : mesure en cours...")
                                 : localisedText("full mix (7.1.4 render)", "mix complet (rendu 7.1.4)");
    g.setColour(ThemeColours::accent);
    g.drawText(mix, juce::Rectangle<float>(legendX, legendY, std::max(0.0f, plot.getRight() - legendX), 14.0f),
               juce::Justification::centredLeft, true);
    // `legendX` is now the right end of the legend, which the overlap test for the target's label
    // needs.
    legendX += textWidth(legendFont, mix);

    const juce::String targetText = localisedText("target ", "cible ") + oneDecimal(target) + " LUFS";
    const float labelWidth = textWidth(legendFont, targetText) + 4.0f;
    const float labelX = plot.getRight() - labelWidth - 4.0f;
    float labelY = targetY - 18.0f;
    // The label normally sits above its line and moves below it only when it would cover the
    // legend both horizontally and vertically. In a plot 250 px high with its top at 100, a target
    // of -5 lies at y 125: the label would span 107 to 123 and the legend 104 to 118, so if they
    // also meet horizontally the label goes to 127.
    if (legendX + 12.0f > labelX && legendY < labelY + 16.0f && labelY < legendY + 14.0f)
        labelY = targetY + 2.0f;
    g.setColour(ThemeColours::pink);
    g.drawText(targetText, juce::Rectangle<float>(labelX, labelY, labelWidth, 16.0f), juce::Justification::centredRight,
               false);

    // Zero is a valid position at the left edge; only negative times mean no playhead.
    if (playheadTime >= 0.0)
    {
        const float x = map.x(playheadTime);
        drawGlowLine(g, juce::Line<float>(x, plot.getY(), x, plot.getBottom()), ThemeColours::text, 1.0f, 0.7f);
    }
}

void LoudnessView::paintLiveBlock(juce::Graphics& g, juce::Rectangle<float> block) const
{
    paintCardFrame(g, block, ThemeColours::green, localisedText("LIVE - THIS BUS", "DIRECT - CE BUS"));
    juce::Rectangle<float> content = liveBlockContent(block);

    // Availability is tested before the switch: a page without live values shows the tip whatever
    // `enabled` says. The tip uses the whole content because the header has not been cut yet.
    if (!live.available)
    {
        // Only the VST3 plug-in is built, so the tip names no other format.
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(13.0f));
        g.drawFittedText(
            localisedText("Real-time metering runs in the plugin (VST3).\n\nTip: insert Quillon on the host renderer "
                          "output (7.1.4 / 9.1.4 monitoring bus) to measure the full rendered mix exactly.",
                          "La mesure en temps réel fonctionne dans le plugin (VST3).\n\nAstuce : insérer Quillon sur "
                          "la sortie du renderer de l'hôte (bus d'écoute 7.1.4 / 9.1.4) pour mesurer exactement le "
                          "mix rendu complet."),
            content.toNearestInt(), juce::Justification::centred, 8);
        return;
    }

    juce::Rectangle<float> busLine, note;
    cutLiveHeader(content, &busLine, &note);
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(11.5f));
    g.drawText(localisedText("Bus: ", "Bus : ") + (live.busDescription.isEmpty() ? "?" : live.busDescription) +
                   "  -  " + juce::String(live.channelCount) +
                   localisedText(" channel(s), BS.1770 weighting", " canal(aux), pondération BS.1770"),
               busLine, juce::Justification::centredLeft, false);

    // The note and its colour depend on finding this lower-case word in the bus description. The
    // match is case-sensitive, so whoever words that description also decides which note appears
    // here.
    const bool playback = live.busDescription.contains("playback");
    g.setColour(playback ? ThemeColours::green : ThemeColours::orange);
    g.setFont(appFont(11.0f));
    g.drawFittedText(playback ? localisedText("Exact measurement of the rendered playback (bed + objects) in the "
                                              "selected output profile.",
                                              "Mesure exacte de la lecture rendue (bed + objets) dans le profil de "
                                              "sortie choisi.")
                              : localisedText("Measures only the signal on this bus (objects routed straight to the "
                                              "renderer are not included).",
                                              "Mesure seulement le signal de ce bus (les objets envoyés directement "
                                              "au renderer n'y sont pas)."),
                     note.toNearestInt(), juce::Justification::topLeft, 2);

    // The test comes after the header, so the bus line and the note stay visible while metering is
    // off.
    if (!live.enabled)
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(13.0f));
        g.drawFittedText(localisedText("Live metering is OFF - the plugin is a pure pass-through.",
                                       "Mesure en direct COUPÉE : le plugin est un simple passe-plat."),
                         content.toNearestInt(), juce::Justification::centred, 3);
        return;
    }

    // The tall layout needs 3 × 46 + 4 + 2 × 24 = 190 px and so fits in 200. The compact one needs
    // 3 × 38 + 4 + 24 = 142 px; in less than that, `cutTop` shortens the last rows.
    const bool tall = content.getHeight() >= 200.0f;
    const float rowHeight = tall ? 46.0f : 38.0f;
    const float barHeight = tall ? 12.0f : 9.0f;
    drawLiveBarRow(g, content, rowHeight, barHeight, localisedText("Momentary", "Momentanée"), live.momentary);
    drawLiveBarRow(g, content, rowHeight, barHeight, localisedText("Short-term", "Court terme"), live.shortTerm);
    drawLiveBarRow(g, content, rowHeight, barHeight, localisedText("Integrated", "Intégrée"), live.integrated);
    cutTop(content, 4.0f);

    const juce::Colour peakColour = colourAgainstLimit(live.truePeak, profile.maxTruePeakDbtp);
    const juce::String truePeak = formatLevel(live.truePeak, "dBTP");
    if (tall)
    {
        drawStatRow(g, cutTop(content, 24.0f), "True peak", truePeak, peakColour, false);
        drawStatRow(g, cutTop(content, 24.0f), localisedText("Loudness range", "Plage de loudness"),
                    formatLevel(live.loudnessRange, "LU"), ThemeColours::text, false);
        return;
    }
    // True peak and range share one row, split into halves as in `drawStatPair`: 268 px gives 128
    // + 12 + 128.
    juce::Rectangle<float> row = cutTop(content, 24.0f);
    const float width = row.getWidth();
    const juce::Rectangle<float> left = row.removeFromLeft(std::clamp(0.5f * width - 6.0f, 0.0f, width));
    row.removeFromLeft(std::min(row.getWidth(), 12.0f));
    drawStatRow(g, left, "TP", truePeak, peakColour, false);
    drawStatRow(g, row, "LRA", formatLevel(live.loudnessRange, "LU"), ThemeColours::text, false);
}

void LoudnessView::drawLiveBarRow(juce::Graphics& g, juce::Rectangle<float>& area, float rowHeight, float barHeight,
                                  const juce::String& label, float value) const
{
    const juce::Rectangle<float> row = cutTop(area, rowHeight);
    // The text takes up to 22 px and the bar follows directly. A tall row uses 22 + 12 of its 46
    // px and a compact one 22 + 9 of its 38 px; the rest is the space before the next row. In a
    // row of 22 px or less the bar's height falls to zero.
    const float lineHeight = std::min(row.getHeight(), 22.0f);
    // The limit for integrated loudness serves all three bars, for the colour of the figure as
    // well as for the marker.
    const float target = profile.maxIntegratedLufs;
    drawStatRow(g, row.withHeight(lineHeight), label, formatLevel(value, "LUFS"), colourAgainstLimit(value, target),
                false);
    // `area` has already lost this row, but cutting from the top leaves its x and width unchanged,
    // so they still describe the row.
    drawLevelBar(g,
                 juce::Rectangle<float>(area.getX(), row.getY() + lineHeight, area.getWidth(),
                                        std::min(row.getHeight() - lineHeight, barHeight)),
                 value, target, ThemeColours::green);
}

void LoudnessView::drawLevelBar(juce::Graphics& g, juce::Rectangle<float> bar, float value, float threshold,
                                juce::Colour colour) const
{
    g.setColour(ThemeColours::background);
    g.fillRoundedRectangle(bar, 3.0f);
    const juce::Rectangle<float> fill = levelBarFill(bar, value);
    // An absent value gives an empty fill, so the gradient is not built with both ends at the same
    // place and the comparison below sees only present values.
    if (fill.getWidth() > 0.0f)
    {
        // The right end turns pink at the threshold itself, the same rule as `colourAgainstLimit`,
        // so the bar and its figure change together. The left end keeps the bar's own colour.
        const juce::Colour end = value >= threshold ? ThemeColours::pink : colour;
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x80)), bar.getX(), 0.0f, end,
                                               fill.getRight(), 0.0f, false));
        g.fillRoundedRectangle(fill, 3.0f);
    }
    // The marker is drawn with or without a value and extends 3 px above and below the bar. It
    // shares the scale of the fill, so a fill that reaches it has reached the threshold; a
    // threshold outside -60 to 0 is marked at the nearer end.
    const float marker = levelBarX(bar, threshold);
    drawGlowLine(g, juce::Line<float>(marker, bar.getY() - 3.0f, marker, bar.getBottom() + 3.0f), ThemeColours::pink,
                 1.2f, 1.0f);
    g.setColour(ThemeColours::outline);
    g.drawRoundedRectangle(bar, 3.0f, 1.0f);
}
} // namespace quillon

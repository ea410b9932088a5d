/*
 * Measures and paints the cards of a mix report with JUCE: severity tiles, findings, energy
 * shares, metric tables and limits. The larger cards work in two passes: a measuring function
 * turns metrics or an observation into a struct of text layouts, widths and a height, then a paint
 * function draws from that struct. The add functions join the two, handing the list a height and a
 * lambda that owns the measured data. Margins and gaps appear as numbers in both passes and have
 * to change together. Words are chosen for the interface language while measuring, so stored text
 * keeps that language until it is measured again.
 */
#include "views/pages/mix_report_cards.h"

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/enum_index.h"
#include "qc/mix_vocabulary.h"
#include "views/pages/mix_report_content.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
constexpr int bold = juce::Font::bold;
constexpr int plain = juce::Font::plain;

// Shared by the code that measures chip captions and by drawChip, so a width computed during
// layout fits the caption when it is painted.
juce::Font chipFont()
{
    return appFont(10.5f, bold, 0.06f);
}

float textWidthOf(const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat(text);
}

// The common base of the text layouts: top-left, wrapped at words, no extra line spacing. Callers
// may append further runs in another font, as makeLabelledTextLayout does.
juce::AttributedString attributed(const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification(juce::Justification::topLeft);
    string.setWordWrap(juce::AttributedString::byWord);
    string.setLineSpacing(0.0f);
    string.append(text, font, colour);
    return string;
}

/** The zone colours in zone order: front, surround, height, LFE. */
std::array<juce::Colour, 4> zoneColours()
{
    return {ThemeColours::accent, ThemeColours::violet, ThemeColours::green, ThemeColours::orange};
}

/** The band colours: low, mid, high. */
std::array<juce::Colour, 3> bandColours()
{
    return {ThemeColours::violet, ThemeColours::accent, ThemeColours::yellow};
}

// Same order as zoneColours and the zone arrays of the chart, since one index is used for all of
// them.
std::array<juce::String, 4> zoneLabelTexts()
{
    return {localisedText("front (L C R)", "avant (L C R)"), localisedText("surround", "surround"),
            localisedText("height", "hauteurs"), localisedText("LFE", "LFE")};
}

/** The first metric of the list with that key and a non-empty values list. */
const MixMetric* firstWithValues(const std::vector<const MixMetric*>& metrics, const char* key)
{
    for (const MixMetric* metric : metrics)
        if (metric->key == key && !metric->values.empty())
            return metric;
    return nullptr;
}

/** Takes n px from the top of the area (as much as is left). */
juce::Rectangle<float> takeTop(juce::Rectangle<float>& area, float n)
{
    return area.removeFromTop(std::min(n, area.getHeight()));
}

juce::Rectangle<float> takeLeft(juce::Rectangle<float>& area, float n)
{
    return area.removeFromLeft(std::min(n, area.getWidth()));
}

juce::Rectangle<float> takeRight(juce::Rectangle<float>& area, float n)
{
    return area.removeFromRight(std::min(n, area.getWidth()));
}

// Moves the top-left corner by dx, dy and takes twice that off the size, never going below zero: a
// 30 px width with dx 16 gives 0, not -2.
juce::Rectangle<float> shrunk(juce::Rectangle<float> r, float dx, float dy)
{
    return {r.getX() + dx, r.getY() + dy, std::max(r.getWidth() - 2.0f * dx, 0.0f),
            std::max(r.getHeight() - 2.0f * dy, 0.0f)};
}

/** A legend item: a 10 x 10 swatch vertically centred at the item's left, 6 px, then the text. */
void paintLegendItem(juce::Graphics& g, juce::Rectangle<float> item, juce::Colour swatch, const juce::String& text,
                     const juce::Font& font, juce::Colour textColour)
{
    const float swatchSize = std::min(10.0f, item.getWidth());
    g.setColour(swatch);
    g.fillRoundedRectangle({item.getX(), item.getCentreY() - 5.0f, swatchSize, 10.0f}, 2.0f);
    auto rest = item;
    // 16 px is the 10 px swatch plus the 6 px gap. Callers size the item as text width plus 36 or
    // 34, which leaves 20 or 18 px before the next item.
    takeLeft(rest, 16.0f);
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(text, rest, juce::Justification::centredLeft, true);
}
} // namespace

juce::String bilingualToString(const BilingualText& text)
{
    // Language 1 is French. Both branches name a member of the argument, so the reference binds to
    // the existing string without a copy.
    const std::string& shown = uiLanguage.load() == 1 && !text.fr.empty() ? text.fr : text.en;
    return toJuceString(shown);
}

juce::TextLayout makeTextLayout(const juce::AttributedString& text, float width)
{
    juce::TextLayout layout;
    // The lower limit of 10 also absorbs negative widths, which measureFindingCard can produce
    // when the chips take up more than a narrow card has.
    layout.createLayout(text, std::max(width, 10.0f), 1.0e7f);
    return layout;
}

juce::TextLayout makeLabelledTextLayout(float width, const juce::String& label, const BilingualText& text,
                                        juce::Colour colour)
{
    juce::AttributedString string = attributed(label, appFont(12.5f, bold), colour);
    // The second append starts a new run in the same string, so label and text flow as one
    // paragraph and wrap together.
    string.append(bilingualToString(text), appFont(12.5f, plain), colour.withAlpha(juce::uint8(230)));
    return makeTextLayout(string, width);
}

// The caption is drawn without an ellipsis and the area is not grown to fit it, so the caller has
// to pass a width that already includes the caption and its padding.
void drawChip(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, juce::Colour colour,
              bool filled)
{
    const float corner = area.getHeight() / 2.0f;
    if (filled)
    {
        g.setColour(colour.withAlpha(juce::uint8(41)));
        g.fillRoundedRectangle(area, corner);
    }
    g.setColour(colour.withAlpha(filled ? 0.9f : 0.45f));
    // Half a pixel inwards on each side keeps the whole 1 px stroke inside the area, since a
    // stroke is centred on its path.
    g.drawRoundedRectangle(shrunk(area, 0.5f, 0.5f), corner, 1.0f);
    g.setColour(colour.withAlpha(juce::uint8(255)));
    g.setFont(chipFont());
    g.drawText(caption, area, juce::Justification::centred, false);
}

juce::String formatPercent(float fraction)
{
    // This has to come before the arithmetic: NaN would fail the comparison below and end up
    // formatted as a number.
    if (!std::isfinite(fraction))
        return "- %";
    // For example 0.1234 becomes 12.34 and prints as "12.3 %", or "12,3 %" in French; -0.0004
    // becomes -0.04 and is reset to zero below.
    double percent = double(fraction) * 100.0;
    if (std::abs(percent) < 0.05)
        percent = 0.0; // no "-0.0 %" for a share that rounds to nothing
    juce::String number(percent, 1);
    if (uiLanguage.load() == 1)
        number = number.replaceCharacter('.', ',');
    return number + " %";
}

juce::Colour severityColour(ObservationSeverity severity)
{
    switch (severity)
    {
    case ObservationSeverity::Note:
        return ThemeColours::accent;
    case ObservationSeverity::Important:
        return ThemeColours::yellow;
    case ObservationSeverity::Check:
        return ThemeColours::orange;
    case ObservationSeverity::Info:
        break;
    }
    // Reached by Info and by a value outside the listed cases, so a severity added later is dim
    // until it gets its own case.
    return ThemeColours::textDim;
}

// Works out the geometry that paintFindingCard reads back. From left to right: an 18 px inset, the
// badge, 10 px, the title, 10 px, the kind chip, the chevron slot and the margin. With w 600,
// badge 70, kind 80 and a chevron, the title starts at 98 and is 600 - 98 - 14 - 80 - 10 - 20 =
// 378 px wide.
FindingCardLayout measureFindingCard(const MixReportContent* owner, const MixObservation& observation, float w,
                                     bool expanded)
{
    FindingCardLayout card;
    card.owner = owner;
    card.severityColour = severityColour(observation.severity);
    card.severityName = bilingualToString(observationSeverityName(observation.severity));
    card.kindName = bilingualToString(measurementKindName(observation.kind));
    card.expanded = expanded;

    const juce::Font chip = chipFont();
    // The padding is part of the stored width: 10 px each side of the severity name, 9 px each
    // side of the kind name.
    card.badgeWidth = textWidthOf(chip, card.severityName) + 20.0f;
    card.kindWidth = textWidthOf(chip, card.kindName) + 18.0f;

    const bool hasWhy = bilingualToString(observation.why).isNotEmpty();
    const bool hasListen = bilingualToString(observation.listen).isNotEmpty();
    // Decided from the texts and not from the expanded state, so a collapsed card still shows the
    // chevron that tells the user there is more to open.
    card.hasDetails = hasWhy || hasListen;
    card.chevronWidth = card.hasDetails ? 20.0f : 0.0f;

    card.titleX = 18.0f + card.badgeWidth + 10.0f;
    card.titleWidth = w - card.titleX - card.margin - card.kindWidth - 10.0f - card.chevronWidth;
    // The texts under the title share its left edge but run to the right margin, as the chips only
    // occupy the title row: 488 px in the example above, against 378 for the title.
    card.textX = card.titleX;
    card.textWidth = w - card.titleX - card.margin;

    card.title = makeTextLayout(
        attributed(bilingualToString(observation.title), appFont(14.0f, bold), ThemeColours::text), card.titleWidth);
    // At least 22 px, because the 20 px chips sit in the same row from 15 px down. A one-line card
    // without detail is therefore 14 + 22 + 14 = 50 px high.
    card.titleHeight = std::max(card.title.getHeight(), 22.0f);
    float height = 14.0f + card.titleHeight;

    const juce::String detail = bilingualToString(observation.detail);
    if (detail.isNotEmpty())
    {
        card.detail = makeTextLayout(
            attributed(detail, appFont(12.5f, plain), ThemeColours::text.withAlpha(juce::uint8(209))), card.textWidth);
        // The gaps added here and below (6, 8 and 6) are the ones paintFindingCard puts before the
        // same texts; a difference would push text out of the card or leave a hole.
        height += card.detail.getHeight() + 6.0f;
    }
    // A collapsed card leaves both layouts empty. The painter recognises that by their having no
    // lines, so it needs no test of the expanded state for the texts.
    if (expanded)
    {
        if (hasWhy)
        {
            card.why = makeLabelledTextLayout(card.textWidth, localisedText("Why: ", "Pourquoi : "), observation.why,
                                              ThemeColours::textDim);
            height += card.why.getHeight() + 8.0f;
        }
        if (hasListen)
        {
            card.listen = makeLabelledTextLayout(card.textWidth, localisedText("Listen: ", "À écouter : "),
                                                 observation.listen, ThemeColours::green);
            height += card.listen.getHeight() + 6.0f;
        }
    }
    card.height = height + 14.0f;
    return card;
}

// Copies the numbers out of the metrics, so the chart no longer depends on the list or its
// pointers once this returns. The zones are charted all together or not at all, while each band
// row stands alone.
EnergyShareChart energyShareChartOf(const std::vector<const MixMetric*>& metrics)
{
    EnergyShareChart chart;
    static constexpr const char* zoneKeys[] = {"zone.front", "zone.surround", "zone.height", "zone.lfe"};
    chart.haveZones = true;
    for (std::size_t z = 0; z < 4; ++z)
    {
        const MixMetric* metric = firstWithValues(metrics, zoneKeys[z]);
        // A zone needs two values: the weighted share first, the raw share second. One missing
        // zone clears the flag for good, as nothing in the loop sets it again.
        if (metric == nullptr || metric->values.size() < 2)
        {
            chart.haveZones = false;
            continue;
        }
        chart.zoneShare[z] = metric->values[0];
        chart.zoneRaw[z] = metric->values[1];
    }
    // The loop may have filled some zones before or after the incomplete one; clearing them keeps
    // a partial set of shares out of the chart.
    if (!chart.haveZones)
    {
        chart.zoneShare.fill(0.0f);
        chart.zoneRaw.fill(0.0f);
    }

    // The LFE has no band row. The index z is stored in the row because rows can be missing, so a
    // row's position in the list does not tell its zone.
    static constexpr const char* bandKeys[] = {"bands.front", "bands.surround", "bands.height"};
    for (int z = 0; z < 3; ++z)
    {
        const MixMetric* metric = firstWithValues(metrics, bandKeys[z]);
        if (metric != nullptr && metric->values.size() >= 3)
            chart.bandRows.push_back({z, metric->values[0], metric->values[1], metric->values[2]});
    }

    // One kind chip text serves both headings of the card. It comes from the front zone's metric,
    // then from the front bands, and falls back to Estimated when neither has values.
    const MixMetric* kindSource = firstWithValues(metrics, "zone.front");
    if (kindSource == nullptr)
        kindSource = firstWithValues(metrics, "bands.front");
    chart.kindName =
        bilingualToString(measurementKindName(kindSource != nullptr ? kindSource->kind : MeasurementKind::Estimated));
    chart.zoneLabels = zoneLabelTexts();
    chart.zoneTitle =
        localisedText("Energy share (perceptual weighting)", "Répartition de l'énergie (pondérée perception)");
    chart.bandTitle = localisedText("Low / mid / high per zone (raw RMS)", "Grave / médium / aigu par zone (RMS brut)");
    chart.rawPrefix = localisedText("Raw RMS: ", "RMS brut : ");
    chart.bandLabels = {localisedText("low < 250 Hz", "grave < 250 Hz"), localisedText("mid", "médium"),
                        localisedText("high > 4 kHz", "aigu > 4 kHz")};
    // Mirrors what paintEnergyShareCard consumes. Zones: 22 + 22 + 4 + 20 + 20 + 10 = 98. Bands:
    // 26 per row plus 22 + 8 + 4 + 18 = 52. The last 24 is the 12 px inset at top and bottom. With
    // zones and three band rows that makes 98 + 78 + 52 + 24 = 252.
    chart.height = (chart.haveZones ? 98.0f : 0.0f) +
                   (chart.bandRows.empty() ? 0.0f : float(chart.bandRows.size()) * 26.0f + 52.0f) + 24.0f;
    return chart;
}

MetricTable measureMetricTable(const std::vector<const MixMetric*>& metrics, float w)
{
    MetricTable table;
    // 28 is the two 14 px margins. At w 600 the label column gets 286 px and the value 600 - 28 -
    // 286 - 110 - 12 = 164 px. At w 300 only 14 px would remain, so the minimum of 40 applies.
    table.labelWidth = (w - 28.0f) / 2.0f;
    table.valueWidth = std::max(w - 28.0f - table.labelWidth - table.kindColumnWidth - 12.0f, 40.0f);
    // 8 px above the first row and 8 px below the last.
    float height = 16.0f;
    for (const MixMetric* metric : metrics)
    {
        MetricTableRow row;
        // Wrapped 10 px narrower than its column, which keeps a long label from touching the
        // value; paintMetricTable subtracts the same 10.
        row.label =
            makeTextLayout(attributed(bilingualToString(metric->label), appFont(12.5f, plain), ThemeColours::textDim),
                           table.labelWidth - 10.0f);
        row.value = makeTextLayout(
            attributed(bilingualToString(metric->value), appFont(12.5f, bold), ThemeColours::text), table.valueWidth);
        row.kindName = bilingualToString(measurementKindName(metric->kind));
        // The taller of the two texts sets the row, plus 5 px above and below, so a wrapped label
        // and a wrapped value both fit.
        row.rowHeight = std::max(row.label.getHeight(), row.value.getHeight()) + 10.0f;
        height += row.rowHeight;
        table.rows.push_back(std::move(row));
    }
    table.height = height;
    return table;
}

// Call it before building a table from the same list: it takes the metrics it charts out of that
// list, so they are not shown twice. When there is nothing to chart, the list and y stay
// untouched.
void addEnergyShareCard(MixReportContent& list, float& y, float w, std::vector<const MixMetric*>& metrics)
{
    EnergyShareChart chart = energyShareChartOf(metrics);
    if (!chart.haveZones && chart.bandRows.empty())
        return;
    // The chart has to be built before this, since it reads the metrics being removed. The flag
    // tells whether the zone metrics were charted; with an incomplete set they were not.
    removeChartMetrics(metrics, chart.haveZones);
    // Read before the chart is moved into the lambda, as the order in which call arguments are
    // evaluated is not fixed.
    const float height = chart.height;
    list.addCard(y, height, 0.0f, w,
                 [chart = std::move(chart)](juce::Graphics& g, juce::Rectangle<float> bounds)
                 { paintEnergyShareCard(g, bounds, chart); },
                 {});
    // Only the gap to the next card; the card's own height is not added here.
    y += 8.0f;
}

void addMetricTableCard(MixReportContent& list, float& y, float w, const std::vector<const MixMetric*>& metrics)
{
    if (metrics.empty())
        return;
    MetricTable table = measureMetricTable(metrics, w);
    const float height = table.height;
    list.addCard(y, height, 0.0f, w,
                 [table = std::move(table)](juce::Graphics& g, juce::Rectangle<float> bounds)
                 { paintMetricTable(g, bounds, table); },
                 {});
    y += 8.0f;
}

// There is no early return for an empty list, unlike in the two functions above, so a card is
// added in that case too.
void addLimitsCard(MixReportContent& list, float& y, float w, const std::vector<BilingualText>& limits)
{
    juce::AttributedString string;
    string.setJustification(juce::Justification::topLeft);
    string.setWordWrap(juce::AttributedString::byWord);
    string.setLineSpacing(4.0f);
    for (std::size_t i = 0; i < limits.size(); ++i)
    {
        // The bullet is given as UTF-8 bytes and needs fromUTF8, because JUCE's plain char
        // constructor expects ASCII.
        juce::String line = juce::String::fromUTF8("\xe2\x80\xa2  ") + bilingualToString(limits[i]);
        // No line break after the last limit: it could add an empty line to the measured height.
        if (i + 1 < limits.size())
            line << "\n";
        string.append(line, appFont(12.5f, plain), ThemeColours::textDim);
    }
    // 28 is the 14 px side inset twice and the 24 below is 12 px at top and bottom, both matched
    // in paintLimitsCard.
    juce::TextLayout layout = makeTextLayout(string, w - 28.0f);
    const float height = layout.getHeight() + 24.0f;
    list.addCard(y, height, 0.0f, w,
                 [layout = std::move(layout)](juce::Graphics& g, juce::Rectangle<float> bounds)
                 { paintLimitsCard(g, bounds, layout); },
                 {});
}

void paintSeverityTile(juce::Graphics& g, juce::Rectangle<float> bounds, ObservationSeverity severity,
                       const juce::String& name, int count, bool hovered)
{
    // A tile that counts nothing never reacts to the mouse, and the tests on count below also give
    // it the neutral outline and fainter text.
    hovered = hovered && count > 0;
    const juce::Colour colour = severityColour(severity);
    g.setColour(hovered ? ThemeColours::control : ThemeColours::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(count > 0 ? colour.withAlpha(hovered ? 0.9f : 0.5f) : ThemeColours::outline);
    g.drawRoundedRectangle(shrunk(bounds, 0.5f, 0.5f), 6.0f, 1.0f);

    auto inner =
        juce::Rectangle<float>(bounds.getX() + 14.0f, bounds.getY() + 6.0f, std::max(bounds.getWidth() - 28.0f, 0.0f),
                               std::max(bounds.getHeight() - 12.0f, 0.0f));
    // The number gets a fixed 46 px column, so the names start at the same offset in every tile
    // whatever the count.
    const auto number = takeLeft(inner, 46.0f);
    g.setFont(appFont(26.0f, bold));
    g.setColour(count > 0 ? colour : ThemeColours::textFaint);
    g.drawText(juce::String(count), number, juce::Justification::centredLeft, false);

    g.setFont(appFont(12.0f, bold, 0.06f));
    g.setColour(count > 0 ? ThemeColours::text : ThemeColours::textDim);
    g.drawFittedText(name, inner.toNearestInt(), juce::Justification::centredLeft, 2);
}

void paintIntroCard(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text)
{
    g.setFont(appFont(12.5f, plain));
    g.setColour(ThemeColours::textDim);
    // Kept to a single line: a text that is too long is squeezed horizontally, down to 0.8 of its
    // width.
    g.drawFittedText(text, bounds.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}

void paintSectionHeading(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title,
                         juce::Colour colour)
{
    g.setFont(appFont(15.5f, bold, 0.03f));
    g.setColour(colour);
    g.drawText(title,
               juce::Rectangle<float>(bounds.getX(), bounds.getY(), bounds.getWidth(),
                                      std::max(bounds.getHeight() - 7.0f, 0.0f)),
               juce::Justification::bottomLeft, true);
    g.setColour(ThemeColours::outline);
    // The rule sits on a whole coordinate to stay sharp: a bottom edge at 100.6 puts it from 98 to
    // 99. The title area ends 7 px above the bottom, which leaves about 5 px between the text and
    // the rule.
    g.fillRect(juce::Rectangle<float>(bounds.getX(), std::floor(bounds.getBottom()) - 2.0f, bounds.getWidth(), 1.0f));
}

// Draws at the offsets measureFindingCard reserved, so bounds should have the width and height
// that the card was measured for.
void paintFindingCard(juce::Graphics& g, juce::Rectangle<float> bounds, const FindingCardLayout& card)
{
    // Hover is asked for at each paint and not stored in the layout, so moving the mouse needs no
    // new measurement. A card without an owner is never drawn as hovered.
    const bool hovered = card.owner != nullptr && card.owner->isHovered(bounds);
    const float x = bounds.getX();
    const float y = bounds.getY();
    const float w = bounds.getWidth();

    g.setColour(hovered ? ThemeColours::control : ThemeColours::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(card.severityColour);
    g.fillRoundedRectangle({x, y, card.stripeWidth, bounds.getHeight()}, 2.0f);

    drawChip(g, {x + 18.0f, y + 15.0f, card.badgeWidth, 20.0f}, card.severityName, card.severityColour, true);
    // A title shorter than the 22 px minimum is centred in that height, which lines it up with the
    // chips: a 17 px title moves down by 2.5 px.
    card.title.draw(g, {x + card.titleX, y + 14.0f + (card.titleHeight - card.title.getHeight()) / 2.0f,
                        std::max(card.titleWidth, 0.0f), card.title.getHeight()});
    drawChip(g, {x + w - card.margin - card.chevronWidth - card.kindWidth, y + 15.0f, card.kindWidth, 20.0f},
             card.kindName, ThemeColours::textDim, false);

    if (card.hasDetails)
    {
        const float cx = x + w - 20.0f;
        // 25 px down is the middle of the chips, which run from 15 to 35. The chevron points down
        // when expanded and right when collapsed.
        const float cy = y + 25.0f;
        juce::Path chevron;
        if (card.expanded)
        {
            chevron.startNewSubPath(cx - 4.0f, cy - 2.0f);
            chevron.lineTo(cx, cy + 2.5f);
            chevron.lineTo(cx + 4.0f, cy - 2.0f);
        }
        else
        {
            chevron.startNewSubPath(cx - 2.0f, cy - 4.0f);
            chevron.lineTo(cx + 2.5f, cy);
            chevron.lineTo(cx - 2.0f, cy + 4.0f);
        }
        g.setColour(hovered ? ThemeColours::accent : ThemeColours::textDim);
        g.strokePath(chevron, juce::PathStrokeType(1.6f));
    }

    // Follows the same sum as the measured height. With a 22 px title, a 30 px detail and a 15 px
    // why text, detail starts at 42 and ends at 72, why runs from 80 to 95, and the bottom 14 px
    // complete a height of 109.
    float cursor = y + 14.0f + card.titleHeight;
    const std::pair<const juce::TextLayout*, float> texts[] = {
        {&card.detail, 6.0f}, {&card.why, 8.0f}, {&card.listen, 6.0f}};
    for (const auto& [layout, gap] : texts)
    {
        // An absent text must skip its gap as well, because measureFindingCard added none for it.
        if (layout->getNumLines() < 1)
            continue;
        cursor += gap;
        layout->draw(g, {x + card.textX, cursor, std::max(card.textWidth, 0.0f), layout->getHeight()});
        cursor += layout->getHeight();
    }
}

void paintChartHeader(juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& title,
                      const juce::String& kindName)
{
    auto row = takeTop(area, 22.0f);
    const float chipWidth = textWidthOf(chipFont(), kindName) + 18.0f;
    // The chip's slice is cut off first, so the title is limited to what is left and ends in an
    // ellipsis before it can run under the chip.
    const auto slice = takeRight(row, chipWidth);
    drawChip(g, juce::Rectangle<float>(chipWidth, 18.0f).withCentre(slice.getCentre()), kindName, ThemeColours::textDim,
             false);
    g.setFont(appFont(10.5f, bold, 0.12f));
    g.setColour(ThemeColours::textDim);
    g.drawText(toUpperForHeading(title), row, juce::Justification::centredLeft, true);
}

// Both arrays must hold count entries. The fractions are not rescaled to add up to one: a total
// below 1 leaves the rest of the track visible on the right.
void paintStackedBar(juce::Graphics& g, juce::Rectangle<float> bar, const float* fractions, const juce::Colour* colours,
                     std::size_t count)
{
    g.setColour(ThemeColours::background);
    g.fillRoundedRectangle(bar, 3.0f);
    float x = bar.getX();
    for (std::size_t i = 0; i < count; ++i)
    {
        // A silent zone has no share at all: it draws nothing and leaves the next segment where it is.
        const float v = std::isfinite(fractions[i]) ? std::clamp(fractions[i], 0.0f, 1.0f) : 0.0f;
        const float s = bar.getWidth() * v;
        // Slivers of half a pixel or less are not drawn, and segments over 2 px lose 1 px on the
        // right as a separator. On a 200 px bar a share of 0.5 is drawn 99 px wide, while 0.002
        // gives 0.4 px and stays invisible.
        if (s > 0.5f)
        {
            g.setColour(colours[i].withAlpha(juce::uint8(217)));
            g.fillRect(juce::Rectangle<float>(x, bar.getY(), s > 2.0f ? s - 1.0f : s, bar.getHeight()));
        }
        // Advances by the full share and not by the drawn width, so the separators and skipped
        // slivers do not shift the segments that follow.
        x += s;
    }
}

// Cuts the card from top to bottom with takeTop. Any change to a slice height or spacer here also
// has to be made in the height sum of energyShareChartOf.
void paintEnergyShareCard(juce::Graphics& g, juce::Rectangle<float> bounds, const EnergyShareChart& chart)
{
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    auto area = shrunk(bounds, 16.0f, 12.0f);

    if (chart.haveZones)
    {
        const auto colours = zoneColours();
        paintChartHeader(g, area, chart.zoneTitle, chart.kindName);
        auto strip = takeTop(area, 22.0f);
        // 2 px off the top and bottom of the 22 px strip leaves an 18 px bar.
        paintStackedBar(g, shrunk(strip, 0.0f, 2.0f), chart.zoneShare.data(), colours.data(), 4);
        takeTop(area, 4.0f);

        auto legend = takeTop(area, 20.0f);
        const juce::Font legendFont = appFont(12.5f, bold);
        for (std::size_t z = 0; z < 4; ++z)
        {
            const juce::String item = chart.zoneLabels[z] + "  " + formatPercent(chart.zoneShare[z]);
            paintLegendItem(g, takeLeft(legend, textWidthOf(legendFont, item) + 36.0f), colours[z], item, legendFont,
                            ThemeColours::text);
        }

        // The raw shares only appear as text, on one line that is cut with an ellipsis if the card
        // is too narrow; the bar above shows the weighted ones.
        juce::String raw = chart.rawPrefix;
        for (std::size_t z = 0; z < 4; ++z)
            raw << (z > 0 ? juce::String::fromUTF8("  \xc2\xb7  ") : juce::String()) << chart.zoneLabels[z] << " "
                << formatPercent(chart.zoneRaw[z]);
        g.setFont(appFont(11.5f, plain));
        g.setColour(ThemeColours::textDim);
        g.drawText(raw, takeTop(area, 20.0f), juce::Justification::centredLeft, true);
        takeTop(area, 10.0f);
    }

    if (!chart.bandRows.empty())
    {
        const auto colours = bandColours();
        paintChartHeader(g, area, chart.bandTitle, chart.kindName);
        takeTop(area, 8.0f);
        for (const ZoneBandRow& band : chart.bandRows)
        {
            auto row = takeTop(area, 26.0f);
            // Fixed columns on both sides give the bars of all rows the same start and length, so
            // they can be compared. In a 600 px card the inner width is 568, leaving 568 - 110 -
            // 150 = 308 px for the bar.
            const auto labelColumn = takeLeft(row, 110.0f);
            const auto valueColumn = takeRight(row, 150.0f);
            g.setFont(appFont(12.5f, plain));
            g.setColour(ThemeColours::text);
            // The clamp keeps the index inside the four labels whatever the row holds;
            // energyShareChartOf itself only stores 0 to 2.
            g.drawText(chart.zoneLabels[std::size_t(std::clamp(band.zone, 0, 3))], labelColumn,
                       juce::Justification::centredLeft, true);
            g.setFont(appFont(11.5f, plain));
            g.setColour(ThemeColours::textDim);
            g.drawText(formatPercent(band.low) + " / " + formatPercent(band.mid) + " / " + formatPercent(band.high),
                       valueColumn, juce::Justification::centredRight, false);
            // Inset by 6 px at top and bottom, so a 26 px row carries a 14 px bar.
            const juce::Rectangle<float> track(labelColumn.getRight(), row.getY() + 6.0f, row.getWidth(),
                                               std::max(row.getHeight() - 12.0f, 0.0f));
            const float shares[] = {band.low, band.mid, band.high};
            paintStackedBar(g, track, shares, colours.data(), 3);
        }
        takeTop(area, 4.0f);
        auto legend = takeTop(area, 18.0f);
        // Skips the label column so that the legend starts under the bars.
        takeLeft(legend, 110.0f);
        const juce::Font legendFont = appFont(12.0f, plain);
        for (std::size_t b = 0; b < 3; ++b)
            paintLegendItem(g, takeLeft(legend, textWidthOf(legendFont, chart.bandLabels[b]) + 34.0f), colours[b],
                            chart.bandLabels[b], legendFont, ThemeColours::textDim);
    }
}

void paintMetricTable(juce::Graphics& g, juce::Rectangle<float> bounds, const MetricTable& table)
{
    const float x = bounds.getX();
    const float w = bounds.getWidth();
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    float cursor = bounds.getY() + 8.0f;
    for (std::size_t i = 0; i < table.rows.size(); ++i)
    {
        const MetricTableRow& row = table.rows[i];
        // Shades the second, fourth and later even rows, leaving the first one plain.
        if (i % 2 == 1)
        {
            g.setColour(ThemeColours::background.withAlpha(0.5f));
            g.fillRoundedRectangle({x + 6.0f, cursor, std::max(w - 12.0f, 0.0f), row.rowHeight}, 3.0f);
        }
        // The widths here repeat those used for measuring; the text was already wrapped to them,
        // so another value would not wrap it again.
        row.label.draw(
            g, {x + table.margin, cursor + 5.0f, std::max(table.labelWidth - 10.0f, 0.0f), row.label.getHeight()});
        row.value.draw(g,
                       {x + table.margin + table.labelWidth, cursor + 5.0f, table.valueWidth, row.value.getHeight()});
        g.setFont(chipFont());
        g.setColour(ThemeColours::textFaint);
        g.drawText(row.kindName,
                   juce::Rectangle<float>(x + w - table.margin - table.kindColumnWidth, cursor + 5.0f,
                                          table.kindColumnWidth, 16.0f),
                   juce::Justification::centredRight, false);
        // The 10 px of row padding are already in rowHeight, hence no extra gap between rows.
        cursor += row.rowHeight;
    }
}

void paintLimitsCard(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::TextLayout& layout)
{
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(bounds, 6.0f);
    layout.draw(g, {bounds.getX() + 14.0f, bounds.getY() + 12.0f, std::max(bounds.getWidth() - 28.0f, 0.0f),
                    std::max(bounds.getHeight() - 24.0f, 0.0f)});
}

void paintEmptyState(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text)
{
    g.setFont(appFont(14.0f, plain));
    g.setColour(ThemeColours::textDim);
    // Centred both ways and allowed up to three lines, for messages longer than the width.
    g.drawFittedText(text, bounds.toNearestInt(), juce::Justification::centred, 3);
}
} // namespace quillon

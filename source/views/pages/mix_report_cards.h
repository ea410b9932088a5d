#pragma once

#include <array>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/mix_report.h"

namespace quillon
{
class MixReportContent;

/** The side of the text the interface shows: French when the interface is French and the French text is not
    empty, else English. */
juce::String bilingualToString(const BilingualText& text);

/** The attributed string laid out for a maximum width of max(width, 10) px, without a height limit worth the
    name, so that a narrow card never wraps its text to nothing. */
juce::TextLayout makeTextLayout(const juce::AttributedString& text, float width);

/** A bold label ("Why: ") followed by the text, both in the colour (the text at alpha 0.9), 12.5 px, laid out
    at that width. */
juce::TextLayout makeLabelledTextLayout(float width, const juce::String& label, const BilingualText& text,
                                        juce::Colour colour);

/** A pill with a centred caption; filled ones get a faint fill of the colour and a stronger outline. */
void drawChip(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption, juce::Colour colour,
              bool filled);

/** The fraction as a percentage with one decimal and " %" (a decimal comma in French); "- %" when it is not a
    number (the share of a silent zone). */
juce::String formatPercent(float fraction);

/** The colour of a severity on the tiles and the finding cards: INFO dim, NOTE accent, IMPORTANT yellow, CHECK
    orange. */
juce::Colour severityColour(ObservationSeverity severity);

/** What a finding card's painter keeps: every measured text and width, so that painting only draws. */
struct FindingCardLayout
{
    const MixReportContent* owner = nullptr; ///< for the hover test
    juce::Colour severityColour;
    float stripeWidth = 4.0f;
    float margin = 14.0f;
    float badgeWidth = 0.0f;
    juce::String severityName;
    juce::TextLayout title;
    float titleX = 0.0f;
    float titleHeight = 0.0f;
    float titleWidth = 0.0f;
    float chevronWidth = 0.0f;
    float kindWidth = 0.0f;
    juce::String kindName;
    bool hasDetails = false;
    bool expanded = false;
    juce::TextLayout detail;
    juce::TextLayout why;
    juce::TextLayout listen;
    float textX = 0.0f;
    float textWidth = 0.0f;
    float height = 0.0f; ///< the card's height at its width
};

/** The low / mid / high shares of one zone's raw energy (zone 0 front, 1 surround, 2 height). */
struct ZoneBandRow
{
    int zone = 0;
    float low = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
};

/** What the energy-share card of the Use of space section draws. */
struct EnergyShareChart
{
    juce::String kindName;
    bool haveZones = false;
    std::array<float, 4> zoneShare{}; ///< front, surround, height, LFE (fractions, perceptual weighting)
    std::array<juce::String, 4> zoneLabels;
    std::array<float, 4> zoneRaw{};    ///< the same zones, raw RMS energy
    std::vector<ZoneBandRow> bandRows; ///< in zone order
    std::array<juce::String, 3> bandLabels;
    juce::String zoneTitle; ///< the headings and the raw line's lead, in the language of the layout
    juce::String bandTitle;
    juce::String rawPrefix;
    float height = 0.0f;
};

/** One row of a metric table. */
struct MetricTableRow
{
    juce::TextLayout label;
    juce::TextLayout value;
    juce::String kindName;
    float rowHeight = 0.0f;
};

/** What a metric table's painter keeps. */
struct MetricTable
{
    std::vector<MetricTableRow> rows;
    float margin = 14.0f;
    float labelWidth = 0.0f;
    float valueWidth = 0.0f;
    float kindColumnWidth = 110.0f;
    float height = 0.0f;
};

/** Measures one observation's card at width w, with its why and listen texts when expanded. */
FindingCardLayout measureFindingCard(const MixReportContent* owner, const MixObservation& observation, float width,
                                     bool expanded);

/** The chart of the zone and band metrics of the Use of space section; `haveZones` false and no band rows when
    the list holds nothing to chart. */
EnergyShareChart energyShareChartOf(const std::vector<const MixMetric*>& metrics);

/** The table of the metrics at width w; no rows for an empty list. */
MetricTable measureMetricTable(const std::vector<const MixMetric*>& metrics, float width);

/** Adds the energy-share card when the list holds something to chart, then removes the charted metrics from the
    list; y grows by the card's height and 8. */
void addEnergyShareCard(MixReportContent& list, float& y, float width, std::vector<const MixMetric*>& metrics);

/** Adds one table card for all the metrics, none for an empty list; y grows by its height and 8. */
void addMetricTableCard(MixReportContent& list, float& y, float width, const std::vector<const MixMetric*>& metrics);

/** Adds the card of the analysis' limits, one bullet each, no gap after it. */
void addLimitsCard(MixReportContent& list, float& y, float width, const std::vector<BilingualText>& limits);

/** The tile of one severity; `name` is its name in the language of the layout. */
void paintSeverityTile(juce::Graphics& g, juce::Rectangle<float> bounds, ObservationSeverity severity,
                       const juce::String& name, int count, bool hovered);
void paintIntroCard(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text);
void paintSectionHeading(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title,
                         juce::Colour colour);
void paintFindingCard(juce::Graphics& g, juce::Rectangle<float> bounds, const FindingCardLayout& card);
void paintEnergyShareCard(juce::Graphics& g, juce::Rectangle<float> bounds, const EnergyShareChart& chart);
/** The title row of a chart, with the measurement kind's chip at its right; takes 22 px from the area's top. */
void paintChartHeader(juce::Graphics& g, juce::Rectangle<float>& area, const juce::String& title,
                      const juce::String& kindName);
/** Fractions side by side on a rounded track; values outside 0..1 are clamped and a value that is not a number
    draws nothing and takes no room. */
void paintStackedBar(juce::Graphics& g, juce::Rectangle<float> bar, const float* fractions, const juce::Colour* colours,
                     std::size_t count);
void paintMetricTable(juce::Graphics& g, juce::Rectangle<float> bounds, const MetricTable& table);
void paintLimitsCard(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::TextLayout& layout);
void paintEmptyState(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text);
} // namespace quillon

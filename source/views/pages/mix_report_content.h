#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/mix_report.h"

namespace quillon
{
/** One card of the report list, in the list's own coordinates. The painter holds copies of all it draws, so that
    painting never reads the report; only cards with an `onClick` are hovered and clicked. */
struct ReportCard
{
    juce::Rectangle<float> bounds;
    std::function<void(juce::Graphics&, juce::Rectangle<float>)> painter;
    std::function<void()> onClick;
};

/** What identifies a finding card across layouts: the observation's key, "|", and its English title (whatever
    the interface language), so that two findings with the same key and title open and close together. */
std::string expansionKey(const MixObservation& observation);

/** Takes out of the Use of space metrics those the energy-share chart shows: the band metrics with values, and the
    zone metrics with values when the chart shows the zone shares; the order of the rest is kept. */
void removeChartMetrics(std::vector<const MixMetric*>& metrics, bool chartShowsZones);

/** The scrolling column of cards of the Mix analysis page: severity tiles, an introduction, then per section a
    heading, its finding cards, the energy-share chart (Use of space only) and a table of its measurements; the
    immersive / stereo comparison; the limits of the analysis. Without a valid report one empty-state card.

    The owner keeps the report alive and unchanged between two `setReport` calls. The component sets its own
    height from its layout. Message thread only. */
class MixReportContent : public juce::Component
{
  public:
    using Painter = std::function<void(juce::Graphics&, juce::Rectangle<float>)>;

    MixReportContent();
    ~MixReportContent() override;

    /** Asks the owner to scroll so that this content y comes to the top of its view (a severity tile's click). */
    std::function<void(int)> onScrollRequest;

    /** Shows the report (null for none) or the status text, with exactly its IMPORTANT and CHECK findings
        expanded, and lays the list out again in the interface language. */
    void setReport(const MixAnalysisReport* newReport, const juce::String& newStatusText);

    /** Appends a card at (x, y) and moves y down by its height, adding no gap. */
    void addCard(float& y, float height, float x, float width, Painter painter, std::function<void()> onClick);

    /** 12 px, a 30 px heading card across the width, 8 px. */
    void addSectionHeading(float& y, float width, const juce::String& title, juce::Colour colour);

    /** Whether the hovered card has exactly these bounds (what the tile and finding-card painters ask). */
    bool isHovered(juce::Rectangle<float> bounds) const;

    /** The first clickable card containing the point (left and top edges inside), -1 for none. */
    int cardIndexAt(juce::Point<float> point) const;

    const std::vector<ReportCard>& getCards() const noexcept { return cards; }
    int getHoveredCard() const noexcept { return hoveredCard; }
    bool isExpanded(const std::string& key) const { return expandedKeys.count(key) != 0; }
    /** Top of the first finding card of that severity, -1 when there is none. */
    float firstCardYOf(ObservationSeverity severity) const;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

  private:
    void relayout();
    void layoutEmptyState(float& y);
    void layoutReport(float& y);
    void addFindingCard(float& y, float width, const MixObservation& observation);
    void toggle(const std::string& key);
    void scrollToSeverity(ObservationSeverity severity);

    const MixAnalysisReport* report = nullptr;
    juce::String statusText;
    std::vector<ReportCard> cards;
    std::set<std::string> expandedKeys;
    std::array<float, 4> firstCardY{-1.0f, -1.0f, -1.0f, -1.0f};
    int hoveredCard = -1;
    int laidOutWidth = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixReportContent)
};
} // namespace quillon

/*
 * Turns a mix report into a flat list of cards, each with bounds, a painter and an optional click
 * action, then paints and hit-tests that list. A new report, a click that opens or closes a
 * finding, and a change of width all end in relayout, which throws the cards away and builds them
 * again. The layout functions share one running y: each card is placed at it and moves it down,
 * and its final value gives the component's height. The set of expanded keys outlives a relayout,
 * whereas the hovered index and the first position per severity belong to one layout and are reset
 * with it.
 */
#include "views/pages/mix_report_content.h"

#include <cmath>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/enum_index.h"
#include "qc/mix_vocabulary.h"
#include "views/pages/mix_report_cards.h"

namespace quillon
{
namespace
{
bool hasValues(const MixMetric* metric)
{
    // The pointer is not checked; layoutReport meets this by collecting addresses of elements of
    // the report's own lists.
    return !metric->values.empty();
}

bool isOneOf(const std::string& key, std::initializer_list<const char*> keys)
{
    for (const char* candidate : keys)
        if (key == candidate)
            return true;
    return false;
}

// The tiles run from the most pressing severity at the left to INFO at the right.
constexpr std::array<ObservationSeverity, 4> tileOrder = {ObservationSeverity::Check, ObservationSeverity::Important,
                                                          ObservationSeverity::Note, ObservationSeverity::Info};

bool startsExpanded(const MixObservation& observation)
{
    return observation.severity == ObservationSeverity::Important || observation.severity == ObservationSeverity::Check;
}
} // namespace

std::string expansionKey(const MixObservation& observation)
{
    return observation.key + "|" + observation.title.en;
}

void removeChartMetrics(std::vector<const MixMetric*>& metrics, bool chartShowsZones)
{
    std::erase_if(
        metrics,
        [chartShowsZones](const MixMetric* metric)
        {
            // Tested before the keys, so "bands.front" without values stays in the list although
            // its key is named below.
            if (!hasValues(metric))
                return false;
            if (isOneOf(metric->key, {"bands.front", "bands.surround", "bands.height"}))
                return true;
            // With values, "zone.lfe" goes when chartShowsZones is true and stays when it is
            // false.
            return chartShowsZones && isOneOf(metric->key, {"zone.front", "zone.surround", "zone.height", "zone.lfe"});
        });
}

MixReportContent::MixReportContent() = default;

MixReportContent::~MixReportContent() = default;

void MixReportContent::setReport(const MixAnalysisReport* newReport, const juce::String& newStatusText)
{
    // Keeps just the pointer: a later toggle or change of width reads the report through it again.
    report = newReport;
    statusText = newStatusText;
    // Cards the user opened or closed by hand fall back to their starting state, even when the
    // same report is set again.
    expandedKeys.clear();
    if (report != nullptr)
    {
        for (const auto* list : {&report->observations, &report->comparisonObservations})
            for (const MixObservation& observation : *list)
                if (startsExpanded(observation))
                    expandedKeys.insert(expansionKey(observation));
    }
    // Must follow the filling of expandedKeys, because each finding card is measured as open or
    // closed during the layout.
    relayout();
}

void MixReportContent::addCard(float& y, float height, float x, float width, Painter painter,
                               std::function<void()> onClick)
{
    // The card takes y before it moves: with y = 4 and a height of 120 the card covers 4 to 124,
    // and y becomes 124.
    cards.push_back({{x, y, width, height}, std::move(painter), std::move(onClick)});
    y += height;
}

void MixReportContent::addSectionHeading(float& y, float width, const juce::String& title, juce::Colour colour)
{
    // The whole heading uses 50 px: from y = 100 the card covers 112 to 142 and the next card
    // starts at 150.
    y += 12.0f;
    addCard(y, 30.0f, 0.0f, width,
            [title, colour](juce::Graphics& g, juce::Rectangle<float> bounds)
            { paintSectionHeading(g, bounds, title, colour); },
            {});
    y += 8.0f;
}

bool MixReportContent::isHovered(juce::Rectangle<float> bounds) const
{
    // A painter is given its bounds but no index, so the bounds stand for the card. The match
    // works because paint passes on the stored rectangle unchanged.
    return hoveredCard >= 0 && hoveredCard < int(cards.size()) && cards[std::size_t(hoveredCard)].bounds == bounds;
}

int MixReportContent::cardIndexAt(juce::Point<float> point) const
{
    // Cards without an onClick are passed over, so headings, tables without a click action and
    // tiles with a count of 0 give -1 like empty space.
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (cards[i].onClick && cards[i].bounds.contains(point))
            return int(i);
    return -1;
}

float MixReportContent::firstCardYOf(ObservationSeverity severity) const
{
    const std::size_t index = enumIndex(severity);
    return index < firstCardY.size() ? firstCardY[index] : -1.0f;
}

void MixReportContent::relayout()
{
    // Cards, hovered index and first positions are reset together, since an index or a y from the
    // old list would point at the wrong card in the new one. The expanded keys are left alone.
    cards.clear();
    hoveredCard = -1;
    firstCardY.fill(-1.0f);

    const int width = getWidth();
    // At 40 px or less the list stays empty and the height is left as it was.
    if (width <= 40)
        return;

    float y = 4.0f;
    if (report != nullptr && report->valid)
        layoutReport(y);
    else
        layoutEmptyState(y);

    // Must be stored before setBounds: a new height makes JUCE call resized, which would otherwise
    // see a different width and start a second layout inside this one.
    laidOutWidth = width;
    setBounds(getX(), getY(), width, int(std::lround(y + 12.0f)));
    repaint();
}

void MixReportContent::layoutEmptyState(float& y)
{
    // A status text from the owner replaces the default hint. The painter captures the resulting
    // string, so a change of language shows after the next layout.
    const juce::String text =
        statusText.isNotEmpty()
            ? statusText
            : localisedText("Load an ADM file: the analysis runs once the audio analysis is complete.",
                            "Charger un fichier ADM : l'analyse se lance quand l'analyse audio est terminée.");
    addCard(y, 120.0f, 0.0f, float(getWidth()),
            [text](juce::Graphics& g, juce::Rectangle<float> bounds) { paintEmptyState(g, bounds, text); }, {});
}

void MixReportContent::layoutReport(float& y)
{
    const float w = float(getWidth());

    // Both lists are counted, so a tile's number covers the comparison findings as well. A
    // severity whose index falls outside the array is not counted.
    std::array<int, 4> counts{};
    for (const auto* list : {&report->observations, &report->comparisonObservations})
        for (const MixObservation& observation : *list)
        {
            const std::size_t index = enumIndex(observation.severity);
            if (index < counts.size())
                ++counts[index];
        }

    // Three gaps of 10 separate four tiles: at a width of 430 each is 100 wide, at x = 0, 110, 220
    // and 330.
    const float tileWidth = (w - 30.0f) / 4.0f;
    for (std::size_t i = 0; i < tileOrder.size(); ++i)
    {
        const ObservationSeverity severity = tileOrder[i];
        const int count = counts[enumIndex(severity)];
        // Each tile moves its own copy of y, which keeps the four in one row. The shared y moves
        // once after the loop, by the height of 58 and a gap of 8.
        float tileY = y;
        std::function<void()> onClick;
        // A tile with a count of 0 gets no action, and cardIndexAt then ignores it, so it neither
        // lights up nor shows the pointing hand.
        if (count > 0)
            onClick = [this, severity] { scrollToSeverity(severity); };
        // The count and name are fixed at layout time, but the hover state is asked for at each
        // paint. A change of hover therefore needs a repaint and no new layout.
        addCard(
            tileY, 58.0f, float(i) * (tileWidth + 10.0f), tileWidth,
            [this, severity, name = bilingualToString(observationSeverityName(severity)),
             count](juce::Graphics& g, juce::Rectangle<float> bounds)
            { paintSeverityTile(g, bounds, severity, name, count, count > 0 && isHovered(bounds)); },
            std::move(onClick));
    }
    y += 66.0f;

    const juce::String intro = localisedText(
        "Observations to help you check the mix by ear: no score, no taste judgement. Click a card to show or hide "
        "its details.",
        "Des constats pour aider à contrôler le mix à l'écoute : ni note, ni jugement de goût. Un clic sur une carte "
        "affiche ou masque son détail.");
    addCard(y, 22.0f, 0.0f, w,
            [intro](juce::Graphics& g, juce::Rectangle<float> bounds) { paintIntroCard(g, bounds, intro); }, {});

    for (const MixSection section : mixSectionsInOrder)
    {
        // Findings and metrics keep the report's order within their section. The pointers lead
        // into the report, which must not change while the layout runs.
        std::vector<const MixObservation*> observations;
        for (const MixObservation& observation : report->observations)
            if (observation.section == section)
                observations.push_back(&observation);
        std::vector<const MixMetric*> metrics;
        for (const MixMetric& metric : report->metrics)
            if (metric.section == section)
                metrics.push_back(&metric);
        // A section with nothing to show gets no heading either.
        if (observations.empty() && metrics.empty())
            continue;

        addSectionHeading(y, w, bilingualToString(mixSectionTitle(section)), ThemeColours::accent);
        for (const MixObservation* observation : observations)
            addFindingCard(y, w, *observation);
        if (section == MixSection::UseOfSpace)
            addEnergyShareCard(*this, y, w, metrics);
        addMetricTableCard(*this, y, w, metrics);
    }

    if (report->hasComparison)
    {
        addSectionHeading(y, w, localisedText("Immersive / stereo comparison", "Comparaison immersif / stéréo"),
                          ThemeColours::violet);
        for (const MixObservation& observation : report->comparisonObservations)
            addFindingCard(y, w, observation);
        // The comparison metrics go into one table without being split by section.
        std::vector<const MixMetric*> metrics;
        for (const MixMetric& metric : report->comparisonMetrics)
            metrics.push_back(&metric);
        addMetricTableCard(*this, y, w, metrics);
    }

    if (!report->limits.empty())
    {
        addSectionHeading(
            y, w,
            localisedText("Limits: what the file cannot tell", "Limites : ce que le fichier ne permet pas de conclure"),
            ThemeColours::textDim);
        addLimitsCard(*this, y, w, report->limits);
    }
}

void MixReportContent::addFindingCard(float& y, float width, const MixObservation& observation)
{
    std::string key = expansionKey(observation);
    // The expanded state is looked up before measuring, because the card's height depends on it.
    // The key is copied into the click action, which therefore holds no reference to the
    // observation.
    FindingCardLayout card = measureFindingCard(this, observation, width, isExpanded(key));

    const std::size_t severity = enumIndex(observation.severity);
    // The first card of a severity wins: with CHECK cards at y = 150 and y = 400 the stored value
    // stays 150. It has to be read before addCard moves y.
    if (severity < firstCardY.size() && firstCardY[severity] < 0.0f)
        firstCardY[severity] = y;

    std::function<void()> onClick;
    if (card.hasDetails)
        onClick = [this, key] { toggle(key); };
    // Read before the lambda takes the card over by move, since the order in which C++ evaluates
    // the arguments of a call is not fixed.
    const float height = card.height;
    addCard(
        y, height, 0.0f, width,
        [card = std::move(card)](juce::Graphics& g, juce::Rectangle<float> bounds)
        { paintFindingCard(g, bounds, card); },
        std::move(onClick));
    y += 8.0f;
}

void MixReportContent::toggle(const std::string& key)
{
    // erase returns how many keys it removed: 0 means the card was closed, so its key goes in.
    if (expandedKeys.erase(key) == 0)
        expandedKeys.insert(key);
    // Destroys the stored click actions, one of which may have captured this key, so nothing here
    // may use the key after a call made from a card's own action.
    relayout();
}

void MixReportContent::scrollToSeverity(ObservationSeverity severity)
{
    const float top = firstCardYOf(severity);
    // Stops 8 px above the card: a card at 150 asks for 142. Without a card of that severity the
    // position is -1 and no request goes out.
    if (onScrollRequest && top >= 0.0f)
        onScrollRequest(int(top) - 8);
}

void MixReportContent::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
    for (const ReportCard& card : cards)
    {
        const juce::Rectangle<float>& b = card.bounds;
        // The comparisons are strict, so a card that just touches the clip is skipped: one whose
        // top is 200 is not painted for a clip that ends at 200.
        const bool intersects = b.getX() < clip.getRight() && b.getY() < clip.getBottom() &&
                                clip.getX() < b.getRight() && clip.getY() < b.getBottom() && b.getWidth() > 0.0f &&
                                b.getHeight() > 0.0f && clip.getWidth() > 0.0f && clip.getHeight() > 0.0f;
        if (intersects)
            card.painter(g, b);
    }
}

void MixReportContent::resized()
{
    // The layout depends on the width alone; this test also ends the call that relayout's own
    // change of height sets off.
    if (getWidth() != laidOutWidth)
        relayout();
}

void MixReportContent::mouseMove(const juce::MouseEvent& event)
{
    const int index = cardIndexAt(event.position);
    // Moves within the same card stop here and cause no repaint.
    if (index == hoveredCard)
        return;
    hoveredCard = index;
    setMouseCursor(index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MixReportContent::mouseExit(const juce::MouseEvent&)
{
    hoveredCard = -1;
    repaint();
}

void MixReportContent::mouseUp(const juce::MouseEvent& event)
{
    // A press that became a drag does not count as a click, so dragging across the list opens or
    // closes nothing.
    if (event.mouseWasDraggedSinceMouseDown())
        return;
    const int index = cardIndexAt(event.position);
    if (index < 0)
        return;
    // The click may lay the list out again and destroy the card that holds it.
    const std::function<void()> onClick = cards[std::size_t(index)].onClick;
    onClick();
}
} // namespace quillon

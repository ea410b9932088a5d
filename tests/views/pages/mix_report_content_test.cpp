/*
 * Checks the scrolling list of cards that presents a mix analysis report, and the chart helpers
 * behind it, by building small reports in code and reading back the layout, pixels or clicks that
 * follow. The fixture owns one list; a test fills a report, passes its address to setReport, then
 * inspects the computed cards or aims pointer events at their centres. Card indices follow a fixed
 * order: four severity tiles, the introduction, then a heading and cards for the parts that have
 * content. The chart tests call free functions directly and start the page bench themselves where
 * they need it, as they run without the fixture.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/pages/mix_report_cards.h"
#include "views/pages/mix_report_content.h"
#include "views/support/page_bench.h"

namespace quillon
{
namespace
{
using testing::PointerDriver;

// The why and listen texts decide whether a finding's card can open: with both left empty, as by
// default, the card stays at its short height and ignores clicks.
MixObservation observation(std::string key, MixSection section, ObservationSeverity severity, std::string title,
                           std::string why = {}, std::string listen = {}, std::string detail = {})
{
    MixObservation o;
    o.key = std::move(key);
    o.section = section;
    o.severity = severity;
    o.kind = MeasurementKind::Estimated;
    // The French title differs from the English one, while the other texts leave French empty.
    o.title = {title, title + " (fr)"};
    o.detail = {detail, {}};
    o.why = {why, {}};
    o.listen = {listen, {}};
    return o;
}

// The values feed the charts: a zone metric takes two, the share and then the raw figure, and a
// band metric takes three. With an empty list the chart helpers pass the metric over, so it can
// appear in the table alone.
MixMetric metric(std::string key, std::vector<float> values, MixSection section = MixSection::UseOfSpace)
{
    MixMetric m;
    m.key = std::move(key);
    m.section = section;
    m.label = {"Label of " + m.key, {}};
    m.value = {"1.0 dB", "1,0 dB"};
    m.kind = MeasurementKind::Estimated;
    m.values = std::move(values);
    return m;
}

// Without valid set, a report is treated like no report, whatever it contains, so tests that
// expect tiles start from here.
MixAnalysisReport validReport()
{
    MixAnalysisReport report;
    report.valid = true;
    return report;
}

// Builds a hover event: no button held, no clicks, not dragged, and the press position equal to
// the current one. It is for calling mouseMove and mouseExit directly, where PointerDriver is not
// involved. The position is in the component's own coordinates.
juce::MouseEvent eventOver(juce::Component& component, juce::Point<float> position)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                            position, juce::Time::getCurrentTime(), 0, false);
}

class MixReportContentTest : public testing::PageTest
{
  protected:
    /** A list at that width showing the report (kept alive by the test, as the page keeps its copy). */
    void show(const MixAnalysisReport* report, int width = 600, const juce::String& status = {})
    {
        // The height of 1 is just a start value: setReport lays the cards out for the current
        // width and then sets the height itself, which is why the width comes first.
        content.setBounds(0, 0, width, 1);
        content.setReport(report, status);
    }

    // The checked access makes a wrong card index throw, which fails the test, where an unchecked
    // one would read past the end.
    float cardHeight(std::size_t index) const { return content.getCards().at(index).bounds.getHeight(); }

    juce::Point<float> centreOf(std::size_t index) const { return content.getCards().at(index).bounds.getCentre(); }

    MixReportContent content;
};

// The expected heights add up from fixed parts. 4 above, tiles of 58 plus 8, and an introduction
// of 22 plus 12 give 104 for a report without items. A heading adds 30 plus 8 and its section ends
// with 12, so the comparison heading alone gives 104 + 50 = 154. A further card adds its height
// plus 8: the minimal finding gives 154 + 58 = 212, the zone chart 154 + 130 = 284.
TEST_F(MixReportContentTest, HeightsOfTheListAndItsCards)
{
    // Cards of a valid report: four tiles (0..3), the introduction (4), then the sections.
    struct Case
    {
        const char* name;
        std::optional<MixAnalysisReport> report; // none: no report at all
        int width;
        int contentHeight;
        std::vector<float> cardHeights; // -1: any height (a table whose rows depend on the font)
    };
    MixAnalysisReport invalid;
    // The metric shows that the valid flag decides, not the content: this report still gets the
    // single empty-state card.
    invalid.metrics.push_back(metric("duration", {}));
    MixAnalysisReport minimal = validReport();
    minimal.observations.push_back(
        observation("short", MixSection::DynamicsAndBalance, ObservationSeverity::Note, "Short"));
    MixAnalysisReport zonesOnly = validReport();
    // The zone chart needs all four zones with two values each; their metrics then leave the
    // table, and as nothing else is left, no table card follows the chart.
    for (const char* key : {"zone.front", "zone.surround", "zone.height", "zone.lfe"})
        zonesOnly.metrics.push_back(metric(key, {0.25f, 0.25f}));
    MixAnalysisReport bandsOnly = validReport();
    bandsOnly.metrics.push_back(metric("zone.front", {0.5f, 0.4f})); // alone: no zone chart, kept in the table
    bandsOnly.metrics.push_back(metric("bands.front", {0.2f, 0.5f, 0.3f}));
    bandsOnly.metrics.push_back(metric("bands.height", {0.1f, 0.6f, 0.3f}));
    MixAnalysisReport comparisonOnly = validReport();
    // The flag alone brings the comparison heading, even with no comparison finding under it.
    comparisonOnly.hasComparison = true;

    // The four tiles stand side by side, so their 58 counts once in the list's height although it
    // appears four times here.
    const std::vector<float> tiles = {58, 58, 58, 58, 22};
    auto with = [&tiles](std::vector<float> more)
    {
        std::vector<float> all = tiles;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"no report", std::nullopt, 600, 136, {120}},
        {"invalid report", invalid, 600, 136, {120}},
        {"report without items", validReport(), 600, 104, tiles},
        {"comparison heading alone", comparisonOnly, 600, 154, with({30})},
        {"minimal finding card", minimal, 600, 212, with({30, 50})},
        {"zone chart alone, its metrics out of the table", zonesOnly, 600, 284, with({30, 122})},
        {"two band rows, the zone metric kept in the table", bandsOnly, 600, -1, with({30, 128, -1})},
        {"narrow report", validReport(), 40, 77, {}},
        {"narrow empty state", std::nullopt, 12, 77, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The height of 77 is a marker. At widths of 40 and 12 the list makes no cards and leaves
        // its height alone, so 77 comes back; at 600 the layout replaces it.
        content.setBounds(0, 0, c.width, 77);
        content.setReport(c.report ? &*c.report : nullptr, {});
        if (c.contentHeight >= 0)
        {
            EXPECT_EQ(content.getHeight(), c.contentHeight);
        }
        // This stops the test before the loop below reads cards that do not exist.
        ASSERT_EQ(content.getCards().size(), c.cardHeights.size());
        for (std::size_t i = 0; i < c.cardHeights.size(); ++i)
        {
            if (c.cardHeights[i] >= 0.0f)
            {
                EXPECT_FLOAT_EQ(cardHeight(i), c.cardHeights[i]) << "card " << i;
            }
        }
        if (!c.cardHeights.empty())
        {
            EXPECT_FLOAT_EQ(content.getCards().front().bounds.getY(), 4.0f);
        }
    }
    // The band chart's table holds the lone zone metric: one row more than an empty table's 16 px.
    content.setBounds(0, 0, 600, 1);
    // The loop ended on the narrow empty state, so the band report is set again. Card 5 is its
    // heading, 6 the band chart and 7 the table.
    content.setReport(&bandsOnly, {});
    EXPECT_GT(cardHeight(7), 16.0f);
    // The table's height depends on the font, so the total is derived from the last card: its
    // bottom, the 8 after a card and the 12 after a section, rounded to a whole pixel.
    EXPECT_EQ(content.getHeight(), int(std::lround(content.getCards().back().bounds.getBottom() + 8.0f + 12.0f)));
}

TEST_F(MixReportContentTest, StatusTextReplacesThePrompt)
{
    auto paintedCard = [this](const juce::String& status)
    {
        content.setBounds(0, 0, 500, 1);
        content.setReport(nullptr, status);
        juce::Image image = testing::transparentImage(500, 136);
        juce::Graphics g(image);
        // The card's painter is called directly with the bounds the list gave it, so the image
        // holds that card and nothing of the component around it.
        content.getCards().front().painter(g, content.getCards().front().bounds);
        return image;
    };
    auto paintedText = [](const juce::String& text)
    {
        juce::Image image = testing::transparentImage(500, 136);
        juce::Graphics g(image);
        // The same rectangle that the list gives its empty-state card at this width: 4 from the
        // top and 120 high. A different place would shift the text and no pixel comparison could
        // match.
        paintEmptyState(g, {0.0f, 4.0f, 500.0f, 120.0f}, text);
        return image;
    };
    // Walks over the size of the first image, so both must be equally large; here both are 500 x
    // 136, the full height of the empty list.
    auto same = [](const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    };
    const juce::String prompt = "Load an ADM file: the analysis runs once the audio analysis is complete.";
    EXPECT_TRUE(same(paintedCard({}), paintedText(prompt)));
    EXPECT_TRUE(same(paintedCard("Audio analysis: 40 %"), paintedText("Audio analysis: 40 %")));
    // Guards the two checks above: if nothing were painted, or the status were ignored, those
    // images could match for the wrong reason.
    EXPECT_FALSE(same(paintedCard("Audio analysis: 40 %"), paintedText(prompt)));
}

TEST_F(MixReportContentTest, ImportantAndCheckFindingsStartExpandedAndClicksFlipOneCard)
{
    MixAnalysisReport report = validReport();
    const auto dyn = MixSection::DynamicsAndBalance;
    report.observations = {
        observation("a", dyn, ObservationSeverity::Check, "Check me", "Because.", "The tail."), // card 6
        observation("b", dyn, ObservationSeverity::Important, "Important", "Because."),         // card 7
        observation("c", dyn, ObservationSeverity::Note, "A note", "Because.", "The attack."),  // card 8
        observation("d", dyn, ObservationSeverity::Info, "Info", {}, "The room."),              // card 9
        observation("e", dyn, ObservationSeverity::Note, "No details"),                         // card 10
        observation("same", dyn, ObservationSeverity::Note, "Twice", "Because."),               // card 11
        observation("same", dyn, ObservationSeverity::Note, "Twice", "Because, again."),        // card 12
    };
    report.hasComparison = true;
    report.comparisonObservations = {
        observation("stereo.louder", MixSection::PointsOfAttention, ObservationSeverity::Check, "Louder", "Why."),
    }; // card 14, after the comparison heading (13)
    show(&report);

    // Asks the list by expansion key, not by card index. The first seven flags stand for cards 6
    // to 12 and the eighth for card 14, since card 13 is a heading.
    auto expandedNow = [&]
    {
        std::vector<bool> expanded;
        for (const auto* list : {&report.observations, &report.comparisonObservations})
            for (const MixObservation& o : *list)
                expanded.push_back(content.isExpanded(expansionKey(o)));
        return expanded;
    };
    EXPECT_EQ(expandedNow(), (std::vector<bool>{true, true, false, false, false, false, false, true}));
    // Has to be read before the click, as it is the base for measuring how much the card grows.
    const float collapsedNote = cardHeight(8);

    PointerDriver pointer(content);
    // The centre is looked up again for each click, because an opened card pushes the cards below
    // it down and an earlier position could hit another one.
    pointer.click(centreOf(8));
    EXPECT_EQ(expandedNow(), (std::vector<bool>{true, true, true, false, false, false, false, true}));
    EXPECT_GT(cardHeight(8), collapsedNote);
    // Measured at 600, the width that show uses by default; at another width the texts could wrap
    // differently and the sum below would not hold. The growth is the why text, 8, the listen text
    // and 6.
    const FindingCardLayout expanded = measureFindingCard(&content, report.observations[2], 600.0f, true);
    EXPECT_FLOAT_EQ(cardHeight(8) - collapsedNote,
                    expanded.why.getHeight() + 8.0f + expanded.listen.getHeight() + 6.0f);

    // The flip survives a new width; every card follows the new width.
    content.setSize(420, content.getHeight());
    EXPECT_EQ(expandedNow(), (std::vector<bool>{true, true, true, false, false, false, false, true}));
    EXPECT_FLOAT_EQ(content.getCards().at(8).bounds.getWidth(), 420.0f);

    // A click on an expanded card closes it; a card without why and listen texts does not react.
    pointer.click(centreOf(6));
    pointer.click(centreOf(10));
    // Card 6 started open because of its severity, so the click closes it: a click reverses the
    // current state, whether that came from the default or from the user.
    EXPECT_EQ(expandedNow(), (std::vector<bool>{false, true, true, false, false, false, false, true}));
    // The hit test answers -1 for a card that is drawn but has nothing to open, the same answer as
    // for an empty place.
    EXPECT_EQ(content.cardIndexAt(centreOf(10)), -1);

    // Same key and English title: one click opens both.
    pointer.click(centreOf(12));
    // Flags five and six, counted from 0, change together although their why texts differ, since
    // both findings give the same expansion key.
    EXPECT_EQ(expandedNow(), (std::vector<bool>{false, true, true, false, false, true, true, true}));

    // A release after a drag clicks nothing.
    pointer.drag(centreOf(9), centreOf(9) + juce::Point<float>(40.0f, 3.0f));
    // Card 9 has a listen text, so a plain click would open it. The release lands at x = 210 + 40
    // = 250 of 420, still on the same card, so it is the drag alone that prevents the flip.
    EXPECT_EQ(expandedNow(), (std::vector<bool>{false, true, true, false, false, true, true, true}));

    // A new report forgets the user's choices.
    content.setReport(&report, {});
    // The report is the same object at the same address; calling setReport is what drops the
    // flips, whereas the size change above kept them.
    EXPECT_EQ(expandedNow(), (std::vector<bool>{true, true, false, false, false, false, false, true}));
}

TEST_F(MixReportContentTest, TilesScrollToTheFirstCardOfTheirSeverity)
{
    MixAnalysisReport report = validReport();
    // The two notes lie in different sections, so the NOTE tile has to choose, and must choose the
    // upper one.
    report.observations = {
        observation("n1", MixSection::DynamicsAndBalance, ObservationSeverity::Note, "First note"),
        observation("n2", MixSection::SpatialCoherence, ObservationSeverity::Note, "Second note"),
    };
    report.hasComparison = true;
    report.comparisonObservations = {
        observation("stereo.shorter", MixSection::PointsOfAttention, ObservationSeverity::Important, "Shorter")};
    show(&report, 640);

    std::vector<int> requests;
    content.onScrollRequest = [&requests](int y) { requests.push_back(y); };

    // Tiles from the left: CHECK, IMPORTANT, NOTE, INFO. CHECK and INFO have no finding: inert.
    PointerDriver pointer(content);
    for (const std::size_t inert : {std::size_t(0), std::size_t(3)})
    {
        // A tile without findings has no click handler, and the hit test, the hover state and the
        // click all follow from that.
        EXPECT_FALSE(content.getCards()[inert].onClick);
        EXPECT_EQ(content.cardIndexAt(centreOf(inert)), -1);
        content.mouseMove(eventOver(content, centreOf(inert)));
        EXPECT_EQ(content.getHoveredCard(), -1);
        pointer.click(centreOf(inert));
    }
    EXPECT_TRUE(requests.empty());

    content.mouseMove(eventOver(content, centreOf(2)));
    EXPECT_EQ(content.getHoveredCard(), 2);
    EXPECT_TRUE(content.isHovered(content.getCards()[2].bounds));
    EXPECT_TRUE(content.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    // Leaving the component must clear the hover, or the tile would stay lit with no pointer over
    // it.
    content.mouseExit(eventOver(content, {-5.0f, -5.0f}));
    EXPECT_EQ(content.getHoveredCard(), -1);

    // Clicked in the order NOTE, IMPORTANT, which is the order of the recorded requests below.
    pointer.click(centreOf(2));
    pointer.click(centreOf(1));
    const float firstNote = content.firstCardYOf(ObservationSeverity::Note);
    const float firstImportant = content.firstCardYOf(ObservationSeverity::Important);
    // 4 above, tiles and gap 66, introduction 22 and gap 12, heading 30 and gap 8: the first
    // finding starts at 142.
    EXPECT_FLOAT_EQ(firstNote, 4.0f + 66.0f + 22.0f + 12.0f + 30.0f + 8.0f);
    EXPECT_GT(firstImportant, firstNote); // only among the comparison findings, at the end
    // The request aims 8 above the card, so that it does not stick to the top edge: 142 gives 134.
    EXPECT_EQ(requests, (std::vector<int>{int(firstNote) - 8, int(firstImportant) - 8}));
    // -1 means that no finding has this severity; it can't be mistaken for a position, as cards
    // start at 4.
    EXPECT_FLOAT_EQ(content.firstCardYOf(ObservationSeverity::Check), -1.0f);
}

TEST(MixReportCharts, ChartMetricsLeaveTheTable)
{
    const MixMetric zone = metric("zone.front", {0.5f, 0.4f});
    const MixMetric emptyZone = metric("zone.surround", {});
    const MixMetric bands = metric("bands.height", {0.2f, 0.5f, 0.3f});
    const MixMetric emptyBands = metric("bands.front", {});
    const MixMetric other = metric("speakers.used", {1.0f});
    struct Case
    {
        bool zonesShown;
        std::vector<const MixMetric*> kept;
    };
    // Band metrics with values leave the table in both cases, zone metrics with values just when
    // the zone chart is shown; otherwise their numbers would appear nowhere. Metrics without
    // values stay, and the order is kept.
    const Case cases[] = {
        {true, {&emptyZone, &emptyBands, &other}},
        {false, {&zone, &emptyZone, &emptyBands, &other}},
    };
    for (const Case& c : cases)
    {
        std::vector<const MixMetric*> metrics = {&zone, &emptyZone, &bands, &emptyBands, &other};
        removeChartMetrics(metrics, c.zonesShown);
        // Compares addresses, so the remaining entries must be the very same metrics and not equal
        // copies.
        EXPECT_EQ(metrics, c.kept) << c.zonesShown;
    }
}

TEST(MixReportCharts, EnergyShareChartReadsTheFirstMetricWithValues)
{
    testing::initialisePageBench();
    const MixMetric emptyFront = metric("zone.front", {});
    MixMetric front = metric("zone.front", {0.5f, 0.4f});
    front.kind = MeasurementKind::Measured;
    const MixMetric surround = metric("zone.surround", {0.2f, 0.3f});
    const MixMetric height = metric("zone.height", {0.2f, 0.2f});
    const MixMetric lfe = metric("zone.lfe", {0.1f, 0.1f});
    const MixMetric shortLfe = metric("zone.lfe", {0.1f});
    const MixMetric shortBands = metric("bands.front", {0.1f, 0.9f});

    // The list begins with a zone.front that has no values; the search must go past it to the
    // second one, or the zones would count as incomplete.
    EnergyShareChart chart = energyShareChartOf({&emptyFront, &front, &surround, &height, &lfe, &shortBands});
    EXPECT_TRUE(chart.haveZones);
    EXPECT_FLOAT_EQ(chart.zoneShare[0], 0.5f);
    EXPECT_FLOAT_EQ(chart.zoneRaw[0], 0.4f);
    EXPECT_TRUE(chart.bandRows.empty()); // two values are not a band split
    // The front metric with values is the one marked Measured here, so this name shows which
    // metric supplied it.
    EXPECT_EQ(chart.kindName, "MEASURED");
    EXPECT_FLOAT_EQ(chart.height, 122.0f);

    // One zone with a single value is enough to drop the whole zone chart, though the other three
    // are complete; the height falls from 122 to 24.
    chart = energyShareChartOf({&front, &surround, &height, &shortLfe});
    EXPECT_FALSE(chart.haveZones);
    EXPECT_FLOAT_EQ(chart.height, 24.0f);
    chart = energyShareChartOf({});
    // With no metric to take the kind from, the name falls back to ESTIMATED.
    EXPECT_EQ(chart.kindName, "ESTIMATED");
}

TEST(MixReportCharts, PercentagesInBothLanguagesAndForSilentZones)
{
    testing::initialisePageBench();
    struct Case
    {
        float fraction;
        int language;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One decimal is kept, so 0.12345 gives 12.345 and then 12,3 in French. A tiny negative such
    // as -0.0001 rounds to zero and must lose its minus sign; a value that is not finite shows a
    // dash.
    const Case cases[] = {
        {0.25f, 0, "25.0 %"},   {0.25f, 1, "25,0 %"}, {0.12345f, 1, "12,3 %"},
        {1.0f, 0, "100.0 %"},   {0.0f, 0, "0.0 %"},   {-0.0f, 0, "0.0 %"},
        {-0.0001f, 0, "0.0 %"}, {nan, 0, "- %"},      {std::numeric_limits<float>::infinity(), 1, "- %"},
    };
    for (const Case& c : cases)
    {
        uiLanguage.store(c.language);
        EXPECT_EQ(formatPercent(c.fraction), c.text) << c.fraction;
    }
    // The language is shared by the whole program, so it goes back to English for the tests that
    // follow.
    uiLanguage.store(0);
}

TEST(MixReportCharts, StackedBarClampsAndASilentZoneTakesNoRoom)
{
    testing::initialisePageBench();
    applyTheme(false);
    const juce::Colour colours[] = {juce::Colours::red, juce::Colours::lime, juce::Colours::blue};
    auto paintBar = [&colours](std::vector<float> fractions)
    {
        juce::Image image = testing::transparentImage(200, 10);
        juce::Graphics g(image);
        paintStackedBar(g, {0.0f, 0.0f, 200.0f, 10.0f}, fractions.data(), colours, fractions.size());
        return image;
    };
    // Samples the middle row and answers with an index: 0 to 2 for the segment colours, 3 for the
    // background.
    auto colourAt = [&colours](const juce::Image& image, int x) {
        return testing::nearestOf(image.getPixelAt(x, 5),
                                  {colours[0], colours[1], colours[2], ThemeColours::background});
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first share is not a number and must take no width, so the second runs from 0 to 100 and
    // the third from there to 200. If it leaked into the running position, the rest of the bar
    // would be lost.
    const juce::Image silent = paintBar({nan, 0.5f, 0.5f});
    EXPECT_EQ(colourAt(silent, 10), 1);
    EXPECT_EQ(colourAt(silent, 150), 2);
    // -0.5 counts as 0, 0.25 of 200 px gives a segment up to 50 with its last pixel left free, and
    // 7.0 is cut to what remains of the bar.
    const juce::Image clamped = paintBar({-0.5f, 0.25f, 7.0f});
    EXPECT_EQ(colourAt(clamped, 10), 1);
    EXPECT_EQ(colourAt(clamped, 49), 3); // the 1 px gap after the segment
    EXPECT_EQ(colourAt(clamped, 100), 2);
    const juce::Image tiny = paintBar({0.002f, 0.5f, 0.0f}); // 0.4 px: not drawn, but it moves the next one
    EXPECT_EQ(colourAt(tiny, 5), 1);
}

// Both widths leave less than 10 px for the title beside the other parts of the card. The layout
// still uses 10, so the title wraps into more lines and the card grows past the 50 of a minimal
// one.
TEST_F(MixReportContentTest, NarrowCardsLayTextOutAtLeastTenPixelsWide)
{
    const MixObservation o = observation("x", MixSection::UseOfSpace, ObservationSeverity::Check,
                                         "A long title that wraps", "Why.", "Listen.");
    for (const float width : {60.0f, 120.0f})
    {
        const FindingCardLayout card = measureFindingCard(&content, o, width, true);
        EXPECT_LT(card.titleWidth, 10.0f);
        // The small tolerance allows for float rounding in the layout's width.
        EXPECT_GE(card.title.getWidth(), 10.0f - 0.01f);
        EXPECT_GT(card.title.getNumLines(), 1);
        EXPECT_GT(card.height, 50.0f);
    }
}
} // namespace
} // namespace quillon

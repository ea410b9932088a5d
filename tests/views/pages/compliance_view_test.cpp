// The delivery-check page: its prompt, the report of a real file with the render pending and with WARN and FAIL
// rows, the rule table's height in its wide and narrow forms and when the scroll bar appears, and the accents of
// the banner, tiles and group cards, probed on the accent bars.

#include "views/pages/compliance_view.h"

#include <cmath>

#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/delivery_profile.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::nearestOf;
using quillon::testing::PageTest;
using quillon::testing::expectLegibleTexts;
using quillon::testing::expectReadableTexts;
using quillon::testing::snapshot;

namespace
{
constexpr const char* realFile = "adm-wav/ear/test_bwf.wav";

DeliveryCheck row(CheckGroup group, DeliveryVerdict verdict, const char* name = "Sample rate")
{
    DeliveryCheck check;
    check.group = group;
    check.verdict = verdict;
    check.name = name;
    check.value = "48000 Hz";
    check.expected = "48000 Hz";
    return check;
}

DeliveryReport reportOf(std::vector<DeliveryCheck> checks)
{
    DeliveryReport report;
    report.profileName = "Immersive master - 7.1.4 monitoring";
    report.checks = std::move(checks);
    return report;
}

MixRender renderAt(float integrated, float truePeak)
{
    MixRender render;
    render.ok = true;
    render.loudness.integrated = integrated;
    render.loudness.truePeak = truePeak;
    render.loudness.loudnessRange = 6.0f;
    return render;
}

class ComplianceViewTest : public PageTest
{
  protected:
    static juce::Viewport& viewport(ComplianceView& page)
    {
        return dynamic_cast<juce::Viewport&>(*page.getChildComponent(0));
    }
    static ComplianceView::Table& table(ComplianceView& page)
    {
        return dynamic_cast<ComplianceView::Table&>(*viewport(page).getViewedComponent());
    }

    /** The report the editor shows for the real file against the 7.1.4 profile, with or without a render. */
    static DeliveryReport realReport(const MixRender* render, int language)
    {
        const auto& records = quillon::testing::pageRecords(realFile);
        return runDeliveryChecks(*records.analysis, render, builtInDeliveryProfiles(language).front(), language);
    }

    /** Which of green, orange, pink and dim text an accent bar's pixel is; the bars of a page 1000 px wide are
        those of the banner at (28, 15) and of the two tiles at (28, 99) and (519, 99). */
    static int accentAt(const juce::Image& image, int x, int y)
    {
        return nearestOf(image.getPixelAt(x, y),
                         {ThemeColours::green, ThemeColours::orange, ThemeColours::pink, ThemeColours::textDim});
    }
    enum Accent
    {
        green,
        orange,
        pink,
        dim
    };
};

TEST_F(ComplianceViewTest, PromptBeforeAReportAndAfterClearing)
{
    ComplianceView page;
    mount(page, 1000, 700);
    EXPECT_FALSE(page.hasReport());
    EXPECT_FALSE(viewport(page).isVisible());
    juce::Image image = snapshot(page, "compliance_view", "prompt");
    EXPECT_EQ(image.getPixelAt(40, 16), ThemeColours::background) << "no banner";

    page.setStatusText("Analysing audio... 40%");
    EXPECT_EQ(page.getStatusText(), "Analysing audio... 40%");

    page.setReport(reportOf({row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass)}));
    EXPECT_TRUE(page.hasReport());
    EXPECT_TRUE(page.getStatusText().isEmpty());
    EXPECT_TRUE(viewport(page).isVisible());
    EXPECT_EQ(table(page).report, &page.getReport());

    page.setStatusText("Opening...");
    page.clearReport();
    EXPECT_FALSE(page.hasReport());
    EXPECT_FALSE(viewport(page).isVisible());
    EXPECT_TRUE(page.getStatusText().isEmpty());
    EXPECT_EQ(table(page).report, nullptr);
    EXPECT_EQ(page.getReport().profileName, "");
    EXPECT_EQ(page.getReport().renderIntegratedLufs, -1000.0f);
    image = snapshot(page, "compliance_view", "cleared");
    EXPECT_EQ(image.getPixelAt(40, 16), ThemeColours::background);
}

TEST_F(ComplianceViewTest, RealFileWithTheRenderPending)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath(realFile));
    const DeliveryReport report = realReport(nullptr, 0);
    ASSERT_FALSE(report.checks.empty());
    ASSERT_LE(report.renderIntegratedLufs, -999.0f);

    ComplianceView page;
    mount(page, 1000, 700);
    page.setReport(report);
    EXPECT_EQ(page.getReport().checks.size(), report.checks.size());
    EXPECT_EQ(viewport(page).getBounds(), juce::Rectangle<int>(16, 198, 968, 486));

    // The table is as high as its painter measures at the width it was given.
    const ComplianceView::Table& rules = table(page);
    EXPECT_EQ(rules.getHeight(), int(std::ceil(rules.paintTable(nullptr, float(rules.getWidth())))));
    EXPECT_EQ(rules.getWidth() == 968, rules.getHeight() <= 486) << "narrower only under a scroll bar";

    const juce::Image image = snapshot(page, "compliance_view", "render_pending");
    const int verdictAccent = report.verdict == DeliveryVerdict::Pass   ? green
                              : report.verdict == DeliveryVerdict::Warn ? orange
                                                                        : pink;
    EXPECT_EQ(accentAt(image, 40, 16), verdictAccent) << "banner";
    EXPECT_EQ(accentAt(image, 40, 100), dim) << "loudness tile waits for the render";
    EXPECT_EQ(accentAt(image, 530, 100), dim) << "true-peak tile waits for the render";
}

TEST_F(ComplianceViewTest, RealFileWithWarnAndFailRows)
{
    QUILLON_REQUIRE_FIXTURE(quillon::testing::fixturePath(realFile));
    // Integrated loudness inside the margin below the target, true peak over its limit.
    const MixRender render = renderAt(-18.2f, -0.5f);
    const DeliveryReport report = realReport(&render, 0);
    const auto has = [&report](DeliveryVerdict verdict)
    {
        return std::any_of(report.checks.begin(), report.checks.end(),
                           [verdict](const DeliveryCheck& c) { return c.verdict == verdict; });
    };
    ASSERT_TRUE(has(DeliveryVerdict::Warn));
    ASSERT_TRUE(has(DeliveryVerdict::Fail));
    ASSERT_EQ(report.verdict, DeliveryVerdict::Fail);

    ComplianceView page;
    mount(page, 1000, 900);
    page.setReport(report);
    juce::Image image = snapshot(page, "compliance_view", "full_report_wide");
    EXPECT_EQ(accentAt(image, 40, 16), pink);
    EXPECT_EQ(accentAt(image, 40, 100), orange);
    EXPECT_EQ(accentAt(image, 530, 100), pink);
    EXPECT_GE(table(page).getWidth(), 894);

    page.setSize(700, 900);
    EXPECT_LT(table(page).getWidth(), 894);
    snapshot(page, "compliance_view", "full_report_narrow");

    useLook(false, 1);
    page.setSize(1000, 900);
    page.setReport(realReport(&render, 1));
    expectLegibleTexts(page, "compliance_view", "french");

    useLook(true, 0);
    page.setReport(report);
    image = expectReadableTexts(page, "compliance_view", "light");
    EXPECT_EQ(accentAt(image, 40, 16), pink);
    EXPECT_EQ(accentAt(image, 40, 100), orange);
}

// In a page too low for the tiles' bars (the window at its smallest height) a tile shows its title and reading
// only: no limit tick or marker is drawn across the line of the texts.
TEST_F(ComplianceViewTest, TileTooLowForItsBarDrawsNoMarksBesideItsTexts)
{
    ComplianceView page;
    mount(page, 1000, 150);
    page.setRenderMeasuring(false);
    for (const float reading : {-1000.0f, -23.0f})
    {
        SCOPED_TRACE(reading);
        DeliveryReport report = reportOf({});
        report.renderIntegratedLufs = reading;
        report.renderTruePeakDbtp = reading / 10.0f;
        page.setReport(report);
        const juce::Image image =
            snapshot(page, "compliance_view", "low_tiles_" + juce::String(reading, 0).toStdString());
        const auto bounds = page.tileBounds();
        const auto texts = page.tileTexts();
        for (std::size_t tile = 0; tile < bounds.size(); ++tile)
        {
            ASSERT_LT(bounds[tile].getHeight(), 40.0f) << "a tile without room for its bar";
            const juce::Rectangle<int> title =
                texts[tile].title.getBoundingBox(0, -1, true).expanded(2.0f).toNearestInt();
            const juce::Rectangle<int> shown =
                texts[tile].reading.getBoundingBox(0, -1, true).expanded(2.0f).toNearestInt();
            int marks = 0;
            for (int y = int(texts[tile].bottom) - 4; y < int(bounds[tile].getBottom()) - 2; ++y)
                for (int x = int(bounds[tile].getX()) + 16; x < int(bounds[tile].getRight()) - 16; ++x)
                    if (!title.contains(x, y) && !shown.contains(x, y) &&
                        nearestOf(image.getPixelAt(x, y), {ThemeColours::panel, ThemeColours::text}) == 1)
                        ++marks;
            EXPECT_EQ(marks, 0) << "tile " << tile;
        }
    }
}

TEST_F(ComplianceViewTest, TileAccentsAroundTheLimits)
{
    struct Case
    {
        float integrated, truePeak;
        int loudnessAccent, peakAccent;
    };
    // Limits -18 LUFS with a 0.5 LU margin and -1 dBTP without one: the limit itself counts as over, and the
    // true-peak tile is never orange.
    const Case cases[] = {
        {-18.2f, -1.1f, orange, green}, {-18.0f, -1.0f, pink, pink},    {-19.0f, -3.0f, green, green},
        {-17.0f, 0.5f, pink, pink},     {-40.0f, -20.0f, green, green}, // below the scale: drawn at its left end
        {-1000.0f, -1000.0f, dim, dim},
    };
    ComplianceView page;
    mount(page, 1000, 700);
    for (const Case& test : cases)
    {
        DeliveryReport report = reportOf({});
        report.renderIntegratedLufs = test.integrated;
        report.renderTruePeakDbtp = test.truePeak;
        page.setReport(report);
        const juce::Image image =
            snapshot(page, "compliance_view", "tiles_" + juce::String(test.integrated, 1).toStdString());
        EXPECT_EQ(accentAt(image, 40, 100), test.loudnessAccent) << test.integrated;
        EXPECT_EQ(accentAt(image, 530, 100), test.peakAccent) << test.truePeak;
    }
}

TEST_F(ComplianceViewTest, TableHeightInItsWideAndNarrowForms)
{
    const std::vector<DeliveryCheck> threeGroups = {
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass), row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass),
        row(CheckGroup::Loudness, DeliveryVerdict::Warn),      row(CheckGroup::FileAndFormat, DeliveryVerdict::Info),
        row(CheckGroup::Loudness, DeliveryVerdict::Fail),      row(CheckGroup::Phase, DeliveryVerdict::Info),
    };
    std::vector<DeliveryCheck> withStray = threeGroups;
    withStray.push_back(row(static_cast<CheckGroup>(7), DeliveryVerdict::Fail));

    struct Case
    {
        const char* what;
        std::vector<DeliveryCheck> checks;
        float width;
        float height;
    };
    // Wide: a card is 52 + 30 per row + 8, then 12 px of background; narrow: 32 + 46 per row + 8, then 12.
    const Case cases[] = {
        {"wide at 894", threeGroups, 894.0f, (52 + 90 + 20) + (52 + 60 + 20) + (52 + 30 + 20)},
        {"narrow at 893", threeGroups, 893.0f, (32 + 138 + 20) + (32 + 92 + 20) + (32 + 46 + 20)},
        {"a missing group leaves no gap",
         {row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass), row(CheckGroup::Phase, DeliveryVerdict::Pass)},
         900.0f,
         2 * (52 + 30 + 20)},
        {"rows of no group take no space", withStray, 894.0f, (52 + 90 + 20) + (52 + 60 + 20) + (52 + 30 + 20)},
        {"no rows", {}, 894.0f, 0.0f},
    };
    for (const Case& test : cases)
    {
        const DeliveryReport report = reportOf(test.checks);
        ComplianceView::Table rules;
        rules.report = &report;
        EXPECT_FLOAT_EQ(rules.paintTable(nullptr, test.width), test.height) << test.what;
    }
    ComplianceView::Table none;
    EXPECT_EQ(none.paintTable(nullptr, 900.0f), 0.0f) << "no report";

    ComplianceView page;
    mount(page, 1000, 700);
    page.setReport(reportOf({}));
    EXPECT_EQ(table(page).getHeight(), 1) << "an empty report";
    EXPECT_EQ(table(page).getWidth(), 968);
}

TEST_F(ComplianceViewTest, TableIsMeasuredAgainWhenTheScrollBarAppears)
{
    const DeliveryReport report = reportOf({
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass),
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass),
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass),
        row(CheckGroup::Loudness, DeliveryVerdict::Pass),
        row(CheckGroup::Loudness, DeliveryVerdict::Pass),
        row(CheckGroup::Phase, DeliveryVerdict::Pass),
    });
    struct Case
    {
        int pageHeight;
        int tableWidth, tableHeight;
    };
    // The viewport is 900 px wide. With room for every row the table is wide (396 px high); when the rows
    // overflow, the scroll bar's 16 px and 2 more leave 882 px and the table turns narrow (432 px high).
    for (const Case test : {Case{900, 900, 396}, Case{400, 882, 432}})
    {
        ComplianceView page;
        mount(page, 932, test.pageHeight);
        page.setReport(report);
        EXPECT_EQ(table(page).getWidth(), test.tableWidth) << test.pageHeight;
        EXPECT_EQ(table(page).getHeight(), test.tableHeight) << test.pageHeight;
        snapshot(page, "compliance_view", "scroll_" + std::to_string(test.pageHeight));
    }
}

TEST_F(ComplianceViewTest, GroupCardTakesItsWorstVerdict)
{
    // File: PASS then INFO (green); Loudness: WARN and INFO (orange); Peaks: INFO only (dim); Phase: FAIL (pink).
    const DeliveryReport report = reportOf({
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Pass),
        row(CheckGroup::FileAndFormat, DeliveryVerdict::Info),
        row(CheckGroup::Loudness, DeliveryVerdict::Info),
        row(CheckGroup::Loudness, DeliveryVerdict::Warn),
        row(CheckGroup::Peaks, DeliveryVerdict::Info),
        row(CheckGroup::Phase, DeliveryVerdict::Pass),
        row(CheckGroup::Phase, DeliveryVerdict::Fail),
        row(CheckGroup::Phase, DeliveryVerdict::Warn),
    });
    ComplianceView::Table rules;
    rules.report = &report;
    const float width = 900.0f;
    const int height = int(std::ceil(rules.paintTable(nullptr, width)));
    juce::Image image(juce::Image::ARGB, int(width), height + 2, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.fillAll(ThemeColours::background);
        rules.paintTable(&g, width);
    }
    // Card tops: 0, then each card's 52 + 30 per row + 20 further down.
    const std::pair<int, int> cards[] = {
        {0, green}, {52 + 60 + 20, orange}, {2 * (52 + 60 + 20), dim}, {2 * (52 + 60 + 20) + (52 + 30 + 20), pink}};
    for (const auto& [top, accent] : cards)
        EXPECT_EQ(accentAt(image, 20, top), accent) << "card at " << top;
}
} // namespace

/*
 * Shows a delivery report as a banner with the overall verdict, two level tiles and a scrolling
 * table of rules grouped into cards. The page owns the report; the table holds a pointer to it,
 * which updateLayout() sets or clears. The setters that change the report store it, lay out again
 * and repaint, because the table's height depends on its rows. Table height and table drawing
 * share one function, and tile texts are laid out by one function too, so measured and painted
 * positions stay equal. Without a report the page paints a centred prompt and hides the table.
 */
#include "views/pages/compliance_view.h"

#include <algorithm>
#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "qc/report_numbers.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
using C = ThemeColours;
using Rect = juce::Rectangle<float>;

// Reduces the interface language to the two numbers the report texts are asked for here: 1 for
// French, 0 for anything else.
int currentLanguage()
{
    return uiLanguage.load() == 1 ? 1 : 0;
}

// The cast selects the overload that takes 0 to 255; a bare int would be ambiguous between that
// one and the float overload from 0 to 1. `byte` must lie within 0 to 255, as larger values wrap
// around.
juce::Colour alphaByte(juce::Colour colour, int byte)
{
    return colour.withAlpha(static_cast<juce::uint8>(byte));
}

juce::Colour verdictColour(DeliveryVerdict verdict)
{
    switch (verdict)
    {
    case DeliveryVerdict::Pass:
        return C::green;
    case DeliveryVerdict::Warn:
        return C::orange;
    case DeliveryVerdict::Fail:
        return C::pink;
    case DeliveryVerdict::Info:
        break;
    }
    return C::textDim; // INFO, and any value that is no verdict
}

// Orders the verdicts by weight to find the worst one of a group. Info ranks lowest, so a single
// passed check is enough to turn a group of informative rows into a passed one.
int verdictRank(DeliveryVerdict verdict)
{
    switch (verdict)
    {
    case DeliveryVerdict::Fail:
        return 3;
    case DeliveryVerdict::Warn:
        return 2;
    case DeliveryVerdict::Pass:
        return 1;
    case DeliveryVerdict::Info:
        break;
    }
    return 0;
}

juce::String verdictText(DeliveryVerdict verdict)
{
    return juce::String::fromUTF8(deliveryVerdictName(verdict, currentLanguage()));
}

/** One decimal and a blank, with a decimal comma in French: the scale figures of the tiles. */
juce::String formatPlainValue(float value)
{
    return juce::String::fromUTF8(formatValueWithUnit(value, "", currentLanguage()).c_str());
}

juce::String withUnit(float value, const char* unit)
{
    return juce::String::fromUTF8(formatValueWithUnit(value, unit, currentLanguage()).c_str());
}

// Ties a group of checks to the heading of its card in both languages.
struct GroupTitle
{
    CheckGroup group;
    const char* english;
    const char* french;
};

// The order here is the order of the cards. The table is built from this list, so a check whose
// group is not in it gets no row and adds no height.
constexpr GroupTitle groupTitles[] = {
    {CheckGroup::FileAndFormat, "File", "Fichier"},
    {CheckGroup::Loudness, "Loudness", "Loudness"},
    {CheckGroup::Peaks, "Peaks", "Crêtes"},
    {CheckGroup::Phase, "Phase", "Phase"},
};

// From this width on, a rule fits on one row with four columns. At exactly 894 the columns are 84
// for the status, 270 for the rule, 300 for the measured value and 224 for the expected one.
constexpr float wideTableWidth = 894.0f;
} // namespace

// ---- the rule table ----------------------------------------------------------------------------------------------

ComplianceView::Table::~Table() = default;

void ComplianceView::Table::paint(juce::Graphics& g)
{
    paintTable(&g, float(getWidth()));
}

// Draws the table, or only measures it when `g` is null, and returns the full height in both
// cases. Anything that moves `y` must therefore stay outside the tests on `g`; otherwise the
// component's size would no longer match what is painted.
float ComplianceView::Table::paintTable(juce::Graphics* g, float width) const
{
    if (report == nullptr)
        return 0.0f;

    // A narrow row is higher because the expected value moves to a second line. Only the wide form
    // has column headings, which add 20 px to the 32 px title strip.
    const bool wide = width >= wideTableWidth;
    const float rh = wide ? 30.0f : 46.0f;
    const float hh = 32.0f + (wide ? 20.0f : 0.0f);

    // The column grid of a row.
    const float iw = width - 16.0f;
    // The minimums stop a column from taking more than what is left. For a narrow table 600 wide,
    // iw is 584, c1 is 84, N is 92 and d is 500, so rule and value get 250 each. `mc` and `ec` are
    // used by the wide form only.
    const float c1 = std::min(iw, 84.0f);
    const float N = 8.0f + c1;
    const float d = iw - c1;
    const float nc = wide ? std::min(d, 270.0f) : d / 2.0f;
    const float mc = std::min(d - nc, 300.0f);
    const float ec = d - nc - mc;

    float y = 0.0f;
    for (const GroupTitle& title : groupTitles)
    {
        // Holds pointers into the report's own list, valid for this call because the report is not
        // changed while painting. The checks keep the order they have in the report.
        std::vector<const DeliveryCheck*> rows;
        for (const DeliveryCheck& check : report->checks)
            if (check.group == title.group)
                rows.push_back(&check);
        if (rows.empty())
            continue; // no card and no space

        // The first of equal verdicts wins; a group of INFO rows stays INFO.
        DeliveryVerdict worst = DeliveryVerdict::Info;
        for (const DeliveryCheck* row : rows)
            if (verdictRank(row->verdict) > verdictRank(worst))
                worst = row->verdict;

        const float n = float(rows.size());
        const Rect card(0.0f, y, width, hh + n * rh + 8.0f);
        // Skips cards outside the area being repainted. The card comes before its rows, since its
        // fill would otherwise cover them.
        if (g != nullptr && g->clipRegionIntersects(card.toNearestInt().expanded(2)))
        {
            fillCardPanel(*g, card);
            drawCardPanel(*g, card, verdictColour(worst));
            g->setColour(C::text);
            g->setFont(appFont(14.0f, juce::Font::bold, 0.04f));
            g->drawText(localisedText(title.english, title.french), Rect(14.0f, y + 6.0f, width - 28.0f, 26.0f),
                        juce::Justification::centredLeft, false);
            if (wide)
            {
                g->setColour(C::textFaint);
                g->setFont(appFont(9.5f, juce::Font::bold, 0.12f));
                const float hy = y + 32.0f;
                g->drawText(localisedText("STATUS", "ÉTAT"), Rect(8.0f, hy, c1, 18.0f),
                            juce::Justification::centredLeft, false);
                g->drawText(localisedText("RULE", "RÈGLE"), Rect(N + 6.0f, hy, std::max(nc - 6.0f, 0.0f), 18.0f),
                            juce::Justification::centredLeft, false);
                g->drawText(localisedText("MEASURED", "MESURÉ"), Rect(N + nc, hy, mc, 18.0f),
                            juce::Justification::centredLeft, false);
                g->drawText(localisedText("EXPECTED", "ATTENDU"), Rect(N + nc + mc, hy, ec, 18.0f),
                            juce::Justification::centredLeft, false);
            }
        }

        if (g != nullptr)
        {
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                const DeliveryCheck& row = *rows[i];
                const float r = y + hh + float(i) * rh;
                const Rect rowArea(8.0f, r, width - 16.0f, rh);
                // A row is tested on its own, so scrolling a long card repaints just the rows that
                // came into view.
                if (!g->clipRegionIntersects(rowArea.toNearestInt()))
                    continue;

                // Shades every second row, starting with the second one of the card.
                if (i % 2 == 1)
                {
                    g->setColour(alphaByte(C::background, 0x80));
                    g->fillRoundedRectangle(rowArea, 3.0f);
                }

                const juce::Colour vc = verdictColour(row.verdict);
                // Centres the 18 px pill in the row: 6 px from the top in a wide row, 14 px in a
                // narrow one. It ends at x = 86, just before the rule column at 92. The outline is
                // inset by half a pixel so that its 1 px stroke stays within the fill.
                const float py = r + (rh - 18.0f) / 2.0f;
                g->setColour(alphaByte(vc, 0x29));
                g->fillRoundedRectangle(12.0f, py, 74.0f, 18.0f, 9.0f);
                g->setColour(alphaByte(vc, 0xE6));
                g->drawRoundedRectangle(12.5f, py + 0.5f, 73.0f, 17.0f, 9.0f, 1.0f);
                g->setColour(vc);
                g->setFont(appFont(10.0f, juce::Font::bold, 0.12f));
                g->drawText(verdictText(row.verdict), Rect(12.0f, py, 74.0f, 18.0f), juce::Justification::centred,
                            false);

                Rect ruleArea, valueArea, expectedArea;
                juce::String expected = toJuceString(row.expected);
                if (wide)
                {
                    ruleArea = {N + 6.0f, r, std::max(nc - 6.0f, 0.0f), rh};
                    valueArea = {N + nc, r, mc, rh};
                    expectedArea = {N + nc + mc, r, ec, rh};
                }
                else
                {
                    // In a row 46 high the first line covers 4 to 23 and the second 23 to 42,
                    // which leaves 4 px free above and below. The label replaces the column
                    // heading that the narrow form lacks.
                    const float half = rh / 2.0f;
                    const float lh = std::max(half - 4.0f, 0.0f);
                    ruleArea = {N + 6.0f, r + 4.0f, std::max(nc - 6.0f, 0.0f), lh};
                    valueArea = {N + nc, r + 4.0f, d - nc, lh};
                    expectedArea = {N + 6.0f, r + half, std::max(d - 6.0f, 0.0f), std::max(rh - half - 4.0f, 0.0f)};
                    expected = localisedText("Expected: ", "Attendu : ") + expected;
                }
                g->setColour(C::text);
                g->setFont(appFont(13.0f));
                g->drawText(toJuceString(row.name), ruleArea, juce::Justification::centredLeft, true);
                // Only failures and warnings colour the measured value; passed and informative
                // rows keep the normal text colour.
                g->setColour(row.verdict == DeliveryVerdict::Fail   ? C::pink
                             : row.verdict == DeliveryVerdict::Warn ? C::orange
                                                                    : C::text);
                g->setFont(appFont(13.0f, juce::Font::bold));
                g->drawText(toJuceString(row.value), valueArea, juce::Justification::centredLeft, true);
                g->setColour(C::textDim);
                g->setFont(appFont(12.5f));
                g->drawText(expected, expectedArea, juce::Justification::centredLeft, true);
            }
        }
        // The card is 8 px higher than its heading and rows, hence 20 here for a gap of 12. Three
        // wide rows make a card of 52 + 90 + 8 = 150 and move `y` by 162. The gap is also added
        // after the last card.
        y += hh + n * rh + 20.0f; // 12 px of background between cards
    }
    return y;
}

// ---- the page ----------------------------------------------------------------------------------------------------

ComplianceView::ComplianceView()
{
    // `false` leaves the ownership with this page: the table is a member, so the viewport must not
    // delete it.
    viewport.setViewedComponent(&table, false);
    viewport.setScrollBarsShown(true, false, false, false);
    // Added hidden; updateLayout() shows the viewport once there is a report.
    addChildComponent(viewport);
}

ComplianceView::~ComplianceView() = default;

// Keeps a copy, so the caller's report may go away afterwards. The status text is dropped here and
// in clearReport(), so a message for the empty page has to be set after clearing, not before.
void ComplianceView::setReport(const DeliveryReport& newReport)
{
    report = newReport;
    reportShown = true;
    statusText = {};
    updateLayout();
    repaint();
}

void ComplianceView::clearReport()
{
    report = DeliveryReport{};
    reportShown = false;
    statusText = {};
    updateLayout();
    repaint();
}

// Takes effect on screen only while no report is shown; an empty text brings back the default
// prompt.
void ComplianceView::setStatusText(const juce::String& text)
{
    statusText = text;
    repaint();
}

// Affects the tiles whose level has no value yet: they say that the render is being measured
// instead of showing a reading.
void ComplianceView::setRenderMeasuring(bool measuring)
{
    if (measuring == renderMeasuring)
        return;
    renderMeasuring = measuring;
    repaint();
}

void ComplianceView::resized()
{
    updateLayout();
}

void ComplianceView::updateLayout()
{
    // Must come before the measuring below, which reads the rows through this pointer. Without a
    // report the measured height is 0.
    table.report = reportShown ? &report : nullptr;
    viewport.setVisible(reportShown);

    const int avail = std::max(getHeight() - 32, 0);
    // 182 is the banner of 70, a gap of 14, the tiles of 84 and another gap of 14. It has to
    // follow the figures in tileBounds() and paint(), or the table would overlap the tiles or
    // drift away from them.
    const int header = std::min(avail, 182);
    viewport.setBounds(16, 16 + header, std::max(getWidth() - 32, 0), avail - header);

    float tw = float(viewport.getWidth());
    float th = table.paintTable(nullptr, tw);
    if (th > float(viewport.getHeight()))
    {
        // A vertical scroll bar will show: measure again at the narrower width, which may turn the table narrow.
        tw = float(viewport.getWidth() - viewport.getScrollBarThickness() - 2);
        th = table.paintTable(nullptr, tw);
    }
    // The height is rounded up so that a fraction of a pixel is not cut off. The explicit repaint
    // is needed because setting an unchanged size does not trigger one, though the report's
    // contents may be new.
    table.setSize(std::max(int(tw), 1), std::max(int(std::ceil(th)), 1));
    table.repaint();
}

void ComplianceView::paint(juce::Graphics& g)
{
    g.fillAll(C::background);
    const float W = float(std::max(getWidth() - 32, 0));
    const float H = float(std::max(getHeight() - 32, 0));

    if (!reportShown)
    {
        g.setColour(C::textDim);
        g.setFont(appFont(14.0f));
        const juce::String prompt = statusText.isNotEmpty()
                                        ? statusText
                                        : localisedText("Load an ADM file to check it before delivery.",
                                                        "Charger un fichier ADM pour le contrôler avant livraison.");
        g.drawText(prompt, Rect(16.0f, 16.0f, W, H), juce::Justification::centred, true);
        return;
    }

    // Banner.
    const float bh = std::min(H, 70.0f);
    const Rect banner(16.0f, 16.0f, W, bh);
    const juce::Colour vc = verdictColour(report.verdict);
    fillCardPanel(g, banner);
    drawCardPanel(g, banner, vc);

    // Verdict badge.
    const juce::String verdict = verdictText(report.verdict);
    const juce::Font badgeFont = appFont(24.0f, juce::Font::bold, 0.15f);
    // The badge column follows its text, but is at least 150 wide and at most 40 % of the banner.
    // With W at 968 a text of 90 px gives 150, so a badge of 126; with W at 300 the cap gives 120
    // and a badge of 96. The text may then be squeezed to 60 % of its width.
    const float bc = std::min({W, 0.4f * W, std::max(150.0f, badgeFont.getStringWidthFloat(verdict) + 52.0f)});
    const Rect badge(28.0f, 30.0f, std::max(bc - 24.0f, 0.0f), std::max(bh - 28.0f, 0.0f));
    g.setColour(alphaByte(vc, 0x26));
    g.fillRoundedRectangle(badge, 8.0f);
    juce::Path badgeOutline;
    badgeOutline.addRoundedRectangle(badge, 8.0f);
    drawGlowPath(g, badgeOutline, vc, 1.4f, 1.0f);
    g.setColour(vc);
    g.setFont(badgeFont);
    g.drawFittedText(verdict, badge.toNearestInt(), juce::Justification::centred, 1, 0.6f);

    // Title.
    const float rest = W - bc;
    // Takes the 10 px gap from what the badge column leaves, so the text area cannot become
    // negative on a very narrow page.
    const float x0 = 16.0f + bc + std::min(rest, 10.0f);
    const float tw = rest - std::min(rest, 10.0f);
    const float th = std::min(bh, 34.0f);
    g.setColour(C::text);
    g.setFont(appFont(15.0f, juce::Font::bold));
    g.drawText(localisedText("DELIVERY CHECK", "CONTRÔLE DE LIVRAISON"), Rect(x0, 16.0f, tw, th),
               juce::Justification::bottomLeft, true);

    // Subtitle: the profile and where the figures come from, on one line when it fits, else on two.
    const float y1 = 16.0f + th, h1 = bh - th;
    const juce::Font subtitleFont = appFont(12.5f);
    g.setColour(C::textDim);
    g.setFont(subtitleFont);
    const juce::String profile = toJuceString(report.profileName);
    const juce::String note = localisedText(
        "loudness and true peak = Quillon's 7.1.4 render (BS.1770-5 Annex 4); clipping = file tracks",
        "loudness et true peak = rendu 7.1.4 de Quillon (BS.1770-5 annexe 4) ; écrêtage = pistes du fichier");
    const juce::String line = profile + "   -   " + note;
    if (tw >= subtitleFont.getStringWidthFloat(line))
        g.drawText(line, Rect(x0, y1, tw, h1), juce::Justification::topLeft, false);
    else
    {
        // A full banner leaves 36 px below the title, enough for two lines of 16. On a lower one
        // the note shrinks first.
        const float a = std::min(h1, 16.0f);
        g.drawText(profile, Rect(x0, y1, tw, a), juce::Justification::centredLeft, true);
        g.drawText(note, Rect(x0, y1 + a, tw, std::min(h1 - a, 16.0f)), juce::Justification::centredLeft, true);
    }

    for (const Tile& tile : tiles())
        paintLoudnessTile(g, tile.bounds, tile.title, tile.value, tile.limit, tile.margin, tile.scaleMinimum,
                          tile.scaleMaximum, tile.unit);
}

// Pairs each tile's place with its figures. The scale hangs on the limit, so the target mark stays
// at the same spot for any limit: 14/18 or about 78 % of the loudness bar, 11/13 or about 85 % of
// the peak bar. With a limit of -18 the loudness scale runs from -32 to -14. The peak tile has a
// margin of 0, which turns its warning zone off.
std::array<ComplianceView::Tile, 2> ComplianceView::tiles() const
{
    const auto [first, second] = tileBounds();
    return {Tile{first, localisedText("Integrated loudness, full mix", "Loudness intégrée, mix complet"),
                 report.renderIntegratedLufs, report.maxIntegratedLufs, report.loudnessMarginLu,
                 report.maxIntegratedLufs - 14.0f, report.maxIntegratedLufs + 4.0f, "LUFS"},
            Tile{second, localisedText("True peak, full mix", "True peak, mix complet"), report.renderTruePeakDbtp,
                 report.maxTruePeakDbtp, 0.0f, report.maxTruePeakDbtp - 11.0f, report.maxTruePeakDbtp + 2.0f, "dBTP"}};
}

// Runs the same layout that paintLoudnessTile() uses, so the positions returned match the painted
// ones.
std::array<ComplianceView::TileTexts, 2> ComplianceView::tileTexts() const
{
    const std::array<Tile, 2> shown = tiles();
    return {layOutTileTexts(shown[0].bounds, shown[0].title, shown[0].value, shown[0].unit),
            layOutTileTexts(shown[1].bounds, shown[1].title, shown[1].value, shown[1].unit)};
}

std::array<juce::Rectangle<float>, 2> ComplianceView::tileBounds() const
{
    const float W = float(std::max(getWidth() - 32, 0));
    const float H = float(std::max(getHeight() - 32, 0));
    const float bh = std::min(H, 70.0f);
    const float left = H - bh;
    const float gap = std::min(left, 14.0f);
    const float ty = 16.0f + bh + gap;
    const float tth = std::min(left - gap, 84.0f);
    // Shares the width equally around a 14 px gap. A component 1000 wide gives W = 968, two tiles
    // of 477 and a second tile starting at 507. On a page too small for that, widths and heights
    // fall to zero rather than below.
    const float t1 = std::max(std::min(W, (W - 14.0f) / 2.0f), 0.0f);
    const float g2 = std::min(W - t1, 14.0f);
    return {Rect(16.0f, ty, t1, tth), Rect(16.0f + t1 + g2, ty, std::max(W - t1 - g2, 0.0f), tth)};
}

// Chooses between three arrangements of title and reading and reports in `bottom` where the texts
// end, which is where the bar starts. Nothing is drawn here.
ComplianceView::TileTexts ComplianceView::layOutTileTexts(juce::Rectangle<float> bounds, const juce::String& title,
                                                          float value, const char* unit) const
{
    const bool measuring = !hasLevelValue(value) && renderMeasuring;
    // Upper case is applied before measuring, because the capitals are what gets drawn.
    const juce::String heading = toUpperForHeading(title);
    const juce::String reading =
        measuring ? localisedText("measuring the 7.1.4 render...", "mesure du rendu 7.1.4 en cours...")
                  : withUnit(value, unit);
    const juce::Font titleFont = appFont(10.5f, juce::Font::bold, 0.12f);
    const juce::Font readingFont = appFont(measuring ? 13.0f : 20.0f, juce::Font::bold);

    const float x0 = bounds.getX() + 16.0f;
    const float iw = std::max(bounds.getWidth() - 32.0f, 0.0f);
    const float y0 = bounds.getY() + 10.0f;
    const float rest = std::max(bounds.getHeight() - 20.0f, 0.0f);
    const float tl = std::min(rest, 24.0f);
    const float titleWidth = titleFont.getStringWidthFloat(heading);
    const float readingWidth = readingFont.getStringWidthFloat(reading);
    constexpr float apart = 12.0f;     // between the title and the reading on one line
    constexpr float titleLine = 14.0f; // the title's line when the reading goes below it
    constexpr float readingLine = 22.0f;
    constexpr float barAndScale = 28.0f; // what the bar and its scale labels need below the texts

    TileTexts texts;
    const auto place = [](juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text, Rect area,
                          juce::Justification justification)
    {
        // Allows one line and squeezes the glyphs to 80 % at most before shortening the text. An
        // area without width leaves the arrangement empty.
        if (area.getWidth() > 0.0f)
            glyphs.addFittedText(font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                                 1, 0.8f);
    };
    if (titleWidth + apart + readingWidth <= iw)
    {
        place(texts.title, titleFont, heading, Rect(x0, y0, iw - readingWidth - apart, tl),
              juce::Justification::centredLeft);
        place(texts.reading, readingFont, reading, Rect(x0 + iw - readingWidth, y0, readingWidth, tl),
              juce::Justification::centredRight);
        texts.bottom = y0 + tl;
    }
    else if (rest >= titleLine + readingLine + barAndScale)
    {
        place(texts.title, titleFont, heading, Rect(x0, y0, iw, titleLine), juce::Justification::centredLeft);
        place(texts.reading, readingFont, reading, Rect(x0, y0 + titleLine, iw, readingLine),
              juce::Justification::centredRight);
        texts.bottom = y0 + titleLine + readingLine;
    }
    else
    {
        // Too low for two lines: the reading keeps up to 60 % of the width, the title the rest, shortened.
        const float readingArea = std::min(readingWidth, 0.6f * iw);
        place(texts.title, titleFont, heading, Rect(x0, y0, std::max(iw - readingArea - apart, 0.0f), tl),
              juce::Justification::centredLeft);
        place(texts.reading, readingFont, reading, Rect(x0 + iw - readingArea, y0, readingArea, tl),
              juce::Justification::centredRight);
        texts.bottom = y0 + tl;
    }
    return texts;
}

void ComplianceView::paintLoudnessTile(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title,
                                       float value, float limit, float margin, float scaleMinimum, float scaleMaximum,
                                       const char* unit) const
{
    const bool present = hasLevelValue(value);
    // The limit itself already counts as exceeded, while the lower end of the margin is still
    // green. With a limit of -18 and a margin of 2, a value of -18 is pink, -19 orange and -20
    // green.
    const juce::Colour accent = !present                                  ? C::textDim
                                : value >= limit                          ? C::pink
                                : margin > 0.0f && value > limit - margin ? C::orange
                                                                          : C::green;
    fillCardPanel(g, bounds);
    drawCardPanel(g, bounds, accent);

    const float x0 = bounds.getX() + 16.0f;
    const float iw = std::max(bounds.getWidth() - 32.0f, 0.0f);
    const TileTexts texts = layOutTileTexts(bounds, title, value, unit);
    // What is left for bar and labels above the 10 px bottom padding: 40 in a full tile with its
    // texts on one line, 28 with two lines.
    float rest = std::max(bounds.getBottom() - 10.0f - texts.bottom, 0.0f);

    g.setColour(C::textDim);
    texts.title.draw(g);
    g.setColour(present ? accent : C::textDim);
    texts.reading.draw(g);

    // The bar.
    const float by = texts.bottom;
    const float bb = std::min(rest, 14.0f);
    rest -= bb;
    const float t = by + 2.0f;
    const float bh = std::max(bb - 2.0f, 0.0f);
    // A tile too low for its bar shows the texts only: the ticks would otherwise cross the reading.
    if (bh <= 0.0f)
        return;
    const float span = scaleMaximum - scaleMinimum;
    // Maps a level to an x position on the bar and pins levels off the scale to its ends. The
    // finite test is needed because clamping a NaN gives a NaN back.
    const auto pos = [&](float level)
    {
        const float ratio = span > 0.0f ? (level - scaleMinimum) / span : 0.0f;
        return x0 + iw * (std::isfinite(ratio) ? std::clamp(ratio, 0.0f, 1.0f) : 0.0f);
    };
    const float limitX = pos(limit);

    g.setColour(C::background);
    g.fillRoundedRectangle(x0, t, iw, bh, 3.0f);
    // The coloured zones go down before the value, whose translucent fill lets them show through.
    // With a limit of -18 and a margin of 2 the orange zone covers about 67 % to 78 % of the bar.
    if (margin > 0.0f)
    {
        const float marginX = pos(limit - margin);
        g.setColour(alphaByte(C::orange, 0x47));
        g.fillRect(Rect(marginX, t, limitX - marginX, bh));
    }
    g.setColour(alphaByte(C::pink, 0x47));
    g.fillRect(Rect(limitX, t, x0 + iw - limitX, bh));
    if (present)
    {
        const float valueX = pos(value);
        g.setColour(alphaByte(accent, 0xD9));
        g.fillRoundedRectangle(std::min(valueX, x0), t, std::max(valueX - x0, 0.0f), bh, 3.0f);
        g.setColour(C::text);
        // The value marker is centred on its position and stands 3 px out above and below the bar.
        g.fillRect(Rect(valueX - 1.0f, t - 3.0f, 2.0f, bh + 6.0f));
    }
    g.setColour(alphaByte(C::text, 0xCC));
    // Drawn after the value so that the limit stays visible when the fill reaches past it; cut to
    // a whole pixel to keep the 1 px line sharp.
    g.fillRect(Rect(float(int(limitX)), t - 3.0f, 1.0f, bh + 6.0f));

    // The scale labels.
    const float ly = by + bb + 4.0f;
    // Gives labels 14 high under a one-line heading and 10 under a two-line one, where the bar and
    // the gap have used 18 of the 28 px.
    const float lh = std::max(std::min(rest, 18.0f) - 4.0f, 0.0f);
    const juce::Font labelFont = appFont(11.0f);
    g.setFont(labelFont);
    g.setColour(C::textDim);
    g.drawText(formatPlainValue(scaleMinimum), Rect(x0, ly, iw, lh), juce::Justification::centredLeft, false);
    g.drawText(formatPlainValue(scaleMaximum), Rect(x0, ly, iw, lh), juce::Justification::centredRight, false);
    g.setColour(C::text);
    g.drawText(localisedText("target ", "cible ") + formatPlainValue(limit), Rect(limitX - 60.0f, ly, 120.0f, lh),
               juce::Justification::centred, false);
    // The second test leaves the label out when the margin zone has no width, for example when
    // both of its ends are pinned to the same end of the scale. The text ends 2 px before the 120
    // px area of the target label, so those two do not collide.
    if (margin > 0.0f && limitX - pos(limit - margin) > 0.0f)
    {
        const juce::String marginText = localisedText("margin ", "marge ") + withUnit(margin, "LU");
        const float mw = labelFont.getStringWidthFloat(marginText) + 6.0f;
        g.setColour(C::orange);
        g.drawText(marginText, Rect(limitX - 62.0f - mw, ly, mw, lh), juce::Justification::centredRight, false);
    }
}
} // namespace quillon

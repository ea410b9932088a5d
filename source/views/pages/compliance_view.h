#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/delivery_checks.h"

namespace quillon
{
/** The Delivery page: the latest delivery report of the loaded file against the chosen profile. A banner with
    the overall verdict, the title, the profile and where the loudness figures come from; two tiles that place
    the full mix's integrated loudness and true peak on a scale around the profile's limits; below, in a
    vertically scrolling viewport, one card per group of rules. Without a report a single centred prompt.

    Read-only (no callbacks, no timer, no mouse or key handling), message thread only. The page paints its own
    texts in the language of the moment; the rows keep the language their report was built in. */
class ComplianceView : public juce::Component
{
  public:
    /** The rule table shown in the viewport. Its height comes from the same code that draws it. */
    class Table : public juce::Component
    {
      public:
        Table() = default;
        ~Table() override;

        /** The owner's report while it has one, else null. */
        const DeliveryReport* report = nullptr;

        void paint(juce::Graphics&) override;

        /** Draws the table at that width into the context when one is given (skipping the cards and rows that
            lie outside its clip region) and returns the table's height either way; without a context it only
            measures. 894 px and wider gives one 30-px line per rule with column headings, narrower 46-px rows
            with the expected value on a second line. An empty or missing report measures 0. */
        float paintTable(juce::Graphics* g, float width) const;

      private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Table)
    };

    ComplianceView();
    ~ComplianceView() override;

    /** Shows a copy of the report and forgets the status text. */
    void setReport(const DeliveryReport& newReport);
    /** Back to no report (a default one is kept) and no status text. */
    void clearReport();
    /** The text shown instead of the prompt while there is no report. */
    void setStatusText(const juce::String& text);
    /** Whether the full-mix render is still being measured: a missing full-mix reading then reads "measuring";
        once the render has ended it shows as no value. On until told otherwise. */
    void setRenderMeasuring(bool measuring);

    /** Places the viewport under the header and sizes the table to the viewport's width, less the scroll bar
        when the rows overflow. */
    void updateLayout();

    bool hasReport() const noexcept { return reportShown; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const DeliveryReport& getReport() const noexcept { return report; }
    bool isRenderMeasuring() const noexcept { return renderMeasuring; }

    /** A tile's title and reading as they are drawn, each in an area of its own so that neither covers the other:
        on one line when both fit the tile's width, else the reading on a line below the title when the tile is
        high enough, else side by side with the title shortened. */
    struct TileTexts
    {
        juce::GlyphArrangement title;
        juce::GlyphArrangement reading;
        /** Where the tile's bar begins, below the texts. */
        float bottom = 0.0f;
    };
    /** The texts of a tile in those bounds for a reading (at or below -999 for none) and its unit. */
    TileTexts layOutTileTexts(juce::Rectangle<float> bounds, const juce::String& title, float value,
                              const char* unit) const;
    /** The texts of the two tiles (integrated loudness, true peak) at the page's size and with its report, as
        `paint` draws them. */
    std::array<TileTexts, 2> tileTexts() const;
    /** The bounds of the two tiles at the page's size (empty ones when the page is too small for them). */
    std::array<juce::Rectangle<float>, 2> tileBounds() const;

    void paint(juce::Graphics&) override;
    void resized() override;

    /** One loudness tile: title, reading, and a bar over the scale from scaleMinimum to scaleMaximum with the
        margin band below the limit, the zone above it, the reading and the limit tick. The accent is pink at or
        above the limit, orange inside a margin below it, green under that, dim while there is no reading (at or
        below -999, or not finite): "measuring" while the render runs, no value once it has ended. */
    void paintLoudnessTile(juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title, float value,
                           float limit, float margin, float scaleMinimum, float scaleMaximum, const char* unit) const;

  private:
    /** What one tile shows: its place, title, reading and scale. */
    struct Tile
    {
        juce::Rectangle<float> bounds;
        juce::String title;
        float value, limit, margin, scaleMinimum, scaleMaximum;
        const char* unit;
    };
    std::array<Tile, 2> tiles() const;

    DeliveryReport report;
    bool reportShown = false;
    bool renderMeasuring = true;
    juce::String statusText;
    Table table;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComplianceView)
};
} // namespace quillon

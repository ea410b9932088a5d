#pragma once

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace quillon
{
/** A straight line drawn as two strokes with flat ends, each in its own colour and thickness, within a box of whole
    pixels (in user coordinates) that holds both. */
struct BoxedLineStrokes
{
    juce::Rectangle<int> box;
    juce::Line<float> line;
    juce::Colour firstColour, secondColour;
    float firstThickness = 0.0f, secondThickness = 0.0f;
};

/** The colours of an opaque radial gradient over those pixels (in the coordinates the gradient is given in), as
    the software renderer computes them: its points moved to pixel centres, a lookup table of the colours, and per
    pixel the entry at the rounded distance (the last one at or beyond the radius). An image fill of it, placed at
    the pixels' position, gives the gradient fill's own pixels there. */
juce::Image radialGradientImage(const juce::ColourGradient& gradient, juce::Rectangle<int> pixels);

/** Draws each line: the clip narrowed to its box, then its two strokes in order, as `juce::Graphics::drawLine`
    draws them. Into a `PaintRecording`, the lines are kept as one compact call of which each band draws only the
    lines whose box reaches it, at a fraction of the recording's cost (see `playBack` for the pixels). */
void drawBoxedLineStrokes(juce::Graphics& g, const std::vector<BoxedLineStrokes>& lines);

/** A graphics context that keeps the drawing calls of one paint instead of drawing them, so that several threads
    can play them back into bands of the page at once. Everything the paint computes (geometry, text layout) is
    computed once, on the recording thread. Text is kept as each glyph's edge table, made here from its
    font as the renderer's glyph cache makes it, with where and at which sub-pixel offset it is drawn; the bands
    move it, brighten it for light text and fill it as the renderer fills a glyph. Playback never touches the
    framework's fonts or glyph cache, which are not safe to use from several threads.

    Clip queries answer from the bounds of the clip, which is never smaller than the real clip: a paint that
    skips what lies outside the clip skips nothing that shows. Playback works on any software renderer; each
    call is skipped where its bounds miss the band being played, a saved-state group entirely when all of it
    misses. */
class PaintRecording : public juce::LowLevelGraphicsContext
{
  public:
    /** A recording whose clip starts as the given bounds (in the paint's coordinates), for a display of that scale. */
    PaintRecording(juce::Rectangle<int> clipBounds, float physicalPixelScale);

    /** Plays every call whose pixels can touch the band (in the recording's coordinates) into the context, whose
        own clip and origin place the band. Safe from several threads at once, each with its own context.

        Given the band's own pixels as well (the context then being a software renderer over exactly them, its
        origin at the band's top-left and its clip their bounds), playback writes glyphs, boxed lines and opaque
        backdrops into them itself wherever the clip is one rectangle and the origin a whole-pixel offset, without
        the renderer's state, clip and fill objects for every figure: glyphs and backdrops with the renderer's own
        edge tables and arithmetic, for its pixels; the boxed lines' strokes by the renderer's own edge steps
        summed into cells, within a step or two of its pixels where a full row meets a partial pixel. */
    void playBack(juce::LowLevelGraphicsContext& target, juce::Rectangle<int> band,
                  const juce::Image::BitmapData* bandPixels = nullptr) const;

    /** Lets go of the framework's shared objects the recording holds (fonts, fills, images), after which it can
        only be destroyed, also on another thread. */
    void releaseSharedObjects();

    /** A rough estimate of what playing back each row of the area (in the recording's coordinates) costs, from the
        drawings that reach the row: a share of each drawing's fixed cost and its width in pixels. Bands cut to like
        estimates take like times, where the busy middle of a page would otherwise hold up the rest. */
    std::vector<double> rowCosts(juce::Rectangle<int> area) const;

    /** The fill just set, an opaque radial gradient, is played back as its `radialGradientImage` over the pixels
        of the area that each band shows: the bands compute the colours of their own rows. */
    void playFillAsRadialImage(juce::Rectangle<int> area);

    /** Keeps the lines as one call (see `drawBoxedLineStrokes`). */
    void addBoxedLineStrokes(const std::vector<BoxedLineStrokes>& lines);

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int>) override;
    void addTransform(const juce::AffineTransform&) override;
    float getPhysicalPixelScaleFactor() override { return scale; }
    bool clipToRectangle(const juce::Rectangle<int>&) override;
    bool clipToRectangleList(const juce::RectangleList<int>&) override;
    void excludeClipRectangle(const juce::Rectangle<int>&) override;
    void clipToPath(const juce::Path&, const juce::AffineTransform&) override;
    void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects(const juce::Rectangle<int>&) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override { return state().clip.isEmpty(); }
    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer(float opacity) override;
    void endTransparencyLayer() override;
    void setFill(const juce::FillType&) override;
    void setOpacity(float) override;
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override;
    void fillRect(const juce::Rectangle<int>&, bool replaceExistingContents) override;
    void fillRect(const juce::Rectangle<float>&) override;
    void fillRectList(const juce::RectangleList<float>&) override;
    void fillPath(const juce::Path&, const juce::AffineTransform&) override;
    void drawImage(const juce::Image&, const juce::AffineTransform&) override;
    void drawLine(const juce::Line<float>&) override;
    void setFont(const juce::Font&) override;
    const juce::Font& getFont() override { return fonts[state().font]; }
    void drawGlyph(int glyphNumber, const juce::AffineTransform&) override;

  private:
    enum class Kind
    {
        setOrigin,
        addTransform,
        clipToRectangle,
        clipToRectangleList,
        excludeClipRectangle,
        clipToPath,
        clipToImageAlpha,
        saveState,
        restoreState,
        beginTransparencyLayer,
        endTransparencyLayer,
        setFill,
        radialImageFill,
        setOpacity,
        setInterpolationQuality,
        fillIntRect,
        fillRect,
        fillRectList,
        fillPath,
        drawImage,
        drawLine,
        boxedLineStrokes,
        drawGlyph
    };

    struct Call
    {
        Kind kind;
        /** Into the lists below: paths, fills, images, rectangle lists or glyphs, by kind. */
        int item = -1;
        juce::AffineTransform transform;
        juce::Rectangle<float> area;
        juce::Line<float> line;
        juce::Rectangle<int> pixels;
        float value = 0.0f;
        bool flag = false;
        /** The pixels (in the recording's coordinates) a drawing can touch; for a saved state, those of its whole
            group. */
        juce::Rectangle<int> reach;
        /** For boxed lines: how many, from `item` on. */
        std::size_t count = 0;
        /** For a saved state: the call after its restore. */
        std::size_t groupEnd = 0;
    };

    struct State
    {
        juce::AffineTransform transform;
        juce::Rectangle<int> clip;
        /** Into `fonts`. */
        std::size_t font = 0;
        /** The fill's colour, when the fill is one (light text is drawn with brightened coverage). */
        std::optional<juce::Colour> colour;
    };

    /** A glyph to draw: its edge table as the renderer's glyph cache makes it (at the glyph's origin), the whole
        device pixel and the sub-pixel offset (in 256ths) it is drawn at. */
    struct GlyphDraw
    {
        const juce::EdgeTable* edges = nullptr;
        juce::Point<int> position;
        int subPixel = 0;
        /** The paint's own whole-pixel origin there, from user coordinates to the recording's. */
        juce::Point<int> origin;
    };

    /** The glyph's edge table for the font, made on the recording thread the first time the paint draws it; null
        for a glyph that covers nothing. */
    const juce::EdgeTable* glyphEdges(const juce::Font& font, int glyphNumber);

    State& state() { return states.back(); }
    const State& state() const { return states.back(); }
    Call& add(Kind kind);
    void addDrawing(Kind kind, juce::Rectangle<float> userBounds);
    /** Adds the pixels a drawing reaches to those of the innermost open group. */
    void widenOpenGroup(juce::Rectangle<int> reach);
    void narrowClip(juce::Rectangle<float> userBounds);

    float scale;
    std::vector<State> states;
    /** The fonts set during the paint. */
    std::vector<juce::Font> fonts;
    /** The open saved states (and layers): the index of the call that opened each. */
    std::vector<std::size_t> openGroups;
    std::vector<Call> calls;
    std::vector<juce::Path> paths;
    std::vector<juce::FillType> fills;
    std::vector<juce::Image> images;
    std::vector<juce::RectangleList<int>> rectangleLists;
    std::vector<juce::RectangleList<float>> floatRectangleLists;
    std::vector<BoxedLineStrokes> boxedLines;
    /** The pixels each boxed line can touch, in the recording's coordinates. */
    std::vector<juce::Rectangle<int>> boxedLineReach;
    std::vector<GlyphDraw> glyphDraws;
    using OutlineKey = std::tuple<const juce::Typeface*, float, float, int>;
    /** The edge table of each glyph of this paint by font and glyph (none for a glyph without an outline). */
    std::map<OutlineKey, std::unique_ptr<juce::EdgeTable>> glyphEdgeTables;
};
} // namespace quillon

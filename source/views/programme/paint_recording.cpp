#include "views/programme/paint_recording.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillon
{
namespace
{
bool finite(juce::Rectangle<float> r)
{
    return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getRight()) &&
           std::isfinite(r.getBottom()) && std::abs(r.getX()) < 1.0e7f && std::abs(r.getY()) < 1.0e7f &&
           std::abs(r.getRight()) < 1.0e7f && std::abs(r.getBottom()) < 1.0e7f;
}

/** The pixels a figure of these bounds (in user coordinates) can touch, never fewer: one more on every side for
    smoothing; unbounded where the bounds are not finite. */
juce::Rectangle<int> pixelsOf(juce::Rectangle<float> userBounds, const juce::AffineTransform& transform)
{
    const juce::Rectangle<float> device = userBounds.transformedBy(transform);
    if (!finite(device))
        return {-(1 << 29), -(1 << 29), 1 << 30, 1 << 30};
    return device.getSmallestIntegerContainer().expanded(1);
}

/** The colours of an opaque radial gradient, pixel by pixel, in the software renderer's own arithmetic: its points
    moved to pixel centres, a lookup table of the colours, and per pixel the entry at the rounded distance (the last
    one at or beyond the radius), in the same types. */
class RadialGradientPixels
{
  public:
    explicit RadialGradientPixels(const juce::ColourGradient& gradient)
    {
        const juce::AffineTransform toCentres = juce::AffineTransform::translation(-0.5f, -0.5f);
        const juce::Point<float> p1 = gradient.point1.transformedBy(toCentres);
        const juce::Point<float> p2 = gradient.point2.transformedBy(toCentres);
        juce::ColourGradient moved = gradient;
        moved.point1 = p1;
        moved.point2 = p2;
        entries = moved.createLookupTable({}, table) - 1; // the index of the last entry
        const juce::Point<float> diff = p1 - p2;
        maxDist = diff.x * diff.x + diff.y * diff.y;
        invScale = entries / std::sqrt(maxDist);
        gx1 = p1.x;
        gy1 = p1.y;
    }

    /** The colours of `width` pixels of row y from x on. */
    void row(int y, int x, int width, juce::PixelARGB* out) const
    {
        double dy = y - gy1;
        dy *= dy;
        for (int column = 0; column < width; ++column)
        {
            double d = (x + column) - gx1;
            d *= d;
            d += dy;
            out[column] = table[d >= maxDist ? entries : juce::roundToInt(std::sqrt(d) * invScale)];
        }
    }

  private:
    juce::HeapBlock<juce::PixelARGB> table;
    int entries = 0;
    double maxDist = 0.0, invScale = 0.0, gx1 = 0.0, gy1 = 0.0;
};

/** The levels of an edge table written into a single-channel image whose first pixel is at `origin`. */
struct CoverageWriter
{
    const juce::Image::BitmapData& pixels;
    juce::Point<int> origin;
    juce::uint8* line = nullptr;

    void setEdgeTableYPos(int y) { line = pixels.getLinePointer(y - origin.y) - origin.x * pixels.pixelStride; }
    void handleEdgeTablePixel(int x, int alphaLevel) const { line[x * pixels.pixelStride] = juce::uint8(alphaLevel); }
    void handleEdgeTablePixelFull(int x) const { line[x * pixels.pixelStride] = 255; }
    void handleEdgeTableLine(int x, int width, int alphaLevel) const
    {
        for (int i = 0; i < width; ++i)
            line[(x + i) * pixels.pixelStride] = juce::uint8(alphaLevel);
    }
    void handleEdgeTableLineFull(int x, int width) const { handleEdgeTableLine(x, width, 255); }
};

/** A colour fill of an edge table into ARGB pixels, as the software renderer blends a colour (not replacing). */
struct SolidColourFill
{
    const juce::Image::BitmapData& pixels;
    juce::PixelARGB colour;
    juce::PixelARGB* line = nullptr;

    void setEdgeTableYPos(int y) { line = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(y)); }
    void handleEdgeTablePixel(int x, int alphaLevel) const { line[x].blend(colour, juce::uint32(alphaLevel)); }
    void handleEdgeTablePixelFull(int x) const { line[x].blend(colour); }
    void handleEdgeTableLine(int x, int width, int alphaLevel) const
    {
        juce::PixelARGB p = colour;
        p.multiplyAlpha(alphaLevel);
        fillLine(line + x, p, width);
    }
    void handleEdgeTableLineFull(int x, int width) const { fillLine(line + x, colour, width); }

    static void fillLine(juce::PixelARGB* dest, juce::PixelARGB p, int width)
    {
        // At least one pixel, as the renderer's own loop.
        if (p.getAlpha() >= 0xff)
            do
                (dest++)->set(p);
            while (--width > 0);
        else
            do
                (dest++)->blend(p);
            while (--width > 0);
    }
};

/** The coverage of a small figure of straight edges, found as the renderer's edge table finds it (each edge in
    steps of rows, its position at the middle of each step, in 256ths of a pixel) but summed into cells held here
    instead of sorted into a table made for it: for strokes too small for a table's set-up to pay. Levels may differ
    from the table's by a step where a full row's level meets a partial pixel. */
class SmallFigureCoverage
{
  public:
    /** The largest figure, in whole pixels each way, that fits. */
    static constexpr int largest = 48;

    /** Room for a figure over these pixels (at most `largest` each way). */
    explicit SmallFigureCoverage(juce::Rectangle<int> pixels) : area(pixels)
    {
        std::fill(cells, cells + stride() * area.getHeight(), 0);
    }

    /** Adds an edge of the figure, in the pixels the area is in, as the edge table adds it. */
    void addEdge(juce::Point<float> from, juce::Point<float> to)
    {
        constexpr int scale = 256;
        int y1 = juce::roundToInt(from.y * 256.0f), y2 = juce::roundToInt(to.y * 256.0f);
        if (y1 == y2)
            return;
        y1 -= scale * area.getY();
        y2 -= scale * area.getY();
        const int startY = y1;
        int direction = -1;
        if (y1 > y2)
        {
            std::swap(y1, y2);
            direction = 1;
        }
        y1 = std::max(y1, 0);
        y2 = std::min(y2, scale * area.getHeight());
        if (y1 >= y2)
            return;
        const double startX = 256.0f * from.x;
        const double multiplier = (to.x - from.x) / (to.y - from.y);
        const int stepSize = juce::jlimit(1, 256, 256 / (1 + int(std::abs(multiplier))));
        const int leftLimit = scale * area.getX(), rightLimit = scale * area.getRight();
        do
        {
            const int step = std::min({stepSize, y2 - y1, 256 - (y1 & 255)});
            const int x = std::clamp(juce::roundToInt(startX + multiplier * ((y1 + (step >> 1)) - startY)), leftLimit,
                                     rightLimit - 1) -
                          leftLimit;
            // From this position on, the row is covered by the step: in part in its own pixel, whole after it.
            int* line = cells + (y1 / scale) * stride();
            const int winding = direction * step;
            line[x / scale] += winding * (scale - (x & 255));
            line[x / scale + 1] += winding * (x & 255);
            y1 += step;
        } while (y1 < y2);
    }

    /** Blends the colour into the pixels of the clip (in the same pixels) by the coverage, as a colour fill blends
        a figure's levels. */
    void fill(const juce::Image::BitmapData& pixels, juce::Rectangle<int> clip, juce::PixelARGB colour) const
    {
        const juce::Rectangle<int> shown = clip.getIntersection(area);
        for (int y = shown.getY(); y < shown.getBottom(); ++y)
        {
            const int* line = cells + (y - area.getY()) * stride();
            auto* dest = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(y));
            int sum = 0;
            for (int column = 0; column < shown.getRight() - area.getX(); ++column)
            {
                sum += line[column];
                if (column < shown.getX() - area.getX())
                    continue;
                const int level = std::abs(sum) / 256;
                if (level >= 255)
                    dest[area.getX() + column].blend(colour);
                else if (level > 0)
                    dest[area.getX() + column].blend(colour, juce::uint32(level));
            }
        }
    }

  private:
    int stride() const { return area.getWidth() + 2; }

    juce::Rectangle<int> area;
    int cells[(largest + 2) * largest];
};

/** What `drawBoxedLineStrokes` does through a `juce::Graphics`, in the calls it makes to its context. */
void playBoxedLine(juce::LowLevelGraphicsContext& target, const BoxedLineStrokes& line)
{
    target.saveState();
    if (target.clipToRectangle(line.box))
        for (const auto& [colour, thickness] :
             {std::pair{line.firstColour, line.firstThickness}, std::pair{line.secondColour, line.secondThickness}})
        {
            target.setFill(colour);
            juce::Path stroke;
            stroke.addLineSegment(line.line, thickness);
            if (!(target.isClipEmpty() || stroke.isEmpty()))
                target.fillPath(stroke, {});
        }
    target.restoreState();
}
} // namespace

juce::Image radialGradientImage(const juce::ColourGradient& gradient, juce::Rectangle<int> pixels)
{
    const RadialGradientPixels colours(gradient);
    juce::Image image(juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < pixels.getHeight(); ++row)
            colours.row(pixels.getY() + row, pixels.getX(), pixels.getWidth(),
                        reinterpret_cast<juce::PixelARGB*>(data.getLinePointer(row)));
    }
    return image;
}

void drawBoxedLineStrokes(juce::Graphics& g, const std::vector<BoxedLineStrokes>& lines)
{
    if (auto* recording = dynamic_cast<PaintRecording*>(&g.getInternalContext()))
    {
        recording->addBoxedLineStrokes(lines);
        return;
    }
    for (const BoxedLineStrokes& line : lines)
    {
        const juce::Graphics::ScopedSaveState saved(g);
        if (!g.reduceClipRegion(line.box))
            continue;
        g.setColour(line.firstColour);
        g.drawLine(line.line, line.firstThickness);
        g.setColour(line.secondColour);
        g.drawLine(line.line, line.secondThickness);
    }
}

PaintRecording::PaintRecording(juce::Rectangle<int> clipBounds, float physicalPixelScale) : scale(physicalPixelScale)
{
    fonts.emplace_back();
    states.push_back({{}, clipBounds, 0, std::nullopt});
    calls.reserve(4096);
}

PaintRecording::Call& PaintRecording::add(Kind kind)
{
    calls.push_back({});
    calls.back().kind = kind;
    return calls.back();
}

void PaintRecording::addDrawing(Kind kind, juce::Rectangle<float> userBounds)
{
    const juce::Rectangle<int> reach = pixelsOf(userBounds, state().transform).getIntersection(state().clip);
    if (reach.isEmpty())
        return;
    Call& call = add(kind);
    call.reach = reach;
    widenOpenGroup(reach);
}

void PaintRecording::widenOpenGroup(juce::Rectangle<int> reach)
{
    if (openGroups.empty())
        return;
    Call& group = calls[openGroups.back()];
    group.reach = group.reach.isEmpty() ? reach : group.reach.getUnion(reach);
}

void PaintRecording::narrowClip(juce::Rectangle<float> userBounds)
{
    state().clip = state().clip.getIntersection(pixelsOf(userBounds, state().transform));
}

void PaintRecording::setOrigin(juce::Point<int> origin)
{
    state().transform = juce::AffineTransform::translation(origin).followedBy(state().transform);
    add(Kind::setOrigin).pixels = {origin.x, origin.y, 0, 0};
}

void PaintRecording::addTransform(const juce::AffineTransform& t)
{
    state().transform = t.followedBy(state().transform);
    add(Kind::addTransform).transform = t;
}

bool PaintRecording::clipToRectangle(const juce::Rectangle<int>& r)
{
    // A clip on whole pixels of an untransformed paint is exact; any other is kept as its bounds.
    const juce::AffineTransform& t = state().transform;
    if (t.isOnlyTranslation() && t.getTranslationX() == std::floor(t.getTranslationX()) &&
        t.getTranslationY() == std::floor(t.getTranslationY()))
        state().clip = state().clip.getIntersection(r.translated(int(t.getTranslationX()), int(t.getTranslationY())));
    else
        narrowClip(r.toFloat());
    add(Kind::clipToRectangle).pixels = r;
    return !isClipEmpty();
}

bool PaintRecording::clipToRectangleList(const juce::RectangleList<int>& list)
{
    narrowClip(list.getBounds().toFloat());
    add(Kind::clipToRectangleList).item = int(rectangleLists.size());
    rectangleLists.push_back(list);
    return !isClipEmpty();
}

void PaintRecording::excludeClipRectangle(const juce::Rectangle<int>& r)
{
    add(Kind::excludeClipRectangle).pixels = r;
}

void PaintRecording::clipToPath(const juce::Path& path, const juce::AffineTransform& t)
{
    narrowClip(path.getBoundsTransformed(t));
    Call& call = add(Kind::clipToPath);
    call.item = int(paths.size());
    call.transform = t;
    paths.push_back(path);
}

void PaintRecording::clipToImageAlpha(const juce::Image& image, const juce::AffineTransform& t)
{
    narrowClip(image.getBounds().toFloat().transformedBy(t));
    Call& call = add(Kind::clipToImageAlpha);
    call.item = int(images.size());
    call.transform = t;
    images.push_back(image);
}

bool PaintRecording::clipRegionIntersects(const juce::Rectangle<int>& r)
{
    return state().clip.intersects(pixelsOf(r.toFloat(), state().transform));
}

juce::Rectangle<int> PaintRecording::getClipBounds() const
{
    const juce::AffineTransform& t = state().transform;
    if (t.isOnlyTranslation())
        return state().clip.translated(-juce::roundToInt(t.getTranslationX()), -juce::roundToInt(t.getTranslationY()));
    return state().clip.toFloat().transformedBy(t.inverted()).getSmallestIntegerContainer();
}

void PaintRecording::saveState()
{
    states.push_back(state());
    openGroups.push_back(calls.size());
    add(Kind::saveState);
}

void PaintRecording::restoreState()
{
    if (openGroups.empty() || states.size() < 2)
        return;
    states.pop_back();
    const std::size_t opening = openGroups.back();
    openGroups.pop_back();
    const juce::Rectangle<int> reach = calls[opening].reach;
    if (reach.isEmpty() && calls[opening].kind == Kind::saveState)
    {
        // Nothing of the group shows anywhere, and the state comes back as it was: drop it whole.
        calls.resize(opening);
        return;
    }
    add(calls[opening].kind == Kind::saveState ? Kind::restoreState : Kind::endTransparencyLayer);
    calls[opening].groupEnd = calls.size();
    if (!openGroups.empty())
    {
        Call& parent = calls[openGroups.back()];
        parent.reach = parent.reach.isEmpty() ? reach : parent.reach.getUnion(reach);
    }
}

void PaintRecording::beginTransparencyLayer(float opacity)
{
    states.push_back(state());
    openGroups.push_back(calls.size());
    Call& call = add(Kind::beginTransparencyLayer);
    call.value = opacity;
    // A layer is composited over its clip, whatever is drawn into it.
    call.reach = state().clip;
}

void PaintRecording::endTransparencyLayer()
{
    restoreState();
}

void PaintRecording::setFill(const juce::FillType& fill)
{
    state().colour = fill.isColour() ? std::optional<juce::Colour>(fill.colour) : std::nullopt;
    add(Kind::setFill).item = int(fills.size());
    fills.push_back(fill);
}

void PaintRecording::playFillAsRadialImage(juce::Rectangle<int> area)
{
    if (!calls.empty() && calls.back().kind == Kind::setFill && fills[std::size_t(calls.back().item)].isGradient())
    {
        calls.back().kind = Kind::radialImageFill;
        calls.back().pixels = area;
    }
}

void PaintRecording::setOpacity(float opacity)
{
    add(Kind::setOpacity).value = opacity;
}

void PaintRecording::setInterpolationQuality(juce::Graphics::ResamplingQuality quality)
{
    add(Kind::setInterpolationQuality).item = int(quality);
}

void PaintRecording::fillRect(const juce::Rectangle<int>& r, bool replaceExistingContents)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::fillIntRect, r.toFloat());
    if (calls.size() > before)
    {
        calls.back().pixels = r;
        calls.back().flag = replaceExistingContents;
    }
}

void PaintRecording::fillRect(const juce::Rectangle<float>& r)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::fillRect, r);
    if (calls.size() > before)
        calls.back().area = r;
}

void PaintRecording::fillRectList(const juce::RectangleList<float>& list)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::fillRectList, list.getBounds());
    if (calls.size() > before)
    {
        calls.back().item = int(floatRectangleLists.size());
        floatRectangleLists.push_back(list);
    }
}

void PaintRecording::fillPath(const juce::Path& path, const juce::AffineTransform& t)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::fillPath, path.getBoundsTransformed(t));
    if (calls.size() > before)
    {
        calls.back().item = int(paths.size());
        calls.back().transform = t;
        paths.push_back(path);
    }
}

void PaintRecording::drawImage(const juce::Image& image, const juce::AffineTransform& t)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::drawImage, image.getBounds().toFloat().transformedBy(t));
    if (calls.size() > before)
    {
        calls.back().item = int(images.size());
        calls.back().transform = t;
        images.push_back(image);
    }
}

void PaintRecording::drawLine(const juce::Line<float>& line)
{
    const std::size_t before = calls.size();
    addDrawing(Kind::drawLine, juce::Rectangle<float>(line.getStart(), line.getEnd()));
    if (calls.size() > before)
        calls.back().line = line;
}

void PaintRecording::addBoxedLineStrokes(const std::vector<BoxedLineStrokes>& lines)
{
    const std::size_t first = boxedLines.size();
    juce::Rectangle<int> reach;
    for (const BoxedLineStrokes& line : lines)
    {
        const juce::Rectangle<int> pixels = pixelsOf(line.box.toFloat(), state().transform).getIntersection(state().clip);
        if (pixels.isEmpty())
            continue;
        boxedLines.push_back(line);
        boxedLineReach.push_back(pixels);
        reach = reach.isEmpty() ? pixels : reach.getUnion(pixels);
    }
    if (boxedLines.size() == first)
        return;
    Call& call = add(Kind::boxedLineStrokes);
    call.item = int(first);
    call.count = boxedLines.size() - first;
    call.reach = reach;
    widenOpenGroup(reach);
}

void PaintRecording::releaseSharedObjects()
{
    fonts.clear();
    fills.clear();
    images.clear();
    states.clear();
}

std::vector<double> PaintRecording::rowCosts(juce::Rectangle<int> area) const
{
    // Measured roughly on the busy pages: a small figure costs a couple of microseconds whatever its size (its
    // edge table, state and clip), and a couple of nanoseconds a pixel beyond that.
    constexpr double fixedCost = 2000.0, pixelCost = 2.0;
    std::vector<double> change(std::size_t(area.getHeight()) + 1, 0.0);
    const auto spread = [&](juce::Rectangle<int> reach, double fixed)
    {
        reach = reach.getIntersection(area);
        if (reach.isEmpty())
            return;
        const double perRow = fixed / reach.getHeight() + pixelCost * reach.getWidth();
        change[std::size_t(reach.getY() - area.getY())] += perRow;
        change[std::size_t(reach.getBottom() - area.getY())] -= perRow;
    };
    for (const Call& call : calls)
        if (call.kind == Kind::boxedLineStrokes)
        {
            for (std::size_t k = std::size_t(call.item); k < std::size_t(call.item) + call.count; ++k)
                spread(boxedLineReach[k], 2.0 * fixedCost);
        }
        else if (call.kind == Kind::fillIntRect || call.kind == Kind::fillRect || call.kind == Kind::fillRectList ||
                 call.kind == Kind::fillPath || call.kind == Kind::drawImage || call.kind == Kind::drawLine)
            spread(call.reach, fixedCost);
        else if (call.kind == Kind::drawGlyph)
            spread(call.reach, 0.5 * fixedCost);
    std::vector<double> costs(std::size_t(area.getHeight()));
    double running = 0.0;
    for (std::size_t row = 0; row < costs.size(); ++row)
        costs[row] = running += change[row];
    return costs;
}

void PaintRecording::setFont(const juce::Font& font)
{
    if (!(fonts.back() == font))
        fonts.push_back(font);
    state().font = fonts.size() - 1;
}

const juce::EdgeTable* PaintRecording::glyphEdges(const juce::Font& font, int glyphNumber)
{
    const juce::Typeface::Ptr typeface = font.getTypefacePtr();
    if (typeface == nullptr)
        return nullptr;
    auto& edges = glyphEdgeTables[{typeface.get(), font.getHeight(), font.getHorizontalScale(), glyphNumber}];
    if (edges == nullptr)
    {
        edges.reset(typeface->getEdgeTableForGlyph(
            glyphNumber, juce::AffineTransform::scale(font.getHeight() * font.getHorizontalScale(), font.getHeight()),
            font.getHeight()));
        if (edges == nullptr)
            edges = std::make_unique<juce::EdgeTable>(juce::Rectangle<int>());
    }
    return edges->getMaximumBounds().isEmpty() ? nullptr : edges.get();
}

void PaintRecording::drawGlyph(int glyphNumber, const juce::AffineTransform& t)
{
    // Everything about the glyph is looked up here, on the recording thread; playback only reads its edge table.
    const juce::Font font = fonts[state().font];
    const juce::AffineTransform current = state().transform;
    if (!t.isOnlyTranslation() || !current.isOnlyTranslation())
    {
        // Outside the glyph cache's own case (a rotated or scaled paint): the outline, as the renderer fills it.
        const juce::Typeface::Ptr typeface = font.getTypefacePtr();
        juce::Path outline;
        if (typeface != nullptr && typeface->getOutlineForGlyph(glyphNumber, outline))
            fillPath(outline,
                     juce::AffineTransform::scale(font.getHeight() * font.getHorizontalScale(), font.getHeight())
                         .followedBy(t));
        return;
    }
    const juce::EdgeTable* edges = glyphEdges(font, glyphNumber);
    if (edges == nullptr)
        return;
    // The renderer moves the table by the device position in 256ths of a pixel and by whole rows.
    const float x = t.getTranslationX() + current.getTranslationX();
    if (!finite({x, t.getTranslationY() + current.getTranslationY(), 0.0f, 0.0f}))
        return; // nowhere on any page
    GlyphDraw glyph{edges,
                    {int(std::floor(x)), juce::roundToInt(t.getTranslationY() + current.getTranslationY())},
                    0,
                    {juce::roundToInt(current.getTranslationX()), juce::roundToInt(current.getTranslationY())}};
    glyph.subPixel = int(x * 256.0f) - 256 * glyph.position.x;
    // The table's own slack of a pixel on each side holds the sub-pixel move.
    const juce::Rectangle<int> reach = (edges->getMaximumBounds() + glyph.position).getIntersection(state().clip);
    if (reach.isEmpty())
        return;
    Call& call = add(Kind::drawGlyph);
    call.item = int(glyphDraws.size());
    call.reach = reach;
    glyphDraws.push_back(glyph);
    widenOpenGroup(reach);
}

void PaintRecording::playBack(juce::LowLevelGraphicsContext& target, juce::Rectangle<int> band,
                              const juce::Image::BitmapData* bandPixels) const
{
    // The renderer's state as far as writing into the band's pixels needs it, kept alongside its own.
    struct Direct
    {
        bool usable = false;
        juce::Point<int> offset; // from user coordinates to the band's pixels
        juce::Rectangle<int> clip; // in the band's pixels
        std::optional<juce::Colour> colour; // the fill's, when it is one
    };
    std::vector<Direct> direct{{bandPixels != nullptr, -band.getPosition(),
                                bandPixels != nullptr ? juce::Rectangle<int>(bandPixels->width, bandPixels->height)
                                                      : juce::Rectangle<int>(),
                                juce::Colours::black}};
    const auto top = [&]() -> Direct& { return direct.back(); };
    juce::Path scratch;
    // An opaque radial backdrop set as the fill and not yet handed to the renderer: a whole-pixel rectangle filled
    // with it next is written directly; anything else hands it over first.
    const Call* pendingBackdrop = nullptr;
    const auto handOverBackdrop = [&]
    {
        if (pendingBackdrop == nullptr)
            return;
        const juce::FillType& fill = fills[std::size_t(pendingBackdrop->item)];
        const juce::Rectangle<int> pixels = pendingBackdrop->pixels.getIntersection(target.getClipBounds());
        if (pixels.isEmpty())
            target.setFill(fill);
        else
            target.setFill(
                juce::FillType(radialGradientImage(*fill.gradient, pixels),
                               juce::AffineTransform::translation(float(pixels.getX()), float(pixels.getY()))));
        pendingBackdrop = nullptr;
    };
    // Writes the pending backdrop over the rectangle (user coordinates) where that is exact; false otherwise.
    const auto fillBackdropDirectly = [&](juce::Rectangle<int> area)
    {
        if (pendingBackdrop == nullptr || !top().usable || !pendingBackdrop->pixels.contains(area))
            return false;
        const juce::Rectangle<int> pixels = (area + top().offset).getIntersection(top().clip);
        if (!pixels.isEmpty())
        {
            const RadialGradientPixels colours(*fills[std::size_t(pendingBackdrop->item)].gradient);
            for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                colours.row(y - top().offset.y, pixels.getX() - top().offset.x, pixels.getWidth(),
                            reinterpret_cast<juce::PixelARGB*>(bandPixels->getPixelPointer(pixels.getX(), y)));
        }
        return true;
    };
    // As `playBoxedLine` through the renderer: the clip narrowed to the box, then each stroke's edge table filled.
    const auto strokeDirectly = [&](const BoxedLineStrokes& line)
    {
        if (!finite({line.line.getStart(), line.line.getEnd()}))
        {
            playBoxedLine(target, line); // far off the page: left to the renderer's own clipping
            return;
        }
        const juce::Rectangle<int> clip = top().clip.getIntersection(line.box + top().offset);
        if (clip.isEmpty())
            return;
        const juce::AffineTransform toPixels =
            juce::AffineTransform().translated(float(top().offset.x), float(top().offset.y));
        for (const auto& [colour, thickness] :
             {std::pair{line.firstColour, line.firstThickness}, std::pair{line.secondColour, line.secondThickness}})
        {
            // The stroke's corners as `juce::Path::addLineSegment` puts them.
            const float half = 0.5f * thickness;
            const juce::Line<float> reversed = line.line.reversed();
            const juce::Point<float> corners[4] = {
                line.line.getPointAlongLine(0, half), line.line.getPointAlongLine(0, -half),
                reversed.getPointAlongLine(0, half), reversed.getPointAlongLine(0, -half)};
            const juce::Rectangle<int> covered =
                juce::Rectangle<float>::findAreaContainingPoints(corners, 4).transformedBy(toPixels)
                    .getSmallestIntegerContainer()
                    .expanded(1);
            if (!covered.intersects(clip))
                continue;
            if (covered.getWidth() <= SmallFigureCoverage::largest && covered.getHeight() <= SmallFigureCoverage::largest)
            {
                SmallFigureCoverage coverage(covered);
                for (int k = 0; k < 4; ++k)
                    coverage.addEdge(corners[k].transformedBy(toPixels), corners[(k + 1) % 4].transformedBy(toPixels));
                coverage.fill(*bandPixels, clip, colour.getPixelARGB());
                continue;
            }
            scratch.clear();
            scratch.addLineSegment(line.line, thickness);
            juce::EdgeTable edges(clip, scratch, toPixels);
            if (edges.isEmpty())
                continue;
            SolidColourFill fill{*bandPixels, colour.getPixelARGB()};
            edges.iterate(fill);
        }
    };

    // As the renderer fills a glyph: its table moved to the device position, brightened for light text, under the
    // clip, in the fill; directly into the band's pixels, or else as a fill through a mask of its coverage.
    const auto fillGlyph = [&](const GlyphDraw& glyph)
    {
        const std::optional<juce::Colour> colour = top().colour;
        const float brightness = colour ? colour->getBrightness() - 0.5f : 0.0f;
        juce::EdgeTable edges(*glyph.edges);
        if (top().usable && colour)
        {
            // In two steps, so that a position left of the band moves by exactly as many 256ths.
            edges.translate(float(glyph.position.x - band.getX()), glyph.position.y - band.getY());
            edges.translate(float(glyph.subPixel) / 256.0f, 0);
            if (brightness > 0.0f)
                edges.multiplyLevels(1.0f + 1.6f * brightness);
            juce::RectangleList<int> outside(edges.getMaximumBounds());
            if (outside.subtract(juce::RectangleList<int>(top().clip)))
                for (const juce::Rectangle<int>& r : outside)
                    edges.excludeRectangle(r);
            if (edges.isEmpty())
                return;
            SolidColourFill fill{*bandPixels, colour->getPixelARGB()};
            edges.iterate(fill);
            return;
        }
        // Moved right by whole pixels as well while it is read, so that no position is left of zero: the table's
        // reading divides positions towards zero.
        const int shift = std::max(0, -edges.getMaximumBounds().getX());
        edges.translate(float(shift) + float(glyph.subPixel) / 256.0f, 0);
        if (brightness > 0.0f)
            edges.multiplyLevels(1.0f + 1.6f * brightness);
        const juce::Rectangle<int> bounds = edges.getMaximumBounds();
        if (bounds.isEmpty() || edges.isEmpty())
            return;
        juce::Image mask(juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true,
                         juce::SoftwareImageType());
        {
            const juce::Image::BitmapData to(mask, juce::Image::BitmapData::writeOnly);
            CoverageWriter writer{to, bounds.getPosition()};
            edges.iterate(writer);
        }
        const juce::Point<int> at = glyph.position - glyph.origin + bounds.getPosition() - juce::Point<int>(shift, 0);
        target.saveState();
        target.clipToImageAlpha(mask, juce::AffineTransform::translation(at.toFloat()));
        target.fillRect(mask.getBounds() + at, false);
        target.restoreState();
    };

    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        const Call& call = calls[i];
        if (pendingBackdrop != nullptr && call.kind != Kind::setFill && call.kind != Kind::radialImageFill)
        {
            const bool wholePixels = call.kind == Kind::fillIntRect ||
                                     (call.kind == Kind::fillRect && call.area == call.area.toNearestInt().toFloat());
            if (wholePixels && (!call.reach.intersects(band) ||
                                fillBackdropDirectly(call.kind == Kind::fillIntRect ? call.pixels
                                                                                     : call.area.toNearestInt())))
                continue;
            handOverBackdrop();
        }
        switch (call.kind)
        {
        case Kind::setOrigin:
            target.setOrigin(call.pixels.getPosition());
            top().offset += call.pixels.getPosition();
            break;
        case Kind::addTransform:
        {
            target.addTransform(call.transform);
            // The renderer keeps a translation by whole pixels (to its own rounding) as an offset.
            const int tx = int(call.transform.getTranslationX() * 256.0f);
            const int ty = int(call.transform.getTranslationY() * 256.0f);
            if (call.transform.isOnlyTranslation() && ((tx | ty) & 0xf8) == 0)
                top().offset += juce::Point<int>(tx >> 8, ty >> 8);
            else
                top().usable = false;
            break;
        }
        case Kind::clipToRectangle:
            target.clipToRectangle(call.pixels);
            top().clip = top().clip.getIntersection(call.pixels + top().offset);
            break;
        case Kind::clipToRectangleList:
        {
            const juce::RectangleList<int>& list = rectangleLists[std::size_t(call.item)];
            target.clipToRectangleList(list);
            if (list.getNumRectangles() <= 1)
                top().clip = top().clip.getIntersection(list.getBounds() + top().offset);
            else
                top().usable = false;
            break;
        }
        case Kind::excludeClipRectangle:
            target.excludeClipRectangle(call.pixels);
            top().usable = false;
            break;
        case Kind::clipToPath:
            target.clipToPath(paths[std::size_t(call.item)], call.transform);
            top().usable = false;
            break;
        case Kind::clipToImageAlpha:
            target.clipToImageAlpha(images[std::size_t(call.item)], call.transform);
            top().usable = false;
            break;
        case Kind::saveState:
            if (call.groupEnd > i && !call.reach.intersects(band))
            {
                i = call.groupEnd - 1; // the whole group misses the band; the state after it is the state before
                break;
            }
            target.saveState();
            direct.push_back(top());
            break;
        case Kind::restoreState:
            target.restoreState();
            if (direct.size() > 1)
                direct.pop_back();
            break;
        case Kind::beginTransparencyLayer:
            target.beginTransparencyLayer(call.value);
            // Drawn into a layer of its own, not into the band's pixels.
            direct.push_back(top());
            top().usable = false;
            break;
        case Kind::endTransparencyLayer:
            target.endTransparencyLayer();
            if (direct.size() > 1)
                direct.pop_back();
            break;
        case Kind::setFill:
        {
            pendingBackdrop = nullptr;
            const juce::FillType& fill = fills[std::size_t(call.item)];
            target.setFill(fill);
            top().colour = fill.isColour() ? std::optional<juce::Colour>(fill.colour) : std::nullopt;
            break;
        }
        case Kind::radialImageFill:
            pendingBackdrop = &call;
            top().colour = std::nullopt;
            break;
        case Kind::setOpacity:
            target.setOpacity(call.value);
            if (top().colour)
                top().colour = top().colour->withAlpha(call.value);
            break;
        case Kind::setInterpolationQuality:
            target.setInterpolationQuality(juce::Graphics::ResamplingQuality(call.item));
            break;
        case Kind::fillIntRect:
            if (call.reach.intersects(band))
                target.fillRect(call.pixels, call.flag);
            break;
        case Kind::fillRect:
            if (call.reach.intersects(band))
                target.fillRect(call.area);
            break;
        case Kind::fillRectList:
            if (call.reach.intersects(band))
                target.fillRectList(floatRectangleLists[std::size_t(call.item)]);
            break;
        case Kind::fillPath:
            if (call.reach.intersects(band))
                target.fillPath(paths[std::size_t(call.item)], call.transform);
            break;
        case Kind::drawImage:
            if (call.reach.intersects(band))
                target.drawImage(images[std::size_t(call.item)], call.transform);
            break;
        case Kind::drawLine:
            if (call.reach.intersects(band))
                target.drawLine(call.line);
            break;
        case Kind::boxedLineStrokes:
            if (call.reach.intersects(band))
                for (std::size_t k = std::size_t(call.item); k < std::size_t(call.item) + call.count; ++k)
                    if (boxedLineReach[k].intersects(band))
                    {
                        if (top().usable)
                            strokeDirectly(boxedLines[k]);
                        else
                            playBoxedLine(target, boxedLines[k]);
                    }
            break;
        case Kind::drawGlyph:
            if (call.reach.intersects(band))
                fillGlyph(glyphDraws[std::size_t(call.item)]);
            break;
        }
    }
}
} // namespace quillon

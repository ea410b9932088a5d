/*
 * Draws the shared pieces of the programme views, namely panels, glowing strokes, markers and
 * backdrops, and works out object colours and heading capitals. The glow, halo and clipped-line
 * functions save the graphics state, narrow the clip through `clipToFigure`, stop if nothing of
 * the figure is visible, and then paint from the faintest layer to the strongest. Backdrops take
 * one of three routes, depending on whether the graphics are scaled, recorded for bands or drawn
 * directly. The only state from outside is the theme: its panel colours and the `lightTheme` flag.
 */
#include "views/programme/drawing_helpers.h"

#include <algorithm>
#include <cmath>

#include "editor/theme.h"
#include "views/programme/paint_recording.h"

namespace quillon
{
// Replaces the colour's own alpha rather than multiplying it, so a half-transparent colour passed
// with 1 comes back opaque. Values outside 0 to 1 are held at the ends; 0.035 gives 8.925, rounded
// to 9.
juce::Colour withAlphaFactor(juce::Colour colour, float alpha)
{
    const juce::uint8 byte = alpha <= 0.0f   ? juce::uint8(0)
                             : alpha >= 1.0f ? juce::uint8(255)
                                             : static_cast<juce::uint8>(std::lround(alpha * 255.0f));
    return colour.withAlpha(byte);
}

namespace
{
// Stops the size at zero: a width of 10 with an inset of 6 gives 0, not -2, though the corner
// still moves by the full inset.
juce::Rectangle<float> insetArea(juce::Rectangle<float> area, float inset)
{
    return {area.getX() + inset, area.getY() + inset, std::max(area.getWidth() - 2.0f * inset, 0.0f),
            std::max(area.getHeight() - 2.0f * inset, 0.0f)};
}

// Both factors multiply what the caller passes: a thickness of 2 gives strokes 12, 5.6 and 2 wide.
struct GlowPass
{
    float thicknessFactor;
    float alphaFactor;
};

// Widest and faintest first, so that the core line is drawn last, on top.
constexpr GlowPass glowPasses[] = {{6.0f, 0.035f}, {2.8f, 0.09f}, {1.0f, 0.95f}};
constexpr float clearance = 6.0f;
} // namespace

// Returns false when nothing of the figure lies in the clip, so the caller can skip drawing. The
// narrowed clip stays on the graphics, so callers save the state first.
bool clipToFigure(juce::Graphics& g, juce::Rectangle<float> box, float margin)
{
    // The renderer rounds the edges of a fill along the clip's top differently, so the clip keeps a few pixels
    // clear of the figure.
    const juce::Rectangle<float> grown = box.expanded(margin + clearance);
    // Coordinates that are not finite or lie beyond a million could overflow the conversion to
    // whole pixels; the clip is then left as it is and the figure is drawn.
    if (!std::isfinite(grown.getX()) || !std::isfinite(grown.getY()) || !std::isfinite(grown.getRight()) ||
        !std::isfinite(grown.getBottom()) || std::abs(grown.getX()) > 1.0e6f || std::abs(grown.getY()) > 1.0e6f ||
        std::abs(grown.getRight()) > 1.0e6f || std::abs(grown.getBottom()) > 1.0e6f)
        return true;
    return g.reduceClipRegion(grown.getSmallestIntegerContainer());
}

void drawLineClipped(juce::Graphics& g, juce::Line<float> line, float thickness)
{
    const juce::Graphics::ScopedSaveState saved(g);
    if (clipToFigure(g, {line.getStart(), line.getEnd()}, thickness))
        g.drawLine(line, thickness);
}

// Only sets the fill; the caller then draws the shape, which must stay within `area`, as the image
// made here covers no more than its visible part.
void setRadialBackdropFill(juce::Graphics& g, const juce::ColourGradient& gradient, juce::Rectangle<float> area)
{
    const juce::Rectangle<int> pixels = area.getSmallestIntegerContainer().getIntersection(g.getClipBounds());
    if (!gradient.isRadial || !gradient.isOpaque() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f ||
        pixels.isEmpty() || !std::isfinite(gradient.point1.x) || !std::isfinite(gradient.point1.y) ||
        !std::isfinite(gradient.point2.x) || !std::isfinite(gradient.point2.y))
    {
        g.setGradientFill(gradient);
        return;
    }
    // A paint recorded to be played back in bands leaves the image to the bands, each computing its own rows.
    if (auto* recording = dynamic_cast<PaintRecording*>(&g.getInternalContext()))
    {
        g.setGradientFill(gradient);
        recording->playFillAsRadialImage(area.getSmallestIntegerContainer());
        return;
    }
    // The image's first pixel stands for the corner of `pixels`, so the translation puts it back
    // at that place on the page.
    g.setFillType(juce::FillType(radialGradientImage(gradient, pixels),
                                 juce::AffineTransform::translation(float(pixels.getX()), float(pixels.getY()))));
}

void fillCardPanel(juce::Graphics& g, juce::Rectangle<float> area, float inset)
{
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(insetArea(area, inset), 6.0f);
}

// Uses the same inset and corner radius as `fillCardPanel`, so outline and fill meet; call it
// after the fill, which would otherwise cover the outline and part of the accent bar.
void drawCardPanel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, float inset)
{
    const juce::Rectangle<float> card = insetArea(area, inset);
    g.setColour(ThemeColours::outline);
    g.drawRoundedRectangle(card, 6.0f, 1.0f);
    g.setColour(accent.withAlpha(juce::uint8(0xE6)));
    // The bar straddles the card's top edge, from 1 above to 1.5 below, and its width stops
    // growing at 32, once the card is about 107 wide.
    g.fillRoundedRectangle({card.getX() + 12.0f, card.getY() - 1.0f, std::min(0.3f * card.getWidth(), 32.0f), 2.5f},
                           1.2f);
}

void drawGlowLine(juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness, float alpha)
{
    const juce::Graphics::ScopedSaveState saved(g);
    // The widest pass is 6 times the thickness and reaches half of that, 3 times, to each side of
    // the line; 2 more are spare.
    if (!clipToFigure(g, {line.getStart(), line.getEnd()}, 3.0f * thickness + 2.0f))
        return;
    for (const GlowPass& pass : glowPasses)
    {
        g.setColour(withAlphaFactor(colour, pass.alphaFactor * alpha));
        g.drawLine(line, pass.thicknessFactor * thickness);
    }
}

void drawGlowPath(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness, float alpha)
{
    if (path.isEmpty())
        return;
    // Mitred joints reach at most 1.5 stroke widths beyond the path, flat ends half a width.
    const juce::Graphics::ScopedSaveState saved(g);
    // 1.5 widths of the widest stroke, itself 6 times the thickness, make the 9.
    if (!clipToFigure(g, path.getBounds(), 9.0f * thickness + 2.0f))
        return;
    for (const GlowPass& pass : glowPasses)
    {
        g.setColour(withAlphaFactor(colour, pass.alphaFactor * alpha));
        g.strokePath(path, juce::PathStrokeType(pass.thicknessFactor * thickness, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
    }
}

void drawHaloMarker(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha)
{
    const float x = centre.x, y = centre.y, r = radius;

    const float haloRadius = 3.2f * r;
    const juce::Graphics::ScopedSaveState saved(g);
    if (!clipToFigure(g, {x - haloRadius, y - haloRadius, 2.0f * haloRadius, 2.0f * haloRadius}, 2.0f))
        return;
    // The rim keeps the marker's colour at zero alpha, so the halo fades out without shifting
    // towards another colour.
    g.setGradientFill(juce::ColourGradient(withAlphaFactor(colour, 0.3f * alpha), x, y, withAlphaFactor(colour, 0.0f),
                                           x + haloRadius, y, true));
    g.fillEllipse(x - haloRadius, y - haloRadius, 2.0f * haloRadius, 2.0f * haloRadius);

    // Moves a channel 37.5 % of the way to white: 0 becomes 95 and 255 stays 255.
    const auto lighten = [](juce::uint8 v) { return static_cast<juce::uint8>(255.0f - (255.0f - float(v)) * 0.625f); };
    const juce::Colour lit(lighten(colour.getRed()), lighten(colour.getGreen()), lighten(colour.getBlue()));
    // The bright spot sits up and to the left of the centre. The gradient runs about 1.91 r from
    // there, while the disc's far edge is about 1.49 r away, so even that edge keeps a little of
    // the lighter tint.
    g.setGradientFill(juce::ColourGradient(withAlphaFactor(lit, alpha), x - 0.35f * r, y - 0.35f * r,
                                           withAlphaFactor(colour, alpha), x + r, y + r, true));
    g.fillEllipse(x - r, y - r, 2.0f * r, 2.0f * r);

    g.setColour(withAlphaFactor(juce::Colours::white, 0.55f * alpha));
    g.drawEllipse(x - r, y - r, 2.0f * r, 2.0f * r, 0.8f);
}

// Steps the hue by the golden ratio's fraction, so neighbouring indices get clearly different hues
// and the same index always gets the same one. Expects an index of zero or more, since `fmod`
// keeps the sign.
juce::Colour objectColourForIndex(int index)
{
    float hue = std::fmod(float(index) * 0.618034f + 0.52f, 1.0f);
    // The shift moves the whole band to between 0.18 and 0.30, clear of orange: index 1 starts at
    // 0.138 and ends at 0.278.
    if (hue > 0.04f && hue < 0.16f) // orange belongs to the bed lanes
        hue = std::fmod(hue + 0.14f, 1.0f);
    const float saturation = lightTheme ? 0.85f : 0.72f;
    const float brightness = lightTheme ? 0.72f : 1.0f;

    // Six-sector HSB to RGB, each channel rounded to the nearest byte.
    const float h6 = hue * 6.0f;
    // Index 0 has hue 0.52, so `h6` is 3.12: sector 3 with `f` 0.12, which in the dark theme gives
    // red 71, green 233, blue 255.
    const int sector = static_cast<int>(std::floor(h6)) % 6;
    const float f = h6 - std::floor(h6);
    const float p = brightness * (1.0f - saturation);
    const float q = brightness * (1.0f - saturation * f);
    const float t = brightness * (1.0f - saturation * (1.0f - f));
    const float v = brightness;
    float red = v, green = t, blue = p;
    switch (sector)
    {
    case 0:
        red = v, green = t, blue = p;
        break;
    case 1:
        red = q, green = v, blue = p;
        break;
    case 2:
        red = p, green = v, blue = t;
        break;
    case 3:
        red = p, green = q, blue = v;
        break;
    case 4:
        red = t, green = p, blue = v;
        break;
    default:
        red = v, green = p, blue = q;
        break;
    }
    const auto byte = [](float c)
    { return static_cast<juce::uint8>(std::lround(juce::jlimit(0.0f, 1.0f, c) * 255.0f)); };
    return juce::Colour(byte(red), byte(green), byte(blue));
}

// Goes over the text again after `toUpperCase`, which can leave accented letters small depending
// on the platform's locale. Letters already raised fall outside the tested ranges and pass
// unchanged.
juce::String toUpperForHeading(const juce::String& text)
{
    const juce::String upper = text.toUpperCase();
    juce::String result;
    result.preallocateBytes(upper.getNumBytesAsUTF8() + 4);
    for (auto p = upper.getCharPointer(); !p.isEmpty();)
    {
        juce::juce_wchar c = p.getAndAdvance();
        // In this range a small letter lies 32 above its capital, as é (233) does above É (201);
        // 247 is the division sign and must stay.
        if (c >= 224 && c <= 254 && c != 247)
            c -= 32;
        else if (c == 0x153)
            c = 0x152;
        result += c;
    }
    return result;
}
} // namespace quillon

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The colour with its red, green and blue kept and its alpha replaced by a factor: 0 at or below 0, 255 at or
    above 1, otherwise the factor times 255 rounded to the nearest byte. */
juce::Colour withAlphaFactor(juce::Colour colour, float alpha);

/** Narrows the clip to a figure's box grown by the margin (and a few pixels more) on every side. The software renderer builds each fill
    over the whole clip's height, so a small figure clipped to a box that holds all of it costs what it covers, for
    the same pixels. Call inside a `juce::Graphics::ScopedSaveState`. False when the box misses the clip (nothing
    of the figure would show); a box that is not finite leaves the clip as it is. */
bool clipToFigure(juce::Graphics& g, juce::Rectangle<float> box, float margin);

/** A plain line of that thickness in the current colour, clipped to its own box. */
void drawLineClipped(juce::Graphics& g, juce::Line<float> line, float thickness);

/** Sets an opaque radial gradient as the fill of the area (or a shape inside it): its colours computed for the
    visible pixels of the area into an image with the renderer's own arithmetic, which the fill then copies, for
    the same pixels as `setGradientFill` at a fraction of the cost. Falls back to `setGradientFill` at a display
    scale other than 1, with a translucent colour or a gradient that is not radial. */
void setRadialBackdropFill(juce::Graphics& g, const juce::ColourGradient& gradient, juce::Rectangle<float> area);

/** Fills a card: the area shrunk by the inset on every side (never below zero size), a rounded rectangle of
    corner 6 in the theme's `panel`. */
void fillCardPanel(juce::Graphics& g, juce::Rectangle<float> area, float inset = 0.0f);

/** Outlines a card (corner 6, 1 px, the theme's `outline`) and puts its accent bar on the top edge: 12 px in
    from the left, min(0.3 x width, 32) px long, 2.5 px high, straddling the outline, the accent at alpha 0xE6.
    Fills nothing else; a card is `fillCardPanel` then `drawCardPanel` with the same area and inset. */
void drawCardPanel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, float inset = 0.0f);

/** A straight line with a soft glow: three strokes, widest and faintest first (6 x, 2.8 x and 1 x the
    thickness at 0.035, 0.09 and 0.95 x alpha), flat ends. */
void drawGlowLine(juce::Graphics& g, juce::Line<float> line, juce::Colour colour, float thickness, float alpha);

/** The same three strokes along a path, mitred joints and flat ends; an empty path draws nothing. */
void drawGlowPath(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness, float alpha);

/** A round marker: a halo of radius 3.2 r fading out from 0.3 x alpha, a body lit from the upper left and a
    white rim 0.8 px thick at 0.55 x alpha. */
void drawHaloMarker(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float alpha);

/** The colour of the object with that index, spread over the colour wheel by the golden ratio and kept off the
    orange of the bed lanes; darker and more saturated while the light theme is in force. Converted with the
    six-sector HSB rule and each channel rounded to the nearest byte (the framework's `Colour::fromHSV` can
    differ from it by one). */
juce::Colour objectColourForIndex(int index);

/** The text in capitals for a heading: the framework's upper-casing, then the Latin-1 letters U+00E0 to U+00FE
    (the division sign U+00F7 apart) moved to their capitals and the ligature oe to OE, whatever the platform's
    upper-casing did with them. */
juce::String toUpperForHeading(const juce::String& text);
} // namespace quillon

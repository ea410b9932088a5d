/*
 * Paints the framework's standard controls as flat, rounded shapes in the theme's colours. Colours
 * arrive by two routes: much of the drawing reads ThemeColours directly, while button and toggle
 * text and the text editor background go through findColour, which sees a new theme after
 * applyPaletteToLookAndFeel has run again. Button text takes its font from getTextButtonFont and
 * hands the name in the "icon" property to drawIcon, which paints in whatever colour the context
 * holds, so the colour has to be set first. Tabs are measured and drawn with the same font rule
 * and the same capitals, so that the width asked for suits the text drawn.
 */
#include "views/programme/look_and_feel.h"

#include <cmath>

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
using C = ThemeColours;

// Sets the alpha to an exact byte, where withAlphaFactor takes a fraction. The cast keeps the low
// eight bits, so the value must lie within 0 to 255: 256 would come out fully transparent.
juce::Colour alphaByte(juce::Colour colour, int byte)
{
    return colour.withAlpha(static_cast<juce::uint8>(byte));
}

// Each channel moved a little towards white; the alpha is kept.
juce::Colour brightenedForPress(juce::Colour colour)
{
    // Divides the distance to white by 1.08 and drops the fraction: 100 gives 255 - 155 / 1.08 =
    // 111.48, hence 111. A channel already at 255 stays there, so no result can overflow the byte.
    const auto channel = [](juce::uint8 c) { return static_cast<juce::uint8>(255.0f - (255.0f - float(c)) / 1.08f); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

// Position and size are rounded separately, so the far edge can differ by a pixel from its own
// rounding: x 8.4 with width 20.4 ends at 8 + 20 = 28, although 28.8 would round to 29.
juce::Rectangle<int> roundedToInt(float x, float y, float w, float h)
{
    return {juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(w), juce::roundToInt(h)};
}
} // namespace

QuillonLookAndFeel::QuillonLookAndFeel()
{
    setDefaultSansSerifTypefaceName(appFontFamily());
    applyPaletteToLookAndFeel(*this);
}

// The scheme has to be set before the single colours: setting it makes LookAndFeel_V4 refill its
// standard colour identifiers, which would overwrite anything set earlier. Calling this again is
// harmless, since each setColour replaces the value held for its identifier.
void applyPaletteToLookAndFeel(QuillonLookAndFeel& laf)
{
    const juce::Colour accentFill = alphaByte(C::accent, 0x59);
    // The nine colours are matched by position: window, widget and menu background, outline,
    // default text, default fill, highlighted text, highlighted fill, menu text. Swapping two of
    // them compiles without a warning.
    laf.setColourScheme(
        {C::background, C::panel, C::panel, C::outline, C::text, accentFill, C::background, C::accent, C::text});

    // Built anew on each call so that it copies the theme's colours as they stand now; a static
    // table would keep those of the first theme.
    const std::pair<int, juce::Colour> colours[] = {
        {juce::ResizableWindow::backgroundColourId, C::background},
        {juce::Label::textColourId, C::textDim},
        {juce::TextButton::buttonColourId, C::panel},
        {juce::TextButton::textColourOffId, C::text},
        {juce::TextButton::textColourOnId, C::accent},
        {juce::ToggleButton::textColourId, C::text},
        {juce::ToggleButton::tickColourId, C::accent},
        {juce::Slider::textBoxTextColourId, C::text},
        {juce::Slider::trackColourId, accentFill},
        {juce::Slider::backgroundColourId, C::panel},
        {juce::Slider::thumbColourId, C::accent},
        {juce::Slider::textBoxBackgroundColourId, C::panel},
        {juce::Slider::textBoxOutlineColourId, C::outline},
        {juce::ComboBox::backgroundColourId, C::panel},
        {juce::ComboBox::textColourId, C::text},
        {juce::ComboBox::outlineColourId, C::outline},
        {juce::ComboBox::arrowColourId, C::accent},
        {juce::PopupMenu::backgroundColourId, C::panel},
        {juce::PopupMenu::textColourId, C::text},
        {juce::PopupMenu::highlightedBackgroundColourId, alphaByte(C::accent, 0x2E)},
        {juce::PopupMenu::highlightedTextColourId, C::accent},
        {juce::TextEditor::backgroundColourId, C::panel},
        {juce::TextEditor::textColourId, C::text},
        {juce::TextEditor::outlineColourId, C::outline},
        {juce::TextEditor::focusedOutlineColourId, alphaByte(C::accent, 0xB2)},
        {juce::TextEditor::highlightColourId, alphaByte(C::accent, 0x40)},
        {juce::CaretComponent::caretColourId, C::accent},
        {juce::TreeView::backgroundColourId, C::panel},
        {juce::TreeView::linesColourId, C::outline},
        {juce::TreeView::selectedItemBackgroundColourId, alphaByte(C::accent, 0x26)},
        {juce::ScrollBar::thumbColourId, alphaByte(C::accent, 0x73)},
        {juce::TabbedComponent::backgroundColourId, C::background},
        {juce::TabbedComponent::outlineColourId, C::outline},
        {juce::TabbedButtonBar::tabOutlineColourId, C::outline},
        {juce::CodeEditorComponent::backgroundColourId, C::panel},
        {juce::CodeEditorComponent::lineNumberBackgroundId, C::background},
        {juce::CodeEditorComponent::lineNumberTextId, C::textFaint},
        {juce::CodeEditorComponent::highlightColourId, alphaByte(C::accent, 0x40)},
        {juce::CodeEditorComponent::defaultTextColourId, C::text},
    };
    for (const auto& [colourId, colour] : colours)
        laf.setColour(colourId, colour);
}

// ---- scroll bars -------------------------------------------------------------------------------------------------

int QuillonLookAndFeel::getDefaultScrollbarWidth()
{
    // drawScrollbar takes 3 px off each side, so a bar of this width shows a thumb 10 px thick.
    return 16;
}

void QuillonLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool isMouseOver, bool)
{
    // The thumb alone, no track.
    const juce::Rectangle<int> thumb = isScrollbarVertical
                                           ? juce::Rectangle<int>(x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int>(thumbStartPosition, y, thumbSize, height);
    // A thumb less than 6 px long or wide would get a negative size from the inset, so both sizes
    // stop at zero.
    const juce::Rectangle<float> shown(float(thumb.getX() + 3), float(thumb.getY() + 3),
                                       float(std::max(thumb.getWidth() - 6, 0)),
                                       float(std::max(thumb.getHeight() - 6, 0)));
    g.setColour(withAlphaFactor(C::accent, isMouseOver ? 0.6f : 0.3f));
    g.fillRoundedRectangle(shown, 3.0f);
}

// ---- text buttons ------------------------------------------------------------------------------------------------

void QuillonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The outline is centred on this rectangle's edge and reaches half a pixel beyond it; the 1 px
    // margin keeps it inside the button, where it is not cut off.
    const juce::Rectangle<float> area(1.0f, 1.0f, float(std::max(button.getWidth() - 2, 0)),
                                      float(std::max(button.getHeight() - 2, 0)));
    // The colour passed in by the framework is ignored, so a buttonColourId set on a single button
    // does not change its background here.
    g.setColour(shouldDrawButtonAsDown ? brightenedForPress(C::control) : C::control);
    g.fillRoundedRectangle(area, 5.0f);

    juce::Colour outlineColour = C::outline;
    if (button.isEnabled() && (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown))
    {
        // The tint is translucent and lies over the base fill. A button that is both hovered and
        // pressed takes the stronger 0.16, and a disabled one never gets here, so it keeps the
        // plain outline.
        g.setColour(
            withAlphaFactor(C::accent, shouldDrawButtonAsHighlighted && !shouldDrawButtonAsDown ? 0.08f : 0.16f));
        g.fillRoundedRectangle(area, 5.0f);
        outlineColour = alphaByte(C::accent, 0xB2);
    }
    g.setColour(outlineColour);
    g.drawRoundedRectangle(area, 5.0f, 1.0f);
}

juce::Font QuillonLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    // The size follows the height until it reaches 14: a button 24 px high gets 12.48, one of 27
    // px or more gets 14.
    return appFont(std::min(0.52f * float(buttonHeight), 14.0f), juce::Font::bold, 0.04f);
}

void QuillonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A button without the property yields an empty string, which selects the text-only branch
    // below.
    const juce::String icon = button.getProperties()["icon"].toString();
    // Leaves 8 px on either side; the x positions below add those 8 px back.
    const float W = float(std::max(button.getWidth() - 16, 0));
    const float H = float(std::max(button.getHeight(), 0));

    // Looked up through the button, so a colour set on the button itself wins over the palette.
    // The disabled state multiplies the alpha instead of replacing it, so an already translucent
    // colour stays in proportion.
    const juce::Colour colour =
        button
            .findColour(button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.45f);
    const juce::Font font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    const juce::String text = button.getButtonText();

    if (icon.isEmpty())
    {
        g.setColour(colour);
        // A text too long for the box is squeezed to at most 80 % of its width before it is cut
        // short with an ellipsis.
        g.drawFittedText(text, roundedToInt(8.0f, 0.0f, W, H), juce::Justification::centred, 1, 0.8f);
        return;
    }

    // Icon, gap and text are centred together; the text gets what room is left beside the icon, none when
    // there is no room at all. A button too low for an icon keeps a square of zero size.
    const float J = std::max(std::min(float(button.getHeight()) - 12.0f, 14.0f), 0.0f);
    // For a 120 x 28 button with a text 60 px wide: W = 104, J = 14, L = min(62, 82) = 62 and K =
    // 70, so ix = 52 + 8 - 42 = 18. The text then starts at 40 and ends at 102, which leaves 18 px
    // on both sides. The 2 px added to the text width absorb the rounding of its box to whole
    // pixels.
    const float L = text.isNotEmpty() ? std::min(font.getStringWidthFloat(text) + 2.0f, W - J - 8.0f) : 0.0f;
    const float K = L > 0.0f ? L + 8.0f : 0.0f;
    const float ix = W / 2.0f + 8.0f - (K + J) / 2.0f;
    g.setColour(colour.withMultipliedAlpha(0.9f));
    drawIcon(g, icon, {ix, H / 2.0f - J / 2.0f, J, J});
    // L can be negative: a button 30 px wide has W = 14 and J = 14, so L = -8. K is then zero, the
    // text is skipped and the icon stands alone at the centre.
    if (L > 0.0f)
    {
        g.setColour(colour);
        g.drawFittedText(text, roundedToInt(ix + J + 8.0f, 0.0f, L, H), juce::Justification::centredLeft, 1, 0.8f);
    }
}

void QuillonLookAndFeel::drawIcon(juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Maps fractions of the area to points, (0, 0) being the top left corner and (1, 1) the bottom
    // right, so the shapes below scale with the area.
    const auto at = [&](float a, float b) { return juce::Point<float>(x + a * w, y + b * h); };

    // The three transport icons are filled and return at once; the remaining ones share the stroke
    // at the end.
    if (name == "play")
    {
        juce::Path p;
        p.addTriangle(at(0.22f, 0.12f), at(0.22f, 0.88f), at(0.88f, 0.5f));
        g.fillPath(p);
        return;
    }
    if (name == "pause")
    {
        g.fillRoundedRectangle(x + 0.2f * w, y + 0.14f * h, 0.2f * w, 0.72f * h, 1.0f);
        g.fillRoundedRectangle(x + 0.6f * w, y + 0.14f * h, 0.2f * w, 0.72f * h, 1.0f);
        return;
    }
    if (name == "stop")
    {
        // The margin comes from the width on both axes, so the square area passed by
        // drawButtonText gives a square: 14 px leaves 14 - 2 x 2.52 = 8.96 px.
        const float inset = 0.18f * w;
        g.fillRoundedRectangle(x + inset, y + inset, std::max(w - 2.0f * inset, 0.0f), std::max(h - 2.0f * inset, 0.0f),
                               1.5f);
        return;
    }

    // The line icons gather their strokes in one path that is stroked once. Where lines cross or
    // meet, a translucent colour such as the 0.9 alpha from drawButtonText is therefore not laid
    // down twice.
    juce::Path p;
    // Each call begins a sub-path of its own, so separate lines of an icon are not joined. Closing
    // adds the last side and gives the first corner a proper joint instead of two loose ends.
    const auto polyline = [&](std::initializer_list<juce::Point<float>> points, bool closed)
    {
        bool first = true;
        for (const auto& point : points)
        {
            if (first)
                p.startNewSubPath(point);
            else
                p.lineTo(point);
            first = false;
        }
        if (closed)
            p.closeSubPath();
    };

    if (name == "open")
    {
        polyline(
            {at(0.06f, 0.84f), at(0.06f, 0.18f), at(0.38f, 0.18f), at(0.48f, 0.3f), at(0.94f, 0.3f), at(0.94f, 0.84f)},
            true);
        polyline({at(0.06f, 0.44f), at(0.94f, 0.44f)}, false);
    }
    else if (name == "compare")
    {
        polyline({at(0.08f, 0.32f), at(0.86f, 0.32f)}, false);
        polyline({at(0.66f, 0.12f), at(0.88f, 0.32f), at(0.66f, 0.52f)}, false);
        polyline({at(0.92f, 0.7f), at(0.14f, 0.7f)}, false);
        polyline({at(0.34f, 0.5f), at(0.12f, 0.7f), at(0.34f, 0.9f)}, false);
    }
    else if (name == "export")
    {
        polyline({at(0.5f, 0.62f), at(0.5f, 0.06f)}, false);
        polyline({at(0.28f, 0.28f), at(0.5f, 0.06f), at(0.72f, 0.28f)}, false);
        polyline({at(0.1f, 0.56f), at(0.1f, 0.92f), at(0.9f, 0.92f), at(0.9f, 0.56f)}, false);
    }
    else if (name == "menu")
    {
        for (const float b : {0.22f, 0.5f, 0.78f})
            polyline({at(0.1f, b), at(0.9f, b)}, false);
    }
    else
        return;
    // The width is 1.5 px whatever the icon's size, and the round caps reach 0.75 px past the end
    // points, which is why the shapes keep clear of the area's edges.
    g.strokePath(p, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// ---- toggle buttons ----------------------------------------------------------------------------------------------

void QuillonLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool)
{
    const float W = float(button.getWidth()), H = float(button.getHeight());
    const bool on = button.getToggleState();
    // The switch grows with the button up to a height of 22, where the track reaches its full 16
    // px by 28.8 px.
    const float s = std::min(H - 6.0f, 16.0f);
    const float r = s / 2.0f;
    const juce::Rectangle<float> trackArea(2.0f, H / 2.0f - r, 1.8f * s, s);

    g.setColour(on ? alphaByte(C::accent, 0x40) : C::control);
    g.fillRoundedRectangle(trackArea, r);
    g.setColour(on || shouldDrawButtonAsHighlighted ? alphaByte(C::accent, 0xCC) : C::outline);
    g.drawRoundedRectangle(trackArea, r, 1.0f);

    const float knob = 0.72f * s;
    // The knob's centre stays one radius from the end of the track. With s = 16 it sits at x = 10
    // when off and at 2 + 28.8 - 8 = 22.8 when on.
    const float knobX = on ? 2.0f + 1.8f * s - r : 2.0f + r;
    g.setColour(on ? C::accent : C::textDim);
    g.fillEllipse(knobX - knob / 2.0f, H / 2.0f - knob / 2.0f, knob, knob);

    // The track ends at 2 + 1.8 s, so the text begins 8 px after it; at full size that is x =
    // 38.8.
    const float textX = 1.8f * s + 10.0f;
    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(appFont(13.0f));
    g.drawText(button.getButtonText(), juce::Rectangle<float>(textX, 0.0f, std::max(W - textX, 0.0f), H),
               juce::Justification::centredLeft, true);
}

// ---- text editors ------------------------------------------------------------------------------------------------

void QuillonLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour(editor.findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, float(width), float(height), 3.0f);
}

void QuillonLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child component. A read-only or disabled editor
    // keeps the plain outline even with the focus, since nothing can be typed into it.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly() && editor.isEnabled();
    g.setColour(focused ? alphaByte(C::accent, 0xBF) : C::outline);
    // Shifted by half a pixel so that the 1 px line covers whole pixels inside the bounds instead
    // of straddling two rows at half strength.
    g.drawRoundedRectangle(0.5f, 0.5f, float(width) - 1.0f, float(height) - 1.0f, 3.0f, 1.0f);
}

// ---- combo boxes -------------------------------------------------------------------------------------------------

void QuillonLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const float W = float(width), H = float(height);
    const juce::Rectangle<float> area(0.5f, 0.5f, std::max(W - 1.0f, 0.0f), std::max(H - 1.0f, 0.0f));
    g.setColour(C::panel);
    g.fillRoundedRectangle(area, 5.0f);
    g.setColour(box.hasKeyboardFocus(true) ? alphaByte(C::accent, 0xB2) : C::outline);
    g.drawRoundedRectangle(area, 5.0f, 1.0f);

    juce::Path chevron;
    // The chevron is placed from the right edge, 8 px wide and centred 16 px in, and does not use
    // the button rectangle the framework passes.
    chevron.startNewSubPath(W - 20.0f, H / 2.0f - 2.0f);
    chevron.lineTo(W - 16.0f, H / 2.0f + 2.5f);
    chevron.lineTo(W - 12.0f, H / 2.0f - 2.0f);
    g.setColour(C::accent);
    g.strokePath(chevron, juce::PathStrokeType(1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- sliders -----------------------------------------------------------------------------------------------------

void QuillonLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Other styles go to the base class, which colours them from the identifiers set in
    // applyPaletteToLookAndFeel. That includes the LinearBar the loudness page uses when it is
    // narrow.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    const float cy = float(y) + float(height) / 2.0f;
    const float x0 = float(x), x1 = float(x + width);
    const bool enabled = slider.isEnabled();

    g.setColour(C::track);
    g.fillRoundedRectangle(x0, cy - 1.5f, float(width), 3.0f, 1.5f);

    g.setColour(alphaByte(C::textFaint, 0x59));
    // Twenty steps need 21 ticks to mark both ends. Every fifth is 4 px long instead of 2. The
    // position is cut to a whole pixel so that a 1 px tick stays sharp: x 10 and width 205 put the
    // second tick at 20.25, drawn at 20.
    for (int i = 0; i <= 20; ++i)
    {
        const float tickX = float(int(x0 + float(i) * float(width) / 20.0f));
        const float tickEnd = i % 5 == 0 ? cy + 8.0f : cy + 6.0f;
        g.fillRect(tickX, cy + 4.0f, 1.0f, tickEnd - (cy + 4.0f));
    }

    // With the thumb at the left end there is nothing to fill, and the test also keeps the width
    // from turning negative.
    if (enabled && sliderPos > x0)
    {
        // The gradient spans the whole track, not the filled part, so a given spot keeps its
        // colour while the thumb moves and the violet is reached at the far right.
        g.setGradientFill(juce::ColourGradient(C::accent, x0, cy, C::violet, x1, cy, false));
        g.fillRoundedRectangle(x0, cy - 1.5f, sliderPos - x0, 3.0f, 1.5f);
    }

    // Painted before the thumb, so that it shows as a ring 3 px wide around it.
    g.setColour(withAlphaFactor(C::accent, enabled ? 0.1f : 0.03f));
    g.fillEllipse(sliderPos - 9.0f, cy - 9.0f, 18.0f, 18.0f);

    const juce::Rectangle<float> thumb(sliderPos - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.setColour(enabled ? C::text : C::textFaint);
    g.fillEllipse(thumb);
    g.setColour(enabled ? C::accent : C::outline);
    g.drawEllipse(thumb, 1.6f);
}

// ---- tabs --------------------------------------------------------------------------------------------------------

juce::Font QuillonLookAndFeel::getTabButtonFont(juce::TabBarButton&, float height)
{
    // The size is capped at 12.5, which a tab reaches at a height of about 26 px.
    return appFont(std::min(0.48f * height, 12.5f), juce::Font::bold, 0.08f);
}

int QuillonLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth)
{
    const juce::Font font = getTabButtonFont(button, float(tabDepth));
    // Measured in capitals because that is what drawTabButton draws. The width is rounded up and
    // 34 px are added, 17 on each side of the centred text: 60.2 px of text asks for 61 + 34 = 95.
    return int(std::ceil(font.getStringWidthFloat(toUpperForHeading(button.getButtonText())))) + 34;
}

void QuillonLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const juce::Rectangle<float> area = button.getActiveArea().toFloat();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Colour textColour = C::textDim;
    // The selected state is tested first, so a selected tab shows its underline and no hover patch
    // under the mouse.
    if (button.getToggleState())
    {
        g.setColour(C::accent);
        g.fillRoundedRectangle(x + 6.0f, y + h - 2.5f, w - 12.0f, 2.5f, 1.2f);
        textColour = C::text;
    }
    else if (isMouseOver)
    {
        g.setColour(alphaByte(C::text, 0x0D));
        g.fillRoundedRectangle(x + 2.0f, y + 4.0f, std::max(w - 4.0f, 0.0f), std::max(h - 8.0f, 0.0f), 4.0f);
        textColour = C::text;
    }
    g.setColour(textColour);
    g.setFont(getTabButtonFont(button, h));
    g.drawText(toUpperForHeading(button.getButtonText()), area, juce::Justification::centred, false);
}

// Left empty so that whatever lies behind the bar stays visible between the tabs.
void QuillonLookAndFeel::drawTabbedButtonBarBackground(juce::TabbedButtonBar&, juce::Graphics&) {}

void QuillonLookAndFeel::drawTabAreaBehindFrontButton(juce::TabbedButtonBar&, juce::Graphics& g, int w, int h)
{
    if (w <= 0)
        return;
    // The framework places this layer behind the front tab, so the line runs along the bottom of
    // the bar and the selected tab's underline is painted over it.
    g.setColour(C::outline);
    g.fillRect(0, h - 1, w, 1);
}
} // namespace quillon

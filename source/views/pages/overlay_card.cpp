/*
 * Gives overlay cards a shared geometry, look and closing rule; callers compute the bounds first
 * and pass the same rectangle to the painting and the press test.
 */
#include "views/pages/overlay_card.h"

#include <algorithm>

#include "editor/theme.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
juce::Rectangle<float> overlayCardBounds(float componentWidth, float componentHeight, float maximumWidth,
                                         float maximumHeight)
{
    // With a maximum of 760, a component 1000 wide gives a card of 760 at x = 120, and one 500
    // wide gives 468 at x = 16.
    const float width = std::max(std::min(componentWidth - 32.0f, maximumWidth), 0.0f);
    const float height = std::max(std::min(componentHeight - 24.0f, maximumHeight), 0.0f);
    return {(componentWidth - width) / 2.0f, (componentHeight - height) / 2.0f, width, height};
}

juce::Rectangle<float> overlayCardInner(juce::Rectangle<float> card)
{
    return card.reduced(30.0f, 24.0f);
}

void paintOverlayCard(juce::Graphics& g, juce::Rectangle<float> card)
{
    // Comes first, since it covers everything in the clip, the card's area included.
    g.fillAll(juce::Colour(0xff000000).withAlpha(static_cast<juce::uint8>(0xb8)));
    g.setColour(ThemeColours::panel);
    g.fillRoundedRectangle(card, 10.0f);
    g.setColour(ThemeColours::outline);
    g.drawRoundedRectangle(card, 10.0f, 1.0f);
    drawCardPanel(g, card, ThemeColours::accent, 0.0f);
}

bool closeCardOnPressOutside(juce::Point<float> press, juce::Rectangle<float> card,
                             const std::function<void()>& onClose)
{
    const bool inside =
        press.x >= card.getX() && press.x < card.getRight() && press.y >= card.getY() && press.y < card.getBottom();
    // Without an onClose even a press outside returns false.
    if (inside || !onClose)
        return false;
    onClose();
    return true;
}
} // namespace quillon

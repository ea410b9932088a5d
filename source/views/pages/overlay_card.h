#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The look and the pointer rule shared by the cards over the whole editor (About, release notes). */

/** The card centred in a component of that size: at most `maximumWidth` x `maximumHeight`, and 32 narrower and
    24 lower than the component (never below 0). */
juce::Rectangle<float> overlayCardBounds(float componentWidth, float componentHeight, float maximumWidth,
                                         float maximumHeight);

/** Where a card's content goes: the card less 30 on the left and right and 24 at the top and bottom. */
juce::Rectangle<float> overlayCardInner(juce::Rectangle<float> card);

/** Dims the whole component and draws the card: its panel with corners of 10 and outline, then the card look
    with the accent bar at its top edge. */
void paintOverlayCard(juce::Graphics& g, juce::Rectangle<float> card);

/** A press outside the card (its right and bottom edges count as outside) calls onClose when it is set; true
    when it did. */
bool closeCardOnPressOutside(juce::Point<float> press, juce::Rectangle<float> card,
                             const std::function<void()>& onClose);
} // namespace quillon

/*
 * Paints the background over the whole clip region, then a rounded card inside the bounds, and
 * stacks the name and the optional status text by cutting strips off the top of one shrinking
 * rectangle.
 */
#include "views/programme/page_placeholder.h"

#include "editor/app_font.h"
#include "editor/theme.h"

namespace quillon
{
void paintPagePlaceholder(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& pageName,
                          const juce::String& statusText)
{
    g.fillAll(ThemeColours::background);
    // Bounds of 16 pixels or less either way leave an empty card, so only the background shows.
    const juce::Rectangle<float> card = bounds.toFloat().reduced(8.0f);
    if (card.isEmpty())
        return;
    g.setColour(ThemeColours::card);
    g.fillRoundedRectangle(card, 6.0f);
    g.setColour(ThemeColours::outline);
    g.drawRoundedRectangle(card, 6.0f, 1.0f);

    juce::Rectangle<int> text = card.toNearestInt().reduced(16, 12);
    g.setColour(ThemeColours::text);
    g.setFont(appFont(15.0f, juce::Font::bold, 0.08f));
    g.drawText(pageName.toUpperCase(), text.removeFromTop(24), juce::Justification::centredLeft, true);
    if (statusText.isNotEmpty())
    {
        g.setColour(ThemeColours::textDim);
        g.setFont(appFont(13.0f));
        g.drawFittedText(statusText, text.removeFromTop(60), juce::Justification::topLeft, 3);
    }
}
} // namespace quillon

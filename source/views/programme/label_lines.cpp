/*
 * Measures a label's text in the label's own font and adds the label's borders, so that a layout
 * can size it before placing it.
 */
#include "views/programme/label_lines.h"

#include <algorithm>
#include <cmath>

namespace quillon
{
int wrappedLabelHeight(const juce::Label& label, int width, int minimum)
{
    const juce::BorderSize<int> border = label.getBorderSize();
    const juce::Font font = label.getFont();
    juce::AttributedString text(label.getText());
    text.setFont(font);
    juce::TextLayout layout;
    // At width 100 with borders of 5 on either side the text wraps at 82; the floor of 1 keeps the
    // layout width positive.
    layout.createLayout(text, static_cast<float>(std::max(1, width - border.getLeftAndRight() - 8)));
    const int lines = std::max(1, layout.getNumLines());
    const int needed = static_cast<int>(std::ceil(static_cast<float>(lines) * font.getHeight())) +
                       border.getTopAndBottom() + 1;
    return std::max(minimum, needed);
}

int labelTextWidth(const juce::Label& label)
{
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText()))) +
           label.getBorderSize().getLeftAndRight();
}
} // namespace quillon

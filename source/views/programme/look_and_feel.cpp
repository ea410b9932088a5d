#include "views/programme/look_and_feel.h"

#include <cmath>

#include "editor/app_font.h"
#include "editor/theme.h"

namespace quillon
{
QuillonLookAndFeel::QuillonLookAndFeel()
{
    setDefaultSansSerifTypefaceName(appFontFamily());
    applyPaletteToLookAndFeel(*this);
}

void applyPaletteToLookAndFeel(QuillonLookAndFeel& laf)
{
    const ThemeColours c;
    const juce::Colour accentFill = c.accent.withAlpha(static_cast<juce::uint8>(0x59));
    laf.setColourScheme(
        {c.background, c.panel, c.panel, c.outline, c.text, accentFill, c.background, c.accent, c.text});

    const std::pair<int, juce::Colour> colours[] = {
        {juce::ResizableWindow::backgroundColourId, c.background},
        {juce::Label::textColourId, c.textDim},
        {juce::TextButton::buttonColourId, c.panel},
        {juce::TextButton::textColourOffId, c.text},
        {juce::TextButton::textColourOnId, c.accent},
        {juce::ToggleButton::textColourId, c.text},
        {juce::ToggleButton::tickColourId, c.accent},
        {juce::Slider::textBoxTextColourId, c.text},
        {juce::Slider::trackColourId, accentFill},
        {juce::Slider::backgroundColourId, c.panel},
        {juce::Slider::thumbColourId, c.accent},
        {juce::Slider::textBoxBackgroundColourId, c.panel},
        {juce::Slider::textBoxOutlineColourId, c.outline},
        {juce::ComboBox::backgroundColourId, c.panel},
        {juce::ComboBox::textColourId, c.text},
        {juce::ComboBox::outlineColourId, c.outline},
        {juce::ComboBox::arrowColourId, c.accent},
        {juce::PopupMenu::backgroundColourId, c.panel},
        {juce::PopupMenu::textColourId, c.text},
        {juce::PopupMenu::highlightedBackgroundColourId, c.accent.withAlpha(static_cast<juce::uint8>(0x2E))},
        {juce::PopupMenu::highlightedTextColourId, c.accent},
        {juce::TextEditor::backgroundColourId, c.panel},
        {juce::TextEditor::textColourId, c.text},
        {juce::TextEditor::outlineColourId, c.outline},
        {juce::TextEditor::focusedOutlineColourId, c.accent.withAlpha(static_cast<juce::uint8>(0xB2))},
        {juce::TextEditor::highlightColourId, c.accent.withAlpha(static_cast<juce::uint8>(0x40))},
        {juce::CaretComponent::caretColourId, c.accent},
        {juce::TreeView::backgroundColourId, c.panel},
        {juce::TreeView::linesColourId, c.outline},
        {juce::TreeView::selectedItemBackgroundColourId, c.accent.withAlpha(static_cast<juce::uint8>(0x26))},
        {juce::ScrollBar::thumbColourId, c.accent.withAlpha(static_cast<juce::uint8>(0x73))},
        {juce::TabbedComponent::backgroundColourId, c.background},
        {juce::TabbedComponent::outlineColourId, c.outline},
        {juce::TabbedButtonBar::tabOutlineColourId, c.outline},
    };
    for (const auto& [colourId, colour] : colours)
        laf.setColour(colourId, colour);
}

void QuillonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Font font = appFont(14.0f, juce::Font::bold, 0.04f);
    g.setFont(font);
    g.setColour(
        button
            .findColour(button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));

    juce::Rectangle<int> area = button.getLocalBounds().reduced(8, 2);
    const juce::String iconName = button.getProperties()["icon"].toString();
    if (iconName.isNotEmpty())
    {
        // The icon sits left of the text; both are centred together.
        // Whole pixels up and a little room, so that a text measured to the pixel is never cut short.
        const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(button.getButtonText()))) + 2;
        const int iconSize = juce::jmin(14, area.getHeight());
        const int total = juce::jmin(area.getWidth(), iconSize + 8 + textWidth);
        juce::Rectangle<int> content = area.withSizeKeepingCentre(total, area.getHeight());
        drawIcon(g, iconName, content.removeFromLeft(iconSize).withSizeKeepingCentre(iconSize, iconSize).toFloat());
        content.removeFromLeft(8);
        g.drawText(button.getButtonText(), content, juce::Justification::centredLeft, true);
        return;
    }
    g.drawText(button.getButtonText(), area, juce::Justification::centred, true);
}

void QuillonLookAndFeel::drawIcon(juce::Graphics& g, const juce::String& name, juce::Rectangle<float> r)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    juce::Path p;
    if (name == "play")
    {
        p.addTriangle(x + 0.2f * w, y + 0.1f * h, x + 0.2f * w, y + 0.9f * h, x + 0.9f * w, y + 0.5f * h);
        g.fillPath(p);
    }
    else if (name == "pause")
    {
        g.fillRect(juce::Rectangle<float>(x + 0.2f * w, y + 0.1f * h, 0.22f * w, 0.8f * h));
        g.fillRect(juce::Rectangle<float>(x + 0.58f * w, y + 0.1f * h, 0.22f * w, 0.8f * h));
    }
    else if (name == "stop")
    {
        g.fillRect(r.reduced(0.15f * w, 0.15f * h));
    }
    else if (name == "menu")
    {
        for (int line = 0; line < 3; ++line)
            g.fillRect(juce::Rectangle<float>(x + 0.1f * w, y + (0.2f + 0.27f * float(line)) * h, 0.8f * w, 0.12f * h));
    }
    else if (name == "open")
    {
        // A folder.
        p.startNewSubPath(x + 0.05f * w, y + 0.2f * h);
        p.lineTo(x + 0.4f * w, y + 0.2f * h);
        p.lineTo(x + 0.5f * w, y + 0.32f * h);
        p.lineTo(x + 0.95f * w, y + 0.32f * h);
        p.lineTo(x + 0.95f * w, y + 0.85f * h);
        p.lineTo(x + 0.05f * w, y + 0.85f * h);
        p.closeSubPath();
        g.strokePath(p, juce::PathStrokeType(1.6f));
    }
    else if (name == "compare")
    {
        // Two arrows, one each way.
        g.drawArrow({x + 0.1f * w, y + 0.32f * h, x + 0.9f * w, y + 0.32f * h}, 1.6f, 0.35f * w, 0.35f * h);
        g.drawArrow({x + 0.9f * w, y + 0.72f * h, x + 0.1f * w, y + 0.72f * h}, 1.6f, 0.35f * w, 0.35f * h);
    }
    else if (name == "export")
    {
        // A tray with an arrow out of it.
        p.startNewSubPath(x + 0.1f * w, y + 0.55f * h);
        p.lineTo(x + 0.1f * w, y + 0.9f * h);
        p.lineTo(x + 0.9f * w, y + 0.9f * h);
        p.lineTo(x + 0.9f * w, y + 0.55f * h);
        g.strokePath(p, juce::PathStrokeType(1.6f));
        g.drawArrow({x + 0.5f * w, y + 0.7f * h, x + 0.5f * w, y + 0.05f * h}, 1.6f, 0.4f * w, 0.35f * h);
    }
}
} // namespace quillon

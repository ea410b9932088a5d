/*
 * Lays out and paints a card over its parent, and forwards clicks, key presses and presses outside
 * the card to callbacks. The geometry is not stored: computeLayout() derives it from the current
 * size, and painting, child placement and the outside-press test each ask for it afresh, so they
 * agree as long as they go through it. Texts are fetched in the interface language; after a
 * language change updateTexts() must run, since the link and button texts are held by the child
 * controls. Fonts used both for measuring and for drawing come from one helper each, which keeps
 * widths and glyphs in step.
 */
#include "views/pages/about_view.h"

#include <algorithm>
#include <utility>

#include "editor/app_font.h"
#include "editor/maker_site.h"
#include "editor/product_version.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "quillon_wordmarks.h"
#include "views/pages/card_close_key.h"
#include "views/pages/overlay_card.h"

namespace quillon
{
namespace
{
// Shared by setUpLink() and resized(): the support link's width is measured with the same font
// that draws it.
juce::Font linkFont()
{
    return appFont(14.0f, juce::Font::bold);
}

// Shared by chipBounds() and paint(), so that a chip is measured with the font its text is drawn
// in.
juce::Font chipFont()
{
    return appFont(12.5f, juce::Font::bold);
}

void setUpLink(juce::HyperlinkButton& link, const juce::URL& target)
{
    link.setURL(target);
    // With `false` the font keeps its own height instead of being scaled to the height of the
    // button.
    link.setFont(linkFont(), false, juce::Justification::centredLeft);
    link.setColour(juce::HyperlinkButton::textColourId, ThemeColours::accent);
}
} // namespace

AboutView::AboutView(juce::String versionText)
    : version(std::move(versionText)),
      makerLogo(juce::ImageCache::getFromMemory(QuillonBinary::maker_logo_upright_png,
                                                QuillonBinary::maker_logo_upright_pngSize))
{
    // Both links lead only to the addresses fixed when the program was built.
    setUpLink(websiteLink, makerSiteUrl());
    websiteLink.setButtonText(makerSiteHost());
    setUpLink(supportLink, makerSupportMailUrl());

    // The callbacks are tested at click time, so they may be set after construction; calling an
    // empty std::function would throw.
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    whatsNewButton.onClick = [this]
    {
        if (onShowReleaseNotes)
            onShowReleaseNotes();
    };
    addAndMakeVisible(websiteLink);
    addAndMakeVisible(supportLink);
    addAndMakeVisible(closeButton);
    addAndMakeVisible(whatsNewButton);
    // Without keyboard focus keyPressed() would not receive Escape.
    setWantsKeyboardFocus(true);
    updateTexts();
}

AboutView::~AboutView() = default;

void AboutView::updateTexts()
{
    closeButton.setButtonText(localisedText("Close", "Fermer"));
    whatsNewButton.setButtonText(localisedText("What's new", "Nouveautés"));
    whatsNewButton.setTooltip(localisedText("Version history", "Historique des versions"));
    websiteLink.setTooltip(localisedText("Open the Brennick website", "Ouvrir le site de Brennick"));
    supportLink.setButtonText(localisedText("Support: ", "Support : ") + makerSupportAddress());
    supportLink.setTooltip(localisedText("Write to the support (opens your e-mail software)",
                                         "Écrire au support (ouvre votre logiciel de messagerie)"));
    // The support link is as wide as its text, so a new text needs a new placement as well as a
    // repaint.
    resized();
    repaint();
}

// Cuts strips off the card's inner rectangle: the button row and footer from the bottom, then a
// header band from the top, with the logo on the left and the texts beside it. The description
// gets what the other strips of the band leave, so it is the first to shrink on a low card.
AboutView::Layout AboutView::computeLayout() const
{
    Layout layout;
    layout.card = overlayCardBounds(static_cast<float>(getWidth()), static_cast<float>(getHeight()), 880.0f, 500.0f);
    const juce::Rectangle<float> inner = overlayCardInner(layout.card);

    juce::Rectangle<float> bottom = inner;
    layout.buttonRow = bottom.removeFromBottom(36.0f);
    layout.footerArea = bottom.removeFromBottom(18.0f);

    // The header takes about half of what the bottom block leaves, within 110 to 190; the logo's width follows
    // that height even when the band itself is lower.
    const float h = std::max(inner.getHeight() - 96.0f, 0.0f);
    // For an inner height of 396, h is 300 and m is 144. The fixed strips and gaps beside the logo
    // take 38 + 22 + 8 + 28 + 8 = 104 of that, which leaves 40 for the description. With h at 80,
    // m is raised to 110 but the band stays 80 high.
    float m = 0.48f * h;
    m = m < 110.0f ? 110.0f : std::min(m, 190.0f);
    juce::Rectangle<float> band = inner.withHeight(std::min(h, m));

    // Keeps the picture's proportions at height m: a logo of 200 x 400 pixels gets a width of 72
    // when m is 144. The validity test also avoids dividing by the zero height of an empty image.
    const float logoWidth = makerLogo.isValid()
                                ? std::min(inner.getWidth(), static_cast<float>(makerLogo.getWidth()) * m /
                                                                 static_cast<float>(makerLogo.getHeight()))
                                : 0.0f;
    layout.logoArea = band.removeFromLeft(logoWidth);
    band.removeFromLeft(30.0f);

    layout.titleArea = band.removeFromTop(38.0f);
    layout.versionArea = band.removeFromTop(22.0f);
    band.removeFromTop(8.0f);
    layout.chipsArea = band.removeFromBottom(28.0f);
    band.removeFromBottom(8.0f);
    layout.descriptionArea = band;
    return layout;
}

float AboutView::drawFittedParagraph(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                     juce::Font font, juce::Colour colour, float lineSpacing)
{
    // A 14 px font is tried at 14, 13.5, 13, 12.5 and 12, so the loop ends after five layouts at
    // the latest.
    const float smallest = font.getHeight() - 2.0f;
    float height = font.getHeight();
    juce::TextLayout layout;
    for (;;)
    {
        // The font is part of the attributed text, so the text has to be built again for each
        // size.
        juce::AttributedString paragraph;
        paragraph.setWordWrap(juce::AttributedString::byWord);
        paragraph.setJustification(juce::Justification::topLeft);
        paragraph.setLineSpacing(lineSpacing);
        paragraph.append(text, font.withHeight(height), colour);
        layout.createLayout(paragraph, area.getWidth());
        // The last size is used even when it still does not fit: the text then runs on below the area.
        if (area.getHeight() >= layout.getHeight() || height <= smallest)
            break;
        height -= 0.5f;
    }
    layout.draw(g, area.withHeight(std::min(layout.getHeight() + 2.0f, area.getHeight())));
    return height;
}

juce::StringArray AboutView::chipTexts()
{
    return {localisedText("ADM inspection", "Inspection ADM"),
            localisedText("Immersive mix analysis", "Analyse des mixages immersifs"),
            localisedText("Audio quality control", "Contrôle qualité audio")};
}

// With 300 px free and chips 120, 160 and 140 wide, the first leaves 180, or 170 after the gap;
// the second leaves 10, which the gap uses up; the third does not fit and ends the loop.
juce::Array<juce::Rectangle<float>> AboutView::chipBounds(juce::Rectangle<float> chipsArea)
{
    juce::Array<juce::Rectangle<float>> chips;
    const juce::Font font = chipFont();
    float x = chipsArea.getX();
    float free = chipsArea.getWidth();
    for (const juce::String& text : chipTexts())
    {
        const float width = font.getStringWidthFloat(text) + 26.0f;
        if (width > free)
            break;
        chips.add({x, chipsArea.getY() + 2.0f, width, std::max(chipsArea.getHeight() - 4.0f, 0.0f)});
        x += width;
        free -= width;
        // The gap takes no more than what is left, so `free` does not drop below zero.
        const float gap = std::min(free, 10.0f);
        x += gap;
        free -= gap;
    }
    return chips;
}

juce::String AboutView::descriptionText()
{
    return localisedText(
        "Inspection of the ADM / BW64 files of immersive productions, technical analysis of the mix and audio "
        "quality control: metadata, loudness, object positions and movements, comparison with the stereo version. "
        "Designed for sound engineers, from the studio to delivery.",
        "Inspection des fichiers ADM / BW64 des productions immersives, analyse technique du mix et contrôle "
        "qualité audio : métadonnées, loudness, positions et mouvements des objets, comparaison avec la version "
        "stéréo. Pensé pour les ingénieurs du son, du studio à la livraison.");
}

juce::String AboutView::footerText()
{
    // CharPointer_UTF8 marks the bytes as UTF-8; a juce::String made from a plain char pointer
    // expects ASCII.
    return juce::String(juce::CharPointer_UTF8("\xc2\xa9 ")) + juce::String(copyrightYear) + " Brennick";
}

void AboutView::mouseDown(const juce::MouseEvent& event)
{
    closeCardOnPressOutside(event.position, computeLayout().card, onClose);
}

bool AboutView::keyPressed(const juce::KeyPress& key)
{
    return closeCardOnEscape(key, onClose);
}

void AboutView::resized()
{
    const Layout layout = computeLayout();
    juce::Rectangle<float> row = layout.buttonRow;
    const auto place = [](juce::Component& control, juce::Rectangle<float> area)
    { control.setBounds(area.reduced(0.0f, 4.0f).toNearestInt()); };

    // The two buttons are placed first at fixed widths, then the links from the left. The support
    // link comes last and is narrowed to the space that remains, so a long text cannot push it
    // over the buttons.
    place(closeButton, row.removeFromRight(110.0f));
    row.removeFromRight(8.0f);
    place(whatsNewButton, row.removeFromRight(130.0f));
    place(websiteLink, row.removeFromLeft(150.0f));
    const float supportWidth = linkFont().getStringWidthFloat(supportLink.getButtonText()) + 12.0f;
    place(supportLink, row.removeFromLeft(std::min(supportWidth, row.getWidth())));
}

void AboutView::paint(juce::Graphics& g)
{
    const Layout layout = computeLayout();
    paintOverlayCard(g, layout.card);

    if (makerLogo.isValid())
    {
        g.setColour(lightTheme ? ThemeColours::text : juce::Colour(0xffffffff));
        // The last argument uses the logo's alpha channel as a mask for the current colour, so one
        // picture serves the light and the dark theme.
        g.drawImage(makerLogo, layout.logoArea, juce::RectanglePlacement::centred, true);
    }

    g.setColour(ThemeColours::text);
    g.setFont(appFont(30.0f, juce::Font::bold, 0.06f));
    g.drawText("Quillon", layout.titleArea, juce::Justification::bottomLeft, false);

    g.setColour(ThemeColours::accent);
    g.setFont(appFont(14.0f));
    g.drawText("Version " + version + juce::String(juce::CharPointer_UTF8("  \xc2\xb7  ")) + "by Brennick",
               layout.versionArea, juce::Justification::centredLeft, false);

    drawFittedParagraph(g, descriptionText(), layout.descriptionArea, appFont(14.0f),
                        ThemeColours::text.withAlpha(static_cast<juce::uint8>(0xe6)), 4.0f);

    const juce::StringArray chips = chipTexts();
    const juce::Array<juce::Rectangle<float>> bounds = chipBounds(layout.chipsArea);
    g.setFont(chipFont());
    // Loops over the bounds, not the texts: chipBounds() stops at the first chip that does not
    // fit, so index i means the same chip in both lists and there may be fewer bounds than texts.
    for (int index = 0; index < bounds.size(); ++index)
    {
        const juce::Rectangle<float> chip = bounds.getReference(index);
        const float radius = chip.getHeight() / 2.0f;
        g.setColour(ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x1a)));
        g.fillRoundedRectangle(chip, radius);
        g.setColour(ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0xb2)));
        g.drawRoundedRectangle(chip, radius, 1.0f);
        g.setColour(ThemeColours::accent);
        g.drawText(chips[index], chip, juce::Justification::centred, false);
    }

    const juce::Rectangle<float> card = layout.card;
    // A card no wider than its two 28 px margins gets no separator line. The y position is cut to
    // a whole pixel to keep the 1 px line sharp.
    if (card.getRight() - 28.0f > card.getX() + 28.0f)
    {
        g.setColour(ThemeColours::outline);
        g.fillRect(card.getX() + 28.0f, static_cast<float>(static_cast<int>(layout.footerArea.getY()) - 6),
                   card.getWidth() - 56.0f, 1.0f);
    }

    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(11.5f));
    g.drawText(footerText(), layout.footerArea, juce::Justification::centredLeft, false);
}
} // namespace quillon

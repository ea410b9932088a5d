/*
 * Shows release notes in a card over the editor, with a scrolling body whose height depends on how
 * its text wraps. One function, walkBody, walks the releases for painting, for measuring and for
 * listing the pieces, so the three cannot drift apart. The order in resized matters: the viewport
 * gets its bounds, its width gives the body's width, and measuring at that width gives the body's
 * height. A change of language goes through the same path, because translated texts wrap
 * differently.
 */
#include "views/pages/release_notes_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/app_font.h"
#include "editor/release_history.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "views/pages/card_close_key.h"
#include "views/pages/overlay_card.h"

namespace quillon
{
namespace
{
/** The French text when the interface is French and there is one, else the English text. */
juce::String pick(bool french, const std::string& english, const std::string& frenchText)
{
    return toJuceString(french && !frenchText.empty() ? frenchText : english);
}
} // namespace

ReleaseNotesView::Body::Body(juce::String version) : installedVersion(std::move(version)) {}

ReleaseNotesView::Body::~Body() = default;

void ReleaseNotesView::Body::paint(juce::Graphics& g)
{
    // Paints at the width that resized gave the body, which is also the width its height was
    // measured at.
    ReleaseNotesView::paintBody(installedVersion, &g, static_cast<float>(getWidth()));
}

ReleaseNotesView::ReleaseNotesView(juce::String version) : installedVersion(std::move(version)), body(installedVersion)
{
    // The false keeps the viewport from deleting the body, which is a member of this view.
    viewport.setViewedComponent(&body, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);
    closeButton.onClick = [this]
    {
        // onClose is looked up at the click, so the owner may set it after construction.
        if (onClose)
            onClose();
    };
    addAndMakeVisible(closeButton);
    // Lets the view take the keyboard focus, without which Escape would not reach keyPressed.
    setWantsKeyboardFocus(true);
    updateTexts();
}

ReleaseNotesView::~ReleaseNotesView() = default;

void ReleaseNotesView::updateTexts()
{
    closeButton.setButtonText(localisedText("Close", "Fermer"));
    // The body's texts changed language, so its height is measured again.
    resized();
    repaint();
}

ReleaseNotesView::Layout ReleaseNotesView::computeLayout() const
{
    Layout layout;
    // The full 760 x 560 is reached once the component is at least 792 x 584.
    layout.card = overlayCardBounds(static_cast<float>(getWidth()), static_cast<float>(getHeight()), 760.0f, 560.0f);
    const juce::Rectangle<float> inner = overlayCardInner(layout.card);

    juce::Rectangle<float> header = inner;
    layout.titleArea = header.removeFromTop(32.0f);
    layout.versionArea = header.removeFromTop(22.0f);

    // Cut from the whole inner area again, not from what the header left; the 64 taken from the
    // top below stand for the two header strips, 32 and 22, and a gap of 10. In a full-size card
    // the inner height is 512, so the viewport gets 512 - 36 - 12 - 64 = 400.
    juce::Rectangle<float> rest = inner;
    layout.closeButtonArea = rest.removeFromBottom(36.0f).removeFromRight(110.0f).reduced(0.0f, 4.0f);
    rest.removeFromBottom(12.0f);
    rest.removeFromTop(64.0f);
    layout.viewportArea = rest;
    return layout;
}

float ReleaseNotesView::drawNoteParagraph(juce::Graphics* g, const juce::String& text, float x, float y, float width,
                                          juce::Font font, juce::Colour colour)
{
    juce::AttributedString paragraph;
    paragraph.setWordWrap(juce::AttributedString::byWord);
    paragraph.setJustification(juce::Justification::topLeft);
    paragraph.setLineSpacing(2.0f);
    paragraph.append(text, font, colour);
    juce::TextLayout layout;
    // The huge height leaves the text free to run as long as it needs; the width alone decides the
    // wrapping.
    layout.createLayout(paragraph, std::max(width, 0.0f), 10000000.0f);

    juce::Rectangle<float> lines;
    for (int index = 0; index < layout.getNumLines(); ++index)
        lines = lines.getUnion(layout.getLine(index).getLineBounds());
    // Taken from the lines before any drawing and without regard to g, which keeps the measured
    // height equal to the painted one.
    const float height = lines.getHeight();
    if (g != nullptr)
        layout.draw(*g, {x, y, std::max(width, 0.0f), height + 2.0f});
    return height;
}

float ReleaseNotesView::walkBody(const juce::String& version, juce::Graphics* g, float width,
                                 std::vector<BodyPiece>* pieces)
{
    // Read once per walk, so that a change of language halfway cannot mix two languages in one
    // pass.
    const bool french = uiLanguage.load() == 1;
    const auto record = [pieces](BodyPiece::Kind kind, const juce::String& text, juce::Rectangle<float> bounds)
    {
        if (pieces != nullptr)
            pieces->push_back({kind, text, bounds});
    };
    const auto paragraph =
        [&](BodyPiece::Kind kind, const juce::String& text, float x, float y, juce::Font font, juce::Colour colour)
    {
        // The left indent comes off the width: an item at x = 18 in a body of 400 wraps at 382.
        const float height = drawNoteParagraph(g, text, x, y, width - x, font, colour);
        record(kind, text, {x, y, width - x, height});
        return height;
    };

    const std::vector<ReleaseNote> entries = releasesUpTo(version.toStdString());
    float y = 0.0f;
    for (std::size_t entry = 0; entry < entries.size(); ++entry)
    {
        const ReleaseNote& note = entries[entry];
        // Separators stand between releases, so the first one has none above it.
        if (entry > 0)
        {
            y += 14.0f;
            // Without a width no line is drawn or recorded, yet y still moves by both gaps of 14.
            if (width > 0.0f)
            {
                // The line's top is cut to a whole pixel to keep it sharp, while y keeps its
                // fraction: at y = 120.6 the line sits at 120 and the heading starts at 134.6.
                const juce::Rectangle<float> line(0.0f, static_cast<float>(static_cast<int>(y)), width, 1.0f);
                if (g != nullptr)
                {
                    g->setColour(ThemeColours::outline);
                    g->fillRect(line);
                }
                record(BodyPiece::Kind::separator, {}, line);
            }
            y += 14.0f;
        }

        juce::String heading = "Version " + toJuceString(note.version);
        const std::string date = formatReleaseDate(note.date, french ? 1 : 0);
        // The dot is given as UTF-8 bytes and needs CharPointer_UTF8, because a juce::String made
        // from a plain char pointer expects ASCII. Without a date the heading ends after the
        // version.
        if (!date.empty())
            heading << juce::String(juce::CharPointer_UTF8("  \xc2\xb7  ")) << toJuceString(date);
        y += paragraph(BodyPiece::Kind::heading, heading, 0.0f, y, appFont(16.0f, juce::Font::bold, 0.04f),
                       ThemeColours::accent) +
             4.0f;

        // An entry without an English title has no title line, whatever its French title.
        if (!note.titleEn.empty())
            y += paragraph(BodyPiece::Kind::title, pick(french, note.titleEn, note.titleFr), 0.0f, y,
                           appFont(14.0f, juce::Font::bold), ThemeColours::text) +
                 4.0f;

        for (const auto& [english, frenchText] : note.items)
        {
            y += 4.0f;
            // The bullet covers x = 4 to 9, left of the text at 18. It adds nothing to y and is
            // not recorded as a piece, so the other passes can skip it.
            if (g != nullptr)
            {
                g->setColour(ThemeColours::violet);
                g->fillEllipse(4.0f, y + 6.0f, 5.0f, 5.0f);
            }
            y += paragraph(BodyPiece::Kind::item, pick(french, english, frenchText), 18.0f, y, appFont(14.0f),
                           ThemeColours::text);
        }
    }
    return y;
}

float ReleaseNotesView::paintBody(const juce::String& version, juce::Graphics* g, float width)
{
    return walkBody(version, g, width, nullptr);
}

std::vector<ReleaseNotesView::BodyPiece> ReleaseNotesView::layoutBody(const juce::String& version, float width)
{
    std::vector<BodyPiece> pieces;
    // Without a graphics context nothing is drawn, so this can run outside a paint call.
    walkBody(version, nullptr, width, &pieces);
    return pieces;
}

void ReleaseNotesView::mouseDown(const juce::MouseEvent& event)
{
    // The layout is computed afresh from the current size, so the press is tested against the card
    // as paint would draw it now.
    closeCardOnPressOutside(event.position, computeLayout().card, onClose);
}

bool ReleaseNotesView::keyPressed(const juce::KeyPress& key)
{
    // False tells JUCE that the key was not used, and it goes on to the parent component.
    return closeCardOnEscape(key, onClose);
}

void ReleaseNotesView::resized()
{
    const Layout layout = computeLayout();
    closeButton.setBounds(layout.closeButtonArea.toNearestInt());
    // Has to come before the body is measured, since the body's width is derived from the
    // viewport's.
    viewport.setBounds(layout.viewportArea.toNearestInt());
    // As wide as the viewport less its scroll bar and 4, so that no horizontal scroll bar is ever needed.
    const int width = std::max(viewport.getWidth() - viewport.getScrollBarThickness() - 4, 0);
    // Rounded up so the last line is not cut, plus 8 px of space below: a measured 812.3 gives
    // 821.
    const int height = static_cast<int>(std::ceil(paintBody(installedVersion, nullptr, static_cast<float>(width)))) + 8;
    body.setSize(width, height);
}

void ReleaseNotesView::paint(juce::Graphics& g)
{
    const Layout layout = computeLayout();
    paintOverlayCard(g, layout.card);

    g.setColour(ThemeColours::text);
    g.setFont(appFont(24.0f, juce::Font::bold, 0.04f));
    g.drawText(localisedText("What's new in Quillon", "Nouveautés de Quillon"), layout.titleArea,
               juce::Justification::centredLeft, false);

    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(13.0f));
    g.drawText(localisedText("Installed version: ", "Version installée : ") + installedVersion, layout.versionArea,
               juce::Justification::centredLeft, false);
}
} // namespace quillon

/*
 * Lays out and paints the start page: a logo, a drop zone with an open button, and a list of
 * recent files. setRecentFiles filters the paths and then runs resized, which places every part
 * and builds one row rectangle per file; hit-testing and painting read those rectangles by the
 * same index as the files. The list's length also decides how much height is left for the logo, so
 * adding files can switch the large image to the small one. Clicks and the button leave through
 * the callbacks, and this class opens no file itself.
 */
#include "views/pages/welcome_view.h"

#include <algorithm>

#include "editor/app_font.h"
#include "editor/file_opening.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "quillon_wordmarks.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
namespace
{
/** Height over width of the large logo when its image did not load. */
constexpr float fallbackLogoAspect = 0.92f;

/** A recent path is kept only when it names a file from the root: a relative path depends on where the program
    runs, and one starting with "~" (which the framework counts as absolute and expands) on whose home it is. */
bool isRootedPath(const juce::String& path)
{
    return path.startsWithChar('/');
}

juce::Font fileNameFont()
{
    // Shared by rowText, which measures the name, and paint, which draws it; two different fonts
    // would make the measured width wrong.
    return appFont(13.5f, juce::Font::bold);
}
} // namespace

WelcomeView::WelcomeView()
    : logoDark(juce::ImageCache::getFromMemory(QuillonBinary::quillonlogoviolet1200px_png,
                                               QuillonBinary::quillonlogoviolet1200px_pngSize)),
      logoLight(juce::ImageCache::getFromMemory(QuillonBinary::quillonlogovioletfondclair1200px_png,
                                                QuillonBinary::quillonlogovioletfondclair1200px_pngSize)),
      logotype(
          juce::ImageCache::getFromMemory(QuillonBinary::product_logotype_png, QuillonBinary::product_logotype_pngSize))
{
    openButton.onClick = [this]
    {
        // onOpen is looked up at the click, so it may be set after construction.
        if (onOpen)
            onOpen();
    };
    addAndMakeVisible(openButton);
    updateTexts();
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::setRecentFiles(const juce::StringArray& paths)
{
    recentFiles.clear();
    for (const juce::String& path : paths)
    {
        // Later paths are not even looked at on disk once five files are taken.
        if (recentFiles.size() >= maximumRecentFiles)
            break;
        // A skipped path does not use up one of the places: the list goes on to later paths until
        // it is full.
        if (!isRootedPath(path))
            continue;
        // Only what a click can open: a FIFO or a device in a stored path's place would be listed and do nothing.
        const juce::File file(path);
        if (isRegularFile(file))
            recentFiles.add(file);
    }
    // Called directly because the component's size has not changed, so JUCE would not call it. It
    // brings the row rectangles back in line with the new files.
    resized();
    repaint();
}

void WelcomeView::setDragOver(bool newDragOver)
{
    // Repeated calls with the same state during a drag cause no repaint.
    if (newDragOver == dragOver)
        return;
    dragOver = newDragOver;
    repaint();
}

void WelcomeView::updateTexts()
{
    // The button is the one part that stores its text; the others are localised in paint, so a
    // repaint is enough for them.
    openButton.setButtonText(localisedText("Open an ADM file...", "Ouvrir un fichier ADM..."));
    repaint();
}

int WelcomeView::rowAt(juce::Point<int> point) const
{
    // A row squeezed to a height of 0 contains no point and so cannot be hit.
    for (int index = 0; index < rowBounds.size(); ++index)
        if (rowBounds.getReference(index).contains(point))
            return index;
    return -1;
}

WelcomeView::DropZoneLook WelcomeView::dropZoneLook() const
{
    // Hovering lights the zone up; only a drag over the window changes what it says.
    const bool highlighted = dragOver || hoverDropZone;
    DropZoneLook look;
    look.fill = highlighted ? ThemeColours::accent.withAlpha(static_cast<juce::uint8>(0x1a)) : ThemeColours::panel;
    look.border = highlighted ? ThemeColours::accent : ThemeColours::outline.brighter(0.25f);
    look.headline = dragOver ? localisedText("Drop to open", "Déposez pour ouvrir")
                             : localisedText("Drag an ADM file here", "Glissez un fichier ADM ici");
    look.headlineColour = dragOver ? ThemeColours::accent : ThemeColours::text;
    return look;
}

juce::Rectangle<float> WelcomeView::logotypeBounds() const
{
    // Without an image the bounds are empty, which also avoids dividing by a height of 0 below.
    if (!logotype.isValid())
        return {};
    // At most 22 px high with the image's proportions kept: an image of 400 x 100 becomes 88 x 22,
    // centred in the logo area.
    const float height = std::min(logoArea.getHeight(), 22.0f);
    const float width = static_cast<float>(logotype.getWidth()) * height / static_cast<float>(logotype.getHeight());
    return juce::Rectangle<float>(width, height).withCentre(logoArea.getCentre());
}

WelcomeView::RowText WelcomeView::rowText(int index) const
{
    // Checked against both lists, since a row needs a file as well as a rectangle.
    if (index < 0 || index >= std::min(recentFiles.size(), rowBounds.size()))
        return {};
    const juce::Rectangle<int> row = rowBounds.getReference(index);
    // Each step takes at most what is left, so no width goes negative. In a row 560 wide the pad
    // leaves 552; a name measured at 120 gets 124, the gap takes 12, and the folder gets 416 - 8 =
    // 408 from 144 px into the row, which leaves 8 free at the right. A name measured at 500 is
    // held to 368.
    const int pad = std::min(row.getWidth(), 8);
    const int textX = row.getX() + pad;
    int available = row.getWidth() - pad;
    // A long name leaves at least a third of the row to its folder.
    const int measured =
        juce::roundToInt(fileNameFont().getStringWidthFloat(recentFiles.getReference(index).getFileName()));
    const int nameWidth = std::min(std::min(measured + 4, (2 * available) / 3), available);
    available -= nameWidth;
    const int gap = std::min(available, 12);
    available -= gap;
    return {{textX, row.getY(), nameWidth, row.getHeight()},
            {textX + nameWidth + gap, row.getY(), std::max(available - 8, 0), row.getHeight()}};
}

void WelcomeView::mouseMove(const juce::MouseEvent& event)
{
    const int row = rowAt(event.getPosition());
    const bool over = dropZone.contains(event.position);
    // Repaints just when the row or the zone state changes, not on each move of the mouse.
    if (row == hoveredRow && over == hoverDropZone)
        return;
    hoveredRow = row;
    hoverDropZone = over;
    setMouseCursor(row >= 0 || over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void WelcomeView::mouseExit(const juce::MouseEvent&)
{
    hoveredRow = -1;
    hoverDropZone = false;
    repaint();
}

void WelcomeView::mouseUp(const juce::MouseEvent& event)
{
    // A press that turned into a drag opens nothing.
    if (event.mouseWasDraggedSinceMouseDown())
        return;
    const int row = rowAt(event.getPosition());
    if (row >= 0 && row < recentFiles.size())
    {
        // JUCE's Array returns the element by value here, so the receiver gets a file that stays
        // valid even if it calls setRecentFiles. The return below applies with or without a
        // receiver.
        if (onRecentFile)
            onRecentFile(recentFiles[row]);
        return;
    }
    // The whole zone acts like the open button.
    if (dropZone.contains(event.position) && onOpen)
        onOpen();
}

void WelcomeView::resized()
{
    // Leaves margins of 16 above and below and 24 at each side; the + 16 and + 24 in top and x put
    // them back when centring. At 1000 wide, W is 952 and the column of 560 starts at 220.
    const float H = static_cast<float>(std::max(getHeight() - 32, 0));
    const float W = static_cast<float>(std::max(getWidth() - 48, 0));
    const int n = recentFiles.size();
    // 28 per row plus 30 for the header, so five files need 170.
    const float listHeight = n > 0 ? 28.0f * static_cast<float>(n) + 30.0f : 0.0f;

    const float columnWidth = std::min(W, 560.0f);
    const float aspect = logoDark.isValid()
                             ? static_cast<float>(logoDark.getHeight()) / static_cast<float>(logoDark.getWidth())
                             : fallbackLogoAspect;
    // The height left for the logo, turned into a width; the 40 are the gaps of 24 and 16. With H
    // = 668, five files and an aspect of 0.92 this is 326 / 0.92, about 354, so the large logo
    // shows. With H = 600 it is about 280, below 300, and the logotype is used. A negative result
    // in a low window also falls to the logotype.
    const float logoWidth = std::min((H - 132.0f - listHeight - 40.0f) / aspect, std::min(columnWidth, 360.0f));
    largeLogo = logoWidth >= 300.0f;
    const float logoHeight = largeLogo ? logoWidth * aspect : 34.0f;

    const float contentHeight =
        std::min(H, logoHeight + 24.0f + 132.0f + (listHeight > 0.0f ? listHeight + 16.0f : 0.0f));
    const float x = W / 2.0f + 24.0f - columnWidth / 2.0f;
    const float top = H / 2.0f + 16.0f - contentHeight / 2.0f;

    // The parts take their height from the top down, each at most what is left, so the lowest ones
    // vanish first. With H = 100 the logotype band takes 34, the gap 24 and the drop zone 42, and
    // the recent files get nothing.
    const float logoBand = std::min(contentHeight, logoHeight);
    float rest = contentHeight - logoBand;
    logoArea = {x, top, columnWidth, logoBand};
    // The large logo gets its exact box; for the logotype the area stays the full band, in which
    // logotypeBounds centres it.
    if (largeLogo)
        logoArea = {x + (columnWidth - logoWidth) / 2.0f, top + (logoBand - logoHeight) / 2.0f, logoWidth, logoHeight};

    const float gap1 = std::min(rest, 24.0f);
    rest -= gap1;
    const float dropHeight = std::min(rest, 132.0f);
    rest -= dropHeight;
    dropZone = {x, top + logoBand + gap1, columnWidth, dropHeight};

    // The button sits centred in the zone's bottom band of at most 54 px.
    const juce::Rectangle<int> zone = dropZone.toNearestInt();
    // In a zone of 132 the band starts 78 px down and the button 11 px below that, which leaves 11
    // px under it.
    const int band = std::min(zone.getHeight(), 54);
    openButton.setBounds(zone.getX() + (zone.getWidth() - 220) / 2,
                         zone.getY() + zone.getHeight() - band + (band - 32) / 2, 220, 32);

    // Cleared before the early return, so that an emptied list leaves no old rows to hit and no
    // header to paint.
    rowBounds.clear();
    recentHeader = {};
    if (n == 0)
        return;

    const float gap2 = std::min(rest, 16.0f);
    rest -= gap2;
    const float headerHeight = std::min(rest, 26.0f);
    rest -= headerHeight;
    recentHeader = juce::Rectangle<float>(x, dropZone.getBottom() + gap2, columnWidth, headerHeight).toNearestInt();
    float y = dropZone.getBottom() + gap2 + headerHeight;
    for (int index = 0; index < n; ++index)
    {
        // A row is added even when its height is 0, which keeps row and file indices equal.
        const float rowHeight = std::min(rest, 28.0f);
        rest -= rowHeight;
        rowBounds.add(juce::Rectangle<float>(x, y, columnWidth, rowHeight).toNearestInt());
        y += rowHeight;
    }
}

void WelcomeView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background);

    if (largeLogo)
    {
        const juce::Image& logo = lightTheme ? logoLight : logoDark;
        if (logo.isValid())
            g.drawImage(logo, logoArea, juce::RectanglePlacement::centred);
    }
    else if (logotype.isValid())
    {
        // The final true in drawImage fills the image's alpha channel with the current colour, so
        // the logotype takes the text colour; setting the colour has to come first.
        g.setColour(ThemeColours::text);
        g.drawImage(logotype, logotypeBounds(), juce::RectanglePlacement::stretchToFit, true);
    }

    const DropZoneLook look = dropZoneLook();
    g.setColour(look.fill);
    g.fillRoundedRectangle(dropZone, 8.0f);
    juce::Path outline;
    // Drawn half a pixel inside the zone, with sizes held at 0 or more for a squeezed zone.
    outline.addRoundedRectangle(dropZone.getX() + 0.5f, dropZone.getY() + 0.5f,
                                std::max(dropZone.getWidth() - 1.0f, 0.0f), std::max(dropZone.getHeight() - 1.0f, 0.0f),
                                8.0f);
    const float dashes[] = {6.0f, 5.0f};
    juce::Path dashed;
    juce::PathStrokeType(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke(dashed, outline, dashes, 2);
    // createDashedStroke yields the shapes of the dashes themselves, so they are filled, not
    // stroked.
    g.setColour(look.border);
    g.fillPath(dashed);

    const float tx = dropZone.getX() + 16.0f;
    const float ty = dropZone.getY() + 14.0f;
    const float tw = std::max(dropZone.getWidth() - 32.0f, 0.0f);
    // The height less 14 at the top and bottom and the button's band of 54: a zone of 132 leaves
    // 50, split into 27.5 for the headline and 22.5 for the line below. One is aligned to the
    // bottom and the other to the top, so they meet at the split.
    const float th = std::max(std::max(dropZone.getHeight() - 28.0f, 0.0f) - 54.0f, 0.0f);
    const float h1 = 0.55f * th;
    g.setColour(look.headlineColour);
    g.setFont(appFont(17.0f, juce::Font::bold));
    g.drawText(look.headline, juce::Rectangle<float>(tx, ty, tw, h1), juce::Justification::centredBottom, true);
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(13.0f));
    g.drawText(localisedText("BW64 / ADM WAV, or an MP4 to read its container",
                             "WAV BW64 / ADM, ou un MP4 pour lire son conteneur"),
               juce::Rectangle<float>(tx, ty + h1, tw, th - h1), juce::Justification::centredTop, true);

    // An empty header means no recent files or no room for them, and in both cases nothing is left
    // to draw.
    if (recentHeader.getWidth() <= 0 || recentHeader.getHeight() <= 0)
        return;
    g.setColour(ThemeColours::textDim);
    g.setFont(appFont(11.0f, juce::Font::bold, 0.12f));
    g.drawText(toUpperForHeading(localisedText("Recent files", "Fichiers récents")), recentHeader,
               juce::Justification::centredLeft, false);
    for (int index = 0; index < std::min(recentFiles.size(), rowBounds.size()); ++index)
    {
        const juce::Rectangle<int> row = rowBounds.getReference(index);
        const juce::File& file = recentFiles.getReference(index);
        const bool hovered = index == hoveredRow;
        if (hovered)
        {
            g.setColour(ThemeColours::control);
            g.fillRoundedRectangle(row.toFloat(), 4.0f);
        }
        // The name and folder boxes do not overlap, and each text is shortened with an ellipsis
        // when its box is too narrow.
        const RowText text = rowText(index);
        g.setColour(hovered ? ThemeColours::accent : ThemeColours::text);
        g.setFont(fileNameFont());
        g.drawText(file.getFileName(), text.name, juce::Justification::centredLeft, true);
        g.setColour(ThemeColours::textFaint);
        g.setFont(appFont(12.0f));
        g.drawText(file.getParentDirectory().getFullPathName(), text.folder, juce::Justification::centredLeft, true);
    }
}
} // namespace quillon

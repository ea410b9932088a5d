/*
 * Turns positions, sizes and speaker names into hover texts, and draws the small figures that
 * stand for them. fixedText settles the sign of a number, localisedNumberText adds the French
 * comma, and objectSizeText builds on that, while positionReadout uses fixedText directly.
 * drawInfoBox measures its texts, has placeInfoBox choose the rectangle, then paints from the
 * leader line upwards. The square, halo and chip clip inside a saved graphics state; the info box
 * and the listener leave their last colour set in the caller's context.
 */
#include "views/programme/spatial_drawing_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "model/number_text.h"
#include "views/programme/drawing_helpers.h"

namespace quillon
{
// The count is part of the type here and in the header, so a new row changes both. A count above
// the number of rows would leave null pointers at the end, which the comparison with a std::string
// in speakerHoverLabel cannot take.
const std::array<SpeakerNameTranslation, 28> frenchSpeakerNames{{
    {"Left", "Gauche"},
    {"Right", "Droite"},
    {"Center", "Centre"},
    {"Low Frequency", "Basses fréquences (LFE)"},
    {"Low Frequency 2", "Basses fréquences 2 (LFE)"},
    {"Left Surround", "Surround gauche"},
    {"Right Surround", "Surround droit"},
    {"Left Side Surround", "Surround latéral gauche"},
    {"Right Side Surround", "Surround latéral droit"},
    {"Left Rear Surround", "Surround arrière gauche"},
    {"Right Rear Surround", "Surround arrière droit"},
    {"Left Wide", "Large gauche"},
    {"Right Wide", "Large droite"},
    {"Center Surround", "Surround centre"},
    {"Left Top Front", "Haut avant gauche"},
    {"Right Top Front", "Haut avant droit"},
    {"Top Front Center", "Haut avant centre"},
    {"Left Top Side", "Haut latéral gauche"},
    {"Right Top Side", "Haut latéral droit"},
    {"Left Top Middle", "Haut milieu gauche"},
    {"Right Top Middle", "Haut milieu droit"},
    {"Left Top Rear", "Haut arrière gauche"},
    {"Right Top Rear", "Haut arrière droit"},
    {"Top Back Center", "Haut arrière centre"},
    {"Top Center", "Zénith"},
    {"Left Bottom Front", "Bas avant gauche"},
    {"Right Bottom Front", "Bas avant droit"},
    {"Bottom Front Center", "Bas avant centre"},
}};

namespace
{
constexpr float degreesPerRadian = 57.295776f;
// Shared by objectSizeText and anyObjectHasExtent, so both agree on which objects have a size.
constexpr float sizeFloor = 0.005f;

// Read again for each text, so a text built after a language switch is in the new language; any
// value but 1 gives English.
bool isFrench()
{
    return uiLanguage.load() == 1;
}

/** Fixed decimals with a point; a value that prints as zero never shows a minus sign ("-0.0" would read as a
    direction of its own). */
std::string fixedText(float value, int decimals)
{
    // The sign is judged on the printed text, not on the value: a small negative that prints as
    // "-0.00" loses its minus, while "-0.01" contains a 1 and keeps it.
    std::string text = formatDecimal(double(value), decimals);
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Compares the extents rather than width, height and depth, because a polar block gives width and
// height in degrees, which have no common scale with sizeFloor.
float largestExtent(const ObjectKeyframe& k)
{
    return std::max({k.extentX, k.extentY, k.extentZ});
}
} // namespace

juce::String positionReadout(float x, float y, float z)
{
    // Straight ahead (x = 0, y = 1) this is atan2(-0, 1), a negative zero, which fixedText prints
    // as "0.0".
    const float azimuth = std::atan2(-x, y) * degreesPerRadian;
    // The horizontal distance is never negative, so the angle stays within -90 to 90. Straight
    // above, at (0, 0, 1), atan2(1, 0) gives 90 with no division by zero.
    const float elevation = std::atan2(z, std::sqrt(x * x + y * y)) * degreesPerRadian;
    const std::string text = "x " + fixedText(x, 2) + "  y " + fixedText(y, 2) + "  z " + fixedText(z, 2) + "   az " +
                             fixedText(azimuth, 1) + "\xC2\xB0" + "  el " + fixedText(elevation, 1) + "\xC2\xB0";
    return juce::String::fromUTF8(text.c_str());
}

juce::String localisedNumberText(float value, int decimals)
{
    std::string text;
    if (decimals > 0)
        text = fixedText(value, decimals);
    else
    {
        // Six significant digits with sign, point and exponent fit easily in 64 characters, so the
        // error code is not read. to_chars writes no terminating zero, hence the copy by range; 30
        // gives "30" and 22.5 gives "22.5".
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
        text.assign(buffer, result.ptr);
    }
    // The comma comes last because the zero test in fixedText knows only the point.
    if (isFrench())
        text = withDecimalComma(std::move(text));
    return juce::String::fromUTF8(text.c_str());
}

juce::String objectSizeText(const ObjectKeyframe& k)
{
    // Written as a negated >= so that a NaN from largestExtent also gives an empty text.
    if (!(largestExtent(k) >= sizeFloor))
        return {};
    const bool french = isFrench();
    // Width and height are angles here and take the general notation, while depth is no angle and
    // keeps two decimals: "size: width 30°, height 22.5°, depth 0.10".
    if (k.polar)
        return juce::String::fromUTF8(french ? "taille : largeur " : "size: width ") + localisedNumberText(k.width, 0) +
               juce::String::fromUTF8("\xC2\xB0") + (french ? ", hauteur " : ", height ") +
               localisedNumberText(k.height, 0) + juce::String::fromUTF8("\xC2\xB0") +
               (french ? ", profondeur " : ", depth ") + localisedNumberText(k.depth, 2);
    // The tolerance is far below the two printed decimals, so three sizes that would read the same
    // are shown as one number.
    if (std::abs(k.width - k.height) < 0.0001f && std::abs(k.width - k.depth) < 0.0001f)
        return juce::String(french ? "taille " : "size ") + localisedNumberText(k.width, 2);
    return juce::String(french ? "taille : largeur " : "size: width ") + localisedNumberText(k.width, 2) +
           (french ? ", hauteur " : ", height ") + localisedNumberText(k.height, 2) +
           (french ? ", profondeur " : ", depth ") + localisedNumberText(k.depth, 2);
}

juce::String speakerHoverLabel(const SpeakerPosition& speaker)
{
    juce::String line = toJuceString(speaker.label);
    if (!speaker.longName.empty())
    {
        juce::String longName = toJuceString(speaker.longName);
        // A long name missing from the table stays in English.
        if (isFrench())
            for (const SpeakerNameTranslation& name : frenchSpeakerNames)
                if (speaker.longName == name.english)
                {
                    longName = juce::String::fromUTF8(name.french);
                    break;
                }
        line << " - " << longName;
    }
    return line + " (bed)";
}

bool anyObjectHasExtent(const std::vector<ObjectTrack>& tracks)
{
    // Looks at every keyframe, not at the current time, so a legend entry based on it does not
    // come and go during playback.
    return std::any_of(tracks.begin(), tracks.end(),
                       [](const ObjectTrack& track)
                       {
                           return std::any_of(track.keyframes.begin(), track.keyframes.end(),
                                              [](const ObjectKeyframe& k) { return largestExtent(k) >= sizeFloor; });
                       });
}

InfoBoxPlacement placeInfoBox(juce::Point<float> anchor, float rightLimit, float titleWidth, float detailWidth,
                              bool hasDetail)
{
    // The 18 px are the 9 px margins left and right of the text in drawInfoBox.
    const float w = std::max(titleWidth, hasDetail ? detailWidth : 0.0f) + 18.0f;
    const float h = hasDetail ? 38.0f : 22.0f;
    // With the anchor at 380, a width of 120 and a limit of 500, the box would end at 514, past
    // 496, so it starts at 380 - 14 - 120 = 246 instead.
    float bx = anchor.x + 14.0f;
    if (bx + w > rightLimit - 4.0f)
        bx = anchor.x - 14.0f - w;
    float by = anchor.y - h - 8.0f;
    if (by < 2.0f)
        by = anchor.y + 12.0f;
    // The box lies wholly to one side of the anchor, so comparing with its left edge is enough to
    // tell which.
    const juce::Point<float> leaderEnd =
        anchor.x > bx ? juce::Point<float>{bx + w, by + h / 2.0f} : juce::Point<float>{bx, by + h / 2.0f};
    return {{bx, by, w, h}, leaderEnd};
}

void drawInfoBox(juce::Graphics& g, const juce::String& title, juce::Point<float> anchor, float rightLimit,
                 juce::Colour colour, const juce::String& detail)
{
    // The same fonts must measure and draw: the text area is exactly as wide as the wider text.
    const juce::Font titleFont = appFont(13.0f, juce::Font::bold);
    const juce::Font detailFont = appFont(11.0f, juce::Font::plain);
    const bool hasDetail = detail.isNotEmpty();
    const InfoBoxPlacement placement =
        placeInfoBox(anchor, rightLimit, titleFont.getStringWidthFloat(title),
                     hasDetail ? detailFont.getStringWidthFloat(detail) : 0.0f, hasDetail);
    const juce::Rectangle<float> box = placement.box;

    // Drawn before the body, so the nearly opaque plate covers whatever glow reaches into the box.
    drawGlowLine(g, {anchor, placement.leaderEnd}, colour, 0.8f, 0.6f);

    g.setColour(ThemeColours::background.withAlpha(juce::uint8(0xF0)));
    g.fillRoundedRectangle(box, 4.0f);
    juce::Path outline;
    outline.addRoundedRectangle(box, 4.0f);
    drawGlowPath(g, outline, colour, 1.0f, 0.8f);

    const float textWidth = std::max(box.getWidth() - 18.0f, 0.0f);
    g.setColour(ThemeColours::text);
    g.setFont(titleFont);
    g.drawText(title, juce::Rectangle<float>(box.getX() + 9.0f, box.getY(), textWidth, 22.0f),
               juce::Justification::centredLeft, false);
    if (hasDetail)
    {
        g.setColour(colour.interpolatedWith(ThemeColours::text, 0.5f));
        g.setFont(detailFont);
        g.drawText(detail, juce::Rectangle<float>(box.getX() + 9.0f, box.getY() + 19.0f, textWidth, 16.0f),
                   juce::Justification::centredLeft, false);
    }
}

void drawBedSpeakerMarker(juce::Graphics& g, juce::Point<float> centre, float size)
{
    const float half = size / 2.0f;
    const float outer = std::max(size + 6.0f, 0.0f);
    // Saved before clipToFigure, so its clip and the colours below end with this call on either
    // return.
    const juce::Graphics::ScopedSaveState saved(g);
    if (!clipToFigure(g, {centre.x - half - 3.0f, centre.y - half - 3.0f, outer, outer}, 2.0f))
        return;
    g.setColour(ThemeColours::orange.withAlpha(juce::uint8(0x1A)));
    g.fillRoundedRectangle(centre.x - half - 3.0f, centre.y - half - 3.0f, outer, outer, 3.0f);
    const juce::Rectangle<float> square(centre.x - half, centre.y - half, size, size);
    g.setColour(ThemeColours::orange.withAlpha(juce::uint8(0x38)));
    g.fillRoundedRectangle(square, 2.0f);
    g.setColour(ThemeColours::orange);
    g.drawRoundedRectangle(square, 2.0f, 1.4f);
}

void drawSizeHalo(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float alpha)
{
    const juce::Graphics::ScopedSaveState saved(g);
    if (!clipToFigure(g, path.getBounds(), 2.0f))
        return;
    g.setColour(withAlphaFactor(colour, 0.13f * alpha));
    g.fillPath(path);
    drawGlowPath(g, path, colour, 1.0f, 0.55f * alpha);
}

void drawListenerMarker(juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const float cx = centre.x, cy = centre.y, r = radius;
    g.setColour(ThemeColours::accent.withAlpha(juce::uint8(0x40)));
    g.drawEllipse(cx - 3.0f * r, cy - 3.0f * r, 6.0f * r, 6.0f * r, 0.8f);

    juce::Path nose;
    // The base corners lie sqrt(0.45² + 0.8²) = 0.92 radii from the centre, inside the marker
    // drawn last, so the nose joins it without a gap.
    nose.addTriangle(cx - 0.45f * r, cy - 0.8f * r, cx + 0.45f * r, cy - 0.8f * r, cx, cy - 1.5f * r);
    g.setColour(ThemeColours::text.withAlpha(juce::uint8(0xCC)));
    g.fillPath(nose);

    drawHaloMarker(g, centre, r, ThemeColours::text, 0.85f);
}

void drawObjectChip(juce::Graphics& g, juce::Rectangle<float> area, const juce::Font& font, const juce::String& text,
                    juce::Colour colour)
{
    const juce::Graphics::ScopedSaveState saved(g);
    if (!clipToFigure(g, area, 2.0f))
        return;
    g.setColour(ThemeColours::background.withAlpha(juce::uint8(0xD1)));
    g.fillRoundedRectangle(area, 8.0f);
    g.setColour(colour.withAlpha(juce::uint8(0x8C)));
    g.drawRoundedRectangle(area, 8.0f, 0.8f);
    g.setColour(colour);
    // The dot ends 10.5 px from the left edge, clear of the text that starts at 14.
    g.fillEllipse(area.getX() + 8.0f - 2.5f, area.getCentreY() - 2.5f, 5.0f, 5.0f);
    g.setColour(ThemeColours::text);
    g.setFont(font);
    g.drawText(text,
               juce::Rectangle<float>(area.getX() + 14.0f, area.getY(), std::max(area.getWidth() - 14.0f, 0.0f),
                                      area.getHeight()),
               juce::Justification::centredLeft, false);
}
} // namespace quillon

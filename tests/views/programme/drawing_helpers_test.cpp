// The shared drawing helpers: card geometry and accent bar, glow alphas, object colours in both themes and
// heading capitals. Drawn into images by the software renderer and probed where no text is involved.

#include "views/programme/drawing_helpers.h"

#include "editor/theme.h"
#include "views/support/page_bench.h"

using namespace quillon;
using quillon::testing::inkBounds;
using quillon::testing::PageTest;
using quillon::testing::transparentImage;

namespace
{
// Looks at alpha alone, so black ink counts too, and stops at the first pixel that is not fully
// transparent.
bool anyInk(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return true;
    return false;
}

/** Source-over of two alpha bytes on a transparent image. */
double over(double below, double above)
{
    // The lower layer shows through by what the upper one leaves open: 23 over 9 gives 23 + 9 x
    // 232 / 255, about 31.2.
    return above + below * (255.0 - above) / 255.0;
}

class DrawingHelpers : public PageTest
{
};

TEST_F(DrawingHelpers, CardFillShrinksByTheInsetAndNeverBelowZero)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<float> area;
        float inset;
        juce::Rectangle<int> filled;
    };
    // The inset comes off both sides: 4 turns 100 x 60 into 92 x 52. In the last two cases it
    // takes more than there is, 40 - 50 and 30 - 40, and nothing at all may be painted instead of
    // a flipped rectangle.
    const Case cases[] = {
        {"no inset", {10, 10, 100, 60}, 0.0f, {10, 10, 100, 60}},
        {"inset 4 on every side", {10, 10, 100, 60}, 4.0f, {14, 14, 92, 52}},
        {"inset beyond half the width", {10, 10, 40, 100}, 25.0f, {}},
        {"inset beyond half the height", {10, 10, 100, 30}, 20.0f, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Larger than each of the cards, so paint beyond a card's edge would widen the ink bounds.
        juce::Image image = transparentImage(140, 140);
        {
            // The inner block ends the Graphics before the pixels are read.
            juce::Graphics g(image);
            fillCardPanel(g, test.area, test.inset);
        }
        EXPECT_EQ(inkBounds(image), test.filled);
        // An empty rectangle has its centre at (0, 0), outside the card, so there is no panel
        // colour to look for.
        if (!test.filled.isEmpty())
        {
            EXPECT_EQ(image.getPixelAt(test.filled.getCentreX(), test.filled.getCentreY()), ThemeColours::panel);
        }
    }
}

TEST_F(DrawingHelpers, AccentBarIsThreeTenthsOfTheCardUpTo32Pixels)
{
    const juce::Colour accent(0xffff0000);
    struct Case
    {
        float width;
        int barPixels;
    };
    // 50 x 0.3 = 15 and 100 x 0.3 = 30 stay under the limit, while 200 x 0.3 = 60 is cut to 32.
    for (const Case test : {Case{50.0f, 15}, Case{200.0f, 32}, Case{100.0f, 30}})
    {
        SCOPED_TRACE(test.width);
        juce::Image image = transparentImage(260, 80);
        {
            juce::Graphics g(image);
            drawCardPanel(g, {20.0f, 20.0f, test.width, 40.0f}, accent);
        }
        // The bar straddles the top edge: row 20 lies inside it, from x = 32 on.
        int first = -1, count = 0;
        // Row 20 also holds the card's outline, so a pixel counts for the bar when it is nearer to
        // the accent than to the outline colour. The alpha limit leaves out empty and faintly
        // covered pixels.
        for (int x = 0; x < image.getWidth(); ++x)
            if (quillon::testing::nearestOf(image.getPixelAt(x, 20), {accent, ThemeColours::outline}) == 0 &&
                image.getPixelAt(x, 20).getAlpha() > 128)
            {
                first = first < 0 ? x : first;
                ++count;
            }
        // The card starts at 20, so the bar is set in by 12, whatever the card's width.
        EXPECT_EQ(first, 32);
        EXPECT_EQ(count, test.barPixels);
        // No fill: the inside of the card stays empty.
        EXPECT_EQ(image.getPixelAt(20 + int(test.width) / 2, 40).getAlpha(), 0);
    }
}

TEST_F(DrawingHelpers, GlowStrokesAtAlphaBytes9And23And242)
{
    // A horizontal line of thickness 2 at y = 50: the first stroke covers rows 44 to 55, the second 47.2 to 52.8,
    // the core 49 to 51.
    const auto drawLine = [](juce::Graphics& g, float alpha) {
        drawGlowLine(g, {10.0f, 50.0f, 90.0f, 50.0f}, juce::Colours::white, 2.0f, alpha);
    };
    // The path is the same segment as the line above, so one set of expected values serves both
    // helpers.
    const auto drawPath = [](juce::Graphics& g, float alpha)
    {
        juce::Path path;
        path.startNewSubPath(10.0f, 50.0f);
        path.lineTo(90.0f, 50.0f);
        drawGlowPath(g, path, juce::Colours::white, 2.0f, alpha);
    };
    const std::pair<const char*, std::function<void(juce::Graphics&, float)>> painters[] = {{"line", drawLine},
                                                                                            {"path", drawPath}};
    for (const auto& [what, paint] : painters)
    {
        SCOPED_TRACE(what);
        juce::Image image = transparentImage(100, 100);
        {
            juce::Graphics g(image);
            paint(g, 1.0f);
        }
        // Row 45 lies in the widest stroke alone: 0.035 x 255 rounds to 9. Row 48 adds the second,
        // 0.09 or 23, for about 31.2, and row 49 the core, 0.95 or 242, for about 243.6. The
        // tolerance of 1 allows for rounding each time a layer is blended. Row 42 lies outside all
        // three.
        EXPECT_EQ(image.getPixelAt(50, 45).getAlpha(), 9);
        EXPECT_NEAR(image.getPixelAt(50, 48).getAlpha(), over(9, 23), 1.0);
        EXPECT_NEAR(image.getPixelAt(50, 49).getAlpha(), over(over(9, 23), 242), 1.0);
        EXPECT_EQ(image.getPixelAt(50, 42).getAlpha(), 0);
        // With the alpha set to full, this compares the colour alone: the faint glow is still pure
        // white.
        EXPECT_EQ(image.getPixelAt(50, 45).withAlpha(juce::uint8(255)), juce::Colours::white);

        juce::Image none = transparentImage(100, 100);
        {
            juce::Graphics g(none);
            paint(g, 0.0f);
        }
        EXPECT_FALSE(anyInk(none)) << "alpha 0 draws nothing";
    }

    // A path without any segment has nothing to stroke and must leave the image untouched.
    juce::Image empty = transparentImage(40, 40);
    {
        juce::Graphics g(empty);
        drawGlowPath(g, juce::Path(), juce::Colours::white, 2.0f, 1.0f);
    }
    EXPECT_FALSE(anyInk(empty));
}

TEST_F(DrawingHelpers, AlphaFactorsBecomeRoundedBytes)
{
    const juce::Colour base(0x12345678);
    // Factors outside 0 to 1 are clamped, and 0.5 x 255 = 127.5 rounds up to 128. The first entry
    // alone spells out std::pair, because the element type is deduced from it.
    for (const auto& [factor, byte] : {std::pair{-0.5f, 0},
                                       {0.0f, 0},
                                       {0.035f, 9},
                                       {0.09f, 23},
                                       {0.95f, 242},
                                       {0.5f, 128},
                                       {1.0f, 255},
                                       {3.0f, 255}})
    {
        const juce::Colour c = withAlphaFactor(base, factor);
        EXPECT_EQ(c.getAlpha(), byte) << factor;
        // The factor replaces the alpha the colour came with and does not multiply it: a base at
        // 0x12 still reaches 255 at factor 1. Putting 0x12 back lets the whole colour be compared
        // at once.
        EXPECT_EQ(c.withAlpha(juce::uint8(0x12)), base) << "red, green and blue kept";
    }
}

TEST_F(DrawingHelpers, HaloMarkerHasABrightBodyInsideAFadingHalo)
{
    juce::Image image = transparentImage(100, 100);
    {
        juce::Graphics g(image);
        drawHaloMarker(g, {50.0f, 50.0f}, 8.0f, juce::Colour(0xff2060c0), 1.0f);
    }
    EXPECT_EQ(image.getPixelAt(50, 50).getAlpha(), 255) << "body";
    // With a radius of 8 the halo ends 3.2 x 8 = 25.6 from the centre, at about x = 75.6. The
    // probes at 62 and 74 lie inside it and the one at 77 beyond. The limit of 77 is 0.3 x 255 =
    // 76.5 rounded up.
    const int haloNear = image.getPixelAt(50, 62).getAlpha(), haloFar = image.getPixelAt(50, 74).getAlpha();
    EXPECT_GT(haloNear, haloFar);
    EXPECT_LE(haloNear, 77) << "the halo starts at 0.3";
    EXPECT_EQ(image.getPixelAt(50, 77).getAlpha(), 0) << "nothing beyond 3.2 r";
    // Lit from the upper left: the body is lighter there than at the lower right.
    const auto sum = [&](int x, int y)
    {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getRed() + c.getGreen() + c.getBlue();
    };
    // Both points lie well within the body, so the difference comes from its shading and not from
    // the halo or a soft edge.
    EXPECT_GT(sum(47, 47), sum(53, 53) + 30);
}

TEST_F(DrawingHelpers, ObjectColoursFollowTheGoldenRatioAndTheTheme)
{
    // Index 1 falls in the orange band (hue 0.138) and moves on to 0.278. Six-sector HSB, rounded to nearest.
    struct Case
    {
        bool light;
        int index;
        juce::uint32 argb;
    };
    // The hue starts at 0.52 and moves on by 0.618 per index, wrapping at 1: index 1 gives 1.138,
    // so 0.138, and index 2 gives 0.756. The light theme keeps these hues but lowers the brightest
    // channel from 0xff to 0xb8.
    const Case cases[] = {
        {false, 0, 0xff47e9ff}, {false, 1, 0xff84ff47}, {false, 2, 0xffaa47ff},
        {true, 0, 0xff1ca5b8},  {true, 1, 0xff4fb81c},  {true, 2, 0xff6f1cb8},
    };
    for (const Case& test : cases)
    {
        useLook(test.light, 0);
        EXPECT_EQ(objectColourForIndex(test.index).getARGB(), test.argb)
            << (test.light ? "light " : "dark ") << test.index;
    }
}

TEST_F(DrawingHelpers, HeadingCapitalsIncludeAccentsAndTheLigature)
{
    // These letters do not share one rule: é and É are 32 code points apart, œ and Œ just one. The
    // division sign sits among the small accented letters, where a plain shift by 32 would turn it
    // into a multiplication sign.
    const std::pair<const char*, const char*> cases[] = {
        {"écart", "ÉCART"},   {"œuvre", "ŒUVRE"}, {"a ÷ b", "A ÷ B"}, {"", ""}, {"façade à l'été", "FAÇADE À L'ÉTÉ"},
        {"Crêtes", "CRÊTES"},
    };
    for (const auto& [text, expected] : cases)
    {
        const juce::String original = juce::String::fromUTF8(text);
        EXPECT_EQ(toUpperForHeading(original), juce::String::fromUTF8(expected)) << text;
        EXPECT_EQ(original, juce::String::fromUTF8(text)) << "the argument is unchanged";
    }
}
} // namespace

namespace
{
/** The number of pixels that differ between two images of the same size. */
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    // The comparison is exact and includes alpha. The loops run over the first image's size, so
    // the second must be at least as large.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}

TEST_F(DrawingHelpers, RadialBackdropPaintsTheGradientsOwnPixels)
{
    const juce::Colour inner(0xFF2A3140), outer(0xFF0B0E14);
    struct Case
    {
        const char* what;
        // For a radial gradient the second point sets the radius: from (120, 80) to (150, 100) is
        // about 36, so most of that 220 x 140 area lies past the gradient, in the outer colour.
        juce::ColourGradient gradient;
        juce::Rectangle<float> area;
        juce::Rectangle<int> clip;
        float scale;
        bool rounded;
    } cases[] = {
        {"centred, whole pixels", {inner, 100, 60, outer, 220, 60, true}, {0, 0, 200, 120}, {0, 0, 240, 160}, 1, false},
        {"fractional centre and edges", {inner, 97.3f, 61.7f, outer, 217.9f, 61.7f, true},
         {3.4f, 2.6f, 190.3f, 113.9f}, {0, 0, 240, 160}, 1, false},
        {"radius shorter than the area", {inner, 120, 80, outer, 150, 100, true}, {10, 10, 220, 140}, {0, 0, 240, 160},
         1, false},
        {"rounded shape, far corner radius", {inner, 120.5f, 80.5f, outer, 230, 150, true}, {10, 10, 220, 140},
         {0, 0, 240, 160}, 1, true},
        {"clip over part of the area", {inner, 120, 80, outer, 220, 80, true}, {0, 0, 240, 160}, {37, 21, 91, 77}, 1,
         false},
        {"display scale 1.5 falls back", {inner, 60, 40, outer, 110, 40, true}, {0, 0, 160, 106}, {0, 0, 240, 160},
         1.5f, false},
        {"translucent colour falls back", {inner.withAlpha(0.5f), 120, 80, outer, 220, 80, true}, {0, 0, 240, 160},
         {0, 0, 240, 160}, 1, false},
    };
    for (const Case& c : cases)
    {
        // Paints the same shape under the same transform and clip, once with the helper's fill and
        // once with JUCE's own gradient fill, which serves as the reference.
        const auto paint = [&](bool backdrop)
        {
            juce::Image image = transparentImage(240, 160);
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale(c.scale));
            // Set after the transform, so the clip is scaled too: at 1.5 it becomes 360 x 240 and
            // still covers the whole image.
            g.reduceClipRegion(c.clip);
            if (backdrop)
                setRadialBackdropFill(g, c.gradient, c.area);
            else
                g.setGradientFill(c.gradient);
            if (c.rounded)
                g.fillRoundedRectangle(c.area, 4.0f);
            else
                g.fillRect(c.area);
            return image;
        };
        const juce::Image expected = paint(false);
        // Two blank pictures would also match, so the reference must first show some ink.
        EXPECT_TRUE(anyInk(expected)) << c.what;
        EXPECT_EQ(differingPixels(expected, paint(true)), 0) << c.what;
    }
}
} // namespace

// The recording of a paint played back into a software renderer gives the picture the paint draws directly:
// text in the pages' fonts at fractional positions, light text (which the renderer brightens), strokes, gradients,
// boxed line strokes, the radial backdrop, images and clips, played back whole and in bands. And the 3-D page painted in bands on several threads, with
// object names in scripts no earlier paint used, gives the one-thread picture (run under ThreadSanitizer too: the
// glyphs of those names are loaded while the paint is recorded, never by the bands).

#include "views/programme/paint_recording.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/app_font.h"
#include "support/benchmark_programme.h"
#include "views/programme/banded_paint.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/view_3d.h"
#include "views/support/page_bench.h"

using namespace quillon;

namespace
{
constexpr int width = 320;
constexpr int height = 120;

/** The pixels that differ by more than a number of steps of a channel, and the largest difference of one channel. */
std::pair<int, int> differenceOf(const juce::Image& a, const juce::Image& b, int stepsAllowed = 0)
{
    int pixels = 0, largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour ca = a.getPixelAt(x, y), cb = b.getPixelAt(x, y);
            const int d = std::max({std::abs(ca.getRed() - cb.getRed()), std::abs(ca.getGreen() - cb.getGreen()),
                                    std::abs(ca.getBlue() - cb.getBlue()), std::abs(ca.getAlpha() - cb.getAlpha())});
            pixels += d > stepsAllowed ? 1 : 0;
            largest = std::max(largest, d);
        }
    return {pixels, largest};
}

juce::Image direct(const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    paint(g);
    return image;
}

/** Recorded once, played back band by band (rows `bandRows` high) into one image. */
juce::Image playedBack(const std::function<void(juce::Graphics&)>& paint, int bandRows)
{
    PaintRecording recording({0, 0, width, height}, 1.0f);
    {
        juce::Graphics g(recording);
        paint(g);
    }
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    for (int top = 0; top < height; top += bandRows)
    {
        const juce::Rectangle<int> band(0, top, width, std::min(bandRows, height - top));
        juce::LowLevelGraphicsSoftwareRenderer target(image, {}, juce::RectangleList<int>(band));
        recording.playBack(target, band);
    }
    return image;
}

/** As the banded paint plays it back: each band into an image of its own, its pixels handed to the playback, then
    the band images drawn into one picture. */
juce::Image playedBackIntoBandImages(const std::function<void(juce::Graphics&)>& paint, int bandRows)
{
    PaintRecording recording({0, 0, width, height}, 1.0f);
    {
        juce::Graphics g(recording);
        paint(g);
    }
    juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    for (int top = 0; top < height; top += bandRows)
    {
        const juce::Rectangle<int> band(0, top, width, std::min(bandRows, height - top));
        juce::Image bandImage(juce::Image::ARGB, band.getWidth(), band.getHeight(), true, juce::SoftwareImageType());
        {
            juce::LowLevelGraphicsSoftwareRenderer target(bandImage, -band.getPosition(),
                                                          juce::RectangleList<int>(bandImage.getBounds()));
            const juce::Image::BitmapData pixels(bandImage, juce::Image::BitmapData::readWrite);
            recording.playBack(target, band, &pixels);
        }
        g.drawImageAt(bandImage, band.getX(), band.getY());
    }
    return image;
}

class PaintRecordingTest : public quillon::testing::PageTest
{
};

TEST_F(PaintRecordingTest, PlaybackGivesTheDirectPicture)
{
    const auto background = [](juce::Graphics& g) { g.fillAll(juce::Colour(0xFF14161C)); };
    // Through a renderer, text may differ by one step of a channel (the coverage of a glyph goes through a mask);
    // figures not at all. Into band images, where the bands fill glyphs, boxed lines and opaque backdrops into
    // their own pixels, nothing differs but the boxed lines' small strokes, whose cells are summed as the
    // renderer's edge table steps through them (a step or two apart where a full row meets a partial pixel).
    const struct
    {
        const char* what;
        int largestAllowed, largestInBandImages;
        std::function<void(juce::Graphics&)> paint;
    } cases[] = {
        {"light chip text at a fractional position", 1, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             g.setColour(juce::Colour(0xFFE6E8EE));
             g.setFont(appFont(11.5f));
             g.drawText("Object 8 with a long descriptive name", juce::Rectangle<float>(10.37f, 20.6f, 300, 16),
                        juce::Justification::centredLeft, false);
         }},
        {"dim bold caption with kerning", 1, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             g.setColour(juce::Colour(0xFF3A8FB7));
             g.setFont(appFont(10.5f, juce::Font::bold, 0.12f));
             g.drawText(juce::String::fromUTF8("VUE DE DESSUS - ARRIÈRE"), juce::Rectangle<float>(4.8f, 50.2f, 300, 14),
                        juce::Justification::centred, true);
         }},
        {"text under a figure's clip", 1, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             const juce::Graphics::ScopedSaveState saved(g);
             g.reduceClipRegion(30, 70, 120, 12);
             g.setColour(juce::Colours::white);
             g.setFont(appFont(13.0f, juce::Font::bold));
             g.drawText("Ljgyq [clipped]", juce::Rectangle<float>(28.5f, 66.3f, 200, 20),
                        juce::Justification::centredLeft, false);
         }},
        {"strokes, ellipses and a radial gradient", 0, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             g.setGradientFill(juce::ColourGradient(juce::Colours::orange.withAlpha(0.4f), 160.3f, 60.2f,
                                                    juce::Colours::transparentBlack, 200, 60, true));
             g.fillEllipse(120.2f, 20.7f, 80.1f, 80.3f);
             g.setColour(juce::Colours::cyan.withAlpha(0.7f));
             g.drawLine(5.2f, 110.7f, 310.6f, 3.3f, 1.6f);
             g.drawRoundedRectangle(20.5f, 30.5f, 100.0f, 60.0f, 6.0f, 1.0f);
         }},
        {"boxed line strokes crossing bands, one box missing the clip, under an origin", 0, 2,
         [&](juce::Graphics& g)
         {
             background(g);
             const juce::Graphics::ScopedSaveState saved(g);
             g.setOrigin({3, 2});
             g.reduceClipRegion(0, 0, 300, 100);
             std::vector<BoxedLineStrokes> lines;
             for (int i = 0; i < 12; ++i)
             {
                 const juce::Line<float> line(10.3f + 23.1f * float(i), 5.7f + 7.9f * float(i), 30.9f + 21.4f * float(i),
                                              98.2f - 6.3f * float(i));
                 lines.push_back({juce::Rectangle<float>(line.getStart(), line.getEnd())
                                      .expanded(4.0f)
                                      .getSmallestIntegerContainer(),
                                  line, juce::Colour(0x40FF8040), juce::Colour(0xD0FF8040), 5.0f, 1.6f});
             }
             lines.push_back({{400, 10, 20, 20}, {405.0f, 15.0f, 415.0f, 25.0f}, juce::Colours::red,
                              juce::Colours::red, 5.0f, 1.6f});
             drawBoxedLineStrokes(g, lines);
             g.setColour(juce::Colours::white); // the strokes leave the colour set before them
             g.fillRect(250.0f, 90.0f, 20.0f, 6.0f);
         }},
        // Left to the renderer: a path's clip and a layer are built for each band, where an edge
        // entering the band's first row may round a step differently.
        {"boxed line strokes under a path clip, in a layer and under a scale", 1, 1,
         [&](juce::Graphics& g)
         {
             background(g);
             const auto lines = [](float x)
             {
                 std::vector<BoxedLineStrokes> strokes;
                 for (int i = 0; i < 6; ++i)
                 {
                     const juce::Line<float> line(x + 9.1f * float(i), 6.3f + 15.2f * float(i), x + 40.7f,
                                                  100.4f - 11.9f * float(i));
                     strokes.push_back({juce::Rectangle<float>(line.getStart(), line.getEnd())
                                            .expanded(4.0f)
                                            .getSmallestIntegerContainer(),
                                        line, juce::Colour(0x50A0E0FF), juce::Colour(0xE0A0E0FF), 5.0f, 1.6f});
                 }
                 return strokes;
             };
             {
                 const juce::Graphics::ScopedSaveState saved(g);
                 juce::Path round;
                 round.addEllipse(10.0f, 10.0f, 90.0f, 90.0f);
                 g.reduceClipRegion(round);
                 drawBoxedLineStrokes(g, lines(20.0f));
             }
             g.beginTransparencyLayer(0.6f);
             drawBoxedLineStrokes(g, lines(120.0f));
             g.endTransparencyLayer();
             {
                 const juce::Graphics::ScopedSaveState saved(g);
                 g.addTransform(juce::AffineTransform::scale(1.5f));
                 drawBoxedLineStrokes(g, lines(140.0f));
             }
         }},
        {"opaque radial backdrop over whole pixels under an origin, then drawn over with the same fill", 0, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             const juce::Graphics::ScopedSaveState saved(g);
             g.setOrigin({5, 3});
             g.reduceClipRegion(0, 0, 280, 100);
             const juce::Rectangle<float> area(10.0f, 4.0f, 300.0f, 105.0f);
             setRadialBackdropFill(g,
                                   juce::ColourGradient(juce::Colour(0xFF2A3040), 150.2f, 55.7f,
                                                        juce::Colour(0xFF101218), 330.0f, 55.7f, true),
                                   area);
             g.fillRect(area);
             g.fillEllipse(40.3f, 20.6f, 50.0f, 30.0f);
         }},
        {"opaque radial backdrop over a fractional area", 0, 0,
         [&](juce::Graphics& g)
         {
             background(g);
             const juce::Rectangle<float> area(12.4f, 8.6f, 290.3f, 101.7f);
             setRadialBackdropFill(g,
                                   juce::ColourGradient(juce::Colour(0xFF2A3040), 150.2f, 55.7f,
                                                        juce::Colour(0xFF101218), 330.0f, 55.7f, true),
                                   area);
             g.fillRect(area);
         }},
    };
    for (const auto& c : cases)
    {
        const juce::Image expected = direct(c.paint);
        EXPECT_LE(differenceOf(expected, playedBack(c.paint, height)).second, c.largestAllowed) << c.what;
        EXPECT_LE(differenceOf(expected, playedBack(c.paint, 7)).second, c.largestAllowed) << c.what << " in bands";
        EXPECT_LE(differenceOf(expected, playedBackIntoBandImages(c.paint, 7)).second, c.largestInBandImages)
            << c.what << " into band images";
    }
}

TEST_F(PaintRecordingTest, NamesInNewScriptsPaintedInBandsMatchOneThread)
{
    const char* const names[] = {"\xCE\xA7\xCE\xBF\xCF\x81\xCF\x89\xCE\xB4\xCE\xAF\xCE\xB1",          // Greek
                                 "\xD0\xA5\xD0\xBE\xD1\x80 \xD0\xB2\xD0\xB4\xD0\xB0\xD0\xBB\xD0\xB8", // Cyrillic
                                 "\xD4\xB5\xD6\x80\xD5\xA3\xD5\xB9",                                  // Armenian
                                 "\xD7\x9E\xD7\xA7\xD7\x94\xD7\x9C\xD7\x94"};                         // Hebrew
    SpatialAnalysis programme = quillon::testing::busySpatialProgramme(8, 10.0, 20.0);
    for (std::size_t i = 0; i < std::size(names); ++i)
        programme.objects[2 * i].name = names[i];
    View3D view;
    view.hideTimeControls();
    mount(view, 900, 600);
    view.setSpatialAnalysis(programme);
    view.setProgrammeDuration(10.0);
    view.setTime(5.0);

    int namesShown = 0;
    for (const View3D::SceneCaption& caption : view.sceneCaptions(view.sceneItems()))
        for (const char* name : names)
            namesShown += caption.text == juce::String::fromUTF8(name) ? 1 : 0;
    ASSERT_GE(namesShown, 2) << "the chips with the new names find room";

    const int before = pagePaintThreads();
    const auto paint = [&](int threads)
    {
        setPagePaintThreads(threads);
        juce::Image image(juce::Image::ARGB, 900, 600, true, juce::SoftwareImageType());
        {
            juce::Graphics g(image);
            view.paint(g);
        }
        setPagePaintThreads(before);
        return image;
    };
    const juce::Image banded = paint(maxPagePaintThreads); // the first paint of these glyphs
    const juce::Image oneThread = paint(1);
    // As the busy pages: the trails' small strokes a few steps apart, a thousandth of the pixels more.
    const auto [pixels, largest] = differenceOf(oneThread, banded, 4);
    EXPECT_LE(largest, 16);
    EXPECT_LE(pixels, 900 * 600 / 1000);
}
} // namespace

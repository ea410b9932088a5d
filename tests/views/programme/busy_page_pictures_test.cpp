// The pictures of the 3-D and Spatial pages on the busy programme of their benchmarks (118 moving objects with
// trails over a 7.1.4 bed with levels, 1600 x 1000), painted as the editor paints them. Each picture is written
// into the build tree; with QUILLON_REFERENCE_PICTURES naming a folder of earlier pictures of the same names, each
// must match its reference pixel for pixel, so a change meant only to paint faster can be checked to paint the same.
// Painted again in bands on several threads, each picture stays within a small tolerance of the one-thread picture:
// every pixel within a few steps of a channel, a thousandth of them within 16.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/benchmark_programme.h"
#include "views/programme/banded_paint.h"
#include "views/programme/spatial_view.h"
#include "views/programme/view_3d.h"
#include "views/support/busy_spatial_page.h"
#include "views/support/page_bench.h"

using namespace quillon;
using namespace quillon::testing;

namespace
{
constexpr int objectCount = 118;
constexpr double seconds = 60.0;
constexpr double rate = 20.0;
constexpr int width = 1600;
constexpr int height = 1000;

/** Where two pictures differ by more than a number of steps of a channel: the number of pixels, the largest
    difference of one channel and the box of them. */
struct PictureDifference
{
    int pixels = 0;
    int largest = 0;
    juce::Rectangle<int> box;
};

/** Within the region (the whole pictures without one). */
PictureDifference differenceOf(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region = {},
                               int stepsAllowed = 0)
{
    PictureDifference d;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    if (region.isEmpty())
        region = a.getBounds();
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const juce::Colour ca = da.getPixelColour(x, y), cb = db.getPixelColour(x, y);
            const int channel =
                std::max({std::abs(ca.getRed() - cb.getRed()), std::abs(ca.getGreen() - cb.getGreen()),
                          std::abs(ca.getBlue() - cb.getBlue()), std::abs(ca.getAlpha() - cb.getAlpha())});
            if (channel > stepsAllowed)
            {
                d.box =
                    d.pixels == 0 ? juce::Rectangle<int>(x, y, 1, 1) : d.box.getUnion(juce::Rectangle<int>(x, y, 1, 1));
                ++d.pixels;
            }
            d.largest = std::max(d.largest, channel);
        }
    return d;
}

/** The page's own paint into an opaque software image of its size, as the benchmarks measure it, on that many
    threads. */
juce::Image paintOf(juce::Component& page, int threads = 1)
{
    const int before = pagePaintThreads();
    setPagePaintThreads(threads);
    juce::Image image(juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        page.paint(g);
    }
    setPagePaintThreads(before);
    return image;
}

void writePicture(const juce::Image& picture, const std::string& name)
{
    const juce::File folder = juce::File(QUILLON_SNAPSHOT_DIR).getChildFile("busy-pages");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(picture, out);
    std::cout << "snapshot: " << file.getFullPathName() << std::endl;
}

/** Writes the picture into the build tree and, with a reference folder given, compares it with the reference
    within the region (the whole picture without one). */
void checkPicture(const juce::Image& picture, const std::string& name, juce::Rectangle<int> region = {})
{
    writePicture(picture, name);

    const char* references = std::getenv("QUILLON_REFERENCE_PICTURES");
    if (references == nullptr || *references == 0)
        return;
    const juce::File referenceFile = juce::File(references).getChildFile(name + ".png");
    ASSERT_TRUE(referenceFile.existsAsFile()) << referenceFile.getFullPathName();
    const juce::Image reference = juce::ImageFileFormat::loadFrom(referenceFile);
    ASSERT_EQ(reference.getBounds(), picture.getBounds()) << name;
    const PictureDifference d = differenceOf(reference, picture, region);
    EXPECT_EQ(d.pixels, 0) << name << ": largest channel difference " << d.largest << " within " << d.box.toString();
}

// Played back in bands, the trails' small strokes are covered a few steps of a channel apart from the one-thread
// picture (their cells are summed in each band, not sorted into the renderer's tables), and a few pixels (a
// thousandth at most) more than that, where a clip's coverage and a figure's meet.
constexpr int bandedStepsEverywhere = 4;
constexpr int bandedLargestDifference = 16;
constexpr double bandedDifferingShare = 0.001;

/** The banded paint at the most threads against the one-thread picture. */
void checkBanded(juce::Component& page, const juce::Image& oneThread, const std::string& name)
{
    const juce::Image banded = paintOf(page, maxPagePaintThreads);
    writePicture(banded, name + "-banded");
    const PictureDifference d = differenceOf(oneThread, banded, {}, bandedStepsEverywhere);
    std::cout << name << " on " << maxPagePaintThreads << " threads: " << differenceOf(oneThread, banded).pixels
              << " pixels differ, " << d.pixels << " by more than " << bandedStepsEverywhere << " steps, largest "
              << d.largest << std::endl;
    EXPECT_LE(d.largest, bandedLargestDifference) << name << " within " << d.box.toString();
    EXPECT_LE(d.pixels, int(bandedDifferingShare * oneThread.getWidth() * oneThread.getHeight())) << name;
}

class BusyPagePictures : public PageTest
{
};

TEST_F(BusyPagePictures, View3DUnderEachCamera)
{
    View3D view;
    view.hideTimeControls();
    mount(view, width, height);
    const SpatialAnalysis spatial = busySpatialProgramme(objectCount, seconds, rate);
    view.setChannelLevels(busyBedLevels(spatial, seconds));
    view.setSpatialAnalysis(spatial);
    view.setProgrammeDuration(seconds);
    view.setTime(30.05);

    const struct
    {
        const char* name;
        float yaw, pitch;
    } cameras[] = {{"3d-front", 0, 24}, {"3d-above", 90, 60}, {"3d-low-behind", -135, 5}};
    for (const auto& camera : cameras)
    {
        for (juce::Component* child : view.getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*>(child); slider != nullptr && slider->getMaximum() == 180.0)
                slider->setValue(camera.yaw, juce::sendNotificationSync);
            else if (slider != nullptr && slider->getMaximum() == 85.0)
                slider->setValue(camera.pitch, juce::sendNotificationSync);
        ASSERT_EQ(view.getYaw(), camera.yaw);
        ASSERT_EQ(view.getPitch(), camera.pitch);
        // The scene is clipped to its area, where a high camera's room used to run over the rows above and below
        // it; the edges crossing the clip's top row round differently in its first rows.
        const juce::Image picture = paintOf(view);
        checkPicture(picture, camera.name, view.getSceneArea().toNearestInt().withTrimmedTop(3));
        checkBanded(view, picture, camera.name);
    }
}

TEST_F(BusyPagePictures, SpatialWithAFocusAndAHover)
{
    SpatialView view;
    view.hideTimeControls();
    mount(view, width, height);
    showBusySpatialProgramme(view);
    ASSERT_GE(SpatialViewInspection::hoverObject(view), 0);
    const juce::Image picture = paintOf(view);
    checkPicture(picture, "spatial");
    checkBanded(view, picture, "spatial");
}
} // namespace

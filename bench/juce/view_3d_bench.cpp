// The 3-D page's paint on a busy programme: 118 moving objects with trails (20 keyframes a second, half of them
// with a size, some position spikes) over a 7.1.4 bed whose speakers and LFE carry levels, at 1600 x 1000, under
// three cameras, on one thread and painted in bands on the most threads the pages use (the second argument).
// Reports the median and the 95th percentile of one paint, and the thread count.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/benchmark_programme.h"
#include "support/paint_times.h"
#include "views/programme/banded_paint.h"
#include "views/programme/view_3d.h"

using namespace quillon;

namespace
{
constexpr int objectCount = 118;
constexpr double seconds = 60.0;
constexpr double rate = 20.0;
constexpr double paintTime = 30.05;

struct Page
{
    Page()
    {
        view.hideTimeControls();
        view.setSize(1600, 1000);
        const SpatialAnalysis spatial = testing::busySpatialProgramme(objectCount, seconds, rate);
        view.setChannelLevels(testing::busyBedLevels(spatial, seconds));
        view.setSpatialAnalysis(spatial);
        view.setProgrammeDuration(seconds);
        view.setTime(paintTime);
    }
    juce::ScopedJuceInitialiser_GUI gui;
    View3D view;
};

Page& page()
{
    static Page* p = new Page();
    return *p;
}

void BM_View3DPaint(benchmark::State& state)
{
    Page& p = page();
    const struct
    {
        float yaw, pitch;
    } cameras[] = {{0, 24}, {90, 60}, {-135, 5}};
    const auto& camera = cameras[state.range(0)];
    // The camera through the view's own sliders, as a drag sets it.
    for (juce::Component* child : p.view.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*>(child); slider != nullptr && slider->getMaximum() == 180.0)
            slider->setValue(camera.yaw, juce::sendNotificationSync);
        else if (slider != nullptr && slider->getMaximum() == 85.0)
            slider->setValue(camera.pitch, juce::sendNotificationSync);
    if (p.view.getYaw() != camera.yaw || p.view.getPitch() != camera.pitch)
        state.SkipWithError("camera not set");

    setPagePaintThreads(int(state.range(1)));
    juce::Image image(juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        const auto start = std::chrono::steady_clock::now();
        p.view.paint(g);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    testing::reportPaintTimes(state, ms);
    state.counters["threads"] = pagePaintThreads();
}
BENCHMARK(BM_View3DPaint)
    ->ArgsProduct({{0, 1, 2}, {1, maxPagePaintThreads}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
} // namespace

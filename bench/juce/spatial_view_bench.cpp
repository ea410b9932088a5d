// The spatial page's paint on a busy programme: 118 moving objects (20 keyframes a second, half of them with a
// size, some position spikes) over a 7.1.4 bed, at 1600 x 1000, one object hovered and one focused. Reports the
// median and the 95th percentile of one whole paint (on one thread and in bands on the most threads the pages use,
// the argument; the thread count is reported), of a repaint of the side view's region, and of the density
// map alone; `collisions` counts the collision lines drawn.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/benchmark_programme.h"
#include "support/paint_times.h"
#include "views/programme/banded_paint.h"
#include "views/programme/spatial_view.h"
#include "views/support/busy_spatial_page.h"

using namespace quillon;

namespace
{

struct Page
{
    Page()
    {
        view.hideTimeControls();
        view.setSize(1600, 1000);
        testing::showBusySpatialProgramme(view);
    }
    juce::ScopedJuceInitialiser_GUI gui;
    SpatialView view;
};

Page& page()
{
    static Page* p = new Page();
    return *p;
}

void BM_SpatialPaint(benchmark::State& state)
{
    Page& p = page();
    if (SpatialViewInspection::hoverObject(p.view) < 0)
        state.SkipWithError("no object hovered");
    setPagePaintThreads(int(state.range(0)));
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
    state.counters["collisions"] = double(SpatialView::collisionPairs(p.view.activeObjectsAt(), 0.1f).size());
    state.counters["threads"] = pagePaintThreads();
}
BENCHMARK(BM_SpatialPaint)->Arg(1)->Arg(maxPagePaintThreads)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A repaint of the side view's region alone: the top view's figures are all outside it and skipped.
void BM_SpatialPaintSideViewRegion(benchmark::State& state)
{
    Page& p = page();
    juce::Image image(juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());
    const juce::Rectangle<int> region(1160, 0, 440, 1000);
    std::vector<double> ms;
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(region);
        const auto start = std::chrono::steady_clock::now();
        p.view.paint(g);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    testing::reportPaintTimes(state, ms);
}
BENCHMARK(BM_SpatialPaintSideViewRegion)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SpatialDensityMap(benchmark::State& state)
{
    Page& p = page();
    const std::vector<SpatialView::ObjectState> states = p.view.activeObjectsAt();
    std::vector<double> ms;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        juce::Image image = p.view.densityMap(states);
        benchmark::DoNotOptimize(image);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    testing::reportPaintTimes(state, ms);
}
BENCHMARK(BM_SpatialDensityMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

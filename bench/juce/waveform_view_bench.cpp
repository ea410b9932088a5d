// The Waveforms page of a long programme: a 7.1.4 bed and 16 objects, 28 tracks, 48 kHz, three minutes (the
// analysis benchmark's generated file, analysed by the real analysis), the page 1600 x 1000 px, painted by the
// software renderer on the calling thread. Timed: a full paint with the whole programme in the window and with a
// 10 s window, and a playhead move, which repaints the lanes and the ruler strip only. Counters: median_ms and
// p95_ms of the single paints. Goal: a playhead repaint under 10 ms and a full paint under 20 ms (the editor moves
// the playhead every 40 ms while playing). Run under a virtual display (xvfb-run -a).

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/audio_analysis.h"
#include "support/benchmark_programme.h"
#include "views/programme/look_and_feel.h"
#include "views/programme/waveform_view.h"

namespace
{
using namespace quillon;
using testing::BenchmarkProgramme;

constexpr int pageWidth = 1600;
constexpr int pageHeight = 1000;

struct Page
{
    Page()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        analysis = std::make_shared<const AudioAnalysis>(analyseAudioWithTracks(
            BenchmarkProgramme::instance().path(), [](int) { return BenchmarkProgramme::trackTable(); }, 0, {}));
        spatial = testing::circlingObjects(BenchmarkProgramme::objectChannels, BenchmarkProgramme::seconds);
        view.setLookAndFeel(&lookAndFeel);
        view.setSize(pageWidth, pageHeight);
        view.setAnalysis(analysis, *spatial);
    }
    ~Page() { view.setLookAndFeel(nullptr); }

    /** The region a playhead move repaints: the lanes' visible area and the ruler strip above it. */
    juce::Rectangle<int> playheadRegion() const
    {
        // The viewport is the page's last child.
        const juce::Rectangle<int> viewport = view.getChildComponent(view.getNumChildComponents() - 1)->getBounds();
        return viewport.withTop(viewport.getY() - WaveformView::rulerHeight);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuillonLookAndFeel lookAndFeel;
    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const SpatialAnalysis> spatial;
    WaveformView view;
    juce::Image image{juce::Image::ARGB, pageWidth, pageHeight, true, juce::SoftwareImageType()};
};

Page& page()
{
    static Page* shared = new Page(); // the framework's singletons end with the process
    return *shared;
}

void reportPaints(benchmark::State& state, std::vector<double>& millis)
{
    std::sort(millis.begin(), millis.end());
    if (millis.empty())
        return;
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[std::min(millis.size() - 1, millis.size() * 95 / 100)];
}

template <typename Paint> void timePaints(benchmark::State& state, Paint&& paint)
{
    std::vector<double> millis;
    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        paint();
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    reportPaints(state, millis);
}

void paintWhole(Page& p)
{
    juce::Graphics g(p.image);
    p.view.paintEntireComponent(g, false);
}

void BM_FullPaintFitted(benchmark::State& state)
{
    Page& p = page();
    p.view.setView(0.0, BenchmarkProgramme::seconds);
    timePaints(state, [&] { paintWhole(p); });
}

void BM_FullPaintZoomed(benchmark::State& state)
{
    Page& p = page();
    p.view.setView(60.0, 10.0);
    timePaints(state, [&] { paintWhole(p); });
}

void BM_PlayheadMove(benchmark::State& state)
{
    Page& p = page();
    p.view.setView(0.0, BenchmarkProgramme::seconds);
    double time = 1.0;
    const juce::Rectangle<int> region = p.playheadRegion();
    timePaints(state,
               [&]
               {
                   time = time < BenchmarkProgramme::seconds - 1.0 ? time + 0.04 : 1.0;
                   p.view.setPlayheadTime(time);
                   juce::Graphics g(p.image);
                   g.reduceClipRegion(region);
                   p.view.paintEntireComponent(g, false);
               });
}
} // namespace

BENCHMARK(BM_FullPaintFitted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FullPaintZoomed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlayheadMove)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One commit of the headphone profile editor among 200 user profiles of 256 KiB each (eight bands and a long
// comment, the largest file the store reads): what every intermediate value of a slider drag costs.
// "store_commit" is the store's part (the profile file written and replaced, the folder looked over again, the
// selection written when it changed); "page_commit" is the whole page's commit through a band row's slider (the
// store's part, the three profile lists refilled, the selection handed on). The goal is at most 10 ms, so that a
// drag stays smooth. "store_scan/N" looks over a folder of N small profiles after one of them changed, the work
// of a commit on a larger folder: it should grow in proportion to N. The page case needs a display (run it under
// xvfb-run -a).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/headphone_profile_text.h"
#include "support/temporary_folder.h"
#include "views/pages/headphone_profile_store.h"
#include "views/pages/headphone_view.h"

using namespace quillon;

namespace quillon
{
struct HeadphoneViewProbe
{
    static juce::Slider& firstGainSlider(HeadphoneView& view) { return view.bandRows.front()->gainSlider; }
    static void edit(HeadphoneView& view, const juce::String& name) { view.editProfile(name); }
};
} // namespace quillon

namespace
{
constexpr int userProfiles = 200;

/** A profile of eight bands as its file holds it, padded with comment lines to `bytes` when that is larger. */
std::string profileText(std::size_t bytes)
{
    HeadphoneProfile profile;
    profile.preampDb = -3.0;
    for (int band = 0; band < 8; ++band)
        profile.bands.push_back(EqBand{EqBandType::PK, true, 60.0 * (band + 1) * (band + 1), 1.5, 1.2});
    std::string text = headphoneProfileToText(profile);
    const std::string comment = "# measured on the left earcup, smoothed to 1/12 octave, then fitted\r\n";
    while (text.size() + comment.size() <= bytes)
        text += comment;
    return text;
}

/** A profiles folder holding `count` user profiles of `bytes` each. */
std::filesystem::path fillFolder(const testing::TemporaryFolder& temporary, int count = userProfiles,
                                 std::size_t bytes = maxHeadphoneProfileFileBytes)
{
    const std::filesystem::path folder = temporary.path() / "Headphone profiles";
    std::filesystem::create_directories(folder);
    const std::string text = profileText(bytes);
    for (int i = 0; i < count; ++i)
        std::ofstream(folder / ("Profile " + std::to_string(i) + ".txt"), std::ios::binary) << text;
    // Files as a user has them, changed long before the drag: the store reads a file changed within the last
    // seconds again at every look, as a change within the file system's time step would not show.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    return folder;
}

void storeCommit(benchmark::State& state)
{
    const testing::TemporaryFolder temporary;
    HeadphoneProfileStore store(juce::File(juce::String(fillFolder(temporary).string())));
    HeadphoneProfile edited = *store.find("Profile 25");
    double gain = 0.0;
    for (auto _ : state)
    {
        edited.bands[0].gainDb = gain;
        gain += 0.1;
        benchmark::DoNotOptimize(store.saveProfile(edited, "Profile 25"));
    }
    state.counters["profiles"] = static_cast<double>(store.profiles.size());
}
BENCHMARK(storeCommit)->Name("store_commit")->Unit(benchmark::kMillisecond)->UseRealTime();

void storeScan(benchmark::State& state)
{
    const testing::TemporaryFolder temporary;
    const auto count = static_cast<int>(state.range(0));
    const std::filesystem::path folder = fillFolder(temporary, count, 400);
    HeadphoneProfileStore store(juce::File(juce::String(folder.string())));
    const std::string changed = profileText(400) + "Filter 9: ON PK Fc 8000 Hz Gain -2 dB Q 2\r\n";
    for (auto _ : state)
    {
        state.PauseTiming();
        std::ofstream(folder / "Profile 1.txt", std::ios::binary) << changed;
        state.ResumeTiming();
        store.scan();
    }
    state.counters["profiles"] = static_cast<double>(store.profiles.size());
    state.SetComplexityN(count);
}
BENCHMARK(storeScan)
    ->Name("store_scan")
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void pageCommit(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const testing::TemporaryFolder temporary;
    HeadphoneView page(juce::File(juce::String(fillFolder(temporary).string())));
    page.setSize(1180, 820);
    HeadphoneViewProbe::edit(page, "Profile 25");
    juce::Slider& gain = HeadphoneViewProbe::firstGainSlider(page);
    double value = -10.0;
    for (auto _ : state)
    {
        gain.setValue(value, juce::sendNotificationSync);
        value = value < 10.0 ? value + 0.1 : -10.0;
    }
}
BENCHMARK(pageCommit)->Name("page_commit")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

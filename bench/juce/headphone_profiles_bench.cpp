// One commit of the headphone profile editor among 50 user profiles: what every intermediate value of a slider
// drag costs. "store_commit" is the store's part (the profile file written and replaced, the folder rescanned,
// the selection written); "page_commit" is the whole page's commit through a band row's slider (the store's
// part, the three profile lists refilled, the selection handed on). The goal is well under 20 ms, so that a
// drag stays smooth. The page case needs a display (run it under xvfb-run -a).

#include <filesystem>
#include <fstream>
#include <string>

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
constexpr int userProfiles = 50;

/** A profiles folder holding 50 user profiles of eight bands each. */
std::filesystem::path fillFolder(const testing::TemporaryFolder& temporary)
{
    const std::filesystem::path folder = temporary.path() / "Headphone profiles";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < userProfiles; ++i)
    {
        HeadphoneProfile profile;
        profile.preampDb = -3.0;
        for (int band = 0; band < 8; ++band)
            profile.bands.push_back(EqBand{EqBandType::PK, true, 60.0 * (band + 1) * (band + 1), 1.5, 1.2});
        std::ofstream(folder / ("Profile " + std::to_string(i) + ".txt"), std::ios::binary)
            << headphoneProfileToText(profile);
    }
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
BENCHMARK(storeCommit)->Unit(benchmark::kMillisecond);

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
BENCHMARK(pageCommit)->Unit(benchmark::kMillisecond);
} // namespace

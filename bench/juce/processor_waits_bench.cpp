// What the message thread waits for when no audio device calls back: "destroy_40_processors" closes a session of
// 40 plug-in instances (each made, then all destroyed, only the destruction timed); "open_file_without_device" is
// the standalone program opening an analysed file while its device is stopped (the file opened and prepared for
// the output, then the stereo reference set, as the window does). Both should take a few milliseconds, not a
// quarter of a second per call. "close_during_silent_update_check" destroys the last processor while an update
// check waits on a server (on 127.0.0.1) that took the request and never answers: the jobs are told to stop
// first, so it should take well under half a second, not the unload's 10 s bound.

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "editor/background_jobs.h"
#include "editor/update_check.h"
#include "support/local_http_server.h"
#include "support/made_processor.h"
#include "support/playback_files.h"

using namespace quillon;

namespace
{
void destroy40Processors(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::unique_ptr<QuillonAudioProcessor>> session;
        for (int i = 0; i < 40; ++i)
            session.push_back(testing::makeProcessor(juce::AudioProcessor::wrapperType_VST3));
        state.ResumeTiming();
        session.clear();
    }
}
BENCHMARK(destroy40Processors)->Name("destroy_40_processors")->Unit(benchmark::kMillisecond)->UseRealTime();

void openFileWithoutDevice(benchmark::State& state)
{
    const testing::BedFile file = testing::writeBedFile({"L", "R", "C", "LFE", "Ls", "Rs"}, 48000);
    const auto processor = testing::makeProcessor(juce::AudioProcessor::wrapperType_Standalone);
    processor->prepareToPlay(48000.0, 512);
    std::string error;
    for (auto _ : state)
    {
        if (!processor->loadPlaybackFile(file.file.utf8(), file.analysis, nullptr, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        processor->engine.setStereoReference(nullptr);
    }
}
BENCHMARK(openFileWithoutDevice)->Name("open_file_without_device")->Unit(benchmark::kMillisecond)->UseRealTime();

void closeDuringSilentUpdateCheck(benchmark::State& state)
{
    testing::LocalHttpServer silent([](const std::string&) { return testing::LocalHttpServer::Reply{{}, {}, true}; });
    const juce::URL feed(silent.url("/releases/latest.json"));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = testing::makeProcessor(juce::AudioProcessor::wrapperType_VST3);
        const int asked = silent.requests();
        launchJobThread([feed] { fetchLatestVersion(feed); }, true);
        while (silent.requests() == asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        processor.reset();
    }
}
BENCHMARK(closeDuringSilentUpdateCheck)
    ->Name("close_during_silent_update_check")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
} // namespace

// What the message thread waits for when no audio device calls back: "destroy_40_processors" closes a session of
// 40 plug-in instances (each made, then all destroyed, only the destruction timed); "open_file_without_device" is
// the standalone program opening an analysed file while its device is stopped (the file opened and prepared for
// the output, then the stereo reference set, as the window does). Both should take a few milliseconds, not a
// quarter of a second per call.

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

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
} // namespace

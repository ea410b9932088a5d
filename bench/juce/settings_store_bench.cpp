// One step of the Headphones page's crossfeed slider as the settings store sees it: the two settings the crossfeed
// callback writes ("crossfeed" and "crossfeedForce") over a settings file of the usual size. This is message-thread
// time: a drag makes one step per mouse move, so the goal is at most 2 ms a step. The file is still replaced whole
// and flushed to the disk; that part is not counted when it happens off the message thread.

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include "editor/settings_store.h"
#include "support/temporary_settings.h"

using namespace quillon;

namespace
{
/** A settings file as a user's is after a few sessions: every key of the store. */
void writeUsualSettings(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        << "language=en\r\ntheme=dark\r\nuiScale=1.2\r\ncrossfeed=1\r\ncrossfeedForce=0.50\r\n"
           "hrtfFile=builtin:sadie-ii-ku100\r\n"
           "recentFiles=/home/user/Masters/Film reel 1.wav|/home/user/Masters/Film reel 2.wav|/home/user/a.wav\r\n"
           "folderAdm=/home/user/Masters\r\nfolderStereo=/home/user/Stereo\r\nfolderReports=/home/user/Reports\r\n"
           "updateCheck=1\r\nupdateLastCheck=1767225600\r\nupdateLatest=1.4.0\r\nupdateDismissed=1.3.0\r\n";
}

void crossfeedSliderStep(benchmark::State& state)
{
    const testing::TemporarySettings settings;
    writeUsualSettings(settings.settingsPath());
    int step = 0;
    for (auto _ : state)
    {
        step = (step + 1) % 101;
        setSetting("crossfeed", "1");
        setSetting("crossfeedForce", juce::String(step / 100.0, 2));
    }
    flushSettings();
}
BENCHMARK(crossfeedSliderStep)->Unit(benchmark::kMillisecond);
} // namespace

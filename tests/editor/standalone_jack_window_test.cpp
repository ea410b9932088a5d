// The standalone program's own window (the framework's standalone wrapper with its device manager) on a JACK
// server's dummy backend with 16 playback ports: a fixture opened from the window is analysed, played through
// the device with a running time label, rendered and measured, as the user sees it. Skipped without jackd.

#include <gtest/gtest.h>

#include <thread>

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/standalone_audio.h"
#include "editor_harness.h"
#include "standalone_jack_window.h"
#include "engine/processor.h"
#include "stage_holds.h"
#include "support/dummy_jack_server.h"
#include "support/fixtures.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;

const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");

TEST(StandaloneWindowOnJack, FileIsAnalysedPlayedAndRendered)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";
    if (!testing::DummyJackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2)";
    testing::initialiseGui();
    testing::TemporarySettings settings;
    testing::TemporaryFolder folder;
    testing::DummyJackServer server(folder.path());
    ASSERT_TRUE(server.isRunning()) << "the JACK server did not start";

    const auto properties = testing::jackDeviceSettings(folder.path());
    const testing::StandaloneWrapperScope standalone;
    {
        auto window =
            std::make_unique<juce::StandaloneFilterWindow>("Quillon", juce::Colours::black, properties.get(), false);
        window->setVisible(true);
        auto* processor = dynamic_cast<QuillonAudioProcessor*>(window->getAudioProcessor());
        ASSERT_NE(processor, nullptr);
        ASSERT_TRUE(processor->isStandalone);
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor->getActiveEditor() != nullptr; }, 5000ms));
        auto& editor = *dynamic_cast<QuillonAudioProcessorEditor*>(processor->getActiveEditor());

        // The window reaches the wrapper's device.
        const StandaloneAudio audio = standaloneAudio();
        ASSERT_EQ(audio.deviceManager, &window->getDeviceManager());
        ASSERT_TRUE(testing::runMessageLoopUntil(
            [&] { return audio.deviceManager->getCurrentAudioDevice() != nullptr; }, 10000ms));
        EXPECT_EQ(audio.deviceManager->getCurrentAudioDeviceType(), "JACK");
        EXPECT_DOUBLE_EQ(audio.deviceManager->getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

        Inspect::loadFile(editor, juce::File(juce::String(earFile.string())));
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor->engine.isFileLoaded(); }, 20000ms));
        EXPECT_FALSE(processor->engine.isRateMismatched());

        // Play: the device's blocks move the position, and the label and the time bar run with it.
        Inspect::playPauseButton(editor).triggerClick();
        juce::String runningLabel;
        ASSERT_TRUE(testing::runMessageLoopUntil(
            [&]
            {
                const juce::String text = Inspect::transportInfoLabel(editor).getText();
                if (!text.startsWith("0:00.0") && text.contains(" / "))
                    runningLabel = text;
                return runningLabel.isNotEmpty();
            },
            10000ms))
            << Inspect::transportInfoLabel(editor).getText();
        EXPECT_TRUE(runningLabel.endsWith(" / 0:00.2")) << runningLabel;
        EXPECT_GT(Inspect::timeBar(editor).getTime(), 0.0);

        // The render: full-mix measurements on the Delivery and Loudness pages, the Headphones level.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::mixRender(editor) != nullptr; }, 30000ms));
        EXPECT_GT(Inspect::complianceView(editor).getReport().renderTruePeakDbtp, -1000.0f);
        EXPECT_NE(Inspect::loudnessView(editor).getRender(), nullptr);
        EXPECT_FLOAT_EQ(processor->engine.binauralGainDb.load(), Inspect::binauralCalibration(editor).gainDb);
        EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));

        // Quitting while the file is analysed again: the window, its editor and processor go, the analysis ends
        // on its own and nothing it posts finds them.
        testing::HeldStages holds;
        holds.hold("analysis", earFile.string());
        Inspect::loadFile(editor, juce::File(juce::String(earFile.string())));
        ASSERT_TRUE(
            testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", earFile.string()) > 0; }, 10000ms));
        window->pluginHolder->stopPlaying();
        // The held report goes on a moment after the quit began: the analysis then sees its cancel flag set and
        // stops, so the processor's wait for its jobs is short.
        std::thread releaser(
            [&]
            {
                std::this_thread::sleep_for(200ms);
                holds.release("analysis", earFile.string());
            });
        const auto quitStart = std::chrono::steady_clock::now();
        window.reset();
        const auto quitTime = std::chrono::steady_clock::now() - quitStart;
        releaser.join();
        EXPECT_LT(quitTime, 5s) << "the cancelled analysis stopped at its next report";
        EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
    }
}
} // namespace
} // namespace quillon

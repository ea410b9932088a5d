// The standalone program's own window (the framework's standalone wrapper, as the program's start creates it) as a
// new user meets it: on a fresh home, with no saved window state, it opens at the editor's initial size.

#include <gtest/gtest.h>

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor_harness.h"
#include "engine/processor.h"
#include "standalone_jack_window.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;

TEST(StandaloneWindow, OpensAtTheInitialSizeOnAFreshHome)
{
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";
    testing::initialiseGui();
    testing::TemporarySettings settings;
    testing::TemporaryFolder folder;
    // The wrapper's own settings file, new and empty: no window position, no audio set-up, no saved state.
    juce::PropertiesFile::Options options;
    options.applicationName = "QuillonWindowTest";
    options.filenameSuffix = ".settings";
    options.folderName = juce::String(folder.path().string());
    juce::PropertiesFile wrapperSettings(
        juce::File(juce::String(folder.path().string())).getChildFile("fresh.settings"), options);

    const testing::StandaloneWrapperScope standalone;
    auto window =
        std::make_unique<juce::StandaloneFilterWindow>("Quillon", juce::Colours::black, &wrapperSettings, false);
    window->setVisible(true);
    auto* processor = dynamic_cast<QuillonAudioProcessor*>(window->getAudioProcessor());
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor->getActiveEditor() != nullptr; }, 5000ms));
    testing::runMessageLoopFor(200ms);

    const juce::AudioProcessorEditor& editor = *processor->getActiveEditor();
    EXPECT_EQ(editor.getWidth(), 820);
    EXPECT_EQ(editor.getHeight(), 560);
    ASSERT_NE(window->getContentComponent(), nullptr);
    EXPECT_EQ(window->getContentComponent()->getWidth(), 820);
    EXPECT_EQ(window->getContentComponent()->getHeight(), 560);
    EXPECT_NE(window->getMaximiseButton(), nullptr) << "the title bar still gets all three buttons";

    window->pluginHolder->stopPlaying();
    window.reset();
    testing::runMessageLoopFor(20ms);
}
} // namespace
} // namespace quillon

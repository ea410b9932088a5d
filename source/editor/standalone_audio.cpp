/*
 * Hands out the standalone wrapper's audio device manager and settings dialog, unless a
 * replacement kept for the whole process has a device manager of its own.
 */
#include "editor/standalone_audio.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace quillon
{
namespace
{
StandaloneAudio& replacementAudio()
{
    static StandaloneAudio replacement;
    return replacement;
}
} // namespace

StandaloneAudio standaloneAudio()
{
    // The device manager alone decides: a replacement holding only showSettings is ignored.
    if (replacementAudio().deviceManager != nullptr)
        return replacementAudio();
    juce::StandalonePluginHolder* holder = juce::StandalonePluginHolder::getInstance();
    if (holder == nullptr)
        return {};
    return {&holder->deviceManager, []
            {
                // Looked up again at each call, since the holder may be gone by then.
                if (auto* current = juce::StandalonePluginHolder::getInstance())
                    current->showAudioSettingsDialog();
            }};
}

void replaceStandaloneAudio(StandaloneAudio replacement)
{
    replacementAudio() = std::move(replacement);
}
} // namespace quillon

#pragma once

#include <functional>

#include <juce_audio_devices/juce_audio_devices.h>

namespace quillon
{
/** What the standalone program's wrapper offers the window: its audio device manager and its audio settings
    dialog. */
struct StandaloneAudio
{
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::function<void()> showSettings;
};

/** The wrapper's device manager and dialog; both empty without a wrapper (the plug-in, or no window of the
    wrapper). Message thread. */
StandaloneAudio standaloneAudio();

/** Puts another device manager and dialog in place of the wrapper's (a test's dummy devices); an empty record
    gives the wrapper's again. Message thread. */
void replaceStandaloneAudio(StandaloneAudio replacement);
} // namespace quillon

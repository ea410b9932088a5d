#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{
class QuillonAudioProcessor;

/** The editor window shared by the standalone program and the plug-in. */
class QuillonAudioProcessorEditor : public juce::AudioProcessorEditor
{
  public:
    explicit QuillonAudioProcessorEditor(QuillonAudioProcessor& processor);

    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    QuillonAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillonAudioProcessorEditor)
};
} // namespace quillon

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{
/** The audio processor that the standalone wrapper or the VST3 host drives.

    One flag, fixed when the processor is created, tells the two deliverables
    apart: the standalone program plays to a 16-channel output and takes no
    input; the plug-in passes its input through unchanged.
*/
class QuillonAudioProcessor : public juce::AudioProcessor
{
  public:
    QuillonAudioProcessor();

    /** True when the processor runs inside the standalone program. */
    bool isStandalone() const noexcept { return standalone; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Quillon"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    // The host saves nothing of this processor: it has no parameters.
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

  private:
    static BusesProperties busesFor(bool standalone);

    const bool standalone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillonAudioProcessor)
};
} // namespace quillon

#include "engine/processor.h"

#include "editor/editor.h"
#include "editor/settings_store.h"
#include "editor/theme.h"

namespace quillon
{
namespace
{
bool runsStandalone()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

} // namespace

juce::AudioProcessor::BusesProperties QuillonAudioProcessor::busesFor(bool standalone)
{
    if (standalone)
        return BusesProperties().withOutput("Output", juce::AudioChannelSet::discreteChannels(16), true);

    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

QuillonAudioProcessor::QuillonAudioProcessor()
    : AudioProcessor(busesFor(runsStandalone())), standalone(runsStandalone())
{
}

void QuillonAudioProcessor::prepareToPlay(double, int) {}

void QuillonAudioProcessor::releaseResources() {}

bool QuillonAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (standalone)
        return layouts.getMainInputChannelSet().isDisabled() && !output.isDisabled();

    return !output.isDisabled() && layouts.getMainInputChannelSet() == output;
}

void QuillonAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Nothing plays yet in the standalone program; the plug-in passes through.
    if (standalone)
        buffer.clear();
}

juce::AudioProcessorEditor* QuillonAudioProcessor::createEditor()
{
    // Every new editor starts in the stored theme, which another window may have changed meanwhile.
    applyTheme(getSetting("theme") == "light");
    return new QuillonAudioProcessorEditor(*this);
}
} // namespace quillon

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillon::QuillonAudioProcessor();
}

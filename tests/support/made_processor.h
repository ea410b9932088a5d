#pragma once

// Header only: the test support library does not link JUCE, the programs that include this do.

#include <memory>

#include "engine/processor.h"

namespace quillon::testing
{
/** A processor made as the named wrapper makes it: the framework's wrapper type is set while it is created (the
    standalone program's, or a plug-in format's), then put back. */
inline std::unique_ptr<QuillonAudioProcessor> makeProcessor(juce::AudioProcessor::WrapperType wrapper)
{
    auto& current = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    const auto previous = current;
    current = wrapper;
    auto processor = std::make_unique<QuillonAudioProcessor>();
    current = previous;
    return processor;
}
} // namespace quillon::testing

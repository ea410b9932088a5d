#include "editor/editor.h"

#include "engine/processor.h"

namespace quillon
{
QuillonAudioProcessorEditor::QuillonAudioProcessorEditor(QuillonAudioProcessor& p)
    : AudioProcessorEditor(p), processor(p)
{
    setResizable(true, true);
    setSize(1280, 800);
}

void QuillonAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff15171c));
}

void QuillonAudioProcessorEditor::resized() {}
} // namespace quillon

#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The release-notes card over the whole editor: the built-in history of releases up to the installed
    version. Its list is not drawn yet: it paints the installed version and its Close button. */
class ReleaseNotesView : public juce::Component
{
  public:
    explicit ReleaseNotesView(juce::String installedVersion);

    void updateTexts();

    std::function<void()> onClose;

    void resized() override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;

  private:
    juce::String version;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReleaseNotesView)
};
} // namespace quillon

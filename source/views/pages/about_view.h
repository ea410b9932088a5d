#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The About card over the whole editor: the product, its version, the maker and the way to the release
    notes. Its card is not drawn yet: it paints the version and its two buttons. */
class AboutView : public juce::Component
{
  public:
    explicit AboutView(juce::String version);

    void updateTexts();

    std::function<void()> onClose;
    std::function<void()> onShowReleaseNotes;

    void resized() override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;

  private:
    juce::String version;
    juce::TextButton closeButton;
    juce::TextButton whatsNewButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutView)
};
} // namespace quillon

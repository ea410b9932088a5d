#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The welcome and drop page over the page area while no file is loaded: the open button and the recent
    files. Its drawing is not written yet: it keeps what the editor gives it and paints a drop zone. */
class WelcomeView : public juce::Component
{
  public:
    /** Recent files shown at most. */
    static constexpr int maximumRecentFiles = 5;

    WelcomeView();

    /** Keeps at most five of the paths (most recent first): those that are absolute and name existing files. */
    void setRecentFiles(const juce::StringArray& paths);
    /** The drop zone's highlight while files are dragged over the window; repaints only on a change. */
    void setDragOver(bool dragOver);
    void updateTexts();

    /** The open button or a click in the drop zone. */
    std::function<void()> onOpen;
    /** A click on a recent file. */
    std::function<void(const juce::File&)> onRecentFile;

    const juce::Array<juce::File>& getRecentFiles() const noexcept { return recentFiles; }
    bool isDragOver() const noexcept { return dragOver; }
    juce::TextButton& getOpenButton() noexcept { return openButton; }

    void resized() override;
    void paint(juce::Graphics&) override;

  private:
    juce::TextButton openButton;
    juce::Array<juce::File> recentFiles;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WelcomeView)
};
} // namespace quillon

#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The welcome and drop page over the page area while no file is loaded: the drop zone with the open button and
    the recent files below it. Its logo is not drawn yet. */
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

    /** The index of the recent-file row at a point, -1 for none. */
    int rowAt(juce::Point<int> point) const;

    /** The open button or a click in the drop zone. */
    std::function<void()> onOpen;
    /** A click on a recent file. */
    std::function<void(const juce::File&)> onRecentFile;

    const juce::Array<juce::File>& getRecentFiles() const noexcept { return recentFiles; }
    const juce::Array<juce::Rectangle<int>>& getRowBounds() const noexcept { return rowBounds; }
    juce::Rectangle<float> getDropZone() const noexcept { return dropZone; }
    bool isDragOver() const noexcept { return dragOver; }
    juce::TextButton& getOpenButton() noexcept { return openButton; }

    void mouseUp(const juce::MouseEvent&) override;
    void resized() override;
    void paint(juce::Graphics&) override;

  private:
    juce::Array<juce::File> recentFiles;
    bool dragOver = false;
    juce::Rectangle<float> logoArea;
    juce::Rectangle<float> dropZone;
    juce::Rectangle<int> recentHeader;
    juce::Array<juce::Rectangle<int>> rowBounds;
    bool largeLogo = true;
    juce::TextButton openButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WelcomeView)
};
} // namespace quillon

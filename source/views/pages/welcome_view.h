#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The welcome page over the page area while no file is loaded: the product logo, the drop zone with the open
    button and up to five recent files. It opens nothing itself: the open button and a click in the drop zone
    call `onOpen`, a click on a recent file calls `onRecentFile`. Message thread only. */
class WelcomeView : public juce::Component
{
  public:
    /** Recent files shown at most. */
    static constexpr int maximumRecentFiles = 5;

    /** What the drop zone shows in its current state. */
    struct DropZoneLook
    {
        juce::Colour fill;
        juce::Colour border;
        juce::String headline;
        juce::Colour headlineColour;
    };

    /** Where a recent-file row draws the file's name and its folder. */
    struct RowText
    {
        juce::Rectangle<int> name;
        juce::Rectangle<int> folder;
    };

    WelcomeView();
    ~WelcomeView() override;

    /** Keeps, in the order given (most recent first), at most five of the paths: those that start with "/" and
        name existing regular files (or links to one; not folders, FIFOs or devices); then lays the page out again. */
    void setRecentFiles(const juce::StringArray& paths);
    /** The drop zone's highlight while files are dragged over the window; repaints only on a change. */
    void setDragOver(bool dragOver);
    /** The open button's text in the interface language. */
    void updateTexts();

    /** The index of the first recent-file row holding the point, -1 for none. */
    int rowAt(juce::Point<int> point) const;

    /** The open button or a click in the drop zone. */
    std::function<void()> onOpen;
    /** A click on a recent file. */
    std::function<void(const juce::File&)> onRecentFile;

    const juce::Array<juce::File>& getRecentFiles() const noexcept { return recentFiles; }
    const juce::Array<juce::Rectangle<int>>& getRowBounds() const noexcept { return rowBounds; }
    juce::Rectangle<int> getRecentHeader() const noexcept { return recentHeader; }
    juce::Rectangle<float> getDropZone() const noexcept { return dropZone; }
    juce::Rectangle<float> getLogoArea() const noexcept { return logoArea; }
    bool isDragOver() const noexcept { return dragOver; }
    bool showsLargeLogo() const noexcept { return largeLogo; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    bool isDropZoneHovered() const noexcept { return hoverDropZone; }
    juce::TextButton& getOpenButton() noexcept { return openButton; }

    /** The drop zone's colours and headline for the current drag and hover state, theme and language. */
    DropZoneLook dropZoneLook() const;
    /** Where the logotype is drawn when the large logo does not fit: at most 22 px high, centred on the logo
        band; empty when the logotype did not load. */
    juce::Rectangle<float> logotypeBounds() const;
    /** The name and folder areas of a recent-file row (empty for an index without a row or a file). */
    RowText rowText(int index) const;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    juce::Image logoDark;
    juce::Image logoLight;
    juce::Image logotype;
    juce::Array<juce::File> recentFiles;
    bool dragOver = false;
    int hoveredRow = -1;
    bool hoverDropZone = false;
    juce::Rectangle<float> logoArea;
    juce::Rectangle<float> dropZone;
    juce::Rectangle<int> recentHeader;
    juce::Array<juce::Rectangle<int>> rowBounds;
    bool largeLogo = true;
    juce::TextButton openButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WelcomeView)
};
} // namespace quillon

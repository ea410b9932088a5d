#pragma once

#include <functional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The release-notes card over the whole editor: it dims what lies beneath and draws a centred card with its
    title, the installed version, the releases up to that version (newest first, each with its heading, title
    and bulleted items) in a scrolling body, and "Close". Closing goes to the editor through `onClose`.
    Message thread only. */
class ReleaseNotesView : public juce::Component
{
  public:
    /** The list of releases; the card's viewport shows it without owning it. */
    class Body : public juce::Component
    {
      public:
        explicit Body(juce::String installedVersion);
        ~Body() override;

        void paint(juce::Graphics&) override;

        juce::String installedVersion;
    };

    /** The card's parts for the component's current size. */
    struct Layout
    {
        juce::Rectangle<float> card;
        juce::Rectangle<float> titleArea;
        juce::Rectangle<float> versionArea;
        juce::Rectangle<float> viewportArea;
        juce::Rectangle<float> closeButtonArea;
    };

    /** One piece of the body as it is laid out at a width, from its top. */
    struct BodyPiece
    {
        enum class Kind
        {
            separator,
            heading,
            title,
            item
        };
        Kind kind;
        juce::String text;
        juce::Rectangle<float> bounds;
    };

    /** `installedVersion` is the running version ("1.2.0"); the body lists the releases up to it. */
    explicit ReleaseNotesView(juce::String installedVersion);
    ~ReleaseNotesView() override;

    /** The Close text in the interface language; lays the card out again, which measures the body again. */
    void updateTexts();

    /** The card asks to be closed (Close, Escape, a press outside the card); the receiver deletes the card later,
        never inside the call. */
    std::function<void()> onClose;

    /** The card's parts for the current size; every strip takes at most what is left, nothing is negative. */
    Layout computeLayout() const;

    /** Draws the releases up to the version at that width from y = 0 when a graphics context is given, else only
        measures; returns the height used, the same in both passes. */
    static float paintBody(const juce::String& installedVersion, juce::Graphics* g, float width);
    /** The pieces that `paintBody` draws at that width, in order (a separator only where one is drawn). */
    static std::vector<BodyPiece> layoutBody(const juce::String& installedVersion, float width);
    /** Lays the text out word-wrapped at the width with 2 px between lines; draws it at (x, y) when a graphics
        context is given; returns its height (0 for no line). */
    static float drawNoteParagraph(juce::Graphics* g, const juce::String& text, float x, float y, float width,
                                   juce::Font font, juce::Colour colour);

    Body& getBody() noexcept { return body; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void resized() override;

  private:
    static float walkBody(const juce::String& installedVersion, juce::Graphics* g, float width,
                          std::vector<BodyPiece>* pieces);

    juce::String installedVersion;
    Body body;
    juce::Viewport viewport;
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ReleaseNotesView)
};
} // namespace quillon

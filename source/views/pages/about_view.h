#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The About card over the whole editor: it dims what lies beneath and draws one centred card with the maker's
    logo, the product name, the version and maker line, a description, three feature chips and the maker's
    notice, above a row with the links to the maker's web site and support, "What's new" and "Close". Besides the
    two links, which open only the fixed addresses of the build, it does nothing itself: closing and the version
    history go to the editor through `onClose` and `onShowReleaseNotes`. Message thread only. */
class AboutView : public juce::Component
{
  public:
    /** The card's parts for the component's current size. */
    struct Layout
    {
        juce::Rectangle<float> card;
        juce::Rectangle<float> logoArea;
        juce::Rectangle<float> titleArea;
        juce::Rectangle<float> versionArea;
        juce::Rectangle<float> descriptionArea;
        juce::Rectangle<float> chipsArea;
        juce::Rectangle<float> footerArea;
        juce::Rectangle<float> buttonRow;
    };

    /** `version` is the running version ("1.2.0"). */
    explicit AboutView(juce::String version);
    ~AboutView() override;

    /** The buttons' and links' texts and tooltips in the interface language; lays the card out again. */
    void updateTexts();

    /** The card asks to be closed (Close, Escape, a press outside the card); the receiver deletes the card later,
        never inside the call. */
    std::function<void()> onClose;
    /** "What's new" was clicked. */
    std::function<void()> onShowReleaseNotes;

    /** The card's parts for the current size; every strip takes at most what is left, nothing is negative. */
    Layout computeLayout() const;

    /** Draws the text word-wrapped in the rectangle from its top-left corner, shrinking the font by 0.5 px steps
        while it does not fit, down to 2 px below the given height at most; returns the font height used. */
    static float drawFittedParagraph(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                     juce::Font font, juce::Colour colour, float lineSpacing);

    /** The feature chips that fit in a chips row, left to right, in the interface language: a chip that does not
        fit drops itself and every later one. */
    static juce::Array<juce::Rectangle<float>> chipBounds(juce::Rectangle<float> chipsArea);
    /** The feature chips' texts in the interface language, in order. */
    static juce::StringArray chipTexts();
    /** The description paragraph in the interface language. */
    static juce::String descriptionText();
    /** The maker's notice of the footer line. */
    static juce::String footerText();

    juce::HyperlinkButton& getWebsiteLink() noexcept { return websiteLink; }
    juce::HyperlinkButton& getSupportLink() noexcept { return supportLink; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::TextButton& getWhatsNewButton() noexcept { return whatsNewButton; }
    const juce::Image& getMakerLogo() const noexcept { return makerLogo; }

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void resized() override;

  private:
    juce::String version;
    juce::Image makerLogo;
    juce::HyperlinkButton websiteLink;
    juce::HyperlinkButton supportLink;
    juce::TextButton closeButton;
    juce::TextButton whatsNewButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutView)
};
} // namespace quillon

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The Delivery page: the verdict of the file against the chosen delivery profile, its rows and the full-mix
    readings. Its report and drawing are not written yet: it keeps its status text and paints its name. */
class ComplianceView : public juce::Component
{
  public:
    ComplianceView();

    /** Back to no report; the status text is cleared. */
    void clearReport();
    /** The text shown while there is no report. */
    void setStatusText(const juce::String& text);

    bool hasReport() const noexcept { return reportShown; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    void paint(juce::Graphics&) override;

  private:
    bool reportShown = false;
    juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComplianceView)
};
} // namespace quillon

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/delivery_checks.h"

namespace quillon
{
/** The Delivery page: the verdict of the file against the chosen delivery profile, its rows and the full-mix
    readings. Its drawing is not written yet: it keeps the report and the status text and paints its name,
    the profile and the verdict. */
class ComplianceView : public juce::Component
{
  public:
    ComplianceView();

    /** Shows a copy of the report; the status text is cleared. */
    void setReport(const DeliveryReport& report);
    /** Back to no report; the status text is cleared. */
    void clearReport();
    /** The text shown while there is no report. */
    void setStatusText(const juce::String& text);

    bool hasReport() const noexcept { return reportShown; }
    const DeliveryReport& getReport() const noexcept { return report; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    void paint(juce::Graphics&) override;

  private:
    DeliveryReport report;
    bool reportShown = false;
    juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComplianceView)
};
} // namespace quillon

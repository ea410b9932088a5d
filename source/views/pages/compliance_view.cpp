#include "views/pages/compliance_view.h"

#include "editor/ui_language.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
ComplianceView::ComplianceView() = default;

void ComplianceView::setReport(const DeliveryReport& newReport)
{
    report = newReport;
    reportShown = true;
    statusText = {};
    repaint();
}

void ComplianceView::clearReport()
{
    report = DeliveryReport{};
    reportShown = false;
    statusText = {};
    repaint();
}

void ComplianceView::setStatusText(const juce::String& text)
{
    statusText = text;
    repaint();
}

void ComplianceView::paint(juce::Graphics& g)
{
    const juce::String shown = reportShown ? toJuceString(report.profileName) + "  -  " +
                                                 juce::String(deliveryVerdictName(report.verdict, uiLanguage.load()))
                                           : statusText;
    paintPagePlaceholder(g, getLocalBounds(), localisedText("Delivery", "Livraison"), shown);
}
} // namespace quillon

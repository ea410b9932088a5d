#include "views/pages/compliance_view.h"

#include "editor/ui_language.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
ComplianceView::ComplianceView() = default;

void ComplianceView::clearReport()
{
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
    paintPagePlaceholder(g, getLocalBounds(), localisedText("Delivery", "Livraison"), statusText);
}
} // namespace quillon

#include "views/pages/mix_analysis_view.h"

#include "editor/ui_language.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
MixAnalysisView::MixAnalysisView()
{
    updateTexts();
}

void MixAnalysisView::setReport(const MixAnalysisReport& newReport)
{
    report = newReport;
    reportShown = true;
    statusText = {};
    repaint();
}

void MixAnalysisView::clearReport()
{
    report = MixAnalysisReport{};
    reportShown = false;
    statusText = {};
    repaint();
}

void MixAnalysisView::setReportStatus(const juce::String& text)
{
    statusText = text;
    repaint();
}

void MixAnalysisView::setComparisonState(const StereoComparisonPanelState& state)
{
    panelState = state;
    updateComparisonPanel();
}

void MixAnalysisView::setLevelReadouts(const AbLevelReadouts& newReadouts)
{
    readouts = newReadouts;
}

void MixAnalysisView::updateComparisonPanel()
{
    repaint();
}

void MixAnalysisView::updateTexts()
{
    pageName = localisedText("Mix analysis", "Analyse du mix");
    updateComparisonPanel();
}

void MixAnalysisView::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, statusText);
}
} // namespace quillon

#include "views/programme/spatial_view.h"

#include <algorithm>
#include <utility>

#include "editor/ui_language.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
SpatialView::SpatialView()
{
    updateTexts();
}

void SpatialView::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    updateTimeRange();
    repaint();
}

void SpatialView::clear()
{
    analysis = SpatialAnalysis{};
    programmeDuration = 0.0;
    currentTime = 0.0;
    updateTimeRange();
    repaint();
}

void SpatialView::setProgrammeDuration(double seconds)
{
    programmeDuration = std::max(seconds, 0.0);
    updateTimeRange();
    repaint();
}

void SpatialView::hideTimeControls()
{
    showTimeControls = false;
    updateTimeRange();
}

void SpatialView::setTime(double seconds)
{
    currentTime = seconds;
    repaint();
}

void SpatialView::updateTimeRange() {}

void SpatialView::updateTexts()
{
    pageName = localisedText("Spatial", "Spatial");
    repaint();
}

void SpatialView::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, {});
}
} // namespace quillon

#include "views/programme/view_3d.h"

#include <algorithm>
#include <utility>

#include "editor/ui_language.h"
#include "engine/audio_analysis.h"
#include "views/programme/page_placeholder.h"

namespace quillon
{
View3D::View3D()
{
    updateTexts();
}

void View3D::setSpatialAnalysis(SpatialAnalysis newAnalysis)
{
    analysis = std::move(newAnalysis);
    updateTimeRange();
    repaint();
}

void View3D::clear()
{
    analysis = SpatialAnalysis{};
    programmeDuration = 0.0;
    currentTime = 0.0;
    channelLevelsSet = false;
    updateTimeRange();
    repaint();
}

void View3D::setChannelLevels(const AudioAnalysis&)
{
    channelLevelsSet = true;
    repaint();
}

void View3D::setProgrammeDuration(double seconds)
{
    programmeDuration = std::max(seconds, 0.0);
    updateTimeRange();
    repaint();
}

void View3D::hideTimeControls()
{
    showTimeControls = false;
    updateTimeRange();
}

void View3D::setTime(double seconds)
{
    currentTime = seconds;
    repaint();
}

void View3D::updateTimeRange() {}

void View3D::updateTexts()
{
    pageName = localisedText("3D", "3D");
    repaint();
}

void View3D::paint(juce::Graphics& g)
{
    paintPagePlaceholder(g, getLocalBounds(), pageName, {});
}
} // namespace quillon

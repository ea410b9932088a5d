#pragma once

// The Spatial page on the busy programme of its benchmark, shared by the benchmark and the pictures test:
// `SpatialViewInspection` sets the page's focus box as a user does and reads its hover.

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/benchmark_programme.h"
#include "views/programme/spatial_view.h"

namespace quillon
{
struct SpatialViewInspection
{
    static void focus(SpatialView& v, int objectIndex)
    {
        v.focusBox.setSelectedId(objectIndex + 2, juce::sendNotificationSync);
    }
    static int hoverObject(const SpatialView& v) { return v.hoverObject; }
};
} // namespace quillon

namespace quillon::testing
{
/** Shows 118 moving objects over a 7.1.4 bed (60 s, 20 keyframes a second) at 30 s on the page (sized by the
    caller), focuses the fourth object and hovers, through the page's own mouse handler, the first object whose
    marker no other covers. */
inline void showBusySpatialProgramme(SpatialView& view)
{
    constexpr double seconds = 60.0;
    view.setSpatialAnalysis(busySpatialProgramme(118, seconds, 20.0));
    view.setProgrammeDuration(seconds);
    view.setTime(30.0);
    SpatialViewInspection::focus(view, 3);
    for (const SpatialView::ObjectState& s : view.activeObjectsAt())
    {
        const juce::Point<float> p = view.topViewPoint(s.state.x, s.state.y);
        if (view.objectAt(p) != s.objectIndex)
            continue;
        const juce::MouseEvent move(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, &view, &view, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(),
                                    0, false);
        view.mouseMove(move);
        break;
    }
}
} // namespace quillon::testing

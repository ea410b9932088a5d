/*
 * Brings one window to a theme, from the shared palette through the look-and-feel to its
 * components.
 */
#include "editor/theme_switch.h"

#include "editor/theme.h"
#include "views/programme/look_and_feel.h"

namespace quillon
{
void switchTheme(bool light, bool recolour, QuillonLookAndFeel& lookAndFeel, juce::Component& window,
                 const std::vector<juce::Component*>& detachedPages)
{
    applyTheme(light);
    // Precedes the recolouring because a text editor without its own text colour falls back to a
    // look-and-feel's.
    applyPaletteToLookAndFeel(lookAndFeel);
    if (recolour)
    {
        recolourComponents(light, window);
        for (juce::Component* page : detachedPages)
            if (page != nullptr)
                recolourComponents(light, *page);
    }
    window.sendLookAndFeelChange();
}
} // namespace quillon

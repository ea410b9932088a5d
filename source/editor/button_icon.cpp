/*
 * Keeps a button's icon name in its component properties and repaints it when that name changes.
 */
#include "editor/button_icon.h"

namespace quillon
{
void setIcon(juce::Component& component, const juce::String& iconName)
{
    static const juce::Identifier icon("icon");
    if (component.getProperties()[icon].toString() == iconName)
        return;
    component.getProperties().set(icon, iconName);
    component.repaint();
}
} // namespace quillon

/*
 * Turns a plain Escape press into a call of the card's close callback and tells the caller whether
 * the key was used up.
 */
#include "views/pages/card_close_key.h"

namespace quillon
{
bool closeCardOnEscape(const juce::KeyPress& key, const std::function<void()>& onClose)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    const bool plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() &&
                             !modifiers.isCtrlDown() && !modifiers.isAltDown();
    if (!plainEscape || !onClose)
        return false;
    onClose();
    return true;
}
} // namespace quillon

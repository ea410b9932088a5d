#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{
/** The key handling of the cards over the editor (About, release notes): Escape without Shift, Ctrl or Alt
    calls onClose when it is set and uses the key; any other key goes on to the parent. */
bool closeCardOnEscape(const juce::KeyPress& key, const std::function<void()>& onClose);
} // namespace quillon

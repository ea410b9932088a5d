#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
/** The folder of the user's headphone profiles: "Headphone profiles" beside the settings file, in the
    program's own application-data folder. Neither created nor tested here. */
juce::File headphoneProfilesFolder();
} // namespace quillon

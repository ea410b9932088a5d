#include "views/pages/headphone_profile_store.h"

#include "editor/settings_store.h"

namespace quillon
{
juce::File headphoneProfilesFolder()
{
    const juce::File settings = settingsFile();
    if (settings == juce::File())
        return {};
    return settings.getParentDirectory().getChildFile("Headphone profiles");
}
} // namespace quillon

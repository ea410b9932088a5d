#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
/** The host name of the maker's web site, fixed when the program is built (the build setting
    QUILLON_MAKER_HOST; the reserved name "brennick.example" until the maker publishes a server). */
juce::String makerSiteHost();

/** The maker's main page. */
juce::URL makerSiteUrl();

/** The product's download page: the French page when `french` is true, else the English one. */
juce::URL downloadPageUrl(bool french);

/** The user guide: the French edition when `french` is true, else the English one. */
juce::URL userGuideUrl(bool french);

/** The feed that names the latest released version. */
juce::URL updateFeedUrl();
} // namespace quillon

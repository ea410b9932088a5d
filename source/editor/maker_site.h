#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{
/** The host name of the maker's web site, fixed when the program is built (the build setting
    QUILLON_MAKER_HOST; the reserved name "brennick.example" until the maker publishes a server). */
juce::String makerSiteHost();

/** The maker's main page. */
juce::URL makerSiteUrl();

/** The maker's support e-mail address, fixed when the program is built (the build setting
    QUILLON_MAKER_SUPPORT_ADDRESS; "support@" at the maker's host by default). */
juce::String makerSupportAddress();

/** A new message to the maker's support in the user's e-mail program ("mailto:" and the support address). */
juce::URL makerSupportMailUrl();

/** The product's download page: the French page when `french` is true, else the English one. */
juce::URL downloadPageUrl(bool french);

/** The user guide: the French edition when `french` is true, else the English one. */
juce::URL userGuideUrl(bool french);

/** The feed that names the latest released version. */
juce::URL updateFeedUrl();
} // namespace quillon

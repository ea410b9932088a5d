/*
 * Builds the maker's web and mail addresses from two build-time macros; the page links share one
 * helper, which sets the scheme and host in a single place.
 */
#include "editor/maker_site.h"

#ifndef QUILLON_MAKER_HOST
#define QUILLON_MAKER_HOST "brennick.example"
#endif
#ifndef QUILLON_MAKER_SUPPORT_ADDRESS
// The compiler joins the adjacent literals, so QUILLON_MAKER_HOST must be a quoted string;
// overriding it also moves this default address.
#define QUILLON_MAKER_SUPPORT_ADDRESS "support@" QUILLON_MAKER_HOST
#endif

namespace quillon
{
namespace
{
juce::URL pageUrl(const char* path)
{
    return juce::URL("https://" + makerSiteHost() + path);
}
} // namespace

juce::String makerSiteHost()
{
    return QUILLON_MAKER_HOST;
}

juce::URL makerSiteUrl()
{
    return pageUrl("/");
}

juce::String makerSupportAddress()
{
    return QUILLON_MAKER_SUPPORT_ADDRESS;
}

juce::URL makerSupportMailUrl()
{
    return juce::URL("mailto:" + makerSupportAddress());
}

juce::URL downloadPageUrl(bool french)
{
    return pageUrl(french ? "/quillon.html#telecharger" : "/en/quillon.html#telecharger");
}

juce::URL userGuideUrl(bool french)
{
    return pageUrl(french ? "/quillon-mode-emploi.html" : "/en/quillon-user-guide.html");
}

juce::URL updateFeedUrl()
{
    return pageUrl("/releases/Quillon/latest/latest.json");
}
} // namespace quillon

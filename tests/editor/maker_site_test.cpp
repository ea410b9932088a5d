// The maker's web addresses: one host for every page, the paths the site publishes.

#include "editor/maker_site.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
TEST(MakerSite, OneHostForEveryPage)
{
    const juce::String site = "https://" + makerSiteHost();
    ASSERT_TRUE(makerSiteHost().isNotEmpty());
    EXPECT_FALSE(makerSiteHost().containsAnyOf("/:@?# ")) << "the host is a plain name";

    // True asks for the French page and false for the English one, which lies under "/en/". The
    // fragment "#telecharger" is the same in both.
    const std::pair<juce::URL, const char*> pages[] = {
        {makerSiteUrl(), "/"},
        {downloadPageUrl(true), "/quillon.html#telecharger"},
        {downloadPageUrl(false), "/en/quillon.html#telecharger"},
        {userGuideUrl(true), "/quillon-mode-emploi.html"},
        {userGuideUrl(false), "/en/quillon-user-guide.html"},
        {updateFeedUrl(), "/releases/Quillon/latest/latest.json"},
    };
    for (const auto& [url, path] : pages)
    {
        EXPECT_EQ(url.toString(true), site + path); // what the browser is given
        EXPECT_EQ(url.getDomain(), makerSiteHost()) << path;
    }
}

TEST(MakerSite, SupportAddressIsOneFixedMailAddress)
{
    const juce::String address = makerSupportAddress();
    ASSERT_TRUE(address.containsChar('@'));
    EXPECT_FALSE(address.containsAnyOf("/:?#&<> \"\r\n")) << "a plain address, nothing a mail program reads as more";
    // The exact comparison also rules out a subject or other field added to the link.
    EXPECT_EQ(makerSupportMailUrl().toString(false), "mailto:" + address);
}
} // namespace

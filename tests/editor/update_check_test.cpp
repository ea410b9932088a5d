// The update check: version texts, the feed's version key, when a check is due, newer and dismissed versions;
// the fetch against a server on 127.0.0.1 (answers, status codes, redirects, a file: redirect, silence, a slow
// trickle, a huge answer, the 4096-byte window); the banner, Dismiss and the menu toggle on the real window.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "editor/settings_store.h"
#include "editor/update_check.h"
#include "editor_harness.h"
#include "engine/background_job_registry.h"
#include "support/local_http_server.h"
#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;
using testing::LocalHttpServer;

TEST(UpdateVersions, ValidVersionTexts)
{
    const std::pair<const char*, bool> cases[] = {
        {"1.2.0", true},      {"0.0.0", true},      {"12345.1.99999", true}, {"", false},
        {"1.2", false},       {"1.2.3.4", false},   {"1..3", false},         {".1.2", false},
        {"1.2.", false},      {"123456.0.0", false}, {"1.2.3 ", false},      {" 1.2.3", false},
        {"1.2.-3", false},    {"v1.2.3", false},    {"1.2.3\n", false},      {"1,2,3", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isValidVersion(text), valid) << '"' << text << '"';
}

TEST(UpdateVersions, VersionOfTheFeed)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"({"version":"1.3.0"})", "1.3.0"},
        {"{ \"version\" \t\r\n\v\f: \n \"2.0.10\" }", "2.0.10"},
        {R"({"name":"Quillon","version":"1.3.0","url":"x"})", "1.3.0"},
        {R"({"version":"1.3"})", ""},                            // not a version
        {R"({"version": 130})", ""},                             // not quoted
        {R"({"version" = "1.3.0"})", ""},                        // no colon
        {R"({"version":"1.3.0)", ""},                            // no closing quote
        {R"({"version":"1.3.0\"})", ""},                         // escapes are not read
        {R"({"version":"bad","version":"1.3.0"})", ""},          // only the first key counts
        {R"({"Version":"1.3.0"})", ""},                          // the key exactly
        {R"({version:"1.3.0"})", ""},                            // with its quotes
        {"", ""},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(extractJsonVersion(text), version) << text;
}

TEST(UpdateVersions, WhenACheckIsDue)
{
    const std::int64_t now = 1'800'000'000;
    const std::tuple<const char*, std::int64_t, bool> cases[] = {
        {"never checked", 0, true},
        {"malformed reads as 0", -5, true},
        {"86399 s ago", now - 86399, false},
        {"86400 s ago", now - 86400, true},
        {"a moment ago", now - 10, false},
        {"in the future (clock set back)", now + 1, true},
    };
    for (const auto& [name, last, due] : cases)
        EXPECT_EQ(isUpdateCheckDue(now, last), due) << name;
}

TEST(UpdateVersions, NewerAndDismissed)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"1.3.0", "", true},         {"1.2.1", "", true},       {"1.10.0", "", true}, {"1.2.0", "", false},
        {"1.1.9", "", false},        {"garbage", "", false},    {"", "", false},      {"1.3.0", "1.3.0", false},
        {"1.3.0", "1.4.0", false},   {"1.4.0", "1.3.0", true},  {"1.3.0", "bad", true},
    };
    for (const auto& [latest, dismissed, newer] : cases)
        EXPECT_EQ(isNewerVersion(latest, currentVersion, dismissed), newer) << latest << " / " << dismissed;
}

TEST(UpdateVersions, OnlyWebAddressesAreFeeds)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://brennick.example/releases/Quillon/latest/latest.json", true},
        {"http://127.0.0.1:8080/latest.json", true},
        {"HTTPS://brennick.example/x", true},
        {"file:///etc/passwd", false},
        {"ftp://brennick.example/latest.json", false},
        {"javascript:alert(1)", false},
        {"/releases/latest.json", false},
        {"", false},
    };
    for (const auto& [address, fetchable] : cases)
    {
        EXPECT_EQ(isFetchableFeed(juce::URL(address)), fetchable) << address;
        if (!fetchable)
            EXPECT_EQ(fetchLatestVersion(juce::URL(address)), juce::String()) << address;
    }
}

/** The feed server of the tests: one path per case. */
LocalHttpServer::Reply feedReply(const std::string& path, const std::string& fileFeed)
{
    const std::string feed = R"({"product":"Quillon","version":"1.3.0"})";
    if (path == "/ok")
        return {LocalHttpServer::answer(200, feed)};
    if (path == "/missing")
        return {LocalHttpServer::answer(404, feed)};
    if (path == "/error")
        return {LocalHttpServer::answer(500, "<html>version \"version\":\"9.9.9\"</html>")};
    if (path == "/r1")
        return {LocalHttpServer::redirect("/ok")};
    if (path == "/r2")
        return {LocalHttpServer::redirect("/r1")};
    if (path == "/r3")
        return {LocalHttpServer::redirect("/r2")};
    if (path == "/tofile")
        return {LocalHttpServer::redirect("file://" + fileFeed)};
    if (path == "/toftp")
        return {LocalHttpServer::redirect("ftp://127.0.0.1/latest.json")};
    if (path == "/huge")
        return {LocalHttpServer::answer(200, feed + std::string(10 * 1024 * 1024, ' '))};
    if (path == "/inside")
    {
        // The key's closing quote is the 4096th byte of the body.
        const std::string key = R"("version":"1.3.0")";
        return {LocalHttpServer::answer(200, std::string(4096 - key.size(), ' ') + key + "}")};
    }
    if (path == "/beyond")
    {
        const std::string key = R"("version":"1.3.0")";
        return {LocalHttpServer::answer(200, std::string(4097 - key.size(), ' ') + key + "}")};
    }
    if (path == "/held")
        return {LocalHttpServer::answer(200, feed), 3000ms};
    if (path == "/silent")
        return {{}, 0ms, true};
    if (path == "/trickle")
        return {LocalHttpServer::answer(200, std::string(200, ' ') + feed), 0ms, false, 100ms};
    return {LocalHttpServer::answer(404, "")};
}

class FeedServer
{
  public:
    FeedServer()
        : fileFeed(folder.path() / "latest.json"),
          server([this](const std::string& path) { return feedReply(path, fileFeed.string()); })
    {
        juce::File(fileFeed.string()).replaceWithText(R"({"version":"7.7.7"})");
    }
    juce::URL url(const std::string& path) const { return juce::URL(server.url(path)); }
    LocalHttpServer& http() { return server; }

  private:
    testing::TemporaryFolder folder;
    std::filesystem::path fileFeed;
    LocalHttpServer server;
};

TEST(UpdateFetch, AnswersOfTheLocalServer)
{
    FeedServer feed;
    const std::pair<const char*, const char*> cases[] = {
        {"/ok", "1.3.0"},     {"/missing", ""}, {"/error", ""},  {"/r1", "1.3.0"},    {"/r2", "1.3.0"},
        {"/r3", ""},          {"/tofile", ""},  {"/toftp", ""},  {"/inside", "1.3.0"}, {"/beyond", ""},
        {"/nothing-here", ""},
    };
    for (const auto& [path, version] : cases)
        EXPECT_EQ(fetchLatestVersion(feed.url(path)), juce::String(version)) << path;
}

TEST(UpdateFetch, HugeAnswerIsCutAtItsFirstBytes)
{
    FeedServer feed;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetchLatestVersion(feed.url("/huge")), "1.3.0");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The client hung up after its bytes: the server could not hand over the whole 10 MB.
    std::this_thread::sleep_for(100ms);
    EXPECT_LT(feed.http().bytesSent(), 10u * 1024u * 1024u);
}

TEST(UpdateFetch, NoServerSilenceAndATrickleEndInTime)
{
    FeedServer feed;
    // A port nobody listens on: refused at once.
    const int closedPort = [] {
        LocalHttpServer gone([](const std::string&) { return LocalHttpServer::Reply{}; });
        return gone.port();
    }();
    EXPECT_EQ(fetchLatestVersion(juce::URL("http://127.0.0.1:" + juce::String(closedPort) + "/ok")), juce::String());

    // A server that accepts and says nothing, and one that sends a byte every 100 ms (the answer would take
    // 26 s): both end with nothing within the 15 s of a whole fetch.
    const auto started = std::chrono::steady_clock::now();
    auto silent = std::async(std::launch::async, [&] { return fetchLatestVersion(feed.url("/silent")); });
    auto trickle = std::async(std::launch::async, [&] { return fetchLatestVersion(feed.url("/trickle")); });
    EXPECT_EQ(silent.get(), juce::String());
    EXPECT_EQ(trickle.get(), juce::String());
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, 14s);
    EXPECT_LT(elapsed, 17s);
}

class UpdateBannerTest : public testing::EditorTest
{
  protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        setSetting("updateCheck", "1");
        // Checked a moment ago: no window of these tests fetches unless the test wants it.
        setSetting("updateLastCheck", juce::String(juce::Time::currentTimeMillis() / 1000));
        setSetting("updateFeedUrl", "http://127.0.0.1:1/none");
    }
};

TEST_F(UpdateBannerTest, StoredNewerVersionShowsTheBannerUntilDismissed)
{
    setSetting("updateLatest", "1.3.0");
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    juce::Label& banner = Inspect::updateBannerLabel(editor);
    ASSERT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.getText(), "A new version of Quillon is available: 1.3.0");
    EXPECT_EQ(Inspect::downloadButton(editor).getButtonText(), "Download");
    EXPECT_EQ(Inspect::dismissButton(editor).getButtonText(), "Dismiss");
    EXPECT_TRUE(Inspect::downloadButton(editor).isVisible());
    EXPECT_EQ(banner.getHeight(), 24);
    window.snapshot("update_banner_english");
    editor.setLanguage(1);
    EXPECT_EQ(banner.getText(), juce::String::fromUTF8("Une nouvelle version de Quillon est disponible : 1.3.0"));
    EXPECT_EQ(Inspect::downloadButton(editor).getButtonText(), juce::String::fromUTF8("Télécharger"));
    EXPECT_EQ(Inspect::dismissButton(editor).getButtonText(), "Ignorer");
    window.snapshot("update_banner_french");
    editor.setLanguage(0);

    const int statusTop = Inspect::statusLabel(editor).getY();
    Inspect::dismissButton(editor).triggerClick();
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return !banner.isVisible(); }));
    EXPECT_FALSE(Inspect::dismissButton(editor).isVisible());
    EXPECT_EQ(getSetting("updateDismissed"), "1.3.0");
    EXPECT_EQ(Inspect::statusLabel(editor).getY(), statusTop - 28) << "the banner's row is given back";

    // A newer announcement brings it back; a new window shows it at once.
    setSetting("updateLatest", "1.4.0");
    EditorWindow second(true, 1000, 700);
    EXPECT_TRUE(Inspect::updateBannerLabel(second.editor()).isVisible());
}

TEST_F(UpdateBannerTest, MenuToggleHidesTheBannerAndChecksWhenDue)
{
    FeedServer feed;
    setSetting("updateLatest", "1.3.0");
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(Inspect::updateBannerLabel(editor).isVisible());

    // Off: the banner goes, and no check starts.
    setSetting("updateFeedUrl", feed.url("/ok").toString(false));
    setSetting("updateLastCheck", "0");
    setSetting("updateCheck", "0");
    Inspect::checkForUpdates(editor);
    EXPECT_FALSE(Inspect::updateBannerLabel(editor).isVisible());
    EXPECT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(feed.http().requests(), 0);

    // On again with a check due: the check runs at once, stores its time first and announces what it found.
    setSetting("updateLatest", "");
    setSetting("updateCheck", "1");
    feed.http();
    const std::int64_t before = juce::Time::currentTimeMillis() / 1000;
    Inspect::checkForUpdates(editor);
    EXPECT_GE(getWholeNumberSetting("updateLastCheck"), before);
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::updateBannerLabel(editor).isVisible(); }, 10000ms));
    EXPECT_EQ(getSetting("updateLatest"), "1.3.0");
    EXPECT_EQ(feed.http().requests(), 1);

    // Not due again for a day, unless QUILLON_UPDATE_URL is set.
    Inspect::checkForUpdates(editor);
    EXPECT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(feed.http().requests(), 1);
    {
        testing::ScopedEnvironmentVariable forced("QUILLON_UPDATE_URL", std::string("any value, never used"));
        Inspect::checkForUpdates(editor);
        EXPECT_TRUE(testing::runUntilJobsAreDone());
        EXPECT_EQ(feed.http().requests(), 2);
    }
}

TEST_F(UpdateBannerTest, FeedsThatAreNotWebAddressesAreNeverChecked)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/latest.json", "not an address"})
    {
        SCOPED_TRACE(address);
        setSetting("updateFeedUrl", address);
        setSetting("updateLastCheck", "0");
        EditorWindow window(true);
        EXPECT_TRUE(testing::runUntilJobsAreDone());
        EXPECT_EQ(getSetting("updateLastCheck"), "0") << "no check started";
        EXPECT_FALSE(Inspect::updateBannerLabel(window.editor()).isVisible());
    }
}

TEST_F(UpdateBannerTest, QuittingDuringACheckOfAFeedThatNeverAnswersDoesNotWaitForIt)
{
    // Quitting the program, or removing the last plug-in, while the check waits on a server that took the request
    // and says nothing: the window and its processor go at once, not after the fetch's time-outs.
    FeedServer feed;
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        setSetting("updateLastCheck", "0");
        setSetting("updateFeedUrl", feed.url("/silent").toString(false));
        const int requestsBefore = feed.http().requests();
        auto window = std::make_unique<EditorWindow>(standalone);
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return feed.http().requests() > requestsBefore; }, 10000ms));
        const auto closing = std::chrono::steady_clock::now();
        window.reset();
        const auto closed = std::chrono::steady_clock::now() - closing;
        EXPECT_LT(closed, 3s) << "the last processor waited for the check";
        EXPECT_EQ(BackgroundJobRegistry::processWide().running(), 0) << "the check ended before the processor went";
        RecordProperty(standalone ? "standalone_closed_ms" : "plugin_closed_ms",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(closed).count()));
    }
}

TEST_F(UpdateBannerTest, AnErrorPageOrAClosedWindowAnnouncesNothing)
{
    FeedServer feed;
    setSetting("updateLastCheck", "0");
    setSetting("updateFeedUrl", feed.url("/missing").toString(false));
    {
        EditorWindow window(true);
        EXPECT_TRUE(testing::runUntilJobsAreDone());
        EXPECT_FALSE(Inspect::updateBannerLabel(window.editor()).isVisible());
        EXPECT_EQ(getSetting("updateLatest"), "");
    }
    // The window closes while the server holds its answer: the result is dropped, the time stays stored.
    setSetting("updateLastCheck", "0");
    setSetting("updateFeedUrl", feed.url("/held").toString(false));
    EditorWindow window(true);
    EXPECT_NE(getSetting("updateLastCheck"), "0");
    window.closeEditor();
    EXPECT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(getSetting("updateLatest"), "");
}
} // namespace
} // namespace quillon

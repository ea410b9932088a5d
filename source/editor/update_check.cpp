#include "editor/update_check.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "editor/maker_site.h"
#include "editor/release_history.h"
#include "editor/settings_store.h"
#include "engine/background_job_registry.h"

namespace quillon
{
namespace
{
bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/** What one fetch collects: at most the limit's bytes of the answer's body. */
struct FetchBuffer
{
    std::string body;
    std::size_t limit = 0;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& buffer = *static_cast<FetchBuffer*>(user);
    const std::size_t length = size * count;
    buffer.body.append(data, std::min(length, buffer.limit - buffer.body.size()));
    // Returning less than given ends the transfer: nothing past the limit is read.
    return buffer.body.size() >= buffer.limit ? 0 : length;
}

/** How often a fetch that waits on the network looks whether it is still wanted. */
constexpr int stopLookMilliseconds = 50;

bool fetchStopped(const std::atomic<bool>* cancel)
{
    return BackgroundJobRegistry::processWide().stopRequested() || (cancel != nullptr && cancel->load());
}

int abortWhenStopped(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return fetchStopped(static_cast<const std::atomic<bool>*>(cancel)) ? 1 : 0;
}

/** Runs the transfer, looking every 50 ms whether it is still wanted (a silent server never wakes the transfer
    up); the transfer's own result, or an abort. */
CURLcode performUnlessStopped(CURL* curl, const std::atomic<bool>* cancel)
{
    CURLM* multi = curl_multi_init();
    if (multi == nullptr)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(multi, curl) == CURLM_OK)
    {
        int running = 1;
        while (!fetchStopped(cancel))
        {
            if (curl_multi_perform(multi, &running) != CURLM_OK)
            {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0)
            {
                int left = 0;
                result = CURLE_FAILED_INIT;
                while (const CURLMsg* message = curl_multi_info_read(multi, &left))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                        result = message->data.result;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, stopLookMilliseconds, nullptr);
        }
        curl_multi_remove_handle(multi, curl);
    }
    curl_multi_cleanup(multi);
    return result;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

bool isPackagedApp()
{
    // Only a Windows store package updates itself; nothing of this system installs as one.
    return false;
}

bool isUpdateCheckDue(std::int64_t now, std::int64_t last)
{
    return last <= 0 || now < last || now - last > 86399;
}

bool isValidVersion(const std::string& text)
{
    int dots = 0;
    int digits = 0;
    for (char c : text)
    {
        if (c == '.')
        {
            if (digits == 0)
                return false;
            ++dots;
            digits = 0;
        }
        else if (c >= '0' && c <= '9')
        {
            if (++digits > 5)
                return false;
        }
        else
        {
            return false;
        }
    }
    return dots == 2 && digits > 0;
}

std::string extractJsonVersion(const std::string& text)
{
    const std::string key = "\"version\"";
    std::size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    while (at < text.size() && isJsonBlank(text[at]))
        ++at;
    if (at >= text.size() || text[at] != ':')
        return {};
    ++at;
    while (at < text.size() && isJsonBlank(text[at]))
        ++at;
    if (at >= text.size() || text[at] != '"')
        return {};
    const std::size_t end = text.find('"', ++at);
    if (end == std::string::npos)
        return {};
    std::string value = text.substr(at, end - at);
    return isValidVersion(value) ? value : std::string();
}

bool isNewerVersion(const std::string& latest, const std::string& current, const std::string& dismissed)
{
    if (!isValidVersion(latest) || compareVersions(latest, current) <= 0)
        return false;
    return !(isValidVersion(dismissed) && compareVersions(latest, dismissed) <= 0);
}

juce::URL configuredUpdateFeed()
{
    const juce::String configured = getSetting("updateFeedUrl").trim();
    return configured.isEmpty() ? updateFeedUrl() : juce::URL(configured);
}

bool isFetchableFeed(const juce::URL& feed)
{
    const juce::String scheme = feed.getScheme().toLowerCase();
    return (scheme == "http" || scheme == "https") && feed.getDomain().isNotEmpty();
}

juce::String fetchLatestVersion(const juce::URL& feed, const FeedFetchLimits& limits, const std::atomic<bool>* cancel)
{
    if (!isFetchableFeed(feed) || limits.maxBytes == 0)
        return {};
    initialiseCurlOnce();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return {};

    FetchBuffer buffer;
    buffer.limit = limits.maxBytes;
    const std::string address = feed.toString(true).toStdString();
    // http and https only, for the redirects as well (never file:, ftp: or anything else the library knows).
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.wholeFetch.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = performUnlessStopped(curl, cancel);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    // A whole answer, or one cut at the byte limit; only a 200 answer is searched (an error page is not a feed).
    const bool cutAtLimit = result == CURLE_WRITE_ERROR && buffer.body.size() >= buffer.limit;
    if ((result != CURLE_OK && !cutAtLimit) || status != 200)
        return {};
    return juce::String::fromUTF8(extractJsonVersion(buffer.body).c_str());
}
} // namespace quillon

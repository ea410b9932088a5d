#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include <juce_core/juce_core.h>

#include "editor/product_version.h"

namespace quillon
{
/** The version this build is. */
inline constexpr const char* currentVersion = productVersion;

/** True when the process runs as an installed package that updates itself (never on this system's builds). */
bool isPackagedApp();

/** A check is due when none was made (`last` <= 0), the clock was set back, or more than 86399 s have passed. */
bool isUpdateCheckDue(std::int64_t now, std::int64_t last);

/** Three groups of 1 to 5 decimal digits separated by ".", nothing else. */
bool isValidVersion(const std::string& text);

/** The value of the first "version" key of a JSON text when it is a quoted valid version; else empty. Escapes
    are not interpreted and later occurrences of the key are never looked at. */
std::string extractJsonVersion(const std::string& text);

/** `latest` is a valid version above `current` and not at or below a valid `dismissed` one. */
bool isNewerVersion(const std::string& latest, const std::string& current, const std::string& dismissed);

/** The feed the settings name ("updateFeedUrl"), else the maker's own. */
juce::URL configuredUpdateFeed();

/** Only http and https addresses with a host are ever fetched. */
bool isFetchableFeed(const juce::URL& feed);

/** The bounds of one fetch of the feed. */
struct FeedFetchLimits
{
    std::chrono::milliseconds connectTimeout{8000};
    long maxRedirects = 2;
    std::size_t maxBytes = 4096;
    /** The whole fetch ends by then, however slowly the server sends. */
    std::chrono::milliseconds wholeFetch{15000};
};

/** Fetches the feed (a GET without extra headers, over http or https only, redirects too) within the limits
    and returns the version of a 200 answer's first bytes, or empty: no answer, another status, too many
    redirects, a time-out or no valid version. Nothing of the answer but the version text is kept. Job thread;
    gives up within about 50 ms, with nothing, once `cancel` (when given) is set or every job is told to stop. */
juce::String fetchLatestVersion(const juce::URL& feed, const FeedFetchLimits& limits = {},
                                const std::atomic<bool>* cancel = nullptr);
} // namespace quillon

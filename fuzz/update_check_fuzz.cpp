// The update check's reading of the feed's answer on any bytes: the version taken from the part of the answer a
// fetch keeps, compared with this build's version and with a dismissed version taken from the input's first line
// (any text, as a hand-edited settings file may hold), and the releases it would show.
#include <cstdint>
#include <string>

#include "editor/release_history.h"
#include "editor/update_check.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    using fuzzing::check;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string answer = input.substr(0, FeedFetchLimits{}.maxBytes);
    const std::string dismissed = input.substr(0, input.find('\n'));

    const std::string latest = extractJsonVersion(answer);
    check(latest.empty() || isValidVersion(latest), "the answer gave an invalid version");
    check(latest.empty() || answer.find('"' + latest + '"') != std::string::npos,
          "the version is not quoted in the answer");

    const bool newer = isNewerVersion(latest, currentVersion, dismissed);
    check(!newer || compareVersions(latest, currentVersion) > 0, "an older version is offered");
    check(!newer || !isValidVersion(dismissed) || compareVersions(latest, dismissed) > 0,
          "a dismissed version is offered");
    check(!isNewerVersion(latest, latest, {}), "a version is newer than itself");
    check(compareVersions(latest, dismissed) == -compareVersions(dismissed, latest),
          "versions compare differently one way and the other");

    for (const ReleaseNote& note : releasesUpTo(latest.empty() ? dismissed : latest))
        check(compareVersions(note.version, latest.empty() ? dismissed : latest) <= 0, "a later release is shown");
    (void) formatReleaseDate(dismissed, 0);
    (void) formatReleaseDate(dismissed, 1);
    return 0;
}

#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillon
{
/** One release of the program, as the "What's new" overlay shows it. All texts are UTF-8. */
struct ReleaseNote
{
    std::string version; ///< three numbers separated by "."
    std::string date;    ///< "YYYY-MM-DD", or empty when not given
    std::string titleEn;
    std::string titleFr;
    std::vector<std::pair<std::string, std::string>> items; ///< the changes, (English, French), in order
};

/** The built-in history of releases, newest first; built on first use from any thread, never changed. */
const std::vector<ReleaseNote>& releaseHistory();

/** Copies of the releases the given version covers (none newer than it), newest first. When the version
    is 1.0.0 or later, releases older than 1.0.0 are left out as well. */
std::vector<ReleaseNote> releasesUpTo(const std::string& version);

/** -1 when version a is older than b, 1 when newer, 0 when equal. Each text is read as up to three fields
    separated by "." (further fields are ignored, a missing one is empty); a field counts as the number at
    its start as the C library reads one (blanks skipped, an optional sign, digits up to any other
    character, 0 without digits), limited to the int range; fields are compared in order. */
int compareVersions(const std::string& a, const std::string& b);

/** The date "YYYY-MM-DD" in words, "1er mars 2025" in French (language 1), "March 1, 2025" otherwise;
    empty unless the text has exactly 10 bytes with "-" at bytes 4 and 7, a month of 1 to 12 and a day of
    1 to 31 (the day is not checked against the month, the year not at all). */
std::string formatReleaseDate(const std::string& date, int language);
} // namespace quillon

#pragma once

namespace quillon
{
/** The running version of the program: the window's version label, the About card, the release notes shown
    up to it and the update check. */
inline constexpr const char* productVersion = "1.2.0";

/** The year of the maker's ownership notice on the About card, kept with the version it belongs to. */
inline constexpr int copyrightYear = 2026;
} // namespace quillon

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::testing
{
/** The first executable of that name in the folders of PATH ("/usr/bin:/bin" when it is unset), or nothing when
    it is not installed. Empty entries of PATH are skipped: they would mean the working folder. */
std::optional<std::filesystem::path> findInstalledProgram(const std::string& name);
} // namespace quillon::testing

/*
 * Looks a program up by trying its name in each folder of PATH, in order.
 */
#include "support/installed_program.h"

#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace quillon::testing
{
std::optional<std::filesystem::path> findInstalledProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // A PATH that is set but empty does not get the default: it yields no folder, so nothing is
    // found.
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        if (folder.empty())
            continue;
        const auto candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}
} // namespace quillon::testing

#include "support/temporary_settings.h"

#include <stdexcept>

namespace quillon::testing
{
namespace
{
// Without its own folder the test would fall back to the user's settings: it stops instead.
std::string configHomeOf(const TemporaryFolder& folder)
{
    if (folder.path().empty())
        throw std::runtime_error("cannot make a temporary configuration folder");
    return (folder.path() / "config").string();
}
} // namespace

TemporarySettings::TemporarySettings() : configHome("XDG_CONFIG_HOME", configHomeOf(folder)) {}
} // namespace quillon::testing

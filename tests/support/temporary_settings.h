#pragma once

#include "support/scoped_environment.h"
#include "support/temporary_folder.h"

#include <filesystem>

namespace quillon::testing
{
/** Points the program's settings at a fresh, empty configuration folder (through $XDG_CONFIG_HOME) while it
    lives, so that a test never reads or writes the user's own settings. */
class TemporarySettings
{
  public:
    TemporarySettings();

    /** The configuration folder standing for $XDG_CONFIG_HOME. */
    std::filesystem::path configFolder() const { return folder.path() / "config"; }
    /** Where the settings file is read and written. */
    std::filesystem::path settingsPath() const { return configFolder() / "Brennick" / "Quillon" / "settings.cfg"; }

  private:
    TemporaryFolder folder;
    ScopedEnvironmentVariable configHome;
};
} // namespace quillon::testing

#pragma once

#include <filesystem>

namespace quillon::testing
{
/** A private folder in the system's temporary folder, removed with everything in it when the object goes.
    The path is empty when the folder could not be made. */
class TemporaryFolder
{
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
} // namespace quillon::testing

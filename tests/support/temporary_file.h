#pragma once

#include <filesystem>
#include <string>

namespace quillon::testing
{
/** A file in the system's temporary folder, removed when the object goes. */
class TemporaryFile
{
  public:
    /** A fresh path ending in the suffix (UTF-8); nothing is written yet. */
    explicit TemporaryFile(const std::string& suffix = ".wav");
    /** A fresh path holding these bytes. */
    static TemporaryFile withBytes(const std::string& bytes, const std::string& suffix = ".wav");

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }
    /** The path as a UTF-8 string, as the readers take it. */
    std::string utf8() const;

  private:
    std::filesystem::path path_;
};
} // namespace quillon::testing

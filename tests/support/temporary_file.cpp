/*
 * Hands out paths in the temporary folder that differ within a run by a counter and between runs
 * by a random number. The object holding a path removes the file when it goes, and a move hands
 * that duty on.
 */
#include "support/temporary_file.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quillon::testing
{
namespace
{
std::filesystem::path freshPath(const std::string& suffix)
{
    static std::atomic<unsigned> counter{0};
    static const auto run = std::random_device{}();
    const auto name = "quillon-test-" + std::to_string(run) + "-" + std::to_string(counter++) + suffix;
    return std::filesystem::temp_directory_path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
}
} // namespace

TemporaryFile::TemporaryFile(const std::string& suffix) : path_(freshPath(suffix)) {}

TemporaryFile TemporaryFile::withBytes(const std::string& bytes, const std::string& suffix)
{
    // Owns the path before anything is written, so a failed write that throws still removes the
    // file.
    TemporaryFile file(suffix);
    std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.path().string());
    return file;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_))
{
    // A moved-from path may keep its text; emptied, it stops the source's destructor from removing
    // the file.
    other.path_.clear();
}

TemporaryFile::~TemporaryFile()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    // With an error code, remove reports a failure without throwing out of the destructor.
    std::filesystem::remove(path_, ignored);
}

std::string TemporaryFile::utf8() const
{
    const auto text = path_.u8string();
    return std::string(text.begin(), text.end());
}
} // namespace quillon::testing

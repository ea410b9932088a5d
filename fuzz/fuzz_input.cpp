/*
 * Gives fuzz targets input by path and scratch space, and stops the process on a broken promise.
 * One memory file is shared by all calls, so a path from fileWithBytes shows the newest input
 * only, and calls must not overlap. Scratch folders are listed as they are made and deleted by an
 * exit handler.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace quillon::fuzzing
{
namespace
{
int memoryFile()
{
    // Stays open for the life of the process, because the returned path names this descriptor.
    static const int descriptor = []
    {
        const int fd = memfd_create("quillon-fuzz-input", MFD_CLOEXEC);
        if (fd < 0)
        {
            std::perror("memfd_create");
            std::abort();
        }
        return fd;
    }();
    return descriptor;
}

std::vector<std::filesystem::path>& scratchFolders()
{
    static std::vector<std::filesystem::path> folders;
    return folders;
}

void removeScratchFolders()
{
    std::error_code ignored;
    for (const auto& folder : scratchFolders())
        std::filesystem::remove_all(folder, ignored);
}
} // namespace

std::string fileWithBytes(const std::uint8_t* data, std::size_t size)
{
    const int fd = memoryFile();
    // Dropping the old content first keeps a 10-byte input from ending in the tail of an earlier
    // 100-byte one.
    if (ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t written = 0;
    while (written < size)
    {
        // pwrite may store fewer bytes than asked, so the loop continues from the count so far.
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

std::filesystem::path scratchFolder(const std::string& stem)
{
    static std::once_flag registered;
    // The list first, so that it is destroyed after the handler that reads it has run.
    std::call_once(registered, [] { scratchFolders().reserve(4); std::atexit(removeScratchFolders); });
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    auto folder = base / ("quillon-fuzz-" + stem + "-" + std::to_string(::getpid()));
    std::error_code ignored;
    // Clears what an earlier process with the same id, or an earlier call with this stem, left
    // there.
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    scratchFolders().push_back(folder);
    return folder;
}

void check(bool condition, const char* broken)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", broken);
    // abort skips exit handlers, so scratch folders stay on disk.
    std::abort();
}
} // namespace quillon::fuzzing

/*
 * Reads whole files up to a size limit and replaces files so that their name leads to either the
 * old content or the complete new one. A replacement is written to a temporary sibling, synced,
 * then renamed over the target. The target's folder must exist by then, which
 * `createPrivateFolders` can arrange; that function reports no failure, while the reader and the
 * writer return an empty optional or false.
 */
#include "editor/whole_file_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon
{
namespace
{
/** Closes a descriptor when it goes. */
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// `write` may accept fewer bytes than offered, so the loop goes on with the rest. A count of 0 is
// a failure, or the loop might never end.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}
} // namespace

bool isExistingFolder(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates missing parents first, by recursion: for "/a/b/c", "/a", then "/a/b", then the folder
// itself. Folders already there keep their mode.
void createPrivateFolders(const std::string& folder)
{
    if (folder.empty() || isExistingFolder(folder))
        return;
    const std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        createPrivateFolders(folder.substr(0, slash));
    ::mkdir(folder.c_str(), 0700);
}

std::optional<std::string> readBoundedRegularFile(const std::string& path, std::size_t maxBytes)
{
    if (path.empty())
        return std::nullopt;
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the type check on the
    // opened descriptor then rejects it.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status
    {
    };
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > static_cast<off_t>(maxBytes))
        return std::nullopt;

    // Room for the size the file has now, and more only as it grows (a folder of small files costs their size,
    // not the limit's, each); one byte more than the limit shows that it grew past it while read.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (filled <= maxBytes)
    {
        // With a 10-byte file and a limit of 100 the buffer starts at 11, so the end shows without
        // growing it; a file that keeps growing takes it to 22, 44, 88 and at last 101.
        if (filled == bytes.size())
            bytes.resize(std::min(2 * bytes.size(), maxBytes + 1));
        const ssize_t count = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maxBytes)
        return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

bool replaceFileWhole(const std::string& target, std::string_view bytes, const std::string& temporaryExtension)
{
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = target.substr(0, slash);
    const std::string name = target.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = !temporaryExtension.empty() ? temporaryExtension
                                  : dot == std::string::npos  ? std::string()
                                                              : name.substr(dot);

    std::random_device randomSource;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        char hex[16];
        const auto [end, error] = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(randomSource()), 16);
        (void)error;
        // "settings.json" may become ".settings_temp3f2a.json". It shares the target's folder
        // because `rename` cannot cross file systems.
        const std::string temporary = folder + "/." + stem + "_temp" + std::string(hex, end) + extension;

        // O_EXCL refuses a name already in use, so another file is never overwritten; that clash
        // alone leads to a new attempt.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;

        // Synced before the rename, so that a crash cannot leave the target's name on content that
        // never reached the disk.
        const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
        // A statement of its own, so the descriptor is closed even when writing failed.
        const bool closed = ::close(fd) == 0;
        if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}
} // namespace quillon

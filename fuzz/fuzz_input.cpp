#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace quillon::fuzzing
{
namespace
{
int memoryFile()
{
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
} // namespace

std::string fileWithBytes(const std::uint8_t* data, std::size_t size)
{
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0)
        std::abort();
    std::size_t written = 0;
    while (written < size)
    {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}
} // namespace quillon::fuzzing

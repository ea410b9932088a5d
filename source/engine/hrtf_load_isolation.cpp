/*
 * Runs a load callback in a forked child process, so that a crash or hang inside it ends the child
 * and not the host. The child serialises its result into a pipe; the parent reads until the pipe
 * closes or the time is up, reaps the child, and accepts the bytes only after a normal exit and a
 * full check. Writer and Reader share no schema, so the serialising and deserialising functions
 * must handle the same fields in the same order. Where no fork is available, or the pipe or fork
 * fails, the callback runs directly in the calling process.
 */
#include "engine/hrtf_load_isolation.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#define QUILLON_HAS_FORK 1
#endif

namespace quillon
{
namespace
{
constexpr std::uint32_t resultMagic = 0x51485253; // "QHRS"
constexpr std::uint32_t maximumTextBytes = 1u << 20;
constexpr std::uint32_t maximumPairs = 4096;

// Values are stored in the machine's own byte order and sizes. That suffices because both ends are
// the same program on the same machine; the bytes are not meant as a file format.
class Writer
{
  public:
    template <typename T> void value(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* raw = reinterpret_cast<const char*>(&v);
        bytes.append(raw, sizeof v);
    }
    // The length goes first, as a 32-bit count, so texts may contain any byte.
    void text(const std::string& s)
    {
        value(static_cast<std::uint32_t>(s.size()));
        bytes.append(s);
    }
    void samples(const std::vector<float>& v)
    {
        value(static_cast<std::uint32_t>(v.size()));
        bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
    }
    std::string bytes;
};

// Each read checks the remaining bytes first, so `position` never passes the end and the
// subtraction cannot wrap. A failed read may already have consumed a length, so the caller has to
// give up. The source string is held by reference and must outlive the reader.
class Reader
{
  public:
    explicit Reader(const std::string& source) : bytes(source) {}

    template <typename T> bool value(T& v)
    {
        if (bytes.size() - position < sizeof v)
            return false;
        std::memcpy(&v, bytes.data() + position, sizeof v);
        position += sizeof v;
        return true;
    }
    bool text(std::string& s)
    {
        std::uint32_t size = 0;
        if (!value(size) || size > maximumTextBytes || bytes.size() - position < size)
            return false;
        s.assign(bytes.data() + position, size);
        position += size;
        return true;
    }
    bool samples(std::vector<float>& v, std::uint32_t expected)
    {
        std::uint32_t size = 0;
        // Dividing the remaining bytes avoids an overflow that multiplying the count could cause.
        // The count is checked before the vector is resized.
        if (!value(size) || size != expected || (bytes.size() - position) / sizeof(float) < size)
            return false;
        v.resize(size);
        std::memcpy(v.data(), bytes.data() + position, size * sizeof(float));
        position += size * sizeof(float);
        return true;
    }
    bool atEnd() const { return position == bytes.size(); }

  private:
    const std::string& bytes;
    size_t position = 0;
};

#ifdef QUILLON_HAS_FORK
/** Held from the making of a result pipe until the parent has closed its write end. */
std::mutex forkMutex;

/** A pipe whose two ends close on exec: a program that another thread starts while a load runs must not keep
    the write end open, or the parent would wait for that program instead of the child. */
bool openResultPipe(int (&fds)[2])
{
#ifdef __linux__
    return ::pipe2(fds, O_CLOEXEC) == 0;
#else
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
#endif
}

/** Gives the crash signals back their default action in the child: a handler of the host (a crash reporter)
    would otherwise run there, and one that waits for the host's other threads would hang the child. */
void restoreDefaultCrashActions()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        ::sigaction(signal, &action, nullptr);
}

// A pipe may take only part of the data at once, and the write blocks while the pipe is full,
// until the parent reads on. An interrupted write is simply repeated.
bool writeAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

/** The child's whole life: it only loads, writes and leaves (no exit handlers, no flushing of the parent's
    streams). */
[[noreturn]] void runChild(const std::function<HrtfLoadResult()>& load, const int (&fds)[2])
{
    ::close(fds[0]);
    // This must come before the load, which is the part that may crash.
    restoreDefaultCrashActions();
    // The status stays 1 if loading or serialising throws, so the parent discards whatever
    // arrived.
    int status = 1;
    try
    {
        status = writeAll(fds[1], serialiseHrtfLoadResult(load())) ? 0 : 1;
    }
    catch (...)
    {
    }
    ::_exit(status);
}

/** Reads the child's output until it closes the pipe; false on timeout or error. */
bool readAll(int fd, std::string& bytes, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole transfer, so a child that sends a few bytes now and then
    // cannot extend it. The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd descriptor{fd, POLLIN, 0};
        // The wait is capped so that it fits the int poll takes. A return of 0 therefore leads
        // back to the deadline check and is not itself a timeout.
        const int ready = ::poll(&descriptor, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // End of file also arrives when the child crashes, so true means just that the stream
        // ended; the exit status and the deserialiser decide whether the result counts.
        if (n == 0)
            return true;
        // Checked before appending, so the total can exceed 64 MiB by at most one buffer.
        if (bytes.size() > (64u << 20))
            return false; // far more than any finished set needs
        bytes.append(buffer, static_cast<size_t>(n));
    }
}
#endif
} // namespace

std::string serialiseHrtfLoadResult(const HrtfLoadResult& result)
{
    Writer out;
    out.value(resultMagic);
    out.text(result.error);
    out.value(static_cast<std::uint8_t>(result.set ? 1 : 0));
    if (result.set)
    {
        const HrtfSet& set = *result.set;
        out.text(set.title);
        out.text(set.description);
        out.text(set.licence);
        out.text(set.database);
        out.value(static_cast<std::uint8_t>(set.diffuseFieldEqualised));
        out.value(set.diffuseFieldEqMode);
        out.value(static_cast<std::uint8_t>(set.builtIn));
        out.value(set.sampleRate);
        out.value(set.directionCount);
        out.value(set.irLength);
        out.value(static_cast<std::uint32_t>(set.speakerNames.size()));
        for (size_t i = 0; i < set.speakerNames.size(); ++i)
        {
            out.text(set.speakerNames[i]);
            // A name without a pair is sent with empty samples, which the reader refuses because
            // their count differs from the set's response length. Pairs beyond the last name are
            // not sent.
            out.samples(i < set.hrirPairs.size() ? set.hrirPairs[i].left : std::vector<float>());
            out.samples(i < set.hrirPairs.size() ? set.hrirPairs[i].right : std::vector<float>());
        }
    }
    return out.bytes;
}

bool deserialiseHrtfLoadResult(const std::string& bytes, HrtfLoadResult& result)
{
    Reader in(bytes);
    std::uint32_t magic = 0;
    std::uint8_t hasSet = 0;
    // Everything is read into a local object, so `result` is unchanged whenever false is returned.
    HrtfLoadResult read;
    if (!in.value(magic) || magic != resultMagic || !in.text(read.error) || !in.value(hasSet) || hasSet > 1)
        return false;
    if (hasSet == 1)
    {
        auto set = std::make_shared<HrtfSet>();
        std::uint8_t equalised = 0;
        std::uint8_t builtIn = 0;
        std::uint32_t count = 0;
        if (!in.text(set->title) || !in.text(set->description) || !in.text(set->licence) || !in.text(set->database) ||
            !in.value(equalised) || !in.value(set->diffuseFieldEqMode) || !in.value(builtIn) ||
            !in.value(set->sampleRate) || !in.value(set->directionCount) || !in.value(set->irLength) ||
            !in.value(count))
            return false;
        // The range check on the length comes before it is cast to unsigned and used as the
        // expected sample count; the limit on the pair count bounds the loop below.
        if (equalised > 1 || builtIn > 1 || set->irLength < 1 || set->irLength > maximumHrirLength ||
            count > maximumPairs)
            return false;
        set->diffuseFieldEqualised = equalised == 1;
        set->builtIn = builtIn == 1;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            HrirPair pair;
            const auto length = static_cast<std::uint32_t>(set->irLength);
            if (!in.text(name) || !in.samples(pair.left, length) || !in.samples(pair.right, length))
                return false;
            set->speakerNames.push_back(std::move(name));
            set->hrirPairs.push_back(std::move(pair));
        }
        read.set = std::move(set);
    }
    // Exactly one of set and error text must be present: neither or both is refused, as are bytes
    // left over after the last field.
    if (!in.atEnd() || (read.set == nullptr) == read.error.empty())
        return false;
    result = std::move(read);
    return true;
}

HrtfLoadResult loadInChildProcess(const std::function<HrtfLoadResult()>& load, const std::string& failureText,
                                  std::chrono::milliseconds timeout)
{
#ifdef QUILLON_HAS_FORK
    int fds[2];
    pid_t child = -1;
    {
        // No other load forks while this pipe's write end is open here: its child would hold that end too, and
        // this load would wait for that child as well.
        const std::lock_guard lock(forkMutex);
        // If the pipe cannot be made, `child` keeps its -1 and the load runs in this process
        // instead.
        if (openResultPipe(fds))
        {
            child = ::fork();
            // The child never returns from this call, so it neither releases the copied lock nor
            // runs any of the parent's code below.
            if (child == 0)
                runChild(load, fds);
            ::close(fds[1]);
            // The write end has to be closed in the parent, or its own copy would keep the pipe
            // open and end of file would never come.
            if (child < 0)
                ::close(fds[0]);
        }
    }
    if (child < 0)
        return load();

    std::string bytes;
    // Reading has to come before waiting: a child whose result exceeds the pipe's capacity blocks
    // until it is read, and would never exit.
    const bool complete = readAll(fds[0], bytes, timeout);
    ::close(fds[0]);
    // After a timeout or a read error the child may still be running, and the wait below would
    // last as long as it does.
    if (!complete)
        ::kill(child, SIGKILL);
    int status = 0;
    // Waiting also removes the ended child from the process table, so this runs on success and
    // failure alike.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    HrtfLoadResult result;
    // A load that fails in an orderly way also passes here and returns its own error text;
    // `failureText` covers a crash, a timeout, an exception or unusable bytes.
    if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0 && deserialiseHrtfLoadResult(bytes, result))
        return result;
    return HrtfLoadResult{nullptr, failureText};
#else
    (void)failureText;
    (void)timeout;
    return load();
#endif
}
} // namespace quillon

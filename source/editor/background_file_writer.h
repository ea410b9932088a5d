#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillon
{
/** Replaces files whole on a thread of its own, so that the caller (the message thread) never waits for the
    disk. A file given new bytes again before its write started is written once, with the newest bytes. Until
    they are in the file, the bytes are pending: a read of that file must prefer them. The destructor writes
    everything still pending. */
class BackgroundFileWriter
{
  public:
    /** `write` replaces the file at the path with the bytes (false when it failed); `onFailure` is told the path
        of a failed write, on the writer's thread. */
    BackgroundFileWriter(std::function<bool(const std::string& path, const std::string& bytes)> write,
                         std::function<void(const std::string& path)> onFailure);
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    /** Queues the file's new bytes; returns at once. */
    void replace(const std::string& path, std::string bytes);

    /** True while bytes given for the path are not yet in its file (written or failed). */
    bool isPending(const std::string& path) const;

    /** Waits until everything queued so far is written (or its write failed). */
    void flush();

  private:
    struct Pending
    {
        std::string path;
        std::optional<std::string> bytes; ///< empty once taken by a write that still runs
    };

    void run();

    const std::function<bool(const std::string&, const std::string&)> write;
    const std::function<void(const std::string&)> onFailure;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    std::vector<Pending> pending; ///< one entry a file, in the order of their first change
    bool stopping = false;
    std::thread thread;
};
} // namespace quillon

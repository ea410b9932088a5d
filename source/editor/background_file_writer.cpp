#include "editor/background_file_writer.h"

#include <algorithm>

namespace quillon
{
BackgroundFileWriter::BackgroundFileWriter(std::function<bool(const std::string&, const std::string&)> writeFile,
                                           std::function<void(const std::string&)> failed)
    : write(std::move(writeFile)), onFailure(std::move(failed))
{
}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void BackgroundFileWriter::replace(const std::string& path, std::string bytes)
{
    {
        const std::lock_guard lock(mutex);
        // An entry whose bytes a running write took gets a second entry: the newest bytes follow that write.
        const auto same = std::find_if(pending.begin(), pending.end(),
                                       [&](const Pending& entry) { return entry.path == path && entry.bytes; });
        if (same != pending.end())
            same->bytes = std::move(bytes);
        else
            pending.push_back({path, std::move(bytes)});
        // Started with the first write, so that a program that never saves has no thread for it.
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

bool BackgroundFileWriter::isPending(const std::string& path) const
{
    const std::lock_guard lock(mutex);
    return std::any_of(pending.begin(), pending.end(), [&](const Pending& entry) { return entry.path == path; });
}

void BackgroundFileWriter::flush()
{
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return pending.empty(); });
}

void BackgroundFileWriter::run()
{
    std::unique_lock lock(mutex);
    for (;;)
    {
        wake.wait(lock, [this] { return stopping || !pending.empty(); });
        if (pending.empty())
            return; // stopping with nothing left to write

        const std::string path = pending.front().path;
        const std::string bytes = std::move(*pending.front().bytes);
        pending.front().bytes.reset();
        lock.unlock();
        const bool written = write(path, bytes);
        if (!written && onFailure)
            onFailure(path);
        lock.lock();
        pending.erase(pending.begin());
        settled.notify_all();
    }
}
} // namespace quillon

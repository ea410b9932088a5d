#include "editor/settings_file_writer.h"

#include "editor/whole_file_io.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quillon
{
bool writeSettingChanges(const std::string& path, const std::vector<SettingChange>& changes, std::size_t maxBytes)
{
    const std::string lockPath = path + ".lock";
    // Non-blocking open: a FIFO put in the lock's place cannot hold the writer.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    int locked = -1;
    do
        locked = ::flock(lock, LOCK_EX);
    while (locked != 0 && errno == EINTR);

    bool written = false;
    if (locked == 0)
    {
        std::string text = readBoundedRegularFile(path, maxBytes).value_or(std::string());
        for (const SettingChange& change : changes)
            if (std::string changed = withSettingChanged(text, change); changed.size() <= maxBytes)
                text = std::move(changed);
        written = replaceFileWhole(path, text);
    }
    ::close(lock); // releases the lock
    return written;
}

SettingsFileWriter::SettingsFileWriter(std::size_t maxBytes) : maxFileBytes(maxBytes) {}

SettingsFileWriter::~SettingsFileWriter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void SettingsFileWriter::change(const std::string& path, SettingChange change)
{
    {
        const std::lock_guard lock(mutex);
        const auto same = std::find_if(unsaved.begin(), unsaved.end(), [&](const Unsaved& entry)
                                       { return entry.path == path && entry.change.key == change.key; });
        if (same != unsaved.end())
        {
            same->change.value = std::move(change.value);
            same->generation = ++nextGeneration;
        }
        else
            unsaved.push_back({path, std::move(change), ++nextGeneration});
        // Started with the first change, so that a program that never writes a setting has no thread for it.
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

std::optional<std::string> SettingsFileWriter::unsavedValue(const std::string& path, std::string_view key) const
{
    const std::lock_guard lock(mutex);
    for (const Unsaved& entry : unsaved)
        if (entry.path == path && entry.change.key == key)
            return entry.change.value;
    return std::nullopt;
}

std::string SettingsFileWriter::withUnsavedChanges(const std::string& path, std::string text) const
{
    const std::lock_guard lock(mutex);
    for (const Unsaved& entry : unsaved)
        if (entry.path == path)
            text = withSettingChanged(text, entry.change);
    return text;
}

void SettingsFileWriter::flush()
{
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return unsaved.empty() && !writing; });
}

void SettingsFileWriter::run()
{
    std::unique_lock lock(mutex);
    for (;;)
    {
        wake.wait(lock, [this] { return stopping || !unsaved.empty(); });
        if (unsaved.empty())
            return; // stopping with nothing left to write

        // One write for every unsaved change of the first file.
        const std::string path = unsaved.front().path;
        std::vector<Unsaved> batch;
        std::vector<SettingChange> changes;
        for (const Unsaved& entry : unsaved)
            if (entry.path == path)
            {
                batch.push_back(entry);
                changes.push_back(entry.change);
            }
        writing = true;
        lock.unlock();
        // A failed write is not tried again: as with any failed write, the file keeps its previous content.
        writeSettingChanges(path, changes, maxFileBytes);
        lock.lock();
        writing = false;

        // A key changed again while the file was written stays unsaved for the next write.
        std::erase_if(unsaved, [&](const Unsaved& entry)
                      { return std::any_of(batch.begin(), batch.end(), [&](const Unsaved& written)
                                           { return written.path == entry.path && written.change.key == entry.change.key &&
                                                    written.generation == entry.generation; }); });
        settled.notify_all();
    }
}
} // namespace quillon

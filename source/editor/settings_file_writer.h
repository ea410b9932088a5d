#pragma once

#include "editor/settings_text.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillon
{
/** Under the advisory lock "<file>.lock" beside the settings file (so that the standalone program and every
    plug-in instance take turns): reads the file's current content, makes the changes in order and replaces the
    file whole. A change that would make the file larger than `maxBytes` is left out. False when the lock or the
    replacement failed. */
bool writeSettingChanges(const std::string& path, const std::vector<SettingChange>& changes, std::size_t maxBytes);

/** Writes settings changes to their files on a thread of its own, so that the caller (the message thread) never
    waits for the disk. Changes made while a write runs are gathered into the next one: during a slider drag the
    file is replaced as often as the disk allows, with the newest values. Until a change is in its file, it is an
    unsaved value that reads must prefer to the file's. The destructor writes everything still unsaved. */
class SettingsFileWriter
{
  public:
    SettingsFileWriter(std::size_t maxFileBytes);
    ~SettingsFileWriter();
    SettingsFileWriter(const SettingsFileWriter&) = delete;
    SettingsFileWriter& operator=(const SettingsFileWriter&) = delete;

    /** Queues the change of the file at `path`; returns at once. */
    void change(const std::string& path, SettingChange change);

    /** The value of the key not yet in the file at `path`, unchanged (not trimmed). */
    std::optional<std::string> unsavedValue(const std::string& path, std::string_view key) const;

    /** The text with the unsaved changes of the file at `path` made, as the file will read once written. */
    std::string withUnsavedChanges(const std::string& path, std::string text) const;

    /** Waits until every change queued so far is written (or its write failed). */
    void flush();

  private:
    struct Unsaved
    {
        std::string path;
        SettingChange change;
        std::uint64_t generation = 0;
    };

    void run();

    const std::size_t maxFileBytes;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable settled;
    std::vector<Unsaved> unsaved; ///< one entry a key and file, in the order of their first change
    std::uint64_t nextGeneration = 0;
    bool writing = false;
    bool stopping = false;
    std::thread thread;
};
} // namespace quillon

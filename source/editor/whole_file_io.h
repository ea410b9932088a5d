#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillon
{
/** True when the path names a folder (a link to one counts). */
bool isExistingFolder(const std::string& path);

/** Creates the folder and its missing parents, private to the user as the XDG rules ask; failures are left to
    the write that follows. */
void createPrivateFolders(const std::string& folder);

/** The bytes of a regular file of at most `maxBytes`; nothing for anything else (missing, larger, growing past
    the limit while read, a FIFO, a device or a link to one, a folder, unreadable). The open never blocks and
    never takes a controlling terminal. */
std::optional<std::string> readBoundedRegularFile(const std::string& path, std::size_t maxBytes);

/** Writes the bytes to a fresh hidden file beside the target (".<stem>_temp<hex><extension>", created
    exclusively, never through an existing name or link), flushes it to the disk and renames it over the
    target in one step, so that the target is either the old or the new file, whole. `temporaryExtension`
    empty keeps the target's extension. A link in the target's place is replaced, never written through.
    False when anything failed; the temporary file is then removed. */
bool replaceFileWhole(const std::string& target, std::string_view bytes, const std::string& temporaryExtension = {});
} // namespace quillon

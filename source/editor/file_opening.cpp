/*
 * Checks which paths the editor may open and prepares the texts and lists that go with an opened
 * file. The extension tests look at the path's text alone, while the regular-file test asks the
 * file system. For the summary line, tags are counted in the axml text without parsing it, and the
 * counts are then put into words. The parse-start hook is the one piece of shared state, and a
 * mutex guards it.
 */
#include "editor/file_opening.h"

#include <mutex>
#include <system_error>
#include <filesystem>

namespace quillon
{
juce::String lowerCaseExtension(const juce::String& path)
{
    // The dot is part of the result: "a/Mix.WAV" gives ".wav". In "my.folder/mix" the last dot
    // lies before the last slash, so there is no extension.
    const int dot = path.lastIndexOfChar('.');
    if (dot < 0 || dot < path.lastIndexOfChar('/'))
        return {};
    return path.substring(dot).toLowerCase();
}

bool isContainerExtension(const juce::String& extension)
{
    return extension == ".mp4" || extension == ".m4a" || extension == ".mov";
}

bool acceptsDraggedFiles(const juce::StringArray& paths)
{
    if (paths.size() != 1)
        return false;
    const juce::String extension = lowerCaseExtension(paths[0]);
    return extension == ".wav" || extension == ".bwf" || extension == ".bw64" || isContainerExtension(extension);
}

bool isRegularFile(const juce::File& file)
{
    if (file == juce::File())
        return false;
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    const std::filesystem::path path(file.getFullPathName().toStdString());
    return std::filesystem::is_regular_file(path, error) && !error;
}

namespace
{
bool isTagEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/';
}
} // namespace

int countTagOccurrences(const std::string& text, const std::string& tag)
{
    if (tag.empty())
        return 0;
    int count = 0;
    std::size_t from = 0;
    while (true)
    {
        const std::size_t found = text.find(tag, from);
        if (found == std::string::npos)
            break;
        const std::size_t end = found + tag.size();
        if (end < text.size() && isTagEnd(text[end]))
        {
            ++count;
            from = end + 1;
        }
        else
        {
            from = end;
        }
    }
    return count;
}

FileSummaryCounts summaryCounts(const std::string& axml, int chnaTrackCount)
{
    return {chnaTrackCount, countTagOccurrences(axml, "<audioObject"), countTagOccurrences(axml, "<audioContent"),
            countTagOccurrences(axml, "<audioProgramme")};
}

juce::String fileSummaryLine(const juce::String& fileName, const FileSummaryCounts& counts, bool french)
{
    return fileName + "  -  " + juce::String(counts.tracks) + (french ? " pistes, " : " tracks, ")
           + juce::String(counts.objects) + (french ? " objets, " : " objects, ") + juce::String(counts.contents)
           + (french ? " contenus, " : " contents, ") + juce::String(counts.programmes) + " programme(s)";
}

juce::StringArray withRecentFile(const juce::StringArray& list, const juce::String& path)
{
    if (path.containsAnyOf("|\r\n") || path.trim().isEmpty())
        return list;
    // The new path goes to the front and its older entry is left out: adding B to A, B, C gives B,
    // A, C.
    juce::StringArray result;
    result.add(path);
    for (const juce::String& entry : list)
        if (entry != path && entry.trim().isNotEmpty())
            result.add(entry);
    while (result.size() > maximumRecentFiles)
        result.remove(result.size() - 1);
    return result;
}

namespace
{
std::mutex hookMutex;
std::function<void(const std::string&)>& parseHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}
} // namespace

void setParseJobStartHook(std::function<void(const std::string& path)> hook)
{
    const std::lock_guard lock(hookMutex);
    parseHook() = std::move(hook);
}

void runParseJobStartHook(const std::string& path)
{
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard lock(hookMutex);
        // Copied under the lock and called after its release, so a hook may itself call
        // setParseJobStartHook() without a deadlock.
        hook = parseHook();
    }
    if (hook)
        hook(path);
}
} // namespace quillon

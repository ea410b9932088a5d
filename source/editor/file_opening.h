#pragma once

#include <functional>
#include <string>

#include <juce_core/juce_core.h>

namespace quillon
{
/** The extension of a path, lower-cased: the text from its last "." when that "." lies in the last path
    element, else empty ("/a/b.WAV" gives ".wav", "/a.b/c" gives ""). */
juce::String lowerCaseExtension(const juce::String& path);

/** A drag is accepted when it holds exactly one path whose extension is one of ".wav", ".bwf", ".bw64",
    ".mp4", ".m4a" and ".mov", in any letter case. Only the names are looked at. */
bool acceptsDraggedFiles(const juce::StringArray& paths);

/** Extensions that go to the container branch whatever the file holds. */
bool isContainerExtension(const juce::String& lowerCaseExtension);

/** The path names a regular file (links followed): only such files are opened. A FIFO, a device or a socket
    would block or mislead the readers; a folder is not a file. */
bool isRegularFile(const juce::File& file);

/** The occurrences of an opening tag ("<audioObject") in an XML text, counted byte-wise without overlap:
    a match counts only when an XML blank (space, tab, line feed, carriage return), ">" or "/" follows it, so
    that "<audioObjectIDRef" is no object while a tag broken after its name is. */
int countTagOccurrences(const std::string& text, const std::string& tag);

/** The counts of the status-line summary of a file's metadata. */
struct FileSummaryCounts
{
    int tracks = 0;
    int objects = 0;
    int contents = 0;
    int programmes = 0;
};

/** The objects, contents and programmes of an `axml` text and the `chna` track count. */
FileSummaryCounts summaryCounts(const std::string& axml, int chnaTrackCount);

/** "name  -  4 tracks, 5 objects, 1 contents, 1 programme(s)", in French "4 pistes, 5 objets, 1 contenus";
    plain decimal counts. */
juce::String fileSummaryLine(const juce::String& fileName, const FileSummaryCounts& counts, bool french);

/** The recent-file list after opening a file: the path first, every equal entry (compared exactly: names are
    case-sensitive here) and every blank one dropped, at most `maximumRecentFiles` entries. A path that holds
    the list's separator "|" or a line break cannot be stored and leaves the list as it is. */
juce::StringArray withRecentFile(const juce::StringArray& list, const juce::String& path);

/** Entries of the recent-file list at most. */
inline constexpr int maximumRecentFiles = 8;

/** For tests only: when set (before the parse jobs start), every parse job calls it first on its own thread
    with the path it reads, so that a test can hold one back. */
void setParseJobStartHook(std::function<void(const std::string& path)> hook);
/** Calls the hook, if any (on the job thread). */
void runParseJobStartHook(const std::string& path);
} // namespace quillon

/*
 * Makes real media files by running ffmpeg through the shell. makeMp4Samples checks that the
 * program exists, then passes each entry of the fixed table to makeMp4Sample, which builds one
 * command line and verifies the result. Failures come back as an empty result with the reason in
 * why, so a caller can tell a missing tool from a failed run.
 */
#include "support/mp4_samples.h"

#include <cstdlib>

namespace quillon::testing::mp4
{
namespace
{
/** The text as one single-quoted shell word. */
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes the word, adds an escaped
    // quote and opens the word again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

const std::vector<Mp4Sample>& mp4Samples()
{
    static const std::vector<Mp4Sample> samples{
        {"aac.mp4", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:a aac -b:a 128k"},
        {"aac.m4a", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.5 -ac 2 -c:a aac "
                    "-metadata:s:a:0 language=fra"},
        {"eac3.mp4", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 6 -c:a eac3 -b:a 384k"},
        {"pcm16.mov", "-f lavfi -i sine=sample_rate=48000:duration=1 -ac 2 -c:a pcm_s16le"},
        {"pcm24.mov", "-f lavfi -i sine=sample_rate=48000:duration=0.5 -ac 2 -c:a pcm_s24le"},
        {"pcm96k.mov", "-f lavfi -i sine=sample_rate=96000:duration=0.5 -ac 6 -c:a pcm_s24le"},
        {"fragmented.mp4", "-f lavfi -i sine=sample_rate=48000:duration=2 -ac 2 -c:a aac "
                           "-movflags frag_keyframe+empty_moov"},
        {"video.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -f lavfi -i "
                      "sine=sample_rate=48000:duration=1 -c:v mpeg4 -c:a aac -shortest"},
    };
    return samples;
}

bool ffmpegAvailable()
{
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

std::vector<std::filesystem::path> makeMp4Samples(const std::filesystem::path& folder, std::string& why)
{
    if (!ffmpegAvailable())
    {
        why = "ffmpeg not installed: files from a real muxer not checked";
        return {};
    }
    std::vector<std::filesystem::path> paths;
    for (const auto& sample : mp4Samples())
    {
        // The first failure ends the loop with an empty list; files made before it stay in the
        // folder.
        std::filesystem::path path = makeMp4Sample(folder, sample, why);
        if (path.empty())
            return {};
        paths.push_back(std::move(path));
    }
    return paths;
}

std::filesystem::path makeMp4Sample(const std::filesystem::path& folder, const Mp4Sample& sample, std::string& why)
{
    const auto path = folder / sample.fileName;
    // The arguments are fixed by the tests; only the path comes from outside.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + sample.arguments + " " +
                                shellQuoted(path.string()) + " </dev/null";
    // Both tests count: the exit status rejects a file left by an earlier run, the existence check
    // a run that wrote nothing.
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(path))
    {
        why = "ffmpeg could not make " + sample.fileName;
        return {};
    }
    return path;
}
} // namespace quillon::testing::mp4

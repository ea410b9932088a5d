#pragma once

#include <filesystem>
#include <string>
#include <vector>

/** Short MP4, M4A and MOV files written at test time by Debian's ffmpeg from its synthetic (lavfi) sources. */
namespace quillon::testing::mp4
{
/** One file to make: its name (the extension picks the muxer) and ffmpeg's arguments between the fixed
    options and the output path. */
struct Mp4Sample
{
    std::string fileName;
    std::string arguments;
};

/** The files: AAC in MP4 and in M4A, E-AC-3 5.1 in MP4, PCM in MOV (sound descriptions of versions 0, 1 and
    2), a fragmented MP4 and an MP4 with a video track. */
const std::vector<Mp4Sample>& mp4Samples();

/** True when an `ffmpeg` program is on the path. */
bool ffmpegAvailable();

/** Makes one sample in the folder; its path, or an empty path (and the reason in `why`) when ffmpeg fails. */
std::filesystem::path makeMp4Sample(const std::filesystem::path& folder, const Mp4Sample& sample, std::string& why);

/** Makes every sample in the folder; returns their paths in the order of `mp4Samples`, or an empty list (and
    the reason in `why`) when ffmpeg is absent or fails. */
std::vector<std::filesystem::path> makeMp4Samples(const std::filesystem::path& folder, std::string& why);
} // namespace quillon::testing::mp4

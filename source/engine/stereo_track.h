#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon
{
/** The stereo version of the title under inspection, held whole in memory at the rate of the immersive file.
    Made only by `loadStereoReference` and never changed afterwards: the comparison, the processor and the
    playback engine share one through a reference-counted pointer. */
struct StereoTrack
{
    std::string name;            ///< the file's name: its path after the last separator ('/' or '\\'), UTF-8
    double sampleRate = 0.0;     ///< Hz of the samples held (the rate asked for)
    double fileSampleRate = 0.0; ///< Hz of the file as read
    std::int64_t fileFrames = 0; ///< frames read from the file, at its own rate
    /** Frames its header declares: more than fileFrames when the file was cut short of its header's length. */
    std::int64_t declaredFileFrames = 0;
    std::vector<float> left;     ///< left channel samples
    std::vector<float> right;    ///< right channel samples, as many as left
};
} // namespace quillon

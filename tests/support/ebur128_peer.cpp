/*
 * Feeds interleaved frames to libebur128 in blocks and gathers its readings, with the channel
 * weights first translated into the library's channel positions.
 */
#include "support/ebur128_peer.h"

#include <algorithm>
#include <cmath>

#include <ebur128.h>

namespace quillon::testing
{
namespace
{
// The peer knows channels by position; the positions chosen weigh what ours weigh.
int peerChannelFor(float weight)
{
    // The comparisons are exact: only 1.41f counts as surround, and any other weight except zero
    // is taken as a front channel.
    if (weight == 0.0f)
        return EBUR128_UNUSED;
    return weight == 1.41f ? EBUR128_LEFT_SURROUND : EBUR128_LEFT;
}
} // namespace

PeerReadings measureWithPeer(const float* frames, std::size_t frameCount, const std::vector<float>& weights,
                             double sampleRate, std::size_t callFrames, std::size_t shortTermEvery)
{
    PeerReadings readings;
    const auto channels = static_cast<unsigned>(weights.size());
    ebur128_state* state = ebur128_init(channels, static_cast<unsigned long>(sampleRate),
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (state == nullptr)
        return readings;
    // Positions are set before the first frames, as the library applies the weights while it takes
    // audio in.
    for (unsigned c = 0; c < channels; ++c)
        ebur128_set_channel(state, c, peerChannelFor(weights[c]));
    std::size_t calls = 0;
    for (std::size_t done = 0; done < frameCount;)
    {
        // The last call may be shorter: 10000 frames in calls of 4096 go in as 4096, 4096 and
        // 1808. callFrames must be above zero, or done would never advance.
        const std::size_t n = std::min(callFrames, frameCount - done);
        ebur128_add_frames_float(state, frames + done * channels, n);
        done += n;
        // Testing for zero first keeps the remainder from dividing by zero. With 3, readings
        // follow calls 3, 6, 9 and so on.
        if (shortTermEvery > 0 && ++calls % shortTermEvery == 0)
        {
            double shortTerm = -HUGE_VAL;
            ebur128_loudness_shortterm(state, &shortTerm);
            readings.shortTermLufs.push_back(shortTerm);
        }
    }
    ebur128_loudness_global(state, &readings.integrated);
    ebur128_loudness_range(state, &readings.loudnessRange);
    for (unsigned c = 0; c < channels; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak(state, c, &peak);
        // The library gives a linear amplitude, so 0.5 becomes about -6.02 dB; zero has no finite
        // logarithm and gets -1000.
        readings.truePeakDb.push_back(peak > 0.0 ? 20.0 * std::log10(peak) : -1000.0);
        readings.maxTruePeakDb = std::max(readings.maxTruePeakDb, readings.truePeakDb.back());
    }
    ebur128_destroy(&state);
    return readings;
}
} // namespace quillon::testing

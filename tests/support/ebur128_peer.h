#pragma once

#include <cstddef>
#include <vector>

namespace quillon::testing
{
/** What the independent meter (libebur128, through its public interface) reads of a programme. */
struct PeerReadings
{
    double integrated = -1000.0;       ///< LUFS
    double loudnessRange = 0.0;        ///< LU
    std::vector<double> truePeakDb;    ///< per channel, -1000 for none
    double maxTruePeakDb = -1000.0;    ///< the largest of them
    std::vector<double> shortTermLufs; ///< after every shortTermEvery-th call, when asked for
};

/** Measures interleaved frames with libebur128 set up to weigh each channel as the given BS.1770 weights
    do (1.41 as a surround channel, 1.0 as a front channel, 0 left out), integrated loudness, range and true
    peak on, fed in calls of callFrames frames; with shortTermEvery above 0, the short-term loudness after every
    shortTermEvery-th call is kept too. Needs the program to link libebur128. */
PeerReadings measureWithPeer(const float* frames, std::size_t frameCount, const std::vector<float>& weights,
                             double sampleRate, std::size_t callFrames = 4096, std::size_t shortTermEvery = 0);
} // namespace quillon::testing

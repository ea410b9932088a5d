#pragma once

#include <cstdint>
#include <vector>

namespace quillon::testing
{
/** Samples per channel, channel by channel. */
using PlanarSignal = std::vector<std::vector<float>>;

/** A stretch of a sine programme: its duration and the peak level of the sine in each channel (dBFS; NaN for
    a silent channel). */
struct ToneSegment
{
    double seconds = 0.0;
    std::vector<double> levelsDb;
};

/** The segments one after another as sines of one frequency and start phase, all channels in phase, computed
    in double and stored as float. A fade-in (raised cosine) spares the start the overshoot that a sine
    switched on at a non-zero phase has between its samples. */
PlanarSignal toneProgramme(double sampleRate, double frequency, double phaseDeg,
                           const std::vector<ToneSegment>& segments, double fadeInSeconds = 0.0);

/** A seeded random programme of noise bursts, tones and pauses at varied levels, every channel on its own,
    with now and then a loud passage whose inter-sample peaks exceed its samples. */
PlanarSignal randomProgramme(uint32_t seed, double sampleRate, int channels, double seconds);

/** The planar signal as interleaved frames. */
std::vector<float> interleave(const PlanarSignal& signal);

/** Pointers to the channels of a planar signal, for a planar process call. */
std::vector<const float*> channelPointers(const PlanarSignal& signal);
} // namespace quillon::testing

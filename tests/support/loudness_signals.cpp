/*
 * Generates test signals as one float vector per channel: exact sine programmes, and random ones
 * that depend only on the seed and the other arguments. The random generator draws all its values
 * from one engine in a fixed order, so adding, removing or moving a draw changes everything after
 * it for every seed. Two helpers turn the planar result into interleaved frames or channel
 * pointers.
 */
#include "support/loudness_signals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quillon::testing
{
namespace
{
constexpr double pi = 3.141592653589793;

// Uniform in [0, 1) from the engine's raw output, the same on every standard library.
double uniform(std::mt19937& random)
{
    // Dropping 8 of the 32 bits leaves 0 to 16777215, which a double holds exactly, so the
    // quotient stays just below 1.
    return static_cast<double>(random() >> 8) / 16777216.0;
}

double uniform(std::mt19937& random, double low, double high)
{
    return low + (high - low) * uniform(random);
}
} // namespace

PlanarSignal toneProgramme(double sampleRate, double frequency, double phaseDeg,
                           const std::vector<ToneSegment>& segments, double fadeInSeconds)
{
    size_t channels = 0;
    for (const auto& segment : segments)
        channels = std::max(channels, segment.levelsDb.size());
    PlanarSignal signal(channels);
    const double phase = phaseDeg * pi / 180.0;
    size_t n = 0;
    for (const auto& segment : segments)
    {
        const auto frames = static_cast<size_t>(std::llround(segment.seconds * sampleRate));
        for (size_t c = 0; c < channels; ++c)
        {
            // A segment that lists fewer levels than the widest one leaves the remaining channels
            // silent.
            const double level = c < segment.levelsDb.size() ? segment.levelsDb[c] : NAN;
            // Peak level to amplitude: -20 dB gives 0.1.
            const double amplitude = std::isnan(level) ? 0.0 : std::pow(10.0, level / 20.0);
            auto& samples = signal[c];
            for (size_t i = 0; i < frames; ++i)
                samples.push_back(static_cast<float>(
                    amplitude * std::sin(2.0 * pi * frequency * static_cast<double>(n + i) / sampleRate + phase)));
        }
        // The sine's time runs on across segments, so a change of level does not restart its
        // phase.
        n += frames;
    }
    const auto fadeFrames = static_cast<size_t>(std::llround(fadeInSeconds * sampleRate));
    // The gain rises from 0 at the first frame through 0.5 halfway. With no fade the loop body
    // never runs, so nothing is divided by zero.
    for (auto& samples : signal)
        for (size_t i = 0; i < std::min(fadeFrames, samples.size()); ++i)
            samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(pi * static_cast<double>(i) / fadeFrames));
    return signal;
}

PlanarSignal randomProgramme(uint32_t seed, double sampleRate, int channels, double seconds)
{
    std::mt19937 random(seed);
    const auto total = static_cast<size_t>(std::llround(seconds * sampleRate));
    PlanarSignal signal(static_cast<size_t>(channels), std::vector<float>(total, 0.0f));
    size_t start = 0;
    double wanderingDb = -26.0;
    while (start < total)
    {
        // Passages last 2 to 10 seconds, 96000 to 480000 frames at 48 kHz; the last is cut to what
        // remains.
        const auto length = std::min(total - start, static_cast<size_t>(uniform(random, 2.0, 10.0) * sampleRate));
        // Now and then the programme pauses or drops far down, so that the gates have work to do.
        // The level wanders from passage to passage as a programme's would.
        const double roll = uniform(random);
        // The walk moves on even when this passage is a pause or a drop, so the level after it
        // need not match the one before.
        wanderingDb = std::clamp(wanderingDb + uniform(random, -6.0, 6.0), -38.0, -16.0);
        // About 8 in 100 passages are pauses, 8 in 100 are quiet, and the others follow the
        // wandering level.
        const double passageDb = roll < 0.08 ? -200.0 : roll < 0.16 ? uniform(random, -58.0, -48.0) : wanderingDb;
        // Some passages open with a short loud sine near a quarter of the rate in one channel, whose samples
        // miss its crests.
        const int overshootChannel = roll > 0.9 ? static_cast<int>(random() % static_cast<uint32_t>(channels)) : -1;
        for (int c = 0; c < channels; ++c)
        {
            auto* out = signal[static_cast<size_t>(c)].data() + start;
            const double kind = uniform(random);
            const double level = passageDb + uniform(random, -8.0, 0.0);
            // Kinds below 0.1 mute this channel, those up to 0.55 make a tone and the rest noise.
            // A muted channel still runs its branch, with amplitude 0.
            const double amplitude = passageDb <= -200.0 || kind < 0.1 ? 0.0 : std::pow(10.0, level / 20.0);
            if (kind < 0.55)
            {
                // Drawn evenly on a logarithmic scale, so each octave is equally likely: a draw of
                // one half gives 800 Hz, the geometric mean of 40 and 16000.
                const double frequency = std::exp(uniform(random, std::log(40.0), std::log(16000.0)));
                // A rotating phasor: far cheaper than a sine per sample, and exact enough for a test signal.
                const double phase = uniform(random, 0.0, 2.0 * pi);
                const double step = 2.0 * pi * frequency / sampleRate;
                const double cosStep = std::cos(step);
                const double sinStep = std::sin(step);
                double re = amplitude * std::cos(phase);
                double im = amplitude * std::sin(phase);
                for (size_t i = 0; i < length; ++i)
                {
                    out[i] = static_cast<float>(im);
                    // Held apart because the next line still needs the old re; overwriting it
                    // first would spoil the rotation.
                    const double next = re * cosStep - im * sinStep;
                    im = re * sinStep + im * cosStep;
                    re = next;
                }
            }
            else
            {
                // Noise, smoothed by a random one-pole low-pass, with a slow swell.
                const double smoothing = uniform(random, 0.0, 0.95);
                double state = 0.0;
                for (size_t i = 0; i < length; ++i)
                {
                    state = smoothing * state + (1.0 - smoothing) * (2.0 * uniform(random) - 1.0);
                    // One sine cycle per passage, moving the gain between 0.2 and 1.
                    const double swell =
                        0.6 + 0.4 * std::sin(2.0 * pi * static_cast<double>(i) / static_cast<double>(length));
                    // The low-pass scales the power of white noise by (1 - s) / (1 + s). Dividing
                    // by the root of 1 - s leaves 1 / (1 + s), so strong smoothing costs at most
                    // about half the power.
                    out[i] = static_cast<float>(amplitude * 1.7 * swell * state / std::sqrt(1.0 - smoothing));
                }
            }
            if (c == overshootChannel)
            {
                // The burst replaces the first 0.2 s already written for this channel, at a peak
                // that ignores the passage's level. At exactly a quarter of the rate, the
                // 45-degree start puts each sample at 0.707 of the peak, 3 dB below the crest.
                const double peak = uniform(random, 0.4, 0.9);
                const double frequency = sampleRate * uniform(random, 0.2, 0.26);
                const auto burst = std::min(length, static_cast<size_t>(0.2 * sampleRate));
                for (size_t i = 0; i < burst; ++i)
                    out[i] = static_cast<float>(
                        peak * std::sin(2.0 * pi * frequency * static_cast<double>(i) / sampleRate + 0.25 * pi));
            }
        }
        start += length;
    }
    return signal;
}

std::vector<float> interleave(const PlanarSignal& signal)
{
    if (signal.empty())
        return {};
    // The first channel sets the length, so the others must be at least as long.
    const size_t frames = signal[0].size();
    std::vector<float> interleaved(frames * signal.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < signal.size(); ++c)
            interleaved[i * signal.size() + c] = signal[c][i];
    return interleaved;
}

std::vector<const float*> channelPointers(const PlanarSignal& signal)
{
    // The pointers refer to the caller's vectors and hold only while the signal lives and its
    // channels are not resized.
    std::vector<const float*> pointers;
    for (const auto& channel : signal)
        pointers.push_back(channel.data());
    return pointers;
}
} // namespace quillon::testing

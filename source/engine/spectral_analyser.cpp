/*
 * Measures how the power of a signal is spread over half-octave bands as time passes. prepare
 * builds the window, transform and band tables; process writes samples into one ring per channel
 * and, at each completed hop, has analyseFrame transform the rings and append a row of levels.
 * takeFrames moves out the levels together with the band edges, so prepare has to run again before
 * a new series: without edges, frameCount reports 0.
 */
#include "engine/spectral_analyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quillon
{
std::int64_t SpectralFrames::frameCount() const
{
    return bandLowHz.empty() ? 0 : static_cast<std::int64_t>(levels.size() / bandLowHz.size());
}

float bandPowerDb(int count, const float* values)
{
    if (count <= 0 || values == nullptr)
        return SpectralAnalyser::floorDb;
    double sum = 0.0;
    // Levels are added as powers, not as decibels: two values of -20 give 0.01 + 0.01 = 0.02,
    // about -17 dB.
    for (int i = 0; i < count; ++i)
        sum += std::pow(10.0, static_cast<double>(values[i]) / 10.0);
    // Written as a negation so that a NaN sum also gives the floor.
    if (!(sum > 0.0))
        return SpectralAnalyser::floorDb;
    return std::max(SpectralAnalyser::floorDb, static_cast<float>(10.0 * std::log10(sum)));
}

SpectralAnalyser::SpectralAnalyser() = default;

void SpectralAnalyser::prepare(double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    // Zero marks the channel count as open; the next accepted process call fixes it and allocates
    // the rings.
    channelCount = 0;
    rings.clear();
    hopCounter = 0;
    samplesSeen = 0;

    window.resize(frameLength);
    for (int i = 0; i < frameLength; ++i)
        window[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (frameLength - 1)));
    fftReal.assign(frameLength, 0.0f);
    fftImag.assign(frameLength, 0.0f);
    twiddleReal.resize(frameLength / 2);
    twiddleImag.resize(frameLength / 2);
    for (int k = 0; k < frameLength / 2; ++k)
    {
        const double angle = -2.0 * std::numbers::pi * k / frameLength;
        twiddleReal[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
        twiddleImag[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }
    swaps.clear();
    // j counts in bit-reversed order: the inner loop carries from the top bit downwards, so i = 1,
    // 2, 3 gives j = 2048, 1024, 3072. Keeping a pair just when i < j stores it once; a second
    // swap would undo the first.
    for (unsigned i = 1, j = 0; i < frameLength; ++i)
    {
        unsigned bit = frameLength >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            swaps.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j));
    }
    bandPower.assign(bandCount, 0.0f);
    frameLevels.clear();
    bandLowHz.clear();
    bandHighHz.clear();
    hopSeconds = hopLength / sampleRate;
    binBand.assign(frameLength / 2, -1);

    for (int k = 0; k < bandCount; ++k)
    {
        // Centres run from 125 Hz at k = 0 to 125 * 2^6 = 8000 Hz at k = 12. The edges lie a
        // quarter octave either side, so neighbouring bands meet.
        const double centre = 125.0 * std::pow(2.0, k / 2.0);
        bandLowHz.push_back(static_cast<float>(centre / std::pow(2.0, 0.25)));
        bandHighHz.push_back(static_cast<float>(centre * std::pow(2.0, 0.25)));
    }
    // Starts at 1 to leave out the constant part of the signal. At 48000 Hz bins are about 11.72
    // Hz apart: bin 8 (93.75 Hz) lies below the first band and keeps -1, while bin 9 (about 105.5
    // Hz) falls into band 0.
    for (int j = 1; j < frameLength / 2; ++j)
    {
        const double f = j * sampleRate / frameLength;
        for (int k = bandCount - 1; k >= 0; --k)
            if (bandLowHz[static_cast<std::size_t>(k)] <= f && f < bandHighHz[static_cast<std::size_t>(k)])
            {
                binBand[static_cast<std::size_t>(j)] = k;
                break;
            }
    }
}

void SpectralAnalyser::process(const float* const* channels, int count, int sampleCount)
{
    // An empty window means prepare has not run, and the tables that analyseFrame needs do not
    // exist yet.
    if (channels == nullptr || count <= 0 || sampleCount <= 0 || window.empty())
        return;
    if (channelCount == 0)
    {
        channelCount = count;
        rings.assign(static_cast<std::size_t>(count), std::vector<float>(frameLength, 0.0f));
    }
    // The smaller count keeps the index inside both the rings and the caller's array.
    const int used = std::min(channelCount, count);
    for (int i = 0; i < sampleCount; ++i)
    {
        const auto slot = static_cast<std::size_t>(samplesSeen % frameLength);
        for (int c = 0; c < used; ++c)
            rings[static_cast<std::size_t>(c)][slot] = channels[c] != nullptr ? channels[c][i] : 0.0f;
        ++samplesSeen;
        // The hop counter stands still until the rings are full. Sample 4096 makes it 1, so it
        // reaches 2048 at sample 6143, the first frame.
        if (samplesSeen >= frameLength && ++hopCounter >= hopLength)
        {
            hopCounter = 0;
            analyseFrame();
        }
    }
}

void SpectralAnalyser::transform() noexcept
{
    // Radix-2, decimation in time: bit-reversal reordering, then butterflies with e^(-2 pi i k / size), in
    // single precision and without scaling.
    float* re = fftReal.data();
    float* im = fftImag.data();
    for (const auto& [a, b] : swaps)
    {
        std::swap(re[a], re[b]);
        std::swap(im[a], im[b]);
    }
    // Each pass joins blocks of length half into blocks twice as long. The stride picks the
    // matching table entries: with half = 2 it is 1024, so entries 0 and 1024 are used.
    for (std::size_t half = 1, stride = frameLength / 2; half < frameLength; half *= 2, stride /= 2)
        for (std::size_t start = 0; start < frameLength; start += 2 * half)
            for (std::size_t k = 0; k < half; ++k)
            {
                const float wr = twiddleReal[k * stride];
                const float wi = twiddleImag[k * stride];
                const std::size_t even = start + k;
                const std::size_t odd = even + half;
                const float oddRe = re[odd] * wr - im[odd] * wi;
                const float oddIm = re[odd] * wi + im[odd] * wr;
                // The odd outputs must be written first, because they need the even inputs before
                // those are overwritten.
                re[odd] = re[even] - oddRe;
                im[odd] = im[even] - oddIm;
                re[even] += oddRe;
                im[even] += oddIm;
            }
}

void SpectralAnalyser::analyseFrame()
{
    std::fill(bandPower.begin(), bandPower.end(), 0.0f);
    // The ring's oldest sample sits at the slot the next one goes to.
    const auto oldest = static_cast<std::size_t>(samplesSeen % frameLength);
    for (const auto& ring : rings)
    {
        // Unrolls the ring into time order so that the window fits. After 6143 samples oldest is
        // 2047 and tail 2049: slots 2047 to 4095 come first, then slots 0 to 2046.
        const std::size_t tail = frameLength - oldest;
        for (std::size_t i = 0; i < tail; ++i)
            fftReal[i] = ring[oldest + i] * window[i];
        for (std::size_t i = tail; i < frameLength; ++i)
            fftReal[i] = ring[i - tail] * window[i];
        // The transform works in place, so the imaginary part still holds the previous result and
        // must be cleared for each channel.
        std::fill(fftImag.begin(), fftImag.end(), 0.0f);
        transform();
        for (std::size_t j = 1; j < frameLength / 2; ++j)
            if (const int band = binBand[j]; band >= 0)
                bandPower[static_cast<std::size_t>(band)] += fftReal[j] * fftReal[j] + fftImag[j] * fftImag[j];
    }
    // Zero power is caught before the logarithm. A band that no bin falls into, as can happen at
    // low rates, therefore reads as the floor.
    for (const float power : bandPower)
        frameLevels.push_back(power > 0.0f ? std::max(floorDb, static_cast<float>(10.0 * std::log10(power))) : floorDb);
}

SpectralFrames SpectralAnalyser::takeFrames()
{
    SpectralFrames frames;
    frames.hopSeconds = hopSeconds;
    frames.bandLowHz = std::move(bandLowHz);
    frames.bandHighHz = std::move(bandHighHz);
    frames.levels = std::move(frameLevels);
    // A moved-from vector has no guaranteed content, so clearing makes the lists surely empty.
    bandLowHz.clear();
    bandHighHz.clear();
    frameLevels.clear();
    return frames;
}
} // namespace quillon

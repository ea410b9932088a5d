#include "engine/spectral_analyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/fft.h"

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
    for (int i = 0; i < count; ++i)
        sum += std::pow(10.0, static_cast<double>(values[i]) / 10.0);
    if (!(sum > 0.0))
        return SpectralAnalyser::floorDb;
    return std::max(SpectralAnalyser::floorDb, static_cast<float>(10.0 * std::log10(sum)));
}

SpectralAnalyser::SpectralAnalyser() = default;

void SpectralAnalyser::prepare(double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channelCount = 0;
    rings.clear();
    hopCounter = 0;
    samplesSeen = 0;

    window.resize(frameLength);
    for (int i = 0; i < frameLength; ++i)
        window[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (frameLength - 1)));
    spectrum.assign(frameLength, {});
    bandPower.assign(bandCount, 0.0f);
    frameLevels.clear();
    bandLowHz.clear();
    bandHighHz.clear();
    hopSeconds = hopLength / sampleRate;
    binBand.assign(frameLength / 2, -1);

    for (int k = 0; k < bandCount; ++k)
    {
        const double centre = 125.0 * std::pow(2.0, k / 2.0);
        bandLowHz.push_back(static_cast<float>(centre / std::pow(2.0, 0.25)));
        bandHighHz.push_back(static_cast<float>(centre * std::pow(2.0, 0.25)));
    }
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
    if (channels == nullptr || count <= 0 || sampleCount <= 0 || window.empty())
        return;
    if (channelCount == 0)
    {
        channelCount = count;
        rings.assign(static_cast<std::size_t>(count), std::vector<float>(frameLength, 0.0f));
    }
    const int used = std::min(channelCount, count);
    for (int i = 0; i < sampleCount; ++i)
    {
        const auto slot = static_cast<std::size_t>(samplesSeen % frameLength);
        for (int c = 0; c < used; ++c)
            rings[static_cast<std::size_t>(c)][slot] = channels[c] != nullptr ? channels[c][i] : 0.0f;
        ++samplesSeen;
        if (samplesSeen >= frameLength && ++hopCounter >= hopLength)
        {
            hopCounter = 0;
            analyseFrame();
        }
    }
}

void SpectralAnalyser::analyseFrame()
{
    std::fill(bandPower.begin(), bandPower.end(), 0.0f);
    const auto oldest = static_cast<std::size_t>(samplesSeen % frameLength);
    for (const auto& ring : rings)
    {
        for (std::size_t i = 0; i < frameLength; ++i)
            spectrum[i] = {static_cast<double>(ring[(oldest + i) % frameLength]) * window[i], 0.0};
        fftRadix2(spectrum, false);
        for (std::size_t j = 1; j < frameLength / 2; ++j)
            if (const int band = binBand[j]; band >= 0)
                bandPower[static_cast<std::size_t>(band)] += static_cast<float>(std::norm(spectrum[j]));
    }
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
    bandLowHz.clear();
    bandHighHz.clear();
    frameLevels.clear();
    return frames;
}
} // namespace quillon

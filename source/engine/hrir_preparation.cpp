/*
 * Prepares head-related impulse responses for use at a given sample rate: one part resamples a
 * single response, the other designs a short equaliser that flattens the average spectrum of a
 * whole set. The equaliser path takes pointers into loaded SOFA data, averages their power
 * spectra, smooths the average, derives a correction in dB per FFT bin and turns that into a
 * minimum-phase filter. An empty vector means failure and is passed up through each stage. The
 * correction and the filter stage both derive their FFT size from the length and must agree on it.
 */
#include "engine/hrir_preparation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

#include <mysofa.h>

#include "engine/fft.h"

namespace quillon
{
namespace
{
constexpr int resamplerHalfWidth = 32;
constexpr int maximumFftSize = 65536;
constexpr double maximumCorrectionDb = 12.0;

// One NaN or infinity in a response would otherwise spread through the FFT into the whole average.
double finiteOrZero(float sample)
{
    return std::isfinite(sample) ? static_cast<double>(sample) : 0.0;
}

/** Average power spectrum (bins 0..N/2, summed over the responses, not yet divided by their count). */
std::vector<double> summedPowerSpectrum(const std::vector<const float*>& responses, int length, int fftSize)
{
    std::vector<double> power(static_cast<size_t>(fftSize / 2 + 1), 0.0);
    std::vector<std::complex<double>> buffer(static_cast<size_t>(fftSize));
    const int used = std::min(length, fftSize);
    for (const float* response : responses)
    {
        if (response == nullptr)
            continue; // contributes no power, but still counts as a response
        std::fill(buffer.begin(), buffer.end(), std::complex<double>());
        for (int i = 0; i < used; ++i)
            buffer[static_cast<size_t>(i)] = finiteOrZero(response[i]);
        fftRadix2(buffer, false);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
    }
    return power;
}
} // namespace

std::vector<float> resampleHrir(const float* samples, std::size_t count, double sourceRate, double targetRate)
{
    // The negated comparisons also reject NaN, which a plain "<= 0" would let through.
    if (!(sourceRate > 0.0) || !(targetRate > 0.0) || !std::isfinite(sourceRate) || !std::isfinite(targetRate) ||
        samples == nullptr)
        return {};
    const double ratio = targetRate / sourceRate;
    // When the rate goes down, the filter must cut at the new, lower Nyquist frequency to prevent
    // aliasing: 96000 to 48000 Hz gives 0.5. When it goes up, the cutoff stays at 1.
    const double cutoff = std::min(ratio, 1.0);
    const double outputLength = std::ceil(static_cast<double>(count) * ratio);
    if (!(outputLength >= 1.0))
        return {};

    std::vector<float> output(static_cast<size_t>(outputLength), 0.0f);
    const auto last = static_cast<std::int64_t>(count) - 1;
    for (size_t k = 0; k < output.size(); ++k)
    {
        // The output sample's position, measured in source samples. The sum runs from 31 samples
        // before its integer part to 32 after it, which makes 64 taps; positions outside the input
        // count as silence.
        const double t = static_cast<double>(k) / ratio;
        const auto centre = static_cast<std::int64_t>(std::floor(t));
        const std::int64_t first = std::max<std::int64_t>(centre - (resamplerHalfWidth - 1), 0);
        const std::int64_t end = std::min<std::int64_t>(centre + resamplerHalfWidth, last);
        double sum = 0.0;
        for (std::int64_t i = first; i <= end; ++i)
        {
            const double d = t - static_cast<double>(i);
            const double x = cutoff * std::numbers::pi * d;
            // At a distance of zero the quotient would be 0/0, so its limit 1 is used.
            const double sinc = std::abs(d) < 1e-9 ? 1.0 : std::sin(x) / x;
            // The Hann window falls to 0 at a distance of 32 samples, where the sum ends, so the
            // kernel has no step at its edges.
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * d / resamplerHalfWidth);
            sum += window * static_cast<double>(samples[i]) * cutoff * sinc;
        }
        output[k] = static_cast<float>(sum);
    }
    return output;
}

int diffuseFieldFftSize(int length)
{
    int size = 512;
    // The product is formed in 64 bits because doubling a large int could overflow. A length of
    // 300 needs at least 600 and gets 1024.
    while (size < 2 * static_cast<std::int64_t>(length) && size < maximumFftSize)
        size *= 2;
    return size;
}

std::vector<double> diffuseFieldCorrectionDb(const std::vector<const float*>& responses, int length, double sampleRate)
{
    if (length < 1 || responses.empty() || !(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return {};
    const int fftSize = diffuseFieldFftSize(length);
    const int halfSize = fftSize / 2;
    const double binWidth = sampleRate / fftSize;
    const double count = static_cast<double>(responses.size());
    const std::vector<double> power = summedPowerSpectrum(responses, length, fftSize);

    // Third-octave smoothing (one sixth of an octave each side) of the average power, in dB.
    std::vector<double> smoothedDb(power.size());
    const double lowEdge = std::pow(2.0, -1.0 / 6.0);
    const double highEdge = std::pow(2.0, 1.0 / 6.0);
    for (int k = 0; k <= halfSize; ++k)
    {
        // The 20 Hz floor gives bin 0 a band with a width. At 48000 Hz and 512 points a bin is
        // 93.75 Hz wide: bin 10 (937.5 Hz) averages bins 8 to 12, and bin 0 takes its value from
        // bin 1. The DC power itself is never used.
        const double f = std::max(k * binWidth, 20.0);
        const int hi = std::min(std::max(std::max(1, static_cast<int>(std::floor(lowEdge * f / binWidth))),
                                         static_cast<int>(std::ceil(highEdge * f / binWidth))),
                                halfSize);
        // At rates so low that 20 Hz lies above the top bin, the band shrinks to that bin.
        const int lo = std::min(std::max(1, static_cast<int>(std::floor(lowEdge * f / binWidth))), hi);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += power[static_cast<size_t>(j)];
        // The tiny offset keeps the logarithm finite for silent responses, which come out at -300
        // dB.
        smoothedDb[static_cast<size_t>(k)] = 10.0 * std::log10(sum / (hi - lo + 1) / count + 1e-30);
    }

    // The reference is a mean of dB values over equally spaced bins, not a mean of power. At 48000
    // Hz and 512 points it covers bins 3 to 85.
    double referenceSum = 0.0;
    int referenceBins = 0;
    for (int k = 0; k <= halfSize; ++k)
    {
        const double f = k * binWidth;
        if (f >= 200.0 && f <= 8000.0)
        {
            referenceSum += smoothedDb[static_cast<size_t>(k)];
            ++referenceBins;
        }
    }
    if (referenceBins == 0)
        return {};
    const double reference = referenceSum / referenceBins;

    // Bin 1 is the lowest one held, so DC gets a neighbour's correction. Since a bin at 200 Hz or
    // above exists by now, the upper limit cannot fall below the lower one.
    const int lowBin = std::max(1, static_cast<int>(40.0 / binWidth));
    const int highBin = std::min(static_cast<int>(16000.0 / binWidth), halfSize);
    std::vector<double> correction(power.size());
    for (int k = 0; k <= halfSize; ++k)
    {
        const int held = std::min(std::max(k, lowBin), highBin);
        // Bands quieter than the reference get a boost and louder ones a cut: with a reference of
        // -5 dB, a band at -20 dB asks for +15 and gets +12.
        correction[static_cast<size_t>(k)] =
            std::clamp(reference - smoothedDb[static_cast<size_t>(held)], -maximumCorrectionDb, maximumCorrectionDb);
    }
    return correction;
}

std::vector<float> designDiffuseFieldEq(const std::vector<const float*>& responses, int length, double sampleRate)
{
    const std::vector<double> correctionDb = diffuseFieldCorrectionDb(responses, length, sampleRate);
    if (correctionDb.empty())
        return {};
    const int fftSize = diffuseFieldFftSize(length);
    const auto size = static_cast<size_t>(fftSize);

    // Natural log of the wanted magnitude, made symmetric so that its cepstrum is real.
    std::vector<std::complex<double>> spectrum(size);
    for (size_t k = 0; k < correctionDb.size(); ++k)
        spectrum[k] = correctionDb[k] / 20.0 * std::numbers::ln10;
    // Bins 1 to N/2 - 1 are mirrored; bin 0 and the Nyquist bin N/2 have no partner and stay as
    // they are.
    for (size_t k = 1; k < size - k; ++k)
        spectrum[size - k] = spectrum[k];

    // Minimum phase by folding the real cepstrum onto its causal half.
    fftRadix2(spectrum, true);
    // The inverse transform is not scaled by the FFT routine as used here, so the division is done
    // by hand.
    for (auto& value : spectrum)
        value /= static_cast<double>(fftSize);
    // Doubling the causal half while clearing the other keeps the log magnitude and adds the
    // matching minimum phase. Entries 0 and N/2 belong to both halves and must not be doubled.
    for (size_t i = 1; i < size / 2; ++i)
    {
        spectrum[i] *= 2.0;
        spectrum[size - i] = 0.0;
    }
    fftRadix2(spectrum, false);
    for (auto& value : spectrum)
        value = std::exp(value);
    fftRadix2(spectrum, true);

    std::vector<float> taps(diffuseFieldEqTaps);
    constexpr int flatTaps = diffuseFieldEqTaps / 2;
    // The FFT has at least 512 points, so 128 taps are always available. Minimum phase gathers the
    // energy at the start, which is why the tail can be cut.
    for (int i = 0; i < diffuseFieldEqTaps; ++i)
    {
        // Taps 0 to 63 stay whole; from tap 64 a half cosine fades from 1 through 0.5 at tap 96 to
        // nearly 0 at tap 127. The division by the FFT size completes the last inverse transform.
        const double window = i < flatTaps ? 1.0 : 0.5 + 0.5 * std::cos((i - flatTaps) * std::numbers::pi / flatTaps);
        taps[static_cast<size_t>(i)] = static_cast<float>(spectrum[static_cast<size_t>(i)].real() / fftSize * window);
    }
    return taps;
}

std::vector<const float*> diffuseFieldResponses(const MYSOFA_HRTF& hrtf)
{
    const std::uint64_t samples = hrtf.N;
    const std::uint64_t measurements = hrtf.M;
    if (samples == 0 || measurements == 0 || hrtf.DataIR.values == nullptr ||
        static_cast<std::uint64_t>(hrtf.DataIR.elements) < samples * measurements * 2)
        return {};
    // Large sets are thinned to limit the work: 5000 measurements give a step of 2, so 2500 are
    // used, with two responses each.
    const std::uint64_t step = std::max<std::uint64_t>(measurements / 2000, 1);
    std::vector<const float*> responses;
    responses.reserve(static_cast<size_t>(2 * ((measurements + step - 1) / step)));
    for (std::uint64_t m = 0; m < measurements; m += step)
    {
        // These pointers refer into the SOFA data and are valid only while it stays loaded and
        // unchanged.
        responses.push_back(hrtf.DataIR.values + (m * 2) * samples);
        responses.push_back(hrtf.DataIR.values + (m * 2 + 1) * samples);
    }
    return responses;
}

std::vector<float> collectDiffuseFieldIrs(const MYSOFA_HRTF& hrtf, double sampleRate)
{
    // The designer takes the length as an int, so a larger count is refused before the cast.
    if (hrtf.N > static_cast<unsigned>(std::numeric_limits<int>::max()))
        return {};
    const std::vector<const float*> responses = diffuseFieldResponses(hrtf);
    if (responses.empty())
        return {};
    return designDiffuseFieldEq(responses, static_cast<int>(hrtf.N), sampleRate);
}
} // namespace quillon

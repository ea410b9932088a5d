#pragma once

#include <cstddef>
#include <vector>

struct MYSOFA_HRTF; // libmysofa's loaded SOFA data

namespace quillon
{
/** Taps of the diffuse-field equaliser designDiffuseFieldEq produces. */
inline constexpr int diffuseFieldEqTaps = 128;

/** Resamples an impulse response from sourceRate to targetRate (Hz) with a 64-tap Hann-windowed sinc whose
    cutoff follows the lower of the two rates. The result has ceil(count x targetRate / sourceRate)
    samples; it is empty when that is 0 or a rate is not a positive finite number. */
std::vector<float> resampleHrir(const float* samples, std::size_t count, double sourceRate, double targetRate);

/** FFT size the diffuse-field designer uses for responses of `length` taps: 512, doubled while below twice
    the length, at most 65536. */
int diffuseFieldFftSize(int length);

/** The designer's target: per bin k = 0..N/2 of an FFT of diffuseFieldFftSize(length) at sampleRate, the
    correction in dB that brings the third-octave smoothed average power of the responses to its mean over
    200 Hz..8 kHz, limited to +-12 dB and held at its 40 Hz and 16 kHz values beyond those frequencies.
    Every response holds `length` samples (non-finite samples count as 0). Empty when there is no response,
    the length is below 1, or no bin lies between 200 Hz and 8 kHz. */
std::vector<double> diffuseFieldCorrectionDb(const std::vector<const float*>& responses, int length, double sampleRate);

/** The diffuse-field equaliser of a set of responses: a 128-tap minimum-phase filter with the magnitude of
    diffuseFieldCorrectionDb, its second half faded out. Empty whenever that correction is empty. */
std::vector<float> designDiffuseFieldEq(const std::vector<const float*>& responses, int length, double sampleRate);

/** The responses of loaded SOFA data (two receivers, laid out measurement by receiver by sample) that the
    diffuse-field average is taken from: both ears of every measurement of a set below 4000 measurements,
    else of every (M / 2000)-th one. Empty when the data holds no sample or fewer than N x M x 2 values. */
std::vector<const float*> diffuseFieldResponses(const MYSOFA_HRTF& hrtf);

/** The diffuse-field equaliser of loaded SOFA data (already at sampleRate): designDiffuseFieldEq of
    diffuseFieldResponses. Empty when it cannot be designed. */
std::vector<float> collectDiffuseFieldIrs(const MYSOFA_HRTF& hrtf, double sampleRate);
} // namespace quillon

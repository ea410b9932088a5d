/*
 * Measures loudness, loudness range and peaks of a multichannel signal in the manner of ITU-R
 * BS.1770 and EBU R 128. prepare comes first, since it designs the filters and sizes the buffers.
 * Samples are made finite, checked for peaks and K-weighted, and their squares gather per channel.
 * Counting frames closes sub-blocks and then blocks; each finished block enters its 400 ms and 3 s
 * windows into histograms, which getResults gates. The planar and interleaved calls count their
 * own frames, whereas processSample relies on finishFrame after each frame.
 */
#include "engine/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/finite_sample.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// 1 selects the SSE2 versions of the K-weighting and true-peak loops. With 0 the scalar loops do
// the whole work.
#define QUILLON_LOUDNESS_SSE 1
#else
#define QUILLON_LOUDNESS_SSE 0
#endif

namespace quillon
{
namespace
{
constexpr double pi = 3.141592653589793;
// Stands in for the level of silence, whose logarithm would be minus infinity.
constexpr float noLevel = -1000.0f;
// Filter states below this are flushed at block ends: after a signal stops, the recursions would otherwise
// settle in denormal numbers, which cost many times a normal operation, for a contribution some 3000 dB
// below full scale.
constexpr double negligibleState = 1e-150;

// The larger of two values that are never NaN, written so that compilers map it onto a vector maximum.
inline float larger(float a, float b) noexcept
{
    return a < b ? b : a;
}

inline float decibelsOf(float linear) noexcept
{
    return linear > 0.0f ? 20.0f * std::log10(linear) : noLevel;
}

inline float lufsOf(double meanEnergy) noexcept
{
    // An energy of 1 gives -0.691 LUFS, an energy of 0.1 gives -10.691.
    return meanEnergy > 0.0 ? static_cast<float>(10.0 * std::log10(meanEnergy) - 0.691) : noLevel;
}

inline double flushed(double state) noexcept
{
    return std::fabs(state) < negligibleState ? 0.0 : state;
}

// The K-weighting state of one channel held in registers while a run of samples is filtered.
struct KState
{
    // s1 and s2 belong to the shelf, s3 and s4 to the high-pass; `sum` carries on the channel's
    // sumOfSquares.
    double s1, s2, s3, s4, sum;
};

// One sample through the two K-weighting biquads (transposed direct form II, double precision), its square
// added to the block sum.
template <typename Coefficients>
inline void kWeightSample(const Coefficients& shelf, const Coefficients& highPass, double x, KState& k) noexcept
{
    const double y1 = shelf.b0 * x + k.s1;
    // The order counts: s1 takes in the old s2, so it is written before s2 is replaced. The same
    // holds for s3 and s4.
    k.s1 = shelf.b1 * x - shelf.a1 * y1 + k.s2;
    k.s2 = shelf.b2 * x - shelf.a2 * y1;
    const double y2 = highPass.b0 * y1 + k.s3;
    k.s3 = highPass.b1 * y1 - highPass.a1 * y2 + k.s4;
    k.s4 = highPass.b2 * y1 - highPass.a2 * y2;
    k.sum += y2 * y2;
}

// K-weights G channels side by side: the recursion of one channel is a chain of dependent operations, and
// running several independent chains in one loop keeps the processor busy while each waits.
template <int G, typename Coefficients>
void kWeightGroup(const Coefficients& shelf, const Coefficients& highPass, LoudnessMeter::ChannelState* const* states,
                  const float* const* samples, int frames) noexcept
{
    // State is loaded once and stored once per run. Since all of it is carried over, cutting a
    // signal into runs at any frame leaves the filtering unchanged.
    KState k[G];
    for (int g = 0; g < G; ++g)
        k[g] = {states[g]->shelfState1, states[g]->shelfState2, states[g]->highPassState1, states[g]->highPassState2,
                states[g]->sumOfSquares};
    for (int i = 0; i < frames; ++i)
        for (int g = 0; g < G; ++g)
            kWeightSample(shelf, highPass, static_cast<double>(samples[g][i]), k[g]);
    for (int g = 0; g < G; ++g)
    {
        states[g]->shelfState1 = k[g].s1;
        states[g]->shelfState2 = k[g].s2;
        states[g]->highPassState1 = k[g].s3;
        states[g]->highPassState2 = k[g].s4;
        states[g]->sumOfSquares = k[g].sum;
    }
}

#if QUILLON_LOUDNESS_SSE
// The same K-weighting for P pairs of channels, a pair per vector of two doubles: lane by lane the very
// operations of kWeightSample, in the same order.
template <int P, typename Coefficients>
void kWeightPairs(const Coefficients& shelf, const Coefficients& highPass, LoudnessMeter::ChannelState* const* states,
                  const float* const* samples, int frames) noexcept
{
    const __m128d b0 = _mm_set1_pd(shelf.b0), b1 = _mm_set1_pd(shelf.b1), b2 = _mm_set1_pd(shelf.b2);
    const __m128d a1 = _mm_set1_pd(shelf.a1), a2 = _mm_set1_pd(shelf.a2);
    const __m128d hb0 = _mm_set1_pd(highPass.b0), hb1 = _mm_set1_pd(highPass.b1), hb2 = _mm_set1_pd(highPass.b2);
    const __m128d ha1 = _mm_set1_pd(highPass.a1), ha2 = _mm_set1_pd(highPass.a2);
    __m128d s1[P], s2[P], s3[P], s4[P], sum[P];
    for (int p = 0; p < P; ++p)
    {
        // _mm_set_pd takes the high lane first, so the even channel of a pair sits in the low
        // lane. The storel and storeh calls at the end depend on the same assignment.
        const auto& lo = *states[2 * p];
        const auto& hi = *states[2 * p + 1];
        s1[p] = _mm_set_pd(hi.shelfState1, lo.shelfState1);
        s2[p] = _mm_set_pd(hi.shelfState2, lo.shelfState2);
        s3[p] = _mm_set_pd(hi.highPassState1, lo.highPassState1);
        s4[p] = _mm_set_pd(hi.highPassState2, lo.highPassState2);
        sum[p] = _mm_set_pd(hi.sumOfSquares, lo.sumOfSquares);
    }
    for (int i = 0; i < frames; ++i)
        for (int p = 0; p < P; ++p)
        {
            // Loads one float from each channel, places them side by side and widens both to
            // double.
            const __m128d x =
                _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(samples[2 * p] + i), _mm_load_ss(samples[2 * p + 1] + i)));
            const __m128d y1 = _mm_add_pd(_mm_mul_pd(b0, x), s1[p]);
            s1[p] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, x), _mm_mul_pd(a1, y1)), s2[p]);
            s2[p] = _mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, y1));
            const __m128d y2 = _mm_add_pd(_mm_mul_pd(hb0, y1), s3[p]);
            s3[p] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(hb1, y1), _mm_mul_pd(ha1, y2)), s4[p]);
            s4[p] = _mm_sub_pd(_mm_mul_pd(hb2, y1), _mm_mul_pd(ha2, y2));
            sum[p] = _mm_add_pd(sum[p], _mm_mul_pd(y2, y2));
        }
    for (int p = 0; p < P; ++p)
    {
        auto& lo = *states[2 * p];
        auto& hi = *states[2 * p + 1];
        _mm_storel_pd(&lo.shelfState1, s1[p]);
        _mm_storeh_pd(&hi.shelfState1, s1[p]);
        _mm_storel_pd(&lo.shelfState2, s2[p]);
        _mm_storeh_pd(&hi.shelfState2, s2[p]);
        _mm_storel_pd(&lo.highPassState1, s3[p]);
        _mm_storeh_pd(&hi.highPassState1, s3[p]);
        _mm_storel_pd(&lo.highPassState2, s4[p]);
        _mm_storeh_pd(&hi.highPassState2, s4[p]);
        _mm_storel_pd(&lo.sumOfSquares, sum[p]);
        _mm_storeh_pd(&hi.sumOfSquares, sum[p]);
    }
}
#endif

// K-weights up to four channels of one group.
template <typename Coefficients>
void kWeightChannels(const Coefficients& shelf, const Coefficients& highPass,
                     LoudnessMeter::ChannelState* const* states, const float* const* samples, int count,
                     int frames) noexcept
{
    // `g` counts the channels already filtered. With SSE2, three channels go as one pair and a
    // single; without it, as three singles.
    int g = 0;
#if QUILLON_LOUDNESS_SSE
    if (count >= 4)
    {
        kWeightPairs<2>(shelf, highPass, states, samples, frames);
        g = 4;
    }
    else if (count >= 2)
    {
        kWeightPairs<1>(shelf, highPass, states, samples, frames);
        g = 2;
    }
#else
    if (count >= 4)
    {
        kWeightGroup<4>(shelf, highPass, states, samples, frames);
        g = 4;
    }
#endif
    for (; g < count; ++g)
        kWeightGroup<1>(shelf, highPass, states + g, samples + g, frames);
}

// Copies a run of one channel's samples, silencing non-finite ones, and returns their largest magnitude.
template <bool Contiguous> float sanitise(const float* source, int step, float* destination, int frames) noexcept
{
    // Eight separate maxima free the loop of a dependency from sample to sample, so that it can be
    // vectorised. 20 frames take two rounds of eight, and the last four go to lane 0.
    constexpr int lanes = 8;
    float peak[lanes] = {};
    int i = 0;
    for (; i + lanes <= frames; i += lanes)
        for (int l = 0; l < lanes; ++l)
        {
            // Contiguous input ignores `step`, which leaves a plain index. Otherwise the index is
            // widened before it is multiplied, so that a long interleaved buffer cannot overflow
            // an int.
            const float x = finiteOrSilence(source[Contiguous ? i + l : static_cast<std::ptrdiff_t>(i + l) * step]);
            destination[i + l] = x;
            peak[l] = larger(peak[l], std::fabs(x));
        }
    for (; i < frames; ++i)
    {
        const float x = finiteOrSilence(source[Contiguous ? i : static_cast<std::ptrdiff_t>(i) * step]);
        destination[i] = x;
        peak[0] = larger(peak[0], std::fabs(x));
    }
    float result = 0.0f;
    for (float p : peak)
        result = larger(result, p);
    return result;
}
} // namespace

// Modified Bessel function of order zero by its power series: each term is the one before times (x
// / 2k) squared. The Kaiser window asks for arguments of at most 6, for which the last terms are
// negligible.
double besselI0(double x)
{
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 30; ++k)
    {
        const double factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

int loudnessHistogramBin(float lufs)
{
    // Bins are 0.1 LU wide and start at -70 LUFS: -23.04 gives a position of 469.6 and so bin 469.
    const float position = std::floor((lufs + 70.0f) * 10.0f);
    // Written as a negation so that NaN lands in bin 0 together with levels under -70.
    if (!(position >= 0.0f))
        return 0;
    // Compared while still a float, because converting a value outside the range of int is
    // undefined.
    if (position >= static_cast<float>(LoudnessMeter::histogramBins - 1))
        return LoudnessMeter::histogramBins - 1;
    return static_cast<int>(position);
}

float loudnessHistogramBinCentre(int bin)
{
    // The 0.05 moves from the lower edge to the middle: bin 469 gives -23.05.
    return static_cast<float>(bin) * 0.1f - 70.0f + 0.05f;
}

void LoudnessMeter::prepare(double rate, const std::vector<float>& channelWeights)
{
    // A zero, negative or non-finite rate is taken as 48 kHz, so that the filter design below has
    // a usable divisor.
    sampleRate = (rate > 0.0 && std::isfinite(rate)) ? rate : 48000.0;
    weights = channelWeights;
    channels.assign(weights.size(), ChannelState{});
    blockMeanSquares.assign(weights.size(), 0.0);
    blocksFinished = 0;
    // Rounded half away from zero; bounded so that absurd rates cannot overflow the count.
    const double samplesPerBlock = std::round(0.1 * sampleRate);
    blockLength = static_cast<std::int32_t>(
        std::clamp(samplesPerBlock, 1.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    // Sub-blocks as even as whole frames allow: at 44.1 kHz ten of 441 frames.
    for (int k = 0; k < subBlocksPerBlock; ++k)
        subBlockEnds[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(static_cast<std::int64_t>(k + 1) * blockLength / subBlocksPerBlock);
    subBlockStartSums.assign(weights.size(), 0.0);

    {
        // The high shelf of the K-weighting, worked out for the actual rate by the bilinear
        // transform; the tangent puts the corner at the right frequency despite its warping.
        // Dividing by a0 here saves the recursion a division per sample.
        const double k = std::tan(pi * 1681.974450955533 / sampleRate);
        const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
    {
        // The high-pass of the K-weighting, with its corner near 38 Hz. Its numerator stays at 1,
        // -2, 1 and is not divided by d; doing so would lower every reading slightly.
        const double k = std::tan(pi * 38.13547087602444 / sampleRate);
        const double q = 0.5003270373238773;
        const double d = 1.0 + k / q + k * k;
        highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / d, (1.0 - k / q + k * k) / d};
    }

    // Windowed-sinc interpolator, Kaiser window of beta 6; tap i belongs to phase i mod 4.
    float designed[truePeakTaps];
    const double i0Beta = besselI0(6.0);
    for (int i = 0; i < truePeakTaps; ++i)
    {
        // `t` is the distance from the filter's centre in input samples, four taps to a sample.
        // The centre lies midway between two taps, which makes the filter symmetrical.
        const double t = (i - 23.5) / 4.0;
        const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
        // The same distance scaled to the window's half width. It stays inside -1..1, and the max
        // below guards the root against rounding.
        const double u = (i - 23.5) / 24.0;
        const double window = besselI0(6.0 * std::sqrt(std::max(0.0, 1.0 - u * u))) / i0Beta;
        designed[i] = static_cast<float>(sinc * window);
    }
    for (int phase = 0; phase < truePeakPhases; ++phase)
    {
        // Each phase is scaled to a sum of 1 on its own, so a constant signal leaves every phase
        // at its own level instead of rippling between them.
        float sum = 0.0f;
        for (int j = 0; j < tapsPerPhase; ++j)
            sum += designed[phase + truePeakPhases * j];
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            phaseTaps[phase][j] = designed[phase + truePeakPhases * j] / sum;
            // Every tap is repeated across a whole vector, ready for measureTruePeak to multiply
            // four samples by it at once.
            for (float& lane : tapVectors[phase][j])
                lane = phaseTaps[phase][j];
        }
    }

    momentaryEnergies.assign(histogramBins, 0.0);
    momentaryCounts.assign(histogramBins, 0);
    shortTermCounts.assign(histogramBins, 0);
    shortTermEnergies.assign(histogramBins, 0.0);
    // One row per channel of a group: room for the true-peak lead, then the run. Allocating it
    // here spares the measuring calls any allocation.
    scratch.assign(static_cast<std::size_t>(channelGroup) * scratchRow, 0.0f);
    reset();
}

// Goes back to the state just after prepare, peaks and histograms included, while filters, weights
// and block lengths stay. It only refills buffers that exist, so it allocates nothing.
void LoudnessMeter::reset() noexcept
{
    std::fill(channels.begin(), channels.end(), ChannelState{});
    blockEnergies.fill(0.0);
    samplesInBlock = 0;
    ringNext = 0;
    ringFilled = 0;
    std::fill(blockMeanSquares.begin(), blockMeanSquares.end(), 0.0);
    blocksFinished = 0;
    std::fill(momentaryEnergies.begin(), momentaryEnergies.end(), 0.0);
    std::fill(momentaryCounts.begin(), momentaryCounts.end(), 0);
    std::fill(shortTermCounts.begin(), shortTermCounts.end(), 0);
    std::fill(shortTermEnergies.begin(), shortTermEnergies.end(), 0.0);
    momentaryLufs = noLevel;
    shortTermLufs = noLevel;
    maxMomentary = noLevel;
    maxShortTerm = noLevel;
    subBlock = 0;
    std::fill(subBlockStartSums.begin(), subBlockStartSums.end(), 0.0);
    subBlockEnergies.fill(0.0);
    subRingFilled = 0;
    subRingNext = 0;
    momentarySubSum = 0.0;
    shortTermSubSum = 0.0;
}

// Measures one sample of one channel without moving time on. Once the channels of a frame have
// been fed, finishFrame has to follow, or no block ever ends.
void LoudnessMeter::processSample(int channel, float sample) noexcept
{
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size())
        return;
    ChannelState& state = channels[static_cast<std::size_t>(channel)];
    const float x = finiteOrSilence(sample);
    state.samplePeak = larger(state.samplePeak, std::fabs(x));
    if (truePeakEnabled)
    {
        // The history is a ring: `position` takes the newest sample, and the one j samples older
        // meets tap j. With 12 taps and position 2, j = 3 reads slot 11.
        const int position = state.historyPosition;
        state.truePeakHistory[static_cast<std::size_t>(position)] = x;
        // Starting from the sample itself keeps the candidate from falling below it when the
        // interpolated values are smaller.
        float candidate = std::fabs(x);
        for (int phase = 0; phase < truePeakPhases; ++phase)
        {
            float y = 0.0f;
            for (int j = 0; j < tapsPerPhase; ++j)
                y += state.truePeakHistory[static_cast<std::size_t>((position - j + tapsPerPhase) % tapsPerPhase)] *
                     phaseTaps[phase][j];
            candidate = larger(candidate, std::fabs(y));
        }
        state.historyPosition = (position + 1) % tapsPerPhase;
        state.truePeak = larger(state.truePeak, candidate);
    }
    KState k{state.shelfState1, state.shelfState2, state.highPassState1, state.highPassState2, state.sumOfSquares};
    kWeightSample(shelf, highPass, static_cast<double>(x), k);
    state.shelfState1 = k.s1;
    state.shelfState2 = k.s2;
    state.highPassState1 = k.s3;
    state.highPassState2 = k.s4;
    state.sumOfSquares = k.sum;
}

void LoudnessMeter::processPlanar(const float* const* channelData, int numChannels, int numSamples) noexcept
{
    if (channelData == nullptr)
        return;
    // A negative channel count becomes 0: no channel is measured, yet the frames still count as
    // time.
    measureFrames(channelData, nullptr, std::max(0, numChannels), numSamples);
}

void LoudnessMeter::processInterleaved(const float* samples, int stride, int numFrames) noexcept
{
    if (samples == nullptr)
        return;
    // The stride is both the distance between frames and the number of channels available.
    measureFrames(nullptr, samples, std::max(0, stride), numFrames);
}

// Common path of the planar and interleaved calls, which pass exactly one of the two pointers. The
// input is cut into runs that end at the next sub-block boundary at the latest, so the result does
// not depend on how the caller divides its buffers into calls.
void LoudnessMeter::measureFrames(const float* const* planar, const float* interleaved, int width,
                                  int numFrames) noexcept
{
    if (!isPrepared() || numFrames <= 0)
        return;
    // Input channels beyond the prepared ones are ignored. Prepared channels beyond the input get
    // no samples and add no energy.
    const int measured = static_cast<int>(std::min(channels.size(), static_cast<std::size_t>(width)));
    int done = 0;
    while (done < numFrames)
    {
        // At least one frame per pass, so that no block length could stall the loop.
        const int frames =
            std::max(1, std::min({numFrames - done, subBlockEnds[static_cast<std::size_t>(subBlock)] - samplesInBlock,
                                  chunkFrames}));
        for (int first = 0; first < measured; first += channelGroup)
        {
            const float* sources[channelGroup];
            int indices[channelGroup];
            int count = 0;
            for (int c = first; c < std::min(measured, first + channelGroup); ++c)
            {
                const float* source = planar != nullptr ? planar[c] : interleaved + c;
                // A missing plane is passed over: its filters stand still for this run while the
                // other channels and the clock go on. The rest of the group closes up, which is
                // why `indices` is kept.
                if (source == nullptr)
                    continue;
                // In interleaved data, frame f of channel c lies at f * width + c.
                sources[count] = planar != nullptr ? source + done : source + static_cast<std::ptrdiff_t>(done) * width;
                indices[count++] = c;
            }
            if (count > 0)
                measureChunk(sources, indices, count, planar != nullptr ? 1 : width, frames);
        }
        done += frames;
        // Counted only after every group has been measured, since closing a sub-block reads the
        // sums of all channels.
        countFrames(frames);
    }
}

// Moves time on by one frame for callers of processSample. The planar and interleaved calls must
// not be followed by it, or their frames would count twice.
void LoudnessMeter::finishFrame() noexcept
{
    if (isPrepared())
        countFrames(1);
}

void LoudnessMeter::countFrames(int frames) noexcept
{
    samplesInBlock += frames;
    // A loop, because very short blocks have sub-blocks that end together: 5 frames in ten parts
    // end at 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, so the first frame closes three.
    while (subBlock < subBlocksPerBlock && samplesInBlock >= subBlockEnds[static_cast<std::size_t>(subBlock)])
        finishSubBlock(true);
    if (subBlock == subBlocksPerBlock)
        finishBlock();
}

// Turns what each channel has gathered since the last boundary into one weighted energy and slides
// both windows on by it. sumOfSquares is only read here, because finishBlock still needs the total
// of the block. `takeMaxima` is false for sub-blocks that finishBlock closes itself.
void LoudnessMeter::finishSubBlock(bool takeMaxima) noexcept
{
    double energy = 0.0;
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        const double sum = channels[i].sumOfSquares;
        energy += static_cast<double>(weights[i]) * (sum - subBlockStartSums[i]);
        subBlockStartSums[i] = sum;
    }
    // Divided by the length of the whole block, so that the ten sub-block energies add up to the
    // block's mean energy.
    energy /= blockLength;

    const auto slot = static_cast<std::size_t>(subRingNext);
    // The energy leaving each window must be taken off before its slot is overwritten. With slot
    // 10 next in a ring of 300, the 400 ms window drops slot 270 and the 3 s window drops slot 10
    // itself.
    if (subRingFilled >= momentarySubBlocks)
        momentarySubSum -= subBlockEnergies[(slot + subBlockRing - momentarySubBlocks) % subBlockRing];
    if (subRingFilled >= subBlockRing)
        shortTermSubSum -= subBlockEnergies[slot];
    subBlockEnergies[slot] = energy;
    momentarySubSum += energy;
    shortTermSubSum += energy;
    subRingNext = (subRingNext + 1) % subBlockRing;
    subRingFilled = std::min(subRingFilled + 1, subBlockRing);
    ++subBlock;

    // The window that ends with the block is the block ring's, taken when the block finishes.
    if (!takeMaxima || subBlock == subBlocksPerBlock)
        return;
    // The 40 energies are shares of four blocks, hence the division by 4 and not by 40. These
    // windows, ending inside a block, raise the maxima only; the histograms take windows that end
    // with a block.
    if (subRingFilled >= momentarySubBlocks)
        maxMomentary = std::max(maxMomentary, lufsOf(momentarySubSum / 4.0));
    if (subRingFilled >= subBlockRing)
        maxShortTerm = std::max(maxShortTerm, lufsOf(shortTermSubSum / ringBlocks));
}

// Handles one run of up to channelGroup channels. Each is first copied to its own scratch row, so
// that filter and peak loops read contiguous finite samples whatever the input layout; then the
// group is K-weighted together.
void LoudnessMeter::measureChunk(const float* const* sources, const int* indices, int count, int step,
                                 int frames) noexcept
{
    ChannelState* states[channelGroup];
    const float* runs[channelGroup];
    for (int g = 0; g < count; ++g)
    {
        ChannelState& state = channels[static_cast<std::size_t>(indices[g])];
        states[g] = &state;
        // The row holds the last samples of the true-peak history, oldest first, then the new run.
        float* row = scratch.data() + static_cast<std::size_t>(g) * scratchRow;
        float* run = row + historyLead;
        const float peak =
            step == 1 ? sanitise<true>(sources[g], 1, run, frames) : sanitise<false>(sources[g], step, run, frames);
        state.samplePeak = larger(state.samplePeak, peak);
        // Has to follow the copy, as it filters the run in the row and fills the lead in front of
        // it.
        if (truePeakEnabled)
            measureTruePeak(state, row, peak, frames);
        runs[g] = run;
    }
    kWeightChannels(shelf, highPass, states, runs, count, frames);
}

void LoudnessMeter::measureTruePeak(ChannelState& state, float* row, float runPeak, int frames) const noexcept
{
    auto& history = state.truePeakHistory;
    const int position = state.historyPosition;
    // Unrolls the ring so that run[-1] is the sample just before the run. The filter can then read
    // back across the start without wrapping its index.
    for (int j = 0; j < historyLead; ++j)
        row[historyLead - 1 - j] =
            history[static_cast<std::size_t>((position - 1 - j + 2 * tapsPerPhase) % tapsPerPhase)];
    const float* run = row + historyLead;

    // Each phase is a 12-tap filter over the run, every output summed newest tap first. The samples
    // themselves are candidates too: their largest magnitude is the run's sample peak.
    float truePeak = larger(state.truePeak, runPeak);
    // Counts the frames already filtered: the vector loop takes fours, the scalar loop the
    // remainder, or all of them without SSE2.
    int i = 0;
#if QUILLON_LOUDNESS_SSE
    // Four consecutive outputs of each phase at a time.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peak = _mm_setzero_ps();
    for (; i + 4 <= frames; i += 4)
    {
        __m128 y0 = _mm_setzero_ps();
        __m128 y1 = _mm_setzero_ps();
        __m128 y2 = _mm_setzero_ps();
        __m128 y3 = _mm_setzero_ps();
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            // Holds the samples at i - j to i - j + 3, so each lane builds the output of its own
            // frame. Near the start of the run it reaches into the lead.
            const __m128 x = _mm_loadu_ps(run + i - j);
            // An aligned load, which requires tapVectors to lie on a 16-byte boundary.
            y0 = _mm_add_ps(y0, _mm_mul_ps(x, _mm_load_ps(tapVectors[0][j])));
            y1 = _mm_add_ps(y1, _mm_mul_ps(x, _mm_load_ps(tapVectors[1][j])));
            y2 = _mm_add_ps(y2, _mm_mul_ps(x, _mm_load_ps(tapVectors[2][j])));
            y3 = _mm_add_ps(y3, _mm_mul_ps(x, _mm_load_ps(tapVectors[3][j])));
        }
        peak = _mm_max_ps(peak, _mm_max_ps(_mm_and_ps(y0, magnitude), _mm_and_ps(y1, magnitude)));
        peak = _mm_max_ps(peak, _mm_max_ps(_mm_and_ps(y2, magnitude), _mm_and_ps(y3, magnitude)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, peak);
    for (float lane : lanes)
        truePeak = larger(truePeak, lane);
#endif
    for (; i < frames; ++i)
        for (int phase = 0; phase < truePeakPhases; ++phase)
        {
            float y = 0.0f;
            for (int j = 0; j < tapsPerPhase; ++j)
                y += run[i - j] * phaseTaps[phase][j];
            truePeak = larger(truePeak, std::fabs(y));
        }
    state.truePeak = truePeak;

    // The ring continues as if the run had been fed sample by sample.
    const int next = (position + frames) % tapsPerPhase;
    // A run shorter than the history also carries older samples over, through negative indices
    // into the lead: with 12 taps and 5 frames, j = 5 to 11 read run[-1] to run[-7].
    for (int j = 0; j < tapsPerPhase; ++j)
        history[static_cast<std::size_t>((next - 1 - j + 2 * tapsPerPhase) % tapsPerPhase)] = run[frames - 1 - j];
    state.historyPosition = next;
}

// Ends the current block: stores its energy, starts the sums afresh and publishes the momentary
// and short-term levels as soon as enough blocks exist.
void LoudnessMeter::finishBlock() noexcept
{
    if (!isPrepared())
        return;
    // Coming from countFrames, all sub-blocks are closed already. In a block ended early, the
    // first one closed here takes the energy still waiting and the rest take 0, so the ring moves
    // on by a full block either way.
    while (subBlock < subBlocksPerBlock)
        finishSubBlock(false);
    subBlock = 0;
    samplesInBlock = 0;
    // The running window sums, exact again: the sums of the newest 40 and of all 300 sub-block energies.
    momentarySubSum = 0.0;
    // Adding up anew at each block keeps the rounding errors of the running additions and
    // subtractions from piling up over a long programme.
    for (int j = 1; j <= momentarySubBlocks; ++j)
        momentarySubSum += subBlockEnergies[static_cast<std::size_t>((subRingNext - j + subBlockRing) % subBlockRing)];
    shortTermSubSum = 0.0;
    // Slots not yet filled hold 0 from reset, so the sum is right before the ring is full too.
    for (const double e : subBlockEnergies)
        shortTermSubSum += e;

    double energy = 0.0;
    for (std::size_t i = 0; i < channels.size(); ++i)
    {
        ChannelState& state = channels[i];
        const double meanSquare = state.sumOfSquares / blockLength;
        blockMeanSquares[i] = meanSquare;
        // These two go back to 0 together: the start sums are earlier readings of sumOfSquares,
        // and a stale one would falsify the next sub-block energy.
        state.sumOfSquares = 0.0;
        subBlockStartSums[i] = 0.0;
        energy += static_cast<double>(weights[i]) * meanSquare;
        state.shelfState1 = flushed(state.shelfState1);
        state.shelfState2 = flushed(state.shelfState2);
        state.highPassState1 = flushed(state.highPassState1);
        state.highPassState2 = flushed(state.highPassState2);
    }
    ++blocksFinished;
    blockEnergies[static_cast<std::size_t>(ringNext)] = energy;
    ringNext = (ringNext + 1) % ringBlocks;
    ringFilled = std::min(ringFilled + 1, ringBlocks);

    // ringNext is one past the newest block, so j = 1 is the newest; the added ringBlocks wraps
    // the index when ringNext is 0.
    auto meanOfNewest = [this](int count)
    {
        double sum = 0.0;
        for (int j = 1; j <= count; ++j)
            sum += blockEnergies[static_cast<std::size_t>((ringNext - j + ringBlocks) % ringBlocks)];
        return sum / count;
    };
    // The momentary level has no value before the fourth block. From then on every block completes
    // a window that shares three blocks with the one before.
    if (ringFilled >= 4)
    {
        const double e = meanOfNewest(4);
        momentaryLufs = lufsOf(e);
        maxMomentary = std::max(maxMomentary, momentaryLufs);
        // The absolute gate: a quieter window still shows as the momentary level but never reaches
        // the histogram, so it has no part in the integrated loudness.
        if (momentaryLufs >= loudnessFloorLufs)
            enterWindow(e, momentaryLufs, momentaryCounts, momentaryEnergies);
    }
    // The short-term level waits until the ring is full, and its windows pass the same floor.
    if (ringFilled >= ringBlocks)
    {
        const double e = meanOfNewest(ringBlocks);
        shortTermLufs = lufsOf(e);
        maxShortTerm = std::max(maxShortTerm, shortTermLufs);
        if (shortTermLufs >= loudnessFloorLufs)
            enterWindow(e, shortTermLufs, shortTermCounts, shortTermEnergies);
    }
}

// Stores the exact energy beside the count, so a gated mean is not rounded to bin centres. Only
// the choice of bins above a gate has the resolution of the histogram, and memory stays constant
// however long the programme is.
void LoudnessMeter::enterWindow(double energy, float lufs, std::vector<std::int64_t>& counts,
                                std::vector<double>& energies) noexcept
{
    const auto bin = static_cast<std::size_t>(loudnessHistogramBin(lufs));
    counts[bin] += 1;
    energies[bin] += energy;
}

namespace
{
// Sum of the counts and energies of the bins whose centre is at or above a threshold.
struct GatedSum
{
    std::int64_t count = 0;
    double energy = 0.0;
};

// Bins are taken or left whole, by their centre, so a gate inside a bin does not split it.
GatedSum gatedSum(const std::vector<std::int64_t>& counts, const std::vector<double>& energies, double threshold)
{
    GatedSum sum;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (static_cast<double>(loudnessHistogramBinCentre(static_cast<int>(i))) >= threshold)
        {
            sum.count += counts[i];
            sum.energy += energies[i];
        }
    return sum;
}

// The count must be above 0; getResults tests it before each call.
double levelOf(const GatedSum& sum)
{
    const double mean = sum.energy / static_cast<double>(sum.count);
    return mean > 0.0 ? 10.0 * std::log10(mean) - 0.691 : -1000.0;
}

// The centre of the first bin at or above the threshold where the running count exceeds (gated - 1) x p.
float percentileCentre(const std::vector<std::int64_t>& counts, double threshold, std::int64_t gated, double p)
{
    // With 100 gated windows, p = 0.10 gives a limit of 9.9 and so the bin of the 10th window, p =
    // 0.95 a limit of 94.05 and the bin of the 95th.
    const double limit = static_cast<double>(gated - 1) * p;
    std::int64_t running = 0;
    for (std::size_t i = 0; i < counts.size(); ++i)
    {
        const float centre = loudnessHistogramBinCentre(static_cast<int>(i));
        if (static_cast<double>(centre) < threshold)
            continue;
        running += counts[i];
        if (static_cast<double>(running) > limit)
            return centre;
    }
    // A fallback: as long as `gated` is the positive sum of these same counts and p is below 1,
    // the loop returns earlier.
    return loudnessHistogramBinCentre(LoudnessMeter::histogramBins - 1);
}
} // namespace

// Computes the gated values from the histograms at each call and changes nothing, so it can be
// asked at any point between measuring calls. A value without enough material keeps the default of
// LoudnessResults.
LoudnessResults LoudnessMeter::getResults() const noexcept
{
    LoudnessResults results;
    if (!isPrepared() || shortTermCounts.size() != static_cast<std::size_t>(histogramBins))
        return results;
    results.momentary = momentaryLufs;
    results.shortTerm = shortTermLufs;
    results.maxMomentary = maxMomentary;
    results.maxShortTerm = maxShortTerm;

    // A threshold under every bin centre takes in all windows, because the absolute gate was
    // applied when they entered.
    const GatedSum momentaryAll = gatedSum(momentaryCounts, momentaryEnergies, -1e300);
    if (momentaryAll.count > 0)
    {
        // The relative gate lies 10 LU under the mean of all windows. With half of them at -20
        // LUFS and half at -50 the mean is about -23 and the gate about -33, so the quiet half
        // drops out and the result is about -20.
        const GatedSum gated = gatedSum(momentaryCounts, momentaryEnergies, levelOf(momentaryAll) - 10.0);
        if (gated.count > 0)
            results.integrated = static_cast<float>(levelOf(gated));
    }

    const GatedSum shortTermAll = gatedSum(shortTermCounts, shortTermEnergies, -1e300);
    if (shortTermAll.count > 0)
    {
        // The range uses a gate 20 LU under the mean of the short-term windows, lower than the
        // integrated one, so that quiet passages still count towards it.
        const double threshold = levelOf(shortTermAll) - 20.0;
        const std::int64_t gated = gatedSum(shortTermCounts, shortTermEnergies, threshold).count;
        if (gated > 0)
        {
            // The range spans the 10th to the 95th percentile, which leaves out rare extremes:
            // centres of -30.05 and -20.05 give 10 LU.
            const float low = percentileCentre(shortTermCounts, threshold, gated, 0.10);
            const float high = percentileCentre(shortTermCounts, threshold, gated, 0.95);
            results.loudnessRange = std::max(0.0f, high - low);
        }
    }

    float truePeak = 0.0f;
    float samplePeak = 0.0f;
    // A negative weight keeps a channel out of the overall peaks. A weight of 0 does not: such a
    // channel adds nothing to the loudness, but its peaks count.
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (weights[i] >= 0.0f)
        {
            truePeak = larger(truePeak, channels[i].truePeak);
            samplePeak = larger(samplePeak, channels[i].samplePeak);
        }
    results.truePeak = decibelsOf(truePeak);
    results.samplePeak = decibelsOf(samplePeak);
    return results;
}

// Looks at the channel alone, whatever its weight. A channel that does not exist reads like a
// silent one.
float LoudnessMeter::channelSamplePeakDb(int channel) const noexcept
{
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size())
        return noLevel;
    return decibelsOf(channels[static_cast<std::size_t>(channel)].samplePeak);
}

float LoudnessMeter::channelTruePeakDb(int channel) const noexcept
{
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size())
        return noLevel;
    // This peak rises only while truePeakEnabled is set, as both measuring paths skip the
    // interpolation otherwise.
    return decibelsOf(channels[static_cast<std::size_t>(channel)].truePeak);
}
} // namespace quillon

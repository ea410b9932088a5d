/*
 * Turns speaker feeds into two ear signals, either by convolving each speaker with its measured
 * head responses or, when these do not fit the sample rate or are absent, through a spherical-head
 * model of delay, shelf and shadow. prepare makes that choice, sizes the buffers and clears the
 * signal state; process then takes one path for the whole call. Both paths add a low-passed LFE
 * equally to the two ears, equalise the rest and ramp the output gain. Histories, delay lines and
 * filter states carry over between calls, so blocks must arrive in order.
 */
#include "engine/binaural_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "engine/denormal_guard.h"
#include "engine/finite_sample.h"
#include "engine/peaking_eq.h"
#include "engine/wide_variants.h"

namespace quillon
{
namespace
{
/** The -3 dB of the output gain, which the LFE does not take. */
constexpr float outputGainScale = 0.70710677f;
/** Head radius over the speed of sound, in seconds (1 / 3920 s). */
constexpr double headRadiusSeconds = 1.0 / 3920.0;
constexpr double lfeCutoffHz = 120.0;
// This Q gives the second-order low-pass a Butterworth response, flat up to the cutoff without a
// peak.
constexpr double lfeQ = 0.70710678118654752; // 1 / sqrt 2
// Cap on the count of silent samples, which would otherwise overflow during a long silence.
constexpr std::int32_t silentRunLimit = 1 << 30;

struct UnitVector
{
    double x, y, z;
};

// Azimuth 0 points along +y, to the front, and positive azimuths turn to the left: 90 degrees
// gives x = -1. Elevation raises z.
UnitVector directionVector(double azimuthDeg, double elevationDeg)
{
    const double az = azimuthDeg * std::numbers::pi / 180.0;
    const double el = elevationDeg * std::numbers::pi / 180.0;
    return {-std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)};
}

// Works from the angle theta between speaker and ear. The path is shorter than to the head's
// centre on the near side and bends around the head beyond 90 degrees; adding one head radius
// keeps the delay from going negative. At 48 kHz the delay is 0 samples at 0 degrees, 12.2 at 90
// and 31.5 at 180.
BinauralRenderer::EarModel earModel(const UnitVector& speaker, const UnitVector& ear, double fs)
{
    const double u = fs * headRadiusSeconds;
    // Rounding can carry the product of two unit vectors just past 1, where acos would return NaN.
    const double dot = std::clamp(speaker.x * ear.x + speaker.y * ear.y + speaker.z * ear.z, -1.0, 1.0);
    const double theta = std::acos(dot);
    const double tau = theta < std::numbers::pi / 2.0 ? -headRadiusSeconds * std::cos(theta)
                                                      : headRadiusSeconds * (theta - std::numbers::pi / 2.0);
    BinauralRenderer::EarModel model;
    model.delay = static_cast<float>(
        std::min((tau + headRadiusSeconds) * fs, static_cast<double>(BinauralRenderer::maximumModelDelay)));
    // The near side keeps gain 1. Past 90 degrees the level falls with the cosine, down to 10^-0.5
    // = 0.316, or -10 dB, directly opposite the ear.
    model.gain = static_cast<float>(std::pow(10.0, -0.5 * std::max(0.0, -std::cos(theta))));
    // The shelf passes low frequencies at gain 1 and the highest at alpha / u: 2.0 when the
    // speaker faces the ear, down to 0.1 at 150 degrees, where the cosine reaches -1.
    const double alpha = (1.05 + 0.95 * std::cos(theta * 180.0 / 150.0)) * u;
    model.b0 = static_cast<float>((1.0 + alpha) / (1.0 + u));
    model.b1 = static_cast<float>((1.0 - alpha) / (1.0 + u));
    model.a = static_cast<float>((1.0 - u) / (1.0 + u));
    model.state = 0.0f;
    return model;
}

/** One ear of the model for the sample just written at writePos: delayed read with linear interpolation,
    shelf, shadow gain. */
inline float modelEar(const float* ring, int writePos, BinauralRenderer::EarModel& ear) noexcept
{
    // Counts back from the newest sample and wraps once. With writePos 10 and a delay of 12.25,
    // the position is 2.25 before the end of the ring: i0 is the third sample from the end, i1 the
    // second, and the fraction is 0.75.
    float position = static_cast<float>(writePos) - ear.delay;
    if (position < 0.0f)
        position += static_cast<float>(BinauralRenderer::delayLineLength);
    // A position a hair below 0 can round to the full length once that is added; the limit keeps
    // the index inside the ring.
    const int i0 = std::min(static_cast<int>(position), BinauralRenderer::delayLineLength - 1);
    // The mask wraps correctly only for a ring length that is a power of two.
    const int i1 = (i0 + 1) & (BinauralRenderer::delayLineLength - 1);
    const float fraction = position - static_cast<float>(i0);
    const float x = ring[i0] + (ring[i1] - ring[i0]) * fraction;
    const float y = ear.b0 * x + ear.state;
    ear.state = ear.b1 * x - ear.a * y;
    return y * ear.gain;
}

/** Adds to out[l] the plain sum over t of ir[t] x history[l + t] (t = 0, 1, ...), both ears, for l < n. */
void convolvePairPlain(const float* history, const float* irLeft, const float* irRight, int taps, int n, float* left,
                       float* right) noexcept
{
    // Reads n + taps - 1 samples of history. As the responses are stored reversed, the last tap
    // meets the newest sample of each output, which makes this plain sum a convolution.
    for (int l = 0; l < n; ++l)
    {
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (int t = 0; t < taps; ++t)
        {
            sumLeft += irLeft[t] * history[l + t];
            sumRight += irRight[t] * history[l + t];
        }
        // Added, not assigned, so that the speakers accumulate; the caller clears the outputs
        // first.
        left[l] += sumLeft;
        right[l] += sumRight;
    }
}

#if defined(QUILLON_HAS_LANES)
// Vectors pass between inlined helpers only: no interface's calling convention is concerned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

/** The convolution of one speaker for both ears: the sums of convolvePairPlain, computed for two vectors of
    outputs at a time while the taps run, so that each output keeps the same summation order. */
QUILLON_WIDE_VARIANTS void convolvePair(const float* history, const float* irLeft, const float* irRight, int taps,
                                        int n, float* left, float* right) noexcept
{
    using namespace lanes;
    // Outputs per pass, two vectors for each ear. With 8 lanes, say, n = 40 takes two passes of 16
    // and leaves 8 to the plain loop.
    constexpr int tile = 2 * laneCount;
    int l = 0;
    for (; l + tile <= n; l += tile)
    {
        Lanes left0 = {}, left1 = {}, right0 = {}, right1 = {};
        const float* h = history + l;
        for (int t = 0; t < taps; ++t)
        {
            Lanes h0, h1;
            // The window moves on by one sample per tap, so these addresses are mostly not aligned
            // to a vector.
            load(h0, h + t);
            load(h1, h + t + laneCount);
            const float a = irLeft[t];
            const float b = irRight[t];
            left0 += a * h0;
            left1 += a * h1;
            right0 += b * h0;
            right1 += b * h1;
        }
        addTo(left + l, left0);
        addTo(left + l + laneCount, left1);
        addTo(right + l, right0);
        addTo(right + l + laneCount, right1);
    }
    convolvePairPlain(history + l, irLeft, irRight, taps, n - l, left + l, right + l);
}
#pragma GCC diagnostic pop
#else
void convolvePair(const float* history, const float* irLeft, const float* irRight, int taps, int n, float* left,
                  float* right) noexcept
{
    convolvePairPlain(history, irLeft, irRight, taps, n, left, right);
}
#endif
} // namespace

BinauralRenderer::BinauralRenderer()
{
    // Immediate, so that the first block does not ramp up from another gain.
    setOutputGain(-1.5f, true);
}

void BinauralRenderer::setHrtfSet(std::shared_ptr<const HrtfSet> set)
{
    // Takes effect at the next prepare, which copies the responses it needs; process does not read
    // the set.
    hrtf = std::move(set);
}

void BinauralRenderer::setOutputGain(float gainDb, bool immediate) noexcept
{
    // A NaN would pass through the clamp into every output sample, so the previous gain is kept.
    if (std::isnan(gainDb))
        return;
    // 0 dB gives 0.7071 and -1.5 dB gives 0.595. Unless immediate, the next process call ramps to
    // this value over its samples.
    targetGain = std::pow(10.0f, std::clamp(gainDb, -60.0f, 12.0f) / 20.0f) * outputGainScale;
    if (immediate)
        currentGain = targetGain;
}

// Must run before process and again after a change of rate, layout or set. The buffers are
// allocated here, so that process need not do it. The output gain is left as it was.
void BinauralRenderer::prepare(double sampleRate, const SpeakerLayout& layout, int newBlockSize)
{
    const float fs = sampleRate > 0.0 ? static_cast<float>(sampleRate) : 48000.0f;
    const int speakers = layout.speakerCount();
    // The responses are not resampled: a set whose rate is half a hertz or more away from the
    // output rate is passed over for the head model.
    useHrir = hrtf && std::abs(hrtf->sampleRate - static_cast<double>(fs)) < 0.5 && hrtf->irLength > 0;
    irLength = useHrir ? std::min<int>(hrtf->irLength, maximumHrirLength) : 0;
    blockSize = std::max(1, newBlockSize);
    convolutionCount = 0;

    // HRIR path.
    hrirSpeakers = useHrir ? std::min(speakers, maximumHrirSpeakers) : 0;
    reversedIrs.assign(static_cast<size_t>(hrirSpeakers) * 2 * static_cast<size_t>(irLength), 0.0f);
    // Each speaker has irLength - 1 past samples followed by room for one chunk, which is what the
    // convolution reads.
    histories.assign(static_cast<size_t>(hrirSpeakers) * static_cast<size_t>(blockSize + irLength - 1), 0.0f);
    hasHrir.assign(static_cast<size_t>(hrirSpeakers), 0);
    silentRun.assign(static_cast<size_t>(hrirSpeakers), 0);
    for (int k = 0; k < hrirSpeakers; ++k)
    {
        const Speaker& speaker = layout.speakers[static_cast<size_t>(k)];
        if (speaker.isLfe)
            continue;
        const HrirPair* pair = hrtf->findHrirPair(speaker.name);
        if (pair == nullptr)
            continue;
        hasHrir[static_cast<size_t>(k)] = 1;
        float* irs = reversedIrs.data() + static_cast<size_t>(k) * 2 * static_cast<size_t>(irLength);
        const auto storeReversed = [this](const std::vector<float>& response, float* out)
        {
            const int count = std::min(irLength, static_cast<int>(response.size()));
            // A response shorter than irLength ends up behind leading zeros: with irLength 4, {a,
            // b} is stored as {0, 0, b, a}, so its first tap still meets the newest sample.
            for (int t = 0; t < count; ++t)
                out[irLength - 1 - t] = response[static_cast<size_t>(t)];
        };
        storeReversed(pair->left, irs);
        storeReversed(pair->right, irs + irLength);
    }

    // LFE.
    lfeIndex = -1;
    for (int k = 0; k < speakers; ++k)
        if (layout.speakers[static_cast<size_t>(k)].isLfe)
        {
            // The first LFE of the layout is the one played.
            lfeIndex = k;
            break;
        }
    lfeLowPass = FloatBiquad::from(designLowPassBiquad(fs, lfeCutoffHz, lfeQ));
    lfeState = {};

    // Spherical-head model, kept on both paths.
    const UnitVector leftEar = directionVector(100.0, 0.0);
    const UnitVector rightEar = directionVector(-100.0, 0.0);
    modelSpeakers.assign(static_cast<size_t>(speakers), SpeakerModel{});
    for (int k = 0; k < speakers; ++k)
    {
        const Speaker& speaker = layout.speakers[static_cast<size_t>(k)];
        const SpeakerDirection direction = speakerDirection(speaker);
        const UnitVector v = directionVector(direction.azimuth, direction.elevation);
        SpeakerModel& model = modelSpeakers[static_cast<size_t>(k)];
        // The LFE is kept out of the head model, since lfeSample adds it to both ears alike.
        model.enabled = !speaker.isLfe;
        model.left = earModel(v, leftEar, fs);
        model.right = earModel(v, rightEar, fs);
    }

    // Fixed equalisation.
    if (useHrir)
    {
        // Left at its default, as processHrir runs eq2 alone.
        eq1 = FloatBiquad{};
        eq2 = FloatBiquad::from(designPeakingEq(fs, 650.0, -4.0, 0.5));
    }
    else
    {
        eq1 = FloatBiquad::from(designPeakingEq(fs, 3500.0, 3.0, 0.8));
        eq2 = FloatBiquad::from(designPeakingEq(fs, 600.0, -3.0, 0.6));
    }
    eq1Left = eq1Right = eq2Left = eq2Right = FloatBiquadState{};

    writePos = 0;
    delayLines.assign(static_cast<size_t>(speakers) * delayLineLength, 0.0f);
}

void BinauralRenderer::process(const float* const* feeds, int speakerCount, int numSamples, float* left,
                               float* right) noexcept
{
    if (numSamples <= 0 || left == nullptr || right == nullptr)
        return;
    // Null feeds count as no speakers: the output is still written, and with it the tails of the
    // equaliser.
    if (feeds == nullptr)
        speakerCount = 0;
    speakerCount = std::max(0, speakerCount);
    const DenormalGuard flushDenormals;
    if (useHrir)
        processHrir(feeds, speakerCount, numSamples, left, right);
    else
        processModel(feeds, speakerCount, numSamples, left, right);
    // Set to the exact target, so that rounding in the ramp does not carry over and the next block
    // is level unless the gain changes.
    currentGain = targetGain;
}

float BinauralRenderer::lfeSample(const float* const* feeds, int processedSpeakers, int i) noexcept
{
    if (lfeIndex < 0 || lfeIndex >= processedSpeakers)
        return 0.0f;
    // Moves the filter on by one sample, so it is to be called once per output sample and its
    // result shared by both ears.
    return runBiquad(lfeLowPass, lfeState, finiteOrSilence(feeds[lfeIndex][i]));
}

void BinauralRenderer::processModel(const float* const* feeds, int speakerCount, int numSamples, float* left,
                                    float* right) noexcept
{
    const int speakers = std::min(speakerCount, static_cast<int>(modelSpeakers.size()));
    // The ramp reaches the target on the last sample: from 0.5 to 0.7 over 4 samples the gains are
    // 0.55, 0.60, 0.65 and 0.70.
    const float step = (targetGain - currentGain) / static_cast<float>(numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (int j = 0; j < speakers; ++j)
        {
            float* ring = delayLines.data() + static_cast<size_t>(j) * delayLineLength;
            // Written before the ears are read, because a delay of 0 reads this very sample. A NaN
            // let in here would stay in the recursive filters for good.
            ring[writePos] = finiteOrSilence(feeds[j][i]);
            SpeakerModel& model = modelSpeakers[static_cast<size_t>(j)];
            if (!model.enabled)
                continue;
            sumLeft += modelEar(ring, writePos, model.left);
            sumRight += modelEar(ring, writePos, model.right);
        }
        const float l = runBiquad(eq2, eq2Left, runBiquad(eq1, eq1Left, sumLeft));
        const float r = runBiquad(eq2, eq2Right, runBiquad(eq1, eq1Right, sumRight));
        const float w = lfeSample(feeds, speakers, i);
        const float g = currentGain + static_cast<float>(i + 1) * step;
        // Dividing by outputGainScale takes the -3 dB back for the LFE: at 0 dB g is 0.7071 and
        // the LFE gain is 1.
        left[i] = l * g + w * g / outputGainScale;
        right[i] = r * g + w * g / outputGainScale;
        // One position serves all the rings, so it moves on after the last speaker has been
        // written.
        writePos = (writePos + 1) & (delayLineLength - 1);
    }
}

// n must not exceed blockSize, the room left in the history. The result is added to left and
// right.
void BinauralRenderer::convolveChunk(int speaker, const float* input, int n, float* left, float* right) noexcept
{
    const size_t k = static_cast<size_t>(speaker);
    bool silent = true;
    for (int i = 0; i < n; ++i)
        if (finiteOrSilence(input[i]) != 0.0f)
        {
            silent = false;
            break;
        }
    silentRun[k] = silent ? std::min(silentRun[k] + n, silentRunLimit) : 0;
    // A speaker silent for n + irLength samples has an all-zero history and adds nothing.
    if (silentRun[k] >= n + irLength)
        return;
    ++convolutionCount;
    const int kept = irLength - 1;
    float* history = histories.data() + k * static_cast<size_t>(blockSize + kept);
    // Non-finite samples enter as silence: the history would hold them for irLength samples.
    for (int i = 0; i < n; ++i)
        history[kept + i] = finiteOrSilence(input[i]);
    const float* irs = reversedIrs.data() + k * 2 * static_cast<size_t>(irLength);
    convolvePair(history, irs, irs + irLength, irLength, n, left, right);
    // The newest irLength - 1 samples become the past of the next chunk. With irLength 4 and n =
    // 2, samples 2 to 4 move to 0 to 2; the ranges overlap, hence memmove.
    std::memmove(history, history + n, sizeof(float) * static_cast<size_t>(kept));
}

void BinauralRenderer::processHrir(const float* const* feeds, int speakerCount, int numSamples, float* left,
                                   float* right) noexcept
{
    const int speakers = std::min(speakerCount, hrirSpeakers);
    const float step = (targetGain - currentGain) / static_cast<float>(numSamples);
    // A call may be longer than the block prepared for: 1000 samples with a blockSize of 512 run
    // as 512 and 488.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min(blockSize, numSamples - start);
        float* chunkLeft = left + start;
        float* chunkRight = right + start;
        // Cleared because the convolutions add to it. This happens before the feeds are read, so
        // the outputs must not share memory with them.
        std::fill(chunkLeft, chunkLeft + n, 0.0f);
        std::fill(chunkRight, chunkRight + n, 0.0f);
        for (int k = 0; k < speakers; ++k)
            if (hasHrir[static_cast<size_t>(k)] != 0)
                convolveChunk(k, feeds[k] + start, n, chunkLeft, chunkRight);
        for (int l = 0; l < n; ++l)
        {
            const int i = start + l; // the ramp runs over the whole block
            const float w = lfeSample(feeds, speakers, i);
            const float g = currentGain + static_cast<float>(i + 1) * step;
            chunkLeft[l] = runBiquad(eq2, eq2Left, chunkLeft[l]) * g + w * g / outputGainScale;
            chunkRight[l] = runBiquad(eq2, eq2Right, chunkRight[l]) * g + w * g / outputGainScale;
        }
    }
}
} // namespace quillon

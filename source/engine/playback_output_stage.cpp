// The playback engine's output stage: A/B listening against the stereo version with its trims, the crossfeed of
// the stereo version on headphones, and the meters of both.

#include <algorithm>
#include <cmath>

#include "engine/channel_weights.h"
#include "engine/playback_engine.h"
#include "engine/stereo_track.h"

namespace quillon
{
namespace
{
/** 2 pi 700: the crossfeed's low-pass corner in radians per second. */
constexpr double crossfeedCornerRadians = 4398.229715025706;
/** Quietest trim kept, in dB (a trim of minus infinity is this). */
constexpr float quietestTrimDb = -144.0f;
/** Offsets beyond this many frames (about 3 million years at 48 kHz) are held there, so sums never overflow. */
constexpr std::int64_t largestOffset = std::int64_t{1} << 62;

// Trims only attenuate: +3 dB becomes 0 and -200 dB becomes -144. NaN is caught first because
// std::clamp would pass it through, and it would then reach the gains.
float limitedTrimDb(float trimDb)
{
    if (std::isnan(trimDb))
        return 0.0f;
    return std::clamp(trimDb, quietestTrimDb, 0.0f);
}

// -1000 stands for "no reading" and must stay exactly that, so the trim is added to real readings
// only: -23 LUFS with a -6 dB trim gives -29.
float withTrim(float lufs, float trimDb)
{
    return lufs > -999.0f ? lufs + trimDb : -1000.0f;
}
} // namespace

// Rendering is suspended before the track is swapped because processOutputStage reads it through
// the raw pointer referenceTrack, which is valid only as long as reference holds the track. The
// gate is enabled again only if it was enabled on entry.
void PlaybackEngine::setStereoReference(std::shared_ptr<const StereoTrack> track)
{
    const bool wasEnabled = gate.isEnabled();
    suspendRendering();
    {
        std::lock_guard lock(mutex);
        reference = std::move(track);
        referenceTrack = reference.get();
        hasReference.store(reference != nullptr);
        if (reference == nullptr)
            listenToReference.store(false);
        // The mix and the ramps jump to their end values here, so a new track doesn't start inside
        // a fade left over from the previous one.
        abMix = listenToReference.load() ? 1.0f : 0.0f;
        snapOutputStage();
        crossfeed = CrossfeedState{};
        // Coefficient of the one-pole low-pass, about 0.912 at 48 kHz. It depends on fileRate, and
        // the lower bound of 1 avoids a division by zero.
        crossfeed.a = static_cast<float>(std::exp(-crossfeedCornerRadians / std::max(1.0, fileRate)));
        referenceMeter.truePeakEnabled = false;
        referenceMeter.prepare(fileRate, {1.0f, 1.0f});
        outputMeter.reset();
        outputMomentary.store(-1000.0f);
        outputShortTerm.store(-1000.0f);
        referenceMomentary.store(-1000.0f);
        referenceShortTerm.store(-1000.0f);
    }
    if (wasEnabled)
        gate.enable();
}

void PlaybackEngine::prepareMeters(const OutputChoice& choice)
{
    std::vector<float> weights;
    if (choice.binaural)
        weights = {1.0f, 1.0f};
    else
        weights = channelWeightsForLayout(choice.layout.speakers);
    // Pads with unity weights so that there is one for each output channel and at least one in
    // all; the list is never shortened.
    weights.resize(static_cast<size_t>(std::max<int>({1, choice.channelCount(), static_cast<int>(weights.size())})),
                   1.0f);
    outputMeter.truePeakEnabled = false;
    outputMeter.prepare(fileRate, weights);
    referenceMeter.truePeakEnabled = false;
    referenceMeter.prepare(fileRate, {1.0f, 1.0f});
    // Stays all zeros: updateMeters feeds it to the reference meter wherever the reference has no
    // samples.
    referenceScratch.assign(static_cast<size_t>(maxBlockSize), 0.0f);
    outputMomentary.store(-1000.0f);
    outputShortTerm.store(-1000.0f);
}

void PlaybackEngine::GainRamp::aim(float newTarget, std::int32_t samples) noexcept
{
    // The output stage calls this every block, so an unchanged target must leave a running ramp
    // alone. A new target starts from the current value, even in the middle of a ramp, so the gain
    // doesn't jump.
    if (newTarget == target)
        return;
    target = newTarget;
    remaining = std::max<std::int32_t>(1, samples);
    increment = (target - current) / static_cast<float>(remaining);
}

void PlaybackEngine::GainRamp::snap(float newTarget) noexcept
{
    current = target = newTarget;
    increment = 0.0f;
    remaining = 0;
}

float PlaybackEngine::GainRamp::next() noexcept
{
    // The last step lands on the target itself, so rounding errors from the repeated increments
    // don't remain.
    if (remaining > 0)
        current = --remaining == 0 ? target : current + increment;
    return current;
}

std::int32_t PlaybackEngine::rampSamples() const noexcept
{
    // 20 ms of samples, 960 at 48 kHz. Capping the rate keeps the result within 32 bits, and the
    // lower bound gives at least one sample.
    return static_cast<std::int32_t>(std::max(1.0, std::round(std::min(fileRate, 1.0e7) * 0.02)));
}

void PlaybackEngine::snapOutputStage() noexcept
{
    gainRampA.snap(trimAGain.load());
    gainRampB.snap(trimBGain.load());
    const std::int64_t offset = std::clamp(referenceOffsetFrames.load(), -largestOffset, largestOffset);
    // A length of 0 means that no fade is running.
    offsetFade = OffsetFade{offset, offset, 0, 0};
}

void PlaybackEngine::setTrims(float newTrimADb, float newTrimBDb)
{
    const float a = limitedTrimDb(newTrimADb);
    const float b = limitedTrimDb(newTrimBDb);
    trimADb.exchange(a);
    trimBDb.exchange(b);
    // The gains are computed here so that the audio code only loads them: -6 dB gives about 0.501.
    // The next block ramps towards them.
    trimAGain.exchange(std::pow(10.0f, a / 20.0f));
    trimBGain.exchange(std::pow(10.0f, b / 20.0f));
}

void PlaybackEngine::setCrossfeed(bool on, float amount)
{
    crossfeedOn.exchange(on);
    // NaN falls back to the middle setting, 0.5.
    crossfeedAmount.exchange(std::isnan(amount) ? 0.5f : std::clamp(amount, 0.0f, 1.0f));
}

void PlaybackEngine::setHeadphoneProfiles(const HeadphoneProfile& correction, const HeadphoneProfile& simulation,
                                          bool simulationOn)
{
    headphoneEq.setProfiles(correction, simulation, simulationOn);
}

// The meters measure ahead of the trims, so the trims are added on reading. A trim change
// therefore shows at once instead of waiting for the loudness windows to refill.
EngineMeterSnapshot PlaybackEngine::getMeterSnapshot() const
{
    const float a = trimADb.load();
    const float b = trimBDb.load();
    return {withTrim(outputMomentary.load(), a), withTrim(outputShortTerm.load(), a),
            withTrim(referenceMomentary.load(), b), withTrim(referenceShortTerm.load(), b)};
}

// Scales A in place and adds B on top, sample by sample. referenceTrack is dereferenced unchecked,
// so a reference must be set before this is called.
void PlaybackEngine::processOutputStage(float* const* stageOutputs, int numChannels, int numSamples,
                                        std::int64_t startFrame, bool binaural) noexcept
{
    const StereoTrack& track = *referenceTrack;
    const auto refLength = static_cast<std::int64_t>(std::min(track.left.size(), track.right.size()));
    const float amount = std::clamp(crossfeedAmount.load(), 0.0f, 1.0f);
    // The amount maps linearly to decibels: 0 gives -16 dB (0.158), 0.5 gives -10 dB (0.316) and 1
    // gives -4 dB (0.631). Switching off only sets the target to 0; applyCrossfeed glides there.
    crossfeed.targetGain = binaural && crossfeedOn.load() ? std::pow(10.0f, -(16.0f - 12.0f * amount) / 20.0f) : 0.0f;

    // Must come before the loop below, which overwrites the buffers with the trimmed mix.
    updateMeters(stageOutputs, numChannels, numSamples, startFrame);

    const float target = listenToReference.load() ? 1.0f : 0.0f;
    const float step = static_cast<float>(1.0 / std::max(1.0, fileRate * 0.02));
    const std::int32_t ramp = rampSamples();
    gainRampA.aim(trimAGain.load(), ramp);
    gainRampB.aim(trimBGain.load(), ramp);
    const std::int64_t offset = std::clamp(referenceOffsetFrames.load(), -largestOffset, largestOffset);
    OffsetFade& fade = offsetFade;
    // An offset that changes during a fade waits until the fade has ended, since only two
    // alignments can be blended at a time. A later block then picks up the latest value.
    if (offset != fade.to && fade.position >= fade.length)
    {
        // While only A is heard the new alignment can start at once.
        const bool heard = abMix > 0.0f || target > 0.0f;
        fade = OffsetFade{heard ? fade.to : offset, offset, 0, heard ? ramp : 0};
    }
    // The reference frame's samples, silence outside the reference; false there.
    const auto referenceAt = [&](std::int64_t frame, float& l, float& r)
    {
        const bool inside = frame >= 0 && frame < refLength;
        l = inside ? track.left[static_cast<size_t>(frame)] : 0.0f;
        r = inside ? track.right[static_cast<size_t>(frame)] : 0.0f;
        return inside;
    };
    // B is stereo and goes to the first two channels only, while A is scaled on all of them.
    const bool twoChannels = numChannels >= 2 && stageOutputs[0] != nullptr && stageOutputs[1] != nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        // min and max stop the mix exactly at the target, so it neither overshoots nor oscillates
        // around it.
        abMix = abMix < target ? std::min(target, abMix + step) : std::max(target, abMix - step);
        const float a = (1.0f - abMix) * gainRampA.next();
        // Advanced for every sample, even while B is silent, so that both trims ramp in step.
        const float gainB = gainRampB.next();
        for (int c = 0; c < numChannels; ++c)
            if (stageOutputs[c] != nullptr)
                stageOutputs[c][i] *= a;
        const std::int64_t frame = startFrame + i;
        float l = 0.0f;
        float rr = 0.0f;
        // With an offset of 480, output frame 0 plays reference frame 480; a negative offset
        // delays the reference.
        bool sounding = referenceAt(frame + fade.to, l, rr);
        if (fade.position < fade.length)
        {
            // An equal-gain crossfade: the two alignments of one signal are mostly correlated.
            const float w = static_cast<float>(++fade.position) / static_cast<float>(fade.length);
            float oldL = 0.0f;
            float oldR = 0.0f;
            // The call has to stand left of the ||: the other way round it would be skipped
            // whenever the new alignment sounds, and the old samples would stay 0.
            sounding = referenceAt(frame + fade.from, oldL, oldR) || sounding;
            l = w * l + (1.0f - w) * oldL;
            rr = w * rr + (1.0f - w) * oldR;
        }
        if (abMix > 0.0f && twoChannels && sounding)
        {
            applyCrossfeed(l, rr);
            stageOutputs[0][i] += gainB * abMix * l;
            stageOutputs[1][i] += gainB * abMix * rr;
        }
    }
}

void PlaybackEngine::applyCrossfeed(float& left, float& right) noexcept
{
    CrossfeedState& s = crossfeed;
    // Closes 0.2% of the remaining distance per sample, a time constant of about 500 samples, so
    // switching the crossfeed doesn't click.
    s.gain += (s.targetGain - s.gain) * 0.002f;
    s.lowPassLeft = s.a * s.lowPassLeft + (1.0f - s.a) * left;
    s.lowPassRight = s.a * s.lowPassRight + (1.0f - s.a) * right;
    const float g = s.gain;
    // Each side keeps its highs and swaps part of its lows for the other side's. Dividing by 1 + g
    // keeps the level: well above the corner the input passes unchanged, and so do lows that are
    // equal on both sides. With g at 0 the output is the input.
    const float l = (left + g * (left - s.lowPassLeft) + g * s.lowPassRight) / (1.0f + g);
    const float r = (right + g * (right - s.lowPassRight) + g * s.lowPassLeft) / (1.0f + g);
    left = l;
    right = r;
}

// Both meters run on every block, whichever version is heard. The reference is read at the newest
// offset directly, without the crossfade used for listening.
void PlaybackEngine::updateMeters(float* const* stageOutputs, int numChannels, int numSamples,
                                  std::int64_t startFrame) noexcept
{
    outputMeter.processPlanar(stageOutputs, numChannels, numSamples);

    const StereoTrack& track = *referenceTrack;
    const auto refLength = static_cast<std::int64_t>(std::min(track.left.size(), track.right.size()));
    const std::int64_t offset = std::clamp(referenceOffsetFrames.load(), -largestOffset, largestOffset);
    const auto scratchLength = static_cast<std::int64_t>(referenceScratch.size());
    // Splits the block at the edges of the reference. If r starts at -100 in a block of 512, the
    // first pass meters 100 frames of silence and the second 412 frames from the start of the
    // track.
    for (int pos = 0; pos < numSamples;)
    {
        const std::int64_t r = startFrame + offset + pos;
        const float* run[2];
        std::int64_t count;
        if (r >= 0 && r < refLength)
        {
            count = std::min<std::int64_t>(refLength - r, numSamples - pos);
            run[0] = track.left.data() + r;
            run[1] = track.right.data() + r;
        }
        else
        {
            // Silence runs to the start of the reference or to the end of the block, but no
            // further than the scratch buffer reaches; the loop covers the rest.
            count = std::min<std::int64_t>({numSamples - pos, r < 0 ? -r : numSamples - pos, scratchLength});
            run[0] = run[1] = referenceScratch.data();
        }
        // An empty scratch buffer gives a count of 0, which would otherwise loop forever.
        if (count <= 0)
            break;
        referenceMeter.processPlanar(run, 2, static_cast<int>(count));
        pos += static_cast<int>(count);
    }

    outputMomentary.exchange(outputMeter.momentaryLufs);
    outputShortTerm.exchange(outputMeter.shortTermLufs);
    referenceMomentary.exchange(referenceMeter.momentaryLufs);
    referenceShortTerm.exchange(referenceMeter.shortTermLufs);
}
} // namespace quillon

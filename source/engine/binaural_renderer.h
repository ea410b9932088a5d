#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/float_biquad.h"
#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
/** Turns the feeds of a speaker layout (in practice the 12 virtual speakers of 7.1.4) into two ear signals
    for headphones: convolution with the responses of an installed HRIR set at the prepared rate, otherwise a
    spherical-head model (interaural delay, head shadow and a first-order shelf per ear). The LFE feed
    bypasses both through a low-pass filter into both ears. Runs on the audio thread: after prepare, process
    allocates nothing, takes no lock and never waits. */
class BinauralRenderer
{
  public:
    /** The spherical-head model of one ear for one speaker. */
    struct EarModel
    {
        float delay = 0.0f; ///< Samples, fractional, at most 254.
        float gain = 1.0f;  ///< Head shadow, 0.316..1.
        float b0 = 1.0f;    ///< First-order shelf.
        float b1 = 0.0f;
        float a = 0.0f;
        float state = 0.0f;
    };

    /** The model of one speaker: both ears; an LFE speaker is not enabled. */
    struct SpeakerModel
    {
        bool enabled = false;
        EarModel left;
        EarModel right;
    };

    /** Ring length of the model's delay lines, in samples. */
    static constexpr int delayLineLength = 256;
    /** Longest delay the model uses, in samples. */
    static constexpr float maximumModelDelay = 254.0f;
    /** Feeds that the HRIR path convolves at most. */
    static constexpr int maximumHrirSpeakers = 64;

    /** Empty (model path, no speakers), output gain -1.5 dB. */
    BinauralRenderer();

    /** The set the next prepare uses; null selects the spherical-head model. */
    void setHrtfSet(std::shared_ptr<const HrtfSet> set);

    /** Sets up the render for a rate (48000 Hz when not above 0), a layout and the largest block: the HRIR
        path when the installed set was built within 0.5 Hz of the rate, else the model. Allocates. */
    void prepare(double sampleRate, const SpeakerLayout& layout, int blockSize);

    /** Overwrites left and right with numSamples ear samples made from the speaker feeds (one per speaker of
        the prepared layout, in layout order). NaN and infinite feed samples are taken as silence. */
    void process(const float* const* feeds, int speakerCount, int numSamples, float* left, float* right) noexcept;

    /** Output gain in dB, held to -60..+12 and lowered by 3 dB; with immediate it applies at once, else the
        next process call ramps to it. A gain that is not a number is ignored. */
    void setOutputGain(float gainDb, bool immediate) noexcept;

    /** True when the last prepare chose the HRIR path. */
    bool usesHrir() const noexcept { return useHrir; }
    /** Taps of the responses in use (0 on the model path). */
    int hrirLength() const noexcept { return irLength; }
    /** The model of every speaker of the prepared layout (computed on both paths). */
    const std::vector<SpeakerModel>& speakerModels() const noexcept { return modelSpeakers; }
    /** Linear gain the output ramps to. */
    float targetOutputGain() const noexcept { return targetGain; }
    /** Linear gain the output stands at. */
    float currentOutputGain() const noexcept { return currentGain; }
    /** Speaker chunks convolved since the last prepare (silent speakers cost none). */
    std::uint64_t convolvedChunks() const noexcept { return convolutionCount; }

  private:
    void processModel(const float* const* feeds, int speakerCount, int numSamples, float* left, float* right) noexcept;
    void processHrir(const float* const* feeds, int speakerCount, int numSamples, float* left, float* right) noexcept;
    void convolveChunk(int speaker, const float* input, int n, float* left, float* right) noexcept;
    float lfeSample(const float* const* feeds, int processedSpeakers, int i) noexcept;

    std::vector<SpeakerModel> modelSpeakers;
    std::vector<float> delayLines; ///< One ring of delayLineLength samples per speaker.
    int writePos = 0;
    FloatBiquad eq1, eq2;
    FloatBiquadState eq1Left, eq1Right, eq2Left, eq2Right;
    FloatBiquad lfeLowPass;
    FloatBiquadState lfeState;
    int lfeIndex = -1;
    std::shared_ptr<const HrtfSet> hrtf;
    bool useHrir = false;
    int irLength = 0;
    int blockSize = 1;
    int hrirSpeakers = 0;
    std::vector<float> reversedIrs; ///< Per speaker the left then the right response, time-reversed.
    std::vector<float> histories;   ///< Per speaker blockSize + irLength - 1 input samples.
    std::vector<std::uint8_t> hasHrir;
    std::vector<std::int32_t> silentRun;
    float targetGain = 1.0f;
    float currentGain = 1.0f;
    std::uint64_t convolutionCount = 0;
};
} // namespace quillon

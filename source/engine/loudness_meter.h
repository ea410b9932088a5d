#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon
{
/** The readings of a LoudnessMeter. A reading without a value is -1000: a level before its window has filled
    or of silence, and the loudness range until a short-term window passes its gates. A steady programme has a
    range, of 0 LU. */
struct LoudnessResults
{
    float momentary = -1000.0f;    ///< LUFS, last 400 ms window.
    float shortTerm = -1000.0f;    ///< LUFS, last 3 s window.
    float integrated = -1000.0f;   ///< LUFS, gated over everything since the last reset.
    float loudnessRange = -1000.0f; ///< LU.
    float maxMomentary = -1000.0f; ///< LUFS.
    float maxShortTerm = -1000.0f; ///< LUFS.
    float truePeak = -1000.0f;     ///< dBTP, 4x oversampled, largest over the channels.
    float samplePeak = -1000.0f;   ///< dBFS, largest over the channels.
};

/** The absolute gate of the integrated loudness (LUFS). Windows below it hold no programme a meter shows, only
    the fading tail of the filters once the signal stops, which passes every level down to the marker. */
constexpr float loudnessFloorLufs = -70.0f;

/** The modified Bessel function of the first kind, order 0, as the sum of its first 30 series terms;
    shapes the Kaiser window of the true-peak interpolator. */
double besselI0(double x);

/** A histogram bin of the gated measurements: bin i covers 0.1 LU from -70 + 0.1 i; levels below -70 fall
    into bin 0 and levels of 30 LUFS and above into bin 999. Evaluated in float. */
int loudnessHistogramBin(float lufs);

/** The level at the centre of histogram bin i, where the relative gates are decided. Evaluated in float. */
float loudnessHistogramBinCentre(int bin);

/** The BS.1770 / EBU R128 loudness meter: K-weighting, 400 ms momentary and 3 s short-term windows, gated
    integrated loudness, loudness range, 4x oversampled true peak and sample peak, fed blocks of float
    samples and read at any time.

    The momentary and short-term readings, their histograms and the loudness range move in 100 ms blocks;
    the largest momentary and short-term values are taken every 10 ms (windows of 10 ms sub-blocks), so that
    a burst that starts between two block ends is seen whole (EBU Tech 3341).

    Integrated loudness and range come from two fixed histograms of 1000 bins of 0.1 LU, so memory and the
    cost of a reading do not grow with the duration measured; the relative gates are decided per bin centre.

    Once prepared, no process call, reset or reading allocates, locks or waits: the meter can run on the
    audio thread. It has no lock of its own; one thread uses it at a time. */
class LoudnessMeter
{
  public:
    /** What the meter keeps per channel; a zero-filled state is the initial state. */
    struct ChannelState
    {
        double shelfState1 = 0.0; ///< K-weighting stage 1 (high shelf), transposed direct form II.
        double shelfState2 = 0.0;
        double highPassState1 = 0.0; ///< K-weighting stage 2 (high-pass).
        double highPassState2 = 0.0;
        double sumOfSquares = 0.0;                  ///< Of the K-weighted samples of the current block.
        std::array<float, 12> truePeakHistory = {}; ///< The newest input samples, a ring.
        std::int32_t historyPosition = 0;           ///< Ring slot the next sample is written to.
        float truePeak = 0.0f;                      ///< Linear.
        float samplePeak = 0.0f;                    ///< Linear.
    };

    /** Samples of the 4x true-peak interpolator and taps per phase. */
    static constexpr int truePeakTaps = 48;
    static constexpr int truePeakPhases = 4;
    static constexpr int tapsPerPhase = truePeakTaps / truePeakPhases;
    /** Bins of each gating histogram. */
    static constexpr int histogramBins = 1000;

    LoudnessMeter() = default;

    /** Designs the filters for a rate (48000 when not above 0 or not finite) and one channel per weight, sizes the
        histograms, then resets. The only call that allocates. Keeps truePeakEnabled as it was. */
    void prepare(double sampleRate, const std::vector<float>& channelWeights);

    /** Measures min(prepared channels, numChannels) channels of numSamples frames; channel j's samples are
        channelData[j][0..numSamples). A null channel pointer leaves that channel unfed. */
    void processPlanar(const float* const* channelData, int numChannels, int numSamples) noexcept;

    /** Measures numFrames interleaved frames of stride samples: the first min(prepared channels, stride)
        samples of each frame. */
    void processInterleaved(const float* samples, int stride, int numFrames) noexcept;

    /** Measures one sample of one channel (peaks, true-peak interpolation, K-weighting). Counts no frame:
        a caller feeding samples one by one calls finishFrame after each frame. */
    void processSample(int channel, float sample) noexcept;

    /** Counts one frame fed through processSample: ends the 10 ms sub-block and the 100 ms block when they
        are due, exactly as the process calls do. */
    void finishFrame() noexcept;

    /** Ends the current 100 ms block now: stores the per-channel mean squares, moves the block ring, and
        updates the momentary and short-term readings and their histograms. Sub-blocks of the block not
        ended by counted frames end here, the first one holding the rest of the block. */
    void finishBlock() noexcept;

    /** Back to the freshly prepared state; rate, weights and filter designs stay. */
    void reset() noexcept;

    /** The current readings; the empty results before prepare. */
    LoudnessResults getResults() const noexcept;

    /** A channel's sample peak in dBFS; -1000 for an index out of range or a peak of 0. */
    float channelSamplePeakDb(int channel) const noexcept;

    /** A channel's true peak in dBTP; -1000 for an index out of range or a peak of 0. */
    float channelTruePeakDb(int channel) const noexcept;

    /** Samples per 100 ms block (4800 at 48 kHz, 4410 at 44.1 kHz). Read only. */
    std::int32_t blockLength = 4800;
    /** Per channel, the K-weighted mean square of the last finished block. Read only. */
    std::vector<double> blockMeanSquares;
    /** Blocks finished since prepare or reset. Read only. */
    std::uint64_t blocksFinished = 0;
    /** Latest momentary loudness (from the 4th block), else -1000. Read only. */
    float momentaryLufs = -1000.0f;
    /** Latest short-term loudness (from the 30th block), else -1000. Read only. */
    float shortTermLufs = -1000.0f;
    /** False skips the true-peak interpolator (cheaper meters that need no true peak). */
    bool truePeakEnabled = true;

  private:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // Frames measured per pass over the scratch buffers.
    static constexpr int chunkFrames = 256;
    // Channels whose K-weighting runs side by side, so their filter recursions overlap.
    static constexpr int channelGroup = 4;
    static constexpr int ringBlocks = 30;
    static constexpr int subBlocksPerBlock = 10;
    static constexpr int subBlockRing = ringBlocks * subBlocksPerBlock;
    static constexpr int momentarySubBlocks = 4 * subBlocksPerBlock;
    // Samples of the true-peak history that precede a run in its scratch row.
    static constexpr int historyLead = tapsPerPhase - 1;
    static constexpr int scratchRow = historyLead + chunkFrames;

    bool isPrepared() const noexcept { return momentaryCounts.size() == static_cast<std::size_t>(histogramBins); }
    void measureFrames(const float* const* planar, const float* interleaved, int width, int numFrames) noexcept;
    void measureChunk(const float* const* sources, const int* indices, int count, int step, int frames) noexcept;
    void measureTruePeak(ChannelState& state, float* row, float runPeak, int frames) const noexcept;
    void enterWindow(double energy, float lufs, std::vector<std::int64_t>& counts,
                     std::vector<double>& energies) noexcept;
    void countFrames(int frames) noexcept;
    void finishSubBlock(bool takeMaxima) noexcept;

    double sampleRate = 48000.0;
    std::int32_t samplesInBlock = 0;
    Biquad shelf;
    Biquad highPass;
    std::vector<float> weights;
    std::vector<ChannelState> channels;
    std::array<double, ringBlocks> blockEnergies = {};
    std::int32_t ringFilled = 0;
    std::int32_t ringNext = 0;
    std::vector<double> momentaryEnergies;
    std::vector<std::int64_t> momentaryCounts;
    std::vector<std::int64_t> shortTermCounts;
    std::vector<double> shortTermEnergies;
    float maxMomentary = -1000.0f;
    float maxShortTerm = -1000.0f;
    // Frames of the block at which each 10 ms sub-block ends (the last one at blockLength).
    std::array<std::int32_t, subBlocksPerBlock> subBlockEnds = {};
    std::int32_t subBlock = 0; // index of the current sub-block in its block
    // Per channel, the block's sum of squares when the current sub-block began.
    std::vector<double> subBlockStartSums;
    // Ring of the weighted energies of the last 300 sub-blocks, on the scale of the block energies.
    std::array<double, subBlockRing> subBlockEnergies = {};
    std::int32_t subRingFilled = 0;
    std::int32_t subRingNext = 0;
    // Sums of the newest 40 and 300 sub-block energies, kept as they move and made exact again each block.
    double momentarySubSum = 0.0;
    double shortTermSubSum = 0.0;
    // The true-peak interpolator, phase by phase: phaseTaps[k][j] is tap k + 4 j.
    float phaseTaps[truePeakPhases][tapsPerPhase] = {};
    // The same taps, each repeated over four lanes, for filtering four outputs at once.
    alignas(16) float tapVectors[truePeakPhases][tapsPerPhase][4] = {};
    // Sanitised input of one channel group, each row preceded by the true-peak history.
    std::vector<float> scratch;
};
} // namespace quillon

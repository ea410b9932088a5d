#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quillon
{
/** A time series of half-octave band levels, as a SpectralAnalyser hands it over. */
struct SpectralFrames
{
    /** Seconds between two frames. */
    double hopSeconds = 0.0;
    /** Edges of the bands, Hz. */
    std::vector<float> bandLowHz;
    std::vector<float> bandHighHz;
    /** dB, bandLowHz.size() values per frame, frame after frame. */
    std::vector<float> levels;

    /** Frames held: levels over bands, 0 without bands. */
    std::int64_t frameCount() const;
};

/** The power sum of count dB values, 10 log10(sum of 10^(v / 10)), at least -140; -140 when count is not above 0
    or the sum is not above 0. */
float bandPowerDb(int count, const float* values);

/** Turns a multichannel signal into 13 half-octave band levels (centres 125 Hz to 8 kHz): every 2048 samples the
    last 4096 samples of every channel are windowed (Hann), transformed, and the power of the bins of each band
    summed over the channels. The levels are not normalised: only differences between two series mean something.

    Constructed, prepared, fed in time order, and its frames taken; prepare starts over. Fixed buffers; the frame
    list grows by 13 floats per frame. Belongs to one thread at a time. */
class SpectralAnalyser
{
  public:
    static constexpr int frameLength = 4096;
    static constexpr int hopLength = 2048;
    static constexpr int bandCount = 13;
    /** Floor of every level, dB. */
    static constexpr float floorDb = -140.0f;

    SpectralAnalyser();

    /** Starts over for a rate (48000 Hz when not above 0): no channels, no samples, no frames, the band table. */
    void prepare(double rate);

    /** Feeds sampleCount samples of channelCount planar channels (a null channel reads as silence); the channel
        count is fixed by the first call after prepare, and only that many are read. Frames complete inside the
        call: the first once 6143 samples were seen, then one every 2048. */
    void process(const float* const* channels, int channelCount, int sampleCount);

    /** Moves the hop, the band edges and the frames out; the analyser's lists are left empty. */
    SpectralFrames takeFrames();

    double sampleRate = 48000.0;
    std::int32_t channelCount = 0;
    std::vector<std::vector<float>> rings;
    std::int32_t hopCounter = 0;
    std::int64_t samplesSeen = 0;
    std::vector<float> window;
    std::vector<float> bandPower;
    /** Band of each bin below the Nyquist bin, -1 for none. */
    std::vector<std::int32_t> binBand;
    double hopSeconds = 0.0;
    std::vector<float> bandLowHz;
    std::vector<float> bandHighHz;
    std::vector<float> frameLevels;

  private:
    void analyseFrame();
    void transform() noexcept;

    /** Transform work buffers, frameLength points each. */
    std::vector<float> fftReal;
    std::vector<float> fftImag;
    /** e^(-2 pi i k / frameLength) for k below frameLength / 2, and the bit-reversal swaps. */
    std::vector<float> twiddleReal;
    std::vector<float> twiddleImag;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> swaps;
};
} // namespace quillon

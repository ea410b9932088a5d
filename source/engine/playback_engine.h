#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame_stream.h"
#include "engine/headphone_eq.h"
#include "engine/hrtf_set.h"
#include "engine/loudness_meter.h"
#include "engine/render_gate.h"
#include "engine/renderer.h"
#include "engine/solo_mute_state.h"

namespace quillon
{
struct AudioAnalysis;
struct SpatialAnalysis;
struct StereoTrack;

/** The loudness the playback engine measures, in LUFS (-1000 = no value), each with its trim added: the
    rendered programme (A) and the aligned stereo version (B). */
struct EngineMeterSnapshot
{
    float outputMomentary = -1000.0f;
    float outputShortTerm = -1000.0f;
    float referenceMomentary = -1000.0f;
    float referenceShortTerm = -1000.0f;
};

/** The standalone program's file player. A stream thread reads the open file into a ring of two seconds; the
    audio thread (renderBlock) takes frames from the ring, renders them onto the chosen output, passes them through
    the output stage (A/B listening against the stereo version with trims and crossfeed, meters) and the
    headphone EQ, and advances the play position. Every other call comes from the message thread. The engine
    never resamples: it renders at the file's rate and plays silence while the device runs at another.

    The audio thread never locks, waits or allocates; the message thread changes the renderer, the buffers and
    the meters only while rendering is suspended (RenderGate). */
class PlaybackEngine
{
  public:
    /** Seconds of frames the ring holds. */
    static constexpr double ringSeconds = 2.0;
    /** Frames the stream thread reads per step, and the free room it waits for. */
    static constexpr int streamStepFrames = 4096;
    /** Largest piece rendered at once; longer device blocks are rendered in several pieces. */
    static constexpr int maximumBlockFrames = 4096;
    /** Samples the ring holds at most (256 MiB), so that a file of many channels at a high rate stays bounded. */
    static constexpr std::uint64_t maximumRingSamples = std::uint64_t{1} << 26;
    /** Frames the ring holds at least (a file of a tiny rate still streams in whole steps). */
    static constexpr std::uint64_t minimumRingFrames = 2 * streamStepFrames;
    /** Channels of the largest file that plays. */
    static constexpr int maximumChannels = 1024;
    /** The seek is carried out without the audio thread's answer after this long without a block. */
    static constexpr int seekWithoutCallbacksMilliseconds = 60;
    /** Output channels renderBlock renders into at most; the rest are cleared. */
    static constexpr int maximumRenderedOutputs = 64;

    /** An engine that opens BW64 files. */
    PlaybackEngine();
    /** An engine that opens files through `opener` (tests give a stream of their own). */
    explicit PlaybackEngine(FrameStreamOpener opener);
    /** Stops and joins the stream thread before anything else goes. */
    ~PlaybackEngine();

    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // Message thread: file and device.

    /** Closes the open file, clears every solo and mute, opens the file at a UTF-8 path with its analysis (track
        table) and geometry (may be null) and starts its stream thread; rendering stays disabled until prepare.
        False with the error text "cannot open audio" (or the reader's own text) when the file does not open,
        has no channels or rate, or more than maximumChannels channels. Never throws. */
    bool openFile(const std::string& path, std::shared_ptr<const AudioAnalysis> analysis,
                  std::shared_ptr<const SpatialAnalysis> spatial, std::string& error);

    /** Prepares rendering for a device rate, its largest block and an index into outputChoices() (clamped),
        then enables rendering when a file is open. */
    void prepare(double hostRate, int maxBlockSize, int outputIndex);

    /** Selects the HRIR set: empty for the spherical-head model, "builtin:sadie-ii-ku100" for the built-in set,
        else the path of a SOFA file. Returns the load's error text (empty on success); a selection that fails
        is dropped and the model is used. */
    std::string setHrtf(const std::string& selection);
    /** The set in use (null for the model). */
    std::shared_ptr<const HrtfSet> getHrtfSet();
    /** The current selection (empty after one that failed). */
    std::string getHrtfSelection();

    /** No block renders until the next prepare or reference change; returns once none is running. */
    void suspendRendering();
    /** Suspends rendering, stops the transport, ends and joins the stream thread and closes the file. */
    void stopStreamThread();

    // Message thread: transport.

    /** Starts the transport (from 0 when the file has played to its end); false without a file, true and
        nothing done while the device rate differs from the file's; otherwise the previous transport state. */
    bool play();
    /** Stops the transport where it is; returns whether it was running. */
    bool pause();
    /** Stops the transport and rewinds to 0. */
    void stop();
    /** Asks for the play position to move to a time (clamped to the file); the output is silent until the
        stream thread has carried it out. Nothing without a file. */
    void seek(double seconds);
    /** The play position in seconds (the pending seek's target while there is one). */
    double getPositionSeconds() const;

    // Message thread: output stage.

    /** Installs the stereo version for A/B listening (null removes it and switches to A). */
    void setStereoReference(std::shared_ptr<const StereoTrack> track);
    /** Level trims of A and B in dB, each at most 0 (a value that is not a number counts as 0). */
    void setTrims(float trimADb, float trimBDb);
    /** Crossfeed of the stereo version on headphones, its strength 0..1 (not a number: 0.5). */
    void setCrossfeed(bool on, float amount);
    /** The headphone correction and simulation profiles of the binaural output. */
    void setHeadphoneProfiles(const HeadphoneProfile& correction, const HeadphoneProfile& simulation,
                              bool simulationOn);
    /** The meters, each with its trim added; -1000 where there is no value. */
    EngineMeterSnapshot getMeterSnapshot() const;

    // Audio thread.

    /** Renders one device block into the outputs; false when nothing was written (no file, or rendering
        suspended), true when the outputs hold sound or silence. Never locks, waits or allocates. */
    bool renderBlock(float* const* outputs, int numOutputChannels, int numSamples) noexcept;

    // State for the user interface and tests.

    bool isFileLoaded() const noexcept { return fileLoaded.load(); }
    bool isPlaying() const noexcept { return playing.load(); }
    bool isRateMismatched() const noexcept { return rateMismatch.load(); }
    bool isRenderEnabled() const noexcept { return gate.isEnabled(); }
    bool isEndOfFile() const noexcept { return endOfFile.load(); }
    bool isSeekPending() const noexcept { return seekTarget.load() >= 0; }
    double getFileRate() const noexcept { return fileRate; }
    int getChannelCount() const noexcept { return channels; }
    double getDurationSeconds() const noexcept { return durationSeconds; }
    std::uint64_t getTotalFrames() const noexcept { return totalFrames; }
    std::uint64_t getRingCapacity() const noexcept { return ringCapacity; }
    /** Frames in the ring that the audio thread has not yet taken (after a seek, those read since). */
    std::uint64_t getBufferedFrames() const noexcept;
    /** The play position in frames (before any pending seek). */
    std::uint64_t getPlayPosition() const noexcept { return playPosition.load(); }
    /** Blocks ended so far. */
    std::int32_t getBlockCounter() const noexcept { return gate.blocksEnded(); }
    /** Blocks during which the ring ran dry before the end of the file while the transport ran. */
    std::uint64_t getUnderrunCount() const noexcept { return underruns.load(); }
    /** The largest piece the audio thread renders at once (of the last prepare). */
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    int getOutputIndex() const noexcept { return outputIndex; }
    bool isCrossfeedOn() const noexcept { return crossfeedOn.load(); }
    /** The trims of A and B as last set, dB. */
    float getTrimADb() const noexcept { return trimADb.load(); }
    float getTrimBDb() const noexcept { return trimBDb.load(); }
    bool hasStereoReference() const noexcept { return hasReference.load(); }
    float getCrossfeedAmount() const noexcept { return crossfeedAmount.load(); }

    /** Solo and mute of the tracks and speakers; the user interface writes it while the audio plays. */
    SoloMuteState soloMute;
    /** The A/B switch: true plays the stereo version (B). Written by the editor. */
    std::atomic<bool> listenToReference{false};
    /** Frames added to the play position to find the reference frame. Written by the editor. */
    std::atomic<std::int64_t> referenceOffsetFrames{0};
    /** Output gain of the binaural render in dB; changes ramp. Written by the editor. */
    std::atomic<float> binauralGainDb{-1.5f};

  private:
    void streamThreadLoop();
    bool carryOutSeek(std::int64_t target, std::uint64_t& cursor);
    void fillRing(std::uint64_t& cursor);
    void loadHrtfSet();
    void prepareMeters(const OutputChoice& choice);
    bool adoptRestart() noexcept;
    void clearOutputFrom(float* const* outputs, int numOutputChannels, int from, int numSamples) noexcept;
    void processOutputStage(float* const* stageOutputs, int numChannels, int numSamples, std::int64_t startFrame,
                            bool binaural) noexcept;
    void updateMeters(float* const* stageOutputs, int numChannels, int numSamples, std::int64_t startFrame) noexcept;
    void applyCrossfeed(float& left, float& right) noexcept;

    FrameStreamOpener opener;

    std::unique_ptr<FrameStream> reader;
    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const SpatialAnalysis> spatial;
    std::int32_t channels = 0;
    double fileRate = 48000.0;
    double durationSeconds = 0.0;
    std::uint64_t totalFrames = 0;
    std::vector<float> ring;
    std::uint64_t ringCapacity = 0;
    std::atomic<std::uint64_t> writePosition{0};
    std::atomic<std::uint64_t> readPosition{0};
    std::atomic<bool> endOfFile{false};
    std::atomic<bool> fileLoaded{false};
    RenderGate gate; ///< renderEnabled, blockCounter and the block in progress.
    std::atomic<bool> playing{false};
    std::atomic<bool> rateMismatch{false};
    std::atomic<std::int64_t> seekTarget{-1};
    std::atomic<bool> seekAcknowledged{false};
    std::atomic<std::uint64_t> playPosition{0};
    // A seek carried out: the stream thread refills the ring from restartWritePosition with the frames from
    // restartFrame and counts restartsPublished; the audio thread alone moves readPosition and playPosition there
    // when it sees the count move (restartsAdopted).
    std::atomic<std::uint64_t> restartWritePosition{0};
    std::atomic<std::uint64_t> restartFrame{0};
    std::atomic<std::uint64_t> restartsPublished{0};
    std::atomic<std::uint64_t> restartsAdopted{0};
    std::atomic<std::uint64_t> underruns{0};
    Renderer renderer;
    HeadphoneEq headphoneEq;
    std::vector<float> renderBuffer;
    std::int32_t maxBlockSize = 512;
    std::int32_t outputIndex = 0;
    double hostRate = 0.0;
    bool outputBinaural = true;      ///< Of the prepared choice, for the audio thread.
    std::int32_t outputChannels = 2; ///< 2 for binaural, else the layout's speakers.

    std::shared_ptr<const StereoTrack> reference;
    const StereoTrack* referenceTrack = nullptr; ///< The same track, for the audio thread.
    std::atomic<bool> hasReference{false};
    std::atomic<float> trimAGain{1.0f};
    std::atomic<float> trimBGain{1.0f};
    std::atomic<float> trimADb{0.0f};
    std::atomic<float> trimBDb{0.0f};
    LoudnessMeter outputMeter;
    LoudnessMeter referenceMeter;
    std::vector<float> referenceScratch;
    std::atomic<float> outputMomentary{-1000.0f};
    std::atomic<float> outputShortTerm{-1000.0f};
    std::atomic<float> referenceMomentary{-1000.0f};
    std::atomic<float> referenceShortTerm{-1000.0f};

    std::string hrtfSelection;
    std::string hrtfError;
    std::shared_ptr<const HrtfSet> hrtfSet;

    float abMix = 0.0f;
    /** A gain that moves to a new target in a straight line over a fixed number of samples (audio thread). */
    struct GainRamp
    {
        float current = 1.0f;
        float target = 1.0f;
        float increment = 0.0f;
        std::int32_t remaining = 0;
        /** Heads for `newTarget` over `samples` samples when it is a new target. */
        void aim(float newTarget, std::int32_t samples) noexcept;
        /** Jumps to `newTarget` at once. */
        void snap(float newTarget) noexcept;
        /** The gain of the next sample. */
        float next() noexcept;
    };
    GainRamp gainRampA;
    GainRamp gainRampB;
    /** The reference offset heard (audio thread). A jump of the editor's offset is crossfaded from the old
        alignment to the new one over the A/B ramp; a jump that comes during a crossfade waits for its end. */
    struct OffsetFade
    {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int32_t position = 0; ///< Samples of the crossfade done; `length` when none runs.
        std::int32_t length = 0;
    } offsetFade;
    /** Samples of the A/B ramp at the file's rate (20 ms). */
    std::int32_t rampSamples() const noexcept;
    /** The gains and the offset jump to their settings (while rendering is suspended). */
    void snapOutputStage() noexcept;
    std::atomic<bool> crossfeedOn{false};
    std::atomic<float> crossfeedAmount{0.5f};
    /** The crossfeed's one-pole low-pass and its smoothed gain (audio thread; reset with the reference). */
    struct CrossfeedState
    {
        float a = 0.0f;
        float lowPassLeft = 0.0f;
        float lowPassRight = 0.0f;
        float gain = 0.0f;
        float targetGain = 0.0f;
    } crossfeed;

    std::vector<float> streamBuffer; ///< Frames of one stream step (stream thread).
    std::thread streamThread;
    std::atomic<bool> stopRequested{false};
    std::mutex mutex;
};
} // namespace quillon

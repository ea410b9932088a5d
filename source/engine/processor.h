#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/loudness_meter.h"
#include "engine/playback_engine.h"
#include "engine/stereo_comparison.h"

namespace quillon
{
struct AudioAnalysis;
struct SpatialAnalysis;
class LiveLoudnessReadout;

/** The live meter's published readings, in the order of QuillonAudioProcessor::meterReadings. */
enum MeterReading : int
{
    momentaryReading = 0, ///< LUFS
    shortTermReading,     ///< LUFS
    integratedReading,    ///< LUFS
    loudnessRangeReading, ///< LU
    maxMomentaryReading,  ///< LUFS
    maxShortTermReading,  ///< LUFS
    truePeakReading,      ///< dBTP
    meterReadingCount
};

/** True when the framework's current wrapper is the standalone program's. */
bool isStandaloneWrapper();

/** The audio processor that the standalone wrapper or the VST3 host drives.

    One flag, fixed when the processor is created, tells the two deliverables apart: the standalone program
    plays the loaded file through the playback engine to a 16-channel output and meters that output; the
    plug-in passes its input through unchanged and meters it.

    The audio thread (processBlock) takes no lock: the readings, the metered channel count, the reset request,
    the metering switch, the host time and the host's playing state are single atomics. Everything else is for
    the message thread. The host saves nothing of the processor: it has no parameters and no state. */
class QuillonAudioProcessor : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
  public:
    /** Seconds between two publications of the live readings. */
    static constexpr double meterUpdateSeconds = 0.1;
    /** Output channels of the standalone program. */
    static constexpr int standaloneOutputChannels = 16;

    QuillonAudioProcessor();
    ~QuillonAudioProcessor() override;

    // Framework overrides.

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock; // the double-precision form stays the framework's

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Quillon"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    // The host keeps nothing of this processor in its project.
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    /** Answers the live-meter interface (ILiveLoudness) beside the VST3 wrapper's own. */
    std::int32_t queryIAudioProcessor(const Steinberg::TUID queried, void** object) override;

    // Calls of the editor (message thread).

    /** Exchanges the axml text and the status-line summary of the loaded file with the stored ones (the
        arguments are emptied); two empty texts forget the file. In the standalone program the file the playback
        engine had open is closed at once: the next file opens it again once analysed. */
    void setLoadedFileInfo(juce::String& axmlText, juce::String& summary);

    /** Opens a file in the playback engine and prepares it for the device's rate, block size and the engine's
        output; false with the engine's error text ("cannot open audio", or the reader's) when it does not open. */
    bool loadPlaybackFile(const std::string& path, std::shared_ptr<const AudioAnalysis> analysis,
                          std::shared_ptr<const SpatialAnalysis> spatial, std::string& error);

    /** What is monitored: in the standalone program the engine's output and " (playback output)"; in the
        plug-in the description of the input's channel layout. */
    juce::String getOutputDescription() const;

    /** Moves the playback engine to another output (an index into outputChoices) and restarts the live meter. */
    void setPlaybackOutput(int index);

    /** The processor runs inside the standalone program (fixed when it is created). */
    const bool isStandalone;

    /** The file player, built in both deliverables, used by the standalone program only. */
    PlaybackEngine engine;
    /** The stereo version, its comparison and the A/B listening settings (message thread). */
    StereoComparisonState stereoState;

    /** The live readings (MeterReading order): -1000 where there is no value, the loudness range 0. */
    std::array<std::atomic<float>, meterReadingCount> meterReadings;
    /** Channels the live meter was prepared for. */
    std::atomic<std::int32_t> meterChannelCount{0};
    /** Set by the editor; the audio thread takes it and resets the live meter. */
    std::atomic<bool> meterResetRequested{false};
    /** Live metering on; off, the readings stay as last published. */
    std::atomic<bool> meteringEnabled{true};
    /** The host's play-head time in seconds (-1 until the host gives one) and its transport state (plug-in). */
    std::atomic<double> hostTimeSeconds{-1.0};
    std::atomic<bool> hostPlaying{false};

    /** The loaded file, from which a new editor restores itself: its axml text, its status-line summary (both
        through setLoadedFileInfo) and its full path (written by the editor). Message thread. */
    juce::String loadedAxmlText;
    juce::String loadedSummary;
    juce::String loadedFilePath;

    /** Samples between two publications of the readings at the prepared rate. */
    std::int32_t getMeterUpdateIntervalSamples() const noexcept { return meterUpdateIntervalSamples; }

  private:
    /** The wrapper type, read once by the public constructor, decides the buses and the flag. */
    explicit QuillonAudioProcessor(bool standalone);
    static BusesProperties busesFor(bool standalone);

    void prepareLiveMeter(double rate, const std::vector<float>& weights);
    void publishReadings() noexcept;

    double preparedRate = 0.0;
    std::int32_t preparedBlockSize = 512;
    LoudnessMeter meter;
    mutable juce::CriticalSection lock;
    juce::String inputLayoutDescription; ///< Guarded by lock.
    std::int32_t samplesSinceUpdate = 0;
    std::int32_t meterUpdateIntervalSamples = 4800;
    std::unique_ptr<LiveLoudnessReadout> readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillonAudioProcessor)
};
} // namespace quillon

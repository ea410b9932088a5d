// The transport of the real window: the label over dummy audio devices (no file, a file at another rate than
// the device's, fewer active outputs than the layout, binaural), Play switching the device's rate or opening the
// settings, the play-time text, the time cursor shared by the pages, the time bar's range, solo / mute.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/standalone_audio.h"
#include "editor/theme.h"
#include "editor_harness.h"
#include "engine/processor.h"
#include "stage_holds.h"
#include "support/adm_documents.h"
#include "support/bed_and_objects_file.h"
#include "support/bw64_writer.h"
#include "support/fixtures.h"
#include "support/playback_files.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");

/** A device that plays nothing: its outputs and rates as the test says. */
class DummyDevice : public juce::AudioIODevice
{
  public:
    DummyDevice(int outputs, juce::Array<double> rates)
        : AudioIODevice("dummy", "Dummy"), outputCount(outputs), sampleRates(std::move(rates))
    {
    }
    juce::StringArray getOutputChannelNames() override
    {
        juce::StringArray names;
        for (int channel = 0; channel < outputCount; ++channel)
            names.add("out " + juce::String(channel + 1));
        return names;
    }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return {512}; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int) override
    {
        active = outputs;
        active.setRange(outputCount, std::max(0, active.getHighestBit() + 1 - outputCount), false);
        currentRate = rate;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

  private:
    int outputCount;
    juce::Array<double> sampleRates;
    juce::BigInteger active;
    double currentRate = 0.0;
    bool opened = false;
    bool playing = false;
};

class DummyDeviceType : public juce::AudioIODeviceType
{
  public:
    DummyDeviceType(int outputs, juce::Array<double> rates)
        : AudioIODeviceType("Dummy"), outputCount(outputs), sampleRates(std::move(rates))
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("dummy");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return outputName == "dummy" ? new DummyDevice(outputCount, sampleRates) : nullptr;
    }

  private:
    int outputCount;
    juce::Array<double> sampleRates;
};

/** A dummy device in place of the standalone wrapper's, running at a rate with its outputs all on; counts the
    times the audio settings dialog was asked for. */
struct DummyAudio
{
    DummyAudio(int outputs, double rate, juce::Array<double> rates)
    {
        manager.addAudioDeviceType(std::make_unique<DummyDeviceType>(outputs, rates));
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "dummy";
        setup.sampleRate = rate;
        setup.bufferSize = 512;
        manager.initialise(0, outputs, nullptr, false, "dummy", &setup);
        replaceStandaloneAudio({&manager, [this] { ++settingsShown; }});
    }
    ~DummyAudio()
    {
        replaceStandaloneAudio({});
        manager.closeAudioDevice();
    }
    double rate() { return manager.getCurrentAudioDevice()->getCurrentSampleRate(); }

    juce::AudioDeviceManager manager;
    int settingsShown = 0;
};

class TransportTest : public testing::EditorTest
{
  protected:
    /** A standalone window with the fixture open for playback, the processor prepared at a rate. */
    void openFile(EditorWindow& window, double processorRate)
    {
        window.processor().prepareToPlay(processorRate, 512);
        Inspect::loadFile(window.editor(), juce::File(juce::String(earFile.string())));
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return window.processor().engine.isFileLoaded(); }, 20000ms));
        Inspect::updateTransport(window.editor());
    }
    static void chooseOutput(EditorWindow& window, const std::string& label)
    {
        Inspect::outputBox(window.editor())
            .setSelectedId(testing::outputIndexOf(label) + 1, juce::sendNotificationSync);
        Inspect::updateTransport(window.editor());
    }
};

TEST(PlayTime, MinutesSecondsAndOneDecimal)
{
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "0:00.0"},
        {65.27, "1:05.3"},
        {600.0, "10:00.0"},
        {59.96, "1:00.0"},
        {5.0, "0:05.0"},
        {3599.96, "60:00.0"},
        {std::numeric_limits<double>::quiet_NaN(), "-:--.-"},
        {std::numeric_limits<double>::infinity(), "-:--.-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPlayTime(c.seconds), c.text) << c.seconds;
}

// The label on dummy devices, first matching case: no file, a rate mismatch, too few active outputs, the time.
TEST_F(TransportTest, LabelOnDummyDevices)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    struct Case
    {
        const char* name;
        int deviceOutputs;
        double deviceRate;
        bool withFile;
        const char* output;
        juce::String text;
        bool pink;
        bool tooltip;
    };
    const Case cases[] = {
        {"no file", 16, 48000.0, false, "7.1.4", "--:--", false, false},
        {"48 kHz file on a 44.1 kHz device", 16, 44100.0, true, "7.1.4",
         "Audio device must run at 48000 Hz: click Play", true, false},
        {"stereo device, 7.1.4", 2, 48000.0, true, "7.1.4", "Active outputs: 2 of 12 !", true, true},
        {"stereo device, binaural", 2, 48000.0, true, "Binaural (headphones)", "0:00.0 / 0:00.2", false, false},
        {"16 outputs, 7.1.4", 16, 48000.0, true, "7.1.4", "0:00.0 / 0:00.2", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DummyAudio audio(c.deviceOutputs, c.deviceRate, {44100.0, 48000.0});
        EditorWindow window(true, 1200, 700);
        chooseOutput(window, c.output);
        if (c.withFile)
            openFile(window, c.deviceRate);
        juce::Label& label = Inspect::transportInfoLabel(window.editor());
        EXPECT_EQ(label.getText(), c.text);
        EXPECT_EQ(label.findColour(juce::Label::textColourId), c.pink ? ThemeColours::pink : ThemeColours::text);
        EXPECT_EQ(label.getTooltip().isNotEmpty(), c.tooltip);
        if (c.tooltip)
        {
            EXPECT_TRUE(label.getTooltip().startsWith("The audio device has fewer active outputs"));
        }
        EXPECT_EQ(Inspect::playPauseButton(window.editor()).isEnabled(), c.withFile);
        EXPECT_EQ(Inspect::stopButton(window.editor()).isEnabled(), c.withFile);
    }
}

// A file analysed but gone before playback could open it: the label says why, and keeps saying it while the
// timer runs, until another file is analysed.
TEST_F(TransportTest, PlaybackUnavailableStaysShown)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    testing::TemporaryFolder folder;
    const std::filesystem::path copy = folder.path() / "vanishing.wav";
    std::filesystem::copy_file(earFile, copy);
    EditorWindow window(true, 1200, 700);
    auto& editor = window.editor();
    window.processor().prepareToPlay(48000.0, 512);

    testing::HeldStages holds;
    holds.hold("analysis", copy.string());
    Inspect::loadFile(editor, juce::File(juce::String(copy.string())));
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", copy.string()) > 0; }, 10000ms));
    std::filesystem::remove(copy); // the analysis reads on from its open file
    holds.release("analysis", copy.string());
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::audioAnalysis(editor) != nullptr; }, 20000ms));
    ASSERT_TRUE(Inspect::audioAnalysis(editor)->ok);
    EXPECT_FALSE(window.processor().engine.isFileLoaded());
    testing::runMessageLoopFor(500ms);
    juce::Label& label = Inspect::transportInfoLabel(editor);
    EXPECT_TRUE(label.getText().startsWith("Playback unavailable: ")) << label.getText();
    EXPECT_EQ(label.findColour(juce::Label::textColourId), ThemeColours::pink);
    EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));

    Inspect::loadFile(editor, juce::File(juce::String(earFile.string())));
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return window.processor().engine.isFileLoaded(); }, 20000ms));
    Inspect::updateTransport(editor);
    EXPECT_EQ(label.getText(), "0:00.0 / 0:00.2");
    EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
}

// Play while the device runs at another rate: the device is switched when it offers the file's rate, else the
// audio settings open; playback does not start either way.
TEST_F(TransportTest, PlayBringsTheDeviceToTheFileRate)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    for (const bool offersFileRate : {true, false})
    {
        SCOPED_TRACE(offersFileRate ? "device offers 48 kHz" : "device without 48 kHz");
        DummyAudio audio(16, 44100.0,
                         offersFileRate ? juce::Array<double>{44100.0, 48000.0} : juce::Array<double>{44100.0});
        EditorWindow window(true, 1200, 700);
        // The analysis already tried the device once when the file opened; the rate is set back for the click.
        openFile(window, 44100.0);
        if (offersFileRate)
        {
            EXPECT_DOUBLE_EQ(audio.rate(), 48000.0) << "switched when the file was opened";
            auto setup = audio.manager.getAudioDeviceSetup();
            setup.sampleRate = 44100.0;
            audio.manager.setAudioDeviceSetup(setup, true);
        }
        ASSERT_TRUE(window.processor().engine.isRateMismatched());
        Inspect::playPauseButton(window.editor()).triggerClick();
        testing::runMessageLoopFor(50ms);
        EXPECT_FALSE(window.processor().engine.isPlaying());
        EXPECT_DOUBLE_EQ(audio.rate(), offersFileRate ? 48000.0 : 44100.0);
        EXPECT_EQ(audio.settingsShown, offersFileRate ? 0 : 1);
        EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
    }
}

// A cursor moved by one page moves every other page (and seeks the player) but not the page itself; the
// timer's pushes never seek.
TEST_F(TransportTest, TimeCursorSkipsItsSource)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    openFile(window, 48000.0);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::timeBar(editor).hasRange(); }, 10000ms));
    // The timer's first push of the player's position (0) has reached the pages.
    ASSERT_TRUE(testing::runMessageLoopUntil(
        [&] { return Inspect::waveformView(editor).getPlayheadTime() == 0.0; }, 10000ms));

    Inspect::setTimeCursor(editor, 0.1, &Inspect::waveformView(editor), true);
    EXPECT_DOUBLE_EQ(Inspect::waveformView(editor).getPlayheadTime(), 0.0) << "the source moved itself";
    EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getTime(), 0.1);
    EXPECT_DOUBLE_EQ(Inspect::spatialView(editor).getCurrentTime(), 0.1);
    EXPECT_DOUBLE_EQ(Inspect::view3D(editor).getCurrentTime(), 0.1);
    EXPECT_DOUBLE_EQ(Inspect::loudnessView(editor).getPlayheadTime(), 0.1);
    EXPECT_NEAR(window.processor().engine.getPositionSeconds(), 0.1, 1e-3) << "seeks the player";

    Inspect::setTimeCursor(editor, 0.2, &Inspect::timeBar(editor), false);
    EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getTime(), 0.1);
    EXPECT_DOUBLE_EQ(Inspect::waveformView(editor).getPlayheadTime(), 0.2);
    EXPECT_NEAR(window.processor().engine.getPositionSeconds(), 0.1, 1e-3) << "a push without seek";

    // A page that reports its time again while it is being moved does not loop back.
    int reports = 0;
    Inspect::spatialView(editor).onTimeChanged = [&](double seconds)
    {
        ++reports;
        Inspect::setTimeCursor(editor, seconds + 0.01, &Inspect::spatialView(editor), true);
    };
    Inspect::spatialView(editor).onTimeChanged(0.05);
    EXPECT_EQ(reports, 1);
    EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getTime(), 0.06);
    EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
}

// The time bar covers the objects' keyframes and the analysed duration.
TEST_F(TransportTest, TimeBarRange)
{
    EditorWindow window(true);
    auto& editor = window.editor();
    const auto withKeyframes = [](double first, double last)
    {
        SpatialAnalysis spatial;
        ObjectTrack track;
        ObjectKeyframe a, b;
        a.time = first;
        b.time = last;
        track.keyframes = {a, b};
        spatial.objects.push_back(track);
        return spatial;
    };
    const auto analysed = [](bool ok, double duration)
    {
        auto analysis = std::make_shared<AudioAnalysis>();
        analysis->ok = ok;
        analysis->durationSeconds = duration;
        return std::shared_ptr<const AudioAnalysis>(analysis);
    };
    const struct
    {
        const char* name;
        SpatialAnalysis spatial;
        std::shared_ptr<const AudioAnalysis> audio;
        double start, end;
    } cases[] = {
        {"nothing", {}, nullptr, 0.0, 0.0},
        {"analysis of 95 s, no keyframes", {}, analysed(true, 95.0), 0.0, 95.0},
        {"keyframes only", withKeyframes(2.0, 10.0), nullptr, 2.0, 10.0},
        {"keyframes past the audio", withKeyframes(2.0, 120.0), analysed(true, 95.0), 0.0, 120.0},
        {"keyframes within the audio", withKeyframes(2.0, 10.0), analysed(true, 95.0), 0.0, 95.0},
        {"failed analysis", withKeyframes(2.0, 10.0), analysed(false, 95.0), 2.0, 10.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Inspect::spatialAnalysisToChange(editor) = c.spatial;
        Inspect::audioAnalysis(editor) = c.audio;
        Inspect::updateTimeBarRange(editor);
        EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getRangeStart(), c.start);
        EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getRangeEnd(), c.end);
    }
    Inspect::audioAnalysis(editor) = nullptr;
}

/** The time bar's "time / end" text. */
juce::String timeBarText(TimeBar& bar)
{
    for (juce::Component* child : bar.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (label->getText() != "Time")
                return label->getText();
    return {};
}

// Each file opened after another shows its own span on the time bar from the moment its metadata arrive: the
// previous file's duration never stays, whether the next file has no metadata, audio that cannot be analysed, or
// an analysis still running.
TEST_F(TransportTest, TimeBarShowsEachNewFileAndNeverThePreviousOne)
{
    const auto movingFile = [](double seconds)
    {
        testing::GeneratedObject object;
        object.name = "Flyby";
        object.moving = true;
        object.toX = 1.0f;
        object.tone.amplitude = 0.25;
        return testing::writeBedAndObjectsFile({}, {object}, seconds);
    };
    const testing::TemporaryFile twentySeconds = movingFile(20.0);
    const testing::TemporaryFile sixSeconds = movingFile(6.0);
    const testing::TemporaryFile noMetadata = testing::writeTemporaryWave(
        testing::WaveFileBuilder(testing::WaveForm::riff)
            .chunk("fmt ", testing::fmtPayload(testing::formatFor(testing::SampleCoding::pcm16)))
            .chunk("data", testing::encodeFrames(std::vector<float>(4800, 0.1f), testing::SampleCoding::pcm16)));
    // Metadata with an object moving over its first second, and audio the analysis cannot read.
    const testing::TemporaryFile noAudio = testing::writeAdmFileWithUnreadableAudio(
        testing::cartesianObjectXml(1, "Jump", {{0.0, 0.0, 1.0, 0.0}, {1.0, 1.0, 1.0, 0.0}}));

    struct Step
    {
        const char* name;
        const testing::TemporaryFile& file;
        bool analysisHeld; // the step looks while the file's audio analysis still runs
        bool audioFails;   // its analysis ends without a duration
        double end;
        const char* text;
    };
    const Step steps[] = {
        {"20 s file", twentySeconds, false, false, 20.0, "0:00.0 / 0:20.0"},
        {"file without metadata after it", noMetadata, false, false, 0.0, "--:--"},
        {"20 s file again", twentySeconds, false, false, 20.0, "0:00.0 / 0:20.0"},
        {"ADM file whose audio cannot be analysed: its keyframes", noAudio, false, true, 1.0, "0:00.0 / 0:01.0"},
        {"6 s file", sixSeconds, false, false, 6.0, "0:00.0 / 0:06.0"},
        {"file without metadata after the 6 s file", noMetadata, false, false, 0.0, "--:--"},
        {"20 s file once more", twentySeconds, false, false, 20.0, "0:00.0 / 0:20.0"},
        {"6 s file while its analysis runs: its keyframes", sixSeconds, true, false, 3.0, "0:00.0 / 0:03.0"},
    };
    EditorWindow window(true);
    auto& editor = window.editor();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        const std::string path = step.file.path().string();
        testing::HeldStages holds;
        if (step.analysisHeld)
            holds.hold("analysis", path);
        Inspect::loadFile(editor, juce::File(juce::String(path)));
        if (step.analysisHeld)
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", path) > 0; }, 20000ms));
        else
            ASSERT_TRUE(testing::runUntilJobsAreDone(60000ms));
        TimeBar& bar = Inspect::timeBar(editor);
        // The file's last result may still be on its way on a loaded machine; a range that stays wrong fails below.
        testing::runMessageLoopUntil([&] { return std::abs(bar.getRangeEnd() - step.end) < 1e-6; }, 5000ms);
        EXPECT_DOUBLE_EQ(bar.getRangeStart(), 0.0);
        EXPECT_NEAR(bar.getRangeEnd(), step.end, 1e-6);
        EXPECT_EQ(timeBarText(bar), juce::String(step.text));
        if (step.audioFails)
        {
            ASSERT_NE(Inspect::audioAnalysis(editor), nullptr);
            EXPECT_FALSE(Inspect::audioAnalysis(editor)->ok);
        }
        if (step.analysisHeld)
        {
            holds.release("analysis", path);
            ASSERT_TRUE(testing::runUntilJobsAreDone(60000ms));
            EXPECT_NEAR(bar.getRangeEnd(), 6.0, 1e-6) << "the analysis gives the duration once it ends";
        }
    }
}

// The clear button shows while any solo or mute is set and clears them all; another output clears the speakers'
// solo and mute but keeps the tracks'.
TEST_F(TransportTest, SoloMuteClearAndOutputChange)
{
    EditorWindow window(true, 1200, 700);
    auto& editor = window.editor();
    SoloMuteState& state = window.processor().engine.soloMute;
    juce::TextButton& clear = Inspect::clearSoloMuteButton(editor);
    EXPECT_FALSE(clear.isVisible());

    state.trackFlags[3].store(1);
    state.speakerFlags[1].store(2);
    state.markChanged();
    Inspect::timelineView(editor).onSoloMuteChanged();
    EXPECT_TRUE(clear.isVisible());
    EXPECT_EQ(clear.getButtonText(), "Solo / mute: clear");

    chooseOutput(window, "5.1");
    EXPECT_EQ(state.speakerFlags[1].load(), 0) << "another output: speaker solo / mute cleared";
    EXPECT_EQ(state.trackFlags[3].load(), 1) << "track solo / mute kept";
    EXPECT_TRUE(clear.isVisible());

    const juce::Rectangle<int> labelBefore = Inspect::transportInfoLabel(editor).getBounds();
    clear.triggerClick();
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return !clear.isVisible(); }));
    EXPECT_EQ(state.trackFlags[3].load(), 0);
    EXPECT_NE(Inspect::transportInfoLabel(editor).getBounds(), labelBefore) << "the header laid out again";
}
} // namespace
} // namespace quillon

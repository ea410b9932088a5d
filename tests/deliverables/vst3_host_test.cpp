// A VST3 host built on JUCE's own VST3 hosting (a JUCE of its own, as any host has) loads the built
// Quillon.vst3 as a user's host does: what it sees of the module, audio through one instance, the live meter read
// through the plug-in's own interface, its editor opened and closed again and again without leaking, and the
// module unloaded at the end.

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/live_loudness_interface.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "support/local_http_server.h"

namespace
{
/** The module's path inside the bundle and the bundle a host is given. */
const juce::File moduleFile(QUILLON_VST3_BINARY);
const juce::File bundle = moduleFile.getParentDirectory().getParentDirectory().getParentDirectory();

const char* const unloadOption = "--load-and-unload";
const char* const unloadDuringCheckOption = "--unload-during-update-check";

bool moduleIsLoaded()
{
    void* handle = dlopen(moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

/** What a JUCE host application is: it ignores X errors (the plug-in's window makes a few on a display without
    a window manager) and starts Xlib for threads before the plug-in's own JUCE touches the display. */
struct HostApplication final : juce::JUCEApplicationBase
{
    const juce::String getApplicationName() override { return "Quillon VST3 test host"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
};

/** JUCE runs, with its display, for the whole test program, as it does in a host. */
class JuceRuntime final : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        runtime.emplace();
        if (!juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            juce::Desktop::getInstance().getDisplays();
    }
    void TearDown() override { runtime.reset(); }

  private:
    std::optional<juce::ScopedJuceInitialiser_GUI> runtime;
};

/** The bundle's one effect at 48 kHz in blocks of 512, as a child process makes it; null, with the child's exit
    status in `failure` (2: not one effect in the bundle, 3: no instance), when it cannot. */
std::unique_ptr<juce::AudioPluginInstance> instantiateTheEffect(juce::VST3PluginFormat& format, int& failure)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.size() != 1)
    {
        failure = 2;
        return nullptr;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        failure = 3;
    return instance;
}

/** Loads the bundle, instantiates the effect, plays silence and closes everything, JUCE included; then the
    module must be gone from the process. Run as a child process of its own (exit status 0 when it unloaded). */
int loadAndUnload()
{
    {
        juce::ScopedJuceInitialiser_GUI runtime;
        juce::VST3PluginFormat format;
        int failure = 0;
        auto instance = instantiateTheEffect(format, failure);
        if (instance == nullptr)
            return failure;
        instance->prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> block(2, 512);
        block.clear();
        juce::MidiBuffer midi;
        for (int i = 0; i < 10; ++i)
            instance->processBlock(block, midi);
        instance->releaseResources();
        if (!moduleIsLoaded())
            return 4;
        // JUCE's shutdown releases its module cache: the factory goes, ModuleExit is called, the module closed.
    }
    return moduleIsLoaded() ? 1 : 0;
}

/** Opens the effect's window (its update check starts against the feed of the settings, which holds its
    answer) and closes it, the instance and JUCE at once: the module must unload without a crash. */
int unloadDuringUpdateCheck()
{
    {
        juce::ScopedJuceInitialiser_GUI runtime;
        juce::VST3PluginFormat format;
        int failure = 0;
        auto instance = instantiateTheEffect(format, failure);
        if (instance == nullptr)
            return failure;
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        if (editor == nullptr)
            return 5;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        editor.reset();
        instance.reset();
    }
    return moduleIsLoaded() ? 1 : 0;
}

class Vst3Host : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile(types, bundle.getFullPathName());
        ASSERT_EQ(types.size(), 1) << "one effect in " << bundle.getFullPathName();
    }

    void TearDown() override
    {
        instance.reset();
        types.clear();
        format.reset();
    }

    /** One instance of the effect, prepared for 48 kHz and blocks of 512 frames. */
    void instantiate()
    {
        juce::String error;
        instance = format->createInstanceFromDescription(*types[0], rate, blockSize, error);
        ASSERT_NE(instance, nullptr) << error;
        instance->prepareToPlay(rate, blockSize);
    }

    /** Runs the stereo signal through the instance in blocks and gives what came out. */
    juce::AudioBuffer<float> process(const juce::AudioBuffer<float>& signal)
    {
        juce::AudioBuffer<float> out(2, signal.getNumSamples());
        juce::AudioBuffer<float> block(2, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int n = std::min(blockSize, signal.getNumSamples() - start);
            block.setSize(2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, signal, c, start, n);
            instance->processBlock(block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom(c, start, block, c, 0, n);
        }
        return out;
    }

    /** The live meter of the instance, through the interface its audio processor component answers. */
    quillon::ILiveLoudness* liveLoudness()
    {
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance->getExtensions(visitor);
        if (visitor.component == nullptr)
            return nullptr;
        void* object = nullptr;
        auto* unknown = reinterpret_cast<Steinberg::FUnknown*>(visitor.component);
        if (unknown->queryInterface(quillon::ILiveLoudness_iid, &object) != Steinberg::kResultOk)
            return nullptr;
        return static_cast<quillon::ILiveLoudness*>(object);
    }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    std::unique_ptr<juce::VST3PluginFormat> format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F(Vst3Host, SeesOneStereoEffectNamedQuillonByBrennick)
{
    const juce::PluginDescription& description = *types[0];
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_EQ(description.name, "Quillon");
    EXPECT_EQ(description.manufacturerName, "Brennick");
    EXPECT_EQ(description.version, "1.2.0");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);

    instantiate();
    EXPECT_EQ(instance->getName(), "Quillon");
    EXPECT_EQ(instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(instance->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE(instance->getBus(true, 0)->getCurrentLayout() == juce::AudioChannelSet::stereo());
    EXPECT_TRUE(instance->hasEditor());
}

TEST_F(Vst3Host, AudioComesOutAsItWentIn)
{
    instantiate();
    juce::AudioBuffer<float> signal(2, 20 * blockSize + 77);
    std::mt19937 random(23);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample(c, i, sample(random));
    const juce::AudioBuffer<float> out = process(signal);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_EQ(out.getSample(c, i), signal.getSample(c, i)) << "channel " << c << ", sample " << i;
}

TEST_F(Vst3Host, LiveMeterReadsAToneAtMinus23Lufs)
{
    instantiate();
    auto* live = liveLoudness();
    ASSERT_NE(live, nullptr) << "the audio processor answers the live-meter interface";

    // Ten seconds of a stereo 997 Hz tone at -23 dBFS in both channels: -23 LUFS.
    const int frames = static_cast<int>(10 * rate);
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    juce::AudioBuffer<float> signal(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto value = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 997.0 * i / rate));
        signal.setSample(0, i, value);
        signal.setSample(1, i, value);
    }
    process(signal);

    float readings[quillon::ILiveLoudness::readingCount] = {};
    Steinberg::int32 channels = 0;
    ASSERT_EQ(live->getReadings(readings, quillon::ILiveLoudness::readingCount, &channels), Steinberg::kResultOk);
    live->release();
    EXPECT_EQ(channels, 2);
    const char* names[] = {"momentary", "short-term", "integrated"};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(readings[i], -23.0, 0.1) << names[i];
    EXPECT_NEAR(readings[3], 0.0, 0.1) << "loudness range";
    EXPECT_NEAR(readings[6], -23.0, 0.1) << "true peak";
}

TEST_F(Vst3Host, TakesTheSurroundArrangementsAHostOffersAndMetersTheWholeBed)
{
    // A host with a surround track asks the effect for that arrangement on both sides (setBusArrangements); any
    // layout whose input equals its output is taken, so one instance sees the whole bed, LFE and surrounds
    // included. A different input and output is refused and the instance keeps its layout.
    struct Case
    {
        const char* name;
        juce::AudioChannelSet input;
        juce::AudioChannelSet output;
        bool accepted;
    };
    const Case cases[] = {
        {"5.1", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), true},
        {"7.1.4", juce::AudioChannelSet::create7point1point4(), juce::AudioChannelSet::create7point1point4(), true},
        {"7.1", juce::AudioChannelSet::create7point1(), juce::AudioChannelSet::create7point1(), true},
        {"mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true},
        {"5.1 in, stereo out", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        instantiate();
        instance->releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(instance->setBusesLayout(layout), c.accepted);
        const juce::AudioChannelSet expected = c.accepted ? c.input : juce::AudioChannelSet::stereo();
        ASSERT_TRUE(instance->getBus(true, 0)->getCurrentLayout() == expected)
            << instance->getBus(true, 0)->getCurrentLayout().getDescription();
        ASSERT_TRUE(instance->getBus(false, 0)->getCurrentLayout() == expected);
        instance->prepareToPlay(rate, blockSize);

        // A tone on every channel passes through unchanged and the live meter measures each channel.
        const int channels = expected.size();
        juce::AudioBuffer<float> block(channels, blockSize);
        juce::MidiBuffer midi;
        for (int round = 0; round < 40; ++round)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample(ch, i, 0.1f * std::sin(0.05f * static_cast<float>(round * blockSize + i)));
            const juce::AudioBuffer<float> in(block);
            instance->processBlock(block, midi);
            for (int ch = 0; ch < channels; ++ch)
                ASSERT_EQ(block.getSample(ch, 100), in.getSample(ch, 100)) << "channel " << ch;
        }
        auto* live = liveLoudness();
        ASSERT_NE(live, nullptr);
        float readings[quillon::ILiveLoudness::readingCount] = {};
        Steinberg::int32 metered = 0;
        ASSERT_EQ(live->getReadings(readings, quillon::ILiveLoudness::readingCount, &metered), Steinberg::kResultOk);
        live->release();
        EXPECT_EQ(metered, channels);
        instance.reset();
    }
}

TEST_F(Vst3Host, AnswersTheHostsSpeakerArrangementsThroughTheVst3Interface)
{
    // What a host that is not built on JUCE sends: speaker bit masks, among them a run of the first n speakers
    // for a track of n channels.
    namespace Arr = Steinberg::Vst::SpeakerArr;
    struct Case
    {
        const char* name;
        Steinberg::Vst::SpeakerArrangement input;
        Steinberg::Vst::SpeakerArrangement output;
        bool accepted;
    };
    const Case cases[] = {
        {"5.1", Arr::k51, Arr::k51, true},
        {"7.1.4", Arr::k71_4, Arr::k71_4, true},
        {"the first 12 speakers", (1 << 12) - 1, (1 << 12) - 1, true},
        {"stereo", Arr::kStereo, Arr::kStereo, true},
        {"5.1 in, stereo out", Arr::k51, Arr::kStereo, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        instantiate();
        instance->releaseResources();
        struct Visitor final : juce::ExtensionsVisitor
        {
            void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        instance->getExtensions(visitor);
        ASSERT_NE(visitor.component, nullptr);
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        ASSERT_EQ(visitor.component->queryInterface(Steinberg::Vst::IAudioProcessor::iid,
                                                    reinterpret_cast<void**>(&processor)),
                  Steinberg::kResultOk);
        Steinberg::Vst::SpeakerArrangement input = c.input;
        Steinberg::Vst::SpeakerArrangement output = c.output;
        EXPECT_EQ(processor->setBusArrangements(&input, 1, &output, 1) == Steinberg::kResultTrue, c.accepted);
        Steinberg::Vst::SpeakerArrangement nowIn = 0;
        Steinberg::Vst::SpeakerArrangement nowOut = 0;
        EXPECT_EQ(processor->getBusArrangement(Steinberg::Vst::kInput, 0, nowIn), Steinberg::kResultTrue);
        EXPECT_EQ(processor->getBusArrangement(Steinberg::Vst::kOutput, 0, nowOut), Steinberg::kResultTrue);
        EXPECT_EQ(nowIn, c.accepted ? c.input : Arr::kStereo);
        EXPECT_EQ(nowOut, c.accepted ? c.output : Arr::kStereo);
        processor->release();
        instance.reset();
    }
}

TEST_F(Vst3Host, OpensAndClosesTheEditorRepeatedlyWithoutLeaking)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";
    instantiate();
    // A host closes the plug-in window and opens it again while the instance lives on. An editor holds its
    // images and pages (well over a megabyte): one kept per round would show in the heap at once.
    constexpr int rounds = 10;
    constexpr int warmUpRounds = 3;
    size_t heapAfterWarmUp = 0;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(round < warmUpRounds ? 300 : 100);
        EXPECT_EQ(editor->getWidth(), 820) << "the window takes the plug-in view's size";
        EXPECT_EQ(editor->getHeight(), 560);
        EXPECT_EQ(instance->getActiveEditor(), editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(instance->getActiveEditor(), nullptr);
        if (round + 1 == warmUpRounds)
            heapAfterWarmUp = mallinfo2().uordblks;
    }
    const long long growth = static_cast<long long>(mallinfo2().uordblks) - static_cast<long long>(heapAfterWarmUp);
    EXPECT_LT(growth, 1024 * 1024) << "the heap grew by " << growth << " bytes over " << rounds - warmUpRounds
                                   << " windows";

    // Audio still runs after the window went.
    juce::AudioBuffer<float> signal(2, blockSize);
    signal.setSample(0, 10, 0.5f);
    EXPECT_EQ(process(signal).getSample(0, 10), 0.5f);
}

TEST(Vst3HostModule, UnloadsCleanly)
{
    // In a process of its own, so that the module is loaded there once and JUCE shut down once.
    juce::ChildProcess child;
    const juce::String self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE(child.start(juce::StringArray{self, unloadOption}));
    const juce::String output = child.readAllProcessOutput();
    ASSERT_TRUE(child.waitForProcessToFinish(60000)) << output;
    const auto status = child.getExitCode();
    EXPECT_NE(status, 2u) << "the bundle holds no single effect";
    EXPECT_NE(status, 3u) << "the effect did not instantiate";
    EXPECT_NE(status, 4u) << "the module was not loaded while its instance lived";
    EXPECT_EQ(status, 0u) << "the module stayed in memory after the host closed it\n" << output;
}
TEST(Vst3HostModule, UnloadsWhileTheWindowsUpdateCheckWaitsForItsAnswer)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display: run under xvfb-run";
    // A feed on 127.0.0.1 that holds its answer 3 s.
    std::atomic<int> requests{0};
    quillon::testing::LocalHttpServer server([&](const std::string&) {
        ++requests;
        return quillon::testing::LocalHttpServer::Reply{
            quillon::testing::LocalHttpServer::answer(200, R"({"version":"9.0.0"})"), std::chrono::milliseconds(3000)};
    });
    const juce::File config = juce::File::createTempFile("quillon-config");
    const juce::File settings = config.getChildFile("Brennick/Quillon/settings.cfg");
    ASSERT_TRUE(settings.getParentDirectory().createDirectory());
    ASSERT_TRUE(settings.replaceWithText("language=en\nupdateCheck=1\nupdateLastCheck=0\nupdateFeedUrl=" +
                                         juce::String(server.url("/latest.json")) + "\n"));

    juce::ChildProcess child;
    const juce::String self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    const juce::String previous = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    const bool started = child.start(juce::StringArray{self, unloadDuringCheckOption});
    if (previous.isEmpty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    ASSERT_TRUE(started);
    const juce::String output = child.readAllProcessOutput();
    ASSERT_TRUE(child.waitForProcessToFinish(60000)) << output;
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    EXPECT_EQ(requests.load(), 1) << "the window's check reached the feed";
    EXPECT_EQ(settings.loadFileAsString().indexOf("updateLastCheck=0\n"), -1) << "the attempt's time is stored";
    config.deleteRecursively();
}
} // namespace

int main(int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return new HostApplication(); };
    if (argc == 2 && juce::String(argv[1]) == unloadOption)
        return loadAndUnload();
    if (argc == 2 && juce::String(argv[1]) == unloadDuringCheckOption)
        return unloadDuringUpdateCheck();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceRuntime());
    return RUN_ALL_TESTS();
}

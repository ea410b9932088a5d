#include "engine/processor.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "engine/background_job_registry.h"
#include "engine/live_loudness_readout.h"
#include "engine/speaker_layouts.h"

namespace quillon
{
static_assert(ILiveLoudness::readingCount == meterReadingCount, "the interface publishes every reading");

namespace
{
/** The standalone output's weights: the L, R, C, LFE, Ls, Rs order that the surround layouts start with, whatever
    output plays. */
std::vector<float> standaloneMeterWeights()
{
    std::vector<float> weights(QuillonAudioProcessor::standaloneOutputChannels, 1.0f);
    weights[3] = 0.0f;
    weights[4] = 1.41f;
    weights[5] = 1.41f;
    return weights;
}

/** The plug-in's weights from the channel types of its input: the LFEs left out, the surrounds at 1.41. */
std::vector<float> inputMeterWeights(const juce::AudioChannelSet& input, int totalInputChannels)
{
    std::vector<float> weights;
    using Type = juce::AudioChannelSet::ChannelType;
    for (const Type type : input.getChannelTypes())
    {
        const bool lfe = type == juce::AudioChannelSet::LFE || type == juce::AudioChannelSet::LFE2;
        const bool surround =
            type == juce::AudioChannelSet::leftSurround || type == juce::AudioChannelSet::rightSurround ||
            type == juce::AudioChannelSet::leftSurroundSide || type == juce::AudioChannelSet::rightSurroundSide;
        weights.push_back(lfe ? 0.0f : surround ? 1.41f : 1.0f);
    }
    if (weights.empty())
        weights.assign(static_cast<size_t>(std::max(1, totalInputChannels)), 1.0f);
    return weights;
}

/** Processors alive in this process: the module's code must stay loaded for the jobs while any exists. */
std::atomic<int> livingProcessors{0};

constexpr float initialReadings[meterReadingCount] = {-1000.0f, -1000.0f, -1000.0f, -1000.0f,
                                                        -1000.0f, -1000.0f, -1000.0f};
} // namespace

juce::AudioProcessor::BusesProperties QuillonAudioProcessor::busesFor(bool standalone)
{
    if (standalone)
        return BusesProperties().withOutput("Output", juce::AudioChannelSet::discreteChannels(standaloneOutputChannels),
                                            true);

    return BusesProperties()
        .withInput("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput("Output", juce::AudioChannelSet::stereo(), true);
}

bool isStandaloneWrapper()
{
    return juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
}

QuillonAudioProcessor::QuillonAudioProcessor() : QuillonAudioProcessor(isStandaloneWrapper()) {}

QuillonAudioProcessor::QuillonAudioProcessor(bool standalone)
    : AudioProcessor(busesFor(standalone)), isStandalone(standalone),
      readout(std::make_unique<LiveLoudnessReadout>(meterReadings, meterChannelCount))
{
    for (int i = 0; i < meterReadingCount; ++i)
        meterReadings[static_cast<size_t>(i)].store(initialReadings[i]);
    // Made now, before any job needs it, so that it outlasts what the process makes later.
    BackgroundJobRegistry& registry = BackgroundJobRegistry::processWide();
    // The first processor after the last one went (a host adding the plug-in again): its jobs run to their end.
    if (livingProcessors.fetch_add(1) == 0)
        registry.clearStopRequest();
}

// The members go in reverse order; the engine, declared first, goes last and joins its stream thread first.
// The last processor of the process tells every background job to stop and then waits (boundedly) for them: the
// host may unload the module as soon as it is gone, and a job still running its code would take the host down.
// The editors are gone by now and have set their jobs' flags; the stop reaches what outlived them.
QuillonAudioProcessor::~QuillonAudioProcessor()
{
    if (livingProcessors.fetch_sub(1) == 1)
    {
        BackgroundJobRegistry& registry = BackgroundJobRegistry::processWide();
        registry.requestStop();
        registry.waitUntilIdle(BackgroundJobRegistry::exitWait);
    }
}

bool QuillonAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    if (isStandalone)
        return !output.isDisabled();

    return !output.isDisabled() && layouts.getMainInputChannelSet() == output;
}

void QuillonAudioProcessor::prepareLiveMeter(double rate, const std::vector<float>& weights)
{
    meter.prepare(rate, weights);
    meterUpdateIntervalSamples = std::max(1, static_cast<int>(rate * meterUpdateSeconds));
    samplesSinceUpdate = 0;
    meterChannelCount.store(static_cast<std::int32_t>(weights.size()));
}

void QuillonAudioProcessor::prepareToPlay(double rate, int maximumExpectedSamplesPerBlock)
{
    preparedRate = rate;
    preparedBlockSize = std::max(1, maximumExpectedSamplesPerBlock);

    if (isStandalone)
    {
        engine.prepare(rate, preparedBlockSize, engine.getOutputIndex());
        prepareLiveMeter(rate, standaloneMeterWeights());
        return;
    }

    const auto* input = getBus(true, 0);
    const juce::AudioChannelSet inputSet = input != nullptr ? input->getCurrentLayout() : juce::AudioChannelSet();
    prepareLiveMeter(rate, inputMeterWeights(inputSet, getTotalNumInputChannels()));
    const juce::ScopedLock held(lock);
    inputLayoutDescription = inputSet.getDescription();
}

void QuillonAudioProcessor::publishReadings() noexcept
{
    // After the signal stops, the windows fill with the fading tail of the filters, whose levels run down
    // through the hundreds of negative LUFS before they reach none: those are no reading.
    auto shown = [](float lufs) { return lufs >= loudnessFloorLufs ? lufs : -1000.0f; };
    const LoudnessResults results = meter.getResults();
    const float values[meterReadingCount] = {shown(results.momentary),    shown(results.shortTerm),
                                             shown(results.integrated),   results.loudnessRange,
                                             shown(results.maxMomentary), shown(results.maxShortTerm),
                                             results.truePeak};
    for (int i = 0; i < meterReadingCount; ++i)
        meterReadings[static_cast<size_t>(i)].exchange(values[i]);
}

void QuillonAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, numSamples);

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto seconds = position->getTimeInSeconds())
                hostTimeSeconds.store(*seconds);
            hostPlaying.store(position->getIsPlaying());
        }
    }

    if (isStandalone && !engine.renderBlock(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples))
        buffer.clear();

    if (meterResetRequested.exchange(false))
    {
        // Cleared at once, also while paused, when nothing else would publish the reset meter.
        meter.reset();
        samplesSinceUpdate = 0;
        publishReadings();
    }

    if (!meteringEnabled.load())
        return;

    if (isStandalone && !engine.isPlaying())
    {
        // Paused: no momentary or short-term loudness; the programme's readings stay.
        meterReadings[momentaryReading].store(-1000.0f);
        meterReadings[shortTermReading].store(-1000.0f);
        samplesSinceUpdate = 0;
        return;
    }

    const int metered =
        std::min(meterChannelCount.load(), isStandalone ? buffer.getNumChannels() : getTotalNumInputChannels());
    meter.processPlanar(buffer.getArrayOfReadPointers(), metered, numSamples);
    samplesSinceUpdate += numSamples;
    if (samplesSinceUpdate >= meterUpdateIntervalSamples)
    {
        samplesSinceUpdate = 0;
        publishReadings();
    }
}

juce::AudioProcessorEditor* QuillonAudioProcessor::createEditor()
{
    // Every new editor starts in the stored theme, which another window may have changed meanwhile.
    applyTheme(getSetting("theme") == "light");
    return new QuillonAudioProcessorEditor(*this);
}

std::int32_t QuillonAudioProcessor::queryIAudioProcessor(const Steinberg::TUID queried, void** object)
{
    if (LiveLoudnessReadout::answers(queried))
        return readout->queryInterface(queried, object);
    *object = nullptr;
    return Steinberg::kNoInterface;
}

void QuillonAudioProcessor::setLoadedFileInfo(juce::String& axmlText, juce::String& summary)
{
    std::swap(loadedAxmlText, axmlText);
    std::swap(loadedSummary, summary);
    // Another file, or none: the old one must not go on playing under the new file's pages.
    if (isStandalone)
        engine.stopStreamThread();
    // The caller's strings now hold the old texts: release them here, on the message thread.
    axmlText = {};
    summary = {};
}

bool QuillonAudioProcessor::loadPlaybackFile(const std::string& path, std::shared_ptr<const AudioAnalysis> analysis,
                                             std::shared_ptr<const SpatialAnalysis> spatial, std::string& error)
{
    if (!engine.openFile(path, std::move(analysis), std::move(spatial), error))
        return false;
    engine.prepare(preparedRate, preparedBlockSize, engine.getOutputIndex());
    return true;
}

juce::String QuillonAudioProcessor::getOutputDescription() const
{
    if (isStandalone)
    {
        const std::vector<OutputChoice> choices = outputChoices();
        const int index = std::clamp(engine.getOutputIndex(), 0, static_cast<int>(choices.size()) - 1);
        return juce::String::fromUTF8(choices[static_cast<size_t>(index)].label.c_str()) + " (playback output)";
    }
    const juce::ScopedLock held(lock);
    return inputLayoutDescription;
}

void QuillonAudioProcessor::setPlaybackOutput(int index)
{
    engine.prepare(preparedRate, preparedBlockSize, index);
    meterResetRequested.store(true);
}
} // namespace quillon

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new quillon::QuillonAudioProcessor();
}

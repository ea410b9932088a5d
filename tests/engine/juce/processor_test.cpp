// The audio processor of both deliverables, driven as its wrappers drive it: buses and layouts per deliverable,
// the live meter's weights, publication, pause, reset and switch, the pass-through and the play head, the
// standalone program playing a real file through processBlock, the output description and the empty state.

#include "engine/processor.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/live_loudness_interface.h"
#include "engine/speaker_layouts.h"
#include "support/analysed_file.h"
#include "support/ebur128_peer.h"
#include "support/fixtures.h"
#include "support/loudness_signals.h"
#include "support/made_processor.h"
#include "support/playback_files.h"

namespace quillon
{
namespace
{
using namespace quillon::testing;

// The wrapper type handed to makeProcessor decides which deliverable a test gets: isStandalone,
// the buses and the accepted layouts all follow from it.
std::unique_ptr<QuillonAudioProcessor> makePlugin()
{
    return makeProcessor(juce::AudioProcessor::wrapperType_VST3);
}
std::unique_ptr<QuillonAudioProcessor> makeStandalone()
{
    return makeProcessor(juce::AudioProcessor::wrapperType_Standalone);
}

// Loads the value processBlock last published, not a fresh measurement, so it can trail the audio
// by up to one publication interval. A value of -1000 means there is no reading.
float reading(const QuillonAudioProcessor& processor, MeterReading which)
{
    return processor.meterReadings[static_cast<size_t>(which)].load();
}

/** Plays the signal through processBlock in blocks of `blockSize` frames (a buffer of the processor's channel
    count, the signal's channels first) and returns what came out, channel by channel. */
PlanarSignal play(QuillonAudioProcessor& processor, const PlanarSignal& signal, int blockSize)
{
    // The standalone processor has no inputs and the plug-in works in place, so the larger of the
    // two counts gives a buffer that holds both what goes in and what comes out.
    const int channels = std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    // The first channel sets the length, so the other channels must hold at least as many frames.
    // An empty signal gives zero frames: the loop is skipped and the result is a set of empty
    // channels.
    const size_t frames = signal.empty() ? 0 : signal[0].size();
    PlanarSignal out(static_cast<size_t>(channels));
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(blockSize))
    {
        // The last block carries the remainder. For 48000 frames in blocks of 512, 93 full blocks
        // cover 47616 frames and the 94th holds 384.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), frames - start));
        // The last argument keeps the storage already allocated. As n is at most blockSize, the
        // buffer given its full size above is large enough for each block.
        buffer.setSize(channels, n, false, false, true);
        // processBlock wrote its output into this same buffer in the previous round. Without
        // clearing, channels the signal does not fill would feed that output back in as input.
        buffer.clear();
        for (int c = 0; c < channels && c < static_cast<int>(signal.size()); ++c)
            buffer.copyFrom(c, 0, signal[static_cast<size_t>(c)].data() + start, n);
        processor.processBlock(buffer, midi);
        // The output is read from the buffer that held the input, so this copy has to follow
        // processBlock and precede the next round's clear.
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(), buffer.getReadPointer(c),
                                               buffer.getReadPointer(c) + n);
    }
    return out;
}

/** Silent blocks of the processor's output count (the standalone program's device callback). */
void playSilentBlocks(QuillonAudioProcessor& processor, int blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer(processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        // Cleared for each block, because processBlock may have left sound in the buffer and the
        // next block has to arrive silent.
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
}

/** A 997 Hz tone of the given peak level (dBFS) in the listed channels of a programme of `channels`. */
PlanarSignal tone(double rate, double seconds, int channels, const std::vector<int>& sounding, double levelDb)
{
    // NAN marks a channel as silent for toneProgramme, so a channel not listed in `sounding`
    // carries no tone at all rather than a very quiet one.
    std::vector<double> levels(static_cast<size_t>(channels), NAN);
    for (int c : sounding)
        levels[static_cast<size_t>(c)] = levelDb;
    return toneProgramme(rate, 997.0, 0.0, {{seconds, levels}});
}

bool setLayout(QuillonAudioProcessor& processor, const juce::AudioChannelSet& input,
               const juce::AudioChannelSet& output)
{
    // One bus each way, which fits the plug-in but not the standalone program, whose processor has
    // no input bus. The result is false when the processor refuses the layout, so callers need to
    // check it before they prepare.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return processor.setBusesLayout(layout);
}

/** A 48 kHz 5.1 bed file of that many seconds whose left channel holds a 997 Hz tone of peak 0.1. */
BedFile toneInTheLeftOfA51Bed(int seconds)
{
    const double rate = 48000.0;
    // The seconds are widened to 64 bits before the multiplication, so the frame count is not
    // limited by the range of int.
    return writeBedFile({"L", "R", "C", "LFE", "Ls", "Rs"}, static_cast<std::uint64_t>(seconds) * 48000, rate,
                        [rate](std::uint64_t frame, int channel) {
                            // The phase comes from the absolute frame number in double precision,
                            // so the tone runs on without a step wherever the writer splits the
                            // file. The other five channels are exactly zero, which lets a test
                            // silence the whole programme by muting track 0.
                            return channel == 0 ? static_cast<float>(
                                                      0.1 * std::sin(2.0 * std::numbers::pi * 997.0 * frame / rate))
                                                : 0.0f;
                        });
}

/** The standalone program's processor playing the file on its 5.1 output in device blocks of 512 frames; null
    when the file does not open. */
std::unique_ptr<QuillonAudioProcessor> standalonePlaying(const BedFile& file)
{
    // The processor is prepared and given its output before the file is loaded, and the transport
    // starts last. Frames then arrive from the stream thread, so callers wait for a buffered block
    // before each processBlock.
    auto processor = makeStandalone();
    processor->prepareToPlay(48000.0, 512);
    processor->setPlaybackOutput(outputIndexOf("5.1"));
    std::string error;
    if (!processor->loadPlaybackFile(file.file.utf8(), file.analysis, nullptr, error))
    {
        // ASSERT_ macros return without a value and cannot be used in a function that returns a
        // pointer. The failure is recorded here instead, and callers have to test for null before
        // using the processor.
        ADD_FAILURE() << error;
        return nullptr;
    }
    processor->engine.play();
    return processor;
}
} // namespace

TEST(QuillonAudioProcessor, EachDeliverableHasItsBuses)
{
    const auto plugin = makePlugin();
    EXPECT_FALSE(plugin->isStandalone);
    // The bus counts are asserted, not just expected, because getBus gives null for a bus that
    // does not exist and the lines below dereference it.
    ASSERT_EQ(plugin->getBusCount(true), 1);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(plugin->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(plugin->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const auto standalone = makeStandalone();
    EXPECT_TRUE(standalone->isStandalone);
    // The standalone program takes its sound from a file, so its processor declares no input bus,
    // and its 16 outputs are discrete channels without speaker meaning.
    EXPECT_EQ(standalone->getBusCount(true), 0);
    ASSERT_EQ(standalone->getBusCount(false), 1);
    EXPECT_EQ(standalone->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(standalone->getTotalNumOutputChannels(), 16);
    EXPECT_TRUE(standalone->getBus(false, 0)->getCurrentLayout().isDiscreteLayout());
    EXPECT_EQ(standalone->getName(), "Quillon");
}

TEST(QuillonAudioProcessor, LayoutsEachDeliverableAccepts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        bool standalone;
        Set input;
        Set output;
        bool supported;
    };
    // The cases pin two rules. The plug-in needs the same enabled layout on both sides, so mono to
    // stereo fails although each side alone is accepted. The standalone program needs just an
    // enabled output, be it stereo or 16 discrete channels.
    const std::vector<Case> cases = {
        {"plug-in stereo to stereo", false, Set::stereo(), Set::stereo(), true},
        {"plug-in mono to mono", false, Set::mono(), Set::mono(), true},
        {"plug-in 5.1 to 5.1", false, Set::create5point1(), Set::create5point1(), true},
        {"plug-in 7.1.4 to 7.1.4", false, Set::create7point1point4(), Set::create7point1point4(), true},
        {"plug-in mono to stereo", false, Set::mono(), Set::stereo(), false},
        {"plug-in stereo to 5.1", false, Set::stereo(), Set::create5point1(), false},
        {"plug-in without output", false, Set::disabled(), Set::disabled(), false},
        {"plug-in without input", false, Set::disabled(), Set::stereo(), false},
        {"standalone 16 outputs", true, Set::disabled(), Set::discreteChannels(16), true},
        {"standalone stereo output", true, Set::disabled(), Set::stereo(), true},
        {"standalone without output", true, Set::disabled(), Set::disabled(), false},
    };
    for (const Case& c : cases)
    {
        const auto processor = c.standalone ? makeStandalone() : makePlugin();
        juce::AudioProcessor::BusesLayout layout;
        // JUCE first compares the number of buses in the layout with the processor's own. Adding
        // even a disabled input bus for the standalone program would have the layout refused for
        // its count, before its output was looked at.
        if (!c.standalone)
            layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(processor->checkBusesLayoutSupported(layout), c.supported) << c.what;
    }
}

TEST(QuillonAudioProcessor, PluginWeighsTheChannelsOfA51TrackByTheirTypes)
{
    // One channel of the host's 5.1 order at a time: the LFE is left out, the surrounds weigh 1.41 (+1.49 dB).
    struct Case
    {
        int channel;
        std::optional<double> gainDb; // over the same tone in the left channel; none: no reading
    };
    // The surround gain is 10·log10(1.41) = 1.492 dB, since the weight multiplies power. The left
    // channel has to stay first in the list, because the later cases are measured against the
    // loudness it leaves behind.
    const std::vector<Case> cases = {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, std::nullopt}, {4, 1.492}, {5, 1.492}};
    const double rate = 48000.0;
    float leftLoudness = -1000.0f;
    for (const Case& c : cases)
    {
        // A new processor for each channel keeps the tone of the previous case out of the
        // measurement.
        const auto processor = makePlugin();
        ASSERT_TRUE(
            setLayout(*processor, juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()));
        processor->prepareToPlay(rate, 512);
        EXPECT_EQ(processor->meterChannelCount.load(), 6);
        // One second fills the 400 ms momentary window more than twice over, so the reading no
        // longer contains the start of the tone.
        play(*processor, tone(rate, 1.0, 6, {c.channel}, -20.0), 512);
        const float momentary = reading(*processor, momentaryReading);
        if (c.channel == 0)
            leftLoudness = momentary;
        if (c.gainDb)
            EXPECT_NEAR(momentary - leftLoudness, *c.gainDb, 0.01) << "channel " << c.channel;
        else
            EXPECT_EQ(momentary, -1000.0f) << "channel " << c.channel;
    }
    // A sine's RMS level lies 3.01 dB below its peak, and at 997 Hz the gain of the K-weighting
    // cancels the constant offset of the loudness formula. A peak of -20 dBFS in one channel
    // therefore reads about -23 LUFS.
    EXPECT_NEAR(leftLoudness, -23.0, 0.2);
}

TEST(QuillonAudioProcessor, PluginPassesItsInputThroughAndMetersIt)
{
    const auto processor = makePlugin();
    const double rate = 48000.0;
    // Blocks of 480 divide the tenth of a second (4800 samples) evenly. The five seconds make 500
    // blocks with a publication every 10, so the last one falls on the final block and the
    // readings cover the whole signal.
    processor->prepareToPlay(rate, 480);
    EXPECT_EQ(processor->meterChannelCount.load(), 2);
    EXPECT_EQ(processor->getOutputDescription(), juce::AudioChannelSet::stereo().getDescription());

    // A stereo 997 Hz tone at -23 dBFS in both channels reads -23 LUFS.
    const PlanarSignal input = tone(rate, 5.0, 2, {0, 1}, -23.0);
    const PlanarSignal output = play(*processor, input, 480);
    // Compared sample for sample with no tolerance: metering must not alter the host's audio by
    // even one bit.
    EXPECT_EQ(output, input);
    // Each channel alone would read about -26 (3.01 dB below its peak), and two equal channels
    // together add 3.01 dB, which brings the sum back to -23.
    EXPECT_NEAR(reading(*processor, momentaryReading), -23.0, 0.1);
    EXPECT_NEAR(reading(*processor, shortTermReading), -23.0, 0.1);
    EXPECT_NEAR(reading(*processor, integratedReading), -23.0, 0.1);
    EXPECT_NEAR(reading(*processor, maxMomentaryReading), -23.0, 0.1);
    EXPECT_NEAR(reading(*processor, truePeakReading), -23.0, 0.1);
    // Loudness range measures how much the level varies, so a steady tone gives 0 and not the
    // no-value mark of -1000.
    EXPECT_NEAR(reading(*processor, loudnessRangeReading), 0.0, 0.1);

    // Hosts read the same values through the plug-in's own VST3 interface.
    void* object = nullptr;
    // A successful query hands the caller a reference of its own, which the release() further down
    // gives back.
    ASSERT_EQ(processor->queryIAudioProcessor(ILiveLoudness_iid, &object), Steinberg::kResultOk);
    ASSERT_NE(object, nullptr);
    auto* live = static_cast<ILiveLoudness*>(object);
    float values[ILiveLoudness::readingCount] = {};
    Steinberg::int32 channels = 0;
    ASSERT_EQ(live->getReadings(values, ILiveLoudness::readingCount, &channels), Steinberg::kResultOk);
    // The index is shared: values[i] has to be the reading that MeterReading numbers i. Reordering
    // the enum without the interface would give hosts the wrong values, and this loop would catch
    // it.
    for (int i = 0; i < meterReadingCount; ++i)
        EXPECT_EQ(values[i], reading(*processor, static_cast<MeterReading>(i))) << "reading " << i;
    EXPECT_EQ(channels, 2);
    // A negative capacity is refused with an error code, so a host's bad argument does not turn
    // into a write to its array.
    EXPECT_EQ(live->getReadings(values, -1, nullptr), Steinberg::kInvalidArgument);
    live->release();

    // The pointer is made non-null on purpose. Only then does the check below prove that a refused
    // query overwrites it with null, as a caller that tests just the pointer relies on.
    object = &channels;
    const Steinberg::TUID other = INLINE_UID(1, 2, 3, 4);
    EXPECT_EQ(processor->queryIAudioProcessor(other, &object), Steinberg::kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(QuillonAudioProcessor, PluginKeepsTheHostsPlayHead)
{
    struct Head final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        // Empty until a step fills it, so the play head starts out with no position to give.
        juce::Optional<PositionInfo> position;
    };
    const auto processor = makePlugin();
    processor->prepareToPlay(48000.0, 256);
    Head head;
    processor->setPlayHead(&head);
    // Setting the play head reads nothing from it yet. The time stays at -1, meaning none known,
    // until a block runs.
    EXPECT_EQ(processor->hostTimeSeconds.load(), -1.0);

    struct Step
    {
        std::optional<double> seconds; // the host's time, if it gives one
        bool playing;
        double expectedSeconds;
    };
    // A position without a time keeps the last time but still tells whether the host plays.
    const std::vector<Step> steps = {{12.5, true, 12.5}, {std::nullopt, false, 12.5}, {0.25, true, 0.25}};
    for (const Step& step : steps)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (step.seconds)
            info.setTimeInSeconds(*step.seconds);
        info.setIsPlaying(step.playing);
        head.position = info;
        // The play head is asked from within processBlock, so one block has to run before the
        // published time and playing state can change.
        playSilentBlocks(*processor, 1, 256);
        EXPECT_EQ(processor->hostTimeSeconds.load(), step.expectedSeconds);
        EXPECT_EQ(processor->hostPlaying.load(), step.playing);
    }
    // The head is declared after the processor and so is destroyed before it. Detaching it first
    // keeps the processor from holding a pointer to a dead object.
    processor->setPlayHead(nullptr);
}

TEST(QuillonAudioProcessor, ReadingsArePublishedEveryTenthOfASecond)
{
    // At 44.1 kHz every 4410 samples: with blocks of 512, after the 9th block (4608 samples), then the count
    // restarts from 0, so the next publication comes after the 18th. A tone that grows louder every block moves
    // the true peak each block; the published one moves only when the readings are published.
    const auto processor = makePlugin();
    const double rate = 44100.0;
    processor->prepareToPlay(rate, 512);
    EXPECT_EQ(processor->getMeterUpdateIntervalSamples(), 4410);

    std::vector<int> publishedAfter;
    // The starting value is taken after prepareToPlay, so a change seen in the loop comes from a
    // block and not from preparation.
    float last = reading(*processor, truePeakReading);
    // 27 blocks are needed to tell a count that restarts from one that carries its remainder.
    // Carrying the 198 surplus samples would put the third publication after block 26 (13312
    // samples, past 3 × 4410 = 13230), while restarting puts it after block 27.
    for (int block = 1; block <= 27; ++block)
    {
        PlanarSignal signal(2, std::vector<float>(512));
        // The peak rises by 1 dB a block, from -39 dBFS in block 1 to -13 in block 27. Each
        // publication therefore carries a higher true peak than the last and shows up as a change.
        for (int i = 0; i < 512; ++i)
            signal[0][static_cast<size_t>(i)] = signal[1][static_cast<size_t>(i)] =
                static_cast<float>(std::pow(10.0, (-40.0 + block) / 20.0) * std::sin(0.14 * i));
        play(*processor, signal, 512);
        const float now = reading(*processor, truePeakReading);
        if (now != last)
            publishedAfter.push_back(block);
        last = now;
    }
    EXPECT_EQ(publishedAfter, (std::vector<int>{9, 18, 27}));
}

TEST(QuillonAudioProcessor, MeteringSwitchedOffKeepsTheReadings)
{
    const auto processor = makePlugin();
    processor->prepareToPlay(48000.0, 512);
    play(*processor, tone(48000.0, 1.0, 2, {0, 1}, -30.0), 512);
    std::vector<float> before;
    for (int i = 0; i < meterReadingCount; ++i)
        before.push_back(reading(*processor, static_cast<MeterReading>(i)));
    // Without this, a meter that had measured nothing would pass: the comparison below would just
    // find -1000 equal to -1000.
    ASSERT_NE(before[truePeakReading], -1000.0f);

    processor->meteringEnabled.store(false);
    // This tone is 24 dB louder and lasts two seconds, so a single publication made while metering
    // is off would shift the readings visibly.
    play(*processor, tone(48000.0, 2.0, 2, {0, 1}, -6.0), 512);
    for (int i = 0; i < meterReadingCount; ++i)
        EXPECT_EQ(reading(*processor, static_cast<MeterReading>(i)), before[static_cast<size_t>(i)]) << "reading " << i;

    // Switched on again, it measures what comes next (the louder tone was never seen).
    processor->meteringEnabled.store(true);
    play(*processor, tone(48000.0, 1.0, 2, {0, 1}, -6.0), 512);
    EXPECT_NEAR(reading(*processor, truePeakReading), -6.0, 0.1);
}

TEST(QuillonAudioProcessor, ResetRequestClearsEveryReadingAtTheNextBlock)
{
    const auto processor = makePlugin();
    processor->prepareToPlay(48000.0, 512);
    play(*processor, tone(48000.0, 2.0, 2, {0, 1}, -20.0), 512);
    // Makes sure there is a reading to clear, or the reset would be tested on an empty meter.
    ASSERT_NE(reading(*processor, integratedReading), -1000.0f);

    processor->meterResetRequested.store(true);
    // One block of 512 samples is far short of the 4800 between publications. The cleared values
    // must therefore be published with the reset itself and not wait for the interval to fill.
    playSilentBlocks(*processor, 1, 512);
    // The processor takes the request down once it has acted on it. If the flag stayed up, each
    // later block would reset the meter again.
    EXPECT_FALSE(processor->meterResetRequested.load());
    for (int i = 0; i < meterReadingCount; ++i)
        EXPECT_EQ(reading(*processor, static_cast<MeterReading>(i)), -1000.0f)
            << "reading " << i;
}

namespace
{
/** Each loudness reading now published is a level the meter can show (at or above its floor) or no value (-1000):
    the fading tail of the K-weighting filters after the signal stops is no reading. */
void expectLevelsOrNone(const QuillonAudioProcessor& processor, const std::string& when)
{
    // Loudness range and true peak are left out, as neither is a loudness level that could be held
    // against a loudness floor.
    for (const MeterReading which :
         {momentaryReading, shortTermReading, integratedReading, maxMomentaryReading, maxShortTermReading})
    {
        const float value = reading(processor, which);
        EXPECT_TRUE(value == -1000.0f || value >= loudnessFloorLufs) << "reading " << which << " " << when << ": "
                                                                      << value;
    }
}
} // namespace

TEST(QuillonAudioProcessor, LiveReadingsWithoutSignalHaveNoValue)
{
    const double silent = NAN;
    struct Case
    {
        const char* what;
        double rate;
        std::vector<ToneSegment> segments;
    };
    // The silences of 4.5 s outlast the 3 s short-term window, so by the end it holds no tone. The
    // last case differs: after one silent second the window still holds two seconds of the -85
    // dBFS tone, and it must show no value all the same.
    const std::vector<Case> cases = {
        {"a tone that stops", 48000.0, {{2.0, {-20.0, -20.0}}, {4.5, {silent, silent}}}},
        {"a tone that stops, 44.1 kHz", 44100.0, {{2.0, {-20.0, -20.0}}, {4.5, {silent, silent}}}},
        {"a loud tone that stops", 48000.0, {{1.0, {-1.0, -1.0}}, {4.5, {silent, silent}}}},
        {"one channel that stops", 48000.0, {{3.5, {-14.0, silent}}, {4.5, {silent, silent}}}},
        {"a tone that steps down to silence", 48000.0,
         {{1.0, {-20.0, -20.0}}, {1.0, {-50.0, -50.0}}, {1.0, {-75.0, -75.0}}, {4.5, {silent, silent}}}},
        {"a tone below the floor", 48000.0, {{4.0, {-85.0, -85.0}}, {1.0, {silent, silent}}}},
    };
    constexpr int blockSize = 512;
    for (const Case& c : cases)
    {
        const auto processor = makePlugin();
        processor->prepareToPlay(c.rate, blockSize);
        const PlanarSignal signal = toneProgramme(c.rate, 997.0, 0.0, c.segments);
        // The signal is fed one block per call so that the readings can be checked after each
        // block. A tail that shows a value for a single publication would go unnoticed if just the
        // end were looked at.
        for (size_t start = 0; start < signal[0].size(); start += blockSize)
        {
            PlanarSignal block(2);
            for (size_t ch = 0; ch < 2; ++ch)
                block[ch].assign(signal[ch].begin() + static_cast<std::ptrdiff_t>(start),
                                 signal[ch].begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(signal[ch].size(), start + blockSize)));
            play(*processor, block, blockSize);
            expectLevelsOrNone(*processor, std::string(c.what) + " at " + std::to_string(start / c.rate) + " s");
            // One failure ends the loop, since a lingering tail would otherwise be reported again
            // for block after block.
            if (::testing::Test::HasFailure())
                break;
        }
        // Long after the signal stopped, nothing is momentary or short-term any more.
        EXPECT_EQ(reading(*processor, momentaryReading), -1000.0f) << c.what;
        EXPECT_EQ(reading(*processor, shortTermReading), -1000.0f) << c.what;
    }
}

TEST(QuillonAudioProcessor, StandaloneMutingTheOnlySoundingTrackLeavesNoReading)
{
    // The test plays 400 + 450 blocks of 512, or 435200 frames, about 9.1 s. Twelve seconds leave
    // room to spare, so the readings vanish because of the mute and not because the file ended.
    const BedFile file = toneInTheLeftOfA51Bed(12);
    const auto processor = standalonePlaying(file);
    ASSERT_NE(processor, nullptr);
    constexpr int blockSize = 512;
    auto playBlocks = [&](int blocks)
    {
        // An ASSERT_ inside the lambda leaves just the lambda, not the test. Looking at HasFailure
        // here keeps a later playBlocks call from going on after an earlier one failed.
        for (int block = 0; block < blocks && !::testing::Test::HasFailure(); ++block)
        {
            // The stream thread reads the file at its own pace. Without this wait a block could
            // find too few frames, and the resulting gap would be metered as silence.
            ASSERT_TRUE(waitUntil([&] { return processor->engine.getBufferedFrames() >= blockSize; }));
            playSilentBlocks(*processor, 1, blockSize);
            expectLevelsOrNone(*processor, "after block " + std::to_string(block));
        }
    };
    playBlocks(400); // about four seconds
    // The tone's peak of 0.1 is -20 dBFS and reads near -23, so -30 separates a sounding track
    // from a silent one with some margin.
    ASSERT_GT(reading(*processor, momentaryReading), -30.0f);

    // The mute bit is written before markChanged, so whoever reacts to the change finds the new
    // state already in place.
    processor->engine.soloMute.setTrack(0, SoloMuteState::muteBit);
    processor->engine.soloMute.markChanged();
    // 450 blocks last 4.8 s, longer than the 3 s short-term window. The transport is still
    // running, so the values have to go because the sound is gone and not because playback stands
    // still.
    playBlocks(450);
    EXPECT_EQ(reading(*processor, momentaryReading), -1000.0f);
    EXPECT_EQ(reading(*processor, shortTermReading), -1000.0f);
}

TEST(QuillonAudioProcessor, StandaloneOutputDescriptionNamesThePlaybackOutput)
{
    const auto processor = makeStandalone();
    processor->prepareToPlay(48000.0, 512);
    // Before any choice is made, the description already names an output: the binaural one is the
    // default.
    EXPECT_EQ(processor->getOutputDescription(), "Binaural (headphones) (playback output)");
    struct Case
    {
        int index;
        const char* expected;
    };
    // The cases last + 5 and -3 lie outside the list of choices. Both must still end on a real
    // output, 9.1.4 above the list and binaural below it.
    const int last = static_cast<int>(outputChoices().size()) - 1;
    const std::vector<Case> cases = {{outputIndexOf("5.1"), "5.1 (playback output)"},
                                     {outputIndexOf("7.1.4"), "7.1.4 (playback output)"},
                                     {last + 5, "9.1.4 (playback output)"},
                                     {-3, "Binaural (headphones) (playback output)"}};
    for (const Case& c : cases)
    {
        // No block runs in this test, so nothing takes the flag down. Left standing from the round
        // before, it would make the check below pass even if the new output had requested no
        // reset.
        processor->meterResetRequested.store(false);
        processor->setPlaybackOutput(c.index);
        EXPECT_EQ(processor->getOutputDescription(), c.expected) << "index " << c.index;
        EXPECT_TRUE(processor->meterResetRequested.load()) << "a new output restarts the live meter";
    }
}

TEST(QuillonAudioProcessor, ASessionOfFortyInstancesClosesWithoutWaitingForTheDevice)
{
    // Closing a host session: forty instances that no device calls back (never prepared, prepared, given a
    // file), all destroyed in a row on the message thread. None has a block to wait for.
    const BedFile file = writeBedFile({"L", "R"}, 4800);
    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType wrapper;
        bool prepared;
        bool withFile;
    };
    const Case cases[] = {{"plug-ins never prepared", juce::AudioProcessor::wrapperType_VST3, false, false},
                          {"prepared plug-ins", juce::AudioProcessor::wrapperType_VST3, true, false},
                          {"standalone processors playing a file", juce::AudioProcessor::wrapperType_Standalone,
                           true, true}};
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<QuillonAudioProcessor>> session;
        for (int i = 0; i < 40; ++i)
        {
            session.push_back(makeProcessor(c.wrapper));
            if (c.prepared)
                session.back()->prepareToPlay(48000.0, 512);
            std::string error;
            if (c.withFile)
            {
                ASSERT_TRUE(session.back()->loadPlaybackFile(file.file.utf8(), file.analysis, nullptr, error))
                    << error;
            }
        }
        // The clock starts after the whole session has been built, so that just the destruction is
        // timed.
        const auto start = std::chrono::steady_clock::now();
        session.clear();
        // Three seconds for forty instances is 75 ms each. A destructor that waited longer than
        // that for a block that never comes would break the limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.what;
    }
}

TEST(QuillonAudioProcessor, StandaloneWithoutAFilePlaysSilence)
{
    const auto processor = makeStandalone();
    processor->prepareToPlay(48000.0, 256);
    // With no file loaded the meter still counts all 16 channels of the output bus.
    EXPECT_EQ(processor->meterChannelCount.load(), 16);
    std::string error;
    // A failed load returns false and fills the error text. It does not throw, and the processor
    // stays usable: the blocks below run on it.
    EXPECT_FALSE(processor->loadPlaybackFile("/nonexistent/quillon.wav", nullptr, nullptr, error));
    EXPECT_FALSE(error.empty()) << "the reader says why";

    // The buffer arrives with sound in four channels, as a device may hand over one with
    // leftovers. The standalone processor has no inputs, so it has to overwrite them and must not
    // let them through.
    const PlanarSignal noise = tone(48000.0, 0.1, 16, {0, 1, 2, 3}, -3.0);
    const PlanarSignal out = play(*processor, noise, 256);
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_EQ(sample, 0.0f);
}

TEST(QuillonAudioProcessor, StandalonePlaysAFileThroughProcessBlockAndMetersIt)
{
    const auto path = fixturePath("adm-wav/eps/channels_stereo_adm.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    AnalysedFile file = analyseFile(path);
    ASSERT_TRUE(file.analysis.ok) << file.analysis.error;
    const double rate = file.analysis.sampleRate;

    const auto processor = makeStandalone();
    constexpr int blockSize = 512;
    processor->prepareToPlay(rate, blockSize);
    processor->setPlaybackOutput(outputIndexOf("5.1"));
    std::string error;
    ASSERT_TRUE(processor->loadPlaybackFile(path, std::make_shared<AudioAnalysis>(file.analysis), file.spatial, error))
        << error;
    // Asserted because the weights further down are those of a 5.1 programme, which the played
    // channels hold only if the file is rendered to that output.
    ASSERT_TRUE(processor->engine.isRenderEnabled());
    EXPECT_EQ(processor->getOutputDescription(), "5.1 (playback output)");

    // The device callback until the file has played to its end (which stops the transport), each block once the
    // stream thread has read it, so that nothing is lost to an underrun.
    processor->engine.play();
    const int channels = processor->getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> played; // interleaved
    int meteredBlocks = 0;     // blocks after which the transport still ran
    const auto& engine = processor->engine;
    // The limit ends the loop if the transport never stops by itself, and the check after it then
    // fails instead of the test hanging.
    while (engine.isPlaying() && meteredBlocks < 100000)
    {
        const std::uint64_t left = engine.getTotalFrames() - engine.getPlayPosition();
        // A wait for a full block would never end near the close of the file, so it asks for the
        // smaller of 512 and what is left. With 2000 frames left it waits for 512. With 300 left
        // it waits for those 300 and also for the end-of-file mark, so the last block runs with
        // the end already known.
        ASSERT_TRUE(waitUntil(
            [&]
            {
                return engine.getBufferedFrames() >= std::min<std::uint64_t>(blockSize, left) &&
                       (left > std::uint64_t{blockSize} || engine.isEndOfFile());
            }));
        buffer.clear();
        processor->processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < channels; ++c)
                played.push_back(buffer.getSample(c, i));
        // The block in which the transport stops is not counted, so meteredBlocks covers just the
        // blocks the peer can be compared on.
        if (engine.isPlaying())
            ++meteredBlocks;
    }
    EXPECT_FALSE(engine.isPlaying());
    // The comparison with the peer rests on this: an underrun would put gaps into the played
    // signal.
    EXPECT_EQ(engine.getUnderrunCount(), 0u);

    // The live meter agrees with an independent one over the 16 channels played, with the same weights, up to
    // its last publication (every 10 blocks of 512 at 48 kHz).
    ASSERT_EQ(processor->getMeterUpdateIntervalSamples(), 4800);
    // The integer division drops the blocks after the last publication. With 237 metered blocks,
    // 237 / 10 * 10 = 230, which makes 117760 frames.
    const size_t publishedFrames = static_cast<size_t>(meteredBlocks / 10 * 10 * blockSize);
    // Channel 3 is the LFE and does not count, while 4 and 5 are the surrounds. The ten channels
    // beyond 5.1 keep weight 1, so any stray sound in them would count in the peer's reading.
    std::vector<float> weights(16, 1.0f);
    weights[3] = 0.0f;
    weights[4] = weights[5] = 1.41f;
    const PeerReadings peer = measureWithPeer(played.data(), publishedFrames, weights, rate);
    ASSERT_GT(peer.integrated, -70.0) << "the file plays";
    const float integrated = reading(*processor, integratedReading);
    EXPECT_NEAR(integrated, peer.integrated, 0.1);
    EXPECT_NEAR(reading(*processor, truePeakReading), peer.maxTruePeakDb, 0.3);

    // Played to its end, the transport stands: no momentary or short-term value, the programme's readings stay.
    playSilentBlocks(*processor, 3, blockSize);
    EXPECT_EQ(reading(*processor, momentaryReading), -1000.0f);
    EXPECT_EQ(reading(*processor, shortTermReading), -1000.0f);
    EXPECT_EQ(reading(*processor, integratedReading), integrated);
}

TEST(QuillonAudioProcessor, StandalonePausedReadsNoMomentaryValueUntilItPlaysAgain)
{
    const BedFile file = toneInTheLeftOfA51Bed(10);
    const auto processor = standalonePlaying(file);
    ASSERT_NE(processor, nullptr);
    constexpr int blockSize = 512;
    for (int block = 0; block < 400; ++block) // about four seconds
    {
        // Waiting for a whole buffered block keeps gaps out of the tone, on whose steady level the
        // comparisons below depend.
        ASSERT_TRUE(waitUntil([&] { return processor->engine.getBufferedFrames() >= blockSize; }));
        playSilentBlocks(*processor, 1, blockSize);
    }
    const float integrated = reading(*processor, integratedReading);
    const float range = reading(*processor, loudnessRangeReading);
    const float truePeak = reading(*processor, truePeakReading);
    // For a steady tone the momentary and integrated values agree. The end of the test relies on
    // this when it compares a new momentary value with the integrated one stored here.
    ASSERT_NEAR(reading(*processor, momentaryReading), integrated, 0.1);
    ASSERT_GT(integrated, -30.0f);

    processor->engine.pause();
    // A paused transport consumes no frames, so these blocks need no wait for the stream thread.
    // Twenty of them last about 213 ms, less than the momentary window.
    playSilentBlocks(*processor, 20, blockSize);
    EXPECT_EQ(reading(*processor, momentaryReading), -1000.0f);
    EXPECT_EQ(reading(*processor, shortTermReading), -1000.0f);
    // The three programme readings are compared exactly: paused blocks must add nothing to the
    // measurement, not even silence.
    EXPECT_EQ(reading(*processor, integratedReading), integrated);
    EXPECT_EQ(reading(*processor, loudnessRangeReading), range);
    EXPECT_EQ(reading(*processor, truePeakReading), truePeak);

    // "Reset live" while paused clears everything at the next block.
    processor->meterResetRequested.store(true);
    playSilentBlocks(*processor, 1, blockSize);
    for (int i = 0; i < meterReadingCount; ++i)
        EXPECT_EQ(reading(*processor, static_cast<MeterReading>(i)), -1000.0f)
            << "reading " << i;

    // Playing again, the meter starts from the reset: the momentary value comes back after its 400 ms.
    processor->engine.play();
    // 60 blocks last 640 ms. The 400 ms window is full after 38 of them, which leaves time for a
    // publication made from the tone alone.
    for (int block = 0; block < 60; ++block)
    {
        ASSERT_TRUE(waitUntil([&] { return processor->engine.getBufferedFrames() >= blockSize; }));
        playSilentBlocks(*processor, 1, blockSize);
    }
    EXPECT_NEAR(reading(*processor, momentaryReading), integrated, 0.1);
}

TEST(QuillonAudioProcessor, KeepsTheLoadedFileForTheNextEditorButNothingInTheHostsProject)
{
    const auto processor = makePlugin();
    EXPECT_TRUE(processor->loadedAxmlText.isEmpty());
    EXPECT_TRUE(processor->loadedSummary.isEmpty());
    EXPECT_TRUE(processor->loadedFilePath.isEmpty());

    // Named variables are needed because setLoadedFileInfo exchanges its arguments with the stored
    // texts, so it writes to both.
    juce::String axml = "<ebuCoreMain/>", summary = "mix.wav: 12 tracks";
    processor->setLoadedFileInfo(axml, summary);
    processor->loadedFilePath = "/masters/mix.wav";
    EXPECT_EQ(processor->loadedAxmlText, "<ebuCoreMain/>");
    EXPECT_EQ(processor->loadedSummary, "mix.wav: 12 tracks");
    EXPECT_TRUE(axml.isEmpty()) << "the caller's strings receive the old, empty texts";
    EXPECT_TRUE(summary.isEmpty());

    // The host's project holds nothing, and restoring one changes nothing.
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    EXPECT_EQ(state.getSize(), 0u);
    // The text looks like a saved project on purpose: a processor that did parse its state would
    // have something to find here. The size passed on includes the terminating zero.
    const char project[] = "<?xml version=\"1.0\"?><state theme=\"light\"/>";
    processor->setStateInformation(project, static_cast<int>(sizeof(project)));
    // A host may also restore an empty state, so a null pointer with size 0 has to be accepted.
    processor->setStateInformation(nullptr, 0);
    EXPECT_EQ(processor->loadedAxmlText, "<ebuCoreMain/>");
    EXPECT_EQ(processor->loadedFilePath, "/masters/mix.wav");
    EXPECT_TRUE(processor->getParameters().isEmpty());
    // One program is reported although there are none to choose from, because some hosts cannot
    // cope with a count of zero.
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_TRUE(processor->getProgramName(0).isEmpty());
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());

    // Two empty texts forget the file (an MP4 file replacing it).
    juce::String none, noSummary;
    processor->setLoadedFileInfo(none, noSummary);
    EXPECT_TRUE(processor->loadedAxmlText.isEmpty());
    EXPECT_TRUE(processor->loadedSummary.isEmpty());
}

TEST(QuillonAudioProcessor, StandaloneClosesThePlayedFileWhenItTakesAnotherOrForgetsIt)
{
    const std::string path = fixturePath("adm-wav/ear/test_bwf.wav").string();
    QUILLON_REQUIRE_FIXTURE(path);
    const AnalysedFile file = analyseFile(path);
    ASSERT_TRUE(file.analysis.ok);
    const auto analysis = std::make_shared<AudioAnalysis>(file.analysis);

    struct Case
    {
        const char* what;
        juce::String axml, summary;
    };
    // Both ways of replacing the texts are tried, since closing the played file must not depend on
    // whether the new texts are empty.
    const Case cases[] = {{"another file", "<ebuCoreMain/>", "other.wav"}, {"no file", {}, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makeStandalone();
        processor->prepareToPlay(48000.0, 256);
        std::string error;
        ASSERT_TRUE(processor->loadPlaybackFile(path, analysis, file.spatial, error)) << error;
        // The transport is started so that the test also shows it stopping: closing the file must
        // not leave it running with nothing to play.
        processor->engine.play();
        ASSERT_TRUE(processor->engine.isFileLoaded());

        // Copies are passed because the call swaps its arguments, while the originals are still
        // needed for the comparison at the end.
        juce::String axml = c.axml, summary = c.summary;
        // Setting the texts closes whatever file the engine holds. A caller that wants both
        // therefore has to set them before loadPlaybackFile, or it would close the file it has
        // just loaded.
        processor->setLoadedFileInfo(axml, summary);
        EXPECT_FALSE(processor->engine.isFileLoaded());
        EXPECT_FALSE(processor->engine.isPlaying());
        EXPECT_EQ(processor->loadedAxmlText, c.axml);
        EXPECT_EQ(processor->loadedSummary, c.summary);
    }
}
} // namespace quillon

#include "engine/stereo_reference_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/bounded_audio_reader.h"
#include "engine/parallel_tasks.h"
#include "model/number_text.h"

namespace quillon
{
namespace
{
constexpr int blockSamples = 65536;

// Rates closer than this are taken as the same: the samples are kept as read.
constexpr double sameRateToleranceHz = 0.5;

// The Q of the four sections of an eighth-order Butterworth low-pass.
constexpr std::array<double, 4> butterworthQ = {0.5098, 0.6013, 0.9, 2.5629};

// Input samples per channel read before each resampling round.
constexpr int roundBlocks = 8;

// Interpolator outputs per task of a resampling round.
constexpr std::int64_t segmentOutputs = 65536;

// The input samples JUCE's windowed-sinc interpolator holds: 100 zero crossings on each side.
constexpr int interpolatorHistory = 200;

/** Carries out a failure: the loader reports its text and returns null. */
struct LoadFailure
{
    std::string text;
};

class ChannelResampler;

/** A run of consecutive outputs of one channel that a task makes on its own: where the interpolator stands
    before the first of them (the input consumed and its sub-sample position). */
struct Segment
{
    const ChannelResampler* channel = nullptr;
    std::int64_t input = 0; ///< index in the pending input of the next sample to consume
    double position = 1.0;  ///< the interpolator's sub-sample position before the first output
    std::int64_t first = 0; ///< index of the first output in the whole stream (the delay included)
    std::int64_t count = 0; ///< outputs of the run
};

/** One channel on its way from the file rate to the target rate: the low-pass sections (when the file rate
    is higher), then JUCE's windowed-sinc interpolator with its delay cut off.

    Fed in order, it makes the same samples as one pass over the whole channel padded with zeros: the filters
    keep their state from block to block, the zeros after the end of the file go through the same chain, and
    the interpolator's walk over its input is followed exactly (one sample taken whenever its position reaches
    1), so that a run of outputs can be made by a fresh interpolator given the 200 input samples before the run
    and the position there. The runs of a round are independent and share out over threads. */
class ChannelResampler
{
  public:
    ChannelResampler(double fileRate, double targetRate, std::int64_t outLength, std::vector<float>& out)
        : ratio(fileRate / targetRate), latency(std::lround(juce::WindowedSincInterpolator::getBaseLatency() / ratio)),
          total(outLength + latency), output(out)
    {
        lowPass = ratio > 1.0;
        if (lowPass)
            for (std::size_t i = 0; i < sections.size(); ++i)
                sections[i].setCoefficients(
                    juce::IIRCoefficients::makeLowPass(fileRate, 0.45 * targetRate, butterworthQ[i]));
        // The interpolator starts with silence in its history.
        pending.assign(interpolatorHistory, 0.0f);
        consumed = interpolatorHistory;
        output.resize(static_cast<std::size_t>(outLength));
    }

    /** Takes the next n input samples of the channel (null: silence). */
    void append(const float* samples, int n)
    {
        const auto at = pending.size();
        if (samples != nullptr)
            pending.insert(pending.end(), samples, samples + n);
        else
            pending.resize(at + static_cast<std::size_t>(n), 0.0f);
        if (lowPass)
            for (auto& section : sections)
                section.processSamples(pending.data() + at, n);
    }

    bool finished() const { return made >= total; }

    /** Splits every output the pending input allows into runs, and moves past them. */
    void plan(std::vector<Segment>& segments)
    {
        const auto available = static_cast<std::int64_t>(pending.size());
        while (made < total)
        {
            Segment segment{this, consumed, position, made, 0};
            const auto wanted = std::min(segmentOutputs, total - made);
            while (segment.count < wanted)
            {
                double next = position;
                std::int64_t take = consumed;
                while (next >= 1.0)
                {
                    next -= 1.0;
                    ++take;
                }
                if (take > available)
                    break;
                position = next + ratio;
                consumed = take;
                ++segment.count;
            }
            if (segment.count == 0)
                break;
            made += segment.count;
            segments.push_back(segment);
            if (segment.count < wanted)
                break;
        }
    }

    /** Makes the outputs of one run; runs of one round write disjoint outputs and only read the input. */
    void run(const Segment& segment) const
    {
        juce::WindowedSincInterpolator interpolator;
        // The history the interpolator had before the run: its 200 last input samples, then the position.
        std::array<float, 1> scratch{};
        const float* history = pending.data() + segment.input - interpolatorHistory;
        for (int i = 0; i + 1 < interpolatorHistory; ++i)
            interpolator.process(1.0, history + i, scratch.data(), 1);
        interpolator.process(segment.position, history + interpolatorHistory - 1, scratch.data(), 1);

        std::vector<float> samples(static_cast<std::size_t>(segment.count));
        interpolator.process(ratio, pending.data() + segment.input, samples.data(), static_cast<int>(segment.count));
        // The first `latency` outputs are the interpolator's delay.
        const auto skip = std::clamp<std::int64_t>(latency - segment.first, 0, segment.count);
        std::copy(samples.begin() + skip, samples.end(),
                  output.begin() + static_cast<std::ptrdiff_t>(segment.first + skip - latency));
    }

    /** After a round: forgets the input consumed, but for the history the next run starts from. */
    void commit()
    {
        const auto drop = consumed - interpolatorHistory;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(drop));
        consumed = interpolatorHistory;
    }

  private:
    double ratio;
    long latency;
    std::int64_t total;
    std::vector<float>& output;
    bool lowPass = false;
    std::array<juce::IIRFilter, 4> sections;
    std::vector<float> pending;
    std::int64_t consumed = 0; // index in pending of the next input sample to take
    double position = 1.0;     // the interpolator's sub-sample position, which it keeps to itself
    std::int64_t made = 0;     // outputs planned, the delay included
};

/** Runs the planned runs of every channel over the workers. */
void resampleRound(std::vector<std::unique_ptr<ChannelResampler>>& channels, ParallelTasks& workers)
{
    std::vector<Segment> segments;
    for (auto& channel : channels)
        channel->plan(segments);
    workers.start(segments.size(), [&](std::size_t i) { segments[i].channel->run(segments[i]); });
    workers.finish();
    for (auto& channel : channels)
        channel->commit();
}

std::string outOfBudgetText(double targetRate)
{
    const auto seconds = static_cast<std::int64_t>(maxStereoReferenceSamplesPerChannel / targetRate);
    return "file too long for a programme at " + formatDecimal(targetRate / 1000.0, 1) + " kHz (over " +
           std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s)";
}

std::shared_ptr<const StereoTrack> load(const juce::File& file, double targetRate,
                                        const std::function<bool(float)>& progress)
{
    const BoundedAudioReader opened = openBoundedAudioReader(file);
    juce::AudioFormatReader* const reader = opened.reader.get();
    if (reader == nullptr)
        throw LoadFailure{"unsupported or unreadable audio file"};

    const auto channels = static_cast<int>(reader->numChannels);
    if (channels != 1 && channels != 2)
        throw LoadFailure{"not a stereo file (" + std::to_string(channels) + " channels)"};

    const double fileRate = reader->sampleRate;
    // Written so that a rate that is not a number fails too.
    if (!(fileRate >= 8000.0 && fileRate <= 768000.0) || !(targetRate >= 8000.0 && targetRate <= 768000.0))
        throw LoadFailure{"unsupported sample rate"};

    // Only what the file holds is read: a header that promises more is not believed.
    const std::int64_t length = opened.heldFrames;
    if (length <= 0)
        throw LoadFailure{"empty audio file"};
    if (static_cast<double>(length) / fileRate > maxStereoReferenceSeconds)
        throw LoadFailure{"file too long (over 40 min)"};

    const bool resample = std::abs(fileRate - targetRate) >= sameRateToleranceHz;
    const double ratio = fileRate / targetRate;
    const auto outLength =
        resample ? static_cast<std::int64_t>(std::floor(static_cast<double>(length) / ratio)) : length;
    // A few frames at a far higher rate can come to less than one sample of the programme.
    if (outLength <= 0)
        throw LoadFailure{"empty audio file"};
    if (static_cast<double>(outLength) > maxStereoReferenceSamplesPerChannel)
        throw LoadFailure{outOfBudgetText(targetRate)};

    auto track = std::make_shared<StereoTrack>();
    track->name = stereoFileName(file.getFullPathName().toStdString());
    track->sampleRate = targetRate;
    track->fileSampleRate = fileRate;
    track->fileFrames = length;
    track->declaredFileFrames = opened.declaredFrames;

    // A mono file is carried once and copied to the right channel at the end.
    const int carried = channels;
    std::vector<std::unique_ptr<ChannelResampler>> resamplers;
    if (resample)
    {
        resamplers.push_back(std::make_unique<ChannelResampler>(fileRate, targetRate, outLength, track->left));
        if (carried == 2)
            resamplers.push_back(std::make_unique<ChannelResampler>(fileRate, targetRate, outLength, track->right));
    }
    else
    {
        track->left.reserve(static_cast<std::size_t>(length));
        if (carried == 2)
            track->right.reserve(static_cast<std::size_t>(length));
    }

    // The runs of interpolation share out over the machine's cores.
    const auto workers = resample ? parallelTasksOrNone(ParallelTasks::defaultWorkers()) : nullptr;

    juce::AudioBuffer<float> buffer(channels, blockSamples);
    int blocksRead = 0;
    for (std::int64_t offset = 0; offset < length; offset += blockSamples)
    {
        const auto n = static_cast<int>(std::min<std::int64_t>(blockSamples, length - offset));
        if (!reader->read(buffer.getArrayOfWritePointers(), channels, offset, n))
            throw LoadFailure{"read error"};
        if (resample)
        {
            for (std::size_t c = 0; c < resamplers.size(); ++c)
                resamplers[c]->append(buffer.getReadPointer(static_cast<int>(c)), n);
            if (++blocksRead % roundBlocks == 0)
                resampleRound(resamplers, *workers);
        }
        else
        {
            track->left.insert(track->left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
            if (carried == 2)
                track->right.insert(track->right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
        }
        if (progress && !progress(static_cast<float>(static_cast<double>(offset + n) / static_cast<double>(length))))
            throw LoadFailure{"cancelled"};
    }
    // Silence after the end of the file until the last output sample is made.
    while (resample && !resamplers.front()->finished())
    {
        for (auto& resampler : resamplers)
            resampler->append(nullptr, blockSamples);
        resampleRound(resamplers, *workers);
    }

    if (carried == 1)
        track->right = track->left;
    return track;
}
} // namespace

std::shared_ptr<const StereoTrack> loadStereoReference(const juce::File& file, double targetRate, std::string& error,
                                                       const std::function<bool(float)>& progress)
{
    try
    {
        auto track = load(file, targetRate, progress);
        error.clear();
        return track;
    }
    catch (const LoadFailure& failure)
    {
        error = failure.text;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error = "cannot read the file";
    }
    return nullptr;
}

std::string stereoFileWildcard()
{
    return "*.wav;*.bwf;*.aif;*.aiff;*.flac";
}

std::string stereoFileName(const std::string& path)
{
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
} // namespace quillon

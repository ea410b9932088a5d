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

// Interpolator outputs made per call; bounds the scratch buffer.
constexpr int outputChunk = 8192;

/** Carries out a failure: the loader reports its text and returns null. */
struct LoadFailure
{
    std::string text;
};

/** One channel on its way from the file rate to the target rate: the low-pass sections (when the file rate
    is higher), JUCE's windowed-sinc interpolator, and the filtered input it has not consumed yet. Fed block
    by block, it makes the same samples as one pass over the whole channel padded with zeros: the filters and
    the interpolator keep their state between blocks, and the zeros after the end of the file are fed through
    the same chain. */
class ChannelResampler
{
  public:
    ChannelResampler(double fileRate, double targetRate, std::int64_t outLength, std::vector<float>& out)
        : ratio(fileRate / targetRate),
          latency(std::lround(juce::WindowedSincInterpolator::getBaseLatency() / ratio)),
          total(outLength + latency),
          output(out)
    {
        lowPass = ratio > 1.0;
        if (lowPass)
            for (std::size_t i = 0; i < sections.size(); ++i)
                sections[i].setCoefficients(juce::IIRCoefficients::makeLowPass(fileRate, 0.45 * targetRate,
                                                                               butterworthQ[i]));
        interpolator.reset();
        scratch.resize(outputChunk);
        output.reserve(static_cast<std::size_t>(outLength));
    }

    /** Takes the next n input samples of the channel and makes every output sample they allow. */
    void push(const float* samples, int n)
    {
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(consumed));
        consumed = 0;
        const auto at = pending.size();
        pending.insert(pending.end(), samples, samples + n);
        if (lowPass)
            for (auto& section : sections)
                section.processSamples(pending.data() + at, n);
        produce();
    }

    /** Feeds silence after the end of the file until every output sample is made. */
    void finish()
    {
        const std::vector<float> silence(blockSamples, 0.0f);
        while (made < total)
            push(silence.data(), blockSamples);
    }

  private:
    void produce()
    {
        while (made < total)
        {
            // Counts how many outputs the pending input allows, following the interpolator's own walk over
            // its input (one sample taken whenever the position reaches 1), so it never reads past the end.
            const auto available = static_cast<std::int64_t>(pending.size() - consumed);
            const auto wanted = static_cast<int>(std::min<std::int64_t>(outputChunk, total - made));
            double position = subSamplePosition;
            std::int64_t used = 0;
            int count = 0;
            while (count < wanted)
            {
                double next = position;
                std::int64_t take = used;
                while (next >= 1.0)
                {
                    next -= 1.0;
                    ++take;
                }
                if (take > available)
                    break;
                position = next + ratio;
                used = take;
                ++count;
            }
            if (count == 0)
                return;
            interpolator.process(ratio, pending.data() + consumed, scratch.data(), count);
            subSamplePosition = position;
            consumed += static_cast<std::size_t>(used);
            // The first `latency` outputs are the interpolator's delay.
            const auto skip = static_cast<int>(std::clamp<std::int64_t>(latency - made, 0, count));
            output.insert(output.end(), scratch.begin() + skip, scratch.begin() + count);
            made += count;
        }
    }

    double ratio;
    long latency;
    std::int64_t total;
    std::vector<float>& output;
    bool lowPass = false;
    std::array<juce::IIRFilter, 4> sections;
    juce::WindowedSincInterpolator interpolator;
    double subSamplePosition = 1.0; // the interpolator's position, which it keeps to itself
    std::vector<float> pending;
    std::size_t consumed = 0;
    std::int64_t made = 0;
    std::vector<float> scratch;
};

std::string outOfBudgetText(double targetRate)
{
    const auto seconds = static_cast<std::int64_t>(maxStereoReferenceSamplesPerChannel / targetRate);
    return "file too long for a programme at " + formatDecimal(targetRate / 1000.0, 1) + " kHz (over "
           + std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s)";
}

std::shared_ptr<const StereoTrack> load(const juce::File& file, double targetRate,
                                        const std::function<bool(float)>& progress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        throw LoadFailure{"unsupported or unreadable audio file"};

    const auto channels = static_cast<int>(reader->numChannels);
    if (channels != 1 && channels != 2)
        throw LoadFailure{"not a stereo file (" + std::to_string(channels) + " channels)"};

    const double fileRate = reader->sampleRate;
    // Written so that a rate that is not a number fails too.
    if (!(fileRate >= 8000.0 && fileRate <= 768000.0) || !(targetRate >= 8000.0 && targetRate <= 768000.0))
        throw LoadFailure{"unsupported sample rate"};

    const std::int64_t length = reader->lengthInSamples;
    if (length <= 0)
        throw LoadFailure{"empty audio file"};
    if (static_cast<double>(length) / fileRate > maxStereoReferenceSeconds)
        throw LoadFailure{"file too long (over 40 min)"};

    const bool resample = std::abs(fileRate - targetRate) >= sameRateToleranceHz;
    const double ratio = fileRate / targetRate;
    const auto outLength = resample ? static_cast<std::int64_t>(std::floor(static_cast<double>(length) / ratio))
                                    : length;
    if (static_cast<double>(outLength) > maxStereoReferenceSamplesPerChannel)
        throw LoadFailure{outOfBudgetText(targetRate)};

    auto track = std::make_shared<StereoTrack>();
    track->name = stereoFileName(file.getFullPathName().toStdString());
    track->sampleRate = targetRate;
    track->fileSampleRate = fileRate;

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

    // The two channels of a block are filtered and resampled side by side.
    std::unique_ptr<ParallelTasks> workers;
    if (resamplers.size() > 1)
    {
        try
        {
            workers = std::make_unique<ParallelTasks>(1);
        }
        catch (const std::system_error&)
        {
            workers = std::make_unique<ParallelTasks>(0);
        }
    }

    juce::AudioBuffer<float> buffer(channels, blockSamples);
    for (std::int64_t offset = 0; offset < length; offset += blockSamples)
    {
        const auto n = static_cast<int>(std::min<std::int64_t>(blockSamples, length - offset));
        if (!reader->read(buffer.getArrayOfWritePointers(), channels, offset, n))
            throw LoadFailure{"read error"};
        if (resample)
        {
            if (workers != nullptr)
            {
                workers->start(resamplers.size(), [&](std::size_t c)
                               { resamplers[c]->push(buffer.getReadPointer(static_cast<int>(c)), n); });
                workers->finish();
            }
            else
                resamplers[0]->push(buffer.getReadPointer(0), n);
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
    for (auto& resampler : resamplers)
        resampler->finish();

    if (carried == 1)
        track->right = track->left;
    return track;
}
} // namespace

std::shared_ptr<const StereoTrack> loadStereoReference(const juce::File& file, double targetRate,
                                                       std::string& error,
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

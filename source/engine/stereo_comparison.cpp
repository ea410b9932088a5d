/*
 * Compares an immersive programme, rendered to one output, with its stereo version.
 * renderStereoFoldDown runs first: it streams the render through FoldDownAccumulator, which keeps
 * loudness, band levels and a decimated mono sum rather than the audio. buildStereoComparison then
 * takes that measurement with the stereo track, finds the time offset from the two mono sums, and
 * derives the spectral notes and the A/B gains. The stereo side goes through the same kinds of
 * meter, analyser and decimation, which is what makes the two sets of figures comparable. Failures
 * travel as text in the result's error field.
 */
#include "engine/stereo_comparison.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "engine/channel_weights.h"
#include "engine/offline_render.h"
#include "engine/parallel_tasks.h"
#include "engine/stereo_alignment.h"

namespace quillon
{
namespace
{
// The furthest the two versions are searched apart.
constexpr double maxOffsetSeconds = 15.0;
// The ceiling of the level-matched A/B, dBTP.
constexpr float abCeilingDbtp = -1.0f;
constexpr int loudnessBlockFrames = 4096;
constexpr int spectralBlockFrames = 65536;

/** Builds the render's measurement block by block. */
class FoldDownAccumulator
{
  public:
    // Holds a reference, so the measurement must outlive the accumulator. The mono sum is appended
    // to it directly, while loudness and band levels stay in here until results() and takeFrames()
    // are called.
    FoldDownAccumulator(FoldDownMeasurement& result, std::vector<float> weights)
        : measurement(result), channelWeights(std::move(weights))
    {
    }

    void take(const float* const* channels, int channelCount, int frames)
    {
        // Channels without a weight are left out, and weights without a channel are not looked up,
        // so neither array is read past its end.
        const int used = std::min(static_cast<int>(channelWeights.size()), channelCount);
        if (!prepared)
        {
            // Preparing waits for the first block because the rate is filled in by renderFile
            // through a reference; it is not yet known when the accumulator is constructed.
            meter.prepare(measurement.sampleRate, channelWeights);
            spectrum.prepare(measurement.sampleRate);
            prepared = true;
        }
        meter.processPlanar(channels, used, frames);
        spectrum.process(channels, used, frames);
        const auto decimation = std::max<std::int32_t>(1, measurement.monoSumDecimation);
        for (int f = 0; f < frames; ++f)
        {
            // The LFE (weight 0) stays out of the sum the alignment is measured on.
            double s = 0.0;
            for (int j = 0; j < used; ++j)
                if (channelWeights[static_cast<std::size_t>(j)] > 0.0f)
                    s += channels[j][f];
            sum += s;
            // Sum and count survive between calls, so blocks need not be multiples of the
            // decimation. With decimation 4 and blocks of 6 frames, the first block yields one
            // value and carries two frames over; the second yields values after its 2nd and 6th
            // frames.
            if (++count == decimation)
            {
                measurement.monoSum.push_back(static_cast<float>(sum / decimation));
                sum = 0.0;
                count = 0;
            }
        }
    }

    // If no block arrived, the meter and the analyser were never prepared, so both getters return
    // empty values without asking them.
    LoudnessResults results() const { return prepared ? meter.getResults() : LoudnessResults{}; }
    SpectralFrames takeFrames() { return prepared ? spectrum.takeFrames() : SpectralFrames{}; }

  private:
    FoldDownMeasurement& measurement;
    std::vector<float> channelWeights;
    LoudnessMeter meter;
    SpectralAnalyser spectrum;
    bool prepared = false;
    double sum = 0.0;
    std::int32_t count = 0;
};
} // namespace

SpectralFrames stereoSpectralFrames(const StereoTrack& track)
{
    // A frame depends only on the last frameLength samples when it completes, so each run of frames can be
    // analysed on its own from the hop where its first frame starts: the frames of every run, in order, are
    // the frames of one pass.
    const auto n = static_cast<std::int64_t>(std::min(track.left.size(), track.right.size()));
    constexpr std::int64_t frameLength = SpectralAnalyser::frameLength;
    constexpr std::int64_t hop = SpectralAnalyser::hopLength;
    // Frame j completes once frameLength + hop (j + 1) - 1 samples were seen.
    const auto frameEnd = [&](std::int64_t j) { return frameLength + hop * (j + 1) - 1; };
    // The guard is needed because integer division truncates toward zero: an n just short of the
    // first frame's end would otherwise count as one frame. If frameLength were 8 and hop 4,
    // frames would end at 11, 15 and 19 samples, and n = 19 gives (19 - 11) / 4 + 1 = 3.
    const auto frameCount = n >= frameEnd(0) ? (n - frameEnd(0)) / hop + 1 : 0;

    const auto pool = parallelTasksOrNone(ParallelTasks::defaultWorkers());
    const auto runs = static_cast<std::int64_t>(2 * (ParallelTasks::defaultWorkers() + 1));
    // Both divisions round up. With 100 frames and 8 runs, perRun is 13 and runCount 8, the last
    // run holding the remaining 9 frames. With 10 frames, perRun is 2 and only 5 runs are made.
    // With no frames one empty run remains, so parts.front() below exists.
    const auto perRun = std::max<std::int64_t>(1, (frameCount + runs - 1) / runs);
    const auto runCount = std::max<std::int64_t>(1, (frameCount + perRun - 1) / perRun);
    std::vector<SpectralFrames> parts(static_cast<std::size_t>(runCount));
    pool->start(parts.size(),
                [&](std::size_t r)
                {
                    const auto first = static_cast<std::int64_t>(r) * perRun;
                    const auto last = std::min(frameCount, first + perRun); // one past the run's last frame
                    SpectralAnalyser analyser;
                    analyser.prepare(track.sampleRate);
                    const auto begin = hop * first;
                    // The run reads on to the end of its last frame, which lies frameLength - 1
                    // samples past the start of the next run. Neighbouring runs therefore overlap
                    // in input but not in frames.
                    const auto end = last > first ? frameEnd(last - 1) : 0;
                    for (auto offset = begin; offset < end; offset += spectralBlockFrames)
                    {
                        const auto frames = static_cast<int>(std::min<std::int64_t>(spectralBlockFrames, end - offset));
                        const float* channels[] = {track.left.data() + offset, track.right.data() + offset};
                        analyser.process(channels, 2, frames);
                    }
                    // Each task writes only its own slot, so no lock is needed and the order in
                    // which runs finish does not matter.
                    parts[r] = analyser.takeFrames();
                });
    // Has to come before parts is read, and before the locals the tasks capture by reference go
    // out of scope.
    pool->finish();

    // The first run supplies everything but the levels of later frames; the other runs add only
    // their levels, appended in run order to keep them in time order.
    SpectralFrames frames = std::move(parts.front());
    for (std::size_t r = 1; r < parts.size(); ++r)
        frames.levels.insert(frames.levels.end(), parts[r].levels.begin(), parts[r].levels.end());
    return frames;
}

FoldDownMeasurement renderStereoFoldDown(const std::string& path, const AudioAnalysis& analysis,
                                         const std::shared_ptr<const SpatialAnalysis>& spatialAnalysis,
                                         const OutputChoice& output, const AnalysisProgress& progress,
                                         float binauralGainDb, const std::shared_ptr<const HrtfSet>& hrtfSet,
                                         const SoloMuteState* soloMute)
{
    FoldDownMeasurement measurement;
    measurement.outputName = output.label;
    try
    {
        FoldDownAccumulator accumulator(measurement, channelWeightsForOutput(output));
        measurement.ok = renderFile(
            path, analysis, spatialAnalysis, output, binauralGainDb, hrtfSet, measurement.sampleRate,
            [&](const float* const* channels, int channelCount, int frames)
            { accumulator.take(channels, channelCount, frames); },
            progress, measurement.error, soloMute);
        // Loudness and band levels are taken only from a complete render. After a failure monoSum
        // may still hold the part that was streamed, so callers must check ok before using it.
        if (measurement.ok)
        {
            measurement.loudness = accumulator.results();
            measurement.frames = accumulator.takeFrames();
        }
    }
    catch (const std::exception& e)
    {
        measurement.ok = false;
        measurement.error = e.what();
    }
    catch (...)
    {
        measurement.ok = false;
        measurement.error = "immersive render failed";
    }
    return measurement;
}

LoudnessResults measureStereoLoudness(const StereoTrack& track)
{
    LoudnessMeter meter;
    // A rate that is zero, negative or NaN falls back to 48000, since the comparison with 0 is
    // false for all of them.
    meter.prepare(track.sampleRate > 0.0 ? track.sampleRate : 48000.0, {1.0f, 1.0f});
    const auto n = std::min(track.left.size(), track.right.size());
    for (std::size_t offset = 0; offset < n; offset += loudnessBlockFrames)
    {
        const auto frames = static_cast<int>(std::min<std::size_t>(loudnessBlockFrames, n - offset));
        const float* channels[] = {track.left.data() + offset, track.right.data() + offset};
        meter.processPlanar(channels, 2, frames);
    }
    return meter.getResults();
}

std::vector<float> decimatedMonoSum(const StereoTrack& track, std::int32_t decimation)
{
    const auto d = static_cast<std::size_t>(std::max<std::int32_t>(1, decimation));
    // Integer division drops the incomplete run: 10 samples at decimation 4 give 2 values, and
    // samples 8 and 9 are not used.
    const auto n = std::min(track.left.size(), track.right.size()) / d;
    std::vector<float> sum(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        double s = 0.0;
        // Left and right are added without halving, just as the accumulator adds its channels, and
        // only the run length is divided out.
        for (std::size_t i = k * d; i < k * d + d; ++i)
            s += static_cast<double>(track.left[i]) + track.right[i];
        sum[k] = static_cast<float>(s / static_cast<double>(d));
    }
    return sum;
}

namespace
{
StereoComparison compare(const StereoTrack& track, const FoldDownMeasurement& measurement,
                         double immersiveDurationSeconds)
{
    StereoComparison comparison;
    comparison.stereoName = track.name;
    comparison.immersiveDurationSeconds = immersiveDurationSeconds;
    comparison.stereoFileRate = track.fileSampleRate;
    comparison.renderOutput = measurement.outputName;

    const auto n = std::min(track.left.size(), track.right.size());
    // Written as a negated comparison so that a NaN rate is rejected too. The names and rates set
    // above stay in the result even when it fails.
    if (n == 0 || !(track.sampleRate > 0.0))
    {
        comparison.error = "empty stereo file";
        return comparison;
    }
    if (!measurement.ok)
    {
        comparison.error = measurement.error.empty() ? "immersive render failed" : measurement.error;
        return comparison;
    }

    comparison.stereoDurationSeconds = static_cast<double>(n) / track.sampleRate;
    comparison.sampleRate = track.sampleRate;
    comparison.renderLoudness = measurement.loudness;

    // The stereo version's loudness is measured on a thread of its own while the alignment and the band levels
    // are worked out.
    const auto side = parallelTasksOrNone(1);
    // The task writes stereoLoudness while this thread writes other members of the same object.
    // Nothing may read or write stereoLoudness, or move comparison, until side->finish().
    side->start(1, [&](std::size_t) { comparison.stereoLoudness = measureStereoLoudness(track); });

    const auto decimation = std::max<std::int32_t>(1, measurement.monoSumDecimation);
    // Only the track's rate is passed, so the render must have been measured at that same rate. At
    // 48000 Hz and decimation 4 both sums run at 12000 values per second.
    comparison.alignment = estimateOffsetAndDrift(measurement.monoSum, decimatedMonoSum(track, decimation),
                                                  track.sampleRate / decimation, maxOffsetSeconds);

    // What one version carries and the other does not, compared where they play the same material.
    if (comparison.alignment.found && !measurement.frames.bandLowHz.empty() && measurement.frames.frameCount() > 0)
    {
        comparison.spectralNotes = spectralDifferenceNotes(measurement.frames, stereoSpectralFrames(track),
                                                           comparison.alignment.offsetSeconds, SpectralNoteParams{});
        comparison.spectralCompared = true;
    }
    // The level match below reads stereoLoudness, so the measuring task must be done by here.
    side->finish();

    // The louder version is lowered to the quieter one, both lowered further to keep -1 dBTP; no trim.
    comparison.levelMatch =
        computeLevelMatch(comparison.renderLoudness.integrated, comparison.stereoLoudness.integrated,
                          comparison.renderLoudness.truePeak, comparison.stereoLoudness.truePeak, abCeilingDbtp, 0.0f);
    comparison.ok = true;
    return comparison;
}
} // namespace

StereoComparison buildStereoComparison(const StereoTrack& track, const FoldDownMeasurement& measurement,
                                       double immersiveDurationSeconds)
{
    try
    {
        return compare(track, measurement, immersiveDurationSeconds);
    }
    catch (const std::exception& e)
    {
        // Starts from a fresh object, so a failure by exception carries only its text, without the
        // stereo name or durations.
        StereoComparison failed;
        failed.error = e.what();
        return failed;
    }
}
} // namespace quillon

/*
 * Measures an audio file in a single pass over its frames and gathers loudness, peaks, levels,
 * envelopes, band series, LFE content and stereo pairs in one result. The path runs from analyse,
 * which checks the header and limits the frame count, to analyseFrames, which alternates two
 * buffers so that one is read while the other is measured. AnalysisRun cuts each chunk into
 * numbered tasks: setUp has to come first, since it sizes the outputs, and finish last, since it
 * turns running sums into levels. Chunks must be run in file order and each completed before the
 * next starts, because filters, meters and sums carry over from one to the next. The entry points
 * at the end turn exceptions into an error text.
 */
#include "engine/audio_analysis.h"

#include "engine/biquad.h"
#include "engine/parallel_tasks.h"
#include "engine/stereo_pairs.h"
#include "model/bw64_reader.h"
#include "model/delivery_metadata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <span>

namespace quillon
{
namespace
{
constexpr const char* noAudioText = "no audio (unsupported or corrupted header)";
constexpr float noLevel = -1000.0f;
// Equals -120 dBFS. Means at or below it count as silence, so a level from decibels() is either
// above -120 or exactly noLevel.
constexpr double silentMeanSquare = 1e-12;
constexpr int32_t maxChannels = 1024;
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;
constexpr uint64_t maxEnvelopePoints = 16000000;
constexpr uint64_t minPointsPerChannel = 20000;
constexpr uint64_t maxPointsPerChannel = 400000;
// This floor overrides the point budget: a file of 640000 frames gets 10000 points of 64 frames,
// not more points of fewer frames.
constexpr uint64_t minSamplesPerPoint = 64;
constexpr double lowBandHz = 250.0;
constexpr double highBandHz = 4000.0;
// The positions matter: runLfe and finish take entry 0 as 120 Hz, 1 as 250 Hz and 2 as 1 kHz.
constexpr std::array<double, 3> lfeEdgesHz = {120.0, 250.0, 1000.0};
// Samples read per chunk: large sequential reads, and with two chunks in flight a bounded buffer.
constexpr std::size_t chunkSamples = std::size_t{1} << 21;
// Channels of one task of per-channel series.
constexpr std::size_t channelsPerTask = 4;

// Takes a mean square, not an amplitude, hence the factor 10: 0.25 (an RMS of 0.5) gives about
// -6.02 dB.
float decibels(double meanSquare)
{
    // Written so that a NaN mean (from non-finite samples) counts as no level.
    return meanSquare > silentMeanSquare ? static_cast<float>(10.0 * std::log10(meanSquare)) : noLevel;
}

// Rounds up, so 10 / 4 gives 3. Using the remainder avoids the overflow that a + b - 1 could have
// near the top of the range. The divisor must not be 0.
uint64_t ceilDivide(uint64_t a, uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

/** Calls run(offset, count) for each stretch of a chunk of frames that lies within one block, and
    blockEnd(blockFrames, endFrame) after each stretch that completes a block. Blocks are blockLength frames
    from the start of the data; the last chunk also ends the partial block it leaves. */
template <typename Run, typename BlockEnd>
void forEachBlockStretch(uint64_t start, uint64_t count, bool last, uint64_t blockLength, Run&& run,
                         BlockEnd&& blockEnd)
{
    // Example with blocks of 4800, start 10000 and count 5000: the first stretch is 4400 frames
    // and completes a block at frame 14400, the second is 600 frames and leaves its block open. If
    // the chunk is the last one, blockEnd(600, 15000) closes it.
    uint64_t offset = 0;
    while (offset < count)
    {
        // The position is counted from the start of the data rather than of the chunk, so a block
        // may span chunks and the block edges do not depend on the chunk size.
        const uint64_t intoBlock = (start + offset) % blockLength;
        const uint64_t n = std::min(count - offset, blockLength - intoBlock);
        run(offset, n);
        offset += n;
        if (intoBlock + n == blockLength)
            blockEnd(blockLength, start + offset);
    }
    // This also works for a last chunk of 0 frames, which still closes the block left open by the
    // chunk before. Data that ends exactly on a block edge gets no extra block.
    if (last)
        if (const uint64_t intoBlock = (start + count) % blockLength; intoBlock != 0)
            blockEnd(intoBlock, start + count);
}

/** Running sums and band-filter states of one channel. */
struct ChannelState
{
    // Sum of squares over the whole file, for the RMS level in finish. The three sums below it
    // restart at each block end.
    double total = 0.0;
    double block = 0.0;
    double lowBand = 0.0;
    double highBand = 0.0;
    /** Low-pass sections 1 and 2, then high-pass sections 1 and 2. */
    std::array<BiquadState, 4> bands = {};
};

/** Running energies and filter states of one LFE track. */
struct LfeState
{
    int32_t track = 0;
    // First index is the edge in lfeEdgesHz, second the filter section. Each edge filters the
    // unfiltered sample, so the chains are independent of each other.
    std::array<std::array<BiquadState, 2>, 3> chains = {};
    // Grows at block ends by blockTotal, while the sums in `above` grow with each sample. The two
    // cover the same frames only once the last block has been closed.
    double total = 0.0;
    std::array<double, 3> above = {};
    double blockTotal = 0.0;
    double blockAbove120 = 0.0;
    double blockAbove1k = 0.0;
};

/** One left / right pair and its analyser. */
struct PairState
{
    int32_t left = 0;
    int32_t right = 0;
    // 0 when the left channel is a speaker, otherwise 1; passed on to the pair summary.
    int32_t kind = 0;
    StereoPairAnalyser analyser;
};

/** Everything one analysis works on besides the result, and the tasks that each chunk of frames runs. Each
    task writes only its own state and its own result fields, so the tasks of a chunk run in any order on any
    thread with the same outcome. */
class AnalysisRun
{
  public:
    // Keeps a reference to the result, which must outlive the run. Nothing is sized until setUp is
    // called.
    AnalysisRun(AudioAnalysis& result, uint64_t blockLength) : result_(result), blockLength_(blockLength) {}

    void setUp();
    // The order of the terms is the numbering that runTask decodes. With 12 channels, 1 LFE track
    // and 5 pairs this is 2 + 3 + 1 + 5 = 11 tasks. The count is right only after setUp.
    std::size_t taskCount() const { return 2 + channelTasks_ + lfe_.size() + pairs_.size(); }
    void runTask(std::size_t task, const float* samples, uint64_t start, uint64_t count, bool last);
    void finish(uint64_t done);

  private:
    template <typename BlockEnd>
    void runMeter(LoudnessMeter& meter, const float* samples, uint64_t start, uint64_t count, bool last,
                  BlockEnd&& blockEnd);
    void runBedMeter(const float* samples, uint64_t start, uint64_t count, bool last);
    void runAllTracksMeter(const float* samples, uint64_t start, uint64_t count, bool last);
    void runChannels(std::size_t first, std::size_t end, const float* samples, uint64_t start, uint64_t count,
                     bool last);
    void runLfe(LfeState& state, LfeContent& content, const float* samples, uint64_t start, uint64_t count, bool last);

    AudioAnalysis& result_;
    const uint64_t blockLength_;
    std::size_t channelCount_ = 0;
    std::size_t channelTasks_ = 0;
    LoudnessMeter bedMeter_;
    LoudnessMeter allTracksMeter_;
    std::vector<float> allWeights_;
    /** Per channel task, a meter of its channels for their true and sample peaks: the true-peak interpolation,
        the costliest part of metering, runs there in parallel rather than in the all-tracks meter. A channel's
        peaks depend on its samples alone, so they are those the all-tracks meter would find. */
    std::vector<LoudnessMeter> peakMeters_;
    // The meter's blocksFinished at the previous block end, which shows whether the meter has
    // completed a block of its own since then.
    uint64_t allTracksBlocksSeen_ = 0;
    std::vector<ChannelState> channels_;
    // The filter coefficients here and below are shared by all tasks and only read while they run;
    // the changing states are kept per channel in ChannelState and per track in LfeState.
    std::array<Biquad, 2> lowBand_ = {};
    std::array<Biquad, 2> highBand_ = {};
    std::array<std::array<Biquad, 2>, 3> lfeSections_ = {};
    std::vector<LfeState> lfe_;
    std::vector<PairState> pairs_;
};

// Needs the channel count, sample rate, frame count and tracks of the result to be filled in. It
// gives every per-channel vector its final outer size, so that tasks running side by side can
// write to their own elements without the outer vectors moving.
void AnalysisRun::setUp()
{
    auto& r = result_;
    channelCount_ = static_cast<std::size_t>(r.channels);
    const auto channels = channelCount_;

    // Per-channel kinds and names by row index; the last row of an index wins.
    std::vector<float> bedWeights(channels, 0.0f);
    auto& allWeights = allWeights_;
    allWeights.assign(channels, 0.0f);
    std::vector<TrackKind> kinds(channels, TrackKind::unrecognised);
    std::vector<std::string> names(channels);
    for (const auto& row : r.tracks)
    {
        // Rows that point outside the file's channels are ignored. A channel without a row keeps
        // weight 0 and the unrecognised kind.
        if (row.index < 0 || static_cast<std::size_t>(row.index) >= channels)
            continue;
        allWeights[row.index] = row.weight;
        kinds[row.index] = row.kind;
        names[row.index] = row.name;
        if (row.kind == TrackKind::speaker)
        {
            bedWeights[row.index] = row.weight;
            r.hasBed = true;
        }
    }
    bedMeter_.prepare(r.sampleRate, bedWeights);
    // Neither meter measures true peaks; finish fills them in from the peak meters.
    bedMeter_.truePeakEnabled = false;
    allTracksMeter_.prepare(r.sampleRate, allWeights);
    allTracksMeter_.truePeakEnabled = false;

    r.samplesPerPoint = envelopeSamplesPerPoint(r.frames, r.channels);
    const auto points = static_cast<std::size_t>(ceilDivide(r.frames, static_cast<uint64_t>(r.samplesPerPoint)));
    // Starting from 0 rather than from the first sample is what keeps each minimum at or below 0
    // and each maximum at or above 0.
    r.envelopeMin.assign(channels, std::vector<float>(points, 0.0f));
    r.envelopeMax.assign(channels, std::vector<float>(points, 0.0f));

    // One more than the whole blocks, for a partial block at the end: 10000 frames in blocks of
    // 4800 give 3. This is only a reservation, the series grow by push_back.
    const auto blocks = static_cast<std::size_t>(r.frames / blockLength_ + 1);
    r.loudnessSeries.reserve(blocks);
    for (auto* series : {&r.levelSeries, &r.perceptualSeries, &r.lowBandSeries, &r.highBandSeries})
    {
        series->assign(channels, {});
        for (auto& values : *series)
            values.reserve(blocks);
    }

    // Two biquads in series per edge make a fourth-order high-pass.
    for (std::size_t k = 0; k < lfeEdgesHz.size(); ++k)
        lfeSections_[k] = {designHighPassBiquad(r.sampleRate, lfeEdgesHz[k], butterworthQ1),
                           designHighPassBiquad(r.sampleRate, lfeEdgesHz[k], butterworthQ2)};
    for (const auto& row : r.tracks)
        if (row.kind == TrackKind::lfe && row.index >= 0 && static_cast<std::size_t>(row.index) < channels)
        {
            // lfe_ and lfeContent grow together, so the same index means the same track in both;
            // runTask and finish rely on that.
            lfe_.push_back({});
            lfe_.back().track = row.index;
            LfeContent content;
            content.track = row.index;
            content.above120Series.reserve(blocks);
            content.above1kSeries.reserve(blocks);
            r.lfeContent.push_back(std::move(content));
        }

    lowBand_ = {designLowPassBiquad(r.sampleRate, lowBandHz, butterworthQ1),
                designLowPassBiquad(r.sampleRate, lowBandHz, butterworthQ2)};
    highBand_ = {designHighPassBiquad(r.sampleRate, highBandHz, butterworthQ1),
                 designHighPassBiquad(r.sampleRate, highBandHz, butterworthQ2)};
    channels_.assign(channels, {});
    // 10 channels make 3 tasks of 4, 4 and 2 channels.
    channelTasks_ = ceilDivide(channels, channelsPerTask);
    peakMeters_.resize(channelTasks_);
    for (std::size_t task = 0; task < channelTasks_; ++task)
    {
        const auto first = allWeights.begin() + static_cast<std::ptrdiff_t>(task * channelsPerTask);
        // Each peak meter gets the weights of its own channels, and the last one only as many as
        // are left. Inside a meter the channels count from 0, so finish looks them up by c %
        // channelsPerTask.
        peakMeters_[task].prepare(
            r.sampleRate, std::vector<float>(first, first + static_cast<std::ptrdiff_t>(std::min(
                                                                channelsPerTask, channels - task * channelsPerTask))));
    }

    std::vector<bool> speakers(channels, false);
    std::vector<bool> eligible(channels, false);
    for (std::size_t c = 0; c < channels; ++c)
    {
        speakers[c] = kinds[c] == TrackKind::speaker;
        eligible[c] = kinds[c] == TrackKind::speaker || kinds[c] == TrackKind::object;
    }
    for (const auto& [left, right] : findStereoPairs(names, speakers))
    {
        // LFE and unrecognised tracks never pair.
        if (!eligible[left] || !eligible[right])
            continue;
        pairs_.push_back({left, right, speakers[left] ? 0 : 1, {}});
        pairs_.back().analyser.prepare(r.sampleRate, true);
    }
}

void AnalysisRun::runTask(std::size_t task, const float* samples, uint64_t start, uint64_t count, bool last)
{
    // The two meters are the longest tasks: they come first, so that they start first.
    if (task == 0)
        return runAllTracksMeter(samples, start, count, last);
    if (task == 1)
        return runBedMeter(samples, start, count, last);
    // Each group's size is taken off in the order of taskCount until the number falls inside a
    // group. With 3 channel tasks, task 5 becomes 3, then 0 after the channel tasks, which is the
    // first LFE track.
    task -= 2;
    if (task < channelTasks_)
    {
        const auto first = task * channelsPerTask;
        return runChannels(first, std::min(channelCount_, first + channelsPerTask), samples, start, count, last);
    }
    task -= channelTasks_;
    if (task < lfe_.size())
        return runLfe(lfe_[task], result_.lfeContent[task], samples, start, count, last);
    task -= lfe_.size();
    auto& pair = pairs_[task];
    const auto stride = static_cast<int>(channelCount_);
    // The samples are interleaved, so both channels advance by the full channel count. The whole
    // chunk goes in at once, since pairs have no per-block series. The frame count fits an int
    // because a chunk has at most 2^21 frames.
    pair.analyser.process(samples + pair.left, samples + pair.right, static_cast<int>(count), stride, stride);
}

// Feeds the meter in stretches that stop at block edges, so that blockEnd reads the meter's values
// as they stand at exactly that frame. The values would run ahead of the block if the chunk were
// fed whole.
template <typename BlockEnd>
void AnalysisRun::runMeter(LoudnessMeter& meter, const float* samples, uint64_t start, uint64_t count, bool last,
                           BlockEnd&& blockEnd)
{
    const auto stride = static_cast<int>(channelCount_);
    forEachBlockStretch(
        start, count, last, blockLength_,
        [&](uint64_t offset, uint64_t n)
        { meter.processInterleaved(samples + offset * channelCount_, stride, static_cast<int>(n)); },
        [&](uint64_t, uint64_t endFrame) { blockEnd(endFrame); });
}

void AnalysisRun::runBedMeter(const float* samples, uint64_t start, uint64_t count, bool last)
{
    runMeter(bedMeter_, samples, start, count, last,
             [&](uint64_t endFrame)
             {
                 // The time is that of the last frame taken in, also for a partial final block:
                 // frame 14400 at 48 kHz is 0.3 s. The full-mix pair stays without a level here.
                 result_.loudnessSeries.push_back({static_cast<double>(endFrame) / result_.sampleRate,
                                                   bedMeter_.momentaryLufs, bedMeter_.shortTermLufs, noLevel, noLevel});
             });
}

void AnalysisRun::runAllTracksMeter(const float* samples, uint64_t start, uint64_t count, bool last)
{
    runMeter(allTracksMeter_, samples, start, count, last,
             [&](uint64_t)
             {
                 // If the meter has completed no block since the last block end, its mean squares
                 // still belong to an earlier block. noLevel is stored then instead of a repeated
                 // value, and each channel's series still grows by one entry per block.
                 const bool finished = allTracksMeter_.blocksFinished != allTracksBlocksSeen_;
                 allTracksBlocksSeen_ = allTracksMeter_.blocksFinished;
                 const auto& meanSquares = allTracksMeter_.blockMeanSquares;
                 for (std::size_t c = 0; c < channelCount_; ++c)
                     result_.perceptualSeries[c].push_back(finished && c < meanSquares.size() ? decibels(meanSquares[c])
                                                                                              : noLevel);
             });
}

void AnalysisRun::runChannels(std::size_t first, std::size_t end, const float* samples, uint64_t start, uint64_t count,
                              bool last)
{
    // The peak meter takes the chunk whole because only its file-wide peaks are read, in finish.
    // `first` is a multiple of channelsPerTask, so the division gives this task's own meter.
    peakMeters_[first / channelsPerTask].processInterleaved(samples + first, static_cast<int>(channelCount_),
                                                            static_cast<int>(count));
    const auto samplesPerPoint = static_cast<uint64_t>(result_.samplesPerPoint);
    for (std::size_t c = first; c < end; ++c)
    {
        auto& state = channels_[c];
        auto& minima = result_.envelopeMin[c];
        auto& maxima = result_.envelopeMax[c];
        const float* channel = samples + c;
        forEachBlockStretch(
            start, count, last, blockLength_,
            [&](uint64_t offset, uint64_t n)
            {
                // The band filters run on every sample; a block found silent at its end zeroes their states
                // instead, which is the same as never having run them on it.
                auto s = state;
                // Splits the stretch at envelope points, whose edges do not line up with blocks or
                // chunks. With 64 frames per point, frames 100 to 199 go to point 1 up to 127,
                // point 2 up to 191 and point 3 for the rest.
                for (uint64_t frame = start + offset, stop = frame + n; frame < stop;)
                {
                    const auto point = static_cast<std::size_t>(frame / samplesPerPoint);
                    const uint64_t pointEnd = std::min<uint64_t>(stop, (point + 1) * samplesPerPoint);
                    // Continues from the stored value, since the point may have been started by an
                    // earlier stretch or chunk.
                    float lowest = minima[point];
                    float highest = maxima[point];
                    for (; frame < pointEnd; ++frame)
                    {
                        // `frame` counts from the start of the file while the buffer starts at
                        // `start`, hence the subtraction.
                        const float x = channel[(frame - start) * channelCount_];
                        lowest = std::min(lowest, x);
                        highest = std::max(highest, x);
                        const double v = x;
                        s.total += v * v;
                        s.block += v * v;
                        const double low =
                            processBiquad(lowBand_[1], s.bands[1], processBiquad(lowBand_[0], s.bands[0], v));
                        const double high =
                            processBiquad(highBand_[1], s.bands[3], processBiquad(highBand_[0], s.bands[2], v));
                        s.lowBand += low * low;
                        s.highBand += high * high;
                    }
                    minima[point] = lowest;
                    maxima[point] = highest;
                }
                // Sums and filter states were advanced in the local copy. Without this store the
                // block end would see old sums and the next stretch would start from old filter
                // states.
                state = s;
            },
            [&](uint64_t blockFrames, uint64_t)
            {
                // The frames the block really holds, so a short final block is not measured as too
                // quiet.
                const double n = static_cast<double>(blockFrames);
                const double meanSquare = state.block / n;
                result_.levelSeries[c].push_back(decibels(meanSquare));
                // Negated so that a NaN mean takes this branch too, in step with decibels().
                if (!(meanSquare > silentMeanSquare))
                {
                    state.bands = {};
                    result_.lowBandSeries[c].push_back(noLevel);
                    result_.highBandSeries[c].push_back(noLevel);
                }
                else
                {
                    result_.lowBandSeries[c].push_back(decibels(state.lowBand / n));
                    result_.highBandSeries[c].push_back(decibels(state.highBand / n));
                }
                // `total` is left alone, as it runs over the whole file.
                state.block = state.lowBand = state.highBand = 0.0;
            });
    }
}

// Measures how much of one LFE track's energy lies above each edge. The filter states run on
// through silent blocks here, unlike in runChannels.
void AnalysisRun::runLfe(LfeState& state, LfeContent& content, const float* samples, uint64_t start, uint64_t count,
                         bool last)
{
    const float* channel = samples + state.track;
    forEachBlockStretch(
        start, count, last, blockLength_,
        [&](uint64_t offset, uint64_t n)
        {
            for (uint64_t i = offset; i < offset + n; ++i)
            {
                const double x = channel[i * channelCount_];
                state.blockTotal += x * x;
                for (std::size_t k = 0; k < lfeSections_.size(); ++k)
                {
                    auto& chain = state.chains[k];
                    const double y =
                        processBiquad(lfeSections_[k][1], chain[1], processBiquad(lfeSections_[k][0], chain[0], x));
                    state.above[k] += y * y;
                    // Only 120 Hz and 1 kHz have a per-block series; 250 Hz is kept for the whole
                    // track alone.
                    if (k == 0)
                        state.blockAbove120 += y * y;
                    else if (k == 2)
                        state.blockAbove1k += y * y;
                }
            }
        },
        [&](uint64_t blockFrames, uint64_t)
        {
            state.total += state.blockTotal;
            // Blocks with a mean square of 1e-9 (-90 dBFS) or less get no ratio, which also keeps
            // the division below away from 0.
            if (state.blockTotal > static_cast<double>(blockFrames) * 1e-9)
            {
                // Both sums cover the same frames, so their ratio needs no frame count: 1% of the
                // energy above the edge gives -20 dB. The floor of 1e-30 keeps log10 from
                // receiving 0.
                content.above120Series.push_back(
                    static_cast<float>(10.0 * std::log10(std::max(1e-30, state.blockAbove120) / state.blockTotal)));
                content.above1kSeries.push_back(
                    static_cast<float>(10.0 * std::log10(std::max(1e-30, state.blockAbove1k) / state.blockTotal)));
            }
            else
            {
                content.above120Series.push_back(noLevel);
                content.above1kSeries.push_back(noLevel);
            }
            state.blockTotal = state.blockAbove120 = state.blockAbove1k = 0.0;
        });
}

// Called once, after the last chunk has closed its partial block. `done` is the number of frames
// really measured and is the divisor of the means; at 0 the levels derived from it stay at
// noLevel.
void AnalysisRun::finish(uint64_t done)
{
    auto& r = result_;
    // `total` must be above 0; the check in the loop below ensures it.
    const auto relativeDb = [](double part, double total)
    { return static_cast<float>(10.0 * std::log10(std::max(1e-30, part) / total)); };
    for (std::size_t i = 0; i < lfe_.size(); ++i)
    {
        const auto& state = lfe_[i];
        auto& content = r.lfeContent[i];
        if (state.total > silentMeanSquare && done > 0)
        {
            content.levelDb = static_cast<float>(10.0 * std::log10(state.total / static_cast<double>(done)));
            content.above120Db = relativeDb(state.above[0], state.total);
            content.above250Db = relativeDb(state.above[1], state.total);
            content.above1kDb = relativeDb(state.above[2], state.total);
        }
    }

    r.bedLoudness = bedMeter_.getResults();
    r.allTracksLoudness = allTracksMeter_.getResults();

    r.channelLevels.assign(channelCount_, {});
    for (std::size_t c = 0; c < channelCount_; ++c)
    {
        auto& levels = r.channelLevels[c];
        // Channel 6 is channel 2 of peak meter 1.
        const auto& peaks = peakMeters_[c / channelsPerTask];
        const auto local = static_cast<int>(c % channelsPerTask);
        levels.truePeakDb = peaks.channelTruePeakDb(local);
        levels.samplePeakDb = peaks.channelSamplePeakDb(local);
        const double meanSquare = done > 0 ? channels_[c].total / static_cast<double>(done) : 0.0;
        // Compared with 0 and not with silentMeanSquare, so a very quiet channel can have an RMS
        // level below -120 dBFS here, where decibels() would give noLevel.
        levels.rmsDb = meanSquare > 0.0 ? static_cast<float>(10.0 * std::log10(meanSquare)) : noLevel;
    }

    // The all-tracks meter measured no true peak: the largest of its channels', as it would have found.
    r.allTracksLoudness.truePeak = noLevel;
    // Channels with a negative weight are left out; those with weight 0 still count.
    for (std::size_t c = 0; c < channelCount_; ++c)
        if (allWeights_[c] >= 0.0f)
            r.allTracksLoudness.truePeak = std::max(r.allTracksLoudness.truePeak, r.channelLevels[c].truePeakDb);

    // The bed's peaks are those of its speakers and LFE, whose true peaks the bed meter does not measure.
    const auto linear = [](float db) { return db <= noLevel ? 0.0 : std::pow(10.0, db / 20.0); };
    bool anyBedChannel = false;
    double truePeak = 0.0;
    double samplePeak = 0.0;
    // Rows are taken by position here, not by row.index as in setUp, so this relies on the table
    // having one row per channel in channel order.
    for (std::size_t c = 0; c < channelCount_ && c < r.tracks.size(); ++c)
        if (r.tracks[c].kind == TrackKind::speaker || r.tracks[c].kind == TrackKind::lfe)
        {
            anyBedChannel = true;
            // The maximum is taken on linear amplitudes, where a channel without a level becomes 0
            // and so cannot raise it. If all are 0, the result goes back to noLevel instead of
            // log10(0).
            truePeak = std::max(truePeak, linear(r.channelLevels[c].truePeakDb));
            samplePeak = std::max(samplePeak, linear(r.channelLevels[c].samplePeakDb));
        }
    r.bedLoudness.truePeak =
        anyBedChannel && truePeak > 0.0 ? static_cast<float>(20.0 * std::log10(truePeak)) : noLevel;
    r.bedLoudness.samplePeak =
        anyBedChannel && samplePeak > 0.0 ? static_cast<float>(20.0 * std::log10(samplePeak)) : noLevel;

    // The last matching row gives the name, the same rule as in setUp, so a summary carries the
    // names by which the pair was found.
    const auto nameOf = [&](int32_t track)
    {
        std::string name;
        for (const auto& row : r.tracks)
            if (row.index == track)
                name = row.name;
        return name;
    };
    for (const auto& pair : pairs_)
    {
        auto summary = pair.analyser.summarise(nameOf(pair.left), nameOf(pair.right), pair.kind);
        summary.leftIndex = pair.left;
        summary.rightIndex = pair.right;
        r.pairs.push_back(std::move(summary));
    }
    r.ok = true;
}

/** Reads the file in chunks, the next chunk while the tasks work on the current one, and runs every
    task of the analysis on each chunk. Returns false when cancelled. */
bool analyseFrames(bw64::Bw64Reader& reader, AudioAnalysis& r, const AnalysisProgress& progress)
{
    // About 100 ms in whole frames: 4800 at 48 kHz, 1103 at 11025 Hz. The hop below is computed
    // from the rounded length, so that block times do not drift from the audio.
    const uint64_t blockLength = static_cast<uint64_t>(std::max<long>(1, std::lround(0.1 * r.sampleRate)));
    r.seriesHopSeconds = static_cast<double>(blockLength) / r.sampleRate;
    AnalysisRun run(r, blockLength);
    run.setUp();

    const auto channels = static_cast<std::size_t>(r.channels);
    // With 12 channels a chunk is 174762 frames, with 1024 channels 2048. The buffer size in
    // samples is thus about the same for any layout.
    const uint64_t chunkFrames = std::max<std::size_t>(1, chunkSamples / channels);
    std::array<std::vector<float>, 2> buffers;
    // At least one frame, so that even an empty file's tasks get real pointers.
    const auto bufferSize = static_cast<std::size_t>(std::clamp<uint64_t>(r.frames, 1, chunkFrames)) * channels;
    buffers[0].resize(bufferSize);
    buffers[1].resize(bufferSize);

    // Counts the frames read, including a chunk read ahead, so it can be one chunk further than
    // `done`, which counts the frames measured.
    uint64_t readTo = 0;
    bool shortRead = false;
    const bool floatSamples = reader.formatChunk()->sampleFormat() == bw64::SampleFormat::float32;
    const auto readChunk = [&](std::vector<float>& buffer)
    {
        // Stops at r.frames, which may be lower than the header's count. At the end no read is
        // made and 0 is returned.
        const uint64_t wanted = std::min(chunkFrames, r.frames - readTo);
        const uint64_t got = wanted > 0 ? reader.read(buffer.data(), wanted) : 0;
        // Float files may hold NaN or infinities; they count as silence everywhere, as the meters count them.
        if (floatSamples)
            for (auto& x : std::span(buffer.data(), static_cast<std::size_t>(got) * channels))
                x = std::isfinite(x) ? x : 0.0f;
        readTo += got;
        // The data ended early (a cut file, or one that shrank since it was opened).
        if (got < wanted || reader.tell() != readTo)
            shortRead = true;
        return got;
    };

    // Declared after the buffers, so that its threads end before the buffers go.
    ParallelTasks tasks(std::min(ParallelTasks::defaultWorkers(), run.taskCount()));
    uint64_t done = 0;
    std::size_t current = 0;
    uint64_t count = readChunk(buffers[current]);
    while (true)
    {
        // Has to be settled before the next read, which changes both shortRead and readTo. If that
        // read comes up short, it is the next round that becomes the last, even when it got 0
        // frames, and closes the open block.
        const bool last = shortRead || readTo >= r.frames;
        const float* samples = buffers[current].data();
        const uint64_t start = done;
        tasks.start(run.taskCount(), [&run, samples, start, count, last](std::size_t task)
                    { run.runTask(task, samples, start, count, last); });
        uint64_t next = 0;
        std::exception_ptr readError;
        if (!last)
        {
            // A read error is held back until the tasks have ended, because they are still using
            // the other buffer and the run.
            try
            {
                next = readChunk(buffers[1 - current]);
            }
            catch (...)
            {
                readError = std::current_exception();
            }
        }
        // All tasks must be done before the buffers change roles: the next read overwrites this
        // chunk, and the next tasks continue from the states these leave behind.
        tasks.finish();
        if (readError)
            std::rethrow_exception(readError);
        done += count;

        bool cancelled = false;
        // Walks the chunk's blocks again without measuring, to report progress once per block on
        // the calling thread. After the first false, progress is not called again and the analysis
        // stops, even if this was the last chunk.
        forEachBlockStretch(
            start, count, last, blockLength, [](uint64_t, uint64_t) {},
            [&](uint64_t, uint64_t endFrame)
            {
                if (!cancelled && progress && !progress(static_cast<float>(endFrame) / static_cast<float>(r.frames)))
                    cancelled = true;
            });
        if (cancelled)
            return false;
        if (last)
            break;
        current = 1 - current;
        count = next;
    }

    if (shortRead)
    {
        // Frames are what was read; the envelopes shrink to them.
        if (!r.truncated)
            r.declaredFrames = reader.numberOfFrames();
        // If analyse had already found the file truncated, declaredFrames keeps the header's count
        // stored there.
        r.truncated = true;
        r.frames = done;
        r.durationSeconds = static_cast<double>(done) / r.sampleRate;
        // samplesPerPoint stays as it was, so the remaining points keep their meaning and only
        // those past the end are dropped.
        const auto points = static_cast<std::size_t>(ceilDivide(done, static_cast<uint64_t>(r.samplesPerPoint)));
        for (auto* envelope : {&r.envelopeMin, &r.envelopeMax})
            for (auto& values : *envelope)
                values.resize(points);
    }
    run.finish(done);
    return true;
}

// Fills the result step by step. Early returns leave `ok` at false with an error text and whatever
// header values had been read by then.
void analyse(const std::string& path, const TrackTableFor& trackTable, int32_t downmixMode,
             const AnalysisProgress& progress, AudioAnalysis& r)
{
    const auto reader = bw64::readFile(path);
    if (!reader)
    {
        r.error = "cannot open file";
        return;
    }
    r.downmixMode = downmixMode;
    r.sampleRate = reader->sampleRate();
    r.bitsPerSample = reader->bitDepth();
    r.channels = reader->channels();
    const uint64_t declared = reader->numberOfFrames();
    r.frames = declared;

    const bool bitsKnown =
        r.bitsPerSample == 8 || r.bitsPerSample == 16 || r.bitsPerSample == 24 || r.bitsPerSample == 32;
    // A format the reader cannot decode (block alignment not matching, a coding other than PCM or 32-bit
    // float) is as unusable as one outside the limits.
    if (r.channels < 1 || r.channels > maxChannels || r.sampleRate < minSampleRate || r.sampleRate > maxSampleRate ||
        !bitsKnown || reader->formatChunk()->sampleFormat() == bw64::SampleFormat::unsupported)
    {
        r.error = noAudioText;
        return;
    }

    // What the file holds from the start of the data on, not the file size as a whole: the chunks that may
    // follow the data must not hide a cut in it.
    const uint64_t dataStart = reader->dataChunk()->offset();
    // The check avoids an unsigned subtraction that would wrap to a huge size when the file ends
    // before its data starts.
    const uint64_t stored = reader->fileSize() > dataStart ? reader->fileSize() - dataStart : 0;
    // Whole frames only: 240001 bytes at 6 bytes per frame hold 40000 frames. Chunks after the
    // data are counted too, so this is an upper limit; a cut that it misses shows up as a short
    // read in analyseFrames.
    const uint64_t held = stored / reader->blockAlignment();
    if (held < declared)
    {
        r.truncated = true;
        r.declaredFrames = declared;
        r.frames = held;
    }
    r.durationSeconds = static_cast<double>(r.frames) / r.sampleRate;

    // Without a table function there are no rows, so all channels have weight 0 and no bed, LFE
    // content or pairs are found.
    r.tracks = trackTable ? trackTable(r.channels) : std::vector<TrackRow>{};
    if (!analyseFrames(*reader, r, progress))
    {
        r.ok = false;
        r.error = "cancelled";
    }
}
} // namespace

// 28800000 frames (10 minutes at 48 kHz) with 12 channels: 16000000 / 12 is capped at 400000
// points, giving 72 frames per point. With 128 channels the budget is 125000 points, giving 231.
// An empty file gets 64, so the result can be used as a divisor.
int32_t envelopeSamplesPerPoint(uint64_t frames, int32_t channels)
{
    const uint64_t maxPoints = std::clamp<uint64_t>(maxEnvelopePoints / static_cast<uint64_t>(std::max(1, channels)),
                                                    minPointsPerChannel, maxPointsPerChannel);
    const uint64_t samplesPerPoint = std::max(minSamplesPerPoint, ceilDivide(frames, maxPoints));
    return static_cast<int32_t>(std::min<uint64_t>(samplesPerPoint, std::numeric_limits<int32_t>::max()));
}

AudioAnalysis analyseAudioWithTracks(const std::string& path, const TrackTableFor& trackTable, int32_t downmixMode,
                                     const AnalysisProgress& progress)
{
    // Declared outside the try block, so that values filled in before an exception are returned
    // along with the error text.
    AudioAnalysis result;
    try
    {
        analyse(path, trackTable, downmixMode, progress, result);
    }
    catch (const std::exception& e)
    {
        result.ok = false;
        result.error = e.what();
    }
    catch (...)
    {
        result.ok = false;
        result.error = "unknown error";
    }
    return result;
}

AudioAnalysis analyseAudio(const std::string& path, const AdmData& admData, const ParsedAdm* parsedAdm,
                           const AnalysisProgress& progress)
{
    int32_t downmixMode = 0;
    try
    {
        downmixMode = readDownmixMode(admData.dbmd);
    }
    catch (...)
    {
        // Documented never to throw; a failure there leaves the mode unknown rather than the analysis undone.
    }
    // Captures by reference, which holds because it is called only during the analysis below. An
    // exception from building the table is caught there and becomes the error text.
    const auto trackTable = [&](int32_t channels)
    {
        return parsedAdm != nullptr ? buildTrackTable(admData, *parsedAdm, channels)
                                    : parseAndBuildTrackTable(admData, channels);
    };
    return analyseAudioWithTracks(path, trackTable, downmixMode, progress);
}
} // namespace quillon

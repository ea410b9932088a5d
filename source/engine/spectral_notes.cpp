/*
 * Compares two series of band levels frame by frame and reports the time and frequency ranges
 * where one stands out above the other. Frames are paired through a fixed shift, quiet ones are
 * gated out, and the differences of the rest give each band a typical value. The search then runs
 * twice over those differences, once per sign, and refills the same working buffers: deviation,
 * moving average, best run per frame, passages. Both directions append to one list, which is
 * sorted and cut at the end. The order matters, since the gates need the loudest frame of a whole
 * series and the deviations need the typical values.
 */
#include "engine/spectral_notes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quillon
{
namespace
{
// 240 dB in steps of 0.5 dB; the clamp and the bin formula in spectralDifferenceNotes rely on this
// count.
constexpr int histogramBins = 480;
constexpr std::int64_t fewestComparedFrames = 20;

/** A series' values read safely: a level that is not finite counts as the floor. */
float levelAt(const SpectralFrames& frames, std::int64_t frame, std::size_t bands, std::size_t band)
{
    // Levels lie frame after frame, so `bands` must be the series' own band count or the index
    // lands in another frame.
    const float v = frames.levels[static_cast<std::size_t>(frame) * bands + band];
    return std::isfinite(v) ? v : SpectralAnalyser::floorDb;
}

/** A count of frames from seconds, held to 0..limit (a parameter that is not a number counts as 0). */
std::int64_t framesOf(double seconds, double hop, std::int64_t limit)
{
    const double frames = seconds / hop;
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(frames > 0.0))
        return 0;
    // The limit is applied while the value is still a double, because llrint of a huge or infinite
    // value has no usable result. 2.0 s at a hop of 0.1 s gives 20 frames.
    return std::min<std::int64_t>(limit, std::llrint(std::min(frames, static_cast<double>(limit))));
}
} // namespace

// Takes its own copy because nth_element reorders it; the caller's band order stays intact. The
// values must hold no NaN, which would break the ordering.
float percentile(std::vector<float> values, double fraction)
{
    if (values.empty())
        return 0.0f;
    const double last = static_cast<double>(values.size() - 1);
    const double position = fraction >= 0.0 ? std::min(fraction * last, last) : 0.0; // a NaN fraction counts as 0
    // Four values at fraction 0.5: last is 3, position 1.5, rank 1, so the second smallest is
    // returned.
    const auto rank = values.begin() + static_cast<std::ptrdiff_t>(std::trunc(position));
    std::nth_element(values.begin(), rank, values.end());
    return *rank;
}

std::vector<SpectralNote> spectralDifferenceNotes(const SpectralFrames& render, const SpectralFrames& stereo,
                                                  double offsetSeconds, const SpectralNoteParams& params)
{
    std::vector<SpectralNote> notes;
    const std::size_t bands = render.bandLowHz.size();
    const double hop = render.hopSeconds;
    // The negated comparisons also turn away a NaN hop. Equal hops matter because a single shift
    // in frames is used for the whole length.
    if (bands < 1 || stereo.bandLowHz.size() != bands || render.bandHighHz.size() < bands || !(hop > 0.0) ||
        !(std::fabs(hop - stereo.hopSeconds) <= 1e-6))
        return notes;
    const std::int64_t renderCount = render.frameCount();
    const std::int64_t stereoCount = stereo.frameCount();
    const double shiftFrames = offsetSeconds / hop;
    if (!std::isfinite(shiftFrames) || renderCount <= 0 || stereoCount <= 0)
        return notes;
    // An offset beyond both series compares nothing, as any larger one would.
    const double reach = static_cast<double>(renderCount + stereoCount);
    // Clamped as a double before rounding, so a large offset cannot overflow the integer. An
    // offset of 0.5 s at a hop of 0.05 s gives 10: render frame 0 meets stereo frame 10.
    const std::int64_t shift = std::llrint(std::clamp(shiftFrames, -reach, reach));

    std::vector<float> row(bands);
    // Goes through levelAt so that bandPowerDb gets no non-finite level; every call overwrites the
    // shared row.
    const auto frameLevel = [&](const SpectralFrames& frames, std::int64_t k)
    {
        for (std::size_t b = 0; b < bands; ++b)
            row[b] = levelAt(frames, k, bands, b);
        return bandPowerDb(static_cast<int>(bands), row.data());
    };
    std::vector<float> renderLevels(static_cast<std::size_t>(renderCount));
    std::vector<float> stereoLevels(static_cast<std::size_t>(stereoCount));
    float maxRender = SpectralAnalyser::floorDb;
    float maxStereo = SpectralAnalyser::floorDb;
    // The assignment inside max stores the frame's level and passes it on. The maximum covers the
    // whole series, including frames the other one does not reach.
    for (std::int64_t k = 0; k < renderCount; ++k)
        maxRender = std::max(maxRender, renderLevels[static_cast<std::size_t>(k)] = frameLevel(render, k));
    for (std::int64_t k = 0; k < stereoCount; ++k)
        maxStereo = std::max(maxStereo, stereoLevels[static_cast<std::size_t>(k)] = frameLevel(stereo, k));

    // Per render frame: whether it was compared, and per band the difference and both active flags.
    const auto cell = [bands](std::int64_t k, std::size_t b) { return static_cast<std::size_t>(k) * bands + b; };
    std::vector<std::uint8_t> compared(static_cast<std::size_t>(renderCount), 0);
    std::vector<float> diff(static_cast<std::size_t>(renderCount) * bands, 0.0f);
    std::vector<std::uint8_t> stereoActive(diff.size(), 0);
    std::vector<std::uint8_t> renderActive(diff.size(), 0);
    std::int64_t comparedCount = 0;
    for (std::int64_t k = 0; k < renderCount; ++k)
    {
        const std::int64_t s = k + shift;
        if (s < 0 || s >= stereoCount)
            continue;
        // With a loudest frame at -10 dB and a gate of 45, a frame at -55 still passes. Each
        // series is held to its own maximum, so an overall gain between the two does not shift the
        // gate.
        if (!(renderLevels[static_cast<std::size_t>(k)] >= maxRender - params.frameGateDb) ||
            !(stereoLevels[static_cast<std::size_t>(s)] >= maxStereo - params.frameGateDb))
            continue;
        compared[static_cast<std::size_t>(k)] = 1;
        ++comparedCount;
        float loudestRender = -std::numeric_limits<float>::infinity();
        float loudestStereo = -std::numeric_limits<float>::infinity();
        for (std::size_t b = 0; b < bands; ++b)
        {
            loudestRender = std::max(loudestRender, levelAt(render, k, bands, b));
            loudestStereo = std::max(loudestStereo, levelAt(stereo, s, bands, b));
        }
        for (std::size_t b = 0; b < bands; ++b)
        {
            const float r = levelAt(render, k, bands, b);
            const float v = levelAt(stereo, s, bands, b);
            diff[cell(k, b)] = v - r;
            // Strictly above the gate: with the loudest band at -20 dB and a gate of 30, a band at
            // exactly -50 is not active. The two sides have separate flags because each search
            // direction asks whether the side that has more is audible there.
            stereoActive[cell(k, b)] = v > loudestStereo - params.bandGateDb;
            renderActive[cell(k, b)] = r > loudestRender - params.bandGateDb;
        }
    }
    if (comparedCount < fewestComparedFrames)
        return notes;

    // The usual difference of each band: the mode of a smoothed histogram of 0.5 dB bins over -120..+120 dB.
    std::vector<float> typical(bands, 0.0f);
    {
        std::vector<double> histogram(histogramBins);
        for (std::size_t b = 0; b < bands; ++b)
        {
            std::fill(histogram.begin(), histogram.end(), 0.0);
            for (std::int64_t k = 0; k < renderCount; ++k)
            {
                if (compared[static_cast<std::size_t>(k)] == 0)
                    continue;
                // The upper clamp keeps the bin at 479 or below. A difference of 3.2 dB falls in
                // bin 246 and adds weight to bins 244 to 248; weights beyond either end are
                // dropped.
                const float v = std::clamp(diff[cell(k, b)], -120.0f, 119.99f);
                const int m = static_cast<int>(std::floor((v + 120.0f) * 2.0f));
                constexpr double weights[] = {1, 2, 3, 2, 1};
                for (int d = -2; d <= 2; ++d)
                    if (m + d >= 0 && m + d < histogramBins)
                        histogram[static_cast<std::size_t>(m + d)] += weights[d + 2];
            }
            // The first of equal bins wins, so a tie goes to the lower difference. The bin's
            // centre is returned: 246 gives 3.25 dB.
            const auto best = std::max_element(histogram.begin(), histogram.end()) - histogram.begin();
            typical[b] = static_cast<float>(0.5 * (static_cast<double>(best) + 0.5) - 120.0);
        }
    }

    // Frames on each side of the centre: 1 s of smoothing at a hop of 0.1 s gives 5, a window of
    // up to 11 frames.
    const std::int64_t half = std::max<std::int64_t>(1, framesOf(params.smoothingSeconds * 0.5, hop, renderCount));
    const std::int64_t gap = framesOf(params.maxGapSeconds, hop, renderCount);
    // Raised to 1 before the cast: a negative value would become huge, and 0 would let an empty
    // run through to a division by zero.
    const std::size_t minBands = static_cast<std::size_t>(std::max(1, params.minBands));

    // Not cleared between the two directions: each rewrites the compared frames, and the others
    // are not read.
    std::vector<float> dev(diff.size(), 0.0f);
    std::vector<float> smooth(diff.size(), 0.0f);
    std::vector<std::uint8_t> hasSmooth(static_cast<std::size_t>(renderCount), 0);
    std::vector<float> excess(bands);
    // Per band, running sums over frames of dev and of the frames that have one.
    std::vector<double> prefixSum(static_cast<std::size_t>(renderCount + 1));
    // One entry longer than the frames and starting at 0, so the total over [from, to) is entry
    // `to` less entry `from`. The counts do not depend on band or sign and are built once.
    std::vector<std::int64_t> prefixCount(static_cast<std::size_t>(renderCount + 1));
    for (std::int64_t k = 0; k < renderCount; ++k)
        prefixCount[static_cast<std::size_t>(k + 1)] =
            prefixCount[static_cast<std::size_t>(k)] + compared[static_cast<std::size_t>(k)];

    // The best run of one frame; first and last are both inclusive, and the other fields mean
    // nothing unless found is set.
    struct Run
    {
        bool found = false;
        std::size_t first = 0;
        std::size_t last = 0;
        double mean = 0.0;
    };
    std::vector<Run> runs(static_cast<std::size_t>(renderCount));

    // Flipping the sign lets the steps below look for positive excess alone. The directions are
    // independent, so the same moment can yield a note in each.
    for (const int sign : {+1, -1})
    {
        const auto& active = sign > 0 ? stereoActive : renderActive;
        // a. Excess beyond the usual difference, less the frame's median excess: a broadband change cancels.
        for (std::int64_t k = 0; k < renderCount; ++k)
        {
            if (compared[static_cast<std::size_t>(k)] == 0)
                continue;
            for (std::size_t b = 0; b < bands; ++b)
                excess[b] = static_cast<float>(sign) * (diff[cell(k, b)] - typical[b]);
            // If most bands exceed by 6 dB and two by 14, the median 6 leaves those two with 8 and
            // the rest with 0.
            const float median = percentile(excess, 0.5);
            for (std::size_t b = 0; b < bands; ++b)
                dev[cell(k, b)] = excess[b] - median;
        }
        // b. Moving average over the frames that have a deviation, kept for compared frames whose window holds
        //    more than half of its reach.
        std::fill(smooth.begin(), smooth.end(), 0.0f);
        std::fill(hasSmooth.begin(), hasSmooth.end(), 0);
        for (std::size_t b = 0; b < bands; ++b)
        {
            for (std::int64_t k = 0; k < renderCount; ++k)
                prefixSum[static_cast<std::size_t>(k + 1)] =
                    prefixSum[static_cast<std::size_t>(k)] +
                    (compared[static_cast<std::size_t>(k)] != 0 ? dev[cell(k, b)] : 0.0);
            for (std::int64_t k = 0; k < renderCount; ++k)
            {
                if (compared[static_cast<std::size_t>(k)] == 0)
                    continue;
                const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, k - half));
                const auto to = static_cast<std::size_t>(std::min(k + half, renderCount - 1)) + 1;
                const std::int64_t count = prefixCount[to] - prefixCount[from];
                // With half at 5, at least 6 compared frames are needed. At the very first frame
                // the window holds just 6, so all of them must be compared.
                if (count > half)
                {
                    smooth[cell(k, b)] =
                        static_cast<float>((prefixSum[to] - prefixSum[from]) / static_cast<double>(count));
                    // One flag per frame is enough, since the count is the same for every band.
                    hasSmooth[static_cast<std::size_t>(k)] = 1;
                }
            }
        }
        // c. In each frame, the run of adjacent counting bands with the highest mean.
        for (std::int64_t k = 0; k < renderCount; ++k)
        {
            Run& best = runs[static_cast<std::size_t>(k)];
            // Clears what the other direction left here, also for frames skipped just below.
            best = {};
            if (hasSmooth[static_cast<std::size_t>(k)] == 0)
                continue;
            std::size_t start = 0;
            std::size_t length = 0;
            double sum = 0.0;
            // The extra step at b == bands counts as a failing band, which closes a run that
            // reaches the top band; the test of b comes first so nothing is read past the end.
            for (std::size_t b = 0; b <= bands; ++b)
            {
                const bool counts =
                    b < bands && smooth[cell(k, b)] >= params.minDifferenceDb && active[cell(k, b)] != 0;
                if (counts)
                {
                    if (length == 0)
                    {
                        start = b;
                        sum = 0.0;
                    }
                    ++length;
                    sum += smooth[cell(k, b)];
                    continue;
                }
                if (length >= minBands)
                {
                    const double mean = sum / static_cast<double>(length);
                    // The mean decides, not the width: two bands at 9 dB beat five at 7. On equal
                    // means the lower run stays.
                    if (!best.found || mean > best.mean)
                        best = {true, start, start + length - 1, mean};
                }
                length = 0;
            }
        }
        // d. Frames with a run grouped into passages that bridge gaps of at most `gap` frames.
        for (std::int64_t k0 = 0; k0 < renderCount;)
        {
            if (!runs[static_cast<std::size_t>(k0)].found)
            {
                ++k0;
                continue;
            }
            std::size_t first = runs[static_cast<std::size_t>(k0)].first;
            std::size_t last = runs[static_cast<std::size_t>(k0)].last;
            double meanSum = runs[static_cast<std::size_t>(k0)].mean;
            std::int64_t runCount = 1;
            std::int64_t k1 = k0;
            // k1 is the last frame with a run, so k - k1 - 1 is the number of empty frames
            // between. With gap 20 and k1 at 10, a run at frame 31 still joins and one at 32 does
            // not. Trailing empty frames do not lengthen the passage.
            for (std::int64_t k = k0 + 1; k < renderCount && k - k1 - 1 <= gap; ++k)
            {
                const Run& run = runs[static_cast<std::size_t>(k)];
                if (!run.found)
                    continue;
                // The range grows to the union of the runs, so it can be wider than the run of any
                // one frame.
                first = std::min(first, run.first);
                last = std::max(last, run.last);
                meanSum += run.mean;
                ++runCount;
                k1 = k;
            }
            const double startSeconds = static_cast<double>(k0) * hop;
            const double endSeconds = static_cast<double>(k1 + 1) * hop;
            // Bridged frames count against the passage: 16 frames with a run over a span of 40
            // give 0.4.
            const double coverage = static_cast<double>(runCount) / static_cast<double>(k1 - k0 + 1);
            if (endSeconds - startSeconds >= params.minDurationSeconds && coverage >= params.minCoverage)
                notes.push_back({startSeconds, endSeconds, render.bandLowHz[first], render.bandHighHz[last],
                                 static_cast<float>(meanSum / static_cast<double>(runCount)), sign > 0});
            // Resumes right after the last frame with a run, whether or not the passage became a
            // note; k1 is at least k0, so the loop moves on.
            k0 = k1 + 1;
        }
    }

    std::stable_sort(notes.begin(), notes.end(),
                     [](const SpectralNote& a, const SpectralNote& b)
                     { return a.meanDb > b.meanDb || (a.meanDb == b.meanDb && a.startSeconds < b.startSeconds); });
    // Cut after sorting, so the smallest excesses go. A negative maxNotes is raised to 0 before
    // the cast and leaves no notes.
    notes.resize(std::min(notes.size(), static_cast<std::size_t>(std::max(0, params.maxNotes))));
    return notes;
}
} // namespace quillon

/*
 * Measures one render of a file and derives the binaural output gain from it.
 * buildBinauralCalibration turns exceptions into error text around calibrate, which passes the two
 * block callbacks of CalibrationRun to renderFile. Each 7.1.4 block is copied once the previous
 * round of tasks has ended, the 5.1 block joins it, and a round then measures both copies while
 * the render goes on. After the last round, finish reads the meters and calls applyBinauralGain,
 * which needs the three readings stored just before. The copies are shared by the tasks, so wait,
 * copy and start must keep that order.
 */
#include "engine/binaural_calibration.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/binaural_renderer.h"
#include "engine/channel_weights.h"
#include "engine/offline_render.h"
#include "engine/parallel_tasks.h"
#include "engine/speaker_layouts.h"
#include "model/spatial_analysis.h"

namespace quillon
{
namespace
{
// Written where a reading has no value. Tests compare with `missing`, one above it, so that no
// exact float equality is needed: -1000 <= -999 counts as absent.
constexpr float noValue = -1000.0f;
constexpr float missing = -999.0f;
constexpr float foldDownGain = 0.70710677f;
constexpr int blockFrames = offlineRenderBlockFrames;
/** Coverage of the file beyond which a pair the file's own tracks show opposed is not reported again. */
constexpr double opposedCoverage = 0.3;
/** Seconds per accepted window of the pair analyser, as the coverage counts them. */
constexpr double windowSeconds = 0.4;

/** The first output choice of that label that is not binaural. */
std::optional<OutputChoice> speakerChoice(const char* label)
{
    for (auto& choice : outputChoices())
        if (!choice.binaural && choice.label == label)
            return std::move(choice);
    return std::nullopt;
}

/** Weights 1.0 on the named speakers of a layout, 0 elsewhere. */
std::vector<float> weightsOn(const SpeakerLayout& layout, std::initializer_list<const char*> names)
{
    std::vector<float> weights(static_cast<std::size_t>(layout.speakerCount()), 0.0f);
    // A name the layout lacks is skipped, so the result still has one weight per speaker of the
    // layout.
    for (const char* name : names)
        if (const int index = layout.indexOf(name); index >= 0)
            weights[static_cast<std::size_t>(index)] = 1.0f;
    return weights;
}

// One object keyframe with z above 0 is enough. Without a spatial analysis the answer is false,
// which leaves the top pairs out of the measurement.
bool risesAboveEarLevel(const SpatialAnalysis* spatial)
{
    if (spatial == nullptr)
        return false;
    for (const auto& object : spatial->objects)
        for (const auto& keyframe : object.keyframes)
            if (keyframe.z > 0.0f)
                return true;
    return false;
}

/** A copy of one rendered block, kept while its measurements run. */
struct BlockCopy
{
    std::vector<float> samples;
    // Start of each channel's row inside `samples`, in the form the meters and the binaural
    // renderer take.
    std::vector<const float*> pointers;
    int channels = 0;
    int frames = 0;

    // Rows lie a full blockFrames apart even when the block is shorter, so channel 2 starts at 2 x
    // blockFrames whatever frameCount is. The pointers are set again at each call because the
    // resize may move the samples. No task may be reading the copy meanwhile.
    void take(const float* const* outputs, int channelCount, int frameCount)
    {
        channels = channelCount;
        frames = std::min(frameCount, blockFrames); // the render hands over at most a block
        samples.resize(static_cast<std::size_t>(channelCount) * blockFrames);
        pointers.resize(static_cast<std::size_t>(channelCount));
        for (int c = 0; c < channelCount; ++c)
        {
            float* row = samples.data() + static_cast<std::size_t>(c) * blockFrames;
            std::copy_n(outputs[c], frames, row);
            pointers[static_cast<std::size_t>(c)] = row;
        }
    }
};

/** A speaker pair of the 7.1.4 render and its analyser. */
struct SpeakerPair
{
    // The names point at the string literals of the candidate list, so nothing has to own them.
    const char* left;
    const char* right;
    int leftIndex;
    int rightIndex;
    StereoPairAnalyser analyser;
};

/** Every measurement of the render job. A rendered block is copied, and its measurements run as one round of
    tasks while the next block is read and rendered; each task keeps its own state and measures the blocks in
    order, so the results are those of a single thread. */
class CalibrationRun
{
  public:
    // Keeps references to main and fiveOne, so both must outlive the run. The pairs are chosen
    // here because the tasks built later hold references to the elements of pairs_, which must not
    // grow after that.
    CalibrationRun(const AudioAnalysis& analysis, const SpatialAnalysis* spatial, const OutputChoice& main,
                   const std::optional<OutputChoice>& fiveOne, std::shared_ptr<const HrtfSet> hrtf)
        : main_(main), fiveOne_(fiveOne), hrtf_(std::move(hrtf))
    {
        const auto& layout = main_.layout;
        const bool hasObjects = std::any_of(analysis.tracks.begin(), analysis.tracks.end(),
                                            [](const TrackRow& row) { return row.kind == TrackKind::object; });
        const bool rises = risesAboveEarLevel(spatial);
        const std::array<std::pair<const char*, const char*>, 5> candidates = {
            {{"L", "R"}, {"Lss", "Rss"}, {"Lrs", "Rrs"}, {"Ltf", "Rtf"}, {"Ltr", "Rtr"}}};
        // Without an object track no speaker pair is analysed at all.
        if (hasObjects)
            for (std::size_t p = 0; p < candidates.size(); ++p)
            {
                const auto [left, right] = candidates[p];
                // Candidates 3 and 4 are the top pairs, Ltf/Rtf and Ltr/Rtr. They are taken if
                // some object rises above ear level.
                const bool top = p >= 3;
                const int l = layout.indexOf(left);
                const int r = layout.indexOf(right);
                if (l >= 0 && r >= 0 && (!top || rises))
                    pairs_.push_back({left, right, l, r, {}});
            }
    }

    /** The rate, read at the first block (the render sets it once the file is open). */
    double rate = 48000.0;

    // The previous round still reads mainCopy_, so it must end before the copy is overwritten.
    // With a 5.1 render the round is not started here but in secondBlock, when both copies are in
    // place.
    void mainBlock(const float* const* outputs, int channelCount, int frameCount)
    {
        if (!prepared_)
            prepare();
        waitForRound();
        mainCopy_.take(outputs, channelCount, frameCount);
        if (!fiveOne_)
            startRound(false);
    }

    // Counts on mainBlock having run just before for the same block: that call built the tasks and
    // ended the previous round, so secondCopy_ can be overwritten here without another wait.
    void secondBlock(const float* const* outputs, int channelCount, int frameCount)
    {
        if (!secondPrepared_)
            prepareSecond();
        secondCopy_.take(outputs, channelCount, frameCount);
        startRound(true);
    }

    // Does nothing when no round is running, so it can be called at any point. The flag is cleared
    // before finish(), so that if finish() throws, the round is not waited for a second time.
    void waitForRound()
    {
        if (roundRunning_)
        {
            roundRunning_ = false;
            tasks_->finish();
        }
    }

    // To be called once, after a successful render: the loudness series is moved out. `ok` is set
    // last, when every reading is in place.
    void finish(BinauralCalibration& result, const AudioAnalysis& analysis, float ceilingDb)
    {
        waitForRound();
        auto& mix = result.mixRender;
        // Without a 5.1 block these meters were never prepared, and the two readings keep their
        // -1000.
        if (secondPrepared_)
        {
            mix.frontLoudness = frontMeter_.getResults().integrated;
            mix.backLoudness = backMeter_.getResults().integrated;
        }
        for (const auto& pair : pairs_)
        {
            auto summary = pair.analyser.summarise(pair.left, pair.right, 2);
            if (summary.windowCount > 0 && !opposedInFile(analysis, summary))
                mix.speakerPairs.push_back(std::move(summary));
        }
        result.speakerIntegrated = speakerMeter_.getResults().integrated;
        mix.layout = main_.label;
        mix.loudness = fullMixMeter_.getResults();
        mix.loudnessSeries = std::move(series_);
        mix.ok = true;
        const auto binaural = binauralMeter_.getResults();
        result.binauralIntegrated = binaural.integrated;
        result.binauralTruePeak = binaural.truePeak;
        // Must follow the three assignments of speakerIntegrated, binauralIntegrated and
        // binauralTruePeak, from which it works out the gain.
        applyBinauralGain(result, ceilingDb);
        result.binauralPair = binauralAnalyser_.summarise("Binaural L", "Binaural R", 2);
        result.foldDownPair = foldDownAnalyser_.summarise("Lo", "Ro", 2);
        result.ok = true;
    }

  private:
    /** The file's own pair of these names is opposed over more than 30 % of the file. */
    static bool opposedInFile(const AudioAnalysis& analysis, const PairSummary& summary)
    {
        for (const auto& pair : analysis.pairs)
            if (pair.leftName == summary.leftName && pair.rightName == summary.rightName)
            {
                // Marked windows turned into seconds, over the duration: half of 100 windows
                // marked is 50 x 0.4 = 20 s, which in a 50 s file is 0.4, above 0.3, and the pair
                // is left out. In a 100 s file it is 0.2 and the pair is reported. A duration of 0
                // counts as no coverage.
                const double coverage =
                    analysis.durationSeconds > 0.0
                        ? std::min(1.0, static_cast<double>(pair.markedNegativeFraction) * pair.windowCount *
                                            windowSeconds / analysis.durationSeconds)
                        : 0.0;
                if (coverage > opposedCoverage)
                    return true;
            }
        return false;
    }

    // Runs at the first block and not in the constructor, because the meters and filters depend on
    // the rate, which is known by then.
    void prepare()
    {
        prepared_ = true;
        speakerMeter_.truePeakEnabled = false; // only its integrated loudness is read
        speakerMeter_.prepare(rate, channelWeightsForOutput(main_));
        // Measures the same samples as speakerMeter_, but with the weights of the layout in place
        // of those of the output, hence the second meter.
        fullMixMeter_.prepare(rate, channelWeightsForLayout(main_.layout.speakers));
        binauralMeter_.prepare(rate, {1.0f, 1.0f});
        // The set has to be there before binaural_.prepare, which chooses between convolution and
        // the head model from it.
        binaural_.setHrtfSet(hrtf_);
        binaural_.prepare(rate, main_.layout, blockFrames);
        // Replaces the renderer's initial -1.5 dB. Measured at 0 dB, the readings can have the
        // calibrated gain simply added; `true` avoids a ramp in the first block.
        binaural_.setOutputGain(0.0f, true);
        binauralAnalyser_.prepare(rate, true);
        foldDownAnalyser_.prepare(rate, true);
        for (auto& pair : pairs_)
            pair.analyser.prepare(rate, false);
        for (auto* ears : {&ears_, &foldDown_})
            for (auto& ear : *ears)
                ear.assign(blockFrames, 0.0f);

        // The longest chain first, so that it starts first.
        tasksOfRound_.push_back([this] { measureBinaural(); });
        // Each task writes to meters, analysers and buffers of its own and only reads the copied
        // blocks, so the tasks of a round need no lock between them.
        tasksOfRound_.push_back([this] { measureFullMix(); });
        tasksOfRound_.push_back(
            [this] { speakerMeter_.processPlanar(mainCopy_.pointers.data(), mainCopy_.channels, mainCopy_.frames); });
        tasksOfRound_.push_back([this] { measureFoldDown(); });
        for (auto& pair : pairs_)
            tasksOfRound_.push_back(
                [this, &pair]
                {
                    // The indices come from the layout; a block with fewer channels leaves the
                    // pair unmeasured instead of reading past the pointers.
                    if (pair.leftIndex < mainCopy_.channels && pair.rightIndex < mainCopy_.channels)
                        pair.analyser.process(mainCopy_.pointers[static_cast<std::size_t>(pair.leftIndex)],
                                              mainCopy_.pointers[static_cast<std::size_t>(pair.rightIndex)],
                                              mainCopy_.frames, 1, 1);
                });
        // The 5.1 meters are appended after this count, so a round can leave them out by running
        // the first mainTaskCount_ tasks. With three speaker pairs that is 4 + 3 = 7 tasks, and 9
        // with the 5.1.
        mainTaskCount_ = tasksOfRound_.size();
        if (fiveOne_)
            for (auto* meter : {&frontMeter_, &backMeter_})
                tasksOfRound_.push_back(
                    [this, meter]
                    { meter->processPlanar(secondCopy_.pointers.data(), secondCopy_.channels, secondCopy_.frames); });
        try
        {
            // No more workers than tasks, as the rest would have nothing to do.
            tasks_.emplace(std::min(ParallelTasks::defaultWorkers(), tasksOfRound_.size()));
        }
        catch (const std::system_error&)
        {
            tasks_.emplace(0); // no helper threads to be had: the job thread measures alone
        }
    }

    // Two meters read the same 5.1 copy and differ in their weights alone: front counts L, R and
    // C, back counts Ls and Rs. The LFE weighs 0 in both.
    void prepareSecond()
    {
        secondPrepared_ = true;
        frontMeter_.truePeakEnabled = false;
        backMeter_.truePeakEnabled = false;
        frontMeter_.prepare(rate, weightsOn(fiveOne_->layout, {"L", "R", "C"}));
        backMeter_.prepare(rate, weightsOn(fiveOne_->layout, {"Ls", "Rs"}));
    }

    void startRound(bool withSecond)
    {
        // Set before the tasks start, so that the next waitForRound knows it has a round to end.
        roundRunning_ = true;
        tasks_->start(withSecond ? tasksOfRound_.size() : mainTaskCount_,
                      [this](std::size_t task) { tasksOfRound_[task](); });
    }

    // Rendering, metering and analysis share one task because the latter two need the ears just
    // written. The renderer's filters carry on from block to block, so blocks must come in order
    // and none may be left out.
    void measureBinaural()
    {
        const int n = mainCopy_.frames;
        float* left = ears_[0].data();
        float* right = ears_[1].data();
        binaural_.process(mainCopy_.pointers.data(), mainCopy_.channels, n, left, right);
        const std::array<const float*, 2> ears = {left, right};
        binauralMeter_.processPlanar(ears.data(), 2, n);
        binauralAnalyser_.process(left, right, n, 1, 1);
    }

    void measureFullMix()
    {
        const int n = mainCopy_.frames;
        fullMixMeter_.processPlanar(mainCopy_.pointers.data(), mainCopy_.channels, n);
        framesDone_ += static_cast<std::uint64_t>(n);
        // A point every 100 ms of programme, at most one per block: marks passed inside a block are skipped.
        // Marks k / 10 s compared as done x 10 >= rate x k, exact for every whole rate.
        const double done = static_cast<double>(framesDone_);
        // At 48000 Hz the first mark falls at 4800 frames. With blocks of 1024 frames, say, the
        // test first holds after five: 5120 x 10 = 51200 >= 48000.
        if (done * 10.0 >= rate * static_cast<double>(nextMark_))
        {
            // The time is the end of the block, not the mark: 5120 frames at 48000 Hz give 0.1067
            // s.
            series_.push_back(
                {done / rate, noValue, noValue, fullMixMeter_.momentaryLufs, fullMixMeter_.shortTermLufs});
            // Moves to the first mark still ahead. From 5120 frames at 48000 Hz, nextMark_ goes
            // from 1 to 2, since 96000 > 51200; a long block may pass several marks at once.
            while (rate * static_cast<double>(nextMark_) <= done * 10.0)
                ++nextMark_;
        }
    }

    void measureFoldDown()
    {
        float* lo = foldDown_[0].data();
        float* ro = foldDown_[1].data();
        // A block without L or R gives false with nothing written, so the analyser does not see
        // the stale buffers.
        if (foldDownToLoRo(main_.layout, mainCopy_.pointers.data(), mainCopy_.channels, mainCopy_.frames, lo, ro))
            foldDownAnalyser_.process(lo, ro, mainCopy_.frames, 1, 1);
    }

    const OutputChoice& main_;
    const std::optional<OutputChoice>& fiveOne_;
    std::shared_ptr<const HrtfSet> hrtf_;
    bool prepared_ = false;
    bool secondPrepared_ = false;
    bool roundRunning_ = false;
    BlockCopy mainCopy_;
    BlockCopy secondCopy_;
    LoudnessMeter speakerMeter_;
    LoudnessMeter fullMixMeter_;
    LoudnessMeter binauralMeter_;
    LoudnessMeter frontMeter_;
    LoudnessMeter backMeter_;
    BinauralRenderer binaural_;
    StereoPairAnalyser binauralAnalyser_;
    StereoPairAnalyser foldDownAnalyser_;
    std::vector<SpeakerPair> pairs_;
    std::array<std::vector<float>, 2> ears_;
    std::array<std::vector<float>, 2> foldDown_;
    std::uint64_t framesDone_ = 0;
    // Starts at 1, so that the series has no point at time 0.
    std::uint64_t nextMark_ = 1;
    std::vector<LoudnessPoint> series_;
    std::vector<std::function<void()>> tasksOfRound_;
    std::size_t mainTaskCount_ = 0;
    // Last, so that its threads end before the state they measure goes.
    std::optional<ParallelTasks> tasks_;
};

// Fills result as far as it gets. An early return leaves `ok` false with an error text and the
// readings at their defaults.
void calibrate(const std::string& path, const AudioAnalysis& analysis,
               const std::shared_ptr<const SpatialAnalysis>& spatial, const AnalysisProgress& progress, float ceilingDb,
               const std::shared_ptr<const HrtfSet>& hrtf, BinauralCalibration& result)
{
    const auto main = speakerChoice("7.1.4");
    if (!main)
    {
        result.error = "no 7.1.4 layout";
        return;
    }
    // May be empty; the file is then rendered to 7.1.4 alone.
    const auto fiveOne = speakerChoice("5.1");
    CalibrationRun run(analysis, spatial.get(), *main, fiveOne, hrtf);
    std::string error;
    const bool rendered = renderFile(
        path, analysis, spatial, *main, 0.0f, nullptr, run.rate,
        [&run](const float* const* outputs, int channels, int frames) { run.mainBlock(outputs, channels, frames); },
        progress, error, nullptr, fiveOne ? &*fiveOne : nullptr,
        [&run](const float* const* outputs, int channels, int frames) { run.secondBlock(outputs, channels, frames); });
    // The round of the last block may still be running when the render returns, whether it
    // succeeded or not. It must end before the meters are read.
    run.waitForRound();
    if (!rendered)
    {
        result.error = error;
        return;
    }
    run.finish(result, analysis, ceilingDb);
}
} // namespace

bool foldDownToLoRo(const SpeakerLayout& layout, const float* const* feeds, int channelCount, int frames, float* lo,
                    float* ro)
{
    // Null for a speaker that the layout lacks or whose index lies beyond the channels given.
    // addTo skips a null source, so such speakers need no case of their own.
    const auto feed = [&](const char* name) -> const float*
    {
        const int index = layout.indexOf(name);
        return index >= 0 && index < channelCount ? feeds[index] : nullptr;
    };
    const float* left = feed("L");
    const float* right = feed("R");
    // With no frames to write, the result still tells whether L and R are there.
    if (left == nullptr || right == nullptr || frames <= 0)
        return left != nullptr && right != nullptr;
    // The contributions summed first, then scaled once, per side.
    std::fill_n(lo, frames, 0.0f);
    // lo and ro are cleared and filled before left and right are read for the final sum, so the
    // outputs must not share memory with the feeds.
    std::fill_n(ro, frames, 0.0f);
    const auto addTo = [frames](float* target, const float* source)
    {
        if (source != nullptr)
            for (int i = 0; i < frames; ++i)
                target[i] += source[i];
    };
    const float* centre = feed("C");
    addTo(lo, centre);
    addTo(ro, centre);
    for (const char* name : {"Lss", "Lrs", "Ltf", "Ltr"})
        addTo(lo, feed(name));
    for (const char* name : {"Rss", "Rrs", "Rtf", "Rtr"})
        addTo(ro, feed(name));
    // With L = 0.5, C = 0.2, Lss = 0.1 and the rest silent, lo holds 0.3 here and becomes 0.5 +
    // 0.7071 x 0.3 = 0.712.
    for (int i = 0; i < frames; ++i)
    {
        lo[i] = left[i] + foldDownGain * lo[i];
        ro[i] = right[i] + foldDownGain * ro[i];
    }
    return true;
}

void applyBinauralGain(BinauralCalibration& calibration, float ceilingDb)
{
    const float speaker = calibration.speakerIntegrated;
    const float binaural = calibration.binauralIntegrated;
    const float peak = calibration.binauralTruePeak;
    // Reset first, so that a record can be worked out again with another ceiling.
    calibration.limited = false;
    if (speaker <= missing || binaural <= missing)
        calibration.gainDb = -1.5f;
    else
    {
        // Speaker -18 and binaural -20 LUFS give +2 dB. With a peak of -1.5 dBTP and a ceiling of
        // -1, the peak would reach +0.5, so the gain becomes -1 - (-1.5) = 0.5 dB and limited is
        // set.
        float gain = std::clamp(speaker - binaural, -24.0f, 6.0f);
        if (peak > missing && peak + gain > ceilingDb)
        {
            gain = ceilingDb - peak;
            calibration.limited = true;
        }
        // The ceiling can push the gain below the -24 dB of the first clamp; this one stops it at
        // -40 dB.
        calibration.gainDb = std::clamp(gain, -40.0f, 6.0f);
    }
    // Tested apart from the speaker loudness: if that alone is missing, a binaural loudness of -20
    // with the fixed -1.5 dB still gives -21.5.
    calibration.calibratedIntegrated = binaural > missing ? binaural + calibration.gainDb : noValue;
    calibration.calibratedTruePeak = peak > missing ? peak + calibration.gainDb : noValue;
}

BinauralCalibration buildBinauralCalibration(const std::string& path, const AudioAnalysis& analysis,
                                             const std::shared_ptr<const SpatialAnalysis>& spatial,
                                             const AnalysisProgress& progress, float ceilingDb,
                                             const std::shared_ptr<const HrtfSet>& hrtf)
{
    BinauralCalibration result;
    try
    {
        calibrate(path, analysis, spatial, progress, ceilingDb, hrtf, result);
    }
    catch (const std::exception& e)
    {
        // Replaces the whole record, so that readings stored before the exception do not come back
        // beside an error text.
        result = BinauralCalibration{};
        result.error = e.what();
    }
    catch (...)
    {
        result = BinauralCalibration{};
        result.error = "unknown error";
    }
    return result;
}
} // namespace quillon

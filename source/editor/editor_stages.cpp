// The editor's stages after a file's metadata: the audio analysis, the render and its measurements, the delivery
// checks, the head-related set choice and the restore of the processor's file in a new window.

#include <algorithm>
#include <atomic>
#include <memory>

#include "editor/editor.h"
#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "engine/builtin_hrir.h"
#include "engine/processor.h"
#include "engine/sofa_loader.h"
#include "engine/speaker_layouts.h"
#include "qc/delivery_checks.h"
#include "qc/phase_findings.h"

namespace quillon
{
namespace
{
using Editor = QuillonAudioProcessorEditor;

// The selection text that stands for the built-in head-related set. `setHrtf` compares it with the
// chosen text, and any other non-empty selection is loaded as a file path; `restoreHrtfChoice`
// falls back to it.
constexpr const char* builtinHrtfSelection = "builtin:sadie-ii-ku100";
// The headphone gain in force while no calibration is known: after a change of file or of
// head-related set, until `handleRenderResult` stores the measured gain.
constexpr float defaultBinauralGainDb = -1.5f;
constexpr float renderCeilingDbtp = -1.0f;

juce::String analysisProgressText()
{
    return localisedText("Analyzing audio (loudness, waveforms)...",
                         "Analyse audio en cours (loudness, formes d'onde)...");
}
} // namespace

// Audio analysis ---------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::startAudioAnalysis(const juce::String& path, std::shared_ptr<const AdmData> adm,
                                                     std::shared_ptr<const ParsedAdm> parsedAdm)
{
    // This must come before the new flag is made: it sets and drops the flag held at that moment,
    // so in the other order the new analysis would start out cancelled. It also drops the old
    // calibration and render, which the views below must no longer show.
    cancelBackgroundJobs();
    audioAnalysis.reset();
    analysisCancelFlag = std::make_shared<std::atomic<bool>>(false);

    // The previous file's results go before anything of the new one shows: a late export or render result would
    // otherwise mix both files.
    waveformView.clear();
    loudnessView.clear();
    complianceView.clearReport();
    mixAnalysisView.clearReport();
    baseMixReport = MixAnalysisReport();
    // The levels and the duration come from the audio: an analysis without any (no tracks) empties them, and the
    // time bar falls back to the new file's own keyframes until its duration is known.
    view3D.setChannelLevels(AudioAnalysis());
    view3D.setProgrammeDuration(0.0);
    spatialView.setProgrammeDuration(0.0);
    updateTimeBarRange();

    const juce::String text = analysisProgressText();
    waveformView.setMessage(text);
    loudnessView.setStatusText(text);
    loudnessView.repaint();
    complianceView.setStatusText(text);
    complianceView.repaint();
    mixAnalysisView.setReportStatus(text);

    juce::Component::SafePointer<Editor> editor(this);
    // The lambda is mutable so that the job can move the captured path and pointers on instead of
    // copying them; it can therefore run only once.
    launchBackgroundJob(
        [editor, flag = analysisCancelFlag, utf8Path = path.toStdString(), adm = std::move(adm),
         parsedAdm = std::move(parsedAdm)]() mutable
        { audioAnalysisJob(editor, std::move(flag), std::move(utf8Path), std::move(adm), std::move(parsedAdm)); });
}

// Works on its own copies of the path and pointers, and reaches the editor only through
// `handBack`. The flag is tested before the analysis, at each progress step and again when a
// message arrives, so a file change at any moment drops the rest.
void QuillonAudioProcessorEditor::audioAnalysisJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                                   std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                                                   std::shared_ptr<const AdmData> adm,
                                                   std::shared_ptr<const ParsedAdm> parsedAdm)
{
    const auto post = [&](std::shared_ptr<const AudioAnalysis> result)
    {
        handBack(editor,
                 [cancelFlag, result = std::move(result)](Editor& target)
                 {
                     // Tested on arrival, not on posting: another file may have been opened while
                     // the message was waiting, and its views must not receive this result.
                     if (stillWanted(cancelFlag))
                         target.handleAudioAnalysis(result);
                 });
    };

    // The caller may pass no metadata; the file is then read here, in the background, so that the
    // window does not wait for the disk.
    if (adm == nullptr)
    {
        std::optional<AdmData> read = readAdmData(path);
        if (!read.has_value())
        {
            // A file gone since it was opened ends as a failed analysis, not as a progress text left for ever.
            AudioAnalysis failed;
            // `ok` is not set here: the result takes the usual way through `handleAudioAnalysis`,
            // which passes it to the views and skips playback and durations.
            failed.error = "cannot open file";
            post(std::make_shared<const AudioAnalysis>(std::move(failed)));
            return;
        }
        adm = std::make_shared<const AdmData>(std::move(*read));
    }
    if (!stillWanted(cancelFlag))
        return;

    AnalysisProgressThrottle throttle;
    // The return value tells the analysis whether its result is still wanted. The hook runs at
    // every step, before the throttle, so it also sees fractions that are never shown.
    const AnalysisProgress progress = [&](float fraction)
    {
        runStageProgressHook("analysis", path, fraction);
        if (!stillWanted(cancelFlag))
            return false;
        // The percentage is copied into the message because the throttle lives on this job's stack
        // and changes with later steps, or is gone, by the time the message runs.
        if (throttle.shouldPost(fraction))
            handBack(editor,
                     [cancelFlag, percent = throttle.lastPosted](Editor& target)
                     {
                         if (stillWanted(cancelFlag))
                             target.showAnalysisProgress(percent);
                     });
        return true;
    };
    // `adm` is never null here, either passed in or read above, while `parsedAdm` may be null and
    // is handed on as a plain pointer. An analysis cut short is posted too, but `post` drops it
    // because the flag is set.
    post(std::make_shared<const AudioAnalysis>(analyseAudio(path, *adm, parsedAdm.get(), progress)));
}

// Adds the percentage to the starting text, for example "... 42 %". The mix analysis page keeps
// the text without a number that `startAudioAnalysis` gave it.
void QuillonAudioProcessorEditor::showAnalysisProgress(int percent)
{
    const juce::String text = analysisProgressText() + " " + juce::String(percent) + " %";
    waveformView.setMessage(text);
    loudnessView.setStatusText(text);
    loudnessView.repaint();
    complianceView.setStatusText(text);
    complianceView.repaint();
}

// Takes failed analyses as well as good ones, but never null, since it is dereferenced.
// `handleRestoredSession` also calls it with the analysis already held, so it must stay repeatable
// for the same file.
void QuillonAudioProcessorEditor::handleAudioAnalysis(std::shared_ptr<const AudioAnalysis> analysis)
{
    // Stored first because `startRenderJob` and `refreshDeliveryChecks` read the member, and a
    // render result is later matched against this same pointer.
    audioAnalysis = std::move(analysis);
    waveformView.setAnalysis(audioAnalysis, spatialAnalysis);
    updateTimelineLanes();

    if (processorRef.isStandalone && audioAnalysis->ok)
    {
        // A copy of its own, so that a later change to `spatialAnalysis` does not alter the data
        // playback was given.
        playbackSpatial = std::make_shared<const SpatialAnalysis>(spatialAnalysis);
        std::string error;
        // On failure the reason stays in `playbackError` until `cancelBackgroundJobs` clears it.
        // The updates that follow run in both cases, so the transport also reflects a file that
        // cannot be played.
        if (processorRef.loadPlaybackFile(processorRef.loadedFilePath.toStdString(), audioAnalysis, playbackSpatial,
                                          error))
            checkAudioDevice();
        else
            playbackError = toJuceString(error);
        updateTransport();
        applyAbGains();
        updateMixAnalysisTexts();
        updateSoloMuteButton();
    }

    loudnessView.setAnalysis(audioAnalysis);
    // Called for a failed analysis too, since it then switches the measuring marks off. It follows
    // the playback load because it takes the head-related set from the engine.
    startRenderJob();

    if (audioAnalysis->ok)
    {
        view3D.setChannelLevels(*audioAnalysis);
        view3D.setProgrammeDuration(audioAnalysis->durationSeconds);
        spatialView.setProgrammeDuration(audioAnalysis->durationSeconds);
        updateTimeBarRange();
    }
    // For a newly opened file there is no render yet, so this first report rests on the analysis
    // alone; `handleRenderResult` makes it again with the render.
    refreshDeliveryChecks();
    startMixReportJob();
}

void QuillonAudioProcessorEditor::cancelBackgroundJobs()
{
    // The jobs keep their own reference to the flag: their late messages see it set and are dropped.
    if (analysisCancelFlag != nullptr)
        analysisCancelFlag->store(true);
    // Without a flag `startRenderJob` refuses to start, so no render can begin between this call
    // and the next `startAudioAnalysis`.
    analysisCancelFlag.reset();
    playbackError.clear();
    // Render progress messages carry a generation number and no cancel flag. If the count goes
    // from 4 to 5 here, a late message with 4 is ignored; without the step it would move the new
    // file's progress display.
    ++renderJobGeneration;
    binauralCalibration = BinauralCalibration();
    mixRender.reset();
    if (processorRef.isStandalone)
        processorRef.engine.binauralGainDb.store(defaultBinauralGainDb);
    if (headphoneView != nullptr)
        headphoneView->setBinauralCalibration(binauralCalibration);
}

void QuillonAudioProcessorEditor::refreshDeliveryChecks()
{
    // There is nothing to check before the first analysis has arrived. The render below may still
    // be null.
    if (audioAnalysis == nullptr)
        return;
    complianceView.setReport(
        runDeliveryChecks(*audioAnalysis, mixRender.get(), loudnessView.profile, uiLanguage.load()));
}

// Render and measurement ------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::startRenderJob()
{
    const bool renders = audioAnalysis != nullptr && audioAnalysis->ok && processorRef.loadedFilePath.isNotEmpty() &&
                         analysisCancelFlag != nullptr;
    // Called with false as well, so that marks left by an earlier render go out when none can
    // start.
    showRenderMeasuring(renders);
    if (!renders)
        return;
    // The plug-in has no set of its own here: null goes into the job, and null is compared again
    // when the result returns.
    std::shared_ptr<const HrtfSet> hrtfSet = processorRef.isStandalone ? processorRef.engine.getHrtfSet() : nullptr;
    auto spatial = std::make_shared<const SpatialAnalysis>(spatialAnalysis);
    // A second render of the same file, after a new head-related set for instance, shares the
    // cancel flag and does not stop the first. The higher number silences the first one's
    // progress.
    const std::int32_t generation = ++renderJobGeneration;

    juce::Component::SafePointer<Editor> editor(this);
    renderProgress(editor, 0.0f, generation);
    launchBackgroundJob(
        [editor, flag = analysisCancelFlag, analysis = audioAnalysis, spatial = std::move(spatial),
         path = processorRef.loadedFilePath.toStdString(), hrtfSet = std::move(hrtfSet), generation]() mutable
        {
            renderJob(editor, std::move(flag), std::move(analysis), std::move(spatial), std::move(path),
                      std::move(hrtfSet), generation);
        });
}

void QuillonAudioProcessorEditor::renderJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                            std::shared_ptr<std::atomic<bool>> cancelFlag,
                                            std::shared_ptr<const AudioAnalysis> analysis,
                                            std::shared_ptr<const SpatialAnalysis> spatial, std::string path,
                                            std::shared_ptr<const HrtfSet> hrtfSet, std::int32_t generation)
{
    RenderProgressThrottle throttle;
    const AnalysisProgress progress = [&](float fraction)
    {
        runStageProgressHook("render", path, fraction);
        if (throttle.shouldPost(fraction))
            renderProgress(editor, fraction, generation);
        return stillWanted(cancelFlag);
    };
    BinauralCalibration calibration =
        buildBinauralCalibration(path, *analysis, spatial, progress, renderCeilingDbtp, hrtfSet);
    // Cancelled and failed renders both end with -1, which takes the measuring marks down. After a
    // file change the generation has moved on, so this message cannot touch the new file's
    // display.
    if (!stillWanted(cancelFlag) || !calibration.ok)
    {
        renderProgress(editor, -1.0f, generation);
        return;
    }
    auto result = std::make_shared<const BinauralCalibration>(std::move(calibration));
    handBack(editor,
             [cancelFlag, analysis, result, hrtfSet](Editor& target)
             {
                 // The engine's set is read when the message runs, not when the render began,
                 // because the user may have chosen another set meanwhile and the gain was
                 // measured for the old one.
                 const bool standalone = target.processorRef.isStandalone;
                 const std::shared_ptr<const HrtfSet> engineSet =
                     standalone ? target.processorRef.engine.getHrtfSet() : std::shared_ptr<const HrtfSet>();
                 if (renderResultWanted(cancelFlag, analysis, target.audioAnalysis, standalone, hrtfSet, engineSet))
                     target.handleRenderResult(*result);
             });
}

void QuillonAudioProcessorEditor::renderProgress(
    const juce::Component::SafePointer<QuillonAudioProcessorEditor>& editor, float value, std::int32_t generation)
{
    handBack(editor, [value, generation](Editor& target) { target.showRenderProgress(value, generation); });
}

void QuillonAudioProcessorEditor::showRenderProgress(float value, std::int32_t generation)
{
    if (generation != renderJobGeneration)
        return;
    // A negative value means the render ended without a result; a successful one clears the marks
    // in `handleRenderResult`.
    if (value < 0.0f)
        showRenderMeasuring(false);
    // Limits what the page receives: 1.02 becomes 1, and every negative value becomes exactly -1.
    if (headphoneView != nullptr)
        headphoneView->setLevelMatchProgress(value < 0.0f ? -1.0f : std::min(value, 1.0f));
}

void QuillonAudioProcessorEditor::showRenderMeasuring(bool measuring)
{
    loudnessView.setRenderMeasuring(measuring);
    complianceView.setRenderMeasuring(measuring);
}

void QuillonAudioProcessorEditor::handleRenderResult(const BinauralCalibration& calibration)
{
    binauralCalibration = calibration;
    showRenderMeasuring(false);
    // The mix render has its own `ok`: when it is false the loudness page and the checks keep what
    // they had, while the gain below is applied all the same.
    if (calibration.mixRender.ok)
    {
        mixRender = std::make_shared<const MixRender>(calibration.mixRender);
        loudnessView.setRender(mixRender);
        loudnessView.repaint();
        refreshDeliveryChecks();
        if (audioAnalysis != nullptr)
        {
            // The findings are rewritten inside `qcReport` first, then the text is built from it;
            // the other way round the QC tab would show the findings from before the render.
            refreshPhaseFindings(qcReport, *audioAnalysis, mixRender.get());
            updateQcText(qcReport);
        }
    }
    if (processorRef.isStandalone)
        processorRef.engine.binauralGainDb.store(calibration.gainDb);
    if (headphoneView != nullptr)
        headphoneView->setBinauralCalibration(binauralCalibration);
    updateMixAnalysisView();
    // The headphone level changed: a stereo version heard on headphones is compared again at the new level, and
    // so is a file being read for its first comparison.
    const StereoComparisonState& stereo = processorRef.stereoState;
    if (((stereo.track != nullptr && stereo.comparison.ok) || stereoFileInProgress != juce::File()) &&
        currentOutputChoice().binaural)
        startStereoComparison({}, true);
}

// Head-related set ------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::setHrtf(const juce::String& selection)
{
    const std::string utf8Selection = selection.toStdString();
    PlaybackEngine& engine = processorRef.engine;
    const std::string error = engine.setHrtf(utf8Selection);
    // A failed selection is stored as an empty text, which `restoreHrtfChoice` reads as a choice
    // of no set, so the next window does not try the same file again.
    setSetting("hrtfFile", error.empty() ? selection : juce::String());

    std::shared_ptr<const HrtfSet> set = engine.getHrtfSet();
    if (set == nullptr && error.empty() && !utf8Selection.empty())
    {
        // Without a file open the engine only tried the set; the page shows it all the same.
        const SpeakerLayout layout = findSpeakerLayout("7.1.4");
        const HrtfLoadOptions options{1, 1, -4.0f};
        // This set goes only to the headphone page, not to the engine, so the rate and layout here
        // do not affect playback.
        set = (utf8Selection == builtinHrtfSelection ? loadBuiltinHrtfSet(48000.0, layout, options)
                                                     : loadSofaHrtfFile(utf8Selection, 48000.0, layout, options))
                  .set;
    }
    if (headphoneView != nullptr)
        headphoneView->setHeadModel(set, toJuceString(error));

    // The old gain was measured with the previous set. The default applies until the render
    // started below has measured the new one.
    binauralCalibration = BinauralCalibration();
    engine.binauralGainDb.store(defaultBinauralGainDb);
    if (headphoneView != nullptr)
        headphoneView->setBinauralCalibration(binauralCalibration);
    startRenderJob();
}

// A saved absolute path to an existing file is loaded again. A missing file, the built-in
// selection (not an absolute path) and a setting never written all lead to the built-in set. A
// setting that exists but is empty means no set, and nothing is loaded.
void QuillonAudioProcessorEditor::restoreHrtfChoice()
{
    const juce::String saved = getSetting("hrtfFile");
    if (saved.isNotEmpty() && juce::File::isAbsolutePath(saved) && juce::File(saved).existsAsFile())
        setHrtf(saved);
    else if (!(saved.isEmpty() && hasSetting("hrtfFile")))
        setHrtf(builtinHrtfSelection);
}

// Restore of the processor's file ----------------------------------------------------------------------------

void QuillonAudioProcessorEditor::restoreSession(const juce::String& axmlText, const juce::String& filePath)
{
    // Takes a new request number, as opening a file does, so that whichever was asked for last
    // wins, even if its read ends first.
    const std::uint64_t request = openRequests.next();
    juce::Component::SafePointer<Editor> editor(this);
    launchBackgroundJob(
        [editor, flag = windowCancelFlag, axml = axmlText.toStdString(), path = filePath.toStdString(), request]
        {
            std::optional<AdmData> read;
            if (!path.empty())
                read = readAdmData(path);
            AdmData used;
            std::optional<FileSummaryCounts> counts;
            // The file is used only if its metadata text is still identical to the one the
            // processor holds. If it was changed, moved or never named, the held text alone is
            // analysed and the counts stay empty.
            if (read.has_value() && read->axml == axml)
            {
                // Counted before the move on the next line, which leaves `*read` without its
                // contents.
                counts = summaryCounts(read->axml, read->chnaTrackCount);
                used = std::move(*read);
            }
            else
                used.axml = axml;
            auto analysis = std::make_shared<const Analysis>(buildAnalysis(used, flag));
            if (!stillWanted(flag))
                return;
            handBack(editor,
                     [path = toJuceString(path), analysis = std::move(analysis), request, counts](Editor& target)
                     { target.handleRestoredSession(path, analysis, request, counts); });
        });
}

void QuillonAudioProcessorEditor::handleRestoredSession(const juce::String& path,
                                                        std::shared_ptr<const Analysis> analysis,
                                                        std::uint64_t openRequest,
                                                        std::optional<FileSummaryCounts> counts)
{
    // Another file opened meanwhile (or none held any more): this restore is stale.
    if (!openRequests.isNewest(openRequest) || processorRef.loadedAxmlText.isEmpty() ||
        processorRef.loadedFilePath != path)
        return;
    applyAnalysis(*analysis);
    loadedSummaryCounts = counts;
    // An analysis already held is sent through its handler again, which refills the views and
    // starts the render and the mix report without analysing the audio anew.
    if (audioAnalysis != nullptr)
        handleAudioAnalysis(audioAnalysis);
}
} // namespace quillon

// The stereo version of the same title: choosing it, the comparison job with its progress, failure and result,
// and forgetting it. The result lives in the processor, which outlives the editor.

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "editor/editor.h"
#include "editor/file_opening.h"
#include "editor/settings_store.h"
#include "editor/stereo_panel_texts.h"
#include "editor/ui_language.h"
#include "engine/processor.h"
#include "engine/stereo_reference_loader.h"

namespace quillon
{
using Editor = QuillonAudioProcessorEditor;

// The chooser sits in a member because launchAsync() returns at once and the dialog needs its
// object until the callback has run.
void QuillonAudioProcessorEditor::chooseStereoFile()
{
    fileChooser = std::make_unique<juce::FileChooser>(
        localisedText("Select the stereo version of the same title", "Choisir la version stéréo du même titre"),
        getFolderSetting("folderStereo", {}), "*.wav;*.bwf;*.aif;*.aiff;*.flac");
    // The chooser belongs to this editor and goes with it, so its callback may call the editor directly.
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) {
                                 const juce::File chosen = chooser.getResult();
                                 // Only a regular file: not a folder, a missing path, a FIFO or a device.
                                 if (chosen == juce::File() || !isRegularFile(chosen))
                                     return;
                                 rememberFolder("folderStereo", chosen);
                                 startStereoComparison(chosen, false);
                             });
}

// Starts a run in one of two ways: with a chosen file, which the job loads first, or with
// reuseAsked, which measures the track already in the processor again. The checks that fail return
// before the old run is cancelled, so a comparison under way goes on.
void QuillonAudioProcessorEditor::startStereoComparison(const juce::File& chosenFile, bool reuseAsked)
{
    // An output change or a new headphone level while a newly chosen file is read measures that file again
    // rather than the version loaded before it: the user's choice is never dropped.
    const bool restartChosen = reuseAsked && stereoBusy && stereoFileInProgress != juce::File();
    const juce::File file = restartChosen ? stereoFileInProgress : chosenFile;
    // Picking file B while A is loaded and then changing the output before B is done gives reuse =
    // false and file = B, so the new run reads B from the start.
    const bool reuse = reuseAsked && !restartChosen;
    if (audioAnalysis == nullptr || !audioAnalysis->ok || processorRef.loadedFilePath.isEmpty())
    {
        stereoStatusText = localisedText("Load an ADM file first and wait for the audio analysis to finish.",
                                         "Charger d'abord un fichier ADM et attendre la fin de l'analyse audio.");
        updateMixAnalysisTexts();
        return;
    }
    if (reuse && processorRef.stereoState.track == nullptr)
        return;

    if (stereoCancelFlag != nullptr)
        stereoCancelFlag->store(true);
    // Each run gets a flag of its own. Setting the old flag back to false would revive the
    // cancelled job, which still holds it; with a new one the old job keeps reading true.
    stereoCancelFlag = std::make_shared<std::atomic<bool>>(false);

    stereoBusy = true;
    stereoFileInProgress = reuse ? juce::File() : file;
    stereoStatusText = localisedText("Preparing...", "Préparation...");
    updateMixAnalysisTexts();

    // The job works from this copy rather than from editor members, which may change while it
    // runs; the spatial analysis is copied whole for that reason. The track stays alive through
    // its shared pointer even if the processor drops it.
    StereoComparisonJobInput input;
    input.editor = this;
    input.cancelFlag = stereoCancelFlag;
    input.stereoFile = reuse ? juce::File() : file;
    input.reuse = reuse;
    input.loadedTrack = processorRef.stereoState.track;
    input.analysis = audioAnalysis;
    input.spatial = std::make_shared<const SpatialAnalysis>(spatialAnalysis);
    input.immersivePath = processorRef.loadedFilePath.toStdString();
    input.output = currentOutputChoice();
    input.binauralGainDb = binauralCalibration.ok ? binauralCalibration.gainDb : -1.5f;
    if (processorRef.isStandalone)
        input.hrtfSet = processorRef.engine.getHrtfSet();
    // No handler will come for a job that did not start, so the busy state set above has to be
    // undone here.
    if (!launchBackgroundJob([input = std::move(input)] { stereoComparisonJob(input); }))
        handleStereoFailure("the comparison could not be started");
}

// Called from inside the loader and the fold-down; the false it returns for an unwanted run goes
// back to them as the callback's result. lastPosted starts at -1, so 0 % is posted too, while a
// percentage equal to the last one posts nothing, which keeps the message queue short.
bool QuillonAudioProcessorEditor::StereoProgressReporter::report(double fraction, bool loading)
{
    if (!stillWanted(cancelFlag))
        return false;
    const int percent = progressPercent(fraction);
    if (percent == lastPosted)
        return true;
    lastPosted = percent;
    handBack(editor, [flag = cancelFlag, text = stereoProgressText(loading, percent, outputLabel)](Editor& target) {
        stereoComparisonProgressHandler(target, flag, text);
    });
    return true;
}

// Runs on a background thread and reaches the editor through handBack() alone. It ends by posting
// a failure or a result, or with nothing when the run was cancelled during the measurement.
void QuillonAudioProcessorEditor::stereoComparisonJob(const StereoComparisonJobInput& input)
{
    const std::shared_ptr<std::atomic<bool>>& flag = input.cancelFlag;
    const auto postFailure = [&](std::string error) {
        handBack(input.editor, [flag, error = std::move(error)](Editor& target) {
            stereoComparisonFailureHandler(target, flag, error);
        });
    };
    StereoProgressReporter reporter{flag, -1, input.output.label, input.editor};

    std::shared_ptr<const StereoTrack> track = input.loadedTrack;
    if (!input.reuse)
    {
        std::string error;
        // Loading takes the first 0.3 of the progress: half of the file read reports 0.15.
        track = loadStereoReference(input.stereoFile, input.analysis->sampleRate, error,
                                    [&reporter](float fraction) { return reporter.report(0.3 * fraction, true); });
        if (track == nullptr)
        {
            // A cancelled load reports "cancelled"; its receiver drops it with everything else of this job.
            postFailure(error);
            return;
        }
    }
    if (track == nullptr)
    {
        // Never left busy: a comparison of the loaded version without one says so.
        postFailure("no stereo version loaded");
        return;
    }

    // Measuring takes the rest: a fraction of 0.5 reports 0.3 + 0.35 = 0.65. A repeat skips the
    // loading and so starts at 0.3.
    const FoldDownMeasurement measurement = renderStereoFoldDown(
        input.immersivePath, *input.analysis, input.spatial, input.output,
        [&reporter](float fraction) { return reporter.report(0.3 + 0.7 * double(fraction), false); },
        input.binauralGainDb, input.hrtfSet);
    // Asked before measurement.ok, so that a measurement cut short by a cancel is not reported as
    // a failure.
    if (!stillWanted(flag))
        return;
    if (!measurement.ok)
    {
        postFailure(measurement.error);
        return;
    }
    auto comparison = std::make_shared<const StereoComparison>(
        buildStereoComparison(*track, measurement, input.analysis->durationSeconds));
    handBack(input.editor, [flag, track, comparison, reuse = input.reuse](Editor& target) {
        stereoComparisonResultHandler(target, flag, track, comparison, reuse);
    });
}

void QuillonAudioProcessorEditor::stereoComparisonProgressHandler(Editor& editor,
                                                                  const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                                                  const juce::String& text)
{
    // Asked again on arrival, since the run may have been cancelled after the job posted this
    // text; a late one would overwrite the status of the newer run.
    if (!stillWanted(cancelFlag))
        return;
    editor.stereoStatusText = text;
    editor.updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::stereoComparisonFailureHandler(Editor& editor,
                                                                 const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                                                 const std::string& error)
{
    if (stillWanted(cancelFlag))
        editor.handleStereoFailure(error);
}

void QuillonAudioProcessorEditor::stereoComparisonResultHandler(Editor& editor,
                                                                const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                                                std::shared_ptr<const StereoTrack> track,
                                                                std::shared_ptr<const StereoComparison> comparison,
                                                                bool reuse)
{
    if (stillWanted(cancelFlag) && comparison != nullptr)
        editor.handleStereoComparison(std::move(track), *comparison, !reuse);
}

void QuillonAudioProcessorEditor::handleStereoFailure(const std::string& error)
{
    // The processor's state stays: a version compared before is still loaded, listenable and reported.
    stereoBusy = false;
    // Left filled, it would make the next output change call startStereoComparison() for a file
    // that is no longer being read.
    stereoFileInProgress = juce::File();
    stereoStatusText = localisedText("Comparison unavailable: ", "Comparaison impossible : ") + toJuceString(error);
    updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::handleStereoComparison(std::shared_ptr<const StereoTrack> track,
                                                         const StereoComparison& comparison, bool newTrack)
{
    stereoBusy = false;
    stereoFileInProgress = juce::File();
    // A failed comparison returns before the state is written, so a version compared earlier keeps
    // its track together with its own figures.
    if (!comparison.ok)
    {
        stereoStatusText =
            localisedText("Comparison unavailable: ", "Comparaison impossible : ") + toJuceString(comparison.error);
        updateMixAnalysisTexts();
        return;
    }
    stereoStatusText = {};
    StereoComparisonState& state = processorRef.stereoState;
    state.track = track;
    state.comparison = comparison;
    // A new version starts from its own alignment, or from 0.0 s when none was found, with stereo
    // listening off. A repeat against another output leaves both as they are.
    if (newTrack)
    {
        state.offsetSeconds = comparison.alignment.found ? comparison.alignment.offsetSeconds : 0.0;
        state.listenToStereo = false;
        if (processorRef.isStandalone)
            processorRef.engine.setStereoReference(track);
    }
    applyLevelMatch();
}

void QuillonAudioProcessorEditor::clearStereoComparison()
{
    // The flag is set before the editor lets go of it: the job holds its own share, and a plain
    // reset would leave it running with false in it.
    if (stereoCancelFlag != nullptr)
        stereoCancelFlag->store(true);
    stereoCancelFlag.reset();
    stereoBusy = false;
    stereoFileInProgress = juce::File();
    stereoStatusText = {};
    processorRef.stereoState = StereoComparisonState();
    if (processorRef.isStandalone)
        processorRef.engine.setStereoReference(nullptr);
    updateMixAnalysisTexts();
    updateMixAnalysisView();
}
} // namespace quillon

// A/B listening between the immersive render and the stereo version: the monitoring mode and its default
// correction, the level match, the engine's A/B settings, the comparison panel's callbacks and texts and the
// header's A/B button. Playback is the standalone program's: the engine is written there only.

#include <algorithm>
#include <cmath>

#include "editor/editor.h"
#include "editor/stereo_panel_texts.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/level_match.h"
#include "engine/processor.h"

namespace quillon
{
// Worked out afresh on each call from the engine's output index, so no copy of the choice is kept
// here that could go stale.
OutputChoice QuillonAudioProcessorEditor::currentOutputChoice() const
{
    return monitoringOutputChoice(outputChoices(), processorRef.isStandalone, processorRef.engine.getOutputIndex());
}

// The engine's HRTF set matters just for a binaural choice in the standalone program. In the other
// cases the mode is decided with a null set.
int QuillonAudioProcessorEditor::monitoringMode()
{
    const OutputChoice choice = currentOutputChoice();
    if (!choice.binaural || !processorRef.isStandalone)
        return monitoringModeOf(choice, processorRef.isStandalone, nullptr);
    // The shared pointer keeps the set alive while monitoringModeOf reads it through the raw
    // pointer, even if the engine lets go of it meanwhile.
    const std::shared_ptr<const HrtfSet> set = processorRef.engine.getHrtfSet();
    return monitoringModeOf(choice, true, set.get());
}

// Works from the loudness and peak figures already stored in the comparison, so it is cheap enough
// to run on every trim change. Without a valid comparison it returns before changing anything, and
// a trim set by the caller stays stored for a later call.
void QuillonAudioProcessorEditor::applyLevelMatch()
{
    StereoComparison& comparison = processorRef.stereoState.comparison;
    if (!comparison.ok)
        return;
    // The mode's default correction and the user's trim add up: a correction of 2 dB with a trimDb
    // of -0.5 requests 1.5 dB.
    const float requestedTrim = binauralLoudnessOffset(monitoringMode()) + processorRef.stereoState.trimDb;
    comparison.levelMatch = computeLevelMatch(comparison.renderLoudness.integrated,
                                              comparison.stereoLoudness.integrated, comparison.renderLoudness.truePeak,
                                              comparison.stereoLoudness.truePeak, -1.0f, requestedTrim);
    // Must follow the assignment above: applyAbGains reads the new gains and
    // updateMixAnalysisTexts the new trim from levelMatch.
    applyAbGains();
    updateMixAnalysisTexts();
    updateMixAnalysisView();
}

void QuillonAudioProcessorEditor::applyAbGains()
{
    if (!processorRef.isStandalone)
        return;
    PlaybackEngine& engine = processorRef.engine;
    const StereoComparisonState& state = processorRef.stereoState;
    if (state.track == nullptr)
    {
        // Without a stereo track the engine goes back to the immersive side. The user's choice in
        // listenToStereo is left as it is.
        engine.listenToReference.exchange(false);
        return;
    }
    // Seconds become whole frames at the file's rate: 0.25 s at 48000 Hz gives 12000 frames.
    const double frames = std::round(state.offsetSeconds * engine.getFileRate());
    // An offset nudged beyond any sensible length is held where the engine's frame count can carry it.
    const double limit = 1.0e15;
    // NaN and infinity become 0, and the clamp comes before the cast because converting a double
    // outside the range of int64 is undefined behaviour.
    engine.referenceOffsetFrames.exchange(std::int64_t(std::isfinite(frames) ? std::clamp(frames, -limit, limit) : 0.0));
    const LevelMatch& match = state.comparison.levelMatch;
    // With matching off both trims are 0, but the computed match stays stored, so switching it on
    // again needs no new calculation.
    if (state.levelMatched)
        engine.setTrims(match.gainA, match.gainB);
    else
        engine.setTrims(0.0f, 0.0f);
    // Written last, so the offset and trims have been handed over before the side changes.
    engine.listenToReference.exchange(state.listenToStereo);
}

void QuillonAudioProcessorEditor::updateMixAnalysisTexts()
{
    const StereoComparisonState& state = processorRef.stereoState;
    const bool standalone = processorRef.isStandalone;

    StereoComparisonPanelState panel;
    panel.stereoLoaded = state.track != nullptr && state.comparison.ok;
    panel.comparing = stereoBusy;
    panel.playbackAvailable = standalone && processorRef.engine.isFileLoaded();
    panel.listenToStereo = state.listenToStereo;
    panel.levelMatched = state.levelMatched;
    panel.offsetMs = state.offsetSeconds * 1000.0;
    panel.immersiveLevelDb = state.comparison.levelMatch.trim;
    panel.defaultLevelDb = binauralLoudnessOffset(monitoringMode());
    if (panel.playbackAvailable)
        panel.immersiveDescription = immersiveRenderDescription(
            monitoringOutputChoice(outputChoices(), true, processorRef.engine.getOutputIndex()));
    // A pending status message takes precedence over the comparison summary. With neither, the
    // panel's text keeps its default.
    if (stereoStatusText.isNotEmpty())
        panel.statusText = stereoStatusText;
    else if (panel.stereoLoaded)
        panel.statusText = stereoComparisonSummary(state);
    mixAnalysisView.setComparisonState(panel);

    // The button names the side now selected, not the one a click would bring.
    const bool listeningToB = state.listenToStereo;
    abButton.setButtonText(listeningToB ? localisedText("B: STEREO", "B : STÉRÉO")
                                        : localisedText("A: IMMERSIVE", "A : IMMERSIF"));
    abButton.setColour(juce::TextButton::textColourOffId, listeningToB ? ThemeColours::violet : ThemeColours::accent);
    abButton.setTooltip(localisedText("Switch between the immersive mix and the stereo version (level-matched)",
                                      "Basculer entre le mix immersif et la version stéréo (à niveau égal)"));
    const bool showButton = panel.stereoLoaded && panel.playbackAvailable;
    // The header is laid out again just when the button appears or disappears, not on every nudge
    // or trim that refreshes these texts.
    if (abButton.isVisible() != showButton)
    {
        abButton.setVisible(showButton);
        resized();
    }
}

// The comparison panel's callbacks and the header's A/B button.

void QuillonAudioProcessorEditor::setListenToStereo(bool listen)
{
    processorRef.stereoState.listenToStereo = listen;
    applyAbGains();
    updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::setLevelMatched(bool matched)
{
    // This changes which gains are sent, not the match itself, so applyAbGains is enough and
    // applyLevelMatch is not needed.
    processorRef.stereoState.levelMatched = matched;
    applyAbGains();
    updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::nudgeStereoOffset(double milliseconds)
{
    // Nudges add up on the current offset, found or manual: two steps of 10 ms move it by 0.02 s.
    processorRef.stereoState.offsetSeconds += milliseconds / 1000.0;
    applyAbGains();
    updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::setStereoOffsetAuto()
{
    const OffsetDriftEstimate& alignment = processorRef.stereoState.comparison.alignment;
    // Replaces any manual nudges. When no alignment was found the offset returns to 0.
    processorRef.stereoState.offsetSeconds = alignment.found ? alignment.offsetSeconds : 0.0;
    applyAbGains();
    updateMixAnalysisTexts();
}

void QuillonAudioProcessorEditor::nudgeImmersiveTrim(float decibels)
{
    const float correction = binauralLoudnessOffset(monitoringMode());
    float& trim = processorRef.stereoState.trimDb;
    // The limits are shifted by the correction so that the sum requested in applyLevelMatch stays
    // within -12 to 12 dB. With a correction of 3 dB, trimDb may run from -15 to 9.
    trim = std::clamp(trim + decibels, -12.0f - correction, 12.0f - correction);
    applyLevelMatch();
}

void QuillonAudioProcessorEditor::setImmersiveTrimDefault()
{
    processorRef.stereoState.trimDb = 0.0f;
    applyLevelMatch();
}

void QuillonAudioProcessorEditor::setImmersiveTrimEqualLoudness()
{
    // Cancels the correction that applyLevelMatch adds, so the requested trim is 0 for the
    // monitoring mode in force at this moment.
    processorRef.stereoState.trimDb = -binauralLoudnessOffset(monitoringMode());
    applyLevelMatch();
}
} // namespace quillon

// The editor's heartbeat and transport: the timer, the transport controls and their label, the audio device's
// rate, the time cursor shared by the time-based pages, the time bar's range and the solo / mute controls.

#include <algorithm>
#include <cmath>

#include "editor/button_icon.h"
#include "editor/editor.h"
#include "editor/settings_store.h"
#include "editor/standalone_audio.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/processor.h"
#include "engine/speaker_layouts.h"
#include "model/number_text.h"

namespace quillon
{
namespace
{
// Decides whether the clear button is shown. A non-zero flag counts, whether it belongs to a track
// or a speaker. Relaxed loads are enough, as no other data is read on the strength of a flag.
bool anySoloOrMute(const SoloMuteState& state)
{
    const auto set = [](const auto& flag) { return flag.load(std::memory_order_relaxed) != 0; };
    return std::any_of(state.trackFlags.begin(), state.trackFlags.end(), set) ||
           std::any_of(state.speakerFlags.begin(), state.speakerFlags.end(), set);
}

/** The output choice at an index, limited to the list (a negative index gives the first). */
OutputChoice outputChoiceAt(int index)
{
    // With five choices, index 9 gives entry 4. The list must hold at least one entry, since the
    // upper limit is its size minus one.
    const std::vector<OutputChoice> choices = outputChoices();
    return choices[static_cast<size_t>(juce::jlimit(0, static_cast<int>(choices.size()) - 1, index))];
}

/** Output channels the device has switched on; -1 without a device. */
int activeOutputChannels(juce::AudioDeviceManager* deviceManager)
{
    // The -1 keeps a missing device apart from one with 0 active outputs: updateTransport() warns
    // about the second and skips the warning for the first.
    if (deviceManager == nullptr)
        return -1;
    juce::AudioIODevice* device = deviceManager->getCurrentAudioDevice();
    return device != nullptr ? device->getActiveOutputChannels().countNumberOfSetBits() : -1;
}
} // namespace

juce::String formatPlayTime(double seconds)
{
    return toJuceString(formatMinutesSeconds(seconds));
}

// Timer ------------------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::timerCallback()
{
    const bool standalone = processorRef.isStandalone;
    PlaybackEngine& engine = processorRef.engine;

    // Ticks every 40 ms (25 per second) while something moves and every 200 ms (5 per second)
    // otherwise. In a plug-in, an open loudness page counts as moving even when the host is
    // stopped.
    const bool fast = standalone ? engine.isPlaying() : (processorRef.hostPlaying.load() || loudnessView.isShowing());
    const int period = fast ? 40 : 200;
    if (getTimerInterval() != period)
        startTimer(period);

    updateWelcomeVisibility();

    if (loudnessView.isShowing())
    {
        // Each reading is loaded on its own, so one snapshot can mix values from two neighbouring
        // updates.
        LiveMeterSnapshot live;
        live.momentary = processorRef.meterReadings[momentaryReading].load();
        live.shortTerm = processorRef.meterReadings[shortTermReading].load();
        live.integrated = processorRef.meterReadings[integratedReading].load();
        live.loudnessRange = processorRef.meterReadings[loudnessRangeReading].load();
        live.truePeak = processorRef.meterReadings[truePeakReading].load();
        live.channelCount = processorRef.meterChannelCount.load();
        live.available = true;
        live.enabled = processorRef.meteringEnabled.load();
        live.busDescription = processorRef.getOutputDescription();
        loudnessView.setLive(live);
    }

    // A negative time means there is no position to follow: no file in the standalone program, or
    // a plug-in with following switched off. The test below then leaves the pages where they are.
    double cursorTime = -1.0;
    if (standalone)
    {
        updateTransport();
        if (mixAnalysisView.isShowing() && processorRef.stereoState.track != nullptr)
        {
            const EngineMeterSnapshot meters = engine.getMeterSnapshot();
            mixAnalysisView.setLevelReadouts({engine.isPlaying(), meters.outputMomentary, meters.outputShortTerm,
                                              meters.referenceMomentary, meters.referenceShortTerm});
        }
        if (engine.isFileLoaded())
            cursorTime = engine.getPositionSeconds();
    }
    else if (followPlaybackToggle.getToggleState())
    {
        cursorTime = processorRef.hostTimeSeconds.load();
    }
    // Steps under 1 ms are dropped, so a paused file does not update every page on each tick. The
    // last argument is false because the time comes from the engine or the host; true would make
    // the engine seek to its own position again and again.
    if (cursorTime >= 0.0 && std::abs(cursorTime - lastCursorTime) >= 0.001)
    {
        lastCursorTime = cursorTime;
        setTimeCursor(cursorTime, nullptr, false);
    }
}

// Transport --------------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::updateTransport()
{
    // The label shows the first case that applies: no file, wrong device rate, too few outputs,
    // then the play time. The first three return early, so a warning is not overwritten by the
    // time.
    if (!processorRef.isStandalone)
        return;
    PlaybackEngine& engine = processorRef.engine;
    const OutputChoice choice = outputChoiceAt(engine.getOutputIndex());
    if (headphoneView != nullptr)
        headphoneView->setBinauralOutputActive(choice.binaural);
    const bool playing = engine.isPlaying();
    playPauseButton.setButtonText(playing ? localisedText("Pause", "Pause") : localisedText("Play", "Lecture"));
    setIcon(playPauseButton, playing ? "pause" : "play");
    const bool fileOpen = engine.isFileLoaded();
    const bool french = uiLanguage.load() == 1;
    playPauseButton.setEnabled(fileOpen);
    stopButton.setEnabled(fileOpen);

    if (!fileOpen)
    {
        // A file that could not be opened for playback says so until another file is analysed: the label would
        // otherwise read as if no file were loaded.
        if (playbackError.isNotEmpty())
        {
            transportInfoLabel.setText((french ? "Lecture impossible : " : "Playback unavailable: ") + playbackError,
                                       juce::dontSendNotification);
            transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::pink);
        }
        else
        {
            transportInfoLabel.setText("--:--", juce::dontSendNotification);
            transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::text);
        }
        transportInfoLabel.setTooltip({});
        return;
    }
    if (engine.isRateMismatched())
    {
        const juce::String rate(juce::roundToInt(engine.getFileRate()));
        transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::pink);
        transportInfoLabel.setText(french ? juce::String::fromUTF8("La carte son doit être à ") + rate +
                                                " Hz : cliquez sur Lecture"
                                          : "Audio device must run at " + rate + " Hz: click Play",
                                   juce::dontSendNotification);
        return;
    }
    const int active = activeOutputChannels(standaloneAudio().deviceManager);
    // A binaural output needs two channels however many speakers its layout lists. A layout of six
    // speakers on a device with two active outputs gives 2 < 6 and the text "Active outputs: 2 of
    // 6 !".
    const int need = choice.binaural ? 2 : static_cast<int>(choice.layout.speakers.size());
    if (active >= 0 && active < need)
    {
        transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::pink);
        const juce::String counts = juce::String(active) + (french ? " sur " : " of ") + juce::String(need) + " !";
        transportInfoLabel.setText((french ? "Sorties actives : " : "Active outputs: ") + counts,
                                   juce::dontSendNotification);
        transportInfoLabel.setTooltip(localisedText(
            "The audio device has fewer active outputs than the chosen layout: the missing speakers (centre, LFE, "
            "surrounds, heights) are not heard. Choose Binaural or Stereo, or enable more outputs in Menu > Audio "
            "settings.",
            "La carte son a moins de sorties actives que la disposition choisie : les enceintes manquantes "
            "(centre, LFE, surrounds, hauteurs) ne s'entendent pas. Choisir Binaural ou Stéréo, ou activer plus de "
            "sorties dans Menu > Réglages audio."));
        return;
    }
    // Takes away the missing-outputs tooltip, which would otherwise stay on the label once enough
    // outputs are active.
    transportInfoLabel.setTooltip({});
    transportInfoLabel.setText(formatPlayTime(engine.getPositionSeconds()) + " / " +
                                   formatPlayTime(engine.getDurationSeconds()),
                               juce::dontSendNotification);
    transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::text);
}

// True when the device runs at the file's rate or could be moved to it, so a call may change the
// device setup and not merely look at it. False covers a plug-in, no device manager, no file, a
// rate the device does not list and a failed change.
bool QuillonAudioProcessorEditor::checkAudioDevice()
{
    PlaybackEngine& engine = processorRef.engine;
    const StandaloneAudio audio = standaloneAudio();
    if (!processorRef.isStandalone || audio.deviceManager == nullptr || !engine.isFileLoaded())
        return false;
    if (!engine.isRateMismatched())
        return true;
    juce::AudioIODevice* device = audio.deviceManager->getCurrentAudioDevice();
    const double fileRate = engine.getFileRate();
    if (device == nullptr || !device->getAvailableSampleRates().contains(fileRate))
        return false;
    // Starting from the current setup changes the rate alone and keeps the device, channels and
    // buffer size. setAudioDeviceSetup() returns an error text, so an empty one means success; the
    // true marks the setup as the user's choice.
    juce::AudioDeviceManager::AudioDeviceSetup setup = audio.deviceManager->getAudioDeviceSetup();
    setup.sampleRate = fileRate;
    return audio.deviceManager->setAudioDeviceSetup(setup, true).isEmpty();
}

void QuillonAudioProcessorEditor::togglePlayPause()
{
    PlaybackEngine& engine = processorRef.engine;
    // A press while the rates differ goes to the device and not to play() or pause(). If the rate
    // cannot be set, the audio settings open, provided showSettings is filled.
    if (engine.isFileLoaded() && engine.isRateMismatched())
    {
        if (!checkAudioDevice())
            if (const StandaloneAudio audio = standaloneAudio(); audio.showSettings)
                audio.showSettings();
    }
    else if (engine.isPlaying())
        engine.pause();
    else
        engine.play();
    // The timer would show the new state too, but up to 200 ms later.
    updateTransport();
}

void QuillonAudioProcessorEditor::stopPlayback()
{
    processorRef.engine.stop();
    updateTransport();
}

// Time cursor ------------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::setTimeCursor(double seconds, juce::Component* source, bool seek)
{
    // Stops a view that reports its new time back here from starting another round. The setter
    // below puts the flag back on every way out.
    if (inSetTimeCursor)
        return;
    const juce::ScopedValueSetter<bool> guard(inSetTimeCursor, true);
    if (seek && processorRef.isStandalone && processorRef.engine.isFileLoaded())
    {
        processorRef.engine.seek(seconds);
        // Remembering the target keeps the next tick from sending the same position round again.
        lastCursorTime = seconds;
    }
    // The view the time came from is skipped, as it already shows it; the timer passes nullptr, so
    // none is.
    if (source != &timeBar)
        timeBar.setTime(seconds);
    if (source != &spatialView)
        spatialView.setTime(seconds);
    if (source != &view3D)
        view3D.setTime(seconds);
    if (source != &waveformView)
        waveformView.setPlayheadTime(seconds);
    timelineView.setPlayheadTime(seconds);
    loudnessView.setPlayheadTime(seconds);
}

void QuillonAudioProcessorEditor::updateTimeBarRange()
{
    double start = 0.0;
    double end = 0.0;
    spatialAnalysis.timeRange(start, end);
    // Known audio sets the range from 0 to the later of the two ends: positions from 2 s to 58 s
    // in a 60 s file give 0 to 60, and positions up to 61 s give 0 to 61. Otherwise the range of
    // the spatial analysis stands.
    if (audioAnalysis != nullptr && audioAnalysis->ok && audioAnalysis->durationSeconds > 0.0)
    {
        end = std::max(audioAnalysis->durationSeconds, end);
        start = 0.0;
    }
    timeBar.setRange(start, end);
}

// Solo and mute ----------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::updateSoloMuteButton(bool refreshSpeakers)
{
    if (!processorRef.isStandalone)
        return;
    SoloMuteState& soloMute = processorRef.engine.soloMute;
    // A new output brings another speaker list, and a mute kept from the old list could fall on a
    // different speaker, so the speaker flags are cleared. The track flags do not depend on the
    // output and stay.
    if (refreshSpeakers)
    {
        for (auto& flag : soloMute.speakerFlags)
            flag.store(0, std::memory_order_relaxed);
        soloMute.markChanged();
        const OutputChoice choice = outputChoiceAt(processorRef.engine.getOutputIndex());
        juce::StringArray names;
        for (const Speaker& speaker : choice.layout.speakers)
            names.add(toJuceString(speaker.name));
        timelineView.setSoloMuteTarget(&soloMute, names, choice.binaural);
    }
    timelineView.updateSoloMuteControls();
    clearSoloMuteButton.setButtonText(localisedText("Solo / mute: clear", "Solo / mute : effacer"));
    clearSoloMuteButton.setTooltip(
        localisedText("A solo or a mute is active (Timeline tab): click to listen to everything again",
                      "Un solo ou un mute est actif (onglet Chronologie) : cliquer pour tout réécouter"));
    const bool visible = anySoloOrMute(soloMute);
    // The layout is done again when the button appears or goes, not on each call.
    if (visible != clearSoloMuteButton.isVisible())
    {
        clearSoloMuteButton.setVisible(visible);
        resized();
    }
}

void QuillonAudioProcessorEditor::clearSoloMute()
{
    SoloMuteState& soloMute = processorRef.engine.soloMute;
    soloMute.clearAll();
    soloMute.markChanged();
    updateSoloMuteButton();
}

void QuillonAudioProcessorEditor::outputChanged()
{
    // Box ids start at 1, as JUCE uses 0 for no selection: id 3 is output index 2. This comes
    // first because the solo / mute and transport updates below read the output index back from
    // the engine.
    processorRef.setPlaybackOutput(outputBox.getSelectedId() - 1);
    updateSoloMuteButton(true);
    updateTransport();
    updateMixAnalysisTexts();
    // The loaded stereo version is measured again against the new output; offset, side and trim stay. A file
    // being read for the first comparison is measured against it too.
    if (processorRef.stereoState.track != nullptr || stereoFileInProgress != juce::File())
        startStereoComparison({}, true);
}

void QuillonAudioProcessorEditor::crossfeedChanged(bool on, float strength)
{
    processorRef.engine.setCrossfeed(on, juce::jlimit(0.0f, 1.0f, strength));
    setSetting("crossfeed", on ? "1" : "0");
    setSetting("crossfeedForce", juce::String(strength, 2));
}

} // namespace quillon

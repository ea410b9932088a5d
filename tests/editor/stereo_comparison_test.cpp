// The stereo version of the same title in the real window: a generated 7.1.4 bed with a moving object, its own
// fold-down written as a 44.1 kHz FLAC that starts 137 ms late, compared through the comparison job; the panel's
// progress and summary, A/B in the player, cancellation, failures, the output change, a re-created editor, the
// trim and the A/B button, in both deliverables.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor_harness.h"
#include "standalone_jack_window.h"
#include "engine/background_job_registry.h"
#include "engine/level_match.h"
#include "engine/offline_render.h"
#include "support/analysed_file.h"
#include "support/bed_and_objects_file.h"
#include "support/dummy_jack_server.h"
#include "support/fixtures.h"
#include "support/temporary_file.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using testing::EditorWindow;
using Inspect = EditorInspection;

// Length of the generated programme and the lead silence of the FLAC version, in seconds. At the
// 48 kHz the player tests count in, 0.137 s is 6576 frames, and the 3 ms tolerance used for
// detected offsets is 144 frames.
constexpr double programmeSeconds = 20.0;
constexpr double stereoDelaySeconds = 0.137;

/** The programme, its analysis and its stereo versions, made once for the whole test program. */
struct Programme
{
    // Declaration order matters here: members are built from top to bottom, and the analysis reads
    // the programme file, so the file has to come first. The two version files start without audio
    // and get theirs in the constructor's body.
    testing::TemporaryFile file;
    testing::AnalysedFile analysed;
    testing::TemporaryFile delayedFlac{".flac"};
    testing::TemporaryFile alignedWave{".wav"};
    // 4096 bytes of the letter x under a .wav name: the extension fits but there is no RIFF
    // header, so a comparison with this file takes the failure path.
    testing::TemporaryFile notAudio = testing::TemporaryFile::withBytes(std::string(4096, 'x'), ".wav");

    // Static because it runs in the constructor's initialiser list, before the other members
    // exist; the file it returns becomes the first member.
    static testing::TemporaryFile writeProgramme()
    {
        // Twelve entries, one for each channel of the 7.1.4 bed. The zero at index 3 leaves that
        // entry as it was constructed; the other eleven get a tone of their own frequency at the
        // same amplitude of 0.12.
        std::vector<testing::GeneratedTone> bed(12);
        const double frequencies[12] = {220, 277, 330, 0, 392, 440, 494, 523, 587, 659, 698, 784};
        for (int i = 0; i < 12; ++i)
            if (frequencies[i] > 0.0)
                bed[std::size_t(i)] = {0.12, frequencies[i], true};
        testing::GeneratedObject object{"Fly-by", -1.0f, 1.0f, 0.0f, {0.2, 1000.0, true}, true, 1.0f, -1.0f, 0.5f};
        return testing::writeBedAndObjectsFile(bed, {object}, programmeSeconds);
    }

    /** The programme rendered to stereo (its fold-down), resampled to a rate, with silence before it. */
    static void writeFoldDown(const Programme& p, const juce::File& target, double rate, double delaySeconds,
                              bool flac)
    {
        // Picks the output by its label, so the order of the list of choices does not matter here.
        // The label must stay in step with the one the output list uses.
        OutputChoice stereo;
        for (const OutputChoice& choice : outputChoices())
            if (choice.label == "Stereo")
                stereo = choice;
        std::vector<float> left, right;
        double renderRate = 0.0;
        std::string error;
        // The render arrives in blocks through the callback, which appends them until left and
        // right hold the whole programme; the resampler below needs it in one piece. renderRate is
        // filled in by the call, so it can be read only afterwards. An assertion that fails inside
        // the callback leaves the callback alone, not this function.
        ASSERT_TRUE(renderFile(p.file.utf8(), p.analysed.analysis, p.analysed.spatial, stereo, 0.0f, nullptr,
                               renderRate, [&](const float* const* outputs, int channels, int frames) {
                                   ASSERT_EQ(channels, 2);
                                   left.insert(left.end(), outputs[0], outputs[0] + frames);
                                   right.insert(right.end(), outputs[1], outputs[1] + frames);
                               },
                               {}, error))
            << error;
        // Input samples used for each output sample. With a render at 48000 Hz and a target of
        // 44100 Hz the ratio is about 1.088, so 960000 input frames (20 s) give about 882000
        // output frames. With equal rates it is 1 and the length stays the same.
        const double ratio = renderRate / rate;
        const int outFrames = int(double(left.size()) / ratio);
        // Counted at the target rate, since the silence is written into the resampled file: 0.137
        // * 44100 = 6041.7, rounded to 6042 frames. The rounding moves the start by less than one
        // frame, far inside the tolerance of the offset checks.
        const int delayFrames = int(std::lround(delaySeconds * rate));
        juce::AudioBuffer<float> buffer(2, delayFrames + outFrames);
        // A new AudioBuffer holds undefined samples. Clearing it makes the first delayFrames
        // frames true silence, as the resampler writes only from there on.
        buffer.clear();
        // One interpolator for each channel: it keeps the last input samples as its state, so
        // sharing one would carry the end of the left channel into the start of the right.
        juce::LagrangeInterpolator resampleLeft, resampleRight;
        // The output pointer starts after the silence. The count of available input samples keeps
        // the interpolator from reading past the end of the vector, and the last argument of 0
        // makes it use zeros there instead of wrapping round.
        resampleLeft.process(ratio, left.data(), buffer.getWritePointer(0, delayFrames), outFrames,
                             int(left.size()), 0);
        resampleRight.process(ratio, right.data(), buffer.getWritePointer(1, delayFrames), outFrames,
                              int(right.size()), 0);

        // FileOutputStream opens an existing file at its end and appends, so any file already at
        // this path has to go for the header to land at the start.
        target.deleteFile();
        std::unique_ptr<juce::AudioFormat> format;
        if (flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        auto stream = std::make_unique<juce::FileOutputStream>(target);
        ASSERT_TRUE(stream->openedOk());
        // The writer takes over the stream only when it is created successfully. The unique_ptr
        // therefore keeps the stream until the null check has passed and lets go only then:
        // releasing earlier would leak it on failure, and not releasing at all would delete it
        // twice.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format->createWriterFor(stream.get(), rate, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        // The file is complete once the writer is destroyed at the end of this function, which is
        // when the last data and the final header are written. Reading the target before that
        // could find it unfinished.
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
    }

    // Renders twice from the same programme: a 44.1 kHz FLAC that starts late, which needs both
    // resampling and alignment, and a 48 kHz WAV without delay, whose expected offset is 0.
    // writeFoldDown uses fatal assertions, which leave that function only, so a failure in the
    // first call does not stop the second.
    Programme() : file(writeProgramme()), analysed(testing::analyseFile(file.utf8()))
    {
        writeFoldDown(*this, juce::File(delayedFlac.utf8()), 44100.0, stereoDelaySeconds, true);
        writeFoldDown(*this, juce::File(alignedWave.utf8()), 48000.0, 0.0, false);
    }

    static const Programme& get()
    {
        // Built on the first call and kept until the program ends, so the first test that asks
        // pays for the rendering and analysis, and the temporary files stay in place for all later
        // tests. It is shared and const: a test that needs a changed file makes its own copy.
        static const Programme programme;
        return programme;
    }
};

juce::File fileOf(const testing::TemporaryFile& file)
{
    return juce::File(file.utf8());
}

// Shared steps for the tests: open the programme, start a comparison, let the background jobs end,
// then look at the panel's state, the processor's stereoState and the player. The helpers return
// void because they use fatal assertions. Such a failure leaves the helper only, so the calling
// test goes on with its own checks.
class StereoComparisonTest : public testing::EditorTest
{
  protected:
    /** Opens the programme in the window; when the window's own audio analysis has not given an analysed file
        (a window without an analysis stage), the analysis is handed in as that stage would. */
    void openProgramme(EditorWindow& window, bool openForPlayback = true)
    {
        const Programme& programme = Programme::get();
        ASSERT_TRUE(programme.analysed.analysis.ok);
        Inspect::loadFile(window.editor(), fileOf(programme.file));
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
        // A reference to the editor's own pointer, not a copy: the assignment below replaces the
        // analysis the editor works with. It is read only after the jobs have ended, when the
        // window's own analysis has had its chance to set it.
        std::shared_ptr<const AudioAnalysis>& analysis = Inspect::audioAnalysis(window.editor());
        if (analysis == nullptr || !analysis->ok)
        {
            analysis = std::make_shared<const AudioAnalysis>(programme.analysed.analysis);
            // The file is opened in the player only for a standalone processor and only when the
            // test wants playback. The plugin tests still get the analysis, which is what a
            // comparison needs.
            if (window.processor().isStandalone && openForPlayback)
            {
                std::string error;
                ASSERT_TRUE(window.processor().loadPlaybackFile(programme.file.utf8(), analysis,
                                                                programme.analysed.spatial, error))
                    << error;
            }
        }
        // The window's analysis stage opens the file for playback itself: a test without the player closes it.
        if (!openForPlayback && window.processor().engine.isFileLoaded())
            window.processor().engine.stopStreamThread();
        // Checks that the window really ended up with this programme, whichever of the two ways
        // the analysis came.
        ASSERT_EQ(window.processor().loadedFilePath.toStdString(), programme.file.utf8());
    }

    // Returns the view's live state, so a reference kept by a test shows later changes without
    // being fetched again. Fetch it anew after the editor is re-created, because the new editor
    // has its own view.
    static const StereoComparisonPanelState& panel(EditorWindow& window)
    {
        return Inspect::mixAnalysisView(window.editor()).getPanelState();
    }

    /** Compares a stereo file and waits for the job to end. */
    static void compare(EditorWindow& window, const juce::File& file)
    {
        // Says nothing about success: the failure tests use this helper too, so the caller has to
        // check comparison.ok or the panel's text.
        Inspect::startStereoComparison(window.editor(), file, false);
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
    }

    /** Starts a comparison and runs the message loop until its first progress percent shows. */
    static void startAndWaitForProgress(EditorWindow& window, const juce::File& file)
    {
        Inspect::startStereoComparison(window.editor(), file, false);
        // The first text, \"Preparing...\", does not end with a percent sign, so the wait goes on
        // until the job has reported progress. On return the job is still under way, which the
        // tests need in order to cancel or overtake it.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return panel(window).statusText.endsWith(" %"); }, 30s));
        ASSERT_TRUE(panel(window).comparing);
    }

    /** The window with the programme open and the delayed FLAC compared. */
    void openAndCompare(EditorWindow& window, bool openForPlayback = true)
    {
        // Asserts on the result, so that a test starting from a finished comparison reports the
        // comparison's own error text when there is none.
        openProgramme(window, openForPlayback);
        compare(window, fileOf(Programme::get().delayedFlac));
        ASSERT_TRUE(window.processor().stereoState.comparison.ok) << window.processor().stereoState.comparison.error;
    }

    static void selectOutput(EditorWindow& window, const std::string& label)
    {
        const std::vector<OutputChoice> choices = outputChoices();
        // Item ids are the index plus one, since a ComboBox uses id 0 for no selection: index 0
        // becomes id 1. The synchronous notification runs the editor's change handler before the
        // call returns, so a test can look at the comparing flag on its next line. A label that
        // matches no choice leaves the selection as it was.
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i].label == label)
                Inspect::outputBox(window.editor()).setSelectedId(int(i) + 1, juce::sendNotificationSync);
        ASSERT_EQ(window.processor().engine.getOutputIndex() >= 0, true);
    }

    static void showMixAnalysisPage(EditorWindow& window)
    {
        juce::TabbedComponent& tabs = Inspect::tabs(window.editor());
        // Finds the tab by the view it holds rather than by a fixed number, so adding or moving
        // pages does not break the tests.
        tabs.setCurrentTabIndex(testing::tabIndexOf(tabs, &Inspect::mixAnalysisView(window.editor())));
    }
};

// Searches depth first: each child is tested before its own children, and the first match ends the
// search. The parent itself is not tested. An empty predicate accepts every component of the type.
// The type cannot be deduced from the arguments, so callers have to name it.
template <typename ComponentType>
ComponentType* findChild(juce::Component& parent, const std::function<bool(ComponentType&)>& wanted = {})
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*>(child); typed != nullptr && (!wanted || wanted(*typed)))
            return typed;
        if (ComponentType* found = findChild<ComponentType>(*child, wanted))
            return found;
    }
    return nullptr;
}

/** Answers the framework's own file dialog (the one shown without a desktop chooser) with a file, as the user
    does: types its path and presses Open. The dialog's title is returned, empty when no dialog came. */
juce::String chooseInFileDialog(const juce::File& file)
{
    juce::FileChooserDialogBox* dialog = nullptr;
    // The dialog may appear only after some turns of the message loop, so this waits up to 5 s and
    // looks through the modal components on each turn. The dynamic_cast passes over modal
    // components of other kinds.
    testing::runMessageLoopUntil(
        [&] {
            for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(
                        juce::ModalComponentManager::getInstance()->getModalComponent(i)))
                    dialog = box;
            return dialog != nullptr;
        },
        5s);
    if (dialog == nullptr)
        return {};
    const juce::String title = dialog->getName();
    juce::FileBrowserComponent* browser = findChild<juce::FileBrowserComponent>(*dialog);
    if (browser == nullptr)
        return {};
    // The browser resolves the typed name against its current root, so both are needed: with the
    // name alone the dialog would answer with a file of that name in whatever folder it was
    // showing.
    browser->setRoot(file.getParentDirectory());
    browser->setFileName(file.getFileName());
    // The button is found by its English text, the one way to tell it from the other buttons in
    // the dialog here.
    juce::TextButton* open =
        findChild<juce::TextButton>(*dialog, [](juce::TextButton& b) { return b.getButtonText() == "Open"; });
    if (open == nullptr)
        return {};
    // triggerClick only posts the click. The dialog answers once the message loop runs again, so
    // the caller must run it before looking at the effect. The title was copied before, while the
    // dialog was surely there.
    open->triggerClick();
    return title;
}

// Reads the number in front of the last percent sign. \"Loading the stereo version... 12 %\" is
// cut to \"Loading the stereo version... 12\", then to what follows the last space, \"12\", giving
// 12. Taking the last space keeps the output name in the measuring texts out of the number.
int percentOf(const juce::String& text)
{
    return text.upToLastOccurrenceOf(" %", false, false).fromLastOccurrenceOf(" ", false, false).getIntValue();
}

TEST_F(StereoComparisonTest, DelayedFlacFoldDownIsResampledAlignedLevelMatchedAndPlayedAsB)
{
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    showMixAnalysisPage(window);
    const juce::File stereo = fileOf(Programme::get().delayedFlac);

    // Through the panel's load button and the file dialog it opens.
    Inspect::mixAnalysisView(window.editor()).onChooseStereoFile();
    // The callback has returned by now and the dialog is answered from here. The comparison starts
    // only when the posted click is handled, hence the wait for the comparing flag that follows.
    EXPECT_EQ(chooseInFileDialog(stereo), "Select the stereo version of the same title");
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return panel(window).comparing; }, 5s));
    // Either text is right: the job may or may not have sent its first report by the time the loop
    // stops.
    EXPECT_TRUE(panel(window).statusText == "Preparing..." || panel(window).statusText.endsWith(" %"));
    EXPECT_EQ(getFolderSetting("folderStereo", {}), stereo.getParentDirectory());

    // Every text the panel shows on the way, in order; loading runs 0..30 %, measuring 30..100 %.
    juce::StringArray seen;
    // Each flag lets its snapshot be taken once. In the assignments below the comma expression
    // takes the snapshot first and then yields true.
    bool loadingShot = false, measuringShot = false;
    const bool ended = testing::runMessageLoopUntil(
        [&] {
            // A text is recorded only when it differs from the last one. The panel is sampled
            // between turns of the message loop, so a short-lived text can be missed; the checks
            // after the loop therefore ask for rising percents and at least one text of each
            // stage, not for an exact list.
            const juce::String text = panel(window).statusText;
            if (seen.isEmpty() || seen[seen.size() - 1] != text)
                seen.add(text);
            if (!loadingShot && text.startsWith("Loading the stereo version... "))
                loadingShot = (window.snapshot("stereo_panel_loading"), true);
            if (!measuringShot && text.startsWith("Measuring the immersive render (") && percentOf(text) >= 50)
                measuringShot = (window.snapshot("stereo_panel_measuring"), true);
            return !panel(window).comparing;
        },
        60s);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(testing::runUntilJobsAreDone(10s));

    // The percents run over both stages as one scale. They may repeat but not fall, and 30 is
    // allowed on both sides of the change of stage: loading may end on it and measuring may start
    // on it.
    int lastPercent = -1;
    bool measuring = false;
    int loadingTexts = 0, measuringTexts = 0;
    for (const juce::String& text : seen)
    {
        // Skips the opening text and the final summary, neither of which carries a percent.
        if (text == "Preparing..." || !text.endsWith(" %"))
            continue;
        const int percent = percentOf(text);
        EXPECT_GE(percent, lastPercent) << text;
        lastPercent = percent;
        if (text.startsWith("Loading the stereo version... "))
        {
            // Once a measuring text has been seen, no loading text may follow it.
            EXPECT_FALSE(measuring) << text;
            EXPECT_LE(percent, 30) << text;
            ++loadingTexts;
        }
        else
        {
            EXPECT_TRUE(text.startsWith("Measuring the immersive render (Binaural (headphones))... ")) << text;
            EXPECT_GE(percent, 30) << text;
            EXPECT_LE(percent, 100) << text;
            measuring = true;
            ++measuringTexts;
        }
    }
    EXPECT_GT(loadingTexts, 0);
    EXPECT_GT(measuringTexts, 0);

    const StereoComparisonState& state = window.processor().stereoState;
    ASSERT_TRUE(state.comparison.ok) << state.comparison.error;
    ASSERT_NE(state.track, nullptr);
    EXPECT_TRUE(state.comparison.alignment.found);
    EXPECT_NEAR(state.comparison.alignment.offsetSeconds, stereoDelaySeconds, 0.003);
    // An exact comparison on purpose: for a new file the offset in use is the detected value
    // itself, with no rounding between them.
    EXPECT_EQ(state.offsetSeconds, state.comparison.alignment.offsetSeconds);
    EXPECT_FALSE(state.listenToStereo);

    const StereoComparisonPanelState& shown = panel(window);
    EXPECT_TRUE(shown.stereoLoaded);
    EXPECT_FALSE(shown.comparing);
    EXPECT_TRUE(shown.playbackAvailable);
    EXPECT_EQ(shown.immersiveDescription, "Quillon headphone (binaural) render of the ADM file");
    // Only the first two digits are given, because the detected offset may differ slightly: values
    // from 130 up to just under 140 ms all match, and the numeric check above sets the tighter
    // limit.
    EXPECT_TRUE(shown.statusText.contains("   |   44.1 kHz resampled to 48.0 kHz   |   detected offset 13"))
        << shown.statusText;
    EXPECT_TRUE(shown.statusText.contains("   |   level match: immersive ")) << shown.statusText;
    EXPECT_TRUE(shown.statusText.startsWith(juce::String(state.comparison.stereoName)));
    // Head-model monitoring: the immersive side is raised by the default correction of 5 dB.
    EXPECT_EQ(Inspect::monitoringMode(window.editor()), 1);
    EXPECT_EQ(shown.defaultLevelDb, 5.0f);
    EXPECT_TRUE(shown.statusText.contains("\nImmersive level adjusted by +5.0 dB from equal loudness: default"))
        << shown.statusText;
    // Computes the level match again from the loudness and true peak that the comparison reports,
    // with the 5 dB default as trim, and expects an identical result. A change of the default
    // correction has to be made here as well.
    EXPECT_EQ(state.comparison.levelMatch,
              computeLevelMatch(state.comparison.renderLoudness.integrated, state.comparison.stereoLoudness.integrated,
                                state.comparison.renderLoudness.truePeak, state.comparison.stereoLoudness.truePeak,
                                -1.0f, 5.0f));
    window.snapshot("stereo_panel_result");

    // A/B to B through the panel.
    PlaybackEngine& engine = window.processor().engine;
    juce::TextButton& ab = Inspect::abButton(window.editor());
    EXPECT_TRUE(ab.isVisible());
    EXPECT_EQ(ab.getButtonText(), "A: IMMERSIVE");
    Inspect::mixAnalysisView(window.editor()).onListenStereoChanged(true);
    EXPECT_TRUE(engine.hasStereoReference());
    EXPECT_TRUE(engine.listenToReference.load());
    // The player counts the offset in frames at 48 kHz: an offset of exactly 0.137 s becomes 6576.
    // The first check ties it to the state, the second to the delay that was written into the
    // file.
    EXPECT_EQ(engine.referenceOffsetFrames.load(), std::llround(state.offsetSeconds * 48000.0));
    EXPECT_NEAR(double(engine.referenceOffsetFrames.load()), stereoDelaySeconds * 48000.0, 0.003 * 48000.0);
    // The player's trims only ever lower a side: a gain of -3 dB is passed on as -3, while a gain
    // of +2 dB becomes 0.
    EXPECT_FLOAT_EQ(engine.getTrimADb(), std::min(0.0f, state.comparison.levelMatch.gainA));
    EXPECT_FLOAT_EQ(engine.getTrimBDb(), std::min(0.0f, state.comparison.levelMatch.gainB));
    EXPECT_EQ(ab.getButtonText(), "B: STEREO");
    EXPECT_EQ(ab.findColour(juce::TextButton::textColourOffId), ThemeColours::violet);
    EXPECT_TRUE(panel(window).listenToStereo);
    window.snapshot("header_ab_button_stereo");

    // The header's button goes back to A.
    ab.triggerClick();
    // The click is posted, not run at once, so the message loop has to turn before the switch back
    // to A can be seen.
    testing::runMessageLoopFor(20ms);
    EXPECT_FALSE(engine.listenToReference.load());
    EXPECT_EQ(ab.getButtonText(), "A: IMMERSIVE");
    EXPECT_EQ(ab.findColour(juce::TextButton::textColourOffId), ThemeColours::accent);
}

// What a cancelled job leaves: nothing. The old job's progress would break the rise of the new job's percents,
// its result would name the other file, and after a removal or a closed editor the processor would hold a track.
TEST_F(StereoComparisonTest, NothingOfACancelledJobReachesThePanelTheProcessorOrThePlayer)
{
    enum class Cancel { newStart, remove, closeEditor };
    // Each way to cancel gets a window of its own, so nothing left by one round can hide a fault
    // in the next. The trace prints the enum's value: 0 for a new start, 1 for removal, 2 for the
    // closed editor.
    for (const Cancel cancel : {Cancel::newStart, Cancel::remove, Cancel::closeEditor})
    {
        SCOPED_TRACE(int(cancel));
        EditorWindow window(true, 1100, 700);
        openProgramme(window);
        startAndWaitForProgress(window, fileOf(Programme::get().delayedFlac));
        // Both references point into the processor, which outlives the editor, so they stay valid
        // in the round that closes it.
        const StereoComparisonState& state = window.processor().stereoState;
        PlaybackEngine& engine = window.processor().engine;

        if (cancel == Cancel::newStart)
        {
            const juce::File second = fileOf(Programme::get().alignedWave);
            // Starts the second file while the first is still being worked on, with no removal in
            // between: the start itself has to cancel the old job.
            Inspect::startStereoComparison(window.editor(), second, false);
            juce::StringArray seen;
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&] {
                    const juce::String text = panel(window).statusText;
                    if (seen.isEmpty() || seen[seen.size() - 1] != text)
                        seen.add(text);
                    return !panel(window).comparing;
                },
                60s));
            ASSERT_TRUE(testing::runUntilJobsAreDone(30s));
            // The new start resets the text before the message loop turns again, so the first text
            // recorded must be this one. A percent here would come from the old job.
            EXPECT_EQ(seen[0], "Preparing...");
            int lastPercent = -1;
            for (const juce::String& text : seen)
                if (text.endsWith(" %"))
                {
                    EXPECT_GE(percentOf(text), lastPercent) << text;
                    lastPercent = percentOf(text);
                }
            ASSERT_TRUE(state.comparison.ok);
            EXPECT_EQ(juce::String(state.comparison.stereoName), second.getFileName());
            // This version is already at 48 kHz, so the summary must not mention resampling. That
            // also tells it from the 44.1 kHz file of the cancelled job.
            EXPECT_EQ(state.comparison.stereoFileRate, 48000.0);
            EXPECT_NEAR(state.offsetSeconds, 0.0, 0.003);
            EXPECT_FALSE(panel(window).statusText.contains("resampled")) << panel(window).statusText;
            continue;
        }

        if (cancel == Cancel::remove)
        {
            Inspect::mixAnalysisView(window.editor()).onRemoveStereo();
            EXPECT_FALSE(panel(window).comparing);
            EXPECT_TRUE(panel(window).statusText.isEmpty());
        }
        else
        {
            window.closeEditor();
        }
        // Waits for the cancelled job to end before looking, so that a result it might still
        // deliver would have had its chance to arrive.
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
        EXPECT_EQ(state.track, nullptr);
        EXPECT_FALSE(state.comparison.ok);
        EXPECT_FALSE(engine.hasStereoReference());
        // The panel and the button belong to an editor, so the round that closed it needs a new
        // one. The short run of the message loop afterwards lets late messages through before the
        // panel is read.
        if (cancel == Cancel::closeEditor)
            window.reopenEditor();
        testing::runMessageLoopFor(20ms);
        EXPECT_FALSE(panel(window).stereoLoaded);
        EXPECT_FALSE(panel(window).comparing);
        EXPECT_TRUE(panel(window).statusText.isEmpty()) << panel(window).statusText;
        EXPECT_FALSE(Inspect::abButton(window.editor()).isVisible());
    }
}

// A comparison of the loaded version asked for while a newly chosen file is read (the output changes, or a
// binaural render ends with a new headphone level) compares the chosen file again, never the version before it.
TEST_F(StereoComparisonTest, AFileBeingReadIsComparedAgainWhenTheOutputOrTheHeadphoneLevelChanges)
{
    enum class Trigger
    {
        outputChange,
        renderEnd
    };
    struct Case
    {
        const char* name;
        Trigger trigger;
        bool earlierVersion;
    };
    // Two cases start with a finished comparison of another file, which could wrongly be measured
    // again; the third has no earlier version to fall back on. The names appear in the failure
    // trace.
    for (const Case& c : {Case{"output_change_after_a_version", Trigger::outputChange, true},
                          Case{"render_end_after_a_version", Trigger::renderEnd, true},
                          Case{"output_change_while_the_first_file_is_read", Trigger::outputChange, false}})
    {
        SCOPED_TRACE(c.name);
        EditorWindow window(true, 1100, 700);
        if (c.earlierVersion)
            openAndCompare(window);
        else
            openProgramme(window);
        const juce::File chosen = fileOf(Programme::get().alignedWave);
        // The chosen file is still being read when this returns, so the processor does not hold
        // its track yet. The trigger below falls into exactly that gap.
        startAndWaitForProgress(window, chosen);
        if (c.trigger == Trigger::outputChange)
            selectOutput(window, "5.1");
        else
            Inspect::handleRenderResult(window.editor(), Inspect::binauralCalibration(window.editor()));
        // The trigger must leave a comparison running rather than only cancel the one that was
        // under way.
        EXPECT_TRUE(panel(window).comparing);
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));

        const StereoComparisonState& state = window.processor().stereoState;
        ASSERT_TRUE(state.comparison.ok) << state.comparison.error;
        ASSERT_NE(state.track, nullptr);
        EXPECT_EQ(juce::String(state.track->name), chosen.getFileName());
        EXPECT_EQ(juce::String(state.comparison.stereoName), chosen.getFileName());
        // Shows which render was measured: after the output change it has to be the new output,
        // otherwise the comparison would describe one that is no longer selected.
        EXPECT_EQ(state.comparison.renderOutput,
                  c.trigger == Trigger::outputChange ? "5.1" : "Binaural (headphones)");
        // Taken on as a new file: its own offset (it is in time), listening on the immersive side.
        EXPECT_NEAR(state.offsetSeconds, 0.0, 0.003);
        EXPECT_FALSE(state.listenToStereo);
        EXPECT_TRUE(window.processor().engine.hasStereoReference());
        EXPECT_TRUE(panel(window).statusText.startsWith(chosen.getFileName() + "   |   ")) << panel(window).statusText;
        EXPECT_FALSE(panel(window).comparing);
    }
}

TEST_F(StereoComparisonTest, AFailureAfterASuccessKeepsTheEarlierComparisonInTheProcessorAndInAB)
{
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    showMixAnalysisPage(window);

    // A failure as the first comparison: the panel says why, nothing is loaded.
    compare(window, fileOf(Programme::get().notAudio));
    EXPECT_TRUE(panel(window).statusText.startsWith("Comparison unavailable: ")) << panel(window).statusText;
    EXPECT_FALSE(panel(window).stereoLoaded);
    EXPECT_FALSE(panel(window).comparing);
    EXPECT_EQ(window.processor().stereoState.track, nullptr);

    compare(window, fileOf(Programme::get().delayedFlac));
    ASSERT_TRUE(window.processor().stereoState.comparison.ok);
    Inspect::mixAnalysisView(window.editor()).onListenStereoChanged(true);
    // Name and offset are copied by value, since the state they come from is the very thing the
    // failed comparison must leave alone.
    const std::string name = window.processor().stereoState.comparison.stereoName;
    const std::int64_t frames = window.processor().engine.referenceOffsetFrames.load();

    compare(window, fileOf(Programme::get().notAudio));
    const StereoComparisonState& state = window.processor().stereoState;
    // The panel shows the new failure while the processor and the player keep the earlier version:
    // the text and the loaded state are checked separately because they now speak of different
    // files.
    EXPECT_TRUE(panel(window).statusText.startsWith("Comparison unavailable: ")) << panel(window).statusText;
    EXPECT_TRUE(panel(window).stereoLoaded);
    EXPECT_TRUE(state.comparison.ok);
    EXPECT_EQ(state.comparison.stereoName, name);
    EXPECT_TRUE(state.listenToStereo);
    EXPECT_TRUE(window.processor().engine.hasStereoReference());
    EXPECT_TRUE(window.processor().engine.listenToReference.load());
    EXPECT_EQ(window.processor().engine.referenceOffsetFrames.load(), frames);
    EXPECT_TRUE(Inspect::abButton(window.editor()).isVisible());
    window.snapshot("stereo_panel_failure");

    // The next success replaces the failure text with the summary.
    compare(window, fileOf(Programme::get().delayedFlac));
    EXPECT_TRUE(panel(window).statusText.startsWith(juce::String(name) + "   |   "));
}

TEST_F(StereoComparisonTest, AStereoFileCutShortSaysSoInThePanelInBothLanguages)
{
    // The aligned version with the second half of its bytes missing (a download broken off): it holds about 10 s
    // of the 20 s its header declares.
    const std::string whole = testing::readWholeFile(Programme::get().alignedWave.path());
    // 24-bit stereo at 48 kHz takes 288000 bytes a second, so the header is a tiny share of the
    // file and half the bytes hold about half the 20 s. The 0.01 s tolerance below is worth 2880
    // bytes, which leaves room for it.
    const auto cut = testing::TemporaryFile::withBytes(whole.substr(0, whole.size() / 2), ".wav");
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    showMixAnalysisPage(window);
    compare(window, fileOf(cut));
    const StereoComparisonState& state = window.processor().stereoState;
    ASSERT_TRUE(state.comparison.ok) << state.comparison.error;
    EXPECT_NEAR(state.comparison.stereoDurationSeconds, programmeSeconds / 2.0, 0.01);
    EXPECT_TRUE(panel(window).statusText.contains("48.0 kHz   |   truncated: 10.0 s of 20.0 s   |   "))
        << panel(window).statusText;
    window.snapshot("stereo_panel_truncated");
    window.editor().setLanguage(1);
    // Text with accents has to go through fromUTF8: the plain String constructor expects ASCII.
    EXPECT_TRUE(panel(window).statusText.contains(juce::String::fromUTF8("   |   tronqué : 10.0 s sur 20.0 s   |   ")))
        << panel(window).statusText;
    window.editor().setLanguage(0);
}

/** The file's samples with their sign turned over, as a version whose polarity was inverted. */
testing::TemporaryFile invertedCopy(const testing::TemporaryFile& source)
{
    testing::TemporaryFile target(".wav");
    juce::WavAudioFormat wav;
    // The reader takes over the raw stream, and the true tells the format to delete that stream if
    // it cannot open it, so releasing the pointer leaks nothing.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(fileOf(source).createInputStream().release(), true));
    if (reader == nullptr)
        return target;
    juce::AudioBuffer<float> buffer(int(reader->numChannels), int(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // A gain of -1 flips the sign and leaves each sample's magnitude, so loudness and timing stay
    // as they were and polarity is the only difference between the two files.
    buffer.applyGain(-1.0f);
    auto stream = fileOf(target).createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.release(), reader->sampleRate, reader->numChannels, 24, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    return target;
}

TEST_F(StereoComparisonTest, APolarityInvertedVersionIsAlignedAndSaidToBeInvertedInThePanelAndTheReport)
{
    // Made outside the loop because the cases keep pointers to the files, and because it has to
    // exist until the last comparison has read it.
    const testing::TemporaryFile inverted = invertedCopy(Programme::get().alignedWave);
    struct Case
    {
        const testing::TemporaryFile* file;
        bool inverted;
    };
    // The version with normal polarity runs as the control: the same checks then show that the
    // wording is absent when it should be, not only present when it should be.
    for (const Case& c : {Case{&Programme::get().alignedWave, false}, Case{&inverted, true}})
    {
        SCOPED_TRACE(c.inverted);
        EditorWindow window(true, 1100, 700);
        openProgramme(window);
        compare(window, fileOf(*c.file));
        const StereoComparisonState& state = window.processor().stereoState;
        ASSERT_TRUE(state.comparison.ok) << state.comparison.error;
        ASSERT_TRUE(state.comparison.alignment.found);
        EXPECT_EQ(state.comparison.alignment.polarityInverted, c.inverted);
        // Tighter than the 3 ms used elsewhere: 0.5 ms is 24 frames at 48 kHz. Flipping the sign
        // must not move the detected position.
        EXPECT_NEAR(state.comparison.alignment.offsetSeconds, 0.0, 0.0005);
        EXPECT_EQ(panel(window).statusText.contains(" ms (polarity inverted)   |   "), c.inverted)
            << panel(window).statusText;

        std::string shownOffset;
        for (const MixMetric& metric : Inspect::buildFullMixReport(window.editor()).comparisonMetrics)
            if (metric.key == "stereo.offset")
                shownOffset = metric.value.en;
        EXPECT_EQ(shownOffset.find("); polarity inverted") != std::string::npos, c.inverted) << shownOffset;

        window.editor().setLanguage(1);
        EXPECT_EQ(panel(window).statusText.contains(juce::String::fromUTF8(" ms (polarité inversée)   |   ")),
                  c.inverted)
            << panel(window).statusText;
        window.editor().setLanguage(0);
    }
}

TEST_F(StereoComparisonTest, TheMixReportCarriesTheComparisonThroughAFailureUntilItIsRemoved)
{
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    // The window may have made its base report by itself already. The job is started only if it
    // has not, since the comparison's metrics are added to that report.
    if (!Inspect::baseMixReport(window.editor()).valid)
    {
        Inspect::startMixReportJob(window.editor());
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
    }
    ASSERT_TRUE(Inspect::baseMixReport(window.editor()).valid);
    const MixAnalysisView& view = Inspect::mixAnalysisView(window.editor());
    EXPECT_FALSE(view.getReport().hasComparison);

    compare(window, fileOf(Programme::get().delayedFlac));
    ASSERT_TRUE(view.getReport().hasComparison);
    // Joins the values anew on each call, so two calls can be compared to see whether the report
    // on the page has changed.
    const auto shownMetrics = [&] {
        juce::StringArray texts;
        for (const MixMetric& metric : view.getReport().comparisonMetrics)
            texts.add(juce::String(metric.value.en));
        return texts.joinIntoString("|");
    };
    // A trim changes the level match, and the page's report follows at once.
    const juce::String before = shownMetrics();
    Inspect::mixAnalysisView(window.editor()).onTrimNudge(-3.0f);
    EXPECT_NE(shownMetrics(), before);

    compare(window, fileOf(Programme::get().notAudio));
    // Checks both the report the page holds and one built afresh, so a stale page cannot pass for
    // a kept comparison.
    EXPECT_TRUE(view.getReport().hasComparison);
    EXPECT_TRUE(Inspect::buildFullMixReport(window.editor()).hasComparison);

    Inspect::mixAnalysisView(window.editor()).onRemoveStereo();
    EXPECT_FALSE(view.getReport().hasComparison);
    EXPECT_FALSE(Inspect::buildFullMixReport(window.editor()).hasComparison);
}

TEST_F(StereoComparisonTest, AnOutputChangeMeasuresAgainAndKeepsOffsetSideSwitchAndTrim)
{
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    // Without a stereo version an output change starts nothing.
    selectOutput(window, "7.1.4");
    EXPECT_FALSE(panel(window).comparing);

    compare(window, fileOf(Programme::get().delayedFlac));
    const StereoComparisonState& state = window.processor().stereoState;
    ASSERT_TRUE(state.comparison.ok);
    EXPECT_EQ(state.comparison.renderOutput, "7.1.4");
    MixAnalysisView& view = Inspect::mixAnalysisView(window.editor());
    // Moves the side, offset, level match switch and trim away from their starting values. Left at
    // their defaults, values that were kept could not be told from values that were reset.
    view.onListenStereoChanged(true);
    view.onOffsetNudge(10.0);
    view.onLevelMatchChanged(false);
    view.onTrimNudge(0.5f);
    const double offset = state.offsetSeconds;
    // A copy of the shared pointer. The pointer comparison later shows that the same decoded track
    // is used again, not an equal one read a second time.
    const auto track = state.track;

    selectOutput(window, "5.1");
    EXPECT_TRUE(panel(window).comparing);
    ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
    ASSERT_TRUE(state.comparison.ok);
    EXPECT_EQ(state.comparison.renderOutput, "5.1");
    EXPECT_EQ(state.track, track);
    EXPECT_EQ(state.offsetSeconds, offset);
    EXPECT_TRUE(state.listenToStereo);
    EXPECT_FALSE(state.levelMatched);
    EXPECT_FLOAT_EQ(state.trimDb, 0.5f);
    // On speaker outputs the default correction is 0, so the effective trim equals the user's 0.5
    // dB. On the headphone output with its 5 dB default it would be 5.5.
    EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, 0.5f);
    EXPECT_TRUE(panel(window).statusText.contains("(5.1)")) << panel(window).statusText;
    // Level match off: the summary still shows it, the player's trims are 0 and no adjustment line shows.
    EXPECT_FALSE(panel(window).statusText.contains("\n"));
    EXPECT_EQ(window.processor().engine.getTrimADb(), 0.0f);
    EXPECT_EQ(window.processor().engine.getTrimBDb(), 0.0f);
}

TEST_F(StereoComparisonTest, ARecreatedEditorShowsTheStateAtOnceWithoutAJob)
{
    EditorWindow window(true, 1100, 700);
    openAndCompare(window);
    Inspect::mixAnalysisView(window.editor()).onListenStereoChanged(true);
    // A copy, because the view that owns the text goes with the old editor.
    const juce::String summary = panel(window).statusText;

    window.reopenEditor();
    // The new window restores the file (its metadata, analysis and render run again) but starts no comparison:
    // the panel shows the processor's state at once and keeps it once those jobs have ended.
    const StereoComparisonPanelState& shown = panel(window);
    EXPECT_TRUE(shown.stereoLoaded);
    EXPECT_FALSE(shown.comparing);
    EXPECT_TRUE(shown.listenToStereo);
    EXPECT_EQ(shown.statusText, summary);
    EXPECT_EQ(Inspect::abButton(window.editor()).getButtonText(), "B: STEREO");
    EXPECT_TRUE(Inspect::abButton(window.editor()).isVisible());
    ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
    EXPECT_FALSE(panel(window).comparing);
    EXPECT_TRUE(panel(window).listenToStereo);
    EXPECT_TRUE(panel(window).stereoLoaded);
}

TEST_F(StereoComparisonTest, ALanguageSwitchRewritesTheSummaryDescriptionAndButton)
{
    EditorWindow window(true, 1100, 700);
    openAndCompare(window);
    window.editor().setLanguage(1);
    // This reference follows the view, so it shows the French texts that setLanguage wrote without
    // any further wait.
    const StereoComparisonPanelState& shown = panel(window);
    EXPECT_TRUE(shown.statusText.contains(juce::String::fromUTF8("44.1 kHz rééchantillonné en 48.0 kHz")))
        << shown.statusText;
    EXPECT_TRUE(shown.statusText.contains(juce::String::fromUTF8("décalage détecté 13"))) << shown.statusText;
    EXPECT_EQ(shown.immersiveDescription,
              juce::String::fromUTF8("rendu casque (binaural) de l'ADM calculé par Quillon"));
    EXPECT_EQ(Inspect::abButton(window.editor()).getButtonText(), "A : IMMERSIF");
    Inspect::mixAnalysisView(window.editor()).onListenStereoChanged(true);
    EXPECT_EQ(Inspect::abButton(window.editor()).getButtonText(), juce::String::fromUTF8("B : STÉRÉO"));
    window.snapshot("header_ab_button_stereo_french");
    window.editor().setLanguage(0);
}

TEST_F(StereoComparisonTest, AChoiceBeforeTheAnalysisHasEndedAsksForTheFileFirst)
{
    const juce::String hint = "Load an ADM file first and wait for the audio analysis to finish.";
    {
        EditorWindow window(true);
        Inspect::startStereoComparison(window.editor(), fileOf(Programme::get().delayedFlac), false);
        EXPECT_EQ(panel(window).statusText, hint);
        EXPECT_FALSE(panel(window).comparing);
        // Lets the message loop run to show that no job was started whose result would replace the
        // hint.
        testing::runMessageLoopFor(50ms);
        EXPECT_EQ(panel(window).statusText, hint);
    }
    {
        EditorWindow window(false);
        openProgramme(window);
        AudioAnalysis unfinished;
        // Replaces the finished analysis inside the editor with a default-constructed one. The
        // file is loaded, so the refusal comes from the state of the analysis and not from a
        // missing file.
        Inspect::audioAnalysis(window.editor()) = std::make_shared<const AudioAnalysis>(unfinished);
        Inspect::startStereoComparison(window.editor(), fileOf(Programme::get().delayedFlac), false);
        EXPECT_EQ(panel(window).statusText, hint);
        EXPECT_FALSE(panel(window).comparing);
    }
}

TEST_F(StereoComparisonTest, OnlyARegularFileIsTakenFromTheChooser)
{
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    testing::TemporaryFolder folder;
    // The name ends in .wav so that the extension cannot be the reason for turning it down. A FIFO
    // exists as a path, but opening it to read would block until something writes to it.
    const juce::File fifo(juce::String((folder.path() / "stereo.wav").string()));
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    Inspect::mixAnalysisView(window.editor()).onChooseStereoFile();
    ASSERT_FALSE(chooseInFileDialog(fifo).isEmpty());
    testing::runMessageLoopFor(50ms);
    // The dialog has closed with the FIFO as its answer, which the editor turns down.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE(panel(window).comparing);
    EXPECT_TRUE(panel(window).statusText.isEmpty());
    // The folder is remembered only for a file that was accepted, so the FIFO's folder must not
    // have been stored.
    EXPECT_NE(getFolderSetting("folderStereo", {}), fifo.getParentDirectory());
}

TEST_F(StereoComparisonTest, TrimNudgesDefaultAndEqualLoudnessPerMonitoringMode)
{
    EditorWindow window(true, 1100, 700);
    openAndCompare(window);
    const StereoComparisonState& state = window.processor().stereoState;
    MixAnalysisView& view = Inspect::mixAnalysisView(window.editor());

    // One row for each monitoring mode: the output and HRTF that lead to it, the mode number
    // expected, and the default correction in dB expected with it.
    struct Mode
    {
        std::string output;
        std::string hrtf;
        int mode;
        float correction;
    };
    // Each step changes the output, which measures the render again for the new mode.
    for (const Mode& m : {Mode{"Binaural (headphones)", "", 1, 5.0f}, Mode{"7.1.4", "", 0, 0.0f},
                          Mode{"Binaural (headphones)", "builtin:sadie-ii-ku100", 2, 6.0f}})
    {
        SCOPED_TRACE(m.mode);
        // Set before the output, so that the comparison started by the output change already uses
        // this HRTF. An empty string returned means no error.
        ASSERT_EQ(window.processor().engine.setHrtf(m.hrtf), "");
        selectOutput(window, m.output);
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
        ASSERT_EQ(Inspect::monitoringMode(window.editor()), m.mode);
        EXPECT_EQ(panel(window).defaultLevelDb, m.correction);

        view.onTrimDefault();
        // The stored trim counts from the mode's default, and the level match holds the sum of
        // both. With a correction of 5 dB, a stored 0 gives 5 in effect, and equal loudness needs
        // a stored -5 to reach 0.
        EXPECT_EQ(state.trimDb, 0.0f);
        EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, m.correction);
        EXPECT_FLOAT_EQ(panel(window).immersiveLevelDb, m.correction);
        EXPECT_EQ(panel(window).statusText.contains("default correction for headphone renders"), m.mode != 0);

        view.onTrimEqualLoudness();
        EXPECT_FLOAT_EQ(state.trimDb, -m.correction);
        EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, 0.0f);
        EXPECT_FALSE(panel(window).statusText.contains("\n"));

        // Sixty steps of 0.5 dB are 30 dB, more than the whole range of 24, so the limit is surely
        // reached. The limit applies to the sum: with a correction of 5 the stored trim stops at 7
        // going up and at -17 going down, while the effective trim stops at 12 and -12.
        for (int i = 0; i < 60; ++i)
            view.onTrimNudge(0.5f);
        EXPECT_FLOAT_EQ(state.trimDb, 12.0f - m.correction);
        EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, 12.0f);
        EXPECT_TRUE(panel(window).statusText.endsWith("(set by ear).")) << panel(window).statusText;
        for (int i = 0; i < 60; ++i)
            view.onTrimNudge(-0.5f);
        EXPECT_FLOAT_EQ(state.trimDb, -12.0f - m.correction);
        EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, -12.0f);
        // The player follows the matched trims while the level match is on.
        EXPECT_FLOAT_EQ(window.processor().engine.getTrimADb(), std::min(0.0f, state.comparison.levelMatch.gainA));
        // Puts the stored trim back to 0 so that the next mode starts from its own default.
        view.onTrimDefault();
    }
}

TEST_F(StereoComparisonTest, OffsetNudgesAccumulateAndAutoReturnsToTheDetectedOffset)
{
    EditorWindow window(true, 1100, 700);
    openAndCompare(window);
    const StereoComparisonState& state = window.processor().stereoState;
    PlaybackEngine& engine = window.processor().engine;
    MixAnalysisView& view = Inspect::mixAnalysisView(window.editor());
    const double detected = state.comparison.alignment.offsetSeconds;
    // Thirty steps of -10 ms take off 0.3 s, which carries the offset through zero: from about 137
    // ms to about -163 ms, or near -7824 frames. The nudges therefore have to add up without
    // stopping at zero.
    for (int i = 0; i < 30; ++i)
        view.onOffsetNudge(-10.0);
    EXPECT_NEAR(state.offsetSeconds, detected - 0.3, 1e-9);
    EXPECT_NEAR(panel(window).offsetMs, (detected - 0.3) * 1000.0, 1e-6);
    EXPECT_EQ(engine.referenceOffsetFrames.load(), std::llround((detected - 0.3) * 48000.0));
    // The summary keeps the detected offset, not the user's.
    EXPECT_TRUE(panel(window).statusText.contains("detected offset 13")) << panel(window).statusText;
    view.onOffsetAuto();
    // Equal to the detected value exactly: the automatic offset restores the stored result and
    // does not undo the nudges one by one, which could leave a rounding error.
    EXPECT_EQ(state.offsetSeconds, detected);
    EXPECT_EQ(engine.referenceOffsetFrames.load(), std::llround(detected * 48000.0));
}

TEST_F(StereoComparisonTest, TheABButtonShowsWithAComparisonAndAnOpenPlayerAndWidensTheTransportRow)
{
    {
        // A comparison without the programme open in the player: no listening, no button.
        EditorWindow window(true, 1100, 700);
        // The comparison itself works without the player, so it succeeds here. What is missing is
        // the means to listen, and that alone must hide the button.
        openAndCompare(window, false);
        EXPECT_FALSE(panel(window).playbackAvailable);
        EXPECT_TRUE(panel(window).immersiveDescription.isEmpty());
        EXPECT_FALSE(Inspect::abButton(window.editor()).isVisible());
    }
    EditorWindow window(true, 1100, 700);
    openProgramme(window);
    juce::TextButton& ab = Inspect::abButton(window.editor());
    const juce::Label& transportLabel = Inspect::transportInfoLabel(window.editor());
    EXPECT_FALSE(ab.isVisible());
    // Noted while the button is hidden. The label has to move right when the button takes its
    // place in the row, and come back to exactly this position once the version is removed.
    const int labelXBefore = transportLabel.getX();
    compare(window, fileOf(Programme::get().delayedFlac));
    EXPECT_TRUE(ab.isVisible());
    EXPECT_FALSE(ab.getBounds().isEmpty());
    EXPECT_GT(transportLabel.getX(), labelXBefore);
    EXPECT_EQ(ab.getTooltip(), "Switch between the immersive mix and the stereo version (level-matched)");
    Inspect::mixAnalysisView(window.editor()).onRemoveStereo();
    EXPECT_FALSE(ab.isVisible());
    EXPECT_EQ(transportLabel.getX(), labelXBefore);
}

TEST_F(StereoComparisonTest, ThePluginComparesOnTheSpeakerLayoutAndNeverWritesThePlayer)
{
    EditorWindow window(false, 1100, 700);
    openAndCompare(window);
    const StereoComparisonState& state = window.processor().stereoState;
    PlaybackEngine& engine = window.processor().engine;
    // The processor in this window is not the standalone program's, so the comparison runs on the
    // speaker layout. Its default correction is 0, which is why the nudge of -3 dB below shows up
    // unchanged as the effective trim.
    EXPECT_EQ(state.comparison.renderOutput, "7.1.4");
    EXPECT_EQ(Inspect::monitoringMode(window.editor()), 0);
    EXPECT_FALSE(panel(window).playbackAvailable);
    EXPECT_FALSE(Inspect::abButton(window.editor()).isVisible());

    MixAnalysisView& view = Inspect::mixAnalysisView(window.editor());
    view.onListenStereoChanged(true);
    view.onOffsetNudge(10.0);
    view.onTrimNudge(-3.0f);
    EXPECT_TRUE(state.listenToStereo);
    EXPECT_FLOAT_EQ(state.comparison.levelMatch.trim, -3.0f);
    // The user's choices reach the processor's state, as the lines above show, while each value
    // the player holds stays where it began.
    EXPECT_FALSE(engine.hasStereoReference());
    EXPECT_FALSE(engine.listenToReference.load());
    EXPECT_EQ(engine.referenceOffsetFrames.load(), 0);
    EXPECT_EQ(engine.getTrimADb(), 0.0f);
    EXPECT_EQ(engine.getTrimBDb(), 0.0f);
}

// The standalone program's own window (the framework's wrapper and its device manager) on a JACK server's dummy
// backend: the programme opened from the window, the stereo version chosen through the panel, then played as B
// through the device, which the stereo side's meter hears.
TEST(StereoComparisonOnJack, TheStereoVersionIsComparedThenPlayedAsBThroughTheDevice)
{
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display: run under xvfb-run";
    if (!testing::DummyJackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (scripts/install-deps.sh installs jackd2)";
    testing::initialiseGui();
    testing::TemporarySettings settings;
    // The checks below and the file dialog helper look for English texts, so the language is fixed
    // before the window is made.
    setSetting("language", "en");
    setSetting("hrtfFile", "");
    testing::TemporaryFolder folder;
    // Declared outside the inner block, so the window and its device are gone before the server
    // stops.
    testing::DummyJackServer server(folder.path());
    ASSERT_TRUE(server.isRunning()) << "the JACK server did not start";
    const Programme& programme = Programme::get();

    const auto properties = testing::jackDeviceSettings(folder.path());
    // Has to exist before the window, because the window makes the processor, which takes its
    // wrapper type at that moment. It stays in force until after the window is gone.
    const testing::StandaloneWrapperScope standalone;
    {
        auto window =
            std::make_unique<juce::StandaloneFilterWindow>("Quillon", juce::Colours::black, properties.get(), false);
        window->setVisible(true);
        auto* processor = dynamic_cast<QuillonAudioProcessor*>(window->getAudioProcessor());
        ASSERT_NE(processor, nullptr);
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor->getActiveEditor() != nullptr; }, 5s));
        auto& editor = *dynamic_cast<QuillonAudioProcessorEditor*>(processor->getActiveEditor());
        juce::AudioDeviceManager& devices = window->getDeviceManager();
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return devices.getCurrentAudioDevice() != nullptr; }, 10s));
        EXPECT_EQ(devices.getCurrentAudioDeviceType(), "JACK");

        Inspect::loadFile(editor, fileOf(programme.file));
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
        std::shared_ptr<const AudioAnalysis>& analysis = Inspect::audioAnalysis(editor);
        if (analysis == nullptr || !analysis->ok)
        {
            // A window without its own audio analysis stage: the stage's result handed in.
            analysis = std::make_shared<const AudioAnalysis>(programme.analysed.analysis);
            std::string error;
            ASSERT_TRUE(processor->loadPlaybackFile(programme.file.utf8(), analysis, programme.analysed.spatial, error))
                << error;
        }
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor->engine.isRenderEnabled(); }, 10s));

        MixAnalysisView& view = Inspect::mixAnalysisView(editor);
        view.onChooseStereoFile();
        ASSERT_FALSE(chooseInFileDialog(fileOf(programme.delayedFlac)).isEmpty());
        // Two waits in this order: right after the dialog the flag is still false, so waiting only
        // for it to become false would end at once, before the comparison has started.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return view.getPanelState().comparing; }, 5s));
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return !view.getPanelState().comparing; }, 60s));
        // This reference points into the processor, which the window owns, so it must not be used
        // after the window is reset.
        const StereoComparisonState& state = processor->stereoState;
        ASSERT_TRUE(state.comparison.ok) << state.comparison.error;
        EXPECT_TRUE(view.getPanelState().statusText.contains("44.1 kHz resampled to 48.0 kHz"));
        EXPECT_NEAR(state.comparison.alignment.offsetSeconds, stereoDelaySeconds, 0.003);

        juce::TextButton& ab = Inspect::abButton(editor);
        ASSERT_TRUE(ab.isVisible());
        ab.triggerClick();
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return ab.getButtonText() == "B: STEREO"; }, 2s));
        EXPECT_EQ(processor->engine.referenceOffsetFrames.load(), std::llround(state.offsetSeconds * 48000.0));
        EXPECT_TRUE(processor->engine.listenToReference.load());

        // Playing B through the device: the stereo side's meter hears the stereo version.
        EXPECT_FALSE(processor->engine.isRateMismatched());
        processor->engine.play();
        ASSERT_TRUE(processor->engine.isPlaying());
        // The version starts with 137 ms of silence and the device delivers blocks in its own
        // time, so the meter is polled for up to 10 s instead of being read once.
        EXPECT_TRUE(testing::runMessageLoopUntil(
            [&] { return processor->engine.getMeterSnapshot().referenceMomentary > -70.0f; }, 10s))
            << processor->engine.getMeterSnapshot().referenceMomentary;
        // The order of the shutdown: the engine stops first, then the wrapper stops feeding the
        // processor from the device, and only then is the window destroyed together with its
        // processor. The final wait shows that no job is left running without them.
        processor->engine.stop();
        window->pluginHolder->stopPlaying();
        window.reset();
        EXPECT_TRUE(testing::runUntilJobsAreDone(30s));
    }
}
} // namespace
} // namespace quillon

// The stereo version of the same title in the real window: a generated 7.1.4 bed with a moving object, its own
// fold-down written as a 44.1 kHz FLAC that starts 137 ms late, compared through the comparison job; the panel's
// progress and summary, A/B in the player, cancellation, failures, the output change, a re-created editor, the
// trim and the A/B button, in both deliverables.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "editor/theme.h"
#include "editor_harness.h"
#include "engine/background_job_registry.h"
#include "engine/level_match.h"
#include "engine/offline_render.h"
#include "support/analysed_file.h"
#include "support/bed_and_objects_file.h"
#include "support/temporary_file.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using testing::EditorWindow;
using Inspect = EditorInspection;

constexpr double programmeSeconds = 20.0;
constexpr double stereoDelaySeconds = 0.137;

/** The programme, its analysis and its stereo versions, made once for the whole test program. */
struct Programme
{
    testing::TemporaryFile file;
    testing::AnalysedFile analysed;
    testing::TemporaryFile delayedFlac{".flac"};
    testing::TemporaryFile alignedWave{".wav"};
    testing::TemporaryFile notAudio = testing::TemporaryFile::withBytes(std::string(4096, 'x'), ".wav");

    static testing::TemporaryFile writeProgramme()
    {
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
        OutputChoice stereo;
        for (const OutputChoice& choice : outputChoices())
            if (choice.label == "Stereo")
                stereo = choice;
        std::vector<float> left, right;
        double renderRate = 0.0;
        std::string error;
        ASSERT_TRUE(renderFile(p.file.utf8(), p.analysed.analysis, p.analysed.spatial, stereo, 0.0f, nullptr,
                               renderRate, [&](const float* const* outputs, int channels, int frames) {
                                   ASSERT_EQ(channels, 2);
                                   left.insert(left.end(), outputs[0], outputs[0] + frames);
                                   right.insert(right.end(), outputs[1], outputs[1] + frames);
                               },
                               {}, error))
            << error;
        const double ratio = renderRate / rate;
        const int outFrames = int(double(left.size()) / ratio);
        const int delayFrames = int(std::lround(delaySeconds * rate));
        juce::AudioBuffer<float> buffer(2, delayFrames + outFrames);
        buffer.clear();
        juce::LagrangeInterpolator resampleLeft, resampleRight;
        resampleLeft.process(ratio, left.data(), buffer.getWritePointer(0, delayFrames), outFrames,
                             int(left.size()), 0);
        resampleRight.process(ratio, right.data(), buffer.getWritePointer(1, delayFrames), outFrames,
                              int(right.size()), 0);

        target.deleteFile();
        std::unique_ptr<juce::AudioFormat> format;
        if (flac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();
        auto stream = std::make_unique<juce::FileOutputStream>(target);
        ASSERT_TRUE(stream->openedOk());
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format->createWriterFor(stream.get(), rate, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release();
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()));
    }

    Programme() : file(writeProgramme()), analysed(testing::analyseFile(file.utf8()))
    {
        writeFoldDown(*this, juce::File(delayedFlac.utf8()), 44100.0, stereoDelaySeconds, true);
        writeFoldDown(*this, juce::File(alignedWave.utf8()), 48000.0, 0.0, false);
    }

    static const Programme& get()
    {
        static const Programme programme;
        return programme;
    }
};

juce::File fileOf(const testing::TemporaryFile& file)
{
    return juce::File(file.utf8());
}

class StereoComparisonTest : public testing::EditorTest
{
  protected:
    /** Opens the programme in the window; when the window's own audio analysis has not given an analysed file
        (a window without an analysis stage), the analysis is handed in as that stage would. */
    void openProgramme(EditorWindow& window)
    {
        const Programme& programme = Programme::get();
        ASSERT_TRUE(programme.analysed.analysis.ok);
        Inspect::loadFile(window.editor(), fileOf(programme.file));
        ASSERT_TRUE(testing::runUntilJobsAreDone(30s));
        std::shared_ptr<const AudioAnalysis>& analysis = Inspect::audioAnalysis(window.editor());
        if (analysis == nullptr || !analysis->ok)
        {
            analysis = std::make_shared<const AudioAnalysis>(programme.analysed.analysis);
            if (window.processor().isStandalone)
            {
                std::string error;
                ASSERT_TRUE(window.processor().loadPlaybackFile(programme.file.utf8(), analysis,
                                                                programme.analysed.spatial, error))
                    << error;
            }
        }
        ASSERT_EQ(window.processor().loadedFilePath.toStdString(), programme.file.utf8());
    }

    static const StereoComparisonPanelState& panel(EditorWindow& window)
    {
        return Inspect::mixAnalysisView(window.editor()).getPanelState();
    }

    /** Compares a stereo file and waits for the job to end. */
    static void compare(EditorWindow& window, const juce::File& file)
    {
        Inspect::startStereoComparison(window.editor(), file, false);
        ASSERT_TRUE(testing::runUntilJobsAreDone(60s));
    }

    static void showMixAnalysisPage(EditorWindow& window)
    {
        juce::TabbedComponent& tabs = Inspect::tabs(window.editor());
        tabs.setCurrentTabIndex(testing::tabIndexOf(tabs, &Inspect::mixAnalysisView(window.editor())));
    }
};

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

    Inspect::startStereoComparison(window.editor(), stereo, false);
    EXPECT_TRUE(panel(window).comparing);
    EXPECT_EQ(panel(window).statusText, "Preparing...");

    // Every text the panel shows on the way, in order; loading runs 0..30 %, measuring 30..100 %.
    juce::StringArray seen;
    bool loadingShot = false, measuringShot = false;
    const bool ended = testing::runMessageLoopUntil(
        [&] {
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

    int lastPercent = -1;
    bool measuring = false;
    int loadingTexts = 0, measuringTexts = 0;
    for (const juce::String& text : seen)
    {
        if (text == "Preparing..." || !text.endsWith(" %"))
            continue;
        const int percent = percentOf(text);
        EXPECT_GE(percent, lastPercent) << text;
        lastPercent = percent;
        if (text.startsWith("Loading the stereo version... "))
        {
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
    EXPECT_EQ(state.offsetSeconds, state.comparison.alignment.offsetSeconds);
    EXPECT_FALSE(state.listenToStereo);

    const StereoComparisonPanelState& shown = panel(window);
    EXPECT_TRUE(shown.stereoLoaded);
    EXPECT_FALSE(shown.comparing);
    EXPECT_TRUE(shown.playbackAvailable);
    EXPECT_EQ(shown.immersiveDescription, "Quillon headphone (binaural) render of the ADM file");
    EXPECT_TRUE(shown.statusText.contains("   |   44.1 kHz resampled to 48.0 kHz   |   detected offset 13"))
        << shown.statusText;
    EXPECT_TRUE(shown.statusText.contains("   |   level match: immersive ")) << shown.statusText;
    EXPECT_TRUE(shown.statusText.startsWith(juce::String(state.comparison.stereoName)));
    // Head-model monitoring: the immersive side is raised by the default correction of 5 dB.
    EXPECT_EQ(Inspect::monitoringMode(window.editor()), 1);
    EXPECT_EQ(shown.defaultLevelDb, 5.0f);
    EXPECT_TRUE(shown.statusText.contains("\nImmersive level adjusted by +5.0 dB from equal loudness: default"))
        << shown.statusText;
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
    EXPECT_EQ(engine.referenceOffsetFrames.load(), std::llround(state.offsetSeconds * 48000.0));
    EXPECT_NEAR(double(engine.referenceOffsetFrames.load()), stereoDelaySeconds * 48000.0, 0.003 * 48000.0);
    EXPECT_FLOAT_EQ(engine.getTrimADb(), std::min(0.0f, state.comparison.levelMatch.gainA));
    EXPECT_FLOAT_EQ(engine.getTrimBDb(), std::min(0.0f, state.comparison.levelMatch.gainB));
    EXPECT_EQ(ab.getButtonText(), "B: STEREO");
    EXPECT_EQ(ab.findColour(juce::TextButton::textColourOffId), ThemeColours::violet);
    EXPECT_TRUE(panel(window).listenToStereo);
    window.snapshot("header_ab_button_stereo");

    // The header's button goes back to A.
    ab.triggerClick();
    testing::runMessageLoopFor(20ms);
    EXPECT_FALSE(engine.listenToReference.load());
    EXPECT_EQ(ab.getButtonText(), "A: IMMERSIVE");
    EXPECT_EQ(ab.findColour(juce::TextButton::textColourOffId), ThemeColours::accent);
}
} // namespace
} // namespace quillon

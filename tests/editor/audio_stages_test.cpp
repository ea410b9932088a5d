// The stages after a file's metadata in the real window: the audio analysis with its progress on three pages,
// the pages it fills, playback, the render with its acceptance rule and what it feeds (full-mix rows, phase
// findings, headphone level), a second file during an analysis, a head-related set switch during a render,
// the set chosen at start, the restore of the processor's file in a new window and a window closed mid-job.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "engine/processor.h"
#include "model/adm_data.h"
#include "qc/delivery_checks.h"
#include "qc/phase_findings.h"
#include "stage_holds.h"
#include "support/adm_documents.h"
#include "support/analysed_file.h"
#include "support/bed_and_objects_file.h"
#include "support/fixtures.h"
#include "support/temporary_folder.h"
#include "support/temporary_settings.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
const std::filesystem::path bmxFile = testing::fixturePath("adm-wav/bmx/adm_1.wav");
const std::filesystem::path kemarSofa = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";
const juce::String progressText = "Analyzing audio (loudness, waveforms)...";
constexpr const char* builtinSet = "builtin:sadie-ii-ku100";

class AudioStagesTest : public testing::EditorTest
{
};

bool waitForAnalysis(QuillonAudioProcessorEditor& editor)
{
    return testing::runMessageLoopUntil([&] { return Inspect::audioAnalysis(editor) != nullptr; }, 20000ms);
}

bool waitForRender(QuillonAudioProcessorEditor& editor)
{
    return testing::runMessageLoopUntil([&] { return Inspect::mixRender(editor) != nullptr; }, 30000ms);
}

void open(QuillonAudioProcessorEditor& editor, const std::filesystem::path& path)
{
    Inspect::loadFile(editor, juce::File(juce::String(path.string())));
}

/** The QC findings a file shows once its render is measured: its metadata findings with the render's phase
    findings. */
std::vector<std::string> expectedFindings(const std::filesystem::path& path, const AudioAnalysis& analysis,
                                          const MixRender& render)
{
    const std::optional<AdmData> adm = readAdmData(path.string());
    QcReport report = QuillonAudioProcessorEditor::buildAnalysis(*adm).qcReport;
    refreshPhaseFindings(report, analysis, &render);
    std::vector<std::string> texts;
    for (const QcFinding& finding : report.findings)
        texts.push_back(finding.textEn);
    return texts;
}

std::vector<std::string> shownFindings(QuillonAudioProcessorEditor& editor)
{
    std::vector<std::string> texts;
    for (const QcFinding& finding : Inspect::qcReport(editor).findings)
        texts.push_back(finding.textEn);
    return texts;
}

void expectProgressOnThreePages(QuillonAudioProcessorEditor& editor, const juce::String& text)
{
    EXPECT_EQ(Inspect::waveformView(editor).getMessage(), text);
    EXPECT_EQ(Inspect::loudnessView(editor).getStatusText(), text);
    EXPECT_EQ(Inspect::complianceView(editor).getStatusText(), text);
    EXPECT_FALSE(Inspect::complianceView(editor).hasReport());
}

void snapshotPages(EditorWindow& window, const std::string& state)
{
    auto& editor = window.editor();
    const std::pair<juce::Component*, const char*> pages[] = {
        {&Inspect::waveformView(editor), "waveforms"},
        {&Inspect::loudnessView(editor), "loudness"},
        {&Inspect::complianceView(editor), "delivery"},
        {Inspect::headphoneView(editor), "headphones"},
    };
    for (const auto& [page, name] : pages)
        if (page != nullptr)
        {
            editor.showTabFor(page);
            window.snapshot(std::string("stages_") + name + "_" + state);
        }
}

// The whole road of a file in the standalone program and in the plug-in: progress, analysis, playback (standalone),
// render and what it feeds.
TEST_F(AudioStagesTest, FileGoesThroughAnalysisPlaybackAndRenderInBothDeliverables)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    for (const bool standalone : {true, false})
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        testing::HeldStages holds;
        holds.hold("analysis", earFile.string());
        EditorWindow window(standalone, 1000, 700);
        auto& editor = window.editor();
        auto& processor = window.processor();
        processor.prepareToPlay(48000.0, 512);

        open(editor, earFile);
        ASSERT_TRUE(
            testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", earFile.string()) > 0; }, 10000ms));
        testing::runMessageLoopFor(50ms);
        expectProgressOnThreePages(editor, progressText);
        EXPECT_EQ(Inspect::mixAnalysisView(editor).getStatusText(), progressText);
        holds.release("analysis", earFile.string());

        ASSERT_TRUE(waitForAnalysis(editor));
        const auto analysis = Inspect::audioAnalysis(editor);
        ASSERT_TRUE(analysis->ok) << analysis->error;
        EXPECT_EQ(Inspect::waveformView(editor).getAnalysis(), analysis);
        EXPECT_EQ(Inspect::loudnessView(editor).getAnalysis(), analysis);
        EXPECT_TRUE(Inspect::complianceView(editor).hasReport());
        EXPECT_TRUE(Inspect::view3D(editor).hasChannelLevels());
        EXPECT_DOUBLE_EQ(Inspect::spatialView(editor).getProgrammeDuration(), analysis->durationSeconds);
        EXPECT_DOUBLE_EQ(Inspect::timeBar(editor).getRangeEnd(), analysis->durationSeconds);
        EXPECT_EQ(processor.engine.isFileLoaded(), standalone) << "the plug-in plays nothing itself";

        if (standalone)
        {
            // Play, and the label runs with the position.
            EXPECT_TRUE(Inspect::playPauseButton(editor).isEnabled());
            Inspect::playPauseButton(editor).triggerClick();
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return processor.engine.isPlaying(); }));
            EXPECT_EQ(Inspect::playPauseButton(editor).getButtonText(), "Pause");
            juce::AudioBuffer<float> block(processor.getTotalNumOutputChannels(), 512);
            juce::MidiBuffer midi;
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&]
                {
                    processor.processBlock(block, midi);
                    return processor.engine.getPositionSeconds() >= 0.1;
                }));
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&] { return Inspect::transportInfoLabel(editor).getText().startsWith("0:00.1 / 0:00."); }))
                << Inspect::transportInfoLabel(editor).getText();
            EXPECT_EQ(Inspect::transportInfoLabel(editor).getText().fromFirstOccurrenceOf(" / ", false, false),
                      formatPlayTime(analysis->durationSeconds));
            EXPECT_GT(Inspect::timeBar(editor).getTime(), 0.05) << "the cursor follows the playback";
            Inspect::stopButton(editor).triggerClick();
            EXPECT_TRUE(testing::runMessageLoopUntil([&] { return !processor.engine.isPlaying(); }));
            EXPECT_TRUE(testing::runMessageLoopUntil(
                [&] { return Inspect::transportInfoLabel(editor).getText().startsWith("0:00.0 / "); }));
        }
        snapshotPages(window, standalone ? "analysed" : "analysed_plugin");

        ASSERT_TRUE(waitForRender(editor));
        const auto render = Inspect::mixRender(editor);
        const BinauralCalibration& calibration = Inspect::binauralCalibration(editor);
        EXPECT_TRUE(calibration.ok);
        EXPECT_EQ(Inspect::loudnessView(editor).getRender(), render);
        const DeliveryReport& delivery = Inspect::complianceView(editor).getReport();
        EXPECT_FLOAT_EQ(delivery.renderIntegratedLufs, render->loudness.integrated);
        EXPECT_EQ(delivery.checks.size(),
                  runDeliveryChecks(*analysis, render.get(), Inspect::loudnessView(editor).profile, 0).checks.size());
        EXPECT_EQ(shownFindings(editor), expectedFindings(earFile, *analysis, *render));
        if (standalone)
        {
            EXPECT_FLOAT_EQ(processor.engine.binauralGainDb.load(), calibration.gainDb);
            ASSERT_NE(Inspect::headphoneView(editor), nullptr);
            EXPECT_LT(Inspect::headphoneView(editor)->getLevelProgress(), 0.0f) << "measuring display off";
        }
        else
        {
            EXPECT_FLOAT_EQ(processor.engine.binauralGainDb.load(), -1.5f) << "the plug-in writes no engine gain";
            EXPECT_EQ(Inspect::headphoneView(editor), nullptr);
        }
        snapshotPages(window, standalone ? "rendered" : "rendered_plugin");
        EXPECT_TRUE(testing::runUntilJobsAreDone());
    }
}

// Progress shows as the analysis reports it; once the user opens another file, the first file's pages and
// progress go at once and its late result is dropped.
TEST_F(AudioStagesTest, SecondFileDuringAnAnalysisDropsTheFirst)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    QUILLON_REQUIRE_FIXTURE(bmxFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    window.processor().prepareToPlay(48000.0, 512);

    // The first file analysed and rendered, so that its pages hold results.
    open(editor, bmxFile);
    ASSERT_TRUE(waitForRender(editor));
    ASSERT_TRUE(testing::runUntilJobsAreDone());

    testing::HeldStages holds;
    holds.hold("analysis", earFile.string());
    open(editor, earFile);
    ASSERT_TRUE(
        testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", earFile.string()) > 0; }, 10000ms));
    // The earlier file's results are gone before the new one shows anything of its own.
    EXPECT_EQ(Inspect::audioAnalysis(editor), nullptr);
    EXPECT_EQ(Inspect::waveformView(editor).getAnalysis(), nullptr);
    EXPECT_EQ(Inspect::loudnessView(editor).getAnalysis(), nullptr);
    EXPECT_EQ(Inspect::loudnessView(editor).getRender(), nullptr);
    EXPECT_FALSE(Inspect::mixAnalysisView(editor).hasReport());
    EXPECT_EQ(Inspect::mixRender(editor), nullptr);
    expectProgressOnThreePages(editor, progressText);

    // Held at its first report; then the user opens the second file again: the held analysis is cancelled.
    open(editor, bmxFile);
    ASSERT_TRUE(testing::runMessageLoopUntil(
        [&] { return Inspect::audioAnalysis(editor) != nullptr && Inspect::loadedFileName(editor) == "adm_1.wav"; },
        10000ms));
    const auto second = Inspect::audioAnalysis(editor);
    holds.release("analysis", earFile.string());
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(Inspect::audioAnalysis(editor), second) << "the cancelled analysis's result was dropped";
    EXPECT_TRUE(second->ok);
    EXPECT_EQ(Inspect::waveformView(editor).getAnalysis(), second);
    EXPECT_NE(Inspect::mixRender(editor), nullptr);
}

// The next file's audio analysis empties the 3-D page's speaker and LFE levels and the programme duration of the
// 3-D and Spatial pages at its start: they stay empty while it runs and, when it fails, for good.
TEST_F(AudioStagesTest, NextFileEmptiesTheLevelsAndDurationsOfTheLast)
{
    std::vector<testing::GeneratedTone> bed(12, testing::GeneratedTone{0.3, 440.0});
    bed[3] = testing::GeneratedTone{0.5, 60.0}; // the LFE
    const testing::TemporaryFile sounding = testing::writeBedAndObjectsFile(bed, {}, 2.0);
    testing::GeneratedObject object;
    object.name = "Next";
    object.tone.amplitude = 0.2;
    const testing::TemporaryFile next = testing::writeBedAndObjectsFile({}, {object}, 1.0);
    const testing::TemporaryFile unreadable =
        testing::writeAdmFileWithUnreadableAudio(testing::cartesianObjectXml(1, "Unheard", {{0.0, 0.0, 1.0, 0.0}}));

    struct Case
    {
        const char* name;
        const testing::TemporaryFile& file;
        bool held; // looked at while its analysis still runs; otherwise once every job has ended
    };
    const Case cases[] = {
        {"next file while its analysis runs", next, true},
        {"next file whose audio cannot be analysed", unreadable, false},
    };
    EditorWindow window(true);
    auto& editor = window.editor();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        open(editor, sounding.path());
        ASSERT_TRUE(testing::runMessageLoopUntil(
            [&]
            {
                return Inspect::view3D(editor).hasChannelLevels() &&
                       std::abs(Inspect::view3D(editor).getProgrammeDuration() - 2.0) < 1e-6 &&
                       std::abs(Inspect::spatialView(editor).getProgrammeDuration() - 2.0) < 1e-6;
            },
            30000ms))
            << "the sounding file's levels and duration";
        ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));

        const std::string path = c.file.path().string();
        testing::HeldStages holds;
        if (c.held)
            holds.hold("analysis", path);
        open(editor, c.file.path());
        if (c.held)
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.arrivals("analysis", path) > 0; }, 10000ms));
        else
        {
            ASSERT_TRUE(testing::runMessageLoopUntil(
                [&] { return Inspect::audioAnalysis(editor) != nullptr && !Inspect::audioAnalysis(editor)->ok; },
                30000ms))
                << "the failed analysis applied";
            ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));
        }
        EXPECT_EQ(Inspect::loadedFileName(editor), juce::File(juce::String(path)).getFileName());
        EXPECT_FALSE(Inspect::view3D(editor).hasChannelLevels());
        EXPECT_EQ(Inspect::view3D(editor).getProgrammeDuration(), 0.0);
        EXPECT_EQ(Inspect::spatialView(editor).getProgrammeDuration(), 0.0);
        holds.release("analysis", path);
        ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));
    }
}

// "Measuring" lasts as long as the render: a render that ends without a reading (a silent programme, one shorter
// than a gating block, one without frames whose render fails) leaves the full-mix tiles and block without value.
TEST_F(AudioStagesTest, RenderWithoutAReadingEndsTheMeasuringDisplay)
{
    const testing::TemporaryFile silent = testing::writeBedAndObjectsFile({}, {}, 2.0);
    const testing::TemporaryFile belowAGatingBlock =
        testing::writeBedAndObjectsFile({testing::GeneratedTone{0.3, 997.0}}, {}, 0.2);
    const testing::TemporaryFile noFrames = testing::writeBedAndObjectsFile({}, {}, 0.0);
    const juce::String measuring = "measuring the 7.1.4 render...";
    struct Case
    {
        const char* name;
        const testing::TemporaryFile& file;
        bool renderHeld;   // looked at first while the render runs
        bool truePeakRead; // the render gives a true peak
    };
    const Case cases[] = {
        {"silent programme", silent, true, false},
        {"programme shorter than a gating block", belowAGatingBlock, true, true},
        {"programme without frames: the render fails", noFrames, false, false},
    };
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ComplianceView& delivery = Inspect::complianceView(editor);
    editor.showTabFor(&delivery);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = c.file.path().string();
        testing::HeldStages holds;
        if (c.renderHeld)
        {
            holds.hold("render", path);
            open(editor, c.file.path());
            ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.arrivals("render", path) > 0; }, 20000ms));
            testing::runMessageLoopFor(20ms);
            ASSERT_TRUE(delivery.hasReport());
            EXPECT_EQ(testing::glyphText(delivery.tileTexts()[0].reading), measuring) << "while the render runs";
            EXPECT_EQ(testing::glyphText(delivery.tileTexts()[1].reading), measuring);
            EXPECT_TRUE(Inspect::loudnessView(editor).isFullMixMeasuring());
            holds.release("render", path);
        }
        else
            open(editor, c.file.path());
        ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));
        // The render's end may still be on its way on a loaded machine; a display that stays measuring fails below.
        testing::runMessageLoopUntil([&] { return !Inspect::loudnessView(editor).isFullMixMeasuring(); }, 5000ms);
        ASSERT_NE(Inspect::audioAnalysis(editor), nullptr);
        ASSERT_TRUE(Inspect::audioAnalysis(editor)->ok);
        ASSERT_TRUE(delivery.hasReport());

        EXPECT_EQ(testing::glyphText(delivery.tileTexts()[0].reading), "- LUFS");
        const juce::String truePeak = testing::glyphText(delivery.tileTexts()[1].reading);
        EXPECT_EQ(truePeak == "- dBTP", !c.truePeakRead) << truePeak;
        EXPECT_TRUE(truePeak.endsWith(" dBTP")) << truePeak;
        EXPECT_FALSE(Inspect::loudnessView(editor).isFullMixMeasuring());
        window.snapshot(std::string("stages_delivery_no_reading_") + (c.renderHeld ? "" : "failed_") +
                        (c.truePeakRead ? "short" : "silent"));
    }
}

// A render still running when the user chooses another set is dropped when it ends: the render the choice
// started supplies the result, whichever ends first.
TEST_F(AudioStagesTest, HrtfSwitchDuringARenderDropsThatRender)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    auto& processor = window.processor();
    processor.prepareToPlay(48000.0, 512);
    const std::string path = earFile.string();

    testing::HeldStages holds;
    holds.hold("render", path);
    open(editor, earFile);
    ASSERT_TRUE(waitForAnalysis(editor));
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.jobs("render", path) == 1; }, 30000ms));
    ASSERT_NE(Inspect::headphoneView(editor), nullptr);
    EXPECT_FLOAT_EQ(Inspect::headphoneView(editor)->getLevelProgress(), 0.0f) << "measuring from the start";

    // The computed model (the test's start) gives way to the built-in set; its render is held too.
    Inspect::headphoneView(editor)->onUseBuiltinHeadModel();
    EXPECT_EQ(getSetting("hrtfFile"), builtinSet);
    const std::shared_ptr<const HrtfSet> chosen = processor.engine.getHrtfSet();
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.jobs("render", path) == 2; }, 30000ms));

    // The second render ends first and is applied; the first ends later and is dropped.
    holds.releaseJob("render", path, 2);
    ASSERT_TRUE(waitForRender(editor));
    const BinauralCalibration applied = Inspect::binauralCalibration(editor);
    holds.releaseJob("render", path, 1);
    ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));

    const BinauralCalibration expected = buildBinauralCalibration(
        path, *Inspect::audioAnalysis(editor),
        std::make_shared<const SpatialAnalysis>(Inspect::spatialAnalysis(editor)), {}, -1.0f, chosen);
    ASSERT_TRUE(expected.ok);
    EXPECT_FLOAT_EQ(Inspect::binauralCalibration(editor).binauralIntegrated, expected.binauralIntegrated);
    EXPECT_FLOAT_EQ(applied.binauralIntegrated, expected.binauralIntegrated);
    EXPECT_FLOAT_EQ(processor.engine.binauralGainDb.load(), expected.gainDb);
    EXPECT_LT(Inspect::headphoneView(editor)->getLevelProgress(), 0.0f);
}

// The set chosen when a window starts, from the setting "hrtfFile".
TEST(AudioStagesStartUp, HrtfChoiceAtStart)
{
    testing::initialiseGui();
    testing::TemporaryFolder folder;
    const std::filesystem::path deleted = folder.path() / "gone.sofa";
    const std::filesystem::path fifo = folder.path() / "pipe.sofa";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const bool kemar = std::filesystem::exists(kemarSofa);

    struct Case
    {
        const char* name;
        std::optional<std::string> saved;
        std::string selection; // the engine's selection afterwards
        std::string stored;    // "hrtfFile" afterwards
        bool setShown;
        bool errorShown;
    };
    std::vector<Case> cases = {
        {"absent", std::nullopt, builtinSet, builtinSet, true, false},
        {"empty", std::string(), "", "", false, false},
        {"deleted", deleted.string(), builtinSet, builtinSet, true, false},
        {"fifo", fifo.string(), "", "", false, true},
    };
    if (kemar)
        cases.push_back({"kemar", kemarSofa.string(), kemarSofa.string(), kemarSofa.string(), true, false});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testing::TemporarySettings settings;
        setSetting("language", "en");
        if (c.saved.has_value())
            setSetting("hrtfFile", juce::String::fromUTF8(c.saved->c_str()));
        EditorWindow window(true);
        auto& editor = window.editor();
        EXPECT_EQ(window.processor().engine.getHrtfSelection(), c.selection);
        EXPECT_EQ(getSetting("hrtfFile"), juce::String::fromUTF8(c.stored.c_str()));
        ASSERT_NE(Inspect::headphoneView(editor), nullptr);
        EXPECT_EQ(Inspect::headphoneView(editor)->getHeadModelStatus().isNotEmpty(), c.errorShown)
            << Inspect::headphoneView(editor)->getHeadModelStatus();
        if (c.errorShown)
        {
            EXPECT_TRUE(Inspect::headphoneView(editor)->getHeadModelStatus().contains("cannot open file"));
        }
    }
    if (!kemar)
        GTEST_SKIP() << "Debian's KEMAR SOFA file is not installed (libmysofa1)";
}

// A new window for the same processor rebuilds its pages from the processor's file: present, changed on disk,
// deleted. The audio analysis starts at once and reads the file's own metadata: a file changed on disk is
// analysed with its own track list while the pages keep the saved metadata.
TEST_F(AudioStagesTest, RestoreInANewWindow)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    QUILLON_REQUIRE_FIXTURE(bmxFile);
    enum class Change
    {
        none,
        changedOnDisk,
        deleted
    };
    for (const Change change : {Change::none, Change::changedOnDisk, Change::deleted})
    {
        SCOPED_TRACE(static_cast<int>(change));
        testing::TemporaryFolder folder;
        const std::filesystem::path copy = folder.path() / "programme.wav";
        std::filesystem::copy_file(earFile, copy);

        EditorWindow window(false, 1000, 700);
        open(window.editor(), copy);
        ASSERT_TRUE(waitForRender(window.editor()));
        ASSERT_TRUE(testing::runUntilJobsAreDone());
        const std::vector<std::string> findingsBefore = shownFindings(window.editor());
        const juce::String summary = window.processor().loadedSummary;
        window.closeEditor();

        if (change == Change::changedOnDisk)
        {
            std::filesystem::remove(copy);
            std::filesystem::copy_file(bmxFile, copy);
        }
        else if (change == Change::deleted)
            std::filesystem::remove(copy);

        {
            // The analysis starts as the window is made, before its metadata pages are filled.
            std::unique_ptr<juce::AudioProcessorEditor> made(window.processor().createEditor());
            auto& bare = dynamic_cast<QuillonAudioProcessorEditor&>(*made);
            EXPECT_EQ(Inspect::inspectorTree(bare).getRootItem(), nullptr);
            expectProgressOnThreePages(bare, progressText);
        }
        window.reopenEditor(1000, 700);
        auto& editor = window.editor();
        EXPECT_EQ(Inspect::statusLabel(editor).getText(), summary);
        ASSERT_TRUE(waitForAnalysis(editor));
        ASSERT_TRUE(testing::runUntilJobsAreDone(30000ms));
        // The pages come from the saved metadata, never from another file that took the place of this one.
        EXPECT_EQ(Inspect::spatialAnalysis(editor).objects.size(), 2u);
        EXPECT_NE(Inspect::inspectorTree(editor).getRootItem(), nullptr);
        const auto analysis = Inspect::audioAnalysis(editor);
        switch (change)
        {
        case Change::none:
            EXPECT_TRUE(analysis->ok);
            EXPECT_NE(Inspect::mixRender(editor), nullptr);
            EXPECT_EQ(shownFindings(editor), findingsBefore) << "the restore's bundle and the render's findings";
            break;
        case Change::changedOnDisk:
        {
            EXPECT_EQ(window.processor().loadedFilePath, juce::String(copy.string()));
            ASSERT_TRUE(analysis->ok) << analysis->error;
            // The track table the file's own metadata gives, as a first opening of that file would read it.
            const AudioAnalysis own = testing::analyseFile(copy.string()).analysis;
            ASSERT_EQ(analysis->tracks.size(), own.tracks.size());
            for (std::size_t i = 0; i < own.tracks.size(); ++i)
            {
                EXPECT_NE(analysis->tracks[i].kind, TrackKind::unrecognised) << "track " << i;
                EXPECT_EQ(analysis->tracks[i].kind, own.tracks[i].kind) << "track " << i;
                EXPECT_EQ(analysis->tracks[i].name, own.tracks[i].name) << "track " << i;
            }
            editor.showTabFor(&Inspect::waveformView(editor));
            window.snapshot("stages_waveforms_restored_after_a_change_on_disk");
            break;
        }
        case Change::deleted:
            EXPECT_FALSE(analysis->ok);
            EXPECT_EQ(analysis->error, "cannot open file");
            EXPECT_TRUE(Inspect::complianceView(editor).hasReport()) << "a failed analysis, not a progress text";
            EXPECT_EQ(Inspect::waveformView(editor).getMessage().indexOf(progressText), -1);
            break;
        }
    }
}

// A window closed while its analysis or its render runs: the jobs end on their own and no handler runs.
TEST_F(AudioStagesTest, WindowClosedDuringAnalysisAndRender)
{
    QUILLON_REQUIRE_FIXTURE(earFile);
    for (const char* stage : {"analysis", "render"})
    {
        SCOPED_TRACE(stage);
        testing::HeldStages holds;
        holds.hold(stage, earFile.string());
        EditorWindow window(true, 1000, 700);
        window.processor().prepareToPlay(48000.0, 512);
        open(window.editor(), earFile);
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return holds.arrivals(stage, earFile.string()) > 0; }, 10000ms));
        window.closeEditor();
        holds.release(stage, earFile.string());
        EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
        // The processor lives on with its file; the next window restores it.
        window.reopenEditor(1000, 700);
        EXPECT_TRUE(waitForRender(window.editor()));
        EXPECT_TRUE(testing::runUntilJobsAreDone(30000ms));
    }
}
} // namespace
} // namespace quillon

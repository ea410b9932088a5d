#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/editor.h"
#include "engine/processor.h"
#include "support/temporary_settings.h"

namespace quillon
{
/** The editor's own controls and pages, as the tests of the window read and drive them. */
struct EditorInspection
{
    using Editor = QuillonAudioProcessorEditor;
    static juce::TextButton& menuButton(Editor& e) { return e.menuButton; }
    static juce::TextButton& openButton(Editor& e) { return e.openButton; }
    static juce::TextButton& compareButton(Editor& e) { return e.compareButton; }
    static juce::TextButton& exportButton(Editor& e) { return e.exportButton; }
    static juce::TextButton& playPauseButton(Editor& e) { return e.playPauseButton; }
    static juce::TextButton& stopButton(Editor& e) { return e.stopButton; }
    static juce::TextButton& abButton(Editor& e) { return e.abButton; }
    static juce::TextButton& clearSoloMuteButton(Editor& e) { return e.clearSoloMuteButton; }
    static juce::TextButton& downloadButton(Editor& e) { return e.downloadButton; }
    static juce::TextButton& dismissButton(Editor& e) { return e.dismissButton; }
    static juce::ToggleButton& followPlaybackToggle(Editor& e) { return e.followPlaybackToggle; }
    static juce::Label& transportInfoLabel(Editor& e) { return e.transportInfoLabel; }
    static juce::Label& statusLabel(Editor& e) { return e.statusLabel; }
    static juce::Label& updateBannerLabel(Editor& e) { return e.updateBannerLabel; }
    static juce::ComboBox& outputBox(Editor& e) { return e.outputBox; }
    static Editor::VersionLabel& versionLabel(Editor& e) { return e.versionLabel; }
    static Editor::LogoLink& logoLink(Editor& e) { return e.logoLink; }
    static Editor::InspectorPage& inspectorPage(Editor& e) { return e.inspectorPage; }
    static juce::TabbedComponent& tabs(Editor& e) { return e.tabs; }
    static TimeBar& timeBar(Editor& e) { return e.timeBar; }
    static WelcomeView& welcomeView(Editor& e) { return e.welcomeView; }
    static TimelineView& timelineView(Editor& e) { return e.timelineView; }
    static LoudnessView& loudnessView(Editor& e) { return e.loudnessView; }
    static MixAnalysisView& mixAnalysisView(Editor& e) { return e.mixAnalysisView; }
    static HeadphoneView* headphoneView(Editor& e) { return e.headphoneView.get(); }
    static juce::TextEditor& qcText(Editor& e) { return e.qcText; }
    static juce::TextEditor& diffText(Editor& e) { return e.diffText; }
    static juce::TreeView& inspectorTree(Editor& e) { return e.inspectorTree; }
    static juce::TextEditor& inspectorDetails(Editor& e) { return e.inspectorDetails; }
    static juce::Image& logoImage(Editor& e) { return e.logoImage; }
    static const QcReport& qcReport(Editor& e) { return e.qcReport; }
    static const AdmTreeNode& admTree(Editor& e) { return e.admTree; }
    static const SpatialAnalysis& spatialAnalysis(Editor& e) { return e.spatialAnalysis; }
    static std::shared_ptr<const AudioAnalysis>& audioAnalysis(Editor& e) { return e.audioAnalysis; }
    static const juce::String& loadedFileName(Editor& e) { return e.loadedFileName; }
    static void loadFile(Editor& e, const juce::File& file) { e.loadFile(file); }
    static void startStereoComparison(Editor& e, const juce::File& file, bool reuse)
    {
        e.startStereoComparison(file, reuse);
    }
    static int monitoringMode(Editor& e) { return e.monitoringMode(); }
    static ComplianceView& complianceView(Editor& e) { return e.complianceView; }
    static WaveformView& waveformView(Editor& e) { return e.waveformView; }
    static SpatialView& spatialView(Editor& e) { return e.spatialView; }
    static View3D& view3D(Editor& e) { return e.view3D; }
    static SpatialAnalysis& spatialAnalysisToChange(Editor& e) { return e.spatialAnalysis; }
    static void setHrtf(Editor& e, const juce::String& selection) { e.setHrtf(selection); }
    static void setTimeCursor(Editor& e, double t, juce::Component* source, bool seek) { e.setTimeCursor(t, source, seek); }
    static void updateTimeBarRange(Editor& e) { e.updateTimeBarRange(); }
    static void updateTransport(Editor& e) { e.updateTransport(); }
    static const std::shared_ptr<Mp4Info>& mp4Info(Editor& e) { return e.mp4Info; }
    static juce::String& comparedFileName(Editor& e) { return e.comparedFileName; }
    static juce::String& comparedAxmlText(Editor& e) { return e.comparedAxmlText; }
    static juce::PopupMenu buildMainMenu(Editor& e) { return e.buildMainMenu(); }
    static void setUiScale(Editor& e, double scale) { e.setUiScale(scale); }
    static void showAbout(Editor& e, bool show) { e.showAbout(show); }
    static void showReleaseNotes(Editor& e, bool show) { e.showReleaseNotes(show); }
    static AboutView* aboutView(Editor& e) { return e.aboutView.get(); }
    static ReleaseNotesView* releaseNotesView(Editor& e) { return e.releaseNotesView.get(); }
    static void checkForUpdates(Editor& e) { e.checkForUpdates(); }
    static void resetViews(Editor& e) { e.resetViews(); }
    static void updateTimelineLanes(Editor& e) { e.updateTimelineLanes(); }
    static void updateQcText(Editor& e, const QcReport& report) { e.updateQcText(report); }
    static void startAdmDiff(Editor& e, const juce::File& file) { e.startAdmDiff(file); }
    static void chooseSecondAdmFile(Editor& e) { e.chooseSecondAdmFile(); }
    static void writeReport(Editor& e, const juce::File& file) { e.writeReport(file); }
    static void chooseReportFile(Editor& e) { e.chooseReportFile(); }
    static MixAnalysisReport& baseMixReport(Editor& e) { return e.baseMixReport; }
    static MixAnalysisReport buildFullMixReport(Editor& e) { return e.buildFullMixReport(); }
    static void startMixReportJob(Editor& e) { e.startMixReportJob(); }
    static void updateMixAnalysisView(Editor& e) { e.updateMixAnalysisView(); }
    static BinauralCalibration& binauralCalibration(Editor& e) { return e.binauralCalibration; }
    static void handleRenderResult(Editor& e, const BinauralCalibration& c) { e.handleRenderResult(c); }
    static std::shared_ptr<const MixRender>& mixRender(Editor& e) { return e.mixRender; }
    static void mixReportResultHandler(Editor& e, std::shared_ptr<const MixAnalysisReport> report,
                                       std::shared_ptr<const AudioAnalysis> analysis)
    {
        e.mixReportResultHandler(std::move(report), std::move(analysis));
    }
};

namespace testing
{
/** Starts the framework's message loop and windowing for the whole test program (once). */
void initialiseGui();

/** Runs the message loop until the condition holds or the time is up; true when it held. */
bool runMessageLoopUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

/** Runs the message loop for a while (pending repaints, timers, asynchronous updates). */
void runMessageLoopFor(std::chrono::milliseconds duration);

/** A real processor, created as the standalone program or as the plug-in creates it, with its editor (through
    createEditor, as the wrappers do) on the desktop in a window of its own. */
class EditorWindow
{
  public:
    explicit EditorWindow(bool standalone, int width = 820, int height = 560);
    ~EditorWindow();

    QuillonAudioProcessor& processor() { return *audioProcessor; }
    QuillonAudioProcessorEditor& editor() { return *editorComponent; }

    /** Closes the editor as a host closes the plug-in window; the processor lives on. */
    void closeEditor();
    /** Creates the editor again for the same processor, as a host does when the plug-in window is opened anew. */
    void reopenEditor(int width = 820, int height = 560);

    /** Gives the editor a new size and lets the window settle. */
    void resize(int width, int height);

    /** Writes the editor as it shows into the build tree's snapshot folder, as editor/<name>.png; returns the
        image. */
    juce::Image snapshot(const std::string& name);

  private:
    std::unique_ptr<QuillonAudioProcessor> audioProcessor;
    std::unique_ptr<QuillonAudioProcessorEditor> editorComponent;
};

/** A test of the window: settings of its own (English, the computed head model, so that no HRIR set loads),
    and the process-wide dark theme, English and unscaled desktop before and after. */
class EditorTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    TemporarySettings settings;
};

/** Holds back the parse jobs of chosen paths (through the parse jobs' start hook) until released; releases
    everything when it goes. One at a time. */
class HeldParses
{
  public:
    HeldParses();
    ~HeldParses();
    /** The parse of this path waits from now on until `release`. */
    void hold(const std::string& path);
    void release(const std::string& path);
    /** Parses of the path that have reached the hook so far. */
    int arrivals(const std::string& path) const;

  private:
    struct State;
    std::shared_ptr<State> state;
};

/** Runs the message loop until no background job of the process runs and the messages they posted have been
    handled; false when jobs were still running at the time-out. */
bool runUntilJobsAreDone(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

/** Opens the file in the window as a drop does and waits until its name is the loaded one and every job it
    started has ended; false when that did not happen in time. */
bool openFileAndWait(QuillonAudioProcessorEditor& editor, const std::filesystem::path& path);

/** The tab index of a page, -1 when the tabs do not hold it. */
int tabIndexOf(const juce::TabbedComponent& tabs, const juce::Component* page);

/** Clicks one row of the Inspector tree (its tab shown, the tree laid out) as the user does; the row's item is
    then selected. */
void clickInspectorRow(QuillonAudioProcessorEditor& editor, int row);

/** The tab names, in their order. */
juce::StringArray tabNames(const juce::TabbedComponent& tabs);

/** The characters laid out in an arrangement of glyphs (a text as a page draws it, "..." included). */
juce::String glyphText(const juce::GlyphArrangement& glyphs);
} // namespace testing
} // namespace quillon

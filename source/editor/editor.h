#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/audio_analysis.h"
#include "editor/background_jobs.h"
#include "editor/file_opening.h"
#include "engine/binaural_calibration.h"
#include "engine/hrtf_set.h"
#include "engine/speaker_layouts.h"
#include "engine/stereo_comparison.h"
#include "model/adm_data.h"
#include "model/adm_diff.h"
#include "model/adm_tree.h"
#include "model/parsed_adm.h"
#include "model/mp4_info.h"
#include "model/spatial_analysis.h"
#include "qc/mix_report.h"
#include "qc/qc_report.h"
#include "views/pages/about_view.h"
#include "views/pages/compliance_view.h"
#include "views/pages/headphone_view.h"
#include "views/pages/mix_analysis_view.h"
#include "views/pages/release_notes_view.h"
#include "views/pages/welcome_view.h"
#include "views/programme/look_and_feel.h"
#include "views/programme/loudness_view.h"
#include "views/programme/spatial_view.h"
#include "views/programme/time_bar.h"
#include "views/programme/timeline_view.h"
#include "views/programme/view_3d.h"
#include "views/programme/waveform_view.h"

namespace quillon
{
class QuillonAudioProcessor;

/** A play time as minutes, seconds and one decimal ("1:05.3"; 59.96 s reads "1:00.0"), "-:--.-" when it is not
    a finite time. */
juce::String formatPlayTime(double seconds);

/** The one window of the system, shared by the standalone program and the plug-in: the header (version,
    menu, open, compare, export), the transport (standalone) or the Follow playback toggle (plug-in), the
    update banner, the status line, the time bar, the pages in their tabs, the maker's logo strip and the
    overlays. It restores itself from the processor, which outlives it. Message thread only. */
class QuillonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::FileDragAndDropTarget,
                                    private juce::Timer
{
  public:
    explicit QuillonAudioProcessorEditor(QuillonAudioProcessor& processor);
    ~QuillonAudioProcessorEditor() override;

    /** What the parse and restore jobs make of a file's metadata: the display tree, the structure and analysis
        findings, the geometry and the parsed document (shared with the audio analysis). Built once on a job
        thread, then only read. */
    struct Analysis
    {
        AdmTreeNode tree;
        QcReport qcReport;
        SpatialAnalysis spatial;
        std::shared_ptr<const ParsedAdm> parsedAdm;
    };

    /** The bundle of a file's metadata, in this order: parse, display tree, structure checks, geometry (proximity
        threshold 0.1), then the analysis findings. A failed parse goes through every step, which shows it in
        its own way. Safe on any thread; never throws. */
    static Analysis buildAnalysis(const AdmData& adm);
    /** The same, giving up between its steps once the flag is set (what it built so far is then incomplete). */
    static Analysis buildAnalysis(const AdmData& adm, const std::shared_ptr<std::atomic<bool>>& cancelFlag);

    /** Starts a job on a thread of its own (normal priority in the standalone program, background in the
        plug-in); true when the thread started. The job holds only copies, shared read-only records, a safe
        pointer to this editor and at most one cancel flag, and hands its result back with `handBack`. */
    bool launchBackgroundJob(std::function<void()> job);

    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void resized() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    /** Switches the interface language (0 English, 1 French), stores it and re-labels the window. */
    void setLanguage(int language);
    /** Applies the current language to everything the window shows. */
    void updateTexts();
    /** Stores the theme and applies it to this window. */
    void setTheme(bool light);
    /** Applies the theme to this window: palette, look-and-feel, colour overrides of every component and of
        the hidden pages, then the texts. */
    void applyThemeToEditor(bool light);

    /** Makes current every tab whose page is that component. */
    void showTabFor(juce::Component* page);

    /** The width a header button needs: its text in the header font, + 30, + 22 with an icon; at least the
        minimum. */
    static int preferredButtonWidth(const juce::Button& button, int minimumWidth);
    /** Where the maker's logo is drawn: the right end of the logo strip, 6 px less high than it. */
    juce::Rectangle<float> logoBounds() const;

    /** A transparent area over the maker's logo that opens the maker's web site. */
    class LogoLink : public juce::Component, public juce::SettableTooltipClient
    {
      public:
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
    };

    /** The product logotype and the version at the top left; a click opens the release notes. */
    class VersionLabel : public juce::Label
    {
      public:
        void paint(juce::Graphics&) override;
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;

        /** Where the logotype is drawn for the label's current size (empty without an icon). */
        juce::Rectangle<float> iconBounds() const;

        std::function<void()> onClick;
        juce::Image iconImage;
        juce::String versionText;
    };

    /** The Inspector tab: the tree above the details of the selected item. */
    class InspectorPage : public juce::Component
    {
      public:
        InspectorPage(juce::TreeView& tree, juce::TextEditor& details);
        void resized() override;

      private:
        juce::TreeView* tree;
        juce::TextEditor* details;
    };

    // Read by the tests of the window (they drive it as the user does and check what it shows).
    const juce::TabbedComponent& getTabs() const noexcept { return tabs; }
    int getHeaderBottom() const noexcept { return headerBottom; }
    juce::Rectangle<int> getLogoArea() const noexcept { return logoArea; }

  private:
    void timerCallback() override;

    // Workflows that later work fills in; the controls and callbacks already lead to them.
    /** The main menu as it stands now: ticks and texts of this moment, items of this deliverable. */
    juce::PopupMenu buildMainMenu();
    void showMainMenu();
    void showAbout(bool show);
    void showReleaseNotes(bool show);
    /** The interface scale in tenths from 0.8 to 2.0 (standalone only); the window keeps its physical size. */
    void setUiScale(double scale);
    void chooseAdmFile();
    void loadFile(const juce::File& file);
    /** The container branch: MP4, M4A and MOV files and files whose header is an ISO media file. */
    void loadMp4Container(const juce::File& file);
    /** The container read (on its own thread): always hands a result back, also for an unreadable file. */
    static void parseMp4Job(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                            std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path, std::uint64_t openRequest);
    /** Applies a read container (on the message thread, when its open request is still the newest). */
    void handleMp4Info(const juce::String& path, std::shared_ptr<Mp4Info> info);
    /** The parse job (on its own thread): reads the file's metadata, builds its bundle and hands both back;
        nothing once the flag is set (checked between its steps). */
    static void parseFileJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                             std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                             std::uint64_t openRequest);
    /** Applies a parsed file (on the message thread, when its open request is still the newest). */
    void handleParsedFile(const juce::String& path, const std::optional<AdmData>& adm,
                          std::shared_ptr<const Analysis> analysis);
    void addRecentFile(const juce::File& file);
    /** Fills the Inspector, QC, Spatial, Timeline, 3-D and Waveforms pages from a file's bundle. */
    void applyAnalysis(const Analysis& analysis);
    /** Empties every page and forgets every result of the file. */
    void resetViews();
    /** The Timeline's bed lanes and the tracks that carry its objects, from the current audio analysis. */
    void updateTimelineLanes();
    /** The Compare menu: the stereo version of the same title, or another ADM file. */
    void showCompareMenu();
    /** The chooser of the second file of a metadata comparison (a hint in the Diff tab without a reference). */
    void chooseSecondAdmFile();
    /** Starts the comparison with a chosen regular file; anything else (cancelled, a folder) does nothing. */
    void startAdmDiff(const juce::File& chosen);
    /** What the comparison job hands back: the chosen path and its metadata, absent without an `axml` chunk. */
    struct AdmDiffJobResult
    {
        juce::Component::SafePointer<QuillonAudioProcessorEditor> editor;
        juce::String path;
        std::optional<AdmData> adm;
        std::uint64_t request = 0;
    };
    /** The comparison job (on its own thread): reads the second file's metadata chunks and hands them back. */
    static void admDiffJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                           std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path, std::uint64_t request);
    /** Applies a comparison result while it is the newest one started. */
    void handleAdmDiff(const AdmDiffJobResult& result);
    /** The semantic differences of the processor's loaded metadata (A) and this second document (B). */
    AdmDiff compareWithReference(const juce::String& secondText) const;
    /** Stores the second file of the comparison and writes the Diff tab against the current reference. */
    void showAdmDiff(const juce::String& secondText, const juce::String& secondName);
    /** The save dialog of the report export (a status message instead while no file is loaded). */
    void chooseReportFile();
    /** Writes the report to the chosen file (given no extension, the file plus ".pdf", asked about first when
        that one exists); the outcome goes to the status line. An empty file does nothing. */
    void writeReport(const juce::File& chosen);
    /** Builds the report of the current results in the format of the file's extension and writes it whole
        through a temporary file. */
    void writeReportFile(const juce::File& target);

    // The stereo version of the same title: comparison job, A/B listening and level match.

    /** Everything a comparison job needs, captured on the message thread when it starts. */
    struct StereoComparisonJobInput
    {
        juce::Component::SafePointer<QuillonAudioProcessorEditor> editor;
        std::shared_ptr<std::atomic<bool>> cancelFlag;
        juce::File stereoFile; ///< empty when the loaded track is compared again
        bool reuse = false;
        std::shared_ptr<const StereoTrack> loadedTrack;
        std::shared_ptr<const AudioAnalysis> analysis;
        std::shared_ptr<const SpatialAnalysis> spatial;
        std::string immersivePath; ///< UTF-8
        OutputChoice output;
        float binauralGainDb = -1.5f;
        std::shared_ptr<const HrtfSet> hrtfSet; ///< null in the plug-in
    };

    /** The job's progress: posts a text only when the whole percent changes and stops the job once cancelled. */
    struct StereoProgressReporter
    {
        const std::shared_ptr<std::atomic<bool>>& cancelFlag;
        int lastPosted = -1;
        std::string outputLabel;
        juce::Component::SafePointer<QuillonAudioProcessorEditor> editor;
        /** False (nothing posted) once the job is cancelled. */
        bool report(double fraction, bool loading);
    };

    void chooseStereoFile();
    /** Compares a stereo file (or, with `reuse`, the track already loaded) with the analysed programme. */
    void startStereoComparison(const juce::File& file, bool reuse);
    static void stereoComparisonJob(const StereoComparisonJobInput& input);
    static void stereoComparisonProgressHandler(QuillonAudioProcessorEditor& editor,
                                                const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                                const juce::String& text);
    static void stereoComparisonFailureHandler(QuillonAudioProcessorEditor& editor,
                                               const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                               const std::string& error);
    static void stereoComparisonResultHandler(QuillonAudioProcessorEditor& editor,
                                              const std::shared_ptr<std::atomic<bool>>& cancelFlag,
                                              std::shared_ptr<const StereoTrack> track,
                                              std::shared_ptr<const StereoComparison> comparison, bool reuse);
    void handleStereoComparison(std::shared_ptr<const StereoTrack> track, const StereoComparison& comparison,
                                bool newTrack);
    void handleStereoFailure(const std::string& error);
    void clearStereoComparison();
    /** The monitoring output the comparison measures (see `monitoringOutputChoice`). */
    OutputChoice currentOutputChoice() const;
    /** 0 speakers, 1 head model, 2 built-in set, 3 SOFA set (see `monitoringModeOf`). */
    int monitoringMode();
    /** Recomputes the stored comparison's level match for the current mode and trim, then pushes it out. */
    void applyLevelMatch();
    /** The A/B offset, trims and switch into the playback engine (standalone program only). */
    void applyAbGains();
    void setListenToStereo(bool listen);
    void setLevelMatched(bool matched);
    void nudgeStereoOffset(double milliseconds);
    void setStereoOffsetAuto();
    void nudgeImmersiveTrim(float decibels);
    void setImmersiveTrimDefault();
    void setImmersiveTrimEqualLoudness();
    void togglePlayPause();
    void stopPlayback();
    void outputChanged();
    void clearSoloMute();
    void checkForUpdates();
    void updateUpdateBanner();
    /** Fetches the feed (on its own thread) and hands a version it found back. */
    static void updateCheckJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                               std::shared_ptr<std::atomic<bool>> cancelFlag, const juce::URL& feed);
    void updateCheckResultHandler(const juce::String& version);
    /** The solo / mute clear button and, with `refreshSpeakers`, the Timeline's speaker strip for the current
        output (every speaker solo and mute cleared). Standalone program only. */
    void updateSoloMuteButton(bool refreshSpeakers = false);
    /** Play / Pause, Stop and the transport label from the playback engine. Standalone program only. */
    void updateTransport();
    /** Brings the audio device to the open file's rate when the engine reports a mismatch; true when the device
        runs at it, or was switched to it. */
    bool checkAudioDevice();
    /** Moves the time cursor of every time-based page but the source; with `seek` also the player. Re-entry does
        nothing. */
    void setTimeCursor(double seconds, juce::Component* source, bool seek);
    /** The time bar covers the objects' keyframes and the analysed duration. */
    void updateTimeBarRange();
    /** Hands a head-related set selection to the playback engine, remembers it and renders the programme again. */
    void setHrtf(const juce::String& selection);
    /** The choice at start: the saved set when its file is there, none when none was saved on purpose, else the
        built-in set. */
    void restoreHrtfChoice();
    /** Rebuilds the metadata pages of the processor's file in the background: from the file, or from the saved
        `axml` text alone when the file changed or is gone. */
    void restoreSession(const juce::String& axmlText, const juce::String& filePath);
    /** Applies a restore (when the processor still holds the restored file). An audio analysis that arrived
        first had no geometry: its render and mix report run again with the restored one. The summary counts are
        those of the file read again unchanged (none otherwise). */
    void handleRestoredSession(const juce::String& path, std::shared_ptr<const Analysis> analysis,
                               std::uint64_t openRequest, std::optional<FileSummaryCounts> counts);
    void startAudioAnalysis(const juce::String& path, std::shared_ptr<const AdmData> adm = {},
                            std::shared_ptr<const ParsedAdm> parsedAdm = {});
    /** The audio analysis (on its own thread): measures the file and hands the result back. */
    static void audioAnalysisJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                 std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                                 std::shared_ptr<const AdmData> adm, std::shared_ptr<const ParsedAdm> parsedAdm);
    /** The analysis's progress on the Waveforms, Loudness and Delivery pages. */
    void showAnalysisProgress(int percent);
    void handleAudioAnalysis(std::shared_ptr<const AudioAnalysis> analysis);
    void cancelBackgroundJobs();
    void refreshDeliveryChecks();
    /** The mix-analysis rules on their own thread, for the audio analysis the editor holds now. */
    void startMixReportJob();
    static void mixReportJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                             std::shared_ptr<std::atomic<bool>> cancelFlag, std::shared_ptr<const SpatialAnalysis> spatial,
                             std::shared_ptr<const QcReport> qc, std::shared_ptr<const AudioAnalysis> analysis);
    /** Takes a base report built for the editor's current audio analysis (the same object); drops any other. */
    void mixReportResultHandler(std::shared_ptr<const MixAnalysisReport> report,
                                std::shared_ptr<const AudioAnalysis> analysis);
    /** The base report with the sections of the stereo comparison, the monitoring and the full-mix render where
        their data exist. */
    MixAnalysisReport buildFullMixReport() const;
    /** Renders and measures the analysed programme in the background (nothing without an analysed file). */
    void startRenderJob();
    /** The render (on its own thread): renders, measures and hands the calibration back. */
    static void renderJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                          std::shared_ptr<std::atomic<bool>> cancelFlag, std::shared_ptr<const AudioAnalysis> analysis,
                          std::shared_ptr<const SpatialAnalysis> spatial, std::string path,
                          std::shared_ptr<const HrtfSet> hrtfSet, std::int32_t generation);
    /** Posts a render progress (negative: measuring display off) for the render of that generation. */
    static void renderProgress(const juce::Component::SafePointer<QuillonAudioProcessorEditor>& editor, float value,
                               std::int32_t generation);
    /** Shows a render progress when its render is the newest; a negative one (the render ended without a result)
        also ends the full-mix "measuring" display. */
    void showRenderProgress(float value, std::int32_t generation);
    /** The Loudness and Delivery pages read a missing full-mix reading as "measuring" exactly while a render runs. */
    void showRenderMeasuring(bool measuring);
    void handleRenderResult(const BinauralCalibration& calibration);
    void updateMixAnalysisView();
    void updateMixAnalysisTexts();
    void updateWelcomeVisibility();
    /** The status-line summary of the loaded file in the current language, from its counts. */
    juce::String loadedFileSummary() const;
    /** Writes every text of the shown container in the current language; nothing without one. */
    void showMp4Info();
    /** The Inspector shows this tree (labels in the current language), every item open. */
    void setInspectorTree(const AdmTreeNode& node);
    /** The QC page shows the report: the verdict line, then one paragraph per finding, coloured by severity. */
    void updateQcText(const QcReport& report);
    /** Appends one run of text to the QC page in the application font (13.5 px, bold or plain) and a colour. */
    void appendQcText(const juce::String& text, juce::Colour colour, bool bold);
    void crossfeedChanged(bool on, float strength);

    /** The pages of the tabs with their names in the current language. */
    void nameTabs();
    /** The output box holds one item per monitoring output, in the current language. */
    void refillOutputBox();

    juce::Image logoImage;
    int headerBottom = 44;
    juce::Rectangle<int> logoArea;
    LogoLink logoLink;
    AdmTreeNode admTree;
    juce::Time lastWheelEventTime;
    std::shared_ptr<std::atomic<bool>> stereoCancelFlag;
    /** Set when the window goes: the jobs without a flag of their own (parse, restore, container, metadata
        comparison, mix report, update check) stop at their next step, and nothing waits for them to end. */
    std::shared_ptr<std::atomic<bool>> windowCancelFlag = std::make_shared<std::atomic<bool>>(false);
    bool stereoBusy = false;
    /** The stereo file the running comparison job reads, empty when it compares the loaded version again or no
        job runs: a comparison of the loaded version asked for meanwhile starts again on this file. */
    juce::File stereoFileInProgress;
    juce::String stereoStatusText;
    QuillonAudioProcessor& processorRef;
    QuillonLookAndFeel lookAndFeel;
    VersionLabel versionLabel;
    juce::TextButton menuButton, openButton, compareButton, exportButton;
    juce::ToggleButton followPlaybackToggle;
    juce::TextButton playPauseButton, stopButton;
    juce::Label transportInfoLabel;
    juce::ComboBox outputBox;
    juce::TextButton abButton;
    juce::TextButton clearSoloMuteButton;
    std::shared_ptr<const SpatialAnalysis> playbackSpatial;
    double lastCursorTime = -1.0;
    /** Why the analysed file could not be opened for playback; the transport label keeps it while no file
        plays (empty when none). */
    juce::String playbackError;
    juce::Label statusLabel;
    juce::String loadedFileName, comparedFileName, comparedAxmlText;
    /** The counts of the loaded file's summary, so that a language switch writes it anew; none while no ADM file
        is loaded, or while a restored window could not read its file. */
    std::optional<FileSummaryCounts> loadedSummaryCounts;
    juce::TabbedComponent tabs{juce::TabbedButtonBar::TabsAtTop};
    juce::TreeView inspectorTree;
    std::unique_ptr<juce::TreeViewItem> inspectorRoot;
    juce::TextEditor qcText, diffText;
    TimeBar timeBar;
    WelcomeView welcomeView;
    SpatialView spatialView;
    TimelineView timelineView;
    View3D view3D;
    WaveformView waveformView;
    LoudnessView loudnessView;
    ComplianceView complianceView;
    MixAnalysisView mixAnalysisView;
    MixAnalysisReport baseMixReport;
    std::unique_ptr<HeadphoneView> headphoneView;
    std::unique_ptr<AboutView> aboutView;
    std::unique_ptr<ReleaseNotesView> releaseNotesView;
    juce::Label updateBannerLabel;
    juce::TextButton downloadButton, dismissButton;
    std::shared_ptr<Mp4Info> mp4Info;
    SpatialAnalysis spatialAnalysis;
    QcReport qcReport;
    std::shared_ptr<const AudioAnalysis> audioAnalysis;
    std::shared_ptr<std::atomic<bool>> analysisCancelFlag;
    std::int32_t renderJobGeneration = 0;
    BinauralCalibration binauralCalibration;
    std::shared_ptr<const MixRender> mixRender;
    bool inSetTimeCursor = false;
    juce::TextEditor inspectorDetails;
    std::function<void(const juce::String&)> onInspectorSelection;
    InspectorPage inspectorPage{inspectorTree, inspectorDetails};
    std::unique_ptr<juce::FileChooser> fileChooser;
    OpenRequests openRequests;
    OpenRequests diffRequests;

    // What this window last applied. The language and theme are process-wide, so with several windows open
    // (plug-in instances) the shared value may already hold a choice this window has not applied yet.
    std::int32_t appliedLanguage = 0;
    bool appliedLightTheme = false;

    friend struct EditorInspection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuillonAudioProcessorEditor)
};
} // namespace quillon

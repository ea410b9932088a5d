#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/mix_report.h"
#include "views/pages/mix_report_content.h"

namespace quillon
{
/** What the comparison panel of the Mix analysis page shows, built by the editor each time the comparison or
    its settings change. */
struct StereoComparisonPanelState
{
    bool stereoLoaded = false;         ///< a stereo version is loaded and its comparison is available
    bool comparing = false;            ///< a comparison job runs
    bool playbackAvailable = false;    ///< A/B listening is possible (standalone, programme open in the player)
    bool listenToStereo = false;       ///< the output plays the stereo version (B)
    bool levelMatched = true;          ///< A/B level matching is on
    double offsetMs = 0.0;             ///< time offset of the stereo version
    float immersiveLevelDb = 0.0f;     ///< level of the immersive version relative to equal loudness
    float defaultLevelDb = 0.0f;       ///< default correction of the current render
    juce::String statusText;           ///< progress, failure or summary of the loaded stereo version
    juce::String immersiveDescription; ///< what the immersive side plays; empty without playback
};

/** The live loudness of the two A/B level boxes (LUFS, trims included; -1000 = none). */
struct AbLevelReadouts
{
    bool playing = false;
    float immersiveMomentary = -1000.0f;
    float immersiveShortTerm = -1000.0f;
    float stereoMomentary = -1000.0f;
    float stereoShortTerm = -1000.0f;
};

/** The text of a level in dB with one decimal: "+" before a positive value (the minus of a negative one comes
    from the number), then " dB": 6 gives "+6.0 dB", 0 and -0 give "0.0 dB", 0.04 gives "+0.0 dB". */
juce::String formatSignedDb(float decibels);

/** The text of the stereo version's time offset: "+" for 0 and above, one decimal, " ms" ("+0.0 ms" also for
    -0, "-30.0 ms"). */
juce::String formatOffsetMs(double milliseconds);

/** The Mix analysis page: a title, the legend of the three measurement kinds, the report cards in a scrolling
    viewport and, at the bottom, the immersive / stereo comparison panel (load, replace or remove the stereo
    version, A/B listening, level matching, time offset, level trim, two live level boxes).

    The page owns no comparison or playback state: the editor pushes report, status, panel state and readouts in,
    and every click leaves through one of the nine callbacks (each called only when set). A click never changes
    what the page shows; the editor answers with `setComparisonState`. Message thread only. */
class MixAnalysisView : public juce::Component
{
  public:
    MixAnalysisView();
    ~MixAnalysisView() override;

    /** Shows a copy of the full report and forgets the status text. */
    void setReport(const MixAnalysisReport& report);
    /** Back to no report and no status text (a new file). */
    void clearReport();
    /** The text shown while no report exists (analysis running, container without analysis). */
    void setReportStatus(const juce::String& text);
    void setComparisonState(const StereoComparisonPanelState& state);
    /** Keeps the live levels and repaints only the level boxes (when they are shown). */
    void setLevelReadouts(const AbLevelReadouts& readouts);
    /** Every text in the interface language; the cards are laid out again. */
    void updateTexts();

    std::function<void()> onChooseStereoFile;
    std::function<void()> onRemoveStereo;
    std::function<void()> onOffsetAuto;
    std::function<void()> onTrimDefault;
    std::function<void()> onTrimEqualLoudness;
    std::function<void(bool)> onListenStereoChanged;
    std::function<void(bool)> onLevelMatchChanged;
    std::function<void(double)> onOffsetNudge;
    std::function<void(float)> onTrimNudge;

    bool hasReport() const noexcept { return reportShown; }
    const MixAnalysisReport& getReport() const noexcept { return report; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const StereoComparisonPanelState& getPanelState() const noexcept { return panelState; }
    const AbLevelReadouts& getReadouts() const noexcept { return readouts; }
    /** Where the two level boxes are drawn; empty while there is no room for them or no listening. */
    juce::Rectangle<int> getAbBoxArea() const noexcept { return abBoxArea; }

    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    friend struct MixAnalysisInspection;

    void updateComparisonPanel();
    void handReportToContent();
    void paintAbBoxes(juce::Graphics& g) const;
    void paintLevelBox(juce::Graphics& g, juce::Rectangle<int> box, const juce::String& label, juce::Colour colour,
                       float barValue, float textValue) const;

    MixAnalysisReport report;
    bool reportShown = false;
    juce::String statusText;

    StereoComparisonPanelState panelState;
    AbLevelReadouts readouts;
    juce::Rectangle<int> abBoxArea;

    juce::Label titleLabel;
    juce::Label legendLabel;
    juce::Label comparisonTitleLabel;
    juce::Label comparisonTextLabel;
    juce::Label offsetLabel;
    juce::Label trimLabel;

    juce::Viewport viewport;
    MixReportContent content;

    juce::TextButton loadStereoButton;
    juce::TextButton removeStereoButton;
    juce::TextButton listenButton;
    juce::TextButton levelMatchButton;
    juce::TextButton offsetDownButton;
    juce::TextButton offsetUpButton;
    juce::TextButton offsetAutoButton;
    juce::TextButton trimDownButton;
    juce::TextButton trimUpButton;
    juce::TextButton trimDefaultButton;
    juce::TextButton trimEqualButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixAnalysisView)
};
} // namespace quillon

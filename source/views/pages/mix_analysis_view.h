#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/mix_report.h"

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

/** The Mix analysis page: the report cards of the mix analysis and the stereo-version comparison panel. Its
    cards and panel are not drawn yet: it keeps what the editor gives it and paints its name and status. */
class MixAnalysisView : public juce::Component
{
  public:
    MixAnalysisView();

    void setReport(const MixAnalysisReport& report);
    void clearReport();
    /** The text shown while no report exists. */
    void setReportStatus(const juce::String& text);
    void setComparisonState(const StereoComparisonPanelState& state);
    void setLevelReadouts(const AbLevelReadouts& readouts);
    void updateTexts();

    std::function<void()> onChooseStereoFile;
    std::function<void()> onRemoveStereo;
    std::function<void(bool)> onListenStereoChanged;
    std::function<void(bool)> onLevelMatchChanged;
    std::function<void(double)> onOffsetNudge;
    std::function<void()> onOffsetAuto;
    std::function<void(float)> onTrimNudge;
    std::function<void()> onTrimDefault;
    std::function<void()> onTrimEqualLoudness;

    bool hasReport() const noexcept { return reportShown; }
    const MixAnalysisReport& getReport() const noexcept { return report; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const StereoComparisonPanelState& getPanelState() const noexcept { return panelState; }
    const AbLevelReadouts& getReadouts() const noexcept { return readouts; }

    void paint(juce::Graphics&) override;

  private:
    void updateComparisonPanel();

    MixAnalysisReport report;
    bool reportShown = false;
    juce::String statusText;
    StereoComparisonPanelState panelState;
    AbLevelReadouts readouts;
    juce::String pageName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixAnalysisView)
};
} // namespace quillon

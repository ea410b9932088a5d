#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/audio_analysis.h"
#include "engine/loudness_meter.h"
#include "qc/delivery_profile.h"

namespace quillon
{
struct MixRender;

/** The live readings of the processor's meter that the Loudness page shows. Loudness values at or below -999
    have no value. */
struct LiveMeterSnapshot
{
    float momentary = -1000.0f;  ///< LUFS
    float shortTerm = -1000.0f;  ///< LUFS
    float integrated = -1000.0f; ///< LUFS
    float loudnessRange = -1000.0f; ///< LU
    float truePeak = -1000.0f;   ///< dBTP
    std::int32_t channelCount = 0;
    /** Live values are being delivered to the page. */
    bool available = false;
    /** Live metering is switched on in the processor. */
    bool enabled = true;
    /** What the meter listens to. */
    juce::String busDescription;
};

/** The Loudness page: the exported file's loudness (the bed measured from its speaker tracks, the full mix from
    the 7.1.4 render), the short-term loudness of both over time against the delivery target, and the live
    meter of the bus. It holds the delivery profile the editor checks the file against. Message thread only;
    no timer, no thread. */
class LoudnessView : public juce::Component
{
  public:
    LoudnessView();
    ~LoudnessView() override;

    /** Shows this analysis (null or failed allowed); forgets the render and the status text. */
    void setAnalysis(std::shared_ptr<const AudioAnalysis> analysis);
    /** The full-mix measurement of the render job. */
    void setRender(std::shared_ptr<const MixRender> render);
    /** Whether the render job still runs: without its measurement the full-mix block then reads "measuring";
        once the job has ended without one it shows no values. On until told otherwise. */
    void setRenderMeasuring(bool measuring);
    bool isRenderMeasuring() const noexcept { return renderMeasuring; }
    /** The full-mix block reads "measuring": no measurement of the render yet while the render still runs. */
    bool isFullMixMeasuring() const noexcept;
    /** A text shown in the exported-file block in place of the load prompt while there is no analysis (the
        editor's note on a file it only plays); cleared by `setAnalysis` and `clear`. */
    void setStatusText(const juce::String& text);
    /** Stores the readings; repaints the live block only when they changed. */
    void setLive(const LiveMeterSnapshot& snapshot);
    /** The graph's playhead, in seconds (-1 for none); repaints the graph block only. */
    void setPlayheadTime(double seconds);
    /** Forgets the analysis, the render, the status text and the playhead (a new file is being opened). */
    void clear();
    /** Texts of the controls and names of the profile list in the interface language. */
    void updateTexts();
    /** Takes the built-in profile of that index and selects it in the list, keeping the user's loudness limits
        once the page holds a profile; calls onProfileChanged. An index outside the list changes nothing. */
    void applyProfile(int index);
    /** The delivery profile the editor runs its checks with: a built-in profile with the user's target and
        true-peak maximum (the sliders write them). */
    DeliveryProfile profile;

    std::function<void()> onProfileChanged;
    std::function<void()> onResetLive;
    std::function<void(bool)> onLiveMeteringChanged;
    std::function<void(double)> onSeek;

    const std::shared_ptr<const AudioAnalysis>& getAnalysis() const noexcept { return analysis; }
    const std::shared_ptr<const MixRender>& getRender() const noexcept { return render; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const LiveMeterSnapshot& getLive() const noexcept { return live; }
    double getPlayheadTime() const noexcept { return playheadTime; }

    juce::ComboBox& getProfileBox() noexcept { return profileBox; }
    juce::Slider& getTargetSlider() noexcept { return targetSlider; }
    juce::Slider& getMaxSlider() noexcept { return maxSlider; }
    juce::TextButton& getResetLiveButton() noexcept { return resetLiveButton; }
    juce::ToggleButton& getLiveMeteringToggle() noexcept { return liveMeteringToggle; }
    juce::Label& getProfileLabel() noexcept { return profileLabel; }
    juce::Rectangle<float> getFileArea() const noexcept { return fileArea; }
    juce::Rectangle<float> getGraphArea() const noexcept { return graphArea; }
    juce::Rectangle<float> getLiveArea() const noexcept { return liveArea; }

    /** The rectangle of the graph block in which the curves are drawn and clicks seek. */
    static juce::Rectangle<float> plotArea(juce::Rectangle<float> graphBlock);

    /** A level is present when it is a finite number above -999. */
    static bool isPresentLevel(float value) noexcept;
    /** "-23.0 LUFS", or "-- LUFS" without a value; a decimal point in every language. */
    static juce::String formatLevel(float value, const juce::String& unit);
    /** `pink` for a present value at or above its limit, else `text`. */
    static juce::Colour colourAgainstLimit(float value, float limit);
    /** The x of a level on a level bar, which spans -60 to 0 LUFS. */
    static float levelBarX(juce::Rectangle<float> bar, float value);
    /** The filled part of a level bar for that value; empty without a value. */
    static juce::Rectangle<float> levelBarFill(juce::Rectangle<float> bar, float value);

    /** How a file-block column lays out its figures. */
    enum class ColumnRows
    {
        tall,              ///< five rows, integrated loudness big
        compactWithPair,   ///< integrated, then TP / LRA and the two maxima as pairs
        compactWithMaxRow, ///< integrated, TP / LRA, then one "Max S / M" row
    };
    /** The rows a present column card of that rectangle uses. */
    static ColumnRows columnRowsFor(juce::Rectangle<float> column);
    /** The two columns of the exported-file block (bed, full mix), empty without figures to show. */
    static std::pair<juce::Rectangle<float>, juce::Rectangle<float>> fileColumns(juce::Rectangle<float> fileBlock);
    /** Whether the live block of that rectangle, metering on, draws its tall bar rows (46 px rows, 12 px bars,
        TP and LRA on rows of their own) rather than the compact ones. */
    static bool liveRowsAreTall(juce::Rectangle<float> liveBlock);

    /** The short-term curve of one value of a series in the plot: a present value adds a point, a missing one
        breaks the curve. */
    juce::Path buildLoudnessPath(const std::vector<LoudnessPoint>& series, float LoudnessPoint::*value) const;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

  private:
    void paintFileBlock(juce::Graphics&, juce::Rectangle<float> block) const;
    void paintShortTermGraph(juce::Graphics&, juce::Rectangle<float> block) const;
    void paintLiveBlock(juce::Graphics&, juce::Rectangle<float> block) const;
    void paintLoudnessColumn(juce::Graphics&, juce::Rectangle<float> column, const LoudnessResults& readings,
                             const juce::String& title, const juce::String& badge, const juce::String& shortBadge,
                             juce::Colour colour, bool present, const juce::String& emptyText) const;
    void drawStatRow(juce::Graphics&, juce::Rectangle<float> row, const juce::String& label, const juce::String& value,
                     juce::Colour valueColour, bool big, const juce::String& shortLabel = {}) const;
    void drawStatPair(juce::Graphics&, juce::Rectangle<float>& area, const juce::String& leftLabel,
                      const juce::String& leftValue, juce::Colour leftColour, const juce::String& rightLabel,
                      const juce::String& rightValue) const;
    void drawLiveBarRow(juce::Graphics&, juce::Rectangle<float>& area, float rowHeight, float barHeight,
                        const juce::String& label, float value) const;
    void drawLevelBar(juce::Graphics&, juce::Rectangle<float> bar, float value, float threshold,
                      juce::Colour colour) const;

    void repaintArea(juce::Rectangle<float> area);

    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const MixRender> render;
    bool renderMeasuring = true;
    LiveMeterSnapshot live;
    double playheadTime = -1.0;
    juce::String statusText;

    juce::ComboBox profileBox;
    juce::Label profileLabel, targetLabel, maxLabel;
    juce::Slider targetSlider;
    juce::Slider maxSlider;
    juce::TextButton resetLiveButton;
    juce::ToggleButton liveMeteringToggle;

    juce::Rectangle<float> fileArea, graphArea, liveArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoudnessView)
};
} // namespace quillon

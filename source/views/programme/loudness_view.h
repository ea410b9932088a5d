#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "qc/delivery_profile.h"

namespace quillon
{
struct AudioAnalysis;
struct MixRender;

/** The live readings of the processor's meter that the Loudness page shows. */
struct LiveMeterSnapshot
{
    float momentary = -1000.0f;  ///< LUFS
    float shortTerm = -1000.0f;  ///< LUFS
    float integrated = -1000.0f; ///< LUFS
    float loudnessRange = 0.0f;  ///< LU
    float truePeak = -1000.0f;   ///< dBTP
    std::int32_t channelCount = 0;
    bool available = false;
    bool enabled = true;
    juce::String busDescription;

    friend bool operator==(const LiveMeterSnapshot&, const LiveMeterSnapshot&) = default;
};

/** The Loudness page: the file's loudness over time, the full-mix measurements and the live meter. Its
    drawing is not written yet: it keeps what the editor gives it and paints its name and status. */
class LoudnessView : public juce::Component
{
  public:
    LoudnessView();

    /** Shows this analysis (may be null); forgets the render and the status text. */
    void setAnalysis(std::shared_ptr<const AudioAnalysis> analysis);
    void setRender(std::shared_ptr<const MixRender> render);
    /** The text shown while there is no analysis. */
    void setStatusText(const juce::String& text);
    /** The graph cursor, in seconds. */
    void setPlayheadTime(double seconds);
    /** Stores the readings, repainting only when they changed. */
    void setLive(const LiveMeterSnapshot& snapshot);
    /** Forgets the analysis and the render (a new file is being loaded). */
    void clear();
    void updateTexts();
    /** Takes the built-in delivery profile at that index (nothing outside the list); once the page has a
        profile, its four loudness limits stay as the user set them. Calls onProfileChanged. */
    void applyProfile(int index);

    /** The current delivery profile, which the editor checks the file against. */
    DeliveryProfile profile;

    std::function<void()> onProfileChanged;
    std::function<void(double)> onSeek;
    std::function<void()> onResetLive;
    std::function<void(bool)> onLiveMeteringChanged;

    const std::shared_ptr<const AudioAnalysis>& getAnalysis() const noexcept { return analysis; }
    const std::shared_ptr<const MixRender>& getRender() const noexcept { return render; }
    const juce::String& getStatusText() const noexcept { return statusText; }
    const LiveMeterSnapshot& getLive() const noexcept { return live; }
    double getPlayheadTime() const noexcept { return playheadTime; }

    void paint(juce::Graphics&) override;

  private:
    std::shared_ptr<const AudioAnalysis> analysis;
    std::shared_ptr<const MixRender> render;
    juce::String statusText;
    juce::String pageName;
    LiveMeterSnapshot live;
    double playheadTime = -1.0;
    int profileIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LoudnessView)
};
} // namespace quillon

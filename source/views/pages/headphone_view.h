#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/binaural_calibration.h"
#include "engine/headphone_profile.h"

namespace quillon
{
class HrtfSet;

/** The Headphones page of the standalone program: headphone correction and simulation profiles, head model,
    crossfeed and headphone level. Its panels are not drawn yet: it keeps what the editor gives it, shows the
    crossfeed it is given and paints its name and state. */
class HeadphoneView : public juce::Component
{
  public:
    explicit HeadphoneView(juce::File profilesFolder);

    /** Calls onProfilesChanged with the current selection and repaints. */
    void applyProfileSelection();
    /** Shows the crossfeed without calling onCrossfeedChanged: the strength slider at clamp(strength, 0, 1)
        x 100, rounded. */
    void setCrossfeed(bool on, float strength);
    void setHeadModel(std::shared_ptr<const HrtfSet> hrtfSet, const juce::String& status);
    void setBinauralCalibration(const BinauralCalibration& calibration);
    /** Fraction 0..1 of the running level measurement; negative when none runs. */
    void setLevelMatchProgress(float fraction);
    void setBinauralOutputActive(bool active);
    void updateTexts();

    std::function<void(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, bool simulationOn)>
        onProfilesChanged;
    std::function<void(const juce::File&)> onSofaFileChosen;
    std::function<void()> onUseComputedHeadModel;
    std::function<void()> onUseBuiltinHeadModel;
    std::function<void(bool on, float strength)> onCrossfeedChanged;

    const juce::File& getProfilesFolder() const noexcept { return profilesFolder; }
    bool getCrossfeedOn() const noexcept { return crossfeedToggle.getToggleState(); }
    double getCrossfeedSliderValue() const noexcept { return crossfeedSlider.getValue(); }
    const juce::String& getNoteText() const noexcept { return noteText; }
    const juce::String& getHeadModelStatus() const noexcept { return headModelStatus; }
    float getLevelProgress() const noexcept { return levelProgress; }

    void resized() override;
    void paint(juce::Graphics&) override;

  private:
    void crossfeedControlsChanged();

    juce::File profilesFolder;
    juce::ToggleButton crossfeedToggle;
    juce::Slider crossfeedSlider{juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight};
    std::shared_ptr<const HrtfSet> hrtfSet;
    juce::String headModelStatus;
    BinauralCalibration calibration;
    float levelProgress = -1.0f;
    bool binauralOutputActive = true;
    bool outputNoteValid = false;
    juce::String noteText;
    juce::String pageName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeadphoneView)
};
} // namespace quillon

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/binaural_calibration.h"
#include "engine/headphone_profile.h"
#include "views/pages/headphone_profile_store.h"

namespace quillon
{
class HrtfSet;

/** The Headphones page of the standalone program: the correction and simulation EQ profiles with their
    response graph, the profile editor, the head model of the binaural render, the stereo crossfeed and the
    headphone level of the render job. It reports the user's choices through its callbacks and reads and
    writes only the profiles folder (through its store). Message thread only; its one timer animates the
    hourglass while the level is measured. */
class HeadphoneView : public juce::Component, public juce::Timer
{
  public:
    /** One band of the edited profile: on/off, type, frequency, gain and Q, and a remove button. */
    class BandRow : public juce::Component
    {
      public:
        BandRow(const EqBand& band, bool editable);
        ~BandRow() override;
        void resized() override;

        /** The band with what the user changed in this row since it was built (or since the last read-back). */
        EqBand readBack(EqBand band);

        static void setupSlider(juce::Slider& slider, double minimum, double maximum, double value,
                                const juce::String& suffix, int decimals);

        std::function<void()> onChange;
        std::function<void()> onRemove;

        juce::ToggleButton enabledToggle;
        juce::ComboBox typeBox;
        juce::Slider frequencySlider;
        juce::Slider gainSlider;
        juce::Slider qSlider;
        juce::TextButton removeButton;

      private:
        void controlChanged();
        bool editable = false;
        EqBand shown;
        int shownType = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandRow)
    };

    explicit HeadphoneView(juce::File profilesFolder);
    ~HeadphoneView() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void updateTexts();
    /** Calls onProfilesChanged with the selected correction and simulation (the empty profile for a name
        that is not found) and the simulation switch, then repaints. */
    void applyProfileSelection();
    void setBinauralOutputActive(bool active);

    /** Shows the crossfeed without calling onCrossfeedChanged: the strength slider at clamp(strength, 0, 1)
        x 100, rounded (a strength that is not a number counts as 0.5). */
    void setCrossfeed(bool on, float strength);
    void setHeadModel(std::shared_ptr<const HrtfSet> hrtfSet, const juce::String& status);
    /** Fraction 0..1 of the running level measurement; negative when none runs. */
    void setLevelMatchProgress(float fraction);
    void setBinauralCalibration(const BinauralCalibration& calibration);

    /** Imports an EQ text file as a new user profile (what the import dialog's completion runs). */
    void importProfileFile(const juce::File& file);
    /** Writes the text to the file (".txt" appended to a name without extension); what the export dialog's
        completion runs. */
    void exportProfileFile(const juce::File& file, const std::string& text);

    std::function<void(const HeadphoneProfile& correction, const HeadphoneProfile& simulation, bool simulationOn)>
        onProfilesChanged;
    std::function<void(const juce::File&)> onSofaFileChosen;
    std::function<void()> onUseComputedHeadModel;
    std::function<void()> onUseBuiltinHeadModel;
    std::function<void(bool on, float strength)> onCrossfeedChanged;

    const juce::File& getProfilesFolder() const noexcept { return profileStore.folder; }
    bool getCrossfeedOn() const noexcept { return crossfeedToggle.getToggleState(); }
    double getCrossfeedSliderValue() const noexcept { return crossfeedSlider.getValue(); }
    juce::String getNoteText() const { return noteLabel.getText(); }
    const juce::String& getHeadModelStatus() const noexcept { return headModelStatus; }
    float getLevelProgress() const noexcept { return levelProgress; }

  private:
    friend struct HeadphoneViewProbe;

    void timerCallback() override;

    // Listening and profile editor.
    void refillProfileLists();
    void editProfile(const juce::String& name);
    void rebuildBandRows();
    void removeBand(int index);
    void commitEditedProfile();
    void commitNameIfChanged();
    void createProfile(bool duplicate);
    void deleteEditedProfile();
    void addBand();
    void chooseImportFile();
    void chooseExportFile();
    void openFileDialog(const juce::String& title, const juce::String& pattern,
                        std::function<void(const juce::File&)> onChosen);
    void showNotSaved();
    void selectionChanged(juce::ComboBox& combo, juce::String& name);
    juce::String profileNameForId(int id) const;
    int idForProfileName(const juce::String& name) const;

    // Head model, crossfeed and level.
    void crossfeedControlsChanged();
    void updateCrossfeedText();
    void updateHeadModelPanel();
    void updateHeadphoneLevelText();
    void chooseSofaFile();
    juce::Rectangle<float> hourglassBounds() const;
    void paintHourglass(juce::Graphics& g) const;

    // Graph.
    int graphHeight() const;
    juce::Rectangle<int> graphBounds() const;
    juce::Rectangle<float> plotBounds() const;

    juce::Rectangle<int> panelBounds[4];
    int graphTop = 180;
    HeadphoneProfileStore profileStore;
    HeadphoneProfile editedProfile;
    bool binauralOutputActive = true;
    bool outputNoteValid = true;

    juce::Label correctionLabel, simulationLabel, editLabel, nameLabel, preampLabel, genericNoteLabel, noteLabel,
        levelLabel, crossfeedLabel, crossfeedInfoLabel;
    juce::TextButton crossfeedToggle;
    juce::Slider crossfeedSlider;
    juce::Label headModelLabel, headModelInfoLabel;
    juce::TextButton loadSofaButton, computedModelButton, builtinHeadButton;
    std::shared_ptr<const HrtfSet> hrtfSet;
    juce::String headModelStatus;
    BinauralCalibration calibration;
    float levelProgress = -1.0f;

    juce::ComboBox correctionCombo, simulationCombo, editCombo;
    juce::TextButton simulationToggle;
    juce::TextButton newButton, duplicateButton, deleteButton, importButton, exportButton, addBandButton;
    juce::TextEditor nameEditor;
    juce::Slider preampSlider;
    juce::Viewport bandViewport;
    juce::Component bandList;
    std::vector<std::unique_ptr<BandRow>> bandRows;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** The preamp slider's value as last shown or read: a commit takes the slider only when it moved, so a
        -30 dB preamp (below the slider's range) is not clamped by editing a band. */
    double shownPreamp = 0.0;
    /** The hourglass phase 0..1 to draw instead of the clock's, for a still picture; negative: the clock's. */
    float fixedHourglassPhase = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeadphoneView)
};

/** Draws one response curve over the plot (20 Hz .. 20 kHz on a log scale, -15 .. +15 dB): solid with a glow,
    or dashed. A response that is not finite is drawn as 0 dB. */
void drawResponseCurve(juce::Graphics& g, juce::Rectangle<float> plot, const std::function<double(double)>& response,
                       juce::Colour colour, float thickness, bool dashed);
} // namespace quillon

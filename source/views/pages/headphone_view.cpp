/*
 * Builds the page where the user picks a correction and a simulated headphone profile, edits user
 * profiles band by band, compares their curves, and sets the crossfeed and the head model. An edit
 * flows from the controls into editedProfile, then into the profile store; the store's answer (the
 * name really used, or a failure) comes back to the lists and the name field before
 * onProfilesChanged passes on the two selected profiles. Combo ids are positions in the store's
 * profile vector, so the lists must be refilled after that vector changes. Code that fills a
 * control does so without notification, so that it starts no commit. The band rows are rebuilt
 * from editedProfile, which therefore has to hold the edits first.
 */
#include "views/pages/headphone_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <sys/stat.h>

#include "editor/app_font.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "editor/whole_file_io.h"
#include "engine/builtin_hrir.h"
#include "engine/eq_design.h"
#include "engine/headphone_profile_text.h"
#include "engine/hrtf_set.h"
#include "views/programme/drawing_helpers.h"
#include "views/programme/label_lines.h"

namespace quillon
{
namespace
{
// Height of one band row in the list. BandRow::resized keeps 2 pixels free above and below, so the
// controls are 26 high.
constexpr int rowHeight = 30;
/** Below this content width the status line and the profile row take two lines each. */
constexpr int narrowPage = 640;
// The curves are computed for filters at this rate. Its Nyquist frequency, 24 kHz, lies above the
// plot's right edge at 20 kHz.
constexpr double responseSampleRate = 48000.0;
// Shown in the level line while there is no valid calibration. Here it feeds the text only:
// changing it changes no gain by itself.
constexpr float defaultBinauralGainDb = -1.5f;

/** The value with one decimal and a sign in front of values from 0 up, in the interface language. */
juce::String formatSignedGainDb(float db)
{
    // -1.5 gives "-1.5 dB", or "-1,5 dB" when the language is 1; 0 gives "+0.0 dB". The minus sign
    // comes with the number, so only the plus has to be added.
    juce::String text = juce::String(static_cast<double>(db), 1);
    if (uiLanguage.load() == 1)
        text = text.replaceCharacter('.', ',');
    return (db >= 0.0f ? "+" : "") + text + " dB";
}

/** The XDG Documents folder ("XDG_DOCUMENTS_DIR" of ~/.config/user-dirs.dirs), else ~/Documents when it
    exists; empty when neither is known. */
juce::File documentsFolder()
{
    // The framework's answer may name a folder that does not exist; the directory test turns that
    // into the empty file, which chooseExportFile takes as "no starting place".
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File();
}

// Sets the page's usual dim colour and a font size. It overwrites both, so a label that needs
// another colour or size gets it after this call, as noteLabel does with its orange.
void styleLabel(juce::Label& label, float height)
{
    label.setColour(juce::Label::textColourId, ThemeColours::textDim);
    label.setFont(appFont(height));
}

/** Takes `amount` (never negative, never more than is left) from the left of the row. */
juce::Rectangle<int> takeLeft(juce::Rectangle<int>& row, int amount)
{
    // A negative amount would push the row's edge outwards and make neighbours overlap, so it
    // counts as 0. With 50 pixels left, asking for 70 gives 50 and leaves an empty row, from which
    // later calls take empty rectangles.
    return row.removeFromLeft(std::clamp(amount, 0, row.getWidth()));
}

// The same from the right: the first call gets the outermost place, so controls are taken in
// right-to-left order.
juce::Rectangle<int> takeRight(juce::Rectangle<int>& row, int amount)
{
    return row.removeFromRight(std::clamp(amount, 0, row.getWidth()));
}

// The same from the top. When the page is too low, the parts taken last get height 0 instead of
// lying over the earlier ones.
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int amount)
{
    return area.removeFromTop(std::clamp(amount, 0, area.getHeight()));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Band row

HeadphoneView::BandRow::BandRow(const EqBand& band, bool isEditable) : editable(isEditable)
{
    // The controls are filled first, then enabled or disabled, then connected to their handlers,
    // and last read back as the baseline that readBack compares with. The baseline has to come
    // after the last setValue.
    enabledToggle.setToggleState(band.enabled, juce::dontSendNotification);
    enabledToggle.setTooltip(localisedText("Filter on / off", "Filtre actif / inactif"));
    // Ids are the type plus 1, because a combo box keeps id 0 for "nothing selected".
    for (int type = 0; type < 5; ++type)
        typeBox.addItem(eqBandTypeName(type), type + 1);
    const int type = static_cast<int>(band.type);
    // A type outside 0 to 4 shows as the first entry. The band keeps its own type all the same,
    // since shownType records the entry shown and readBack only takes a different one.
    typeBox.setSelectedId(type >= 0 && type <= 4 ? type + 1 : 1, juce::dontSendNotification);

    setupSlider(frequencySlider, 20.0, 20000.0, band.frequencyHz, " Hz", 0);
    // Puts 1000 Hz in the middle of the track. On a linear track it would sit at 980 / 19980,
    // about 5 % from the left, with the low frequencies crowded into the first pixels.
    frequencySlider.setSkewFactorFromMidPoint(1000.0);
    setupSlider(gainSlider, -20.0, 20.0, band.gainDb, " dB", 1);
    setupSlider(qSlider, 0.1, 10.0, band.q, {}, 2);
    // Puts a Q of 1 in the middle; on a linear track it would sit at 0.9 / 9.9, about 9 % from the
    // left.
    qSlider.setSkewFactorFromMidPoint(1.0);
    qSlider.setTextValueSuffix(" Q");
    // The skew may move the value by rounding; the band's own value is shown again.
    frequencySlider.setValue(band.frequencyHz, juce::dontSendNotification);
    qSlider.setValue(band.q, juce::dontSendNotification);

    removeButton.setButtonText("x");
    removeButton.setTooltip(localisedText("Remove this filter", "Supprimer ce filtre"));

    // The element type is spelled out because the controls are of different classes, from which a
    // plain braced list could not deduce one pointer type.
    for (juce::Component* control : std::initializer_list<juce::Component*>{&enabledToggle, &typeBox, &frequencySlider,
                                                                            &gainSlider, &qSlider, &removeButton})
    {
        control->setEnabled(editable);
        addAndMakeVisible(*control);
    }

    // Connected only now that the values are in place, so that building a row cannot start a save
    // of the profile it is built from.
    typeBox.onChange = [this] { controlChanged(); };
    enabledToggle.onClick = [this] { controlChanged(); };
    frequencySlider.onValueChange = [this] { controlChanged(); };
    gainSlider.onValueChange = [this] { controlChanged(); };
    qSlider.onValueChange = [this] { controlChanged(); };
    // This handler runs inside one of the row's own buttons, so onRemove must return before the
    // row is destroyed.
    removeButton.onClick = [this]
    {
        if (onRemove)
            onRemove();
    };

    // Ids 4 and 5 are types 3 and 4, for which the gain stays disabled even in an editable row.
    // This has to follow the loop above, which enables the gain slider like the other controls.
    const int id = typeBox.getSelectedId();
    gainSlider.setEnabled(editable && id != 4 && id != 5);

    // The baseline is read from the controls, not from the band, because a slider clamps to its
    // range. A band at 15 Hz shows as 20; the baseline is then 20 too, so readBack sees no change
    // and the band stays at 15 Hz.
    shown.enabled = enabledToggle.getToggleState();
    shownType = id - 1;
    shown.frequencyHz = frequencySlider.getValue();
    shown.gainDb = gainSlider.getValue();
    shown.q = qSlider.getValue();
}

HeadphoneView::BandRow::~BandRow() = default;

// Runs at each step of a drag as well as on a click. The gain slider is set again first because
// the type may be what changed; then onChange leads to the page's commitEditedProfile.
void HeadphoneView::BandRow::controlChanged()
{
    const int id = typeBox.getSelectedId();
    gainSlider.setEnabled(editable && id != 4 && id != 5);
    if (onChange)
        onChange();
}

// Common set-up of the three sliders of a row. The value is set without notification and after the
// range, so that it is clamped to this range and not to the slider's default one.
void HeadphoneView::BandRow::setupSlider(juce::Slider& slider, double minimum, double maximum, double value,
                                         const juce::String& suffix, int decimals)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 78, 20);
    // The interval 0 leaves values unrounded. The number of decimals below affects the text only:
    // 440.4 shows as "440 Hz" and stays 440.4.
    slider.setRange(minimum, maximum, 0.0);
    slider.setNumDecimalPlacesToDisplay(std::max(0, decimals));
    slider.setTextValueSuffix(suffix);
    slider.setValue(value, juce::dontSendNotification);
}

void HeadphoneView::BandRow::resized()
{
    // Each width is taken from what the earlier ones left, so none becomes negative: a row of 100
    // gives 30 to the toggle, 70 to the type and nothing to the rest. A row of 800 gives 30, 140
    // and 30, and leaves 600, that is 200 for each slider, drawn 188 wide with a gap of 12.
    const int w = std::max(0, getWidth());
    const int h = std::max(0, getHeight() - 4);
    const int t = std::min(w, 30);
    const int c = std::min(w - t, 140); // room for the longest type name ("Plateau grave")
    const int r = std::min(w - t - c, 30);
    const int d = w - t - c - r;
    // The Q slider takes what the division drops: 602 gives 200, 200 and 202.
    const int s = d / 3;
    const int g = std::min(s, d - s);
    // A track beside each value needs room; on a narrow row each value is a bar its whole text shows in.
    const juce::Slider::SliderStyle style = s < 130 ? juce::Slider::LinearBar : juce::Slider::LinearHorizontal;
    // With the full 200 pixels for toggle, type and button, the bars appear on rows narrower than
    // 590: (589 - 200) / 3 is 129. The style is changed only when it differs, since this runs at
    // each layout.
    for (juce::Slider* slider : {&frequencySlider, &gainSlider, &qSlider})
        if (slider->getSliderStyle() != style)
            slider->setSliderStyle(style);
    enabledToggle.setBounds(0, 2, t, h);
    typeBox.setBounds(t, 2, c, h);
    removeButton.setBounds(w - r, 2, r, h);
    frequencySlider.setBounds(t + c + 6, 2, std::max(0, s - 12), h);
    gainSlider.setBounds(t + c + 6 + s, 2, std::max(0, g - 12), h);
    qSlider.setBounds(t + c + 6 + s + g, 2, std::max(0, d - s - g - 12), h);
}

// Takes the band by value and returns it with the user's changes merged in. Each change also moves
// the baseline, so a second call without a new change returns its argument as it came.
EqBand HeadphoneView::BandRow::readBack(EqBand band)
{
    // Only what the user changed since the row showed the band is taken: a control's range is narrower than
    // the profile format's, and an untouched control must not clamp the band's own value.
    const auto take = [](auto current, auto& baseline, auto& field)
    {
        // An exact comparison is enough: both numbers come from the same control's getter, so an
        // untouched control gives the identical value. Once moved from 20 to 25 and back, a slider
        // counts as changed and its 20 is taken.
        if (current != baseline)
        {
            baseline = current;
            field = current;
        }
    };
    take(enabledToggle.getToggleState(), shown.enabled, band.enabled);
    const int type = typeBox.getSelectedId() - 1;
    if (type != shownType)
    {
        shownType = type;
        band.type = static_cast<EqBandType>(type);
    }
    take(frequencySlider.getValue(), shown.frequencyHz, band.frequencyHz);
    take(gainSlider.getValue(), shown.gainDb, band.gainDb);
    take(qSlider.getValue(), shown.q, band.q);
    return band;
}

// ---------------------------------------------------------------------------------------------------------------
// Page

HeadphoneView::HeadphoneView(juce::File profilesFolder) : profileStore(std::move(profilesFolder))
{
    // A slider step's file is written after the step: its failure is told, on the message thread, when it comes.
    profileStore.onWriteFailed = [safe = juce::Component::SafePointer<HeadphoneView>(this)]
    {
        // The store calls this on its writer's thread, where no component may be touched. There
        // the pointer is only copied; it is tested on the message thread, where components are
        // deleted, so the page cannot vanish between the test and the call.
        juce::MessageManager::callAsync(
            [safe]
            {
                if (safe != nullptr)
                    safe->showNotSaved();
            });
    };
    for (juce::Label* label :
         {&correctionLabel, &simulationLabel, &editLabel, &nameLabel, &preampLabel, &genericNoteLabel})
        styleLabel(*label, 13.0f);
    // From here on, single labels depart from the common style, which would overwrite these
    // settings if it were applied later.
    genericNoteLabel.setFont(appFont(12.0f));
    genericNoteLabel.setJustificationType(juce::Justification::topLeft);
    genericNoteLabel.setMinimumHorizontalScale(1.0f); // wrapped, never squeezed
    styleLabel(noteLabel, 13.0f);
    styleLabel(levelLabel, 13.0f);
    noteLabel.setColour(juce::Label::textColourId, ThemeColours::orange);
    levelLabel.setFont(appFont(12.0f));
    levelLabel.setJustificationType(juce::Justification::centredRight);
    for (juce::Label* label : {&correctionLabel, &simulationLabel, &editLabel, &nameLabel, &preampLabel,
                               &genericNoteLabel, &noteLabel, &levelLabel})
        addAndMakeVisible(*label);

    // Both lists share one handler; the second argument is the store's own field, which the
    // handler overwrites with the chosen name.
    correctionCombo.onChange = [this] { selectionChanged(correctionCombo, profileStore.correctionName); };
    simulationCombo.onChange = [this] { selectionChanged(simulationCombo, profileStore.simulationName); };
    // The id is turned into a name at once, against the vector the list was filled from.
    // editProfile then replaces editedProfile with a copy of that profile.
    editCombo.onChange = [this] { editProfile(profileNameForId(editCombo.getSelectedId())); };
    addAndMakeVisible(correctionCombo);
    addAndMakeVisible(simulationCombo);
    addAndMakeVisible(editCombo);

    simulationToggle.setClickingTogglesState(true);
    simulationToggle.setToggleState(profileStore.simulationOn, juce::dontSendNotification);
    simulationToggle.onClick = [this]
    {
        // The button flips its own state before onClick runs, so this reads the new one. The store
        // has to know it before updateTexts, which takes the button's caption from the store.
        profileStore.simulationOn = simulationToggle.getToggleState();
        updateTexts();
        profileStore.saveSelection();
        applyProfileSelection();
    };
    addAndMakeVisible(simulationToggle);
    newButton.onClick = [this] { createProfile(false); };
    duplicateButton.onClick = [this] { createProfile(true); };
    deleteButton.onClick = [this] { deleteEditedProfile(); };
    importButton.onClick = [this] { chooseImportFile(); };
    exportButton.onClick = [this] { chooseExportFile(); };
    addBandButton.onClick = [this] { addBand(); };
    for (juce::Button* button :
         {&newButton, &duplicateButton, &deleteButton, &importButton, &exportButton, &addBandButton})
        addAndMakeVisible(*button);

    // Crossfeed.
    styleLabel(crossfeedLabel, 13.0f);
    crossfeedInfoLabel.setFont(appFont(13.0f));
    crossfeedInfoLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    crossfeedInfoLabel.setMinimumHorizontalScale(0.8f);
    crossfeedToggle.setClickingTogglesState(true);
    crossfeedSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    crossfeedSlider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // In percent here, while setCrossfeed and onCrossfeedChanged use 0 to 1: 35 on the slider is
    // 0.35 there.
    crossfeedSlider.setRange(0.0, 100.0, 1.0);
    crossfeedSlider.setValue(50.0, juce::dontSendNotification);
    crossfeedToggle.onClick = [this] { crossfeedControlsChanged(); };
    crossfeedSlider.onValueChange = [this] { crossfeedControlsChanged(); };
    addAndMakeVisible(crossfeedLabel);
    addAndMakeVisible(crossfeedToggle);
    addAndMakeVisible(crossfeedSlider);
    addAndMakeVisible(crossfeedInfoLabel);

    // Head model.
    headModelLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    headModelInfoLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    headModelInfoLabel.setMinimumHorizontalScale(0.8f);
    loadSofaButton.onClick = [this] { chooseSofaFile(); };
    // The page only passes the wish on. Its texts and the state of the buttons change when
    // setHeadModel is called with the new set.
    computedModelButton.onClick = [this]
    {
        if (onUseComputedHeadModel)
            onUseComputedHeadModel();
    };
    builtinHeadButton.onClick = [this]
    {
        if (onUseBuiltinHeadModel)
            onUseBuiltinHeadModel();
    };
    addAndMakeVisible(headModelLabel);
    addAndMakeVisible(headModelInfoLabel);
    addAndMakeVisible(loadSofaButton);
    addAndMakeVisible(computedModelButton);
    addAndMakeVisible(builtinHeadButton);

    nameEditor.setFont(appFont(13.0f));
    // Return and the loss of focus may both come for one edit. After a successful commit the field
    // equals the stored name, so the second call finds nothing to do.
    nameEditor.onReturnKey = [this] { commitNameIfChanged(); };
    nameEditor.onFocusLost = [this] { commitNameIfChanged(); };
    addAndMakeVisible(nameEditor);

    preampSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    preampSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 78, 20);
    // A profile's preamp outside this range shows clamped. Its own value is kept until the slider
    // is moved, by means of shownPreamp.
    preampSlider.setRange(-20.0, 6.0, 0.0);
    preampSlider.setNumDecimalPlacesToDisplay(1);
    preampSlider.setTextValueSuffix(" dB");
    preampSlider.setValue(0.0, juce::dontSendNotification);
    preampSlider.onValueChange = [this] { commitEditedProfile(); };
    addAndMakeVisible(preampSlider);

    // False leaves bandList to the page: it is a member, which the viewport must not delete.
    bandViewport.setViewedComponent(&bandList, false);
    bandViewport.setScrollBarsShown(true, false);
    addAndMakeVisible(bandViewport);

    // The lists come before editProfile, which selects an entry of editCombo and could not do so
    // in an empty list.
    refillProfileLists();
    // Opens on the simulated profile when one is named, otherwise on the first of the store. A
    // name that the store does not know also ends at the first one, inside editProfile.
    editProfile(
        profileStore.simulationName.isNotEmpty()
            ? profileStore.simulationName
            : (profileStore.profiles.empty() ? juce::String() : toJuceString(profileStore.profiles.front().name)));
    // Comes last because it reloads the edited profile by its name, which the call above has just
    // set.
    updateTexts();
}

// The rows' callbacks hold a plain pointer to the page, and the rows are children of bandList.
// Ending the timer, the dialog and the rows here, while the whole page still exists, makes the
// order of the members irrelevant.
HeadphoneView::~HeadphoneView()
{
    stopTimer();
    fileChooser.reset();
    bandRows.clear();
}

// Id 0 means nothing selected and id 1 is "None"; both give a negative index and so an empty name.
// Id 2 is profiles[0]. The test against the size also turns an id left from a longer list into an
// empty name.
juce::String HeadphoneView::profileNameForId(int id) const
{
    const int index = id - 2;
    if (index < 0 || index >= static_cast<int>(profileStore.profiles.size()))
        return {};
    return toJuceString(profileStore.profiles[static_cast<std::size_t>(index)].name);
}

// The inverse of profileNameForId: the profile at index 3 has id 5. It returns 0 for an empty or
// unknown name, which callers must not pass on as a choice. Among equal names the first one wins,
// as in the store's find.
int HeadphoneView::idForProfileName(const juce::String& name) const
{
    const std::string wanted = name.toStdString();
    for (std::size_t i = 0; i < profileStore.profiles.size(); ++i)
        if (!wanted.empty() && profileStore.profiles[i].name == wanted)
            return static_cast<int>(i) + 2;
    return 0;
}

// `name` is the store's correctionName or simulationName, so writing it is what changes the
// selection; "None" writes an empty name. The choice takes effect even when "selection.cfg" could
// not be written.
void HeadphoneView::selectionChanged(juce::ComboBox& combo, juce::String& name)
{
    name = profileNameForId(combo.getSelectedId());
    profileStore.saveSelection();
    applyProfileSelection();
}

// Hands over the two selected profiles and the switch. The simulation goes along even while it is
// switched off; the receiver gets the flag separately. The pointers are looked up afresh and used
// within this call, because the next scan of the store ends their validity. The repaint is needed
// in any case, as the graph reads the same selection.
void HeadphoneView::applyProfileSelection()
{
    if (onProfilesChanged)
    {
        const HeadphoneProfile* correction = profileStore.find(profileStore.correctionName);
        const HeadphoneProfile* simulation = profileStore.find(profileStore.simulationName);
        onProfilesChanged(correction != nullptr ? *correction : emptyHeadphoneProfile(),
                          simulation != nullptr ? *simulation : emptyHeadphoneProfile(), profileStore.simulationOn);
    }
    repaint();
}

// Keeps the state that the graph also uses for the strength of the result curve, and writes the
// status note that goes with it.
void HeadphoneView::setBinauralOutputActive(bool active)
{
    // Repeating a known state leaves the label alone, so another message shown there survives.
    // Clearing outputNoteValid forces the text to be written for an unchanged state: updateTexts
    // does so for a new language, editProfile to take back an earlier message.
    if (active == binauralOutputActive && outputNoteValid)
        return;
    outputNoteValid = true;
    binauralOutputActive = active;
    noteLabel.setText(active ? juce::String()
                             : localisedText("Inactive: select the Binaural output to hear the profiles.",
                                             "Inactif : choisir la sortie Binaural pour entendre les profils."),
                      juce::dontSendNotification);
    repaint();
}

// Sets the texts in the current language, and then everything that depends on them. The captions
// come before resized, which measures some of them, and the lists before editProfile, which
// selects in them.
void HeadphoneView::updateTexts()
{
    // Only the inactive state has words to translate; for an active output the note is empty in
    // both languages.
    if (!binauralOutputActive)
    {
        outputNoteValid = false;
        setBinauralOutputActive(false);
    }
    updateHeadphoneLevelText();
    updateHeadModelPanel();

    correctionLabel.setText(localisedText("My headphones (correction)", "Mon casque (correction)"),
                            juce::dontSendNotification);
    simulationLabel.setText(localisedText("Simulate", "Simuler"), juce::dontSendNotification);
    editLabel.setText(localisedText("Edit profile", "Modifier"), juce::dontSendNotification);
    nameLabel.setText(localisedText("Name", "Nom"), juce::dontSendNotification);
    preampLabel.setText(localisedText("Preamp", "Préampli"), juce::dontSendNotification);
    genericNoteLabel.setText(
        localisedText("Generic tonal signatures (EQ only). They do not reproduce a specific headphone model, nor its "
                      "spatial behaviour (externalisation, front / back, height). The correction is applied first, "
                      "then the simulated signature. A and B are level-matched (K-weighted pink-noise estimate) so "
                      "you compare tone only, and the output never clips.",
                      "Signatures tonales génériques (égalisation seule). Elles ne reproduisent ni un modèle de "
                      "casque précis, ni son comportement spatial (externalisation, avant / arrière, hauteur). La "
                      "correction est appliquée d'abord, puis la signature simulée. A et B sont à niveau égal "
                      "(estimation sur bruit rose pondéré K) : on compare le timbre seul, et la sortie n'écrête "
                      "jamais."),
        juce::dontSendNotification);
    correctionCombo.setTooltip(
        localisedText("EQ curve of the headphones you listen with (optional, e.g. your usual correction)",
                      "Courbe d'égalisation du casque avec lequel vous écoutez (facultatif, ex. votre correction "
                      "habituelle)"));
    simulationCombo.setTooltip(
        localisedText("Generic tonal signature to check how the binaural mix translates",
                      "Signature tonale générique pour vérifier comment le mix binaural se traduit"));
    // The caption follows the store's switch, not the button's own state.
    simulationToggle.setButtonText(profileStore.simulationOn
                                       ? localisedText("Simulation ON", "Simulation ACTIVE")
                                       : localisedText("Simulation OFF (A/B)", "Simulation COUPÉE (A/B)"));
    simulationToggle.setTooltip(
        localisedText("Compare: switch the simulated signature on / off without changing any profile",
                      "Comparer : activer / couper la signature simulée sans changer de profil"));

    crossfeedLabel.setText(localisedText("Stereo crossfeed", "Crossfeed stéréo"), juce::dontSendNotification);
    const juce::String crossfeedTip = localisedText(
        "For the STEREO version (A/B comparison) on headphones: part of the bass of each channel is sent to the "
        "other ear, as with speakers in a room. Mono content is unchanged. Not applied to the binaural render, "
        "which already includes it.",
        "Pour la version STÉRÉO (comparaison A/B) au casque : une part du grave de chaque canal est envoyée à "
        "l'autre oreille, comme avec des enceintes dans une pièce. Le contenu mono est inchangé. Non appliqué au "
        "rendu binaural, qui le contient déjà.");
    crossfeedToggle.setTooltip(crossfeedTip);
    crossfeedSlider.setTooltip(crossfeedTip);
    crossfeedLabel.setTooltip(crossfeedTip);
    // Needed before resized, which decides from the width of this text whether it gets a line of
    // its own.
    updateCrossfeedText();

    newButton.setButtonText(localisedText("New", "Nouveau"));
    duplicateButton.setButtonText(localisedText("Duplicate", "Dupliquer"));
    deleteButton.setButtonText(localisedText("Delete", "Supprimer"));
    importButton.setButtonText(localisedText("Import...", "Importer..."));
    exportButton.setButtonText(localisedText("Export...", "Exporter..."));
    addBandButton.setButtonText(localisedText("+ Band", "+ Filtre"));

    // The entries are translated as well: "None", the built-ins' names and their mark.
    refillProfileLists();
    resized(); // the note's lines follow its text; the rows are rebuilt here
    // Selects the edited profile again in editCombo, which the refill has cleared, and writes the
    // built-in note in the new language.
    editProfile(toJuceString(editedProfile.name));
}

// Lays the page out from top to bottom by cutting pieces off `content`: three panels, the
// explanatory note, the status line, the graph, then the profile editor with the rest. What is
// drawn rather than placed is kept in panelBounds and graphTop for paint.
void HeadphoneView::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    juce::Rectangle<int> content(16, 12, std::max(0, W - 32), std::max(0, H - 24));
    const int cw = content.getWidth();
    // Inner width of a panel: 10 pixels are left free on each side, hence the x of 26 (16 + 10)
    // for the rows.
    const int iw = std::max(0, cw - 20);

    // The crossfeed's strength line goes under its controls when what they leave of the row does not hold it.
    const int crossfeedControls = std::min(iw, 190) + 170 + 16 + 12;
    // At a page width of 1000, iw is 948 and the controls need 190 + 170 + 16 + 12 = 388. The
    // slider gets 560 / 3 = 186, which leaves 374 for the text: with its margin of 20, a text
    // wider than 354 goes below.
    const int crossfeedSliderWidth = std::min(std::max(0, iw - crossfeedControls) / 3, 260);
    const bool crossfeedInfoBelow =
        iw - crossfeedControls - crossfeedSliderWidth < labelTextWidth(crossfeedInfoLabel) + 20;
    // On a narrow page the head model's three buttons take a line of their own under its caption and status.
    const bool headButtonsBelow = cw < narrowPage;
    // A panel has 6 pixels of padding above and below around lines of 28: 40 holds one line, 74
    // holds two with a gap of 6, and 62 holds one line and 22 pixels for the strength text.
    const int panelHeights[3] = {headButtonsBelow ? 74 : 40, 40, crossfeedInfoBelow ? 62 : 40};
    juce::Rectangle<int> rows[3];
    for (int i = 0; i < 3; ++i)
    {
        panelBounds[i] = takeTop(content, panelHeights[i]);
        takeTop(content, 8);
        rows[i] = juce::Rectangle<int>(26, panelBounds[i].getY() + 6, iw, std::max(0, panelBounds[i].getHeight() - 12));
    }

    // Head-model row.
    {
        juce::Rectangle<int> row = rows[0];
        juce::Rectangle<int> buttons = headButtonsBelow ? row.removeFromBottom(28) : juce::Rectangle<int>();
        // Of the 34 pixels above the buttons only 28 are used; the other 6 are the gap.
        if (headButtonsBelow)
            row = takeTop(row, 28);
        headModelLabel.setBounds(takeLeft(row, std::min(iw, 120)));
        if (!headButtonsBelow)
            buttons = row; // beside the caption, never over it
        // Taken from the right, so the status text gets what is left. With iw at 948 the caption
        // leaves 828, and the buttons with their gaps take 150 + 6 + 210 + 6 + 130 + 10 = 512,
        // which leaves 316.
        computedModelButton.setBounds(takeRight(buttons, 150));
        takeRight(buttons, 6);
        loadSofaButton.setBounds(takeRight(buttons, 210));
        takeRight(buttons, 6);
        builtinHeadButton.setBounds(takeRight(buttons, 130));
        if (!headButtonsBelow)
        {
            takeRight(buttons, 10);
            row = buttons;
        }
        headModelInfoLabel.setBounds(row);
    }
    // Listening row.
    {
        juce::Rectangle<int> row = rows[1];
        const int captionWidth = labelTextWidth(correctionLabel);
        // As wide as the caption's text in the current language, but at least 120 and at most 190,
        // and never wider than the row.
        correctionLabel.setBounds(takeLeft(row, std::min({iw, 190, std::max(120, captionWidth)})));
        // The two lists share what the row leaves, so that long profile names show whole on wide pages.
        const int lists = std::max(0, row.getWidth() - 16 - 70 - 12 - 170);
        // With 828 pixels after a caption of 120, the fixed parts (16 + 70 + 12 + 170) leave 560,
        // so each list gets 280. On a narrow row `lists` falls to 0 and a third of the row is used
        // instead.
        correctionCombo.setBounds(takeLeft(row, std::max(std::min(row.getWidth() / 3, 260), lists / 2)));
        takeLeft(row, 16);
        simulationLabel.setBounds(takeLeft(row, 70));
        // Taken before the simulation list: when room is short, the list's wish for 280 is cut and
        // the switch keeps its width.
        simulationToggle.setBounds(takeRight(row, 170));
        takeRight(row, 12);
        simulationCombo.setBounds(takeLeft(row, std::max(280, lists - lists / 2)));
    }
    // Crossfeed row.
    {
        juce::Rectangle<int> below = rows[2];
        // takeTop also shortens `below`, which then is exactly the strip left for the strength
        // text.
        juce::Rectangle<int> row = crossfeedInfoBelow ? takeTop(below, 28) : rows[2];
        crossfeedLabel.setBounds(takeLeft(row, std::min(iw, 190)));
        crossfeedToggle.setBounds(takeLeft(row, 170));
        takeLeft(row, 16);
        crossfeedSlider.setBounds(takeLeft(row, crossfeedInfoBelow ? row.getWidth() : crossfeedSliderWidth));
        takeLeft(row, 12);
        crossfeedInfoLabel.setBounds(crossfeedInfoBelow ? below : row);
    }

    // As many lines as the note needs at this width, never squeezed onto fewer.
    genericNoteLabel.setBounds(takeTop(content, wrappedLabelHeight(genericNoteLabel, cw, 34)));
    // On a narrow page the status note and the level each take a line of the whole width.
    if (cw < narrowPage)
    {
        noteLabel.setBounds(takeTop(content, 20));
        levelLabel.setBounds(takeTop(content, 20));
    }
    else
    {
        juce::Rectangle<int> status = takeTop(content, 20);
        levelLabel.setBounds(takeRight(status, cw / 2));
        noteLabel.setBounds(status);
    }

    // Must be set before the next line: graphHeight computes from graphTop, and so do graphBounds
    // and plotBounds when the page is painted.
    graphTop = levelLabel.getBottom() + 6;
    const int editorTop = graphTop + graphHeight() + 14;
    // Gets what the graph leaves. On a very low page its height is 0, and paint then skips the
    // panel.
    panelBounds[3] = juce::Rectangle<int>(16, editorTop, cw, std::max(0, content.getBottom() - editorTop));

    juce::Rectangle<int> inner(26, editorTop + 8, iw, std::max(0, panelBounds[3].getHeight() - 16));
    {
        juce::Rectangle<int> row = takeTop(inner, 28);
        editLabel.setBounds(takeLeft(row, std::min(iw, 86)));
        // All that the five buttons leave, so that built-in names with their "[built-in]" show whole; on a
        // narrow page the buttons take a row of their own under the list.
        constexpr int buttonsWidth = 5 * 92 + 4 * 6;
        const bool buttonsBelow = cw < narrowPage;
        // With iw at 948 the label leaves 862. The list gets 862 - 10 - 484 = 368, after which
        // exactly the five buttons of 92 and their four gaps of 6 remain.
        editCombo.setBounds(takeLeft(row, buttonsBelow ? row.getWidth()
                                                       : std::max(std::min(row.getWidth() / 3, 300),
                                                                  row.getWidth() - 10 - buttonsWidth)));
        takeLeft(row, 10);
        if (buttonsBelow)
        {
            takeTop(inner, 6);
            row = takeTop(inner, 28);
        }
        // On a row of their own the buttons shrink together: 380 pixels give (380 - 24) / 5 = 71
        // each.
        const int buttonWidth = buttonsBelow ? std::min(92, std::max(0, row.getWidth() - 4 * 6) / 5) : 92;
        bool first = true;
        for (juce::Button* button : {&newButton, &duplicateButton, &deleteButton, &importButton, &exportButton})
        {
            if (!first)
                takeLeft(row, 6);
            first = false;
            button->setBounds(takeLeft(row, buttonWidth));
        }
    }
    takeTop(inner, 6);
    {
        juce::Rectangle<int> row = takeTop(inner, 28);
        nameLabel.setBounds(takeLeft(row, std::min(iw, 46)));
        nameEditor.setBounds(takeLeft(row, std::min(row.getWidth() / 3, 260)));
        takeLeft(row, 16);
        preampLabel.setBounds(takeLeft(row, std::max(56, labelTextWidth(preampLabel))));
        // Taken from the right before the preamp slider, which gets up to 300 of what remains
        // between them.
        addBandButton.setBounds(takeRight(row, 92));
        takeRight(row, 12);
        preampSlider.setBounds(takeLeft(row, 300));
    }
    takeTop(inner, 6);
    bandViewport.setBounds(inner);
    // Comes after the viewport's bounds, from which the rows take their width. The rows are made
    // anew from editedProfile, so the committed values show again.
    rebuildBandRows();
}

// Two fifths of the height below graphTop, but not less than the minimum: a page 800 high with
// graphTop at 300 gives 200. Valid only after resized has set graphTop.
int HeadphoneView::graphHeight() const
{
    // A narrow page's controls take more lines: its graph gives up some of its height to the profile editor.
    return std::max(getWidth() - 32 < narrowPage ? 90 : 120, (getHeight() - graphTop) * 2 / 5);
}

juce::Rectangle<int> HeadphoneView::graphBounds() const
{
    return {16, graphTop, getWidth() - 32, graphHeight()};
}

// The part of the graph that holds the curves. It leaves 40 pixels at each side, on the left for
// the dB figures, and 14 above and below, where the frequency figures go.
juce::Rectangle<float> HeadphoneView::plotBounds() const
{
    const juce::Rectangle<int> graph = graphBounds();
    return {56.0f, static_cast<float>(graphTop + 14), static_cast<float>(std::max(0, getWidth() - 112)),
            static_cast<float>(std::max(0, graph.getHeight() - 28))};
}

namespace
{
// Logarithmic scale over the three decades from 20 Hz to 20 kHz, a ratio of 1000: 200 Hz lies at a
// third of the width, 2000 Hz at two thirds. The frequency must be above 0.
float plotX(juce::Rectangle<float> plot, double frequency)
{
    return plot.getX() + static_cast<float>(std::log(frequency / 20.0) / std::log(1000.0)) * plot.getWidth();
}

// Maps +15 dB to the top edge and -15 dB to the bottom; +7.5 dB lies a quarter of the height below
// the top. Values beyond are held at the edge. A value that is not finite is caught before the
// clamp, which would let NaN through into the path, and is drawn as 0 dB.
float plotY(juce::Rectangle<float> plot, double db)
{
    const double shown = std::isfinite(db) ? std::clamp(db, -15.0, 15.0) : 0.0;
    return plot.getCentreY() - static_cast<float>(shown / 15.0) * plot.getHeight() / 2.0f;
}

// Cuts its own slice of up to 100 pixels off `box`, so successive calls place the entries from
// left to right; the caller's 300 pixels hold three.
void drawLegendEntry(juce::Graphics& g, juce::Rectangle<float>& box, const juce::String& text, juce::Colour colour)
{
    juce::Rectangle<float> slice = box.removeFromLeft(std::min(100.0f, box.getWidth()));
    g.setColour(colour);
    g.fillRect(slice.getX(), slice.getCentreY() - 1.0f, 14.0f, 2.0f);
    g.setColour(ThemeColours::textDim);
    g.drawText(text, slice.withTrimmedLeft(18.0f), juce::Justification::centredLeft, true);
}
} // namespace

// Samples the response at 241 frequencies spaced by a constant ratio, which makes them evenly
// spaced across the logarithmic plot: step 0 is 20 Hz, step 80 is 200 Hz, step 240 is 20 kHz.
// `response` is thus called 241 times for each curve and each paint.
void drawResponseCurve(juce::Graphics& g, juce::Rectangle<float> plot, const std::function<double(double)>& response,
                       juce::Colour colour, float thickness, bool dashed)
{
    juce::Path path;
    for (int i = 0; i <= 240; ++i)
    {
        const double frequency = 20.0 * std::pow(1000.0, i / 240.0);
        const juce::Point<float> point(plotX(plot, frequency), plotY(plot, response(frequency)));
        if (i == 0)
            path.startNewSubPath(point);
        else
            path.lineTo(point);
    }
    juce::Graphics::ScopedSaveState saved(g);
    // Keeps strokes and glow inside the plot. The 2 extra pixels above and below leave room for
    // the line of a curve held at +15 or -15 dB. The saved state restores the former clip when the
    // function ends.
    g.reduceClipRegion(plot.getSmallestIntegerContainer().expanded(0, 2));
    if (dashed)
    {
        // 5 pixels drawn, 4 left out. createDashedStroke yields the finished outline of the
        // dashes, which is why it is filled and not stroked again.
        const float dashes[] = {5.0f, 4.0f};
        juce::Path dashedPath;
        juce::PathStrokeType(thickness).createDashedStroke(dashedPath, path, dashes, 2);
        g.setColour(colour);
        g.fillPath(dashedPath);
    }
    else // the glow sets the alpha of each of its strokes: the colour's own alpha scales them
        drawGlowPath(g, path, colour.withAlpha(juce::uint8(255)), thickness, 0.9f * colour.getFloatAlpha());
}

void HeadphoneView::paint(juce::Graphics& g)
{
    g.fillAll(ThemeColours::background);
    // A negative progress means that no measurement is running; updateHeadphoneLevelText uses the
    // same test to run the timer that keeps the glass moving.
    if (levelProgress >= 0.0f)
        paintHourglass(g);

    // One colour for each entry of panelBounds, in the order resized fills them: head model,
    // listening, crossfeed, profile editor.
    const juce::Colour accents[4] = {ThemeColours::violet, ThemeColours::accent, ThemeColours::green,
                                     ThemeColours::orange};
    for (int i = 0; i < 4; ++i)
        if (panelBounds[i].getWidth() > 0 && panelBounds[i].getHeight() > 0)
        {
            fillCardPanel(g, panelBounds[i].toFloat(), 0.0f);
            drawCardPanel(g, panelBounds[i].toFloat(), accents[i], 0.0f);
        }

    const juce::Rectangle<float> graph = graphBounds().toFloat();
    fillCardPanel(g, graph, 0.0f);
    drawCardPanel(g, graph, ThemeColours::accent, 0.0f);
    const juce::Rectangle<float> plot = plotBounds();

    g.setFont(appFont(11.0f));
    for (const double frequency : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    {
        // Rounded to a whole pixel, so that the 1-pixel line is not smeared over two columns.
        const float x = std::round(plotX(plot, frequency));
        g.setColour(ThemeColours::card);
        g.fillRect(x, plot.getY(), 1.0f, plot.getHeight());
        const juce::String label = frequency < 1000.0 ? juce::String(static_cast<int>(frequency))
                                                      : juce::String(static_cast<int>(frequency / 1000.0)) + "k";
        g.setColour(ThemeColours::textFaint);
        g.drawText(label, juce::Rectangle<float>(x - 20.0f, plot.getBottom(), 40.0f, 14.0f),
                   juce::Justification::centred, false);
    }
    for (int db = -15; db <= 15; db += 5)
    {
        const float y = std::round(plotY(plot, db));
        g.setColour(db == 0 ? ThemeColours::track : ThemeColours::card);
        g.fillRect(plot.getX(), y, plot.getWidth(), 1.0f);
        g.setColour(ThemeColours::textFaint);
        g.drawText((db > 0 ? "+" : "") + juce::String(db), juce::Rectangle<float>(20.0f, y - 7.0f, 32.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }

    const HeadphoneProfile* correction = profileStore.find(profileStore.correctionName);
    const HeadphoneProfile* simulation = profileStore.find(profileStore.simulationName);
    // The inner function keeps a reference to the profile, so the argument has to outlive the
    // drawing. editedProfile and the store's entries do; a temporary would not.
    const auto responseOf = [](const HeadphoneProfile& profile)
    { return [&profile](double f) { return profileResponseDb(profile, f, responseSampleRate); }; };
    const std::string correctionName = correction != nullptr ? correction->name : std::string();
    const std::string simulationName = simulation != nullptr ? simulation->name : std::string();
    // The edited profile gets its dashed curve only when it is neither of the selected ones, whose
    // curves are drawn below from the store's copies. An empty name stands for "nothing selected".
    if (editedProfile.name != correctionName && editedProfile.name != simulationName)
        drawResponseCurve(g, plot, responseOf(editedProfile), ThemeColours::textDim, 1.2f, true);
    if (correction != nullptr)
        drawResponseCurve(g, plot, responseOf(*correction), ThemeColours::orange, 1.2f, false);
    const bool simulationOn = profileStore.simulationOn;
    // While switched off, the simulation stays visible as a faint dashed curve, but it does not
    // count in the result below.
    if (simulation != nullptr)
        drawResponseCurve(g, plot, responseOf(*simulation),
                          simulationOn ? ThemeColours::violet : ThemeColours::violet.withAlpha(juce::uint8(89)), 1.2f,
                          !simulationOn);
    // The two equalisers work one after the other, so their responses in dB add up: +3 dB from the
    // correction and -1 dB from the simulation give +2 dB. An unselected profile adds nothing.
    const auto result = [&](double f)
    {
        // Each part that is not finite counts as 0 dB, as its own curve shows it.
        const auto finiteOr0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
        double db = correction != nullptr ? finiteOr0(profileResponseDb(*correction, f, responseSampleRate)) : 0.0;
        if (simulationOn && simulation != nullptr)
            db += finiteOr0(profileResponseDb(*simulation, f, responseSampleRate));
        return db;
    };
    // Drawn last, so that it lies over the curves it is made of, and paler while the Binaural
    // output is not selected and the profiles are not heard.
    drawResponseCurve(g, plot, result,
                      binauralOutputActive ? ThemeColours::accent : ThemeColours::accent.withAlpha(juce::uint8(102)),
                      1.8f, false);

    g.setFont(appFont(11.5f));
    juce::Rectangle<float> legend(plot.getRight() - 300.0f, plot.getY() + 2.0f, 300.0f, 14.0f);
    drawLegendEntry(g, legend, "Correction", ThemeColours::orange);
    drawLegendEntry(g, legend, "Simulation", ThemeColours::violet);
    drawLegendEntry(g, legend, localisedText("Result", "Résultat"), ThemeColours::accent);
    g.setColour(ThemeColours::textFaint);
    const juce::String title = localisedText("Relative response (dB) - A / B level-matched automatically",
                                             "Réponse relative (dB) - A / B à niveau égal automatiquement");
    // A title that would run into the legend goes on the line under it.
    const bool titleBelow = g.getCurrentFont().getStringWidthFloat(title) + 12.0f > plot.getWidth() - 300.0f;
    g.drawText(title, juce::Rectangle<float>(plot.getX() + 6.0f, plot.getY() + (titleBelow ? 18.0f : 2.0f),
                                             std::min(420.0f, plot.getWidth() - 6.0f), 14.0f),
               juce::Justification::centredLeft, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Profile editor

void HeadphoneView::refillProfileLists()
{
    // Cleared without notification: otherwise the change to "nothing selected" would run
    // selectionChanged, which would overwrite the stored selection with an empty name.
    correctionCombo.clear(juce::dontSendNotification);
    simulationCombo.clear(juce::dontSendNotification);
    editCombo.clear(juce::dontSendNotification);
    const juce::String none = localisedText("None", "Aucun");
    correctionCombo.addItem(none, 1);
    simulationCombo.addItem(none, 1);
    for (std::size_t i = 0; i < profileStore.profiles.size(); ++i)
    {
        const HeadphoneProfile& profile = profileStore.profiles[i];
        // The id follows the position in the store's vector, not in the list. An entry left out
        // below makes a gap in the ids, and the others still match profileNameForId.
        const int id = static_cast<int>(i) + 2;
        const juce::String display = profileDisplayName(profile);
        // A combo box does not accept an item without text.
        if (display.isEmpty())
            continue;
        correctionCombo.addItem(display, id);
        simulationCombo.addItem(display, id);
        editCombo.addItem(display + (profile.builtIn ? localisedText("  [built-in]", "  [intégré]") : juce::String()),
                          id);
    }
    // A selected name that no profile has shows as "None"; the name in the store is left as it is.
    // editCombo is left without a selection here, so callers have to choose its entry afterwards.
    const int correctionId = idForProfileName(profileStore.correctionName);
    const int simulationId = idForProfileName(profileStore.simulationName);
    correctionCombo.setSelectedId(correctionId > 0 ? correctionId : 1, juce::dontSendNotification);
    simulationCombo.setSelectedId(simulationId > 0 ? simulationId : 1, juce::dontSendNotification);
}

void HeadphoneView::editProfile(const juce::String& name)
{
    // An unknown name falls back to the first profile, and an empty store to the empty profile.
    // The result is copied: the pointer lasts only until the next scan, and edits must not reach
    // the store's entry before they are saved.
    const HeadphoneProfile* found = profileStore.find(name);
    if (found == nullptr && !profileStore.profiles.empty())
        found = &profileStore.profiles.front();
    editedProfile = found != nullptr ? *found : emptyHeadphoneProfile();
    const bool builtIn = editedProfile.builtIn;

    const int id = idForProfileName(toJuceString(editedProfile.name));
    if (id > 0)
        editCombo.setSelectedId(id, juce::dontSendNotification);
    // For a built-in this is the translated name, which may differ from the one it is stored
    // under.
    nameEditor.setText(profileDisplayName(editedProfile), false);
    nameEditor.setReadOnly(builtIn);
    preampSlider.setValue(editedProfile.preampDb, juce::dontSendNotification);
    // Read back from the slider after its clamp: a preamp of -25 dB shows as -20 and the baseline
    // is -20, so commitEditedProfile does not take the clamped value for an edit.
    shownPreamp = preampSlider.getValue();
    preampSlider.setEnabled(!builtIn);
    deleteButton.setEnabled(!builtIn);
    addBandButton.setEnabled(!builtIn);
    exportButton.setEnabled(true);
    rebuildBandRows();

    if (builtIn)
        noteLabel.setText(localisedText("Built-in families are read-only: Duplicate to make your own version.",
                                        "Les familles intégrées ne se modifient pas : Dupliquer pour créer votre "
                                        "version."),
                          juce::dontSendNotification);
    else
    {
        // Forces the output note to be written over whatever the label showed. For this reason,
        // messages about a save or an import have to be set after editProfile.
        outputNoteValid = false;
        setBinauralOutputActive(binauralOutputActive);
    }
    repaint();
}

void HeadphoneView::rebuildBandRows()
{
    // Destroys the present rows, so this must not run from inside a row's own callback.
    bandRows.clear();
    const bool editable = !editedProfile.builtIn;
    for (std::size_t i = 0; i < editedProfile.bands.size(); ++i)
    {
        auto row = std::make_unique<BandRow>(editedProfile.bands[i], editable);
        row->onChange = [this] { commitEditedProfile(); };
        // The captured position is right only until the next rebuild, when each row gets a new
        // one.
        row->onRemove = [this, i] { removeBand(static_cast<int>(i)); };
        bandList.addAndMakeVisible(*row);
        // Made before it had a parent, its sliders' text boxes hold the framework's default colours: they are
        // made again with the page's.
        row->sendLookAndFeelChange();
        bandRows.push_back(std::move(row));
    }
    // The scroll bar's width is always kept free, so the rows do not change width when it appears.
    const int width = std::max(200, bandViewport.getWidth() - bandViewport.getScrollBarThickness());
    // The list keeps its position, and with it the scroll offset. Ten bands make it 300 high; with
    // no band it still has a height of 1.
    bandList.setBounds(bandList.getX(), bandList.getY(), width,
                       std::max(1, rowHeight * static_cast<int>(bandRows.size())));
    for (std::size_t j = 0; j < bandRows.size(); ++j)
        bandRows[j]->setBounds(0, rowHeight * static_cast<int>(j), width, rowHeight);
}

void HeadphoneView::removeBand(int index)
{
    // Deferred whole: the row whose button runs this click must outlive it, and until the rows are rebuilt a
    // commit reads them by position against the bands they were built from.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<HeadphoneView>(this), index]
        {
            if (safe == nullptr)
                return;
            // The index is tested when the message runs, since the list may have become shorter
            // after the click.
            auto& bands = safe->editedProfile.bands;
            if (index >= 0 && index < static_cast<int>(bands.size()))
                bands.erase(bands.begin() + index);
            // With bands A, B and C and the second one removed, bands[1] is C while the old row 1
            // still shows B. The rebuild restores the pairing before the commit reads the rows.
            safe->rebuildBandRows();
            safe->commitEditedProfile();
        });
}

// Gathers the edit from the controls, saves it, and takes over the name the store answers with. It
// runs at each slider step and does not rebuild the rows, so the slider being dragged stays alive
// under the mouse.
void HeadphoneView::commitEditedProfile()
{
    if (editedProfile.builtIn)
        return;
    for (std::size_t i = 0; i < bandRows.size() && i < editedProfile.bands.size(); ++i)
        editedProfile.bands[i] = bandRows[i]->readBack(editedProfile.bands[i]);
    // The same rule as in BandRow::readBack: an untouched slider must not replace a preamp that it
    // can only show clamped.
    if (preampSlider.getValue() != shownPreamp)
    {
        editedProfile.preampDb = preampSlider.getValue();
        shownPreamp = editedProfile.preampDb;
    }

    // The former name tells the store which profile is being changed; without it the save would
    // count as a new profile. The typed name goes into a copy only, so editedProfile keeps the old
    // one if the save fails.
    const juce::String oldName = toJuceString(editedProfile.name);
    HeadphoneProfile toSave = editedProfile;
    toSave.name = nameEditor.getText().trim().toStdString();
    // The answer can differ from the typed name, which is made legal and unique: "A/B" loses its
    // slash and becomes "AB" if that name is free.
    const juce::String saved = profileStore.saveProfile(toSave, oldName);
    if (!profileStore.lastSaveSucceeded())
    {
        // Nothing on disk changed: the edit stays on screen, under its old name, for the next attempt.
        showNotSaved();
        refillProfileLists();
        // The refill has cleared editCombo, so the entry is chosen again. The return below comes
        // before applyProfileSelection: onProfilesChanged is not called for an edit that was not
        // stored.
        const int id = idForProfileName(oldName);
        if (id > 0)
            editCombo.setSelectedId(id, juce::dontSendNotification);
        repaint();
        return;
    }
    editedProfile.name = saved.toStdString();
    nameEditor.setText(saved, false);
    refillProfileLists();
    const int id = idForProfileName(saved);
    if (id > 0)
        editCombo.setSelectedId(id, juce::dontSendNotification);
    // Called whether or not the edited profile is a selected one, since its new content may be
    // what is being heard.
    applyProfileSelection();
}

// The built-in test comes first because a built-in's field shows its translated name, which could
// look like a change. Spaces around the name do not count as one, as the commit trims them too.
// After a failed save the names still differ, so the next Return tries again.
void HeadphoneView::commitNameIfChanged()
{
    if (!editedProfile.builtIn && nameEditor.getText().trim() != toJuceString(editedProfile.name))
        commitEditedProfile();
}

// Makes a user profile, empty or as a copy of the edited one, stores it and opens it in the
// editor.
void HeadphoneView::createProfile(bool duplicate)
{
    HeadphoneProfile created;
    if (duplicate)
    {
        created = editedProfile;
        // Starts from the displayed name and drops the mark of a generic profile, so that "X
        // (generic)" becomes "X (my version)" and not "X (generic) (my version)".
        const juce::String base = profileDisplayName(editedProfile)
                                      .replace(" (generic)", "")
                                      .replace(juce::String::fromUTF8(" (générique)"), "");
        created.name = profileStore.uniqueName(base + localisedText(" (my version)", " (ma version)")).toStdString();
    }
    else
        created.name = profileStore.uniqueName(localisedText("My profile", "Mon profil")).toStdString();
    // A copy of a built-in carries its flag, with which the new profile would be read-only in the
    // editor.
    created.builtIn = false;
    // The empty former name means a new profile: no existing one is renamed or replaced.
    const juce::String saved = profileStore.saveProfile(created, {});
    refillProfileLists();
    editProfile(saved);
    // Tested after editProfile, which writes the same label and would hide the message.
    if (!profileStore.lastSaveSucceeded())
        showNotSaved();
}

// The store also drops a selection that names the deleted profile. The lists are refilled before
// another profile is opened, because the ids behind the deleted one have moved down, and the
// selection is sent out last so that the listener hears of a profile that is gone.
void HeadphoneView::deleteEditedProfile()
{
    if (editedProfile.builtIn)
        return;
    profileStore.removeProfile(toJuceString(editedProfile.name));
    refillProfileLists();
    editProfile(profileStore.profiles.empty() ? juce::String() : toJuceString(profileStore.profiles.front().name));
    applyProfileSelection();
}

void HeadphoneView::addBand()
{
    // A profile already at the maximum number of bands is left unchanged, without a message.
    if (editedProfile.builtIn || editedProfile.bands.size() >= maxHeadphoneProfileBands)
        return;
    // A peak filter with 0 dB of gain is flat, so the new band changes nothing in the sound until
    // its gain is moved.
    EqBand band;
    band.type = EqBandType::PK;
    band.enabled = true;
    band.frequencyHz = 1000.0;
    band.gainDb = 0.0;
    band.q = 1.0;
    editedProfile.bands.push_back(band);
    // The row for the new band has to exist before the commit, which pairs rows and bands by
    // position.
    rebuildBandRows();
    commitEditedProfile();
}

void HeadphoneView::chooseImportFile()
{
    openFileDialog(localisedText("Import an EQ curve (parametric text: Preamp / Filter lines)",
                                 "Importer une courbe d'égalisation (texte paramétrique : lignes Preamp / Filter)"),
                   "*.txt", [this](const juce::File& file) { importProfileFile(file); });
}

void HeadphoneView::openFileDialog(const juce::String& title, const juce::String& pattern,
                                   std::function<void(const juce::File&)> onChosen)
{
    // One dialog at a time: a new one replaces the chooser of the last. Its completion runs only while the
    // page still exists.
    fileChooser = std::make_unique<juce::FileChooser>(title, juce::File(), pattern);
    // Returns at once while the dialog is open, which is why the chooser lives in a member. A
    // cancelled dialog calls onChosen too, with the empty file, so each receiver has to test for
    // it.
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [safe = juce::Component::SafePointer<HeadphoneView>(this),
                              onChosen = std::move(onChosen)](const juce::FileChooser& chooser)
                             {
                                 if (safe != nullptr)
                                     onChosen(chooser.getResult());
                             });
}

// Uses the same label as the output note and the import messages; the last text written stays.
void HeadphoneView::showNotSaved()
{
    noteLabel.setText(localisedText("Not saved: the profile file could not be written.",
                                    "Non enregistré : impossible d'écrire le fichier du profil."),
                      juce::dontSendNotification);
}

// Reads an equaliser text, stores it as a new user profile and opens it in the editor. The
// selection is not changed: the imported profile is heard only once the user picks it in a list.
void HeadphoneView::importProfileFile(const juce::File& file)
{
    // A cancelled dialog arrives here as an empty path and ends without a message.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    const auto tooLarge = [this]
    {
        noteLabel.setText(localisedText("Not imported: file too large for an EQ curve.",
                                        "Non importé : fichier trop gros pour une courbe d'égalisation."),
                          juce::dontSendNotification);
    };
    // Checked before anything is read; a file of exactly the limit still passes.
    if (file.getSize() > static_cast<juce::int64>(maxHeadphoneProfileFileBytes))
        return tooLarge();
    // Read as the store reads: a regular file, bounded even if it grows meanwhile.
    const auto bytes = readBoundedRegularFile(file.getFullPathName().toStdString(), maxHeadphoneProfileFileBytes);
    // The empty answer does not tell why the read failed. The status separates a regular file,
    // reported as too large, from anything else, which ends without a message. The word `struct`
    // is needed because a function has the same name as the type.
    if (!bytes)
    {
        struct stat status
        {
        };
        if (::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG(status.st_mode))
            return tooLarge();
        return;
    }
    // createStringFromData recognises a byte-order mark, so UTF-16 text is converted before the
    // parser gets UTF-8. The size fits an int, as the read is limited to 262144 bytes.
    HeadphoneProfileParse parsed = parseHeadphoneProfile(
        juce::String::createStringFromData(bytes->data(), static_cast<int>(bytes->size())).toStdString());
    if (!parsed.ok)
    {
        noteLabel.setText(localisedText("Not imported: no 'Preamp' or 'Filter' line recognised.",
                                        "Non importé : aucune ligne « Preamp » ou « Filter » reconnue."),
                          juce::dontSendNotification);
        return;
    }
    // The profile is named after the file: "Studio.txt" becomes "Studio". The store may still
    // alter the name, so the messages below use the one it returned.
    parsed.profile.name = file.getFileNameWithoutExtension().toStdString();
    const juce::String saved = profileStore.saveProfile(parsed.profile, {});
    refillProfileLists();
    editProfile(saved);
    if (!profileStore.lastSaveSucceeded())
    {
        showNotSaved();
        return;
    }
    // Written after editProfile, whose own note it replaces. Lines that the parser did not support
    // are counted here, so the user learns that the curve is incomplete.
    juce::String note = localisedText("Imported '", "Importé : « ") + saved + localisedText("'", " »");
    if (parsed.unsupportedLines > 0)
        note += localisedText(" (", " (") + juce::String(parsed.unsupportedLines) +
                localisedText(" line(s) not supported, ignored)", " ligne(s) non prise(s) en charge, ignorée(s))");
    noteLabel.setText(note, juce::dontSendNotification);
}

void HeadphoneView::chooseExportFile()
{
    const juce::File documents = documentsFolder();
    // A profile name may hold characters that a file name may not, so it goes through the same
    // clean-up as the store's files.
    const juce::String fileName = legalProfileFileName(toJuceString(editedProfile.name)) + ".txt";
    const juce::File start = documents != juce::File() ? documents.getChildFile(fileName) : juce::File();
    fileChooser = std::make_unique<juce::FileChooser>(
        localisedText("Export the EQ curve", "Exporter la courbe d'égalisation"), start, "*.txt");
    // The text is made when the dialog opens and travels with the callback: edits made while it is
    // open are not exported. The chooser is the same member that imports use, so an import dialog
    // still open is replaced.
    fileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::warnAboutOverwriting,
                             [safe = juce::Component::SafePointer<HeadphoneView>(this),
                              text = headphoneProfileToText(editedProfile)](const juce::FileChooser& c)
                             {
                                 if (safe != nullptr && c.getResult() != juce::File())
                                     safe->exportProfileFile(c.getResult(), text);
                             });
}

void HeadphoneView::exportProfileFile(const juce::File& chosen, const std::string& text)
{
    juce::File file = chosen;
    // "Curve" becomes "Curve.txt"; a name that already has an extension is kept as typed.
    if (file.getFileExtension().isEmpty())
    {
        file = file.withFileExtension(".txt");
        // The dialog warned about the name the user typed, not this one: never replace a file unasked.
        struct stat status
        {
        };
        // lstat looks at the name itself, so a symbolic link counts as existing even when its
        // target is missing.
        if (::lstat(file.getFullPathName().toRawUTF8(), &status) == 0)
        {
            noteLabel.setText(localisedText("Not exported: ", "Non exporté : ") + file.getFileName() +
                                  localisedText(" already exists.", " existe déjà."),
                              juce::dontSendNotification);
            return;
        }
    }
    if (writeProfileTextFile(file, text))
        noteLabel.setText(localisedText("Exported to ", "Exporté vers ") + file.getFileName(),
                          juce::dontSendNotification);
    else
        noteLabel.setText(localisedText("Export failed.", "Échec de l'export."), juce::dontSendNotification);
}

// ---------------------------------------------------------------------------------------------------------------
// Head model, crossfeed, level

void HeadphoneView::setCrossfeed(bool on, float strength)
{
    // Both controls are set without notification: this is the way in for a stored state, and
    // onCrossfeedChanged is not called back for it.
    crossfeedToggle.setToggleState(on, juce::dontSendNotification);
    // NaN would pass through the clamp, so a value that is not finite becomes the middle setting,
    // 0.5. The next line rounds to whole percent: 0.354 shows as 35.
    const float clamped = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.5f;
    crossfeedSlider.setValue(std::round(clamped * 100.0f), juce::dontSendNotification);
    updateCrossfeedText();
}

// The text is updated before the callback, so the page is already consistent if the receiver takes
// long or calls back into it.
void HeadphoneView::crossfeedControlsChanged()
{
    updateCrossfeedText();
    if (onCrossfeedChanged)
        onCrossfeedChanged(crossfeedToggle.getToggleState(), static_cast<float>(crossfeedSlider.getValue() / 100.0));
}

void HeadphoneView::updateCrossfeedText()
{
    const bool on = crossfeedToggle.getToggleState();
    crossfeedToggle.setButtonText(on ? localisedText("Crossfeed ON", "Crossfeed ACTIF")
                                     : localisedText("Crossfeed OFF", "Crossfeed COUPÉ"));
    crossfeedSlider.setEnabled(on);
    const double value = crossfeedSlider.getValue();
    const int strength = static_cast<int>(value);
    // The figure for the text falls evenly from 16.0 dB at 0 % over 10.0 dB at 50 % to 4.0 dB at
    // 100 %. It is computed here from the slider and not asked from the audio side.
    const juce::String opposite = juce::String(16.0 - 12.0 * std::clamp(value / 100.0, 0.0, 1.0), 1);
    crossfeedInfoLabel.setText(localisedText("Strength ", "Force ") + juce::String(strength) + " %  (" +
                                   localisedText("opposite ear -", "oreille opposée -") + opposite + " dB " +
                                   localisedText("below 700 Hz)", "sous 700 Hz)"),
                               juce::dontSendNotification);
    crossfeedInfoLabel.setColour(juce::Label::textColourId, on ? ThemeColours::text : ThemeColours::textFaint);
}

// A null set means the computed model; a non-empty status is the reason a SOFA file could not be
// loaded. The shared pointer keeps the set alive for later calls of the panel update, such as
// after a change of language.
void HeadphoneView::setHeadModel(std::shared_ptr<const HrtfSet> set, const juce::String& status)
{
    hrtfSet = std::move(set);
    headModelStatus = status;
    updateHeadModelPanel();
}

void HeadphoneView::updateHeadModelPanel()
{
    headModelLabel.setText(localisedText("Head model", "Modèle de tête"), juce::dontSendNotification);
    loadSofaButton.setButtonText(localisedText("Load a SOFA file...", "Charger un fichier SOFA..."));
    computedModelButton.setButtonText(localisedText("Computed model", "Modèle calculé"));
    // Each of the two buttons is enabled only when it would change something: this one while a
    // measured set is in use, the built-in one unless the built-in set is already in use.
    computedModelButton.setEnabled(hrtfSet != nullptr);
    builtinHeadButton.setButtonText(localisedText("Built-in head", "Tête intégrée"));
    builtinHeadButton.setEnabled(hrtfSet == nullptr || !hrtfSet->builtIn);

    juce::String description, tip;
    if (hrtfSet == nullptr)
    {
        description = localisedText("Computed model (spherical head)", "Modèle calculé (tête sphérique)");
        tip = localisedText("Load a free-field HRIR SOFA file (AES69) to render with measured head responses.",
                            "Charger un fichier SOFA (AES69, HRIR en champ libre) pour un rendu par réponses de tête "
                            "mesurées.");
    }
    else if (hrtfSet->builtIn)
    {
        description = localisedText("Measured HRTF, built in: ", "HRTF mesurées intégrées : ") +
                      toJuceString(hrtfSet->description) + localisedText(" (default)", " (par défaut)");
        tip = toJuceString(hrtfSet->licence);
    }
    else
    {
        description =
            localisedText("Measured HRTF: ", "HRTF mesurées : ") + toJuceString(hrtfSet->title) + "  (" +
            juce::String(hrtfSet->directionCount) + " directions" +
            (hrtfSet->diffuseFieldEqualised ? localisedText(", diffuse-field equalised", ", égalisées champ diffus")
                                            : juce::String()) +
            ")";
        tip = localisedText("Licence stated in the file (you are responsible for respecting it): ",
                            "Licence indiquée dans le fichier (son respect incombe à l'utilisateur) : ") +
              (hrtfSet->licence.empty() ? localisedText("none stated", "aucune indiquée")
                                        : toJuceString(hrtfSet->licence));
    }
    // The built-in button names the set it selects, whichever set is in use now.
    builtinHeadButton.setTooltip(localisedText("Measured head responses built into Quillon: ",
                                               "Réponses de tête mesurées intégrées à Quillon : ") +
                                 juce::String::fromUTF8(builtinHrtfDescription) + ". " +
                                 juce::String::fromUTF8(builtinHrtfLicence));
    // A load error replaces whichever description was chosen above, while the tip stays. The text
    // says that the computed model is in use, so a status belongs with a null set.
    if (headModelStatus.isNotEmpty())
        description = localisedText("SOFA file not loaded (", "Fichier SOFA non chargé (") + headModelStatus +
                      localisedText("): computed model in use", ") : modèle calculé en service");
    headModelInfoLabel.setText(description, juce::dontSendNotification);
    headModelInfoLabel.setColour(juce::Label::textColourId,
                                 headModelStatus.isNotEmpty() ? ThemeColours::pink : ThemeColours::text);
    headModelInfoLabel.setTooltip(tip);
    loadSofaButton.setTooltip(tip);
}

void HeadphoneView::chooseSofaFile()
{
    openFileDialog(localisedText("Load measured head responses (SOFA, free-field HRIR)",
                                 "Charger des réponses de tête mesurées (SOFA, HRIR en champ libre)"),
                   "*.sofa",
                   [this](const juce::File& file)
                   {
                       // The page does not load the file; the outcome, a set or an error text,
                       // comes back through setHeadModel.
                       if (file != juce::File() && file.existsAsFile() && onSofaFileChosen)
                           onSofaFileChosen(file);
                   });
}

void HeadphoneView::setLevelMatchProgress(float fraction)
{
    // The negated comparison also catches NaN, for which `fraction < 0` would be false. Negative
    // and NaN both become -1, "not measuring"; 1.2 becomes 1.
    levelProgress = !(fraction >= 0.0f) ? -1.0f : std::min(fraction, 1.0f);
    updateHeadphoneLevelText();
}

// Ends the measuring state as well, whether or not the result is valid; with an invalid one the
// line falls back to the default level.
void HeadphoneView::setBinauralCalibration(const BinauralCalibration& newCalibration)
{
    calibration = newCalibration;
    levelProgress = -1.0f;
    updateHeadphoneLevelText();
}

// Shows one of three states: measuring goes before a calibration kept from earlier, and that goes
// before the default level.
void HeadphoneView::updateHeadphoneLevelText()
{
    const bool measuring = levelProgress >= 0.0f;
    if (measuring)
    {
        levelLabel.setText(localisedText("Measuring the headphone level (7.1.4 render)... ",
                                         "Calcul du niveau du casque (rendu 7.1.4)... ") +
                               juce::String(juce::roundToInt(levelProgress * 100.0f)) + " %",
                           juce::dontSendNotification);
        levelLabel.setColour(juce::Label::textColourId, ThemeColours::yellow);
    }
    else if (calibration.ok)
    {
        levelLabel.setText(
            localisedText("Headphone render matched to the 7.1.4 render: ", "Rendu casque calé sur le rendu 7.1.4 : ") +
                formatSignedGainDb(calibration.gainDb) +
                (calibration.limited ? localisedText(" (peak margin)", " (marge de crête)") : juce::String()),
            juce::dontSendNotification);
        levelLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    }
    else
    {
        levelLabel.setText(localisedText("Headphone render: default level ", "Rendu casque : niveau par défaut ") +
                               formatSignedGainDb(defaultBinauralGainDb) +
                               localisedText(" (matched to 7.1.4 once the file is analysed)",
                                             " (calé sur le 7.1.4 après l'analyse du fichier)"),
                           juce::dontSendNotification);
        levelLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    }
    // The timer runs only while measuring, about 20 times a second. It is not started again when
    // it already runs, because each start resets its interval and frequent progress calls could
    // keep it from ever firing.
    if (measuring && !isTimerRunning())
        startTimer(50);
    else if (!measuring && isTimerRunning())
        stopTimer();
    // The whole page, because the hourglass stands left of the text and moves when the text
    // changes its width.
    repaint();
}

// The label's text is right-aligned, so its left end is found from the right edge. A label ending
// at 984 with a border of 5 and a text 300 wide puts the glass at 984 - 5 - 300 - 6 - 12 = 661: 12
// wide, with a gap of 6 to the text.
juce::Rectangle<float> HeadphoneView::hourglassBounds() const
{
    const juce::Font font = levelLabel.getFont();
    const float textWidth = font.getStringWidthFloat(levelLabel.getText());
    const float x =
        static_cast<float>(levelLabel.getRight() - levelLabel.getBorderSize().getRight()) - textWidth - 6.0f - 12.0f;
    const float y = static_cast<float>(levelLabel.getBounds().getCentreY()) - 7.0f;
    return {x, y, 12.0f, 14.0f};
}

void HeadphoneView::timerCallback()
{
    // Only the glass is drawn again, not the graph with its many response samples. The margin of 2
    // covers the outline's stroke, which reaches beyond the bounds.
    repaint(hourglassBounds().getSmallestIntegerContainer().expanded(2));
}

void HeadphoneView::paintHourglass(juce::Graphics& g) const
{
    const juce::Rectangle<float> r = hourglassBounds();
    const juce::Point<float> c = r.getCentre();
    const float h2 = r.getHeight() / 2.0f;
    // One cycle lasts 2 seconds and runs from 0 to 1. A fixedHourglassPhase from 0 up replaces the
    // clock, so the same picture can be drawn each time.
    const float p = fixedHourglassPhase >= 0.0f
                        ? std::min(fixedHourglassPhase, 1.0f)
                        : static_cast<float>(juce::Time::getMillisecondCounter() % 2000u) / 2000.0f;
    // The sand falls during the first 85 % of the cycle (1.7 s), then the glass makes half a turn
    // in the remaining 0.3 s: phase 0.425 is half run through, phase 0.925 is a quarter turn. The
    // turned glass with its lower half full looks like phase 0 with its upper half full, so the
    // cycle repeats without a jump.
    const float s = std::min(p / 0.85f, 1.0f);
    const float angle = p > 0.85f ? (p - 0.85f) / 0.15f * juce::MathConstants<float>::pi : 0.0f;
    const juce::AffineTransform turn = juce::AffineTransform::rotation(angle, c.x, c.y);

    juce::Path sand;
    // Height of the sand left in the upper half, a triangle with its tip at the neck. Its width
    // shrinks in step: at s = 0.5 it is 3.5 high and reaches 3 to each side. Below half a pixel
    // nothing is drawn.
    const float u = (1.0f - s) * h2;
    if (u > 0.5f)
    {
        const float w1 = r.getWidth() / 2.0f * u / h2;
        sand.addTriangle(c.x - w1, c.y - u, c.x + w1, c.y - u, c.x, c.y);
    }
    // The heap grows from the base; its top edge follows the glass wall and so narrows from the
    // full width to the neck. At s = 0.5 it is 3.5 high and its top reaches 3 to each side.
    const float l = s * h2;
    if (l > 0.5f)
    {
        const float w2 = r.getWidth() / 2.0f * (1.0f - l / h2);
        sand.startNewSubPath(r.getBottomLeft());
        sand.lineTo(r.getBottomRight());
        sand.lineTo(c.x + w2, r.getBottom() - l);
        sand.lineTo(c.x - w2, r.getBottom() - l);
        sand.closeSubPath();
    }
    g.setColour(ThemeColours::yellow.withAlpha(juce::uint8(191)));
    g.fillPath(sand, turn);

    juce::Path outline;
    // Two triangles that meet at the centre. The outline is drawn over the sand with the same
    // transform, so both turn as one.
    outline.addTriangle(r.getTopLeft(), r.getTopRight(), c);
    outline.addTriangle(r.getBottomLeft(), r.getBottomRight(), c);
    g.setColour(ThemeColours::yellow);
    g.strokePath(outline, juce::PathStrokeType(1.2f), turn);
}
} // namespace quillon

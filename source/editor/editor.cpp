/*
 * Builds the main window and keeps its texts, colours and layout in step with the language, the
 * theme and the window size. The constructor wires buttons and pages to the editor's handlers,
 * restores the processor's loaded file, then has updateTexts fill in the wording. A language or
 * theme change runs through updateTexts again, which ends in resized because button widths follow
 * their texts. Language and theme are shared between windows, so the editor also remembers which
 * of each it applied last. The standalone program adds transport, output and headphone controls
 * that the plug-in lacks.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>

#include "editor/adm_diff_text.h"
#include "editor/app_font.h"
#include "editor/button_icon.h"
#include "editor/maker_site.h"
#include "editor/product_version.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/theme_switch.h"
#include "editor/ui_language.h"
#include "engine/processor.h"
#include "engine/speaker_layouts.h"
#include "quillon_wordmarks.h"
#include "views/pages/headphone_profile_store.h"

namespace quillon
{
namespace
{
constexpr const char* versionNumber = productVersion;
// Goes to setHrtf where a SOFA file's path would otherwise go, so the one parameter covers both a
// file and the built-in set.
constexpr const char* builtinHrtfSelection = "builtin:sadie-ii-ku100";

// Data that cannot be decoded gives an invalid image, not an error; logoBounds, paint and
// VersionLabel therefore test isValid before they use one.
juce::Image embeddedImage(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

} // namespace

QuillonAudioProcessorEditor::QuillonAudioProcessorEditor(QuillonAudioProcessor& p)
    : AudioProcessorEditor(p), processorRef(p)
{
    const bool standalone = processorRef.isStandalone;
    // Remembers the theme this window is coloured for. The global lightTheme can be changed by
    // another window, and applyThemeToEditor needs to tell the two apart.
    appliedLightTheme = lightTheme;

    setLookAndFeel(&lookAndFeel);

    logoImage = embeddedImage(QuillonBinary::maker_logo_png, QuillonBinary::maker_logo_pngSize);
    logoLink.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(logoLink);

    versionLabel.setText(juce::String("Quillon ") + versionNumber, juce::dontSendNotification);
    versionLabel.versionText = versionNumber;
    versionLabel.iconImage =
        embeddedImage(QuillonBinary::product_logotype_png, QuillonBinary::product_logotype_pngSize);
    versionLabel.setFont(appFont(19.0f, juce::Font::bold, 0.14f));
    versionLabel.setColour(juce::Label::textColourId, ThemeColours::accent);
    versionLabel.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    versionLabel.onClick = [this] { showReleaseNotes(true); };
    addAndMakeVisible(versionLabel);

    // Settled before the first updateTexts below, since localisedText follows the shared language.
    // The saved setting and the system's display language both go into the choice.
    appliedLanguage = languageAtStart(getSetting("language"), systemDisplayLanguage());
    uiLanguage.exchange(appliedLanguage);

    menuButton.onClick = [this] { showMainMenu(); };
    addAndMakeVisible(menuButton);
    openButton.onClick = [this] { chooseAdmFile(); };
    addAndMakeVisible(openButton);

    updateBannerLabel.setColour(juce::Label::textColourId, ThemeColours::text);
    updateBannerLabel.setMinimumHorizontalScale(0.7f);
    downloadButton.onClick = [] { downloadPageUrl(uiLanguage.load() == 1).launchInDefaultBrowser(); };
    // What is stored is the current updateLatest value, not a plain yes, so the setting records
    // which update was dismissed.
    dismissButton.onClick = [this]
    {
        setSetting("updateDismissed", getSetting("updateLatest"));
        updateUpdateBanner();
    };
    // These three start hidden; resized gives the banner a row of its own while its label is
    // visible.
    addChildComponent(updateBannerLabel);
    addChildComponent(downloadButton);
    addChildComponent(dismissButton);

    compareButton.onClick = [this] { showCompareMenu(); };
    addAndMakeVisible(compareButton);
    exportButton.onClick = [this] { chooseReportFile(); };
    addAndMakeVisible(exportButton);

    followPlaybackToggle.setColour(juce::ToggleButton::textColourId, ThemeColours::text);
    followPlaybackToggle.setToggleState(true, juce::dontSendNotification);

    if (standalone)
    {
        playPauseButton.onClick = [this] { togglePlayPause(); };
        stopButton.onClick = [this] { stopPlayback(); };
        outputBox.onChange = [this] { outputChanged(); };
        // The state is read at the click, not when the button is wired, so the button flips
        // whatever is being listened to at that moment.
        abButton.onClick = [this] { setListenToStereo(!processorRef.stereoState.listenToStereo); };
        addChildComponent(abButton);
        clearSoloMuteButton.setColour(juce::TextButton::textColourOffId, ThemeColours::yellow);
        clearSoloMuteButton.onClick = [this] { clearSoloMute(); };
        addChildComponent(clearSoloMuteButton);

        timelineView.onSoloMuteChanged = [this] { updateSoloMuteButton(); };
        updateSoloMuteButton(true);

        headphoneView = std::make_unique<HeadphoneView>(headphoneProfilesFolder());
        // Has to be connected before applyProfileSelection runs below, so that the profiles it
        // reports reach the playback engine.
        headphoneView->onProfilesChanged =
            [this](const HeadphoneProfile& correction, const HeadphoneProfile& simulation, bool simulationOn)
        { processorRef.engine.setHeadphoneProfiles(correction, simulation, simulationOn); };
        headphoneView->applyProfileSelection();
        headphoneView->onSofaFileChosen = [this](const juce::File& file) { setHrtf(file.getFullPathName()); };
        headphoneView->onUseComputedHeadModel = [this] { setHrtf({}); };
        headphoneView->onUseBuiltinHeadModel = [this] { setHrtf(builtinHrtfSelection); };
        headphoneView->onCrossfeedChanged = [this](bool on, float strength) { crossfeedChanged(on, strength); };

        const bool crossfeedOn = getSetting("crossfeed") == "1";
        const float strength = static_cast<float>(getNumberSetting("crossfeedForce", 0.5));
        headphoneView->setCrossfeed(crossfeedOn, strength);
        // The engine receives the strength limited to 0..1, because a stored setting can hold
        // another number: 1.7 would arrive as 1.0. The view is set separately, just above.
        processorRef.engine.setCrossfeed(crossfeedOn, juce::jlimit(0.0f, 1.0f, strength));

        restoreHrtfChoice();

        transportInfoLabel.setColour(juce::Label::textColourId, ThemeColours::text);
        transportInfoLabel.setFont(appFont(13.0f, juce::Font::bold));
        transportInfoLabel.setMinimumHorizontalScale(0.6f);

        addAndMakeVisible(playPauseButton);
        addAndMakeVisible(stopButton);
        addAndMakeVisible(transportInfoLabel);
        addAndMakeVisible(outputBox);
        updateTransport();
    }
    else
    {
        addAndMakeVisible(followPlaybackToggle);
    }

    // Ticks every 40 ms, about 25 times a second. The destructor stops it before it takes anything
    // apart.
    startTimer(40);
    checkForUpdates();

    statusLabel.setColour(juce::Label::textColourId, ThemeColours::textDim);
    addAndMakeVisible(statusLabel);

    inspectorTree.setDefaultOpenness(true);
    inspectorTree.setColour(juce::TreeView::backgroundColourId, ThemeColours::background);

    for (juce::TextEditor* page : {&qcText, &diffText})
    {
        page->setMultiLine(true, true);
        page->setReadOnly(true);
        page->setCaretVisible(false);
        page->setColour(juce::TextEditor::backgroundColourId, ThemeColours::background);
        page->setColour(juce::TextEditor::textColourId, ThemeColours::text);
    }

    // The order of this list is the order of the tabs. "-" is a placeholder until updateTexts
    // calls nameTabs, and false leaves the pages in the editor's ownership, since they are its
    // members.
    for (juce::Component* page :
         std::initializer_list<juce::Component*>{&spatialView, &timelineView, &view3D, &waveformView, &loudnessView,
                                                 &complianceView, &mixAnalysisView, &inspectorPage, &qcText, &diffText})
        tabs.addTab("-", ThemeColours::background, page, false);

    mixAnalysisView.onChooseStereoFile = [this] { chooseStereoFile(); };
    mixAnalysisView.onRemoveStereo = [this] { clearStereoComparison(); };
    mixAnalysisView.onListenStereoChanged = [this](bool listen) { setListenToStereo(listen); };
    mixAnalysisView.onLevelMatchChanged = [this](bool matched) { setLevelMatched(matched); };
    mixAnalysisView.onOffsetNudge = [this](double milliseconds) { nudgeStereoOffset(milliseconds); };
    mixAnalysisView.onOffsetAuto = [this] { setStereoOffsetAuto(); };
    mixAnalysisView.onTrimNudge = [this](float decibels) { nudgeImmersiveTrim(decibels); };
    mixAnalysisView.onTrimDefault = [this] { setImmersiveTrimDefault(); };
    mixAnalysisView.onTrimEqualLoudness = [this] { setImmersiveTrimEqualLoudness(); };

    // Index 4 puts Headphones after Spatial (0), Timeline (1), 3D (2) and Waveforms (3), which
    // moves Loudness to 5. It exists in the standalone program alone, so code that looks for a
    // page must not count on fixed positions.
    if (headphoneView != nullptr)
        tabs.addTab("-", ThemeColours::background, headphoneView.get(), false, 4);
    // Each page holds the window's look-and-feel itself: a page whose tab is hidden is out of the window, and
    // what the framework makes in it meanwhile (text boxes, rows, scroll bars) would take its default look.
    for (int index = 0; index < tabs.getNumTabs(); ++index)
        if (juce::Component* page = tabs.getTabContentComponent(index))
            page->setLookAndFeel(&lookAndFeel);

    timeBar.onSeek = [this](double seconds) { setTimeCursor(seconds, &timeBar, true); };
    addAndMakeVisible(timeBar);

    // Both views would otherwise show time controls of their own beside the shared time bar.
    spatialView.hideTimeControls();
    view3D.hideTimeControls();

    spatialView.onTimeChanged = [this](double seconds) { setTimeCursor(seconds, &spatialView, true); };
    view3D.onTimeChanged = [this](double seconds) { setTimeCursor(seconds, &view3D, true); };
    waveformView.onSeek = [this](double seconds) { setTimeCursor(seconds, &waveformView, true); };
    loudnessView.onSeek = [this](double seconds) { setTimeCursor(seconds, nullptr, true); };
    loudnessView.onProfileChanged = [this] { refreshDeliveryChecks(); };
    // The page changes no meter itself; it raises an atomic flag in the processor, to be acted on
    // there.
    loudnessView.onResetLive = [this] { processorRef.meterResetRequested.exchange(true); };
    loudnessView.onLiveMeteringChanged = [this](bool on) { processorRef.meteringEnabled.exchange(on); };

    addAndMakeVisible(tabs);

    welcomeView.onOpen = [this] { chooseAdmFile(); };
    welcomeView.onRecentFile = [this](const juce::File& file) { loadFile(file); };
    // The list is one setting with "|" between the paths: "a.wav|b.wav" gives two entries.
    welcomeView.setRecentFiles(juce::StringArray::fromTokens(getSetting("recentFiles"), "|", ""));
    addChildComponent(welcomeView);

    inspectorDetails.setMultiLine(true, true);
    inspectorDetails.setReadOnly(true);
    inspectorDetails.setCaretVisible(false);
    inspectorDetails.setColour(juce::TextEditor::backgroundColourId, ThemeColours::panel);
    inspectorDetails.setColour(juce::TextEditor::textColourId, ThemeColours::text);
    onInspectorSelection = [this](const juce::String& text)
    { inspectorDetails.setText(text, juce::dontSendNotification); };

    // A restored file's audio analysis starts at once, beside the rebuild of its metadata pages, and reads the
    // file's own metadata: a file changed on disk is analysed as it now is, with its own track list.
    if (!processorRef.loadedAxmlText.isEmpty())
    {
        // The processor outlives its window, so a reopened editor rebuilds its pages from the
        // metadata text kept there. This comes after the pages and callbacks exist, and before
        // updateTexts, which writes the summary and the other texts of what was restored.
        restoreSession(processorRef.loadedAxmlText, processorRef.loadedFilePath);
        if (processorRef.loadedFilePath.isNotEmpty())
            startAudioAnalysis(processorRef.loadedFilePath);
    }

    // First fill of the wording. It must follow the creation of the pages it touches, and the tabs
    // still read "-" until it runs.
    updateTexts();

    if (standalone)
    {
        // The true makes the editor hear the mouse events of its nested children too, not just its
        // own.
        addMouseListener(this, true);
        setWantsKeyboardFocus(true);
        // The default 0.0 lies outside 0.8..2.0, so without a saved choice the scale is left
        // alone, as it is for a damaged value such as 5. The factor applies to the whole process,
        // which is why a plug-in inside a host does not set it.
        const double scale = getNumberSetting("uiScale", 0.0);
        if (scale >= 0.8 && scale <= 2.0)
            juce::Desktop::getInstance().setGlobalScaleFactor(static_cast<float>(scale));
    }

    setResizeLimits(560, 360, 4000, 3000);
    setResizable(true, true);
    // Changing the size triggers the layout, so by now the children and their texts must be in
    // place. 820 by 560 lies within the limits set above.
    setSize(820, 560);

    updateWelcomeVisibility();
}

// Nothing here waits for a job. The flags ask running jobs to stop, and a result that still
// arrives finds its SafePointer empty and is dropped.
QuillonAudioProcessorEditor::~QuillonAudioProcessorEditor()
{
    // First, so that no timer callback meets a half-dismantled window.
    stopTimer();
    cancelBackgroundJobs();
    if (stereoCancelFlag != nullptr)
        stereoCancelFlag->store(true);
    windowCancelFlag->store(true);
    // The tree view does not own its root item, so it has to let go of it before inspectorRoot is
    // deleted.
    inspectorTree.setRootItem(nullptr);
    inspectorRoot.reset();
    // The window lets go of the look-and-feel while that member still exists.
    setLookAndFeel(nullptr);
    // Destroying the chooser also ends a dialog that is still open.
    fileChooser.reset();
}

// Language and theme ------------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::setLanguage(int language)
{
    // Anything but 1 counts as English, so 0, 2 and -1 all become 0.
    const std::int32_t chosen = language == 1 ? 1 : 0;
    // Both values have to match before the work is skipped. If another window has already switched
    // the shared language to 1 while this one still shows 0, setLanguage(1) must go on and rewrite
    // the texts.
    if (chosen == appliedLanguage && chosen == uiLanguage.load())
        return;
    // Comes before updateTexts, which reads the language from here and takes no argument.
    uiLanguage.exchange(chosen);
    appliedLanguage = chosen;
    setSetting("language", chosen == 1 ? "fr" : "en");
    updateTexts();
}

// Rewrites the window's wording from the stored state, so it can be run again at will. It serves
// the first fill, a language change and a theme change, and a text added to the window needs its
// line here to follow the language.
void QuillonAudioProcessorEditor::updateTexts()
{
    // Records the language really shown, which also covers a window that is catching up with a
    // change made in another one.
    appliedLanguage = uiLanguage.load();

    timelineView.updateTexts();
    updateSoloMuteButton();
    updateUpdateBanner();

    menuButton.setButtonText(localisedText("Menu", "Menu"));
    menuButton.setTooltip(localisedText("Language, theme, interface size, about Quillon",
                                        "Langue, thème, taille de l'interface, à propos de Quillon"));
    // The icon counts in the button's width (see preferredButtonWidth), so it is set before the
    // layout at the end.
    setIcon(menuButton, "menu");
    versionLabel.setTooltip(localisedText("Version history (what's new)", "Historique des versions (nouveautés)"));
    logoLink.setTooltip(localisedText("Open the Brennick website", "Ouvrir le site Brennick"));
    openButton.setButtonText(localisedText("Open ADM...", "Ouvrir un ADM..."));
    openButton.setTooltip(
        localisedText("Open a BW64 / ADM WAV file (or an MP4 to read its container information)",
                      "Ouvrir un fichier WAV BW64 / ADM (ou un MP4 pour lire les informations de son conteneur)"));
    setIcon(openButton, "open");
    compareButton.setButtonText(localisedText("Compare with...", "Comparer avec..."));
    compareButton.setTooltip(
        localisedText("Compare with the stereo version of the same title, or with another ADM file",
                      "Comparer avec la version stéréo du même titre, ou avec un autre fichier ADM"));
    setIcon(compareButton, "compare");
    exportButton.setButtonText(localisedText("Export report...", "Exporter le rapport..."));
    setIcon(exportButton, "export");
    followPlaybackToggle.setButtonText(localisedText("Follow playback", "Suivre la lecture"));
    followPlaybackToggle.setTooltip(
        localisedText("Move the Time cursor of Spatial / Timeline / 3D with the host playhead",
                      "Le curseur Temps de Spatial / Chronologie / 3D suit la tête de lecture de l'hôte"));
    stopButton.setButtonText(localisedText("Stop", "Stop"));
    setIcon(stopButton, "stop");

    welcomeView.updateTexts();
    nameTabs();

    if (processorRef.isStandalone)
        refillOutputBox();

    // An opened MP4 takes precedence: while its information is held, the summary and pages of the
    // ADM branch are not rewritten.
    if (mp4Info != nullptr)
        showMp4Info();
    else if (!processorRef.loadedAxmlText.isEmpty())
    {
        // The stored summary follows the language too, so that a window opened later shows it so.
        processorRef.loadedSummary = loadedFileSummary();
        statusLabel.setText(processorRef.loadedSummary, juce::dontSendNotification);
        // Tree, checks and comparison are rewritten just when they hold something, so a page
        // without a result is not overwritten.
        if (!admTree.label.empty())
            setInspectorTree(admTree);
        if (!qcReport.findings.empty())
            updateQcText(qcReport);
        // Passes the editor's own members, which showAdmDiff assigns to as it runs; it copies its
        // arguments first for that reason. Both documents are parsed again here.
        if (comparedAxmlText.isNotEmpty())
            showAdmDiff(comparedAxmlText, comparedFileName);
        // The details still show a selection worded in the former language, so they are emptied
        // until the next selection.
        inspectorDetails.clear();
    }
    else
    {
        statusLabel.setText(
            localisedText("No file loaded. Click \"Open ADM...\" to inspect a BW64 / ADM WAV (or an MP4 container).",
                          "Aucun fichier. Cliquer sur « Ouvrir un ADM... » pour inspecter un WAV BW64 / ADM (ou un "
                          "conteneur MP4)."),
            juce::dontSendNotification);
        inspectorDetails.clear();
        diffText.setText(diffPlaceholderText(), juce::dontSendNotification);
    }

    spatialView.updateTexts();
    timeBar.updateTexts();
    view3D.updateTexts();
    waveformView.updateTexts();
    loudnessView.updateTexts();
    mixAnalysisView.updateTexts();
    if (headphoneView != nullptr)
        headphoneView->updateTexts();
    if (aboutView != nullptr)
        aboutView->updateTexts();
    if (releaseNotesView != nullptr)
        releaseNotesView->updateTexts();

    refreshDeliveryChecks();
    updateMixAnalysisView();
    updateMixAnalysisTexts();
    updateTransport();

    timelineView.repaint();
    // Called by hand because the window's size has not changed: longer or shorter button texts
    // need new widths, and these move their neighbours.
    resized();
    repaint();
}

void QuillonAudioProcessorEditor::nameTabs()
{
    struct PageName
    {
        // Null for the Headphones entry in the plug-in, where that view is not created.
        juce::Component* page;
        const char* english;
        const char* french;
    };
    const PageName names[] = {
        {&spatialView, "Spatial", "Spatial"},
        {&timelineView, "Timeline", "Chronologie"},
        {&view3D, "3D", "3D"},
        {&waveformView, "Waveforms", "Formes d'onde"},
        {&loudnessView, "Loudness", "Loudness"},
        {&complianceView, "Delivery", "Livraison"},
        {&mixAnalysisView, "Mix analysis", "Analyse du mix"},
        {headphoneView.get(), "Headphones", "Casque"},
        {&inspectorPage, "Inspector", "Inspecteur"},
        {&qcText, "QC", "QC"},
        {&diffText, "Diff", "Différences"},
    };
    // Matched by page, not by position: a page that does not exist (Headphones in the plug-in) is skipped.
    for (int index = 0; index < tabs.getNumTabs(); ++index)
        for (const PageName& name : names)
            if (name.page != nullptr && tabs.getTabContentComponent(index) == name.page)
                tabs.setTabName(index, localisedText(name.english, name.french));
}

void QuillonAudioProcessorEditor::refillOutputBox()
{
    // Refilling must not look like a choice by the user: with notifications on, clearing and
    // selecting would call outputChanged.
    outputBox.clear(juce::dontSendNotification);
    int itemId = 1;
    for (const OutputChoice& choice : outputChoices())
        outputBox.addItem(localisedText("Output: ", "Sortie : ") + toJuceString(choice.label), itemId++);
    // Item ids start at 1 because a combo box keeps 0 for "nothing selected", so output index 0 is
    // item 1 and index 3 is item 4.
    outputBox.setSelectedId(processorRef.engine.getOutputIndex() + 1, juce::dontSendNotification);
    outputBox.setTooltip(localisedText(
        "Playback output: binaural for headphones, or a speaker layout (channel order L R C LFE Ls Rs ...)",
        "Sortie de lecture : binaural pour le casque, ou une disposition d'enceintes (ordre des canaux L R C LFE Ls "
        "Rs ...)"));
}

// Saves the choice and then applies it; applyThemeToEditor on its own changes the window without
// touching the setting.
void QuillonAudioProcessorEditor::setTheme(bool light)
{
    setSetting("theme", light ? "light" : "dark");
    applyThemeToEditor(light);
}

void QuillonAudioProcessorEditor::applyThemeToEditor(bool light)
{
    // There is work to do if either the window or the shared theme differs. A window that still
    // shows dark after another one switched to light passes this test and recolours itself.
    if (light == appliedLightTheme && light == lightTheme)
        return;
    std::vector<juce::Component*> detachedPages;
    // The page of a hidden tab is not a child of the window, so a walk down from the editor would
    // miss it. Such pages are collected here and handed to switchTheme separately.
    for (int index = 0; index < tabs.getNumTabs(); ++index)
        if (juce::Component* page = tabs.getTabContentComponent(index); page != nullptr && !isParentOf(page))
            detachedPages.push_back(page);
    // The overrides hold the colours of the theme this window applied last, whatever another window did since.
    switchTheme(light, light != appliedLightTheme, lookAndFeel, *this, detachedPages);
    // Updated after switchTheme, whose second argument is worked out from the former value.
    appliedLightTheme = light;

    for (int index = 0; index < tabs.getNumTabs(); ++index)
    {
        // A tab keeps its own copy of the background colour given to addTab, so it has to be
        // replaced by hand once ThemeColours has changed.
        if (tabs.getTabBackgroundColour(index) != ThemeColours::background)
        {
            tabs.setTabBackgroundColour(index, ThemeColours::background);
            tabs.getTabbedButtonBar().repaint();
        }
        if (index == tabs.getCurrentTabIndex())
            tabs.repaint();
    }
    updateTexts();
}

// Layout and painting -----------------------------------------------------------------------------------------

int QuillonAudioProcessorEditor::preferredButtonWidth(const juce::Button& button, int minimumWidth)
{
    // For a text 61.4 pixels wide the result is 61 + 30 = 91, or 113 with an icon. With a minimum
    // of 120 the button gets 120, and a longer translation widens it beyond that.
    const juce::Font font = appFont(14.0f, juce::Font::bold, 0.04f);
    int width = juce::roundToInt(font.getStringWidthFloat(button.getButtonText())) + 30;
    if (button.getProperties()["icon"].toString().isNotEmpty())
        width += 22;
    return std::max(width, minimumWidth);
}

// Fits the logo to the height of logoArea and aligns it right. In an 820 by 560 window the area is
// 800 by 36 at (10, 514); a 400 by 100 image becomes 120 by 30 at (686, 519). The result is empty
// before the first layout or without a valid image, which also guards the division.
juce::Rectangle<float> QuillonAudioProcessorEditor::logoBounds() const
{
    if (logoArea.getWidth() <= 0 || logoArea.getHeight() <= 0 || !logoImage.isValid())
        return {};
    const float height = static_cast<float>(logoArea.getHeight() - 6);
    const float width = static_cast<float>(logoImage.getWidth()) * height / static_cast<float>(logoImage.getHeight());
    return {static_cast<float>(logoArea.getRight() - 4) - width, static_cast<float>(logoArea.getY() + 5), width,
            height};
}

// Slices the window from the top down: each removeFrom call shrinks the rectangle that the next
// one divides, so the order of these lines is the order on screen.
void QuillonAudioProcessorEditor::resized()
{
    const bool standalone = processorRef.isStandalone;
    const int W = getWidth();
    const int H = getHeight();
    // A window smaller than its margins gives an empty area, not a negative one.
    juce::Rectangle<int> area(10, 10, std::max(0, W - 20), std::max(0, H - 20));

    // These two cover the whole window when open and do not exist otherwise.
    for (juce::Component* overlay :
         {static_cast<juce::Component*>(aboutView.get()), static_cast<juce::Component*>(releaseNotesView.get())})
        if (overlay != nullptr)
            overlay->setBounds(0, 0, W, H);

    juce::Rectangle<int> header = area.removeFromTop(28);
    int lastRowBottom = header.getBottom();
    versionLabel.setBounds(header.removeFromLeft(212));
    menuButton.setBounds(header.removeFromLeft(preferredButtonWidth(menuButton, 64)));
    header.removeFromLeft(8);
    // Taken from the right, so Open ends up outermost, with Compare and Export to its left. What
    // remains in the middle is offered to the transport.
    openButton.setBounds(header.removeFromRight(preferredButtonWidth(openButton, 120)));
    header.removeFromRight(6);
    compareButton.setBounds(header.removeFromRight(preferredButtonWidth(compareButton, 120)));
    header.removeFromRight(6);
    exportButton.setBounds(header.removeFromRight(preferredButtonWidth(exportButton, 120)));
    header.removeFromRight(12);

    juce::Rectangle<int> transport = header.withTrimmedLeft(std::min(12, header.getWidth()));
    int needed = 0;
    // The optional buttons are counted with their gaps: 608 - 474 = 134 is the A/B button's 128
    // plus 6, and 156 is the solo/mute button's 150 plus 6. A change to a width below belongs here
    // too.
    if (standalone)
        needed = (abButton.isVisible() ? 608 : 474) + (clearSoloMuteButton.isVisible() ? 156 : 0);
    if (followPlaybackToggle.isVisible())
        needed += 206;
    // Too little room beside the buttons moves the transport to a second row. At a width of 820
    // the header leaves at most 120 pixels after its fixed parts and minimum button widths, less
    // than 474, so the second row is used.
    if (needed > transport.getWidth())
    {
        area.removeFromTop(6);
        transport = area.removeFromTop(28);
        lastRowBottom = transport.getBottom();
    }

    if (standalone)
    {
        playPauseButton.setBounds(transport.removeFromLeft(98));
        transport.removeFromLeft(4);
        stopButton.setBounds(transport.removeFromLeft(76));
        transport.removeFromLeft(8);
        // A third of what is left, held between 150 and 230: with 614 pixels remaining the box
        // gets 204.
        outputBox.setBounds(transport.removeFromLeft(juce::jlimit(150, 230, transport.getWidth() / 3)));
        transport.removeFromLeft(6);
        if (abButton.isVisible())
        {
            abButton.setBounds(transport.removeFromLeft(128));
            transport.removeFromLeft(6);
        }
        if (clearSoloMuteButton.isVisible())
        {
            clearSoloMuteButton.setBounds(transport.removeFromLeft(150));
            transport.removeFromLeft(6);
        }
        // Placed last, so when space runs out it is this label that shrinks.
        transportInfoLabel.setBounds(transport.removeFromLeft(std::min(170, transport.getWidth())));
    }
    else
    {
        followPlaybackToggle.setBounds(transport.removeFromLeft(std::min(196, transport.getWidth())));
    }
    // Read by paint for the header panel and its line, so the panel grows with a second transport
    // row.
    headerBottom = lastRowBottom + 6;
    area.removeFromTop(6);

    // While the banner is hidden its row is not reserved and the rest moves up, so a change of its
    // visibility needs a new layout to show properly.
    if (updateBannerLabel.isVisible())
    {
        juce::Rectangle<int> banner = area.removeFromTop(24);
        dismissButton.setBounds(banner.removeFromRight(preferredButtonWidth(dismissButton, 80)));
        banner.removeFromRight(6);
        downloadButton.setBounds(banner.removeFromRight(preferredButtonWidth(downloadButton, 100)));
        banner.removeFromRight(6);
        updateBannerLabel.setBounds(banner);
        area.removeFromTop(4);
    }

    statusLabel.setBounds(area.removeFromTop(22));
    area.removeFromTop(4);
    timeBar.setBounds(area.removeFromTop(24));
    area.removeFromTop(6);

    // Cut from the bottom before the tabs receive the remainder. logoBounds reads logoArea, so the
    // link can be placed only after this assignment.
    logoArea = area.removeFromBottom(36);
    logoLink.setBounds(logoBounds().toNearestInt());
    tabs.setBounds(area);

    // The welcome view lies over the page area but leaves the tab bar free, with a one-pixel
    // margin inside the frame. The sizes are held at 0 or above for very small windows.
    const int barDepth = tabs.getTabBarDepth();
    welcomeView.setBounds(area.getX() + 1, area.getY() + barDepth + 1, std::max(0, area.getWidth() - 2),
                          std::max(0, area.getHeight() - barDepth - 2));
}

void QuillonAudioProcessorEditor::paint(juce::Graphics& g)
{
    const int W = getWidth();
    g.fillAll(ThemeColours::background);
    g.setColour(ThemeColours::panel);
    g.fillRect(0, 0, W, headerBottom);
    if (W > 0)
    {
        g.setColour(ThemeColours::outline);
        g.fillRect(0, headerBottom, W, 1);
    }
    // The window draws the logo itself; logoLink on top of it is just the mouse target. Both use
    // logoBounds, so picture and clickable area agree.
    if (logoArea.getWidth() >= 1 && logoArea.getHeight() >= 1 && logoImage.isValid())
    {
        const bool hovered = logoLink.isMouseOver(true);
        // Fully opaque under the mouse, about 85 percent otherwise (217 of 255).
        g.setColour(ThemeColours::text.withAlpha(static_cast<juce::uint8>(hovered ? 255 : 217)));
        g.drawImage(logoImage, logoBounds(), juce::RectanglePlacement::centred, true);
    }
}

void QuillonAudioProcessorEditor::LogoLink::mouseEnter(const juce::MouseEvent&)
{
    // The logo is painted by the parent, so the hover change shows only if the parent repaints the
    // area under this link.
    if (auto* parent = getParentComponent())
        parent->repaint(getBounds());
}

void QuillonAudioProcessorEditor::LogoLink::mouseExit(const juce::MouseEvent&)
{
    if (auto* parent = getParentComponent())
        parent->repaint(getBounds());
}

void QuillonAudioProcessorEditor::LogoLink::mouseUp(const juce::MouseEvent& event)
{
    // A press that turned into a drag does not count as a click.
    if (!event.mouseWasDraggedSinceMouseDown())
        makerSiteUrl().launchInDefaultBrowser();
}

juce::Rectangle<float> QuillonAudioProcessorEditor::VersionLabel::iconBounds() const
{
    if (!iconImage.isValid())
        return {};
    const float h = static_cast<float>(getHeight());
    // At the header's height of 28, 0.55 * 28 = 15.4 is capped to 15, and the icon sits at y = 14
    // - 7.5 = 6.5. The width follows the image's proportions.
    const float iconHeight = std::min(0.55f * h, 15.0f);
    const float iconWidth =
        static_cast<float>(iconImage.getWidth()) * iconHeight / static_cast<float>(iconImage.getHeight());
    return {0.0f, h / 2.0f - iconHeight / 2.0f, iconWidth, iconHeight};
}

void QuillonAudioProcessorEditor::VersionLabel::paint(juce::Graphics& g)
{
    // Without the logotype the ordinary label is drawn, whose text contains the product name as
    // well. With it, the picture stands for the name and just the number is written beside it.
    if (!iconImage.isValid())
    {
        juce::Label::paint(g);
        return;
    }
    const bool hovered = isMouseOver(true);
    const juce::Rectangle<float> icon = iconBounds();
    g.setColour(ThemeColours::text.withAlpha(static_cast<juce::uint8>(hovered ? 255 : 235)));
    g.drawImage(iconImage, icon, juce::RectanglePlacement::stretchToFit, true);

    g.setColour(hovered ? ThemeColours::accent : ThemeColours::textDim);
    g.setFont(appFont(12.0f, juce::Font::bold));
    const float textX = icon.getWidth() + 8.0f;
    // The width is held at 0 or above, for a label narrower than its icon.
    g.drawText(versionText,
               juce::Rectangle<float>(textX, 0.0f, std::max(0.0f, static_cast<float>(getWidth()) - textX),
                                      static_cast<float>(getHeight())),
               juce::Justification::centredLeft, false);
}

void QuillonAudioProcessorEditor::VersionLabel::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void QuillonAudioProcessorEditor::VersionLabel::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void QuillonAudioProcessorEditor::VersionLabel::mouseUp(const juce::MouseEvent& event)
{
    // An empty std::function throws when called, hence the test of onClick.
    if (!event.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

// Tree and details belong to the editor; the page shows them and keeps plain pointers, so both
// must outlive it.
QuillonAudioProcessorEditor::InspectorPage::InspectorPage(juce::TreeView& treeView, juce::TextEditor& detailsText)
    : tree(&treeView), details(&detailsText)
{
    addAndMakeVisible(*tree);
    addAndMakeVisible(*details);
}

void QuillonAudioProcessorEditor::InspectorPage::resized()
{
    const int h = getHeight();
    const int w = getWidth();
    // The details take up to 96 pixels at the bottom and the tree gets the rest less a gap of 6.
    // At a height of 300 that is 96 for the details and 198 for the tree; at 50 the details take
    // everything and both gap and tree shrink to 0.
    const int d = std::min(h, 96);
    details->setBounds(0, h - d, w, d);
    tree->setBounds(0, 0, w, h - d - std::min(h - d, 6));
}

// Pages and drag and drop -------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::showTabFor(juce::Component* page)
{
    // Searched by page because positions differ between the program and the plug-in. A page that
    // has no tab leaves the current one in place.
    for (int index = 0; index < tabs.getNumTabs(); ++index)
        if (tabs.getTabContentComponent(index) == page)
            tabs.setCurrentTabIndex(index);
}

void QuillonAudioProcessorEditor::fileDragEnter(const juce::StringArray&, int, int)
{
    // Repaints when the state really changes, not at repeated notices of the same drag;
    // fileDragExit does the same in reverse.
    if (welcomeView.isDragOver())
        return;
    welcomeView.setDragOver(true);
    welcomeView.repaint();
}

void QuillonAudioProcessorEditor::fileDragExit(const juce::StringArray&)
{
    if (!welcomeView.isDragOver())
        return;
    welcomeView.setDragOver(false);
    welcomeView.repaint();
}

// Workflows of the menus, choosers, jobs and comparisons: their controls lead here already.

} // namespace quillon

// The editor's road from a chosen file to its pages: choosing and dropping files, the parse job and its result,
// the recent files, the welcome page, filling and emptying the pages, the Inspector tree and the QC text.

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "editor/editor.h"
#include "editor/adm_diff_text.h"
#include "editor/app_font.h"
#include "editor/file_opening.h"
#include "editor/qc_text.h"
#include "editor/settings_store.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/object_track_indices.h"
#include "engine/processor.h"
#include "model/adm_labels.h"
#include "model/mp4_reader.h"
#include "qc/adm_structure_checks.h"
#include "qc/analysis_findings.h"

namespace quillon
{
namespace
{
using Editor = QuillonAudioProcessorEditor;

/** One node of the ADM display tree in the Inspector. Label and details are copied from the node: the item
    keeps no pointer into the tree it was built from. */
class AdmTreeItem : public juce::TreeViewItem
{
  public:
    // Builds the whole subtree by recursion. The label is translated for the language in force
    // now, so a language change needs a new tree. Every item shares the one listener pointer, and
    // the function behind it must outlive the items.
    AdmTreeItem(const AdmTreeNode& node, const std::function<void(const juce::String&)>* selectionListener)
        : label(toJuceString(translateAdmLabel(node.label, uiLanguage.load() == 1))), details(label),
          hasChildren(!node.children.empty()), listener(selectionListener)
    {
        for (const auto& [name, value] : node.details)
            details << "\n" << toJuceString(name) << ": " << toJuceString(value);
        // addSubItem takes ownership, so the children created here are deleted along with their
        // parent.
        for (const AdmTreeNode& child : node.children)
            addSubItem(new AdmTreeItem(child, listener));
    }

    ~AdmTreeItem() override = default;

    bool mightContainSubItems() override { return hasChildren; }

    // Every living item has a name of its own: the tree keys its openness and selection by these names.
    juce::String getUniqueName() const override
    {
        // The address is unique among living items but changes when the tree is rebuilt, so names
        // saved from an earlier tree cannot be relied on to match a new one.
        return juce::String::toHexString(static_cast<juce::pointer_sized_int>(reinterpret_cast<std::uintptr_t>(this)));
    }

    void paintItem(juce::Graphics& g, int width, int height) override
    {
        g.setColour(ThemeColours::text);
        // The text takes about two thirds of the row height but never less than 11: a row of 20
        // gives 13.2, while a row of 15 would give 9.9 and is raised to 11.
        g.setFont(juce::Font(std::max(0.66f * static_cast<float>(height), 11.0f)));
        g.drawText(label, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    }

    void itemSelectionChanged(bool isNowSelected) override
    {
        // Deselection is not reported. Both the pointer and the function are tested, because
        // calling an empty std::function throws.
        if (isNowSelected && listener != nullptr && *listener)
            (*listener)(details);
    }

  private:
    // Must stay declared before details: members are initialised in declaration order, and the
    // constructor starts details from label.
    juce::String label;
    juce::String details;
    bool hasChildren = false;
    const std::function<void(const juce::String&)>* listener = nullptr;
};

/** The file name as the status line shows it. */
juce::String displayName(const juce::String& path)
{
    // juce::File expects an absolute path, so anything else is returned unchanged.
    return juce::File::isAbsolutePath(path) ? juce::File(path).getFileName() : path;
}

SpatialAnalysis emptySpatialAnalysis()
{
    SpatialAnalysis empty;
    // The same threshold that buildAnalysis passes to buildSpatialAnalysis. Keep the two equal, so
    // that emptied and filled pages work with one value.
    empty.proximityThreshold = 0.1f;
    return empty;
}
} // namespace

// Jobs -------------------------------------------------------------------------------------------------------

bool QuillonAudioProcessorEditor::launchBackgroundJob(std::function<void()> job)
{
    return launchJobThread(std::move(job), !processorRef.isStandalone);
}

QuillonAudioProcessorEditor::Analysis QuillonAudioProcessorEditor::buildAnalysis(const AdmData& adm)
{
    return buildAnalysis(adm, nullptr);
}

// Runs the parse and checks in stages and looks at the cancel flag between them. A cancelled run
// returns whatever was filled so far, with parsedAdm still null, so a caller that passes a flag
// must test it again before using the result, as parseFileJob does.
QuillonAudioProcessorEditor::Analysis
QuillonAudioProcessorEditor::buildAnalysis(const AdmData& adm, const std::shared_ptr<std::atomic<bool>>& cancelFlag)
{
    Analysis analysis;
    auto parsed = std::make_shared<ParsedAdm>(parseAdmXml(adm));
    if (!stillWanted(cancelFlag))
        return analysis;
    analysis.tree = buildAdmTree(*parsed);
    analysis.qcReport = checkAdmStructure(*parsed);
    if (!stillWanted(cancelFlag))
        return analysis;
    analysis.spatial = buildSpatialAnalysis(*parsed, 0.1f);
    if (!stillWanted(cancelFlag))
        return analysis;
    // Adds to the report of the structure checks and reads the spatial objects, so it has to come
    // after both.
    addAnalysisFindings(analysis.qcReport, analysis.spatial.objects, adm, *parsed);
    // Moved last, because the steps above still read through parsed.
    analysis.parsedAdm = std::move(parsed);
    return analysis;
}

// Runs on a background thread. Its arguments are taken by value because the editor may close while
// it works. The editor itself is touched just in the callback given to handBack.
void QuillonAudioProcessorEditor::parseFileJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                               std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                                               std::uint64_t openRequest)
{
    runParseJobStartHook(path);
    if (!stillWanted(cancelFlag))
        return;
    std::optional<AdmData> adm = readAdmData(path);
    if (!stillWanted(cancelFlag))
        return;
    // A failed read still yields an analysis, an empty one. handleParsedFile recognises the
    // failure by adm having no value.
    auto analysis = std::make_shared<const Analysis>(adm ? buildAnalysis(*adm, cancelFlag) : Analysis{});
    if (!stillWanted(cancelFlag))
        return;
    handBack(editor, [path = toJuceString(path), adm = std::move(adm), analysis = std::move(analysis),
                      openRequest](Editor& target) {
        // A file chosen after this one wins, whichever parse ends last.
        if (target.openRequests.isNewest(openRequest))
            target.handleParsedFile(path, adm, analysis);
    });
}

// Choosing, dropping and opening a file -----------------------------------------------------------------------

void QuillonAudioProcessorEditor::chooseAdmFile()
{
    const juce::File startFolder = getFolderSetting("folderAdm", {});
    // Kept in a member because launchAsync returns at once and the chooser must live as long as
    // its dialog.
    fileChooser = std::make_unique<juce::FileChooser>(
        localisedText("Select a BW64 / ADM WAV file (or an MP4 to read its container)",
                      "Choisir un fichier WAV BW64 / ADM (ou un MP4 pour lire son conteneur)"),
        startFolder, "*.wav;*.bwf;*.mp4;*.m4a;*.mov");
    juce::Component::SafePointer<Editor> editor(this);
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [editor](const juce::FileChooser& chooser) {
                                 // A cancelled dialog gives an empty File, and the safe pointer is
                                 // null if the editor was closed while the dialog was open.
                                 const juce::File chosen = chooser.getResult();
                                 if (editor != nullptr && chosen != juce::File() && chosen.existsAsFile())
                                     editor->loadFile(chosen);
                             });
}

bool QuillonAudioProcessorEditor::isInterestedInFileDrag(const juce::StringArray& files)
{
    return acceptsDraggedFiles(files);
}

void QuillonAudioProcessorEditor::filesDropped(const juce::StringArray& files, int, int)
{
    // The highlight is cleared before any early return, so a refused drop does not leave it on.
    if (welcomeView.isDragOver())
    {
        welcomeView.setDragOver(false);
        welcomeView.repaint();
    }
    // The framework drops only what the drag test accepted; the same test here keeps both in step.
    if (!acceptsDraggedFiles(files) || !juce::File::isAbsolutePath(files[0]))
        return;
    // When several files are dropped, the first one is opened.
    const juce::File file(files[0]);
    if (file.existsAsFile())
        loadFile(file);
}

void QuillonAudioProcessorEditor::loadFile(const juce::File& file)
{
    // Only regular files: a FIFO would block the message thread in the header test below, forever.
    if (!isRegularFile(file))
        return;
    const juce::String path = file.getFullPathName();
    // Numbered before the branch below, so opening a container also outdates a parse still under
    // way. If A is chosen and then B, the result of A is dropped by the isNewest test in
    // parseFileJob, even when A finishes last.
    const std::uint64_t request = openRequests.next();
    // The extension is tried first, and the content test runs just when it does not settle the
    // matter. An MP4 with another extension is thus still opened as a container.
    if (isContainerExtension(lowerCaseExtension(path)) || isMp4File(std::filesystem::path(path.toStdString())))
    {
        loadMp4Container(file);
        return;
    }

    const juce::String name = file.getFileName();
    statusLabel.setText(localisedText("Loading ", "Chargement de ") + name + " ...", juce::dontSendNotification);
    juce::Component::SafePointer<Editor> editor(this);
    // The job captures copies and a safe pointer instead of this, since it may outlive the editor.
    launchBackgroundJob([editor, flag = windowCancelFlag, utf8Path = path.toStdString(), request]
                        { parseFileJob(editor, flag, utf8Path, request); });
}

// Takes over the result of parseFileJob. Either the pages are emptied and the status line says no
// metadata was found, or the file's details are stored first and the pages filled from the
// analysis.
void QuillonAudioProcessorEditor::handleParsedFile(const juce::String& path, const std::optional<AdmData>& adm,
                                                   std::shared_ptr<const Analysis> analysis)
{
    const juce::String name = displayName(path);
    // The stereo comparison was measured against the previous file, so it goes whatever the
    // outcome.
    clearStereoComparison();

    if (!adm.has_value() || analysis == nullptr)
    {
        juce::String noText, noSummary;
        processorRef.setLoadedFileInfo(noText, noSummary);
        processorRef.loadedFilePath = {};
        loadedFileName = {};
        loadedSummaryCounts.reset();
        // A failed opening also forgets the compared document, whereas a successful one keeps it
        // and compares it with the new file. It is emptied before resetViews puts the placeholder
        // back.
        comparedAxmlText = {};
        comparedFileName = {};
        resetViews();
        statusLabel.setText(localisedText("No ADM metadata (axml) found in ", "Aucune métadonnée ADM (axml) dans ")
                                + name,
                            juce::dontSendNotification);
        return;
    }

    // The ADM file replaces a container shown before. updateWelcomeVisibility would otherwise
    // still count that container as a file on show.
    mp4Info.reset();
    // The counts are kept, not just the sentence, so that loadedFileSummary can word it again in
    // another language.
    loadedSummaryCounts = summaryCounts(adm->axml, adm->chnaTrackCount);
    const juce::String summary = fileSummaryLine(name, *loadedSummaryCounts, uiLanguage.load() == 1);
    loadedFileName = name;
    if (juce::File::isAbsolutePath(path))
        addRecentFile(juce::File(path));

    juce::String axmlText = toJuceString(adm->axml);
    juce::String storedSummary = summary;
    processorRef.setLoadedFileInfo(axmlText, storedSummary);
    processorRef.loadedFilePath = path;

    applyAnalysis(*analysis);
    // A stored comparison is shown against the new reference at once, as a language change or an export shows it.
    if (comparedAxmlText.isNotEmpty())
        showAdmDiff(comparedAxmlText, comparedFileName);
    else
        diffText.setText(diffPlaceholderText(), juce::dontSendNotification);
    // The metadata is copied into shared ownership because adm is a reference that need not
    // outlive this call, while the audio analysis may still need the data.
    startAudioAnalysis(path, std::make_shared<const AdmData>(*adm), analysis->parsedAdm);
    statusLabel.setText(summary, juce::dontSendNotification);
    updateWelcomeVisibility();
}

juce::String QuillonAudioProcessorEditor::loadedFileSummary() const
{
    // Worded afresh in the current language when the counts are known. Otherwise the processor's
    // stored text is returned in whatever language it was written.
    return loadedSummaryCounts.has_value()
               ? fileSummaryLine(displayName(processorRef.loadedFilePath), *loadedSummaryCounts, uiLanguage.load() == 1)
               : processorRef.loadedSummary;
}

void QuillonAudioProcessorEditor::addRecentFile(const juce::File& file)
{
    // The same setting that chooseAdmFile reads, so the next dialog starts from this file's
    // folder.
    rememberFolder("folderAdm", file);
    // The list is stored as one string. The separator here must match the one used for joining
    // below.
    const juce::StringArray stored = juce::StringArray::fromTokens(getSetting("recentFiles"), "|", "");
    const juce::StringArray recent = withRecentFile(stored, file.getFullPathName());
    setSetting("recentFiles", recent.joinIntoString("|"));
    welcomeView.setRecentFiles(recent);
}

void QuillonAudioProcessorEditor::updateWelcomeVisibility()
{
    const bool fileShown = processorRef.loadedAxmlText.isNotEmpty() || mp4Info != nullptr;
    const juce::Component* page = tabs.getCurrentContentComponent();
    // These pages are useful without a file, so the welcome page must not cover them. The null
    // test matters: without it, a missing current page would equal a headphone view not yet
    // created.
    const bool pageOfItsOwn = processorRef.isStandalone ? (headphoneView != nullptr && page == headphoneView.get())
                                                        : page == &loudnessView;
    const bool wanted = !fileShown && !pageOfItsOwn;
    if (welcomeView.isVisible() != wanted)
        welcomeView.setVisible(wanted);
}

// Filling and emptying the pages ------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::applyAnalysis(const Analysis& analysis)
{
    setInspectorTree(analysis.tree);
    qcReport = analysis.qcReport;
    updateQcText(qcReport);
    // Stored before the views are filled, because updateTimelineLanes below reads the member and
    // not the argument.
    spatialAnalysis = analysis.spatial;
    spatialView.setSpatialAnalysis(spatialAnalysis);
    timelineView.setSpatialAnalysis(spatialAnalysis);
    updateTimelineLanes();
    view3D.setSpatialAnalysis(spatialAnalysis);
    updateTimeBarRange();
    // The waveform needs both analyses. While there is no audio analysis it is left alone.
    if (audioAnalysis != nullptr)
        waveformView.setAnalysis(audioAnalysis, spatialAnalysis);
    lastCursorTime = -1.0;
}

void QuillonAudioProcessorEditor::resetViews()
{
    // Detached before it is deleted: the tree view does not own its root and would be left with a
    // dangling pointer.
    inspectorTree.setRootItem(nullptr);
    inspectorRoot.reset();
    qcReport = QcReport();
    admTree = AdmTreeNode();
    mp4Info.reset();

    qcText.clear();
    // The placeholder returns here even if a comparison was on show. The stored comparison itself
    // is not touched.
    diffText.setText(diffPlaceholderText(), juce::dontSendNotification);

    spatialView.clear();
    timelineView.clear();
    view3D.clear();

    cancelBackgroundJobs();
    audioAnalysis.reset();
    spatialAnalysis = emptySpatialAnalysis();
    updateTimeBarRange();

    waveformView.clear();
    loudnessView.clear();
    loudnessView.setStatusText({});
    complianceView.clearReport();
    mixAnalysisView.clearReport();
    baseMixReport = MixAnalysisReport();
    inspectorDetails.clear();
}

void QuillonAudioProcessorEditor::updateTimelineLanes()
{
    // Both lists start empty and are handed over even without a usable audio analysis, which
    // clears lanes left from before.
    std::vector<BedLane> lanes;
    std::vector<int> objectTracks;
    if (audioAnalysis != nullptr && audioAnalysis->ok)
    {
        // Other kinds of track are skipped, so a lane's position can differ from its track number.
        // That is why each lane carries row.index.
        for (const TrackRow& row : audioAnalysis->tracks)
            if (row.kind == TrackKind::speaker || row.kind == TrackKind::lfe)
                lanes.push_back({row.name, row.index});
        objectTracks = objectTrackIndices(*audioAnalysis, spatialAnalysis);
    }
    timelineView.setLanes(std::move(lanes), std::move(objectTracks));
}

// Inspector and QC pages --------------------------------------------------------------------------------------

void QuillonAudioProcessorEditor::setInspectorTree(const AdmTreeNode& node)
{
    // A caller may pass admTree itself to rebuild the items, for instance after a language change,
    // and the copy is then skipped.
    if (&node != &admTree)
        admTree = node;
    // The old root must leave the view before the assignment below deletes it.
    if (inspectorTree.getRootItem() != nullptr)
        inspectorTree.setRootItem(nullptr);
    // The items get the address of the member, so a listener assigned later takes effect without
    // rebuilding the tree.
    inspectorRoot = std::make_unique<AdmTreeItem>(admTree, &onInspectorSelection);
    inspectorTree.setRootItem(inspectorRoot.get());
    inspectorRoot->setOpen(true);
}

// Rebuilds the page from nothing. The runs go in at the caret, which moves past each insertion, so
// they appear in the order qcTextRuns returns them.
void QuillonAudioProcessorEditor::updateQcText(const QcReport& report)
{
    const bool french = uiLanguage.load() == 1;
    qcText.clear();
    for (const QcTextRun& run : qcTextRuns(report, french))
        appendQcText(run.text, run.colour, run.bold);
    // The insertions leave the caret at the end. Moving it back shows the report from its first
    // line.
    qcText.setCaretPosition(0);
    // Text typed or set later (none: the page is read-only) would take the page's own colour.
    qcText.setColour(juce::TextEditor::textColourId, ThemeColours::text);
}

void QuillonAudioProcessorEditor::appendQcText(const juce::String& text, juce::Colour colour, bool bold)
{
    // In a JUCE text editor these settings apply to text inserted afterwards, so font and colour
    // must be set before the insertion. Runs already on the page keep their own.
    qcText.setFont(appFont(13.5f, bold ? juce::Font::bold : juce::Font::plain));
    qcText.setColour(juce::TextEditor::textColourId, colour);
    qcText.insertTextAtCaret(text);
}
} // namespace quillon

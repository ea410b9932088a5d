// The comparison of the loaded file's ADM metadata with a second file's: the Compare menu, the chooser, the job
// that reads the second file's chunks and the Diff tab's text, rewritten on a language change or a new reference.

#include "editor/adm_diff_text.h"
#include "editor/editor.h"
#include "editor/file_opening.h"
#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "engine/processor.h"
#include "model/adm_diff.h"

namespace quillon
{
using Editor = QuillonAudioProcessorEditor;

// Both choices reach the editor through a SafePointer: the menu is shown asynchronously, so an
// entry may be picked, or the menu dismissed, after the window has gone.
void QuillonAudioProcessorEditor::showCompareMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader(localisedText("Compare with", "Comparer avec"));
    menu.addItem(localisedText("The stereo version of the same title (Mix analysis, A/B listening)...",
                               "La version stéréo du même titre (Analyse du mix, écoute A/B)..."),
                 [editor = juce::Component::SafePointer<Editor>(this)]
                 {
                     if (editor == nullptr)
                         return;
                     // The page is brought to the front before the chooser opens, so the user is
                     // already looking at the place where the stereo comparison appears.
                     editor->showTabFor(&editor->mixAnalysisView);
                     editor->chooseStereoFile();
                 });
    menu.addItem(localisedText("Another ADM file (metadata differences)...",
                               "Un autre fichier ADM (différences de métadonnées)..."),
                 [editor = juce::Component::SafePointer<Editor>(this)]
                 {
                     if (editor != nullptr)
                         editor->chooseSecondAdmFile();
                 });
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&compareButton));
}

void QuillonAudioProcessorEditor::chooseSecondAdmFile()
{
    // With no reference metadata there is nothing to compare against, so the Diff tab explains the
    // two steps and no chooser opens.
    if (processorRef.loadedAxmlText.isEmpty())
    {
        diffText.setText(localisedText("Load a reference ADM file first (button \"Open ADM...\"), then \"Compare "
                                       "with...\" > \"Another ADM file\".",
                                       "Charger d'abord un fichier ADM de référence (bouton « Ouvrir un ADM... »), "
                                       "puis « Comparer avec... » > « Un autre fichier ADM »."),
                         juce::dontSendNotification);
        showTabFor(&diffText);
        return;
    }
    // The chooser lives in a member because launchAsync returns while the dialog is still open; a
    // local object would be destroyed at the end of this method and take the dialog with it.
    fileChooser =
        std::make_unique<juce::FileChooser>(localisedText("Select a second BW64 / ADM WAV file to compare",
                                                          "Choisir un second fichier WAV BW64 / ADM à comparer"),
                                            getFolderSetting("folderAdm", {}), "*.wav");
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [editor = juce::Component::SafePointer<Editor>(this)](const juce::FileChooser& chooser)
                             {
                                 if (editor != nullptr)
                                     editor->startAdmDiff(chooser.getResult());
                             });
}

void QuillonAudioProcessorEditor::startAdmDiff(const juce::File& chosen)
{
    // Cancelled, a folder, a missing path or a FIFO (whose read would never end): nothing happens.
    if (chosen == juce::File() || !isRegularFile(chosen))
        return;
    rememberFolder("folderAdm", chosen);
    diffText.setText(localisedText("Comparing with ", "Comparaison avec ") + chosen.getFileName() + " ...",
                     juce::dontSendNotification);
    showTabFor(&diffText);
    // The number is taken on the message thread at the moment of choice, so number order is choice
    // order. If file A takes 1 and file B takes 2, a late result for A carries 1 and handleAdmDiff
    // drops it.
    const std::uint64_t request = diffRequests.next();
    // The job gets a path string of its own and shares the window's cancel flag, which the
    // destructor sets.
    launchBackgroundJob(
        [editor = juce::Component::SafePointer<Editor>(this), flag = windowCancelFlag,
         path = chosen.getFullPathName().toStdString(), request] { admDiffJob(editor, flag, path, request); });
}

// Runs on the job thread. The editor pointer is merely carried through here; handBack resolves it
// later on the message thread, where components may be touched.
void QuillonAudioProcessorEditor::admDiffJob(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                             std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                                             std::uint64_t request)
{
    // Spares the disk read when the window closed before the job got going. A window closed during
    // the read is caught by handBack, which then finds no component.
    if (!stillWanted(cancelFlag))
        return;
    // Only the chunks are read here; both documents are parsed and compared on the message thread.
    AdmDiffJobResult result{editor, toJuceString(path), readAdmData(path), request};
    handBack(editor, [result = std::move(result)](Editor& target) { target.handleAdmDiff(result); });
}

void QuillonAudioProcessorEditor::handleAdmDiff(const AdmDiffJobResult& result)
{
    // Of two comparisons started in quick succession the one chosen last stays, whichever job ends last.
    if (!diffRequests.isNewest(result.request))
        return;
    const juce::String name = juce::File(result.path).getFileName();
    if (!result.adm.has_value())
    {
        // Takes the place of the "Comparing with" line that startAdmDiff put in the tab, so a
        // failed read does not look like one still running.
        diffText.setText(localisedText("No ADM metadata (axml) found in ", "Aucune métadonnée ADM (axml) dans ") + name,
                         juce::dontSendNotification);
        return;
    }
    showAdmDiff(toJuceString(result.adm->axml), name);
}

// Reads the reference from the processor at the time of the call, so a repeated comparison uses
// whatever file is loaded then. The reference must stay the first argument, because admDiffText
// prints changes as reference value to second value.
AdmDiff QuillonAudioProcessorEditor::compareWithReference(const juce::String& secondText) const
{
    // Just the axml text is filled in on both sides, so the comparison rests on the two documents
    // alone.
    AdmData reference, second;
    reference.axml = processorRef.loadedAxmlText.toStdString();
    second.axml = secondText.toStdString();
    return compareAdmDocuments(parseAdmTree(reference), parseAdmTree(second));
}

// Serves both a fresh job result and updateTexts, which passes the stored text and name back in to
// have the same comparison written in the current language.
void QuillonAudioProcessorEditor::showAdmDiff(const juce::String& secondText, const juce::String& secondName)
{
    // Copies first: the arguments may be these very members.
    const juce::String text = secondText, name = secondName;
    // Kept so that the comparison can be redone without reading the second file again; a non-empty
    // text is also the sign for updateTexts that there is a comparison to rewrite.
    comparedAxmlText = text;
    comparedFileName = name;
    const juce::String referenceName =
        loadedFileName.isNotEmpty() ? loadedFileName : localisedText("current", "fichier courant");
    // Language 1 is French. The flag is handed over as a plain value, so a whole report is written
    // in one language.
    diffText.setText(admDiffText(compareWithReference(text), referenceName, name, uiLanguage.load() == 1),
                     juce::dontSendNotification);
}
} // namespace quillon

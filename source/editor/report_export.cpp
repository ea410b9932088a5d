// The report export: the save dialog with its suggested name and folder, the question before a file that the
// dialog did not ask about is replaced, and the report of the current results written whole as PDF, HTML or text.

#include "editor/editor.h"
#include "editor/report_files.h"
#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor/whole_file_io.h"
#include "engine/processor.h"
#include "qc/adm_structure_checks.h"
#include "qc/delivery_checks.h"
#include "qc/html_report.h"
#include "qc/pdf_report.h"
#include "qc/report_data.h"
#include "qc/text_report.h"

namespace quillon
{
using Editor = QuillonAudioProcessorEditor;

// Starts the export: the dialog gives a name to writeReport, which settles the target and passes
// it to writeReportFile. The dialog is asynchronous, so this returns before a file is chosen, and
// the report uses the results held when it is written, not those held now.
void QuillonAudioProcessorEditor::chooseReportFile()
{
    if (processorRef.loadedAxmlText.isEmpty())
    {
        statusLabel.setText(localisedText("Load an ADM file before exporting a report.",
                                          "Charger un fichier ADM avant d'exporter un rapport."),
                            juce::dontSendNotification);
        return;
    }
    const juce::String name = suggestedReportName(loadedFileName, uiLanguage.load() == 1);
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    const juce::File folder = getFolderSetting("folderReports", documents.isDirectory() ? documents : juce::File());
    // Without a folder the dialog starts where the system chooses.
    const juce::File initial = folder == juce::File() ? juce::File() : folder.getChildFile(name);
    // The chooser is kept in a member because launchAsync returns at once and the object must live
    // until its callback runs.
    fileChooser = std::make_unique<juce::FileChooser>(
        localisedText("Export report (PDF, HTML or text)", "Exporter le rapport (PDF, HTML ou texte)"), initial,
        "*.pdf;*.html;*.txt");
    fileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::warnAboutOverwriting,
                             [editor = juce::Component::SafePointer<Editor>(this)](const juce::FileChooser& chooser)
                             {
                                 // The window may be closed while the dialog is open; the
                                 // SafePointer is then null and nothing is written.
                                 if (editor != nullptr)
                                     editor->writeReport(chooser.getResult());
                             });
}

void QuillonAudioProcessorEditor::writeReport(const juce::File& chosen)
{
    // A cancelled dialog gives an empty File.
    if (chosen == juce::File())
        return;
    // The folder is remembered before the question about replacing, so it is kept even when that
    // question is answered with Cancel.
    rememberFolder("folderReports", chosen);
    const juce::File target = reportTarget(chosen);
    // The dialog asked about the name as typed; the file with ".pdf" added was not asked about.
    if (target == chosen || !target.exists())
    {
        writeReportFile(target);
        return;
    }
    const juce::String question =
        target.getFileName() + localisedText(" already exists. Replace it?", " existe déjà. Le remplacer ?");
    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::QuestionIcon)
                       .withTitle(localisedText("Export report", "Exporter le rapport"))
                       .withMessage(question)
                       .withButton(localisedText("Replace", "Remplacer"))
                       .withButton(localisedText("Cancel", "Annuler"))
                       .withAssociatedComponent(this);
    juce::AlertWindow::showAsync(options,
                                 [editor = juce::Component::SafePointer<Editor>(this), target](int result)
                                 {
                                     // Only the result 1, taken as the Replace button, writes; any
                                     // other answer leaves the existing file as it is.
                                     if (editor != nullptr && result == 1)
                                         editor->writeReportFile(target);
                                 });
}

void QuillonAudioProcessorEditor::writeReportFile(const juce::File& target)
{
    const int language = uiLanguage.load() == 1 ? 1 : 0;
    const std::string axml = processorRef.loadedAxmlText.toStdString();

    // When the stored report has no findings, the loaded text is parsed and checked on the spot
    // instead.
    const QcReport qc = qcReport.findings.empty() ? parseAndCheckAdm(axml) : qcReport;
    std::optional<AdmDiff> diff;
    if (comparedAxmlText.isNotEmpty())
        diff = compareWithReference(comparedAxmlText);

    // The data holds bare pointers to qc, diff, delivery, profile and mix. These locals are
    // therefore declared at function level, not inside the blocks that fill them, so that they
    // outlive the build calls below.
    ReportData data;
    data.fileName =
        (loadedFileName.isNotEmpty() ? loadedFileName : localisedText("current", "fichier courant")).toStdString();
    data.comparedWith = diff ? comparedFileName.toStdString() : std::string();
    data.generatedAt = reportDate(juce::Time::getCurrentTime(), language == 1).toStdString();
    data.language = language;
    data.qc = &qc;
    data.diff = diff ? &*diff : nullptr;

    std::optional<DeliveryReport> delivery;
    // One local copy serves both the checks and the report, so the verdicts and the printed
    // targets agree.
    const DeliveryProfile profile = loudnessView.profile;
    if (audioAnalysis != nullptr)
    {
        // The render pointer may be null here, as the audio analysis can be present without a
        // full-mix render.
        delivery = runDeliveryChecks(*audioAnalysis, mixRender.get(), profile, language);
        data.analysis = audioAnalysis.get();
        data.render = mixRender.get();
        data.delivery = &*delivery;
        data.profile = &profile;
    }
    std::optional<MixAnalysisReport> mix;
    if (baseMixReport.valid)
    {
        // Built by the same method as the Mix analysis page, so the export carries the same
        // optional sections as a page refreshed now.
        mix = buildFullMixReport();
        data.mixAnalysis = &*mix;
    }

    // Every format goes through a temporary file beside the target, moved into place once it is whole on disk.
    std::string bytes;
    switch (reportFormatOf(target))
    {
    case ReportFormat::pdf:
        bytes = buildQcPdfReport(data);
        break;
    case ReportFormat::text:
        // Line ends are converted for text and HTML only: a PDF records byte offsets to its
        // objects, which inserted bytes would shift.
        bytes = withCrLfLineEnds(buildTextReport(data));
        break;
    case ReportFormat::html:
        bytes = withCrLfLineEnds(buildHtmlReport(data));
        break;
    }
    // A failure is reported in the status line with the full path, a success with the file name
    // alone.
    const bool written = replaceFileWhole(target.getFullPathName().toStdString(), bytes);

    statusLabel.setText(written ? localisedText("Report exported: ", "Rapport exporté : ") + target.getFileName()
                                : localisedText("Failed to write report to ", "Échec de l'écriture du rapport dans ") +
                                      target.getFullPathName(),
                        juce::dontSendNotification);
}
} // namespace quillon

// The editor's road for MP4, M4A and MOV containers: the background read of the container's declarations, the
// reset of the file state, and every text the window shows of it (status line, Inspector, QC tab, page notes).
// No audio of a container is decoded.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "editor/app_font.h"
#include "editor/editor.h"
#include "editor/file_opening.h"
#include "editor/theme.h"
#include "editor/ui_language.h"
#include "engine/processor.h"
#include "model/mp4_info_text.h"
#include "model/mp4_reader.h"

namespace quillon
{
namespace
{
using Editor = QuillonAudioProcessorEditor;

/** Whole seconds, halves away from zero; 0 for a value that is not finite or does not fit a 32-bit int. */
std::int32_t wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    const double rounded = std::round(seconds);
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(rounded);
}

/** The sample rate as whole hertz (truncated); only called for positive finite rates below 2^31. */
juce::String wholeHertz(double rate)
{
    if (!std::isfinite(rate) || rate >= 2147483648.0)
        return "0";
    return juce::String(static_cast<std::int64_t>(rate));
}

/** The status line of a container: the file name, then what it is. */
juce::String containerStatusLine(const juce::String& fileName, const Mp4Info& info)
{
    juce::String line = fileName + "  -  ";
    if (!info.ok)
        return line + localisedText("unreadable MP4 container: ", "conteneur MP4 illisible : ") +
               toJuceString(info.error);
    if (info.tracks.empty())
        return line + localisedText("MP4 container without audio track", "conteneur MP4 sans piste audio");
    const Mp4Track& track = info.tracks.front();
    line << localisedText("MP4 container: ", "conteneur MP4 : ") << toJuceString(track.codecName);
    if (track.hasJoc)
        line << localisedText(" with objects", " avec objets");
    if (!track.dec3Layout.empty())
        line << ", " << toJuceString(track.dec3Layout);
    if (track.averageBitrateKbps > 0)
        line << ", " << track.averageBitrateKbps << " kb/s";
    return line + localisedText("  (container information only, no audio decoding)",
                                "  (informations du conteneur seulement, sans décodage audio)");
}

/** The Inspector tree of a container: the root with brand and duration, one child per sound track. */
AdmTreeNode containerTree(const Mp4Info& info)
{
    const auto text = [](const char* english, const char* french) { return localisedText(english, french).toStdString(); };
    AdmTreeNode root;
    root.label = text("MP4 container", "Conteneur MP4");
    root.details.emplace_back(text("Brand", "Marque"), info.majorBrand);
    root.details.emplace_back(text("Duration (s)", "Durée (s)"), std::to_string(wholeSeconds(info.durationSeconds)));
    int number = 0;
    for (const Mp4Track& track : info.tracks)
    {
        AdmTreeNode child;
        child.label = text("Audio track ", "Piste audio ") + std::to_string(++number) + " : " + track.codecName;
        if (track.hasJoc)
            child.label += text(" with objects", " avec objets");
        child.details.emplace_back("Codec", track.codecName + " [" + track.fourcc + "]");
        if (track.averageBitrateKbps > 0)
            child.details.emplace_back(text("Bitrate", "Débit"), std::to_string(track.averageBitrateKbps) + " kb/s");
        if (!track.dec3Layout.empty())
            child.details.emplace_back(text("Channels", "Canaux"), track.dec3Layout);
        if (track.hasDec3)
            child.details.emplace_back(text("Objects (max)", "Objets (max)"),
                                       track.hasJoc ? std::to_string(track.jocComplexity) : std::string("0"));
        if (track.sampleRate > 0.0)
            child.details.emplace_back(text("Sample rate", "Fréquence"),
                                       wholeHertz(track.sampleRate).toStdString() + " Hz");
        root.children.push_back(std::move(child));
    }
    return root;
}
} // namespace

void QuillonAudioProcessorEditor::loadMp4Container(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    const juce::String name = file.getFileName();
    statusLabel.setText(localisedText("Reading the container of ", "Lecture du conteneur de ") + name + " ...",
                        juce::dontSendNotification);
    // `loadFile` took this open's request number; a file chosen after it wins, whichever read ends last.
    const std::uint64_t request = openRequests.current();
    juce::Component::SafePointer<Editor> editor(this);
    launchBackgroundJob([editor, flag = windowCancelFlag, utf8Path = path.toStdString(), request]
                        { parseMp4Job(editor, flag, utf8Path, request); });
}

void QuillonAudioProcessorEditor::parseMp4Job(juce::Component::SafePointer<QuillonAudioProcessorEditor> editor,
                                              std::shared_ptr<std::atomic<bool>> cancelFlag, std::string path,
                                              std::uint64_t openRequest)
{
    runParseJobStartHook(path);
    if (!stillWanted(cancelFlag))
        return;
    auto info = std::make_shared<Mp4Info>(readMp4Info(std::filesystem::path(path)));
    handBack(editor, [path = toJuceString(path), info = std::move(info), openRequest](Editor& target) {
        if (target.openRequests.isNewest(openRequest))
            target.handleMp4Info(path, info);
    });
}

void QuillonAudioProcessorEditor::handleMp4Info(const juce::String& path, std::shared_ptr<Mp4Info> info)
{
    clearStereoComparison();
    juce::String noText, noSummary;
    processorRef.setLoadedFileInfo(noText, noSummary);
    processorRef.loadedFilePath = {};
    loadedSummaryCounts.reset();
    comparedFileName = {};
    comparedAxmlText = {};
    resetViews();

    const juce::File file(path);
    loadedFileName = file.getFileName();
    mp4Info = std::move(info);
    addRecentFile(file);
    showMp4Info();
    showTabFor(&qcText);
    updateWelcomeVisibility();
}

void QuillonAudioProcessorEditor::showMp4Info()
{
    if (mp4Info == nullptr)
        return;
    const Mp4Info& info = *mp4Info;
    const bool french = uiLanguage.load() == 1;

    statusLabel.setText(containerStatusLine(loadedFileName, info), juce::dontSendNotification);

    setInspectorTree(containerTree(info));
    // The display tree that reports and the metadata comparison read holds no ADM elements for a container.
    admTree = AdmTreeNode();

    qcText.clear();
    qcText.setFont(appFont(13.5f, juce::Font::plain));
    qcText.setColour(juce::TextEditor::textColourId, ThemeColours::text);
    qcText.setText(toJuceString(mp4InfoText(info, french)), juce::dontSendNotification);
    qcText.setCaretPosition(0);

    inspectorDetails.setText(
        localisedText("MP4 container: only the declarations of the container are read (no audio decoding).",
                      "Conteneur MP4 : seules les déclarations du conteneur sont lues (aucun décodage audio)."),
        juce::dontSendNotification);

    const juce::String note = localisedText(
        "MP4 container: the audio is not decoded (container information only, see the QC tab).",
        "Conteneur MP4 : l'audio n'est pas décodé (informations du conteneur seulement, voir l'onglet QC).");
    waveformView.setMessage(note);
    loudnessView.setStatusText(note);
    complianceView.setStatusText(note);
    mixAnalysisView.setReportStatus(note);
    for (juce::Component* page : std::initializer_list<juce::Component*>{&waveformView, &loudnessView,
                                                                         &complianceView, &mixAnalysisView})
        page->repaint();
}
} // namespace quillon

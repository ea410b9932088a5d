// MP4, M4A and MOV containers opened in the real window: containers made by Debian's ffmpeg at test time and
// boxes built here (E-AC-3 with objects, a .wav whose header is an ISO media file). The status line, the
// Inspector tree and its details, the QC tab, the notes on the audio pages, in both languages; what a container
// opened after an ADM file leaves of it.

#include <gtest/gtest.h>

#include "editor/settings_store.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "engine/processor.h"
#include "model/mp4_info_text.h"
#include "model/mp4_reader.h"
#include "support/fixtures.h"
#include "support/mp4_builder.h"
#include "support/mp4_samples.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using namespace quillon::testing::mp4;
using Inspect = EditorInspection;
using testing::EditorWindow;

// Ends the status line of each container that has an audio track; the containers without one are
// expected to lack it. The two leading spaces count, since the whole line is compared for
// equality.
const juce::String suffixEnglish = "  (container information only, no audio decoding)";
const juce::String suffixFrench = juce::String::fromUTF8("  (informations du conteneur seulement, sans décodage audio)");
// One note is expected word for word on the waveform, loudness, compliance and mix analysis pages.
// The French strings go through fromUTF8 because a juce::String made from a plain char literal
// takes ASCII only.
const juce::String noteEnglish = "MP4 container: the audio is not decoded (container information only, see the QC tab).";
const juce::String noteFrench = juce::String::fromUTF8(
    "Conteneur MP4 : l'audio n'est pas décodé (informations du conteneur seulement, voir l'onglet QC).");

/** An E-AC-3 5.1 track of 768 kb/s declaring joint object coding with 16 objects at most. */
std::string jocContainer()
{
    TrackSpec track;
    // The sample entry keeps its rate as 16.16 fixed point: 48000 << 16 is 3145728000, which fits
    // 32 bits only unsigned, hence the u. The entry says 2 channels while the tests expect "5.1",
    // so the layout shown has to come from the dec3 box.
    track.sampleEntry = audioEntry("ec-3", 2, 48000u << 16, box("dec3", dec3Payload(768, {{7, 1, 0, 0}}, true, 1, 16)));
    // The header's 2500 units at 1000 per second make the 2.5 s that the window rounds to 3. The
    // 64 bytes of mdat are no real audio, which is enough because just the declarations are read.
    return ftyp("mp42", {"isom", "dby1"}) + box("moov", mvhd(1000, 2500) + trak(track)) +
           box("mdat", std::string(64, 'x'));
}

/** A container with a text track only. */
std::string textOnlyContainer()
{
    TrackSpec text;
    text.handler = "text";
    // The track exists but its handler is not a sound one, so the container must be reported as
    // having no audio track, and the text track must not get an Inspector row.
    text.sampleEntry = box("tx3g", std::string(38, '\0'));
    return ftyp("isom", {"isom"}) + box("moov", mvhd(1000, 1000) + trak(text));
}

/** What the window shows of one container: the status line, and each Inspector row's details when clicked. */
struct ContainerCase
{
    std::string fileName;
    juce::String statusEnglish;
    juce::String statusFrench;
    // Expected texts in tree order: the container's own row first, then one per audio track. A
    // container without audio thus has a single entry, and a surplus row in the window fails the
    // comparison.
    juce::StringArray rowsEnglish;
    juce::StringArray rowsFrench;
};

// Shared steps of the container tests. checkCase opens a file in a fresh window, waits for the
// result through openAndWait, then has expectShown compare the pages in English, French and
// English again. expectShown ends with inspectorRows, which changes the tab in front, so checks on
// the current tab have to come before it.
class Mp4ContainerTest : public testing::EditorTest
{
  protected:
    // Returns true once the status line starts with the file's name and "  -  ", or false after 10
    // s. An unreadable container also gets such a line, so true means that the read has ended, not
    // that it succeeded.
    static bool openAndWait(QuillonAudioProcessorEditor& editor, const std::filesystem::path& path)
    {
        // loadFile replaces the status line at once with "Reading the container of ...", which
        // lacks the prefix. Opening the same file a second time therefore waits for the new result
        // instead of matching the old line.
        Inspect::loadFile(editor, juce::File(path.string()));
        const juce::String prefix = juce::String(path.filename().string()) + "  -  ";
        return testing::runMessageLoopUntil(
            [&] { return Inspect::statusLabel(editor).getText().startsWith(prefix); }, 10000ms);
    }

    // Collects the details by clicking each row, as a user would. It leaves the Inspector tab in
    // front and the last row's details on show.
    static juce::StringArray inspectorRows(QuillonAudioProcessorEditor& editor)
    {
        editor.showTabFor(&Inspect::inspectorPage(editor));
        // Gives the page time to be shown and laid out before its rows are clicked.
        testing::runMessageLoopFor(30ms);
        juce::StringArray rows;
        for (int row = 0; row < Inspect::inspectorTree(editor).getNumRowsInTree(); ++row)
        {
            testing::clickInspectorRow(editor, row);
            rows.add(Inspect::inspectorDetails(editor).getText());
        }
        return rows;
    }

    // Compares all pages with the case in one language. The caller must have set that language in
    // the editor already; the flag here just picks the expected texts.
    static void expectShown(EditorWindow& window, const std::filesystem::path& path, const ContainerCase& c, bool french)
    {
        auto& editor = window.editor();
        EXPECT_EQ(Inspect::statusLabel(editor).getText(), french ? c.statusFrench : c.statusEnglish);
        // The expected text comes from a second, direct read of the same file. This checks that
        // the QC tab shows the report whole and in the right language, not how the report is
        // worded.
        EXPECT_EQ(Inspect::qcText(editor).getText(), toJuceString(mp4InfoText(readMp4Info(path), french)));
        const juce::String& note = french ? noteFrench : noteEnglish;
        EXPECT_EQ(Inspect::waveformView(editor).getMessage(), note);
        EXPECT_EQ(Inspect::loudnessView(editor).getStatusText(), note);
        EXPECT_EQ(Inspect::complianceView(editor).getStatusText(), note);
        EXPECT_EQ(Inspect::mixAnalysisView(editor).getStatusText(), note);
        // This hint is what the details show while no row is chosen, so it has to be read before
        // inspectorRows clicks any. On the later calls it also proves that a language switch puts
        // the hint back after those clicks.
        EXPECT_EQ(Inspect::inspectorDetails(editor).getText(),
                  french ? juce::String::fromUTF8("Conteneur MP4 : seules les déclarations du conteneur sont lues "
                                                  "(aucun décodage audio).")
                         : juce::String("MP4 container: only the declarations of the container are read (no audio "
                                        "decoding)."));
        EXPECT_EQ(inspectorRows(editor), french ? c.rowsFrench : c.rowsEnglish);
        EXPECT_EQ(Inspect::admTree(editor), AdmTreeNode()) << "reports and comparisons read no ADM tree";
        EXPECT_FALSE(Inspect::welcomeView(editor).isVisible());
    }

    // Opens the file twice in one window: once to see the text shown during the read, once through
    // openAndWait to get the result. The path must name a file called c.fileName, as the expected
    // status lines start with that name.
    static void checkCase(const std::filesystem::path& path, const ContainerCase& c)
    {
        SCOPED_TRACE(c.fileName);
        EditorWindow window(true, 1100, 700);
        auto& editor = window.editor();
        Inspect::loadFile(editor, juce::File(path.string()));
        // Read before the message loop runs again, so this is the text that loadFile sets itself.
        // Once messages are handled, the result may replace it.
        EXPECT_EQ(Inspect::statusLabel(editor).getText(), "Reading the container of " + juce::String(c.fileName) + " ...");
        ASSERT_TRUE(openAndWait(editor, path)) << Inspect::statusLabel(editor).getText();
        // Must stay ahead of expectShown, which brings the Inspector to the front.
        EXPECT_EQ(Inspect::tabs(editor).getCurrentContentComponent(), &Inspect::qcText(editor)) << "QC tab in front";
        // The path has to head the list. Further entries after a "|" are accepted, so the check
        // also holds when files of earlier cases are still listed.
        EXPECT_TRUE(getSetting("recentFiles").startsWith(juce::String(path.string()) + "|") ||
                    getSetting("recentFiles") == juce::String(path.string()));
        // A container must leave nothing in the processor: neither ADM text nor a path that would
        // make it pass for a loaded ADM file.
        EXPECT_EQ(window.processor().loadedAxmlText, juce::String());
        EXPECT_EQ(window.processor().loadedFilePath, juce::String());
        expectShown(window, path, c, false);
        editor.setLanguage(1);
        expectShown(window, path, c, true);
        editor.setLanguage(0);
        // Going back to English catches a text that is translated once and then stays French.
        expectShown(window, path, c, false);
    }
};

/** The detail lines of a track's row, as the Inspector writes them. */
juce::String rowText(const juce::String& label, const juce::StringArray& details)
{
    // A label without details stands alone, with no trailing line break. With details, "Audio
    // track 1 : PCM" and "Codec: PCM [sowt]" become two lines of one string.
    return details.isEmpty() ? label : label + "\n" + details.joinIntoString("\n");
}

// Follows real muxer output from file to window. Values that depend on the encoder are read from
// the file first; the others are written out in the cases.
TEST_F(Mp4ContainerTest, ContainersMadeByFfmpegOpenThroughTheWindowInBothLanguages)
{
    TempDir folder;
    std::string why;
    const std::vector<std::filesystem::path> paths = makeMp4Samples(folder.path(), why);
    // Tried only when the other samples were made; otherwise the path stays empty and why keeps
    // the first reason for the skip message.
    const std::filesystem::path videoOnly =
        paths.empty() ? std::filesystem::path()
                      : makeMp4Sample(folder.path(),
                                      {"videoonly.mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -an "
                                                        "-c:v mpeg4"},
                                      why);
    if (paths.empty() || videoOnly.empty())
        GTEST_SKIP() << why;
    const auto pathOf = [&](const std::string& name) { return folder.path() / name; };

    // Bit rates and durations are the muxer's; the reader's own tests pin them. Here: where the window puts them.
    const auto kbps = [&](const std::string& name) {
        // at(0) throws when there is no track, so this is called for the samples with audio only.
        return juce::String(readMp4Info(pathOf(name)).tracks.at(0).averageBitrateKbps);
    };
    const juce::String aacRate = kbps("aac.mp4");
    // A rate of 0 means that none is declared, and the window then leaves the rate out. The
    // expected "kb/s" texts below would be wrong, so the test stops here.
    ASSERT_NE(aacRate, "0");
    ASSERT_EQ(kbps("aac.m4a"), "0") << "the M4A declares no bit rate: the window shows none";
    // The E-AC-3 case below writes 384 out in its texts, so a sample made with another rate has to
    // fail here, where the cause is plain.
    ASSERT_EQ(kbps("eac3.mp4"), "384");

    const juce::String durationFr = juce::String::fromUTF8("Durée (s)");
    // Brands are four characters, padded with spaces: "M4A " and "qt  " keep their padding in the
    // expected rows. A property that the container does not declare has no line at all, as with
    // the bit rate of the PCM case.
    const std::vector<ContainerCase> cases{
        {"aac.mp4",
         "aac.mp4  -  MP4 container: AAC (MPEG-4 audio), " + aacRate + " kb/s" + suffixEnglish,
         "aac.mp4  -  conteneur MP4 : AAC (MPEG-4 audio), " + aacRate + " kb/s" + suffixFrench,
         {"MP4 container\nBrand: isom\nDuration (s): 1",
          rowText("Audio track 1 : AAC (MPEG-4 audio)",
                  {"Codec: AAC (MPEG-4 audio) [mp4a]", "Bitrate: " + aacRate + " kb/s", "Sample rate: 48000 Hz"})},
         {"Conteneur MP4\nMarque: isom\n" + durationFr + ": 1",
          rowText("Piste audio 1 : AAC (MPEG-4 audio)",
                  {"Codec: AAC (MPEG-4 audio) [mp4a]", juce::String::fromUTF8("Débit: ") + aacRate + " kb/s",
                   juce::String::fromUTF8("Fréquence: 48000 Hz")})}},
        // 1.5 s rounds away from zero; no bit rate declared.
        {"aac.m4a",
         "aac.m4a  -  MP4 container: AAC (MPEG-4 audio)" + suffixEnglish,
         "aac.m4a  -  conteneur MP4 : AAC (MPEG-4 audio)" + suffixFrench,
         {"MP4 container\nBrand: M4A \nDuration (s): 2",
          rowText("Audio track 1 : AAC (MPEG-4 audio)", {"Codec: AAC (MPEG-4 audio) [mp4a]", "Sample rate: 44100 Hz"})},
         {"Conteneur MP4\nMarque: M4A \n" + durationFr + ": 2",
          rowText("Piste audio 1 : AAC (MPEG-4 audio)",
                  {"Codec: AAC (MPEG-4 audio) [mp4a]", juce::String::fromUTF8("Fréquence: 44100 Hz")})}},
        // A dec3 box without objects: "Objects (max)" is 0.
        {"eac3.mp4",
         "eac3.mp4  -  MP4 container: E-AC-3, 5.1, 384 kb/s" + suffixEnglish,
         "eac3.mp4  -  conteneur MP4 : E-AC-3, 5.1, 384 kb/s" + suffixFrench,
         {"MP4 container\nBrand: isom\nDuration (s): 2",
          rowText("Audio track 1 : E-AC-3", {"Codec: E-AC-3 [ec-3]", "Bitrate: 384 kb/s", "Channels: 5.1",
                                             "Objects (max): 0", "Sample rate: 48000 Hz"})},
         {"Conteneur MP4\nMarque: isom\n" + durationFr + ": 2",
          rowText("Piste audio 1 : E-AC-3",
                  {"Codec: E-AC-3 [ec-3]", juce::String::fromUTF8("Débit: 384 kb/s"), "Canaux: 5.1",
                   "Objets (max): 0", juce::String::fromUTF8("Fréquence: 48000 Hz")})}},
        // PCM declares no bit rate.
        {"pcm16.mov",
         "pcm16.mov  -  MP4 container: PCM" + suffixEnglish,
         "pcm16.mov  -  conteneur MP4 : PCM" + suffixFrench,
         {"MP4 container\nBrand: qt  \nDuration (s): 1",
          rowText("Audio track 1 : PCM", {"Codec: PCM [sowt]", "Sample rate: 48000 Hz"})},
         {"Conteneur MP4\nMarque: qt  \n" + durationFr + ": 1",
          rowText("Piste audio 1 : PCM", {"Codec: PCM [sowt]", juce::String::fromUTF8("Fréquence: 48000 Hz")})}},
        {"videoonly.mp4",
         "videoonly.mp4  -  MP4 container without audio track",
         "videoonly.mp4  -  conteneur MP4 sans piste audio",
         {"MP4 container\nBrand: isom\nDuration (s): 1"},
         {"Conteneur MP4\nMarque: isom\n" + durationFr + ": 1"}},
    };
    // Each case gets its own window, so no text of one container can be mistaken for that of the
    // next.
    for (const ContainerCase& c : cases)
        checkCase(pathOf(c.fileName), c);
}

// Covers what the ffmpeg samples do not: a track with objects, a misleading extension and a track
// that is neither audio nor video. It needs no ffmpeg, so it is not skipped where that is absent.
TEST_F(Mp4ContainerTest, BuiltContainersAndAWavWithAnIsoHeader)
{
    TempDir folder;
    const juce::String jocRow =
        rowText("Audio track 1 : E-AC-3 with objects", {"Codec: E-AC-3 [ec-3]", "Bitrate: 768 kb/s", "Channels: 5.1",
                                                         "Objects (max): 16", "Sample rate: 48000 Hz"});
    const juce::String jocRowFrench = rowText(
        "Piste audio 1 : E-AC-3 avec objets",
        {"Codec: E-AC-3 [ec-3]", juce::String::fromUTF8("Débit: 768 kb/s"), "Canaux: 5.1", "Objets (max): 16",
         juce::String::fromUTF8("Fréquence: 48000 Hz")});
    const juce::String durationFr = juce::String::fromUTF8("Durée (s)");
    // Pairs the bytes to write with what the window must show. The first two entries hold the same
    // bytes under different names, so their rows must be equal and only the file name in the
    // status line differs.
    const std::vector<std::pair<std::string, ContainerCase>> cases{
        // 2.5 s rounds away from zero to 3.
        {jocContainer(),
         {"joc.mp4",
          "joc.mp4  -  MP4 container: E-AC-3 with objects, 5.1, 768 kb/s" + suffixEnglish,
          "joc.mp4  -  conteneur MP4 : E-AC-3 avec objets, 5.1, 768 kb/s" + suffixFrench,
          {"MP4 container\nBrand: mp42\nDuration (s): 3", jocRow},
          {"Conteneur MP4\nMarque: mp42\n" + durationFr + ": 3", jocRowFrench}}},
        // The extension says BW64; the header says ISO media: the container road is taken.
        {jocContainer(),
         {"joc.wav",
          "joc.wav  -  MP4 container: E-AC-3 with objects, 5.1, 768 kb/s" + suffixEnglish,
          "joc.wav  -  conteneur MP4 : E-AC-3 avec objets, 5.1, 768 kb/s" + suffixFrench,
          {"MP4 container\nBrand: mp42\nDuration (s): 3", jocRow},
          {"Conteneur MP4\nMarque: mp42\n" + durationFr + ": 3", jocRowFrench}}},
        {textOnlyContainer(),
         {"text.m4a",
          "text.m4a  -  MP4 container without audio track",
          "text.m4a  -  conteneur MP4 sans piste audio",
          {"MP4 container\nBrand: isom\nDuration (s): 1"},
          {"Conteneur MP4\nMarque: isom\n" + durationFr + ": 1"}}},
    };
    for (const auto& [bytes, c] : cases)
        checkCase(folder.write(c.fileName, bytes), c);
}

TEST_F(Mp4ContainerTest, UnreadableContainerShowsTheReadersError)
{
    TempDir folder;
    // A brand and media data but no moov box, so there are no declarations to read.
    const std::filesystem::path path = folder.write("broken.mov", ftyp("qt  ", {"qt  "}) + box("mdat", "x"));
    const Mp4Info info = readMp4Info(path);
    // Makes sure that the reader refuses the file; otherwise the texts compared below would not be
    // those of an error.
    ASSERT_FALSE(info.ok);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(openAndWait(editor, path));
    EXPECT_EQ(Inspect::statusLabel(editor).getText(),
              "broken.mov  -  unreadable MP4 container: " + toJuceString(info.error));
    EXPECT_EQ(Inspect::qcText(editor).getText(), toJuceString(mp4InfoText(info, false)));
    editor.setLanguage(1);
    // Only the words around the error are translated; the reader's own message is expected
    // unchanged in both languages.
    EXPECT_EQ(Inspect::statusLabel(editor).getText(),
              "broken.mov  -  conteneur MP4 illisible : " + toJuceString(info.error));
}

TEST_F(Mp4ContainerTest, ContainerAfterAnAdmFileDropsItsFileAndComparisons)
{
    const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(earFile);
    TempDir folder;
    const std::filesystem::path container = folder.write("joc.mp4", jocContainer());
    EditorWindow window(true, 1100, 700);
    auto& editor = window.editor();
    Inspect::loadFile(editor, juce::File(earFile.string()));
    ASSERT_TRUE(testing::runMessageLoopUntil(
        [&] { return window.processor().loadedAxmlText.isNotEmpty(); }, 10000ms));
    // Sets a comparison by hand, through the references that the harness gives, so that there is
    // something for the container to clear.
    Inspect::comparedFileName(editor) = "reference.wav";
    Inspect::comparedAxmlText(editor) = "<audioFormatExtended/>";
    // Puts another tab in front first, so that finding the QC tab there later is the container's
    // doing.
    editor.showTabFor(&Inspect::inspectorPage(editor));

    ASSERT_TRUE(openAndWait(editor, container));
    EXPECT_EQ(window.processor().loadedAxmlText, juce::String());
    EXPECT_EQ(window.processor().loadedSummary, juce::String());
    EXPECT_EQ(window.processor().loadedFilePath, juce::String());
    EXPECT_TRUE(Inspect::comparedFileName(editor).isEmpty());
    EXPECT_TRUE(Inspect::comparedAxmlText(editor).isEmpty());
    EXPECT_TRUE(Inspect::spatialAnalysis(editor).objects.empty());
    EXPECT_EQ(Inspect::audioAnalysis(editor), nullptr);
    EXPECT_EQ(Inspect::tabs(editor).getCurrentContentComponent(), &Inspect::qcText(editor));
    // The newest file comes first, and the ADM file opened before it stays in the list.
    EXPECT_EQ(getSetting("recentFiles"), juce::String(container.string()) + "|" + juce::String(earFile.string()));
    window.snapshot("mp4_container_qc_tab");

    // An ADM file opened afterwards forgets the container.
    Inspect::loadFile(editor, juce::File(earFile.string()));
    // The ADM file's name is no sign of the end here, but the container's information is: it was
    // set by the open above and goes when the ADM result is applied.
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::mp4Info(editor) == nullptr; }, 10000ms));
    EXPECT_TRUE(Inspect::statusLabel(editor).getText().startsWith("test_bwf.wav  -  4 tracks"));
}

// Makes both finishing orders happen on purpose by holding back one file's read, so the outcome
// does not hang on which job is faster.
TEST_F(Mp4ContainerTest, OfTwoQuickOpensTheLastChosenStays)
{
    const std::filesystem::path earFile = testing::fixturePath("adm-wav/ear/test_bwf.wav");
    QUILLON_REQUIRE_FIXTURE(earFile);
    TempDir folder;
    const std::filesystem::path container = folder.write("joc.mp4", jocContainer());
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    {
        // The container's read ends last, after the ADM file chosen after it: the ADM file stays.
        testing::HeldParses held;
        // The hold must be in place before loadFile starts the read, or the read could finish
        // before it is held.
        held.hold(container.string());
        Inspect::loadFile(editor, juce::File(container.string()));
        Inspect::loadFile(editor, juce::File(earFile.string()));
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return window.processor().loadedAxmlText.isNotEmpty(); },
                                                 10000ms));
        held.release(container.string());
        // Lets the late result arrive before the checks. Without this wait they could pass merely
        // because it had not been delivered yet.
        ASSERT_TRUE(testing::runUntilJobsAreDone());
    }
    EXPECT_EQ(Inspect::mp4Info(editor), nullptr);
    EXPECT_TRUE(Inspect::statusLabel(editor).getText().startsWith("test_bwf.wav  -  "));
    {
        // And the other way round: the ADM parse ends last, the container stays.
        testing::HeldParses held;
        held.hold(earFile.string());
        Inspect::loadFile(editor, juce::File(earFile.string()));
        Inspect::loadFile(editor, juce::File(container.string()));
        // The ADM text is still loaded from the first half and would end a wait on it at once. The
        // container's information was just checked to be null, so its appearance marks the new
        // result.
        ASSERT_TRUE(testing::runMessageLoopUntil([&] { return Inspect::mp4Info(editor) != nullptr; }, 10000ms));
        held.release(earFile.string());
        ASSERT_TRUE(testing::runUntilJobsAreDone());
    }
    EXPECT_NE(Inspect::mp4Info(editor), nullptr);
    EXPECT_TRUE(Inspect::statusLabel(editor).getText().startsWith("joc.mp4  -  MP4 container: "));
}

TEST_F(Mp4ContainerTest, ResultForAClosedEditorIsDropped)
{
    TempDir folder;
    const std::filesystem::path container = folder.write("joc.mp4", jocContainer());
    EditorWindow window(true);
    testing::HeldParses held;
    held.hold(container.string());
    Inspect::loadFile(window.editor(), juce::File(container.string()));
    // Waits until the read has reached the hold, so that the editor is closed with a read under
    // way and not before it began.
    ASSERT_TRUE(testing::runMessageLoopUntil([&] { return held.arrivals(container.string()) == 1; }));
    window.closeEditor();
    held.release(container.string());
    // Runs the released job and its result to the end with the editor gone; a result that still
    // reached for the editor would do so here.
    EXPECT_TRUE(testing::runUntilJobsAreDone());
    // With no editor left to question, the setting is the trace to look for: an applied result
    // would have put the container in the recent files, as it does in the tests above.
    EXPECT_EQ(getSetting("recentFiles"), juce::String()) << "nothing applied";
}
} // namespace
} // namespace quillon

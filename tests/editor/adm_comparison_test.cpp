// The comparison of the loaded file's metadata with a second file in the real window: the Diff tab's exact text
// for two files of the jump-position set, a file against itself, a second file without metadata, the French
// labels, the reference named "current" in a new plug-in window, a new reference rewriting the tab, the hint
// without a reference and the choices that start nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "editor/adm_diff_text.h"
#include "editor/ui_language.h"
#include "editor_harness.h"
#include "support/fixtures.h"
#include "support/temporary_folder.h"

namespace quillon
{
namespace
{
using namespace std::chrono_literals;
using Inspect = EditorInspection;
using testing::EditorWindow;

// The expected texts below show that these two files differ in names alone: same structure, four
// renamed elements, nothing added or removed.
const std::filesystem::path jp1 = testing::fixturePath("adm-wav/eps/jp_1_no_jump_position.wav");
const std::filesystem::path jp2 = testing::fixturePath("adm-wav/eps/jp_2_jump_position_no_interpolate.wav");
const std::filesystem::path noAxml = testing::fixturePath("bw64/rect_24bit.wav");

juce::File fileOf(const std::filesystem::path& path)
{
    return juce::File(juce::String(path.string()));
}

class AdmComparisonTest : public testing::EditorTest
{
  protected:
    // Starts a comparison, lets its job finish and returns what the Diff tab then reads, be it a
    // result or a message. EXPECT is used because ASSERT can't return from a function that yields
    // a value.
    static juce::String compare(QuillonAudioProcessorEditor& editor, const std::filesystem::path& path)
    {
        Inspect::startAdmDiff(editor, fileOf(path));
        EXPECT_TRUE(testing::runUntilJobsAreDone());
        return Inspect::diffText(editor).getText();
    }
};

// Splits at either kind of line ending, so tests using it check the wording but not the line ends.
// "a\r\nb\r\n" first gives "a", "b" and an empty string, and the last is dropped. Blank lines
// inside the text stay.
juce::StringArray linesOf(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text);
    // The last line ends like every other: no empty line after it.
    if (text.endsWithChar('\n'))
        lines.remove(lines.size() - 1);
    return lines;
}

// Eleven lines: heading, counts, a blank line and two for each of the four changed elements. An
// element's own heading carries its old name, while the path in brackets is built from the new
// names. The last heading is a single string written as two adjacent literals.
const juce::StringArray jpDiffEnglish{
    "DIFF: jp_1_no_jump_position.wav  vs  jp_2_jump_position_no_interpolate.wav",
    "  +0 added, -0 removed, ~4 modified",
    "",
    "[~]  Programme: Test Programme: No JP",
    "        name: Programme: Test Programme: No JP -> Programme: Test Programme: JPnoI",
    "[~]  Content: Test Content: No JP      (Programme: Test Programme: JPnoI)",
    "        name: Content: Test Content: No JP -> Content: Test Content: JPnoI",
    "[~]  Object: Test: No JP      (Programme: Test Programme: JPnoI > Content: Test Content: JPnoI)",
    "        name: Object: Test: No JP -> Object: Test: JPnoI",
    "[~]  Pack: Test: No JP      (Programme: Test Programme: JPnoI > Content: Test Content: JPnoI > Object: Test: "
    "JPnoI)",
    "        name: Pack: Test: No JP -> Pack: Test: JPnoI",
};

// Labels and paths in French; the detail names and values stay as the files hold them.
const juce::StringArray jpDiffFrench{
    "COMPARAISON : jp_1_no_jump_position.wav  vs  jp_2_jump_position_no_interpolate.wav",
    juce::String::fromUTF8("  +0 ajouté(s), -0 supprimé(s), ~4 modifié(s)"),
    "",
    "[~]  Programme : Test Programme: No JP",
    "        name: Programme: Test Programme: No JP -> Programme: Test Programme: JPnoI",
    "[~]  Contenu : Test Content: No JP      (Programme : Test Programme: JPnoI)",
    "        name: Content: Test Content: No JP -> Content: Test Content: JPnoI",
    "[~]  Objet : Test: No JP      (Programme : Test Programme: JPnoI > Contenu : Test Content: JPnoI)",
    "        name: Object: Test: No JP -> Object: Test: JPnoI",
    "[~]  Pack : Test: No JP      (Programme : Test Programme: JPnoI > Contenu : Test Content: JPnoI > Objet : "
    "Test: JPnoI)",
    "        name: Pack: Test: No JP -> Pack: Test: JPnoI",
};

TEST_F(AdmComparisonTest, DiffOfTwoFilesOfTheJumpPositionSetInBothLanguages)
{
    QUILLON_REQUIRE_FIXTURE(jp1);
    QUILLON_REQUIRE_FIXTURE(jp2);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, jp1));

    Inspect::startAdmDiff(editor, fileOf(jp2));
    // Read before the jobs are run: the notice is written at once, and the result replaces it
    // later.
    EXPECT_EQ(Inspect::diffText(editor).getText(), "Comparing with jp_2_jump_position_no_interpolate.wav ...");
    // Starting the comparison also brings the Diff tab to the front.
    EXPECT_EQ(Inspect::tabs(editor).getCurrentContentComponent(), &Inspect::diffText(editor));
    ASSERT_TRUE(testing::runUntilJobsAreDone());
    EXPECT_EQ(linesOf(Inspect::diffText(editor).getText()), jpDiffEnglish);
    EXPECT_EQ(Inspect::comparedFileName(editor), "jp_2_jump_position_no_interpolate.wav");
    window.snapshot("diff-english");

    // A language change writes the stored comparison again in the new language.
    editor.setLanguage(1);
    // No jobs are run after the language change, so the text must already be rewritten when
    // setLanguage returns.
    EXPECT_EQ(linesOf(Inspect::diffText(editor).getText()), jpDiffFrench);
    window.snapshot("diff-french");
}

// Calls admDiffText directly on hand-made differences. The whole string is compared, so the line
// ends count here, unlike in the tests that go through linesOf.
TEST_F(AdmComparisonTest, TextLinesEndInCarriageReturnLineFeedAndMissingValuesReadNone)
{
    AdmDiff diff;
    // The leading 2 marks a modified element: it gives the "[~]" and the 1 in the modified count.
    // "AO_1001" does not appear in the text. A detail holds name, old value and new value, and an
    // empty value on either side is written as "(none)".
    diff.add({2,
              "Object",
              "Object: Voice",
              "AO_1001",
              "Programme: Main > Content: Dialogue",
              {{"Gain", "", "-6.0 dB"}, {"Importance", "5", ""}}});
    EXPECT_EQ(admDiffText(diff, "a.wav", "b.wav", false),
              "DIFF: a.wav  vs  b.wav\r\n"
              "  +0 added, -0 removed, ~1 modified\r\n"
              "\r\n"
              "[~]  Object: Voice      (Programme: Main > Content: Dialogue)\r\n"
              "        Gain: (none) -> -6.0 dB\r\n"
              "        Importance: 5 -> (none)\r\n");
    // The last argument selects French. The path is translated part by part, so "Content:
    // Dialogue" becomes "Contenu : Dialogue", while the detail name "Gain" stays.
    EXPECT_EQ(admDiffText(diff, "a.wav", "b.wav", true),
              juce::String::fromUTF8("COMPARAISON : a.wav  vs  b.wav\r\n"
                                     "  +0 ajouté(s), -0 supprimé(s), ~1 modifié(s)\r\n"
                                     "\r\n"
                                     "[~]  Objet : Voice      (Programme : Main > Contenu : Dialogue)\r\n"
                                     "        Gain: (aucun) -> -6.0 dB\r\n"
                                     "        Importance: 5 -> (aucun)\r\n"));
    // Without differences the line of counts is dropped and one sentence takes its place.
    EXPECT_EQ(admDiffText(AdmDiff(), "a.wav", "a.wav", false),
              "DIFF: a.wav  vs  a.wav\r\n\r\nNo semantic differences.\r\n");
}

TEST_F(AdmComparisonTest, FileAgainstItselfAndASecondFileWithoutMetadata)
{
    QUILLON_REQUIRE_FIXTURE(jp1);
    QUILLON_REQUIRE_FIXTURE(noAxml);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, jp1));

    EXPECT_EQ(linesOf(compare(editor, jp1)),
              juce::StringArray(
                  {"DIFF: jp_1_no_jump_position.wav  vs  jp_1_no_jump_position.wav", "", "No semantic differences."}));

    // Without metadata the message names the file; the stored comparison stays for a language change.
    EXPECT_EQ(compare(editor, noAxml), "No ADM metadata (axml) found in rect_24bit.wav");
    // The failed comparison replaced the text in the tab but not the stored result, which still
    // names jp_1.
    EXPECT_EQ(Inspect::comparedFileName(editor), "jp_1_no_jump_position.wav");
    editor.setLanguage(1);
    EXPECT_TRUE(Inspect::diffText(editor).getText().startsWith("COMPARAISON : jp_1_no_jump_position.wav  vs  "));

    // With nothing stored, a language change leaves the message as it was written.
    EditorWindow second(true, 1000, 700);
    // The first editor goes back to English before the second window writes its message, which is
    // expected in English.
    editor.setLanguage(0);
    ASSERT_TRUE(testing::openFileAndWait(second.editor(), jp1));
    EXPECT_EQ(compare(second.editor(), noAxml), "No ADM metadata (axml) found in rect_24bit.wav");
    second.editor().setLanguage(1);
    EXPECT_EQ(Inspect::diffText(second.editor()).getText(), "No ADM metadata (axml) found in rect_24bit.wav");
}

TEST_F(AdmComparisonTest, NewReferenceRewritesTheTabAndANewPluginWindowNamesItCurrent)
{
    QUILLON_REQUIRE_FIXTURE(jp1);
    QUILLON_REQUIRE_FIXTURE(jp2);
    EditorWindow window(false, 1000, 700);
    ASSERT_TRUE(testing::openFileAndWait(window.editor(), jp1));
    // The returned text isn't needed; the call is there to leave jp_2 stored as the second file.
    compare(window.editor(), jp2);

    // The stored second file is compared with the newly opened reference at once.
    ASSERT_TRUE(testing::openFileAndWait(window.editor(), jp2));
    // jp_2 on both sides proves that a new comparison ran: the earlier result had jp_1 on the left
    // and listed four changes.
    EXPECT_EQ(linesOf(Inspect::diffText(window.editor()).getText()),
              juce::StringArray({"DIFF: jp_2_jump_position_no_interpolate.wav  vs  "
                                 "jp_2_jump_position_no_interpolate.wav",
                                 "", "No semantic differences."}));

    // The plug-in window opened again knows the processor's metadata but not the file's name.
    window.reopenEditor(1000, 700);
    // Taken after the reopening, so that it refers to the new editor and not to the one before.
    auto& editor = window.editor();
    EXPECT_TRUE(Inspect::loadedFileName(editor).isEmpty());
    EXPECT_EQ(linesOf(compare(editor, jp1))[0], "DIFF: current  vs  jp_1_no_jump_position.wav");
    editor.setLanguage(1);
    // The substitute for the missing name follows the language as well: "current" becomes "fichier
    // courant".
    EXPECT_EQ(linesOf(Inspect::diffText(editor).getText())[0],
              "COMPARAISON : fichier courant  vs  jp_1_no_jump_position.wav");
}

TEST_F(AdmComparisonTest, HintWithoutReferenceAndChoicesThatStartNothing)
{
    QUILLON_REQUIRE_FIXTURE(jp1);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    // With no reference loaded, the choice writes a hint into the Diff tab and brings that tab to
    // the front.
    Inspect::chooseSecondAdmFile(editor);
    EXPECT_EQ(Inspect::diffText(editor).getText(),
              "Load a reference ADM file first (button \"Open ADM...\"), then \"Compare with...\" > \"Another ADM "
              "file\".");
    EXPECT_EQ(Inspect::tabs(editor).getCurrentContentComponent(), &Inspect::diffText(editor));

    ASSERT_TRUE(testing::openFileAndWait(editor, jp1));
    // Whatever the tab reads after loading serves as the yardstick: a choice that starts nothing
    // must leave this text as it is.
    const juce::String placeholder = Inspect::diffText(editor).getText();
    testing::TemporaryFolder folder;
    // A named pipe exists and ends in .wav but is no regular file. Opening one for reading
    // normally blocks until a writer appears, so a comparison that tried to read it could hang.
    const juce::File fifo(juce::String((folder.path() / "pipe.wav").string()));
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Four choices in turn: no file at all, a folder, a path that doesn't exist and the pipe.
    for (const juce::File& chosen : {juce::File(), juce::File(juce::String(folder.path().string())),
                                     juce::File(juce::String((folder.path() / "missing.wav").string())), fifo})
    {
        Inspect::startAdmDiff(editor, chosen);
        // Gives a wrongly started comparison the time to write its result before the text is
        // checked.
        ASSERT_TRUE(testing::runUntilJobsAreDone());
        EXPECT_EQ(Inspect::diffText(editor).getText(), placeholder) << chosen.getFullPathName();
    }
}

TEST_F(AdmComparisonTest, OfTwoComparisonsStartedInQuickSuccessionTheLastChosenStays)
{
    QUILLON_REQUIRE_FIXTURE(jp1);
    QUILLON_REQUIRE_FIXTURE(jp2);
    EditorWindow window(true, 1000, 700);
    auto& editor = window.editor();
    ASSERT_TRUE(testing::openFileAndWait(editor, jp1));
    // Which of two overlapping jobs ends first can vary from run to run, so several rounds give a
    // wrong order more chances to show.
    for (int round = 0; round < 5; ++round)
    {
        // Both comparisons are started before the test waits, so the second choice comes while the
        // first may still be pending.
        Inspect::startAdmDiff(editor, fileOf(jp2));
        Inspect::startAdmDiff(editor, fileOf(jp1));
        ASSERT_TRUE(testing::runUntilJobsAreDone());
        EXPECT_EQ(Inspect::comparedFileName(editor), "jp_1_no_jump_position.wav");
        // Three lines are the result for jp_1 against itself: heading, blank line and "No semantic
        // differences." The result for jp_2 would have eleven, so this checks the text as well as
        // the stored name.
        EXPECT_EQ(linesOf(Inspect::diffText(editor).getText()).size(), 3);
    }
}
} // namespace
} // namespace quillon

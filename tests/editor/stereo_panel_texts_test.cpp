// The comparison panel's texts and the monitoring mode, from comparison states built by hand.

#include <gtest/gtest.h>

#include <memory>

#include "editor/stereo_panel_texts.h"
#include "editor/ui_language.h"
#include "engine/level_match.h"
#include "support/french_locale.h"

namespace quillon
{
namespace
{
// These tests treat the text builders and the mode choice as functions of hand-filled structs.
// comparedState supplies a finished comparison, a test changes the fields it is about, and the
// result is compared whole or piece by piece after a split at the "|" separators. The language is
// one shared value, so a test that reads translated text holds a LanguageScope for as long as it
// builds that text. Most tests run from a table of cases and stream the inputs into the failure
// message.
struct LanguageScope
{
    // exchange sets the new language and hands back the old one in a single step, so no other
    // change can fall between the read and the write.
    explicit LanguageScope(int language) : previous(uiLanguage.exchange(language)) {}
    // Scopes unwind in reverse order: where a French scope is opened after an English one, it ends
    // first and puts 0 back, then the English one restores what was set before the test.
    ~LanguageScope() { uiLanguage.store(previous); }
    int previous;
};

// Finds an output by label, so that cases don't depend on its place in the list. An unknown label
// records a failure but does not end the test; the caller goes on with a default-made choice.
OutputChoice choiceLabelled(const std::string& label)
{
    for (const OutputChoice& choice : outputChoices())
        if (choice.label == label)
            return choice;
    ADD_FAILURE() << "no output " << label;
    return {};
}

// Both rates go into the track as well as the comparison, so a test that drops the track still has
// the file rate to show.
StereoComparisonState comparedState(double fileRate, double trackRate, bool offsetFound)
{
    StereoComparisonState state;
    auto track = std::make_shared<StereoTrack>();
    track->name = "Title_ST.flac";
    track->sampleRate = trackRate;
    track->fileSampleRate = fileRate;
    state.track = track;
    StereoComparison& comparison = state.comparison;
    comparison.ok = true;
    comparison.stereoName = "Title_ST.flac";
    comparison.stereoFileRate = fileRate;
    comparison.sampleRate = trackRate;
    comparison.renderOutput = "7.1.4";
    comparison.alignment.found = offsetFound;
    // Shown as 137.1 ms. It stays filled in when offsetFound is false, so a summary that printed
    // it regardless would not match the expected "uncertain" text.
    comparison.alignment.offsetSeconds = 0.13712;
    // At one decimal -2.04 becomes -2.0, while the zero gain below must read 0.0 without a sign.
    comparison.levelMatch.gainA = -2.04f;
    comparison.levelMatch.gainB = 0.0f;
    return state;
}

TEST(MonitoringOutput, StandaloneTakesTheEngineIndexClampedAndThePluginTheSpeakerLayout)
{
    const std::vector<OutputChoice> choices = outputChoices();
    // Standalone, the index is held within the list: -3 gives the first output and 99 the last. In
    // the plug-in the index has no effect: 0 and 5 both give 7.1.4.
    const struct
    {
        bool standalone;
        int index;
        std::string label;
    } cases[] = {
        {true, 0, choices.front().label}, {true, -3, choices.front().label}, {true, 2, choices[2].label},
        {true, 99, choices.back().label}, {false, 0, "7.1.4"},                {false, 5, "7.1.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitoringOutputChoice(choices, c.standalone, c.index).label, c.label)
            << c.standalone << " " << c.index;

    // With no 7.1.4 in the list, the plug-in must still get one of the entries; here that is 5.1,
    // the last.
    std::vector<OutputChoice> withoutLayout = {choiceLabelled("Stereo"), choiceLabelled("5.1")};
    EXPECT_EQ(monitoringOutputChoice(withoutLayout, false, 0).label, "5.1");
    // An empty list has no first or last entry to clamp to, so a choice with an empty label is
    // expected.
    EXPECT_EQ(monitoringOutputChoice({}, true, 0).label, "");
}

TEST(MonitoringOutput, ModePerOutputDeliverableAndSet)
{
    HrtfSet builtIn;
    builtIn.builtIn = true;
    // Leaves builtIn at its default. That difference alone must turn mode 2 into mode 3 in the
    // last case.
    HrtfSet fromSofa;
    const OutputChoice binaural = outputChoices().front();
    // Four cases below rely on the first output being the binaural one; if the order of the list
    // changes, the test stops here.
    ASSERT_TRUE(binaural.binaural);
    // A loudspeaker output gives mode 0 with or without a set. Binaural gives 1 when there is no
    // set, and also in the plug-in even with one; standalone, the set decides between 2 and 3.
    const struct
    {
        OutputChoice choice;
        bool standalone;
        const HrtfSet* set;
        int mode;
        float correction;
    } cases[] = {
        {choiceLabelled("7.1.4"), true, &builtIn, 0, 0.0f}, {choiceLabelled("Stereo"), false, nullptr, 0, 0.0f},
        {binaural, true, nullptr, 1, 5.0f},                 {binaural, false, &builtIn, 1, 5.0f},
        {binaural, true, &builtIn, 2, 6.0f},                {binaural, true, &fromSofa, 3, 6.0f},
    };
    for (const auto& c : cases)
    {
        const int mode = monitoringModeOf(c.choice, c.standalone, c.set);
        EXPECT_EQ(mode, c.mode) << c.choice.label << " " << c.standalone;
        // Takes the mode just returned, not the expected one, so the two functions are checked as
        // a chain.
        EXPECT_EQ(binauralLoudnessOffset(mode), c.correction);
    }
}

TEST(StereoSummary, RateResamplingAndAlignmentPieces)
{
    const LanguageScope english(0);
    EXPECT_EQ(stereoComparisonSummary(comparedState(44100.0, 48000.0, true)),
              "Title_ST.flac   |   44.1 kHz resampled to 48.0 kHz   |   detected offset 137.1 ms   |   level match: "
              "immersive -2.0 dB, stereo 0.0 dB (7.1.4)");
    // Equal rates drop the resampling words, and an offset that was not found gives way to the
    // advice to adjust by ear.
    EXPECT_EQ(stereoComparisonSummary(comparedState(48000.0, 48000.0, false)),
              "Title_ST.flac   |   48.0 kHz   |   alignment uncertain (adjust by ear)   |   level match: immersive "
              "-2.0 dB, stereo 0.0 dB (7.1.4)");
    // Without a track only the file's rate is named, although the comparison still holds 48 kHz as
    // its working rate.
    StereoComparisonState withoutTrack = comparedState(44100.0, 48000.0, true);
    withoutTrack.track.reset();
    EXPECT_TRUE(stereoComparisonSummary(withoutTrack).contains("   |   44.1 kHz   |   "));
}

TEST(StereoSummary, AnInvertedPolarityFollowsTheDetectedOffset)
{
    // Whether an offset was found is decided first: in the last case the inverted polarity is not
    // mentioned, because there is no offset for it to follow.
    const struct
    {
        bool found;
        bool inverted;
        int language;
        juce::String piece;
    } cases[] = {
        {true, false, 0, "detected offset 137.1 ms"},
        {true, true, 0, "detected offset 137.1 ms (polarity inverted)"},
        {true, true, 1, juce::String::fromUTF8("décalage détecté 137.1 ms (polarité inversée)")},
        {false, true, 0, "alignment uncertain (adjust by ear)"},
    };
    for (const auto& c : cases)
    {
        const LanguageScope language(c.language);
        StereoComparisonState state = comparedState(44100.0, 48000.0, c.found);
        state.comparison.alignment.polarityInverted = c.inverted;
        // The four pieces are name, rate, offset and level match. The size is asserted before
        // index 2 is read.
        const juce::StringArray pieces = juce::StringArray::fromTokens(stereoComparisonSummary(state), "|", "");
        ASSERT_EQ(pieces.size(), 4);
        EXPECT_EQ(pieces[2].trim(), c.piece) << c.found << c.inverted << c.language;
    }
}

TEST(StereoSummary, FrenchTextKeepsTheFullStopUnderACommaLocale)
{
    const LanguageScope french(1);
    // Must be in force while the text is built: formatting that followed this locale would write
    // 44,1 instead of 44.1.
    const testing::ScopedFrenchLocale locale;
    const juce::String text = stereoComparisonSummary(comparedState(44100.0, 48000.0, true));
    EXPECT_EQ(text, juce::String::fromUTF8("Title_ST.flac   |   44.1 kHz rééchantillonné en 48.0 kHz   |   décalage "
                                           "détecté 137.1 ms   |   égalisation : immersif -2.0 dB, stéréo 0.0 dB "
                                           "(7.1.4)"));
}

TEST(StereoSummary, AFileShorterThanItsHeaderSaysHowMuchItHolds)
{
    // The piece appears when fewer frames are held than a non-zero declared count. Seconds come
    // from the file's rate: 4410 / 44100 = 0.1 and 105795900 / 44100 = 2399.0. At the track's 48
    // kHz, 441000 frames would read 9.2 s, not 10.0 s.
    const struct
    {
        std::int64_t held;
        std::int64_t declared;
        int language;
        juce::String piece; ///< between the rate and the alignment; empty: none
    } cases[] = {
        {441000, 441000, 0, ""},
        {441000, 0, 0, ""},
        {4410, 105795900, 0, "truncated: 0.1 s of 2399.0 s"},
        {441000, 882000, 1, juce::String::fromUTF8("tronqué : 10.0 s sur 20.0 s")},
    };
    const testing::ScopedFrenchLocale locale;
    for (const auto& c : cases)
    {
        const LanguageScope language(c.language);
        StereoComparisonState state = comparedState(44100.0, 48000.0, true);
        // Copies the track, so its name and rates stay while the frame counts are set.
        auto track = std::make_shared<StereoTrack>(*state.track);
        track->fileFrames = c.held;
        track->declaredFileFrames = c.declared;
        state.track = track;
        const juce::StringArray pieces = juce::StringArray::fromTokens(stereoComparisonSummary(state), "|", "");
        ASSERT_GE(pieces.size(), 4) << c.held;
        // Without a truncation piece the alignment moves up to index 2. Its first word, in the
        // case's language, reveals this and is turned into the empty string the table expects.
        EXPECT_EQ(pieces[2].trim().startsWith(c.language == 1 ? juce::String::fromUTF8("décalage") : "detected")
                      ? juce::String()
                      : pieces[2].trim(),
                  c.piece)
            << c.held << " of " << c.declared;
    }
}

TEST(StereoSummary, AdjustmentLineCases)
{
    const LanguageScope english(0);
    const juce::String byDefault = "\nImmersive level adjusted by +5.0 dB from equal loudness: default correction for "
                                   "headphone renders, which sound quieter than stereo at equal LUFS.";
    const juce::String byEar = "\nImmersive level adjusted by -1.5 dB from equal loudness (set by ear).";
    // The applied trim decides whether a line appears and which number it shows; the user's trim
    // decides the reason given. A user trim of 0.04 still counts as the default. An applied 0.05
    // of either sign adds no line, while 0.06 does and rounds to +0.1. Without level matching
    // there is no line even at 5.0.
    const struct
    {
        bool levelMatched;
        float appliedTrim;
        float userTrim;
        juce::String line;
    } cases[] = {
        {true, 5.0f, 0.0f, byDefault},  {true, 5.0f, 0.04f, byDefault}, {true, -1.5f, -1.5f, byEar},
        {true, 0.05f, 0.0f, ""},        {true, -0.05f, -0.05f, ""},     {true, 0.06f, 0.06f, "\nImmersive level "
                                                                                              "adjusted by +0.1 dB "
                                                                                              "from equal loudness "
                                                                                              "(set by ear)."},
        {false, 5.0f, 0.0f, ""},        {false, -1.5f, -1.5f, ""},
    };
    for (const auto& c : cases)
    {
        StereoComparisonState state = comparedState(48000.0, 48000.0, true);
        state.levelMatched = c.levelMatched;
        state.comparison.levelMatch.trim = c.appliedTrim;
        state.trimDb = c.userTrim;
        const juce::String text = stereoComparisonSummary(state);
        // Keeps the text from the first line break on, the break included. With no break the
        // result is empty, so an empty expected line proves that nothing was added.
        EXPECT_EQ(text.fromFirstOccurrenceOf("\n", true, false), c.line)
            << c.levelMatched << " " << c.appliedTrim << " " << c.userTrim;
    }
}

TEST(StereoPanelTexts, RenderDescriptionAndProgress)
{
    const LanguageScope english(0);
    EXPECT_EQ(immersiveRenderDescription(outputChoices().front()), "Quillon headphone (binaural) render of the ADM file");
    EXPECT_EQ(immersiveRenderDescription(choiceLabelled("Stereo")), "Quillon stereo render of the ADM file");
    EXPECT_EQ(immersiveRenderDescription(choiceLabelled("5.1")), "Quillon 5.1 render of the ADM file");
    // The loading text leaves out the output's name even when one is passed; the measuring text
    // below includes it.
    EXPECT_EQ(stereoProgressText(true, 12, "5.1"), "Loading the stereo version... 12 %");
    EXPECT_EQ(stereoProgressText(false, 30, "Binaural (headphones)"),
              "Measuring the immersive render (Binaural (headphones))... 30 %");
    const LanguageScope french(1);
    EXPECT_EQ(immersiveRenderDescription(choiceLabelled("Stereo")),
              juce::String::fromUTF8("rendu stéréo de l'ADM calculé par Quillon"));
    EXPECT_EQ(stereoProgressText(true, 0, ""), juce::String::fromUTF8("Chargement de la version stéréo... 0 %"));
}
} // namespace
} // namespace quillon
